// The map: its registration, its construction (events, state, groups, region
// pools per preset, world and companions), the current map from
// construction to destruction, its initial regions and its region slots.
#include "game/gcMap.h"

#include "camera/gcStreamedCinematic.h"
#include "core/cGroup.h"
#include "effects/eDecalSystem.h"
#include "game/gcRegion.h"
#include "tests/fixtures/game/FrameRecorder.h"
#include "tests/fixtures/game/GameEventProbe.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/RecordingEntity.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "world/eWeatherSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using MapTest = GameWithMaps;

// Looks the key up in the pool's own table of values and takes the entry for a pool. A key with no
// entry gives null, so a comparison with an expected pool fails instead of reading an unset value.
// The cast is unchecked: use it only with keys whose value is a cMemPool.
cMemPool* Companion(cMemPool const& pool, cGUID const& key)
{
    void* pValue = nullptr;
    return pool.GetValue(key, &pValue) ? static_cast<cMemPool*>(pValue) : nullptr;
}

// Types are compared by address as well as by id: gcMap and gcRegion must share the very same
// parent type object, id 179, whose own parent has id 5.
TEST(MapType, IsAMapUnderTheAbstractRegionBase)
{
    cType const* pMap = gcMap::Type();
    EXPECT_EQ(pMap->GetTypeId(), 101u);
    EXPECT_STREQ(pMap->GetDataDir(), "Maps");
    EXPECT_STREQ(pMap->GetFileExt(), "map");
    EXPECT_EQ(pMap->GetFlags(), 1u);
    EXPECT_EQ(pMap->GetNewFunc(), &gcMap::New);
    cType const* pBase = pMap->GetParentType();
    EXPECT_EQ(pBase, gcRegionBase::Type());
    EXPECT_EQ(pBase->GetTypeId(), 179u);
    // The null creation function is what makes the base abstract: no object can be made through
    // this type, while gcMap's type hands out gcMap::New.
    EXPECT_EQ(pBase->GetNewFunc(), nullptr);
    EXPECT_EQ(pBase->GetParentType()->GetTypeId(), 5u);
    cType const* pRegion = gcRegion::Type();
    EXPECT_EQ(pRegion->GetTypeId(), 102u);
    EXPECT_EQ(pRegion->GetParentType(), pBase);
    EXPECT_STREQ(pRegion->GetDataDir(), "Regions");
    EXPECT_STREQ(pRegion->GetFileExt(), "rgn");
}

TEST_F(MapTest, IsTheCurrentMapFromConstructionToDestruction)
{
    EXPECT_EQ(gcMap::Get(), nullptr);
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Regions);
    EXPECT_EQ(gcMap::Get(), &map);
    EXPECT_EQ(gcMap::s_pMap.load(), &map);
    // Deleted directly, not through the game, so it is the map's destruction itself that has to
    // clear the current map.
    delete &map;
    EXPECT_EQ(gcMap::Get(), nullptr);

    // New builds a map of preset 0.
    SizeMapPool(gcConfig::gcMapRegionPreset_Regions);
    // New is given a pool and an owner but no preset, so the preset can only be read back from the
    // finished map. The map pool has to be sized for that preset beforehand.
    auto* pNew = static_cast<gcMap*>(gcMap::New(&Game().m_mapPool, &Game()));
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(gcMap::Get(), pNew);
    EXPECT_EQ(pNew->GetRegionPreset(), gcConfig::gcMapRegionPreset_Regions);
}

// What a freshly built map holds before anything is loaded or requested. Code that relies on these
// starting values, such as the -1 indices, breaks if the constructor changes them.
TEST_F(MapTest, StartsWithItsEventsStateAndRequestsEmpty)
{
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Small);
    char const* const kNames[] = {"OnMapStarted",    "OnMapEnded",     "OnObjectLoaded", "OnPlayerAssigned",
                                  "onPlayerJoining", "onPlayerJoined", "OnPlayerLeft"};
    // The names are matched by position, so kNames needs an entry for each index below
    // s_nNumEvents, in the order of m_events.
    for (int i = 0; i < gcMap::s_nNumEvents; ++i) {
        EXPECT_STREQ(map.m_events[i].GetEventName(), kNames[i]) << i;
        EXPECT_EQ(map.m_events[i].GetOwner(), &map) << i;
        EXPECT_EQ(map.m_events[i].GetActions().GetCount(), 0) << i;
    }
    // The whole state word is compared, not a single bit, so a constructor that sets or drops any
    // other state bit fails here.
    EXPECT_EQ(map.GetState(), 0x100u);
    EXPECT_EQ(map.GetLoadRequestId(), 0u);
    // The user data carries the preset the map was built with.
    EXPECT_EQ(map.GetUserData(), uint32_t(gcConfig::gcMapRegionPreset_Small));
    EXPECT_EQ(map.GetMarkMask(), 0x800u);
    // No waiting request is -1 in both fields, since 0 is a valid group and a valid index.
    EXPECT_EQ(map.m_nNextRegionSetGroup, -1);
    EXPECT_EQ(map.m_nNextRegionSetIndex, -1);
    EXPECT_EQ(map.m_nRegionsToLoad, 0);
    EXPECT_EQ(map.m_nStartRegionSet, 0u);
    EXPECT_EQ(map.m_gravity.z, -9.8f);
    int nCount = 0;
    // The count is 2 even with nothing loaded, so a caller has to check each entry for null.
    cFactory** ppSlots = map.GetContainedFactories(&nCount);
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(ppSlots[0], nullptr);
    EXPECT_EQ(ppSlots[1], nullptr);
    EXPECT_FALSE(map.IsInWorld());
}

TEST_F(MapTest, BuildsItsFortyTwoGroupsInOrderInItsPool)
{
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Small);
    // Position i must match the group built at index i, so a reordered group fails even if the set
    // of ids is the same. The array is sized by s_nNumGroups: an id too many does not compile, and
    // a missing one leaves a 0 at the end that is compared like the rest.
    unsigned int const kGroupIds[gcMap::s_nNumGroups] = {
        11,  17,  40, 39, 25,  15,  31,  104, 62,  122, 124, 172, 139, 68,  156, 143, 141, 80,  183, 70,  47,
        197, 222, 58, 60, 535, 117, 136, 65,  360, 407, 412, 433, 474, 541, 543, 545, 547, 566, 522, 462, 697};
    int nCount = 0;
    cGroup** ppGroups = map.GetGroups(&nCount);
    // Stops the test on a wrong count, as the loop below indexes kGroupIds with it.
    ASSERT_EQ(nCount, gcMap::s_nNumGroups);
    for (int i = 0; i < nCount; ++i) {
        ASSERT_NE(ppGroups[i], nullptr) << i;
        EXPECT_EQ(ppGroups[i]->GetType()->GetTypeId(), kGroupIds[i]) << i;
        EXPECT_EQ(ppGroups[i]->GetOwner(), &map) << i;
        EXPECT_EQ(cMemPool::GetPoolFromPtr(ppGroups[i]), &Game().m_mapPool) << i;
    }
    // Textures have files of their own; entities are kept with their group.
    EXPECT_FALSE(ppGroups[0]->IsInternal());
    EXPECT_TRUE(ppGroups[16]->IsInternal());
    // The world, weather and decals live in the map's pool too.
    ASSERT_NE(map.GetWorld(), nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(map.GetWorld()), &Game().m_mapPool);
    ASSERT_NE(map.m_pWeatherSystem, nullptr);
    EXPECT_EQ(map.m_pWeatherSystem->GetOwner(), &map);
    ASSERT_NE(map.m_pDecalSystem, nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(map.m_pDecalSystem), &Game().m_mapPool);
}

// The video and audio pools are found in two directions: each names the map as its factory, and
// the map's pool lists them under a key of their own.
TEST_F(MapTest, OwnsItsPoolAndTheMapCompanions)
{
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Small);
    EXPECT_EQ(Game().m_mapPool.GetFactory(), &map);
    EXPECT_EQ(Game().m_mapVideoPool.GetFactory(), &map);
    EXPECT_EQ(Game().m_mapAudioPool.GetFactory(), &map);
    EXPECT_EQ(Companion(Game().m_mapPool, cGUID{0x812D2B72, 0xB1E8A1F9}), &Game().m_mapVideoPool);
    EXPECT_EQ(Companion(Game().m_mapPool, cGUID{0x912D2B72, 0xB1E8A1FA}), &Game().m_mapAudioPool);
    delete &map;
    // The pools are members of the game and outlive the map, so each has to drop its pointer to
    // the map when the map is destroyed.
    EXPECT_EQ(Game().m_mapPool.GetFactory(), nullptr);
    EXPECT_EQ(Game().m_mapVideoPool.GetFactory(), nullptr);
    EXPECT_EQ(Game().m_mapAudioPool.GetFactory(), nullptr);
}

TEST_F(MapTest, OnlyPresetOneGivesTheRegionPoolsMemory)
{
    // Runs through all presets up to the count, so a newly added one is tested as having no region
    // memory until the branch below says otherwise.
    for (int nPreset = 0; nPreset < gcConfig::gcMapRegionPreset_Count; ++nPreset) {
        SCOPED_TRACE(nPreset);
        gcMap& map = BuildMap(static_cast<gcConfig::gcMapRegionPreset>(nPreset));
        for (int nSlot = 0; nSlot < gcMap::s_nNumRegionSlots; ++nSlot) {
            cStaticMemPool const& pool = map.GetRegionPool(nSlot);
            char const* const pName = nSlot == 0 ? "Region 1" : "Region 2";
            EXPECT_STREQ(pool.GetName(), pName);
            // The name's hash is the CRC-32 of its characters without the terminating zero,
            // starting from 0.
            EXPECT_EQ(pool.GetNameHash(), crc32(0, reinterpret_cast<Bytef const*>(pName), uInt(std::strlen(pName))));
            cMemAllocator const* pAllocator = pool.GetAllocator();
            if (nPreset == gcConfig::gcMapRegionPreset_RegionPools) {
                EXPECT_EQ(pAllocator->GetNominalSize(), m_config->m_nRegionPoolSize);
                EXPECT_FALSE(pAllocator->GetFlags() & cMemAllocator::FLAG_RETIRED);
            } else {
                // Under the other presets the two pools still exist and keep their names, but have
                // no capacity and are marked retired.
                EXPECT_EQ(pAllocator->GetCapacity(), 0u);
                EXPECT_TRUE(pAllocator->GetFlags() & cMemAllocator::FLAG_RETIRED);
            }
        }
        // There is one current map and one map pool, so this round's map has to go before the next
        // is built.
        delete &map;
    }
}

// A game with maps and the video started, for runs of the frame loop.
class MapRunTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        StartTestVideo();
    }
    // Undoes the set-up in reverse order: the video stops before the base fixture takes the game
    // down. The current cinematic's slot is static and would otherwise carry over into the next
    // test.
    void TearDown() override
    {
        StopTestVideo();
        gcStreamedCinematic::s_nStreamedCinematic = 0;
        GameWithMaps::TearDown();
    }
};

TEST_F(MapRunTest, ARunEndsWhenTheEndIsRequestedAndClearsWhatTheMapLeft)
{
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Small);
    ProbeGameEvents(Game());
    // Index 1 is the map's "OnMapEnded", as the list of names in the construction test shows.
    gcEvent& mapEnded = map.m_events[1];
    AppendStatement(mapEnded.GetActions(), new (&Game().m_mapPool) gcTestEventProbe(&mapEnded));
    auto* pPackage = new (&Game().m_loadingPool) gcStreamedCinematic(&map, false);
    ASSERT_NE(pPackage, nullptr);
    // Makes the package the current streamed cinematic, so that the run has one to clear away when
    // it ends.
    gcStreamedCinematic::s_nStreamedCinematic = pPackage->GetSlot();
    // 0x1 | 0x2 | 0x8 goes in as 0xB and must come out as 0x8: the run clears the two low bits and
    // leaves the other request alone.
    Game().m_settings.m_nRequestFlags = 0x1 | 0x2 | 0x8;
    // The end is requested before the run starts, so the loop stops after a single frame. The
    // loaded-state bit is set only to see the run clear it.
    map.SetStateBits(gcMap::STATE_END_REQUESTED | gcMap::STATE_NETWORK_LOADED_STATE);

    map.Run();
    EXPECT_FALSE(map.GetState() & (gcMap::STATE_RUNNING | gcMap::STATE_NETWORK_LOADED_STATE));
    EXPECT_TRUE(map.GetState() & gcMap::STATE_END_REQUESTED);
    // The map's "OnMapEnded", then the game's; the one frame's input update
    // may see the test's controllers change first.
    std::erase_if(gcTestEventProbe::s_fired, [](FiredEvent const& e) { return e.m_sName == "OnControllerChanged"; });
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"OnMapEnded", "OnMapEnded"}));
    // The game's event 2 has the same name as the map's event 1, which is why the list above holds
    // two equal entries.
    EXPECT_EQ(gcTestEventProbe::s_fired[1].m_sName, std::string(Game().m_events[2].GetEventName()));
    // The current streamed cinematic is gone, the loading pools are empty,
    // and the capture and restore requests are dropped.
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[0], nullptr);
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[1], nullptr);
    EXPECT_EQ(Game().m_loadingPool.GetAllocator()->GetUsedSize(), 0u);
    EXPECT_EQ(Game().m_settings.m_nRequestFlags, 0x8u);
    // Whatever the run does to the count that enables events has to be balanced by the time it
    // returns.
    EXPECT_EQ(gcEvent::s_nEnableEvents, 1);
}

// A map of preset 1 in the game's "Map" pool, with region files on the disc.
class MapRegionsTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        SaveRegion(kA);
        SaveRegion(kB);
    }
    // The initial regions are static and outlive the map. A test that stops before a map takes
    // them would leave them for the next one.
    void TearDown() override
    {
        gcMap::s_initialRegionsToLoad[0] = {};
        gcMap::s_initialRegionsToLoad[1] = {};
        GameWithMaps::TearDown();
    }
    static constexpr cGUIDT<gcRegion> kA{0x52, 1};
    static constexpr cGUIDT<gcRegion> kB{0x52, 2};
};

TEST_F(MapRegionsTest, ALoadedRegionLivesInItsSlotsPoolWithTheSlotsMark)
{
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
    struct Case {
        cGUIDT<gcRegion> guid;
        int nSlot;
        // Each slot has a mark bit of its own, 0x1000 shifted left by the slot: 0x1000 for slot 0
        // and 0x2000 for slot 1. Both differ from the map's own 0x800.
        uint32_t nMark;
    } const kCases[] = {{kA, 0, 0x1000}, {kB, 1, 0x2000}};
    for (Case const& c : kCases) {
        gcRegion* pRegion = map.LoadRegion(c.guid, c.nSlot, true);
        ASSERT_NE(pRegion, nullptr) << c.nSlot;
        EXPECT_EQ(map.GetRegion(c.nSlot), pRegion);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(pRegion), &map.GetRegionPool(c.nSlot));
        EXPECT_EQ(pRegion->GetMarkMask(), c.nMark);
        EXPECT_EQ(pRegion->GetWorld(), map.GetWorld());
        EXPECT_EQ(pRegion->GetOwner(), &map);
        // Loading ties the region to the map's world but does not put it in; that takes a separate
        // AddToWorld.
        EXPECT_FALSE(pRegion->IsInWorld());
        // Its pool names the map's companions.
        EXPECT_EQ(Companion(map.GetRegionPool(c.nSlot), cMemPool::s_videoPoolKey), &Game().m_mapVideoPool);
    }
    // A region in either slot is returned as it is.
    EXPECT_EQ(map.LoadRegion(kA, 1, true), map.GetRegion(0));
}

TEST_F(MapRegionsTest, DeletingARegionResetsAndRenamesItsPool)
{
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
    ASSERT_NE(map.LoadRegion(kB, 1, true), nullptr);
    // Shows that the load did use the slot's pool, without which the zero after the deletion would
    // prove nothing.
    EXPECT_GT(map.GetRegionPool(1).GetAllocator()->GetUsedSize(), 0u);
    // Changes the name first, so that finding "Region 2" afterwards shows the deletion set it
    // again.
    map.GetRegionPool(1).SetName("renamed");
    map.DeleteRegion(1);
    EXPECT_EQ(map.GetRegion(1), nullptr);
    EXPECT_EQ(map.GetRegionPool(1).GetAllocator()->GetUsedSize(), 0u);
    EXPECT_STREQ(map.GetRegionPool(1).GetName(), "Region 2");
    // Destroying a region in a slot leaves the slot empty.
    gcRegion* pRegion = map.LoadRegion(kA, 0, true);
    ASSERT_NE(pRegion, nullptr);
    // Goes past DeleteRegion, so the region's own destruction has to clear the slot, which would
    // otherwise point at freed memory.
    delete pRegion;
    EXPECT_EQ(map.GetRegion(0), nullptr);
}

// The entities spawned at run time whose template went with the region are
// destroyed with it; a placed one stays.
TEST_F(MapRegionsTest, DeletingARegionDestroysTheDynamicEntitiesLeftWithoutTemplate)
{
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
    ASSERT_NE(map.LoadRegion(kB, 1, true), nullptr);
    // Both entities are made in the map's pool, not in the slot's, so emptying the region's pool
    // cannot remove them. DeleteRegion has to find and destroy the dynamic one itself.
    PlacedAndDynamicEntities entities(&Game().m_mapPool, map.GetWorld());
    map.DeleteRegion(1);
    EXPECT_TRUE(entities.DynamicDestroyed());
    EXPECT_FALSE(entities.PlacedDestroyed());
}

TEST_F(MapRegionsTest, ARegionThatDoesNotLoadLeavesItsSlotEmpty)
{
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
    ASSERT_NE(map.LoadRegion(kA, 0, true), nullptr);
    // No file is saved for this GUID. The slot held A before, and A does not come back when the
    // load fails: the slot ends up empty.
    EXPECT_EQ(map.LoadRegion(cGUIDT<gcRegion>{0x52, 9}, 0, true), nullptr);
    EXPECT_EQ(map.GetRegion(0), nullptr);
    // Nothing of the failed region stays in the slot's pool, so that failed
    // loads retried into it cannot fill it up.
    EXPECT_EQ(map.GetRegionPool(0).GetAllocator()->GetUsedSize(), 0u);
    EXPECT_STREQ(map.GetRegionPool(0).GetName(), "Region 1");
    // Anything a failed load left behind would add up over 400 rounds, and the load of A that
    // follows would then find too little room.
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(map.LoadRegion(cGUIDT<gcRegion>{0x52, 9}, 0, true), nullptr);
    EXPECT_NE(map.LoadRegion(kA, 0, true), nullptr);
    map.DeleteRegion(0);
    // A null GUID names no region and gives null, just as a missing file does.
    EXPECT_EQ(map.LoadRegion(cGUIDT<gcRegion>{}, 0, true), nullptr);
    // Without a preset 1 the slot pools have no memory: nothing loads.
    delete &map;
    gcMap& small = BuildMap(gcConfig::gcMapRegionPreset_Small);
    EXPECT_EQ(small.LoadRegion(kA, 0, true), nullptr);
}

TEST_F(MapRegionsTest, LoadingTheMapWithRegionsTakesTheInitialRegionsOnce)
{
    cGUIDT<gcMap> const guid{0x4D, 1};
    // The map is saved with preset 1, since its regions can only load into slot pools that have
    // memory.
    SaveMap(guid, gcConfig::gcMapRegionPreset_RegionPools);
    gcMap::s_initialRegionsToLoad[0] = kA;
    gcMap::s_initialRegionsToLoad[1] = kB;

    // Without regions asked for, the initial ones stay for later.
    gcMap* pMap = Game().LoadMap(guid, false);
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(pMap->GetRegion(0), nullptr);
    EXPECT_EQ(gcMap::s_initialRegionsToLoad[0], kA);

    // The first map has to go before the same one is loaded again, this time with its regions.
    Game().DeleteMap();
    pMap = Game().LoadMap(guid, true);
    ASSERT_NE(pMap, nullptr);
    ASSERT_NE(pMap->GetRegion(0), nullptr);
    ASSERT_NE(pMap->GetRegion(1), nullptr);
    EXPECT_EQ(pMap->GetRegion(0)->GetGUID(), kA);
    EXPECT_EQ(pMap->GetRegion(1)->GetGUID(), kB);
    // Taking the initial regions also clears them, so a later map does not load them a second
    // time.
    EXPECT_TRUE(gcMap::s_initialRegionsToLoad[0].IsNull());
    EXPECT_TRUE(gcMap::s_initialRegionsToLoad[1].IsNull());
}

} // namespace
