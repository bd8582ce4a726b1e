// Seeds of the loading-screen target: the file of an empty loading screen
// and of one whose enumeration group holds an enumeration, as they save
// themselves.
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "game/gcLoadingScreen.h"
#include "script/gcEnumeration.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cStaticMemPool pool("Fuzz loading screen seeds", 256 * 1024, 0);
    auto* pScreen = static_cast<gcLoadingScreen*>(gcLoadingScreen::New(&pool, nullptr));
    pScreen->SetGUID(cGUID{1, 1});
    seeds.Add("empty", FuzzSeeds::Saved(*pScreen));
    auto* pEnumeration =
        static_cast<gcEnumeration*>(pScreen->CreateObject(gcEnumeration::Type(), cGUID{7, 9}, false, 0, false));
    FuzzCheck(pEnumeration != nullptr, "the seed's enumeration cannot be made");
    seeds.Add("enumeration", FuzzSeeds::Saved(*pScreen));
    delete pScreen;
}
