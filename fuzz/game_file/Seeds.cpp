// Seeds of the game-file target: the file of an empty game and of one with
// maps, loading screens, statements on every event, a camera effect and
// settings with profiles, save files and a float set, as the game saves
// itself (version 36); and the same game in the layouts of versions 30,
// 31, 33 and 35, written field by field as those versions hold them; and
// the sample game's file.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzSampleDisc.h"
#include "tests/fixtures/game/GameFile.h"

#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "game/gcGame.h"
#include "render/eCameraEffect.h"
#include "script/gcDoEvaluation.h"
#include "script/gcNamedSet.h"

#include <initializer_list>

namespace {

// A game that saves itself in the layout of an earlier version.
class EarlierGame : public gcGame {
public:
    EarlierGame(cBase* pOwner, unsigned int nVersion) : gcGame(pOwner), m_nVersion(nVersion) {}

    void Write(cFile& file) const override
    {
        cWriteBlock block(file, m_nVersion);
        cFactory::Write(file);
        WriteGroups(block);
        m_maps.Write(block);
        m_startMap.Write(block);
        if (m_nVersion >= 31)
            m_spareGUID.Write(block);
        m_defaultLoadingScreen.Write(block);
        m_loadingScreens.Write(block);
        // The two handles of the earlier layout.
        cHandle().Write(block);
        cHandle().Write(block);
        m_cinematicSubtitles.Write(block);
        m_streamedCinematicSubtitles.Write(block);
        for (cHandle const* pHandle : std::initializer_list<cHandle const*>{
                 &m_driveErrorDialog, &m_regionLoadingDialog, &m_spareDialog, &m_cinematicSkipDialog, &m_mouseCursor})
            pHandle->Write(block);
        m_settings.Write(file);
        for (int nEvent : s_fileEventOrder)
            if (m_nVersion >= FirstVersionOfEvent(nEvent))
                m_events[nEvent].Write(file);
        m_cameraEffects.Write(block);
    }

private:
    unsigned int m_nVersion;
};

// Gives the game what the full seeds hold.
void Fill(gcGame& game, cMemPool& pool)
{
    FuzzCheck(game.m_maps.SetSize(2, cGUIDT<gcMap>(3, 4)), "the seed's maps cannot be made");
    game.m_maps[0] = cGUIDT<gcMap>(1, 2);
    game.m_startMap = cGUIDT<gcMap>(3, 4);
    game.m_spareGUID = cGUID{9, 9};
    game.m_defaultLoadingScreen = cGUIDT<gcLoadingScreen>(5, 6);
    FuzzCheck(game.m_loadingScreens.SetSize(2, cGUIDT<gcLoadingScreen>(7, 8)), "the seed's loading screens");
    game.m_cinematicSubtitles.m_subHandle.m_nSubHandle = 0x10001;
    for (int i = 0; i < gcGame::s_nNumEvents; ++i) {
        auto* pStatement = new (&pool) gcDoReturn(&game.m_events[i]);
        FuzzCheck(pStatement != nullptr, "the seed's statement cannot be made");
        game.m_events[i].GetActions().SetFirst(pStatement);
    }
    auto* pEffect = static_cast<eCameraEffect*>(game.CreateObject(eCameraEffect::Type(), cGUID{3, 4}, false, 0, false));
    FuzzCheck(pEffect != nullptr, "the seed's camera effect cannot be made");
    FuzzCheck(game.m_cameraEffects.SetSize(1, cHandleT<eCameraEffect>(pEffect)), "the seed's camera effects");
    gcGameSettings& settings = game.m_settings;
    settings.m_profiles.SetSize(3);
    settings.m_saveHeaders.SetSize(2, gcSaveGameHeader{});
    settings.m_saveBuffers.SetSize(1, cArray<unsigned char>());
    FuzzCheck(settings.m_profileVariableSets.Add(new (&pool) gcFloatSet(&settings)), "the seed's float set");
    settings.Reset(&pool, false);
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("sample", FuzzSampleFile(kGameFilePath));
    cDynamicMemPool pool("Fuzz game seeds", 4u << 20, 0);
    {
        auto* pGame = static_cast<gcGame*>(gcGame::New(&pool, nullptr));
        FuzzCheck(pGame != nullptr, "the seed's game cannot be made");
        seeds.Add("empty", FuzzSeeds::Saved(*pGame));
        Fill(*pGame, pool);
        seeds.Add("full", FuzzSeeds::Saved(*pGame));
        delete pGame;
    }
    for (unsigned int nVersion : {30u, 31u, 33u, 35u}) {
        auto* pGame = new (&pool) EarlierGame(nullptr, nVersion);
        FuzzCheck(pGame != nullptr, "the seed's earlier game cannot be made");
        Fill(*pGame, pool);
        seeds.Add("version" + std::to_string(nVersion), FuzzSeeds::Saved(*pGame));
        delete pGame;
    }
}
