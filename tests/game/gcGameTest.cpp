// The game object: the current game, its events, its 28 groups, its pools
// with their sizes, memory kinds, halves and companions, its data file's
// block (written at version 36, read from 30 to 36) and its end.
#include "game/gcGame.h"

#include "core/cFile.h"
#include "core/cGroup.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcConfig.h"
#include "game/gcLoadingScreen.h"
#include "platform/eConfigBase.h"
#include "render/eCameraEffect.h"
#include "script/gcDoEvaluation.h"
#include "script/gcEnumeration.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/GameFile.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/script/AppendStatement.h"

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
    // The order matters: the pool takes its size from the configuration, so the configuration must
    // exist first, and the game can only be made once the pool has its memory. The game itself is
    // left to Create, so a test can first write files or look at the state without a game.
    void SetUp() override
    {
        m_engine.emplace(nullptr);
        m_config.emplace(nullptr);
        gcGame::s_gamePool.GetAllocator()->AllocPoolMemory(m_config->m_nGamePoolSize, nullptr);
    }
    // The game lies in the game pool's memory, so it is deleted before that memory is freed. A
    // test that already deleted it has set m_pGame to null, and the delete then does nothing. The
    // two checks in between show that the destructor took back both the current game and the
    // pool's factory. Configuration and engine record go last, in the reverse of their making.
    void TearDown() override
    {
        delete m_pGame;
        EXPECT_EQ(gcGame::s_pGame, nullptr);
        EXPECT_EQ(gcGame::s_gamePool.GetFactory(), nullptr);
        gcGame::s_gamePool.GetAllocator()->FreePoolMemory();
        m_config.reset();
        m_engine.reset();
    }
    // Overwrites m_pGame without deleting what it held, so a test that wants a second game deletes
    // the first one before it calls this again. The null check is an EXPECT because an ASSERT
    // can't be used in a function that returns a value.
    gcGame& Create()
    {
        m_pGame = static_cast<gcGame*>(gcGame::New(&gcGame::s_gamePool, nullptr));
        EXPECT_NE(m_pGame, nullptr);
        return *m_pGame;
    }

    std::optional<eConfigWii> m_engine;
    std::optional<gcConfig> m_config;
    // Owned by the fixture. A test that deletes the game early must set this to null or call
    // Create again, or TearDown would delete it a second time.
    gcGame* m_pGame = nullptr;
    TestDisc m_disc;
};

// Looks up the value a pool keeps under the key, and gives null when there is none. The stored
// pointer is untyped and the cast is unchecked, so this is only for keys whose value is a
// cMemPool.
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
    // The parentheses around the braced GUID are needed: the preprocessor would otherwise split
    // the macro's arguments at the comma inside the braces.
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
    // Pairs of array index and name, the index kept as text so that both fit one array; std::stoi
    // turns it back. Indices 22, 23, 35 and 36 matter most here, because the data file stores
    // those events at other positions than their indices.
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
    // Must stop the test on a mismatch, since the loop below indexes all 28 entries without
    // looking at the count again.
    ASSERT_EQ(nCount, 28);
    unsigned int const kGroupIds[28] = {11,  17,  39,  40,  15, 117, 122, 124, 139, 62, 172, 183, 136, 65,
                                        359, 433, 535, 522, 47, 407, 58,  60,  70,  31, 143, 412, 462, 697};
    for (int i = 0; i < 28; ++i) {
        ASSERT_NE(ppGroups[i], nullptr) << i;
        EXPECT_EQ(ppGroups[i]->GetType()->GetTypeId(), kGroupIds[i]) << i;
        EXPECT_EQ(ppGroups[i]->GetOwner(), &game) << i;
        // The pool is found from the group's address alone, so this proves that the group was
        // allocated in the game pool and not merely linked to the game.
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
    // One row for each pool. nKind is compared with the allocator flags masked by 0x6: 0 for the
    // plain pools, 2 for the video pools and 4 for the audio pools.
    struct Case {
        cMemPool const* pPool;
        char const* pName;
        unsigned int nSize;
        unsigned int nKind;
    };
    // The audio sizes follow from the audio rate of the engine record: 18,432 bytes a second gives
    // 1,843,200 bytes for 100 seconds and 552,960 bytes for 30 seconds. A change of that rate
    // therefore changes these two rows.
    Case const kCases[] = {
        {&gcGame::s_gamePool, "Game", 0x300000, 0},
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
        // A pool of size 0 must have no memory at all. That holds for the three map pools, which a
        // new game only names and gives their kind.
        EXPECT_EQ(c.pPool->GetAllocator()->GetBase() != nullptr, c.nSize != 0);
    }
    EXPECT_EQ(game.m_gameVideoPool.GetFactory(), &game);
    EXPECT_EQ(game.m_gameAudioPool.GetFactory(), &game);
    EXPECT_EQ(game.m_dynamicInstancesPool.GetFactory(), &game);
    // The loading pool has no factory until a loading screen is loaded, which then becomes its
    // factory; the game doesn't stand in for it.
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
        // For the loading pool this is 0x60000 >> 1 = 0x30000, so half 0 starts at the parent's
        // base and half 1 at base + 0x30000. The audio halves are 276,480 bytes each.
        unsigned int const nHalf = c.pParent->GetAllocator()->GetNominalSize() >> 1;
        for (int i = 0; i < 2; ++i) {
            char szName[32];
            std::snprintf(szName, sizeof szName, c.pFormat, i);
            cMemAllocator const* pHalf = c.pHalves[i].GetAllocator();
            EXPECT_STREQ(c.pHalves[i].GetName(), szName);
            EXPECT_EQ(pHalf->GetBase(), pParentBase + i * nHalf) << i;
            EXPECT_EQ(pHalf->GetNominalSize(), nHalf) << i;
            // The halves use the parent's memory and own none, so their allocators must carry the
            // caller-memory flag.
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
    // These must equal the keys under which the game links the pools. They differ in both words,
    // so a mix-up of the two would show as a wrong or null companion.
    cGUID const kVideo{0x812D2B72, 0xB1E8A1F9};
    cGUID const kAudio{0x912D2B72, 0xB1E8A1FA};
    EXPECT_EQ(Companion(gcGame::s_gamePool, kVideo), &game.m_gameVideoPool);
    EXPECT_EQ(Companion(gcGame::s_gamePool, kAudio), &game.m_gameAudioPool);
    EXPECT_EQ(Companion(game.m_loadingPool, kVideo), &game.m_loadingVideoPool);
    EXPECT_EQ(Companion(game.m_loadingPool, kAudio), &game.m_loadingAudioPool);
    // Each half must link to the video and audio halves of its own index; comparing addresses
    // catches a link that crosses from [0] to [1].
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Companion(game.m_cinematicPools[i], kVideo), &game.m_cinematicVideoPools[i]) << i;
        EXPECT_EQ(Companion(game.m_cinematicPools[i], kAudio), &game.m_cinematicAudioPools[i]) << i;
    }
    // The map pools have no memory yet, and a new game's map pool has no video companion either.
    EXPECT_EQ(Companion(game.m_mapPool, kVideo), nullptr);
}

TEST_F(GameTest, DestructionTakesTheGroupsAndTheirMembersAlong)
{
    gcGame& game = Create();
    cObject* pEnumeration = game.CreateObject(gcEnumeration::Type(), cGUID{7, 9}, false, 0, false);
    ASSERT_NE(pEnumeration, nullptr);
    // The handle is how the test can ask about the object after its end: the raw pointer would
    // dangle, while the handle gives null once the object is destroyed.
    cHandle const handle(pEnumeration);
    EXPECT_EQ(game.FindObject(gcEnumeration::Type(), cGUID{7, 9}, false), pEnumeration);
    delete m_pGame;
    // Keeps TearDown from deleting the same game again.
    m_pGame = nullptr;
    EXPECT_EQ(gcGame::s_pGame, nullptr);
    EXPECT_EQ(handle.Get(), nullptr);
}

cGroup* Group(cFactory& factory, int i)
{
    // The index isn't checked against the count, so the caller must know that the factory has more
    // than i groups. The group stays owned by the factory.
    int nCount = 0;
    return factory.GetGroups(&nCount)[i];
}

TEST_F(GameTest, TheWalkReachesTheEventsAndTheCameraEffectsFromTheGame)
{
    gcGame& game = Create();
    cObject* pEffect = game.CreateObject(eCameraEffect::Type(), cGUID{3, 4}, false, 0, false);
    ASSERT_NE(pEffect, nullptr);
    // The list must be sized before an entry can be set; the new entry starts as an empty handle
    // and is then pointed at the effect.
    ASSERT_TRUE(game.m_cameraEffects.SetSize(1, cHandleT<eCameraEffect>()));
    game.m_cameraEffects[0] = cHandleT<eCameraEffect>(static_cast<eCameraEffect*>(pEffect));
    // Each visit is kept as a pair of referrer and child, so the checks below can ask for a step
    // straight from the game and not just for the child turning up somewhere in the walk.
    std::vector<std::pair<cBase*, cBase*>> visits;
    // The callback captures nothing and gets the vector through the untyped data pointer, which it
    // casts back. The type in that cast must stay the same as that of visits.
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
    // 0x200 is the flag handed to the walk above; it must be found on the effect once the walk has
    // reached it.
    EXPECT_TRUE(pEffect->GetFlags() & 0x200);
}

// The file of a loading screen with the GUID, as it saves itself.
void SaveLoadingScreen(cGUID const& guid)
{
    cStaticMemPool pool("Saved loading screen", 0x10000, 0);
    gcLoadingScreen screen(nullptr);
    // Set before saving, because the tests later ask the game for the screen by this same GUID.
    screen.SetGUID(guid);
    EXPECT_TRUE(screen.Save());
}

TEST_F(GameTest, ANewLoadingScreenLivesInTheLoadingPoolAndRetiresTheCinematicHalves)
{
    gcGame& game = Create();
    SaveLoadingScreen(cGUID{5, 6});
    // The screen that SaveLoadingScreen built and destroyed must not remain as the current one, or
    // the load below would prove nothing.
    EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, nullptr);
    gcLoadingScreen* pScreen = game.LoadLoadingScreen(cGUIDT<gcLoadingScreen>{5, 6});
    ASSERT_NE(pScreen, nullptr);
    EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, pScreen);
    EXPECT_EQ(pScreen->GetGUID(), (cGUID{5, 6}));
    // A pointer into it finds "Loading/Cinematic", never a cinematic half.
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pScreen), &game.m_loadingPool);
    // The same must hold for what the screen allocates while it loads, here one of its groups, and
    // not just for the screen object.
    EXPECT_EQ(cMemPool::GetPoolFromPtr(Group(*pScreen, 19)), &game.m_loadingPool);
    // The halves cover the same addresses as the loading pools, so a pointer into the screen would
    // lie in two pools at once. Retiring all six halves leaves the loading pool as the only
    // answer.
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
    // A null GUID gives null without touching the current screen, unlike the GUID of a file that
    // isn't there, which is tried further below.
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
    // The screen lives in the game's own loading pool, so it can't outlive the game; its
    // destruction must also clear the static pointer to it.
    ASSERT_NE(game.LoadLoadingScreen(cGUIDT<gcLoadingScreen>{5, 6}), nullptr);
    delete m_pGame;
    m_pGame = nullptr;
    EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, nullptr);
}

// ---------------------------------------------------------------------------
// The data file's block

// The events in the order the data file keeps them.
constexpr int kFileOrder[37] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                19, 20, 21, 23, 24, 25, 22, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 35};

constexpr char kGameRecordPath[] = "game.bin";

// The game's own block alone in a data file, as the test disc holds it.
std::vector<uint8_t> WriteGameRecord(TestDisc const& disc, gcGame const& game)
{
    cFile file;
    EXPECT_TRUE(file.Create(kGameRecordPath));
    // Writing gives the events their GUIDs although the game is const here, so a caller that wants
    // to compare GUIDs must take them after this call.
    game.Write(file);
    file.Close(false);
    return disc.GetFile(kGameRecordPath);
}

// The game's Read of bytes with the game's pool; *pEnd receives the
// position the read left.
bool ReadGameRecord(TestDisc const& disc, std::vector<uint8_t> const& bytes, gcGame& game, unsigned int* pEnd)
{
    disc.PutFile(kGameRecordPath, bytes);
    cFile file;
    EXPECT_TRUE(file.Open(kGameRecordPath));
    // Read's own result isn't enough: the function also asks the file whether an access failed.
    // The position is taken while the file is still open, because it tells where the read left the
    // block.
    bool const bRead = game.Read(file, &gcGame::s_gamePool);
    *pEnd = file.GetCurrentPos();
    file.Close(true);
    return bRead && !file.HasFailed();
}

// The game's factory record as it writes it: the first member of its block.
std::vector<uint8_t> FactoryRecord(TestDisc const& disc, gcGame const& game)
{
    std::vector<uint8_t> const written = WriteGameRecord(disc, game);
    // The factory record is a block nested at byte 20, and the word at byte 24 holds the position
    // of its end, counted from the start of the file; the 4 adds its closing word. With 100 in
    // that word, bytes 20 to 103 are taken. Because the position is absolute, the record only fits
    // a file where it again starts at byte 20, which is why SpelledGame puts it first.
    unsigned int const nEnd = BigEndianWordAt(written, 24) + 4;
    return std::vector<uint8_t>(written.begin() + 20, written.begin() + nEnd);
}

// The counts a spelled game block holds for its three lists; the maps hold
// {1, 2} and {3, 4}, the loading screens {7, 8}, the camera effects none.
struct Counts {
    // The default counts are also the only ones for which SpelledGame writes entries. Another
    // count, such as -1 or 0, goes out as a bare word with no GUIDs after it, and camera-effect
    // entries are not written for any count.
    int32_t nMaps = 2;
    int32_t nLoadingScreens = 1;
    int32_t nCameraEffects = 0;
};

// A game block of nVersion, holding the events of the file order that
// bHas(event) accepts, the k-th stored one with the GUID {0xE0, k}.
template <class Has>
std::vector<uint8_t> SpelledGame(std::vector<uint8_t> const& factory, uint32_t nVersion, Has bHas, Counts counts = {},
                                 size_t* pMapCountAt = nullptr)
{
    SpelledFile file;
    file.Block(nVersion, [&](SpelledFile& f) {
        f.Raw(factory).U32(0); // no groups stored
        // Lets a caller learn where the map count stands, to work out how many bytes follow it.
        if (pMapCountAt)
            *pMapCountAt = f.Size();
        f.U32(static_cast<uint32_t>(counts.nMaps));
        if (counts.nMaps == 2)
            f.GUID(1, 2).GUID(3, 4);
        f.GUID(3, 4); // start map
        if (nVersion >= 31)
            f.GUID(9, 9);
        f.GUID(5, 6).U32(static_cast<uint32_t>(counts.nLoadingScreens));
        if (counts.nLoadingScreens == 1)
            f.GUID(7, 8);
        // Versions before 36 hold two more handles here. They are written empty, and the
        // sub-handles 0x10001 and 0x10003 that follow show whether a read passed over exactly
        // these two.
        if (nVersion < 36)
            f.NoHandle().NoHandle();
        f.NoHandle().U32(0x10001).NoHandle().U32(0x10003);
        for (int i = 0; i < 5; ++i)
            f.NoHandle();
        // Settings of version 4: three profiles, two save files, no sets,
        // no keys.
        f.Block(4, [](SpelledFile& s) { s.U32(3).U32(2).U32(0).U32(0).U32(0); });
        // Counts stored events only: the capture below raises it once for each event that bHas
        // accepts. In version 34, which lacks events 3 and 4, event 5 is the fourth one stored and
        // gets the GUID {0xE0, 3}.
        uint32_t nStored = 0;
        for (int nEvent : kFileOrder)
            if (bHas(nEvent))
                f.Block(2, [k = nStored++](SpelledFile& e) {
                    // An action list with no statements, so an event read from here differs from a
                    // new one in its GUID alone.
                    e.Block(1, [](SpelledFile& list) { list.U32(0); });
                    e.GUID(0xE0, k);
                });
        f.U32(static_cast<uint32_t>(counts.nCameraEffects));
    });
    return file.Done();
}

bool Contains(std::initializer_list<int> events, int nEvent)
{
    return std::find(events.begin(), events.end(), nEvent) != events.end();
}

TEST_F(GameTest, ReadsEveryVersionFromThirtyToThirtySixWithItsOwnFields)
{
    gcGame& game = Create();
    // Taken as bytes from the first game, so it stays usable for every version after that game is
    // deleted in the loop.
    std::vector<uint8_t> const factory = FactoryRecord(m_disc, game);
    struct Case {
        uint32_t nVersion;
        std::initializer_list<int> missing;
    };
    // The events each version does not store. The list shrinks as versions grow: 32 adds event 9,
    // 33 adds 15 and 16, 34 adds 33, and 35 adds 3 and 4. A version 33 block thus holds 34 of the
    // 37 events.
    Case const kCases[] = {
        {30, {3, 4, 9, 15, 16, 33}},
        {31, {3, 4, 9, 15, 16, 33}},
        {32, {3, 4, 15, 16, 33}},
        {33, {3, 4, 33}},
        {34, {3, 4}},
        {35, {}},
        {36, {}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.nVersion);
        // A new game for each version, so that no value read from the block before can pass for
        // one of this block. After the first turn the reference game above no longer refers to a
        // living object.
        delete m_pGame;
        gcGame& fresh = Create();
        std::vector<uint8_t> const bytes =
            SpelledGame(factory, c.nVersion, [&](int nEvent) { return !Contains(c.missing, nEvent); });
        unsigned int nEnd = 0;
        ASSERT_TRUE(ReadGameRecord(m_disc, bytes, fresh, &nEnd));
        // One word follows the block in the file, so a read that ended right after the block
        // stands 4 bytes before the end.
        EXPECT_EQ(nEnd, bytes.size() - 4);
        ASSERT_EQ(fresh.m_maps.GetSize(), 2);
        EXPECT_EQ(fresh.m_maps[1], (cGUID{3, 4}));
        EXPECT_EQ(fresh.m_startMap, (cGUID{3, 4}));
        // Version 30 has no spare GUID in its block, so the field must keep the null of a new
        // game, and the fields after it must still be read from their right places.
        EXPECT_EQ(fresh.m_spareGUID, (c.nVersion >= 31 ? cGUID{9, 9} : cGUID{}));
        EXPECT_EQ(fresh.m_defaultLoadingScreen, (cGUID{5, 6}));
        ASSERT_EQ(fresh.m_loadingScreens.GetSize(), 1);
        EXPECT_EQ(fresh.m_loadingScreens[0], (cGUID{7, 8}));
        // The obsolete handles were passed over exactly where they stand.
        EXPECT_EQ(fresh.m_cinematicSubtitles.m_subHandle.m_nSubHandle, 0x10001u);
        EXPECT_EQ(fresh.m_streamedCinematicSubtitles.m_subHandle.m_nSubHandle, 0x10003u);
        // Each stored event landed on its own; the others stayed empty.
        uint32_t nPosition = 0;
        for (int nEvent : kFileOrder) {
            // nPosition rises only for a stored event, which repeats the numbering SpelledGame
            // used. An event read into its neighbour's slot would show a GUID that is off by one
            // or more.
            cGUID const expected = Contains(c.missing, nEvent) ? cGUID{} : cGUID{0xE0, nPosition++};
            EXPECT_EQ(fresh.m_events[nEvent].GetGUID(), expected) << nEvent;
        }
        // The settings' block, then their reset: three profiles, two save
        // headers, one buffer of the configured size.
        EXPECT_EQ(fresh.m_settings.m_profiles.GetSize(), 3);
        ASSERT_NE(fresh.m_settings.m_profiles[2], nullptr);
        EXPECT_STREQ(fresh.m_settings.m_profiles[2]->GetName(), "Profile3");
        EXPECT_EQ(fresh.m_settings.m_saveHeaders.GetSize(), 2);
        ASSERT_EQ(fresh.m_settings.m_saveBuffers.GetSize(), 1);
        EXPECT_EQ(fresh.m_settings.m_saveBuffers[0].GetSize(), 16384 + 98304);
    }
}

TEST_F(GameTest, RefusesOtherVersionsAndLeavesTheFileAfterTheBlock)
{
    gcGame& game = Create();
    std::vector<uint8_t> const factory = FactoryRecord(m_disc, game);
    // The versions right below and right above the accepted range. The block is otherwise
    // complete, so the version alone is the ground for refusing it.
    for (uint32_t nVersion : {29u, 37u}) {
        std::vector<uint8_t> const bytes = SpelledGame(factory, nVersion, [](int) { return true; });
        unsigned int nEnd = 0;
        EXPECT_FALSE(ReadGameRecord(m_disc, bytes, game, &nEnd)) << nVersion;
        EXPECT_EQ(nEnd, bytes.size() - 4) << nVersion;
        EXPECT_EQ(game.m_maps.GetSize(), 0) << nVersion;
    }
}

TEST_F(GameTest, WritesVersionThirtySixWithTheEventsInFileOrder)
{
    gcGame& game = Create();
    std::vector<uint8_t> const bytes = WriteGameRecord(m_disc, game);
    EXPECT_EQ(BigEndianWordAt(bytes, 8), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(bytes, 16), 36u);
    // Every event's block ends with the GUID it was given on writing: they
    // stand in the file order.
    size_t nLast = 0;
    for (int nEvent : kFileOrder) {
        cGUID const guid = game.m_events[nEvent].GetGUID();
        ASSERT_FALSE(guid.IsNull()) << nEvent;
        size_t nAt = 0;
        // Looks for the GUID's two words at every word position and stops at the first match. nAt
        // stays 0 when nothing is found, which then fails the comparison with nLast, since each
        // place must lie strictly after the one before.
        for (size_t i = 0; i + 8 <= bytes.size() && !nAt; i += 4)
            if (BigEndianWordAt(bytes, i) == guid.m_nFirst && BigEndianWordAt(bytes, i + 4) == guid.m_nSecond)
                nAt = i;
        EXPECT_GT(nAt, nLast) << nEvent;
        nLast = nAt;
    }
    // The camera-effect count closes the block.
    EXPECT_EQ(BigEndianWordAt(bytes, bytes.size() - 12), 0u);
}

TEST_F(GameTest, EveryEventListAndGuidRoundTripsOntoItsOwn)
{
    gcGame& game = Create();
    // Event i gets i % 3 + 1 statements: one for event 0, two for event 1, three for event 2, one
    // again for event 3. Neighbours therefore differ, and a list that landed on the event next to
    // its own would show.
    for (int i = 0; i < gcGame::s_nNumEvents; ++i)
        for (int j = 0; j <= i % 3; ++j)
            AppendStatement(game.m_events[i].GetActions(), new (&gcGame::s_gamePool) gcDoReturn(&game.m_events[i]));
    ASSERT_TRUE(game.m_maps.SetSize(3, cGUIDT<gcMap>()));
    for (int i = 0; i < 3; ++i)
        game.m_maps[i] = cGUIDT<gcMap>(10 + i, 20 + i);
    ASSERT_TRUE(game.m_loadingScreens.SetSize(2, cGUIDT<gcLoadingScreen>()));
    // Entry 0 is left null on purpose of the check below: a null GUID in the middle of the data
    // must come back as null and keep its place.
    game.m_loadingScreens[1] = cGUIDT<gcLoadingScreen>(7, 8);
    game.m_startMap = cGUIDT<gcMap>(11, 21);
    game.m_spareGUID = cGUID{9, 9};
    game.m_defaultLoadingScreen = cGUIDT<gcLoadingScreen>(5, 6);
    game.m_cinematicSubtitles.m_subHandle.m_nSubHandle = 0x30005;
    std::vector<uint8_t> const bytes = WriteGameRecord(m_disc, game);
    cGUID guids[gcGame::s_nNumEvents];
    // Read only after the write, which is what gave the events their GUIDs.
    for (int i = 0; i < gcGame::s_nNumEvents; ++i)
        guids[i] = game.m_events[i].GetGUID();

    delete m_pGame;
    gcGame& read = Create();
    unsigned int nEnd = 0;
    ASSERT_TRUE(ReadGameRecord(m_disc, bytes, read, &nEnd));
    EXPECT_EQ(nEnd, bytes.size() - 4);
    for (int i = 0; i < gcGame::s_nNumEvents; ++i) {
        EXPECT_EQ(read.m_events[i].GetGUID(), guids[i]) << i;
        EXPECT_EQ(read.m_events[i].GetActions().GetCount(), i % 3 + 1) << i;
    }
    ASSERT_EQ(read.m_maps.GetSize(), 3);
    EXPECT_EQ(read.m_maps[2], (cGUID{12, 22}));
    ASSERT_EQ(read.m_loadingScreens.GetSize(), 2);
    EXPECT_TRUE(read.m_loadingScreens[0].IsNull());
    EXPECT_EQ(read.m_loadingScreens[1], (cGUID{7, 8}));
    EXPECT_EQ(read.m_startMap, (cGUID{11, 21}));
    EXPECT_EQ(read.m_spareGUID, (cGUID{9, 9}));
    EXPECT_EQ(read.m_defaultLoadingScreen, (cGUID{5, 6}));
    EXPECT_EQ(read.m_cinematicSubtitles.m_subHandle.m_nSubHandle, 0x30005u);
    // What read writes the same bytes.
    EXPECT_EQ(WriteGameRecord(m_disc, read), bytes);
}

TEST_F(GameTest, CountsOfZeroEmptyTheLists)
{
    gcGame& game = Create();
    std::vector<uint8_t> const factory = FactoryRecord(m_disc, game);
    // The lists start with two entries each, so a count of 0 has to empty them; a read that merely
    // skipped the empty lists would leave these behind.
    ASSERT_TRUE(game.m_maps.SetSize(2, cGUIDT<gcMap>(1, 1)));
    ASSERT_TRUE(game.m_loadingScreens.SetSize(2, cGUIDT<gcLoadingScreen>(1, 1)));
    ASSERT_TRUE(game.m_cameraEffects.SetSize(2, cHandleT<eCameraEffect>()));
    std::vector<uint8_t> const bytes = SpelledGame(
        factory, 36, [](int) { return true; }, Counts{0, 0, 0});
    unsigned int nEnd = 0;
    ASSERT_TRUE(ReadGameRecord(m_disc, bytes, game, &nEnd));
    EXPECT_EQ(game.m_maps.GetSize(), 0);
    EXPECT_EQ(game.m_loadingScreens.GetSize(), 0);
    EXPECT_EQ(game.m_cameraEffects.GetSize(), 0);
}

TEST_F(GameTest, ACountThatIsNegativeOrMoreThanTheBlockHoldsFailsTheReadAndKeepsTheList)
{
    gcGame& game = Create();
    std::vector<uint8_t> const factory = FactoryRecord(m_disc, game);
    // The bytes left in the block after the map count, which hold fewer
    // GUIDs than that many bytes.
    size_t nMapCountAt = 0;
    std::vector<uint8_t> const sound = SpelledGame(
        factory, 36, [](int) { return true; }, {}, &nMapCountAt);
    // From the file's size go the 8 bytes after the block's contents, everything before the map
    // count, and the 4 bytes of the count itself.
    int32_t const nLeft = static_cast<int32_t>(sound.size() - 8 - nMapCountAt - 4);
    struct Case {
        char const* pName;
        Counts counts;
    };
    // A GUID takes 8 bytes, so nLeft / 8 + 1 maps can't fit. The loading-screen count stands
    // further on, where fewer bytes remain, so nLeft / 8 is already too many. The camera-effect
    // count is the block's last word, so even 1 is too many. 0x7FFFFFFF also tries a size that
    // wraps in 32 bits: times 8 it becomes 0xFFFFFFF8.
    Case const kCases[] = {
        {"maps -1", {-1, 1, 0}},
        {"maps past the block", {nLeft / 8 + 1, 1, 0}},
        {"maps far past the block", {0x7FFFFFFF, 1, 0}},
        {"loading screens -1", {2, -1, 0}},
        {"loading screens past the block", {2, nLeft / 8, 0}},
        {"camera effects -1", {2, 1, -1}},
        {"camera effects past the block", {2, 1, 1}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        ASSERT_TRUE(game.m_maps.SetSize(1, cGUIDT<gcMap>(4, 4)));
        ASSERT_TRUE(game.m_loadingScreens.SetSize(1, cGUIDT<gcLoadingScreen>(4, 4)));
        ASSERT_TRUE(game.m_cameraEffects.SetSize(3, cHandleT<eCameraEffect>()));
        std::vector<uint8_t> const bytes = SpelledGame(
            factory, 36, [](int) { return true; }, c.counts);
        unsigned int nEnd = 0;
        EXPECT_FALSE(ReadGameRecord(m_disc, bytes, game, &nEnd));
        // Even when a count fails the read in the middle, the file must be left after the whole
        // block, so that what follows can still be read.
        EXPECT_EQ(nEnd, bytes.size() - 4);
        // The list the count belongs to kept its entries; none was resized.
        ASSERT_EQ(game.m_maps.GetSize(), c.counts.nMaps == 2 ? 2 : 1);
        // The lists are read in order, maps first. When a later count is the bad one, the two maps
        // of the block have already replaced the old entry; when the map count is bad, the old {4,
        // 4} must still be there.
        if (c.counts.nMaps != 2) {
            EXPECT_EQ(game.m_maps[0], (cGUID{4, 4}));
        }
        // One entry in every case: the old one when the maps or the loading screens fail, and the
        // single one from the block when only the camera effects fail.
        EXPECT_EQ(game.m_loadingScreens.GetSize(), 1);
        EXPECT_EQ(game.m_cameraEffects.GetSize(), 3);
    }
}

TEST_F(GameTest, TheGameFileWriterLeavesTheFileTheGameLoads)
{
    // The writer makes a game of its own and hands it to this function to be filled before it is
    // saved. An ASSERT in here leaves only the lambda, not the test.
    ASSERT_TRUE(WriteGameFile([](gcGame& written) {
        ASSERT_TRUE(written.m_maps.SetSize(1, cGUIDT<gcMap>(3, 4)));
        written.m_startMap = cGUIDT<gcMap>(3, 4);
    }));
    EXPECT_FALSE(m_disc.GetFile(kGameFilePath).empty());
    EXPECT_EQ(gcGame::s_pGame, nullptr);
    gcGame& game = Create();
    // Not while a game is current.
    EXPECT_FALSE(WriteGameFile());
    // Also shows that the refused write just above left the earlier file whole.
    ASSERT_TRUE(game.Load());
    ASSERT_EQ(game.m_maps.GetSize(), 1);
    EXPECT_EQ(game.m_startMap, (cGUID{3, 4}));
    EXPECT_EQ(game.m_settings.m_profileHeaders.GetSize(), 3);
}

TEST_F(GameTest, ReadingTheGameItsLoaderLoadsKeepsTheLoadingScreenShown)
{
    gcGame& game = Create();
    SaveLoadingScreen(cGUID{1, 1});
    std::vector<uint8_t> const bytes = SpelledGame(FactoryRecord(m_disc, game), 36, [](int) { return true; });
    // The loader is shared beyond this test, so its flag is set only around the read and put back
    // to false right after.
    gcBackgroundLoader& loader = *gcBackgroundLoader::Get();
    // The turn with true comes first and leaves the screen alive, so the second turn gets the same
    // screen back from LoadLoadingScreen, and its read is the one that destroys it.
    for (bool bLoadingGame : {true, false}) {
        SCOPED_TRACE(bLoadingGame);
        gcLoadingScreen* pScreen = game.LoadLoadingScreen(cGUIDT<gcLoadingScreen>{1, 1});
        ASSERT_NE(pScreen, nullptr);
        loader.m_bLoadingGame = bLoadingGame;
        unsigned int nEnd = 0;
        EXPECT_TRUE(ReadGameRecord(m_disc, bytes, game, &nEnd));
        loader.m_bLoadingGame = false;
        // Read by the loader for the game load, the screen the main thread
        // shows stays; read otherwise, the game's map and loading screen go.
        EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, bLoadingGame ? pScreen : nullptr);
    }
}

} // namespace
