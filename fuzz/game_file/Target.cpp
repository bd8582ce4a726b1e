// The game loaded from its data file as the loader thread loads it
// (cObject::Load through gcGame::Read, versions 30 to 36): the factory
// record, the groups section, the map and loading-screen lists, the dialog
// and cursor handles, the settings' block (versions 4 to 9, then their
// reset), the events and the camera effects.
//
// Input: the game's file ("Games", GUID {1, 1}). The game is then the
// current one with its 28 groups and 37 events owned by it; a read game
// has its three profile headers and a profile in every slot its settings
// could make; what read writes bytes that read back. Deleting it leaves no
// current game and the pool as it was.
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "core/cStr.h"
#include "game/gcGame.h"

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz game", 4u << 20, 0);
    return s_pool;
}

gcGame* Create(cMemPool& pool)
{
    auto* pGame = static_cast<gcGame*>(gcGame::New(&pool, nullptr));
    FuzzCheck(pGame != nullptr, "the game cannot be made");
    return pGame;
}

void CheckShape(gcGame& game)
{
    FuzzCheck(gcGame::s_pGame == &game, "the game is not the current one");
    int nGroups = 0;
    game.GetGroups(&nGroups);
    FuzzCheck(nGroups == gcGame::s_nNumGroups, "the group table changed");
    for (gcEvent const& event : game.m_events)
        FuzzCheck(event.GetOwner() == &game, "an event changed hands");
    FuzzCheck(gcGameSettings::Get() == &game.m_settings, "the settings are not the current game's");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    cStr path;
    {
        FuzzPoolCheck check(pool);
        gcGame* pGame = Create(pool);
        pGame->GetFilename(&path);
        FuzzDisc::Put(path.Get(), pData, nSize);
        bool const bRead = pGame->Load();
        CheckShape(*pGame);
        if (bRead) {
            gcGameSettings const& settings = pGame->m_settings;
            FuzzCheck(settings.m_profileHeaders.GetSize() == gcGameSettings::s_nNumProfileHeaders,
                      "the read settings lack their profile headers");
            FuzzCheck(settings.m_bufferValid.GetSize() == settings.m_saveBuffers.GetSize(),
                      "a save buffer has no valid flag");
            for (int i = 0; i < settings.m_profiles.GetSize(); ++i)
                if (gcProfile const* pProfile = settings.m_profiles[i])
                    FuzzCheck(pProfile->GetOwner() == &settings, "a profile is not the settings'");
            FuzzBytes const written = FuzzDisc::Written(*pGame);
            delete pGame;
            pGame = Create(pool);
            FuzzCheckReadsBack(written, *pGame, &pool);
            CheckShape(*pGame);
        }
        delete pGame;
        FuzzCheck(gcGame::s_pGame == nullptr, "a deleted game stays current");
    }
    FuzzDisc::Remove(path.Get());
    return 0;
}
