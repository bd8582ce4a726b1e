// The game object: the current game, its events, its 28 groups, its pools
// with their sizes, memory kinds, halves and companions, and its end.
#include "game/gcGame.h"

#include "core/cGroup.h"
#include "game/gcConfig.h"
#include "game/gcLoadingScreen.h"
#include "platform/eConfigBase.h"
#include "render/eCameraEffect.h"
#include "script/gcEnumeration.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every test has the engine record (audio rate 18,432 bytes a second), the
// default game configuration and a "Game" pool with the configured memory;
// the game is made in it, as the game run makes it.
class GameTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_engine.emplace(nullptr);
        m_config.emplace(nullptr);
        gcGame::s_gamePool.GetAllocator()->AllocPoolMemory(m_config->m_nGamePoolSize, nullptr);
    }
    void TearDown() override
    {
        delete m_pGame;
        EXPECT_EQ(gcGame::s_pGame, nullptr);
        EXPECT_EQ(gcGame::s_gamePool.GetFactory(), nullptr);
        gcGame::s_gamePool.GetAllocator()->FreePoolMemory();
        m_config.reset();
        m_engine.reset();
    }
    gcGame& Create()
    {
        m_pGame = static_cast<gcGame*>(gcGame::New(&gcGame::s_gamePool, nullptr));
        EXPECT_NE(m_pGame, nullptr);
        return *m_pGame;
    }

    std::optional<eConfigWii> m_engine;
    std::optional<gcConfig> m_config;
    gcGame* m_pGame = nullptr;
    TestDisc m_disc;
};

cMemPool* Companion(cMemPool const& pool, cGUID const& key)
{
    void* pValue = nullptr;
    return pool.GetValue(key, &pValue) ? static_cast<cMemPool*>(pValue) : nullptr;
}

TEST_F(GameTest, IsTheCurrentGameNamedGameWithGuidOneOne)
{
    gcGame& game = Create();
    EXPECT_EQ(gcGame::s_pGame, &game);
    EXPECT_EQ(game.GetType()->GetTypeId(), 100u);
    EXPECT_STREQ(game.GetType()->GetDataDir(), "Games");
    EXPECT_STREQ(game.GetType()->GetFileExt(), "gam");
    EXPECT_STREQ(game.GetName(), "Game");
    EXPECT_EQ(game.GetGUID(), (cGUID{1, 1}));
    EXPECT_EQ(gcGame::s_gamePool.GetFactory(), &game);
    EXPECT_EQ(game.m_mapRequest.m_nStamp, 0u);
    EXPECT_TRUE(game.m_mapRequest.m_map.IsNull());
    EXPECT_EQ(game.m_maps.GetSize(), 0);
    EXPECT_EQ(game.m_nGameFlags, 0u);
}

TEST_F(GameTest, HasItsThirtySevenEventsByNameAndEmpty)
{
    gcGame& game = Create();
    char const* const kSome[][2] = {{"0", "OnGameStarted"},       {"15", "OnConsoleUserChanged"},
                                    {"16", "OnConsoleUI"},        {"22", "OnStreamedCinematicChained"},
                                    {"23", "OnCinematicStarted"}, {"33", "OnNetworkConnectionEstablished"},
                                    {"35", "OnPlayerJoined"},     {"36", "OnPlayerLeft"}};
    for (auto const& some : kSome)
        EXPECT_STREQ(game.m_events[std::stoi(some[0])].GetEventName(), some[1]) << some[0];
    for (gcEvent const& event : game.m_events) {
        EXPECT_EQ(event.GetOwner(), &game);
        EXPECT_EQ(event.GetActions().GetCount(), 0);
    }
}

TEST_F(GameTest, HasItsTwentyEightGroupsInOrder)
{
    gcGame& game = Create();
    int nCount = 0;
    cGroup** ppGroups = game.GetGroups(&nCount);
    ASSERT_EQ(nCount, 28);
    unsigned int const kGroupIds[28] = {11,  17,  39,  40,  15, 117, 122, 124, 139, 62, 172, 183, 136, 65,
                                        359, 433, 535, 522, 47, 407, 58,  60,  70,  31, 143, 412, 462, 697};
    for (int i = 0; i < 28; ++i) {
        ASSERT_NE(ppGroups[i], nullptr) << i;
        EXPECT_EQ(ppGroups[i]->GetType()->GetTypeId(), kGroupIds[i]) << i;
        EXPECT_EQ(ppGroups[i]->GetOwner(), &game) << i;
        EXPECT_EQ(cMemPool::GetPoolFromPtr(ppGroups[i]), &gcGame::s_gamePool) << i;
    }
    // The external variables stay with their group; the textures have
    // files of their own.
    EXPECT_TRUE(ppGroups[14]->IsInternal());
    EXPECT_FALSE(ppGroups[0]->IsInternal());
}

TEST_F(GameTest, BuildsItsPoolsWithTheConfiguredSizesAndKinds)
{
    gcGame& game = Create();
    struct Case {
        cMemPool const* pPool;
        char const* pName;
        unsigned int nSize;
        unsigned int nKind;
    };
    Case const kCases[] = {
        {&game.m_gameVideoPool, "Game Video", 0x200000, 2},
        {&game.m_gameAudioPool, "Game Audio", 1843200, 4},
        {&game.m_loadingPool, "Loading/Cinematic", 0x60000, 0},
        {&game.m_loadingVideoPool, "Loading/Cinematic Video", 0x60000, 2},
        {&game.m_loadingAudioPool, "Loading/Cinematic Audio", 552960, 4},
        {&game.m_mapPool, "Map", 0, 0},
        {&game.m_mapAudioPool, "Map Audio", 0, 4},
        {&game.m_mapVideoPool, "Map Video", 0, 2},
        {&game.m_dynamicInstancesPool, "Dynamic Instances", 0x60000, 0},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        EXPECT_STREQ(c.pPool->GetName(), c.pName);
        EXPECT_EQ(c.pPool->GetAllocator()->GetNominalSize(), c.nSize);
        EXPECT_EQ(c.pPool->GetAllocator()->GetFlags() & 0x6u, c.nKind);
        EXPECT_EQ(c.pPool->GetAllocator()->GetBase() != nullptr, c.nSize != 0);
    }
    EXPECT_EQ(game.m_gameVideoPool.GetFactory(), &game);
    EXPECT_EQ(game.m_gameAudioPool.GetFactory(), &game);
    EXPECT_EQ(game.m_dynamicInstancesPool.GetFactory(), &game);
    EXPECT_EQ(game.m_loadingPool.GetFactory(), nullptr);
}

TEST_F(GameTest, EachCinematicPoolIsAHalfOfItsLoadingPool)
{
    gcGame& game = Create();
    struct Case {
        cStaticMemPool const* pHalves;
        cMemPool const* pParent;
        char const* pFormat;
    };
    Case const kCases[] = {
        {game.m_cinematicPools, &game.m_loadingPool, "Cinematic[%d]"},
        {game.m_cinematicVideoPools, &game.m_loadingVideoPool, "CinematicVideo[%d]"},
        {game.m_cinematicAudioPools, &game.m_loadingAudioPool, "CinematicAudio[%d]"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pFormat);
        uint8_t const* pParentBase = c.pParent->GetAllocator()->GetBase();
        ASSERT_NE(pParentBase, nullptr);
        unsigned int const nHalf = c.pParent->GetAllocator()->GetNominalSize() >> 1;
        for (int i = 0; i < 2; ++i) {
            char szName[32];
            std::snprintf(szName, sizeof szName, c.pFormat, i);
            cMemAllocator const* pHalf = c.pHalves[i].GetAllocator();
            EXPECT_STREQ(c.pHalves[i].GetName(), szName);
            EXPECT_EQ(pHalf->GetBase(), pParentBase + i * nHalf) << i;
            EXPECT_EQ(pHalf->GetNominalSize(), nHalf) << i;
            EXPECT_TRUE(pHalf->GetFlags() & cMemAllocator::FLAG_CALLER_MEMORY) << i;
        }
        // [1] ends inside the parent, where its half ends.
        EXPECT_LE(c.pHalves[1].GetAllocator()->GetBase() + c.pHalves[1].GetAllocator()->GetCapacity(),
                  pParentBase + c.pParent->GetAllocator()->GetCapacity());
    }
}

TEST_F(GameTest, LinksTheCompanionPoolsUnderTheVideoAndAudioKeys)
{
    gcGame& game = Create();
    cGUID const kVideo{0x812D2B72, 0xB1E8A1F9};
    cGUID const kAudio{0x912D2B72, 0xB1E8A1FA};
    EXPECT_EQ(Companion(gcGame::s_gamePool, kVideo), &game.m_gameVideoPool);
    EXPECT_EQ(Companion(gcGame::s_gamePool, kAudio), &game.m_gameAudioPool);
    EXPECT_EQ(Companion(game.m_loadingPool, kVideo), &game.m_loadingVideoPool);
    EXPECT_EQ(Companion(game.m_loadingPool, kAudio), &game.m_loadingAudioPool);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Companion(game.m_cinematicPools[i], kVideo), &game.m_cinematicVideoPools[i]) << i;
        EXPECT_EQ(Companion(game.m_cinematicPools[i], kAudio), &game.m_cinematicAudioPools[i]) << i;
    }
    EXPECT_EQ(Companion(game.m_mapPool, kVideo), nullptr);
}

TEST_F(GameTest, DestructionTakesTheGroupsAndTheirMembersAlong)
{
    gcGame& game = Create();
    cObject* pEnumeration = game.CreateObject(gcEnumeration::Type(), cGUID{7, 9}, false, 0, false);
    ASSERT_NE(pEnumeration, nullptr);
    cHandle const handle(pEnumeration);
    EXPECT_EQ(game.FindObject(gcEnumeration::Type(), cGUID{7, 9}, false), pEnumeration);
    delete m_pGame;
    m_pGame = nullptr;
    EXPECT_EQ(gcGame::s_pGame, nullptr);
    EXPECT_EQ(handle.Get(), nullptr);
}

cGroup* Group(cFactory& factory, int i)
{
    int nCount = 0;
    return factory.GetGroups(&nCount)[i];
}

TEST_F(GameTest, TheWalkReachesTheEventsAndTheCameraEffectsFromTheGame)
{
    gcGame& game = Create();
    cObject* pEffect = game.CreateObject(eCameraEffect::Type(), cGUID{3, 4}, false, 0, false);
    ASSERT_NE(pEffect, nullptr);
    ASSERT_TRUE(game.m_cameraEffects.SetSize(1, cHandleT<eCameraEffect>()));
    game.m_cameraEffects[0] = cHandleT<eCameraEffect>(static_cast<eCameraEffect*>(pEffect));
    std::vector<std::pair<cBase*, cBase*>> visits;
    game.VisitReferences(
        0x200, nullptr,
        [](cBase* pFrom, cBase* pChild, void* pData) {
            static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pChild);
        },
        &visits, 0);
    auto const Visited = [&](cBase* pFrom, cBase* pChild) {
        return std::find(visits.begin(), visits.end(), std::make_pair(pFrom, pChild)) != visits.end();
    };
    for (gcEvent& event : game.m_events)
        EXPECT_TRUE(Visited(&game, &event)) << event.GetEventName();
    EXPECT_TRUE(Visited(&game, pEffect));
    EXPECT_TRUE(pEffect->GetFlags() & 0x200);
}

// The file of a loading screen with the GUID, as it saves itself.
void SaveLoadingScreen(cGUID const& guid)
{
    cStaticMemPool pool("Saved loading screen", 0x10000, 0);
    gcLoadingScreen screen(nullptr);
    screen.SetGUID(guid);
    EXPECT_TRUE(screen.Save());
}

TEST_F(GameTest, ANewLoadingScreenLivesInTheLoadingPoolAndRetiresTheCinematicHalves)
{
    gcGame& game = Create();
    SaveLoadingScreen(cGUID{5, 6});
    EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, nullptr);
    gcLoadingScreen* pScreen = game.LoadLoadingScreen(cGUIDT<gcLoadingScreen>{5, 6});
    ASSERT_NE(pScreen, nullptr);
    EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, pScreen);
    EXPECT_EQ(pScreen->GetGUID(), (cGUID{5, 6}));
    // A pointer into it finds "Loading/Cinematic", never a cinematic half.
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pScreen), &game.m_loadingPool);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(Group(*pScreen, 19)), &game.m_loadingPool);
    for (int i = 0; i < 2; ++i)
        for (cMemPool const* pHalf :
             {&game.m_cinematicPools[i], &game.m_cinematicVideoPools[i], &game.m_cinematicAudioPools[i]})
            EXPECT_TRUE(pHalf->GetAllocator()->GetFlags() & cMemAllocator::FLAG_RETIRED) << pHalf->GetName();
    EXPECT_EQ(game.m_loadingPool.GetFactory(), pScreen);
    EXPECT_EQ(game.m_loadingVideoPool.GetFactory(), pScreen);

    // The current one again is returned as it is.
    EXPECT_EQ(game.LoadLoadingScreen(cGUIDT<gcLoadingScreen>{5, 6}), pScreen);
}

TEST_F(GameTest, ALoadingScreenThatDoesNotLoadLeavesNone)
{
    gcGame& game = Create();
    SaveLoadingScreen(cGUID{5, 6});
    ASSERT_NE(game.LoadLoadingScreen(cGUIDT<gcLoadingScreen>{5, 6}), nullptr);
    EXPECT_EQ(game.LoadLoadingScreen(cGUIDT<gcLoadingScreen>{}), nullptr);
    EXPECT_NE(gcLoadingScreen::s_pLoadingScreen, nullptr);
    // A missing file destroys the current one first, then leaves none.
    EXPECT_EQ(game.LoadLoadingScreen(cGUIDT<gcLoadingScreen>{8, 8}), nullptr);
    EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, nullptr);
}

TEST_F(GameTest, DestroyingTheGameDestroysItsLoadingScreen)
{
    gcGame& game = Create();
    SaveLoadingScreen(cGUID{5, 6});
    ASSERT_NE(game.LoadLoadingScreen(cGUIDT<gcLoadingScreen>{5, 6}), nullptr);
    delete m_pGame;
    m_pGame = nullptr;
    EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, nullptr);
}

} // namespace
