// A loading screen loaded from its file as the game loads it (cObject::Load
// through gcLoadingScreen::Read): the factory record, the groups section
// (version 2) and the dialog handle.
//
// Input: the loading screen's file ("LoadingScreens", GUID {1, 1}). The
// loading screen is then the current one with its 20 groups; what read
// writes bytes that read back. Deleting it leaves no current loading screen
// and the pool as it was.
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "core/cStr.h"
#include "game/gcLoadingScreen.h"

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz loading screen", 1u << 20, 0);
    return s_pool;
}

gcLoadingScreen* Create(cMemPool& pool)
{
    auto* pScreen = static_cast<gcLoadingScreen*>(gcLoadingScreen::New(&pool, nullptr));
    FuzzCheck(pScreen != nullptr, "the loading screen cannot be made");
    pScreen->SetGUID(cGUID{1, 1});
    return pScreen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    cStr path;
    {
        FuzzPoolCheck check(pool);
        gcLoadingScreen* pScreen = Create(pool);
        pScreen->GetFilename(&path);
        FuzzDisc::Put(path.Get(), pData, nSize);
        bool const bRead = pScreen->Load();
        FuzzCheck(gcLoadingScreen::s_pLoadingScreen == pScreen, "the loading screen is not the current one");
        int nGroups = 0;
        pScreen->GetGroups(&nGroups);
        FuzzCheck(nGroups == gcLoadingScreen::s_nNumGroups, "the group table changed");
        if (bRead) {
            FuzzBytes const written = FuzzDisc::Written(*pScreen);
            delete pScreen;
            pScreen = Create(pool);
            FuzzCheckReadsBack(written, *pScreen, &pool);
        }
        delete pScreen;
        FuzzCheck(gcLoadingScreen::s_pLoadingScreen == nullptr, "a deleted loading screen stays current");
    }
    FuzzDisc::Remove(path.Get());
    return 0;
}
