// The map's file block against layouts spelled out per version, its entry
// into and exit from the world, the region-state store's capture and replay
// through regions leaving and entering the world, and the map's replicated
// store and variables against spelled-out streams, damaged stores included.
#include "game/gcMap.h"

#include "camera/gcStreamedCinematicConfig.h"
#include "camera/gcViewport.h"
#include "core/cFile.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cTypedGroup.h"
#include "core/cWriteBlock.h"
#include "effects/eDecalSystem.h"
#include "entity/gcEntity.h"
#include "game/gcRegion.h"
#include "game/gcRegionSet.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcConstant.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/RecordingEntity.h"
#include "world/eWeatherSystem.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kPath[] = "map.bin";
constexpr cGUIDT<gcRegion> kA{0xA, 1}, kB{0xB, 2}, kC{0xC, 3};

// A region whose saved-game state is a given number of bytes of one value
// (a negative number: the region's own state); it records what a replay
// read.
class SizedStateRegion : public gcRegion {
public:
    explicit SizedStateRegion(cBase* pOwner) : gcRegion(pOwner) {}
    void MemCardReplicate(gcReplicationVisitor& visitor) override
    {
        if (m_nStateBytes < 0) {
            gcRegion::MemCardReplicate(visitor);
            return;
        }
        if (cOutStream* pOut = visitor.GetOutStream()) {
            for (int i = 0; i < m_nStateBytes; ++i)
                pOut->Write(unsigned(m_nValue), 8, false);
        } else if (cInStream* pIn = visitor.GetInStream()) {
            unsigned int nFirst = 0;
            pIn->Read(nFirst, 8, false);
            m_replayed.push_back(int(nFirst));
        }
    }
    int m_nStateBytes = -1;
    uint8_t m_nValue = 0;
    // The first byte of each replayed state.
    std::vector<int> m_replayed;
};

// A map of preset 0 whose one region-set group holds {A, B} and {C, A}, so
// that A, B and C have the indices 0, 1 and 2; its store is sized with the
// configured region-state size.
class MapFileTest : public GameWithMaps {
protected:
    void TearDown() override
    {
        gcNetGame::s_nFlags = 0;
        for (gcRegion* pRegion : m_regions)
            delete pRegion;
        GameWithMaps::TearDown();
    }
    gcMap& Build(int nStateSize = 0)
    {
        if (nStateSize > 0)
            m_config->m_nRegionStateSize = nStateSize;
        gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Regions);
        cMemPool* pPool = &Game().m_mapPool;
        auto* pGroup = new (pPool) gcRegionSetGroup(&map);
        for (auto const& regions : {std::pair{kA, kB}, std::pair{kC, kA}}) {
            auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(pPool, pGroup));
            pSet->m_regions[0] = regions.first;
            pSet->m_regions[1] = regions.second;
            EXPECT_TRUE(pGroup->m_sets.Add(pSet));
        }
        EXPECT_TRUE(map.m_regionSetGroups.Add(pGroup));
        map.Reset(nullptr, false);
        return map;
    }
    // A region with the GUID in a pool of its own, given the map's world.
    SizedStateRegion& NewRegion(cGUIDT<gcRegion> const& guid)
    {
        cStaticMemPool* pPool = &m_pools.emplace_back("Test region", 0x40000, 0);
        auto* pRegion = new (pPool) SizedStateRegion(nullptr);
        pRegion->SetGUID(guid);
        pRegion->SetWorld(gcMap::Get()->GetWorld());
        m_regions.push_back(pRegion);
        return *pRegion;
    }
    // The region's state captured as it stands: in the world for it.
    bool Capture(gcMap& map, SizedStateRegion& region, int nBytes, uint8_t nValue)
    {
        region.m_nStateBytes = nBytes;
        region.m_nValue = nValue;
        region.AddToWorld();
        return map.CaptureRegionState(&region);
    }

    std::deque<cStaticMemPool> m_pools;
    std::vector<gcRegion*> m_regions;
};

// ---------------------------------------------------------------------------
// File block

// The map's block in the layout of the version, written field by field:
// the events in pEvents in field order.
void WriteSpelled(gcMap const& map, unsigned int nVersion, gcEvent const* const* pEvents)
{
    cFile file;
    ASSERT_TRUE(file.Create(kPath));
    {
        cWriteBlock block(file, nVersion);
        map.gcRegionBase::Write(file);
        block.Write(map.m_nStartRegionSet);
        if (nVersion >= 15)
            map.m_regionSetGroups.Write(block);
        else
            map.m_regionSetGroups[0]->m_sets.Write(block);
        for (int nEvent : {0, 1, 2, 3, 4, 6, 5})
            if (nEvent != 2 || nVersion >= 14)
                pEvents[nEvent]->Write(file);
        map.m_lighting.Write(file);
        if (nVersion == 12)
            cHandle().Write(block);
        map.m_pWeatherSystem->Write(file);
        map.m_sunLight.Write(block);
        block.Write(map.m_gravity.x);
        block.Write(map.m_gravity.y);
        block.Write(map.m_gravity.z);
        if (nVersion >= 16)
            map.GetManagerEntity().Write(block);
    }
    file.Close(false);
}

bool ReadBack(gcMap& map, unsigned int* pEnd = nullptr)
{
    cFile file;
    EXPECT_TRUE(file.Open(kPath));
    bool const bRead = map.Read(file, cMemPool::GetPoolFromPtr(&map));
    if (pEnd)
        *pEnd = file.GetCurrentPos();
    file.Close(true);
    return bRead && !file.HasFailed();
}

TEST_F(MapFileTest, TheWriterStoresTheLeftEventBeforeTheJoinedOne)
{
    gcMap& map = Build();
    map.m_nStartRegionSet = 0x77;
    map.m_gravity = {1.0f, 2.0f, -3.0f};
    {
        cFile file;
        ASSERT_TRUE(file.Create(kPath));
        map.Write(file);
        file.Close(false);
    }
    std::vector<uint8_t> const written = m_disc.GetFile(kPath);
    EXPECT_EQ(BigEndianWordAt(written, 8), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(written, 16), 16u);

    // Writing gave the events their GUIDs: the spelled layout of version 16
    // with the map's own events is the same file.
    gcEvent const* pEvents[gcMap::s_nNumEvents];
    for (int i = 0; i < gcMap::s_nNumEvents; ++i)
        pEvents[i] = &map.m_events[i];
    WriteSpelled(map, 16, pEvents);
    EXPECT_EQ(m_disc.GetFile(kPath), written);

    map.m_nStartRegionSet = 0;
    map.m_gravity = {};
    map.m_regionStateOffsets[1] = 0;
    map.m_nRegionStatesUsed = 4;
    ASSERT_TRUE(ReadBack(map));
    EXPECT_EQ(map.m_nStartRegionSet, 0x77u);
    EXPECT_EQ(map.m_gravity.z, -3.0f);
    ASSERT_EQ(map.m_regionSetGroups.GetSize(), 1);
    EXPECT_EQ(map.m_regionSetGroups[0]->m_sets.GetSize(), 2);
    // The read ends with Reset: the store is sized for the index and empty.
    ASSERT_EQ(map.m_regionStateOffsets.GetSize(), 3);
    EXPECT_EQ(map.m_regionStateOffsets[1], -1);
    EXPECT_EQ(map.m_nRegionStatesUsed, 0);
    EXPECT_EQ(map.m_regionStates.GetSize(), m_config->m_nRegionStateSize);
}

TEST_F(MapFileTest, OlderVersionsReadTheirOwnLayouts)
{
    struct Case {
        unsigned int nVersion;
        bool bObjectLoaded; // the file holds "OnObjectLoaded"
        bool bMainGroup;    // the region sets come as one group "Main"
    } const kCases[] = {{12, false, true}, {13, false, true}, {14, true, true}, {15, true, false}, {16, true, false}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.nVersion);
        gcMap& map = Build();
        map.m_nStartRegionSet = 0x55;
        map.m_gravity = {0.5f, 0.25f, -1.0f};
        gcEvent const* pEvents[gcMap::s_nNumEvents];
        std::deque<gcEvent> fileEvents;
        for (int i = 0; i < gcMap::s_nNumEvents; ++i)
            pEvents[i] = &fileEvents.emplace_back(nullptr);
        WriteSpelled(map, c.nVersion, pEvents);
        std::vector<uint8_t> const bytes = m_disc.GetFile(kPath);
        delete &map;

        gcMap& read = BuildMap(gcConfig::gcMapRegionPreset_Regions);
        unsigned int nEnd = 0;
        ASSERT_TRUE(ReadBack(read, &nEnd));
        EXPECT_EQ(nEnd, bytes.size() - 4) << "the block's end, before its end marker";
        EXPECT_EQ(read.m_nStartRegionSet, 0x55u);
        EXPECT_EQ(read.m_gravity.y, 0.25f);
        EXPECT_EQ(read.m_gravity.z, -1.0f);
        EXPECT_EQ(read.GetManagerEntity().Get(), nullptr);
        // Each event the file holds got its GUID from its own place.
        for (int i = 0; i < gcMap::s_nNumEvents; ++i) {
            if (i != 2 || c.bObjectLoaded)
                EXPECT_EQ(read.m_events[i].GetGUID(), fileEvents[i].GetGUID()) << i;
            else
                EXPECT_EQ(read.m_events[i].GetGUID(), cGUID()) << i;
        }
        EXPECT_EQ(read.m_events[2].GetActions().GetCount(), 0);
        ASSERT_EQ(read.m_regionSetGroups.GetSize(), 1);
        gcRegionSetGroup const* pGroup = read.m_regionSetGroups[0];
        ASSERT_NE(pGroup, nullptr);
        EXPECT_EQ(pGroup->GetOwner(), &read);
        if (c.bMainGroup) {
            EXPECT_STREQ(pGroup->GetName(), "Main");
        }
        ASSERT_EQ(pGroup->m_sets.GetSize(), 2);
        EXPECT_EQ(pGroup->m_sets[1]->m_regions[0], kC);
        EXPECT_EQ(read.GetRegionIndex(kC), 2);
        delete &read;
    }
}

TEST_F(MapFileTest, OtherVersionsAreSkipped)
{
    gcMap& map = Build();
    for (unsigned int nVersion : {11u, 17u}) {
        {
            cFile file;
            ASSERT_TRUE(file.Create(kPath));
            {
                cWriteBlock block(file, nVersion);
                map.gcRegionBase::Write(file);
                block.Write(0x1234u);
            }
            file.Close(false);
        }
        map.m_nStartRegionSet = 9;
        unsigned int nEnd = 0;
        EXPECT_FALSE(ReadBack(map, &nEnd)) << nVersion;
        // The block's end, before its end marker.
        EXPECT_EQ(nEnd, m_disc.GetFile(kPath).size() - 4) << nVersion;
        EXPECT_EQ(map.m_nStartRegionSet, 9u) << nVersion;
    }
}

// ---------------------------------------------------------------------------
// World

TEST_F(MapFileTest, EntersTheWorldOnceWithWeatherDecalsAndRegions)
{
    SaveRegion(kB);
    gcMap& regions = BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
    gcRegion* pSlot = regions.LoadRegion(kB, 1, true);
    ASSERT_NE(pSlot, nullptr);
    eWorld* pWorld = regions.GetWorld();

    ASSERT_TRUE(regions.AddToWorld());
    EXPECT_TRUE(regions.IsInWorld());
    EXPECT_TRUE(pSlot->IsInWorld());
    EXPECT_EQ(regions.m_pDecalSystem->m_pWorld, pWorld);
    EXPECT_TRUE(regions.m_pDecalSystem->IsOnUpdateList());
    EXPECT_FALSE(regions.AddToWorld());

    EXPECT_TRUE(regions.RemoveFromWorld());
    EXPECT_FALSE(regions.IsInWorld());
    EXPECT_FALSE(pSlot->IsInWorld());
    EXPECT_EQ(regions.m_pDecalSystem->m_pWorld, nullptr);
    EXPECT_FALSE(regions.RemoveFromWorld());
    eGeom::CleanNeedsUpdateList();
}

// Entering the world points the views' cameras into the map's world;
// leaving it destroys the entities spawned at run time, not placed ones.
TEST_F(MapFileTest, TheMapsWorldIsTheViewsAndLeavingItDestroysTheDynamicEntities)
{
    ASSERT_TRUE(gcViewport::Initialize());
    gcMap& map = Build();
    PlacedAndDynamicEntities entities(&Game().m_mapPool, map.GetWorld());
    ASSERT_TRUE(map.AddToWorld());
    for (int i = 0; i < gcViewport::s_nNumViewports; ++i)
        EXPECT_EQ(gcViewport::s_viewports[i].m_camera.m_renderCamera.m_pWorld, map.GetWorld()) << i;
    EXPECT_TRUE(map.RemoveFromWorld());
    EXPECT_TRUE(entities.DynamicDestroyed());
    EXPECT_FALSE(entities.PlacedDestroyed());
    gcViewport::AddToWorld(nullptr);
    eGeom::CleanNeedsUpdateList();
}

TEST_F(MapFileTest, AReleasedPoolTakesTheCinematicConfigurationAndTheRequestEventsWithIt)
{
    gcMap& map = Build();
    cStaticMemPool released("Released", 0x10000, 0);
    auto* pConfig = new (&released) gcStreamedCinematicConfig(nullptr);
    auto* pGoing = new (&released) gcEvent(nullptr);
    gcEvent staying(nullptr);
    ASSERT_NE(pConfig, nullptr);
    ASSERT_NE(pGoing, nullptr);
    map.m_pStreamedCinematicConfig = pConfig;
    map.SetStateBits(0x200 | 0x400 | 0x1000 | 0x4000);
    map.m_pRegionStartEvent = pGoing;
    map.m_pNextRegionEndEvent = pGoing;
    map.m_pRegionEndEvent = &staying;

    // Another pool's release changes nothing.
    cStaticMemPool other("Other", 0x1000, 0);
    map.OnMemPoolReset(&other, 0);
    EXPECT_EQ(map.m_pStreamedCinematicConfig, pConfig);
    EXPECT_EQ(map.m_pRegionStartEvent, pGoing);

    // The entities in the world are told.
    RecordingEntity entity(nullptr);
    entity.AddToWorld(map.GetWorld());
    std::vector<std::string> events;
    entity.m_onEvent = [&](std::string const& sEvent) { events.push_back(sEvent); };
    map.OnMemPoolReset(&released, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"pool reset Released"}));
    entity.m_onEvent = nullptr;
    EXPECT_EQ(map.m_pStreamedCinematicConfig, nullptr);
    EXPECT_EQ(map.GetState() & 0x5600u, 0x4000u);
    EXPECT_EQ(map.m_pRegionStartEvent, nullptr);
    EXPECT_EQ(map.m_pNextRegionEndEvent, nullptr);
    EXPECT_EQ(map.m_pRegionEndEvent, &staying);
    delete pGoing;
    delete pConfig;
}

// Two triggers (the first active at start) and a timer that starts with its
// region, made in the region.
struct RegionContent {
    explicit RegionContent(gcRegion& region)
    {
        for (uint32_t i = 0; i < 2; ++i)
            pTriggers[i] =
                static_cast<gcTrigger*>(region.CreateObject(gcTrigger::Type(), cGUID{0x72, i}, false, 0, false));
        pTriggers[1]->m_bActiveAtStart = false;
        pTimer = static_cast<gcTimer*>(region.CreateObject(gcTimer::Type(), cGUID{0x71, 1}, false, 0, false));
        pTimer->m_nFlags |= gcTimer::FLAG_START_WITH_REGION;
        pTimer->m_duration = 6000;
    }
    gcTrigger* pTriggers[2] = {};
    gcTimer* pTimer = nullptr;
};

TEST_F(MapFileTest, ARegionComesBackAsItLeftAndFreshWithoutAStoredState)
{
    gcMap& map = Build();
    map.SetStateBits(gcMap::STATE_RUNNING);
    SizedStateRegion& region = NewRegion(kB);
    RegionContent const content(region);
    ASSERT_NE(content.pTimer, nullptr);

    // Fresh: the default activation.
    ASSERT_TRUE(region.AddToWorld());
    EXPECT_TRUE(content.pTriggers[0]->IsEnabled());
    EXPECT_FALSE(content.pTriggers[1]->IsEnabled());
    EXPECT_TRUE(content.pTimer->IsRunning());
    content.pTriggers[0]->Activate(false);
    content.pTriggers[1]->Activate(true);
    content.pTimer->m_elapsed = 250;

    // Leaving stores the state while it is live; everything stops.
    ASSERT_TRUE(region.RemoveFromWorld());
    EXPECT_EQ(map.m_regionStateOffsets[1], 0);
    EXPECT_GT(map.m_nRegionStatesUsed, 0);
    EXPECT_FALSE(content.pTriggers[1]->IsEnabled());
    EXPECT_FALSE(content.pTimer->IsRunning());

    // Back: the stored state, not the default activation.
    ASSERT_TRUE(region.AddToWorld());
    EXPECT_FALSE(content.pTriggers[0]->IsEnabled());
    EXPECT_TRUE(content.pTriggers[1]->IsEnabled());
    EXPECT_TRUE(content.pTimer->IsRunning());
    EXPECT_EQ(int(content.pTimer->m_elapsed), 250);

    // Without the stored state it starts fresh again.
    map.ClearStateBits(gcMap::STATE_RUNNING);
    ASSERT_TRUE(region.RemoveFromWorld());
    map.ResetRegionStates();
    ASSERT_TRUE(region.AddToWorld());
    EXPECT_TRUE(content.pTriggers[0]->IsEnabled());
    EXPECT_FALSE(content.pTriggers[1]->IsEnabled());
    EXPECT_EQ(int(content.pTimer->m_elapsed), 0);
    region.RemoveFromWorld();
}

// A region's entities enter the world with it when it starts fresh; leaving
// stores their state and destroys them; coming back replays that state in
// place of entering the world. Only the saved-game forms carry them: in the
// network forms entities travel by their own messages.
TEST_F(MapFileTest, ARegionsEntitiesEnterWithItAreStoredAndDestroyedAsItLeavesAndComeBackFromTheStore)
{
    gcMap& map = Build();
    map.SetStateBits(gcMap::STATE_RUNNING);
    SizedStateRegion& region = NewRegion(kB);
    auto* pEntity = new (cMemPool::GetPoolFromPtr(&region)) RecordingEntity(&region);
    ASSERT_NE(pEntity, nullptr);
    ASSERT_TRUE(region.FindGroup(gcEntity::Type())->AddObject(pEntity, cGUID{0x7E, 1}, false, false));
    std::vector<std::string> events;
    pEntity->m_onEvent = [&](std::string const& sEvent) { events.push_back(sEvent); };

    ASSERT_TRUE(region.AddToWorld());
    EXPECT_EQ(pEntity->GetModel().m_pWorld, map.GetWorld());
    EXPECT_TRUE(events.empty());

    uint8_t buffer[32] = {};
    cOutStream net(buffer, sizeof buffer);
    gcReplicationVisitor netWriter(gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
    netWriter.SetNetStream(&net, 0, true, false);
    region.Replicate(&netWriter);
    EXPECT_TRUE(events.empty());

    pEntity->m_nMarker = 0x5A;
    ASSERT_TRUE(region.RemoveFromWorld());
    // Stored while live, then destroyed and taken off the active list.
    EXPECT_EQ(events, (std::vector<std::string>{"replicated 8193", "removed"}));
    EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_DESTROYING);

    events.clear();
    pEntity->m_nMarker = 0;
    ASSERT_TRUE(region.AddToWorld());
    EXPECT_EQ(events, (std::vector<std::string>{"replicated 16386"}));
    EXPECT_EQ(pEntity->m_nMarker, 0x5Au);
    map.ClearStateBits(gcMap::STATE_RUNNING);
    region.RemoveFromWorld();
    pEntity->m_onEvent = nullptr;
}

// ---------------------------------------------------------------------------
// Store

TEST_F(MapFileTest, AStateIsKeptOnlyIfTheUsedBytesStayBelowTheBuffer)
{
    gcMap& map = Build(100);
    map.SetStateBits(gcMap::STATE_RUNNING);
    SizedStateRegion& a = NewRegion(kA);
    SizedStateRegion& b = NewRegion(kB);
    ASSERT_TRUE(Capture(map, b, 60, 0xBB));
    EXPECT_EQ(map.m_nRegionStatesUsed, 60);

    EXPECT_FALSE(Capture(map, a, 40, 0xAA));
    EXPECT_EQ(map.m_regionStateOffsets[0], -1);
    EXPECT_EQ(map.m_nRegionStatesUsed, 60);
    EXPECT_TRUE(Capture(map, a, 39, 0xAA));
    EXPECT_EQ(map.m_regionStateOffsets[0], 60);
    EXPECT_EQ(map.m_nRegionStatesUsed, 99);
    EXPECT_EQ(map.m_regionStates[98], 0xAA);

    // The last state grows only within the buffer; B, before it, only while
    // the total stays below it. A refused state leaves the stored one.
    EXPECT_FALSE(Capture(map, a, 40, 0xA1));
    EXPECT_FALSE(Capture(map, b, 61, 0xB1));
    EXPECT_EQ(map.m_regionStates[0], 0xBB);
    EXPECT_EQ(map.m_regionStates[60], 0xAA);
    EXPECT_EQ(map.m_nRegionStatesUsed, 99);
    // A state past the scratch area is not stored either.
    map.ResetRegionStates();
    EXPECT_FALSE(Capture(map, a, gcMap::s_nRegionStateScratchSize + 1, 1));
    EXPECT_EQ(map.m_nRegionStatesUsed, 0);
}

TEST_F(MapFileTest, AStateBeforeAnotherMovesItWhenItGrowsAndClearingMovesItBack)
{
    gcMap& map = Build();
    map.SetStateBits(gcMap::STATE_RUNNING);
    SizedStateRegion& a = NewRegion(kA);
    SizedStateRegion& c = NewRegion(kC);
    ASSERT_TRUE(Capture(map, a, 10, 0xAA));
    ASSERT_TRUE(Capture(map, c, 5, 0xCC));
    EXPECT_EQ(map.m_regionStateOffsets[2], 10);

    ASSERT_TRUE(Capture(map, a, 14, 0xA2));
    EXPECT_EQ(map.m_regionStateOffsets[0], 0);
    EXPECT_EQ(map.m_regionStateOffsets[2], 14);
    EXPECT_EQ(map.m_nRegionStatesUsed, 19);
    EXPECT_EQ(map.GetRegionStateSize(0), 14);
    EXPECT_EQ(map.m_regionStates[13], 0xA2);
    EXPECT_EQ(map.m_regionStates[14], 0xCC);
    EXPECT_EQ(map.m_regionStates[18], 0xCC);

    // Shrinking moves it down the same way.
    ASSERT_TRUE(Capture(map, a, 3, 0xA3));
    EXPECT_EQ(map.m_regionStateOffsets[2], 3);
    EXPECT_EQ(map.m_nRegionStatesUsed, 8);

    map.ClearRegionState(kA);
    EXPECT_EQ(map.m_regionStateOffsets[0], -1);
    EXPECT_EQ(map.m_regionStateOffsets[2], 0);
    EXPECT_EQ(map.m_nRegionStatesUsed, 5);
    EXPECT_EQ(map.m_regionStates[4], 0xCC);
    c.RemoveFromWorld();
    c.m_replayed.clear();
    c.AddToWorld();
    EXPECT_EQ(c.m_replayed, std::vector<int>{0xCC});
}

TEST_F(MapFileTest, CaptureStoresNothingWhereTheStateIsNotThisConsolesToKeep)
{
    struct Case {
        char const* pWhat;
        bool bInWorld;
        uint32_t nNetFlags;
        bool bRunning;
        uint32_t nRequestFlags;
        cGUIDT<gcRegion> guid;
        bool bResult;
    } const kCases[] = {
        {"out of the world", false, 0, true, 0, kA, true},
        {"network client", true, gcNetGame::s_nRunning | gcNetGame::s_nClient, true, 0, kA, true},
        {"map not running", true, 0, false, 0, kA, true},
        {"restoring a saved game", true, 0, true, 0x8, kA, true},
        {"region no set names", true, 0, true, 0, cGUIDT<gcRegion>{0xD, 4}, false},
    };
    gcMap& map = Build();
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        SizedStateRegion& region = NewRegion(c.guid);
        region.m_nStateBytes = 4;
        if (c.bInWorld)
            region.AddToWorld();
        gcNetGame::s_nFlags = c.nNetFlags;
        map.ClearStateBits(gcMap::STATE_RUNNING);
        if (c.bRunning)
            map.SetStateBits(gcMap::STATE_RUNNING);
        Game().m_settings.m_nRequestFlags = c.nRequestFlags;
        EXPECT_EQ(map.CaptureRegionState(&region), c.bResult);
        EXPECT_EQ(map.m_nRegionStatesUsed, 0);
        EXPECT_EQ(map.m_regionStateOffsets[0], -1);
    }
    // The server keeps the states.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    Game().m_settings.m_nRequestFlags = 0;
    EXPECT_TRUE(Capture(map, NewRegion(kA), 4, 1));
    EXPECT_EQ(map.m_nRegionStatesUsed, 4);
}

// ---------------------------------------------------------------------------
// Replication

// The start of a map's saved game with an idle streamed-cinematic queue and
// no dynamic entity: both buffers' GUIDs zero, the end bit of the dynamic
// entities, then buffer 0 current, the seven state bits clear, no
// selection, nothing queued.
void WriteIdleCinematicQueue(cOutStream& out)
{
    for (int i = 0; i < 4; ++i)
        out.Write(0u, 32, true);
    out.Write(0u, 1, false);
    out.Write(0u, 1, false);
    out.Write(0u, 1, false);
    out.Write(0, 32, false);
    for (int i = 0; i < 8; ++i)
        out.Write(0u, 1, false);
    out.Write(0u, 32, true);
    out.Write(0u, 32, true);
}

// The region base's three lists of a map without triggers, room set or
// timers: each present, the portal count 0.
void WriteEmptyRegionBase(cOutStream& out)
{
    out.Write(1u, 1, false);
    out.Write(1u, 1, false);
    out.Write(0, 8, true);
    out.Write(1u, 1, false);
}

gcVariable* AddVariable(gcMap& map, uint32_t nId, float fValue)
{
    auto* pVariable = static_cast<gcVariable*>(map.CreateObject(gcVariable::Type(), cGUID{0x7A, nId}, false, 0, false));
    if (pVariable)
        pVariable->SetValue(fValue);
    return pVariable;
}

TEST_F(MapFileTest, ASavedGameCarriesTheStoreAndTheVariables)
{
    gcMap& map = Build(100);
    // B: 4 bytes at 0, C: 3 bytes at 4.
    for (int i = 0; i < 7; ++i)
        map.m_regionStates[i] = static_cast<unsigned char>(0x10 + i);
    map.m_regionStateOffsets[1] = 0;
    map.m_regionStateOffsets[2] = 4;
    map.m_nRegionStatesUsed = 7;
    gcVariable* pFirst = AddVariable(map, 1, 1.5f);
    gcVariable* pSecond = AddVariable(map, 2, -2.25f);
    ASSERT_NE(pSecond, nullptr);

    uint8_t buffer[128] = {};
    cOutStream out(buffer, sizeof buffer);
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    map.MemCardReplicate(writer);

    uint8_t expectedBuffer[128] = {};
    cOutStream expected(expectedBuffer, sizeof expectedBuffer);
    WriteIdleCinematicQueue(expected);
    WriteEmptyRegionBase(expected);
    expected.Write(1u, 1, false);
    expected.Write(7, 32, false);
    for (int nStored : {0, 1, 5})
        expected.Write(nStored, 32, false);
    uint8_t const raw[7] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
    expected.WriteRaw(7, raw);
    expected.Write(1u, 1, false);
    expected.Write(1.5f, 17, 11, true);
    expected.Write(-2.25f, 17, 11, true);
    ASSERT_EQ(out.m_nBitPos, expected.m_nBitPos);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 32), std::vector<uint8_t>(expectedBuffer, expectedBuffer + 32));

    // Read back into the emptied map.
    map.ResetRegionStates();
    map.m_regionStates[5] = 0;
    pFirst->SetValue(0.0f);
    pSecond->SetValue(0.0f);
    cInStream in(buffer, sizeof buffer);
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    map.MemCardReplicate(reader);
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(map.m_nRegionStatesUsed, 7);
    EXPECT_EQ(map.m_regionStateOffsets[0], -1);
    EXPECT_EQ(map.m_regionStateOffsets[2], 4);
    EXPECT_EQ(map.m_regionStates[5], 0x15);
    EXPECT_EQ(pFirst->GetValue(), 1.5f);
    EXPECT_EQ(pSecond->GetValue(), -2.25f);

    // A network visit carries the variables alone.
    uint8_t netBuffer[32] = {};
    cOutStream net(netBuffer, sizeof netBuffer);
    gcReplicationVisitor netWriter(gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
    netWriter.SetNetStream(&net, 0, true, false);
    map.Replicate(&netWriter);
    uint8_t netExpectedBuffer[32] = {};
    cOutStream netExpected(netExpectedBuffer, sizeof netExpectedBuffer);
    WriteEmptyRegionBase(netExpected);
    netExpected.Write(1u, 1, false);
    netExpected.Write(1.5f, 17, 11, true);
    netExpected.Write(-2.25f, 17, 11, true);
    EXPECT_EQ(net.m_nBitPos, netExpected.m_nBitPos);
}

TEST_F(MapFileTest, ASavedGameCapturesTheLoadedRegionsAndReplaysThemOnReading)
{
    SaveRegion(kA);
    m_config->m_nRegionStateSize = 100;
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
    auto* pGroup = new (&Game().m_mapPool) gcRegionSetGroup(&map);
    auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&Game().m_mapPool, pGroup));
    pSet->m_regions[0] = kA;
    ASSERT_TRUE(pGroup->m_sets.Add(pSet));
    ASSERT_TRUE(map.m_regionSetGroups.Add(pGroup));
    map.Reset(nullptr, false);
    gcRegion* pRegion = map.LoadRegion(kA, 0, true);
    ASSERT_NE(pRegion, nullptr);
    gcTrigger* pTrigger =
        static_cast<gcTrigger*>(pRegion->CreateObject(gcTrigger::Type(), cGUID{0x72, 9}, false, 0, false));
    ASSERT_NE(pTrigger, nullptr);
    pTrigger->m_bActiveAtStart = false;
    map.SetStateBits(gcMap::STATE_RUNNING);
    ASSERT_TRUE(map.AddToWorld());
    pTrigger->Activate(true);

    uint8_t buffer[256] = {};
    cOutStream out(buffer, sizeof buffer);
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    map.MemCardReplicate(writer);
    EXPECT_EQ(map.m_regionStateOffsets[0], 0);
    EXPECT_GT(map.m_nRegionStatesUsed, 0);

    pTrigger->Activate(false);
    map.ResetRegionStates();
    // The saved game's dynamic entities replace the live ones.
    PlacedAndDynamicEntities entities(&Game().m_mapPool, map.GetWorld());
    cInStream in(buffer, sizeof buffer);
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    map.MemCardReplicate(reader);
    EXPECT_EQ(map.m_regionStateOffsets[0], 0);
    EXPECT_TRUE(pTrigger->IsEnabled());
    EXPECT_TRUE(entities.DynamicDestroyed());
    EXPECT_FALSE(entities.PlacedDestroyed());
    map.ClearStateBits(gcMap::STATE_RUNNING);
    map.RemoveFromWorld();
}

TEST_F(MapFileTest, AStoreOutOfPlaceInASavedGameIsRefused)
{
    struct Case {
        char const* pWhat;
        int nUsed;
        int nOffsets[3];
        bool bKept;
    } const kCases[] = {
        {"sound", 7, {-1, 0, 4}, true},
        {"the whole buffer used", 100, {-1, -1, -1}, true},
        {"negative used bytes", -1, {-1, -1, -1}, false},
        {"more used bytes than the buffer", 101, {-1, -1, -1}, false},
        {"an offset below -1", 7, {-2, 0, 4}, false},
        {"an offset at the used bytes", 7, {-1, 0, 7}, false},
        {"two states at one offset", 7, {4, 0, 4}, false},
    };
    gcMap& map = Build(100);
    gcVariable* pVariable = AddVariable(map, 1, 0.0f);
    ASSERT_NE(pVariable, nullptr);
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        uint8_t buffer[256] = {};
        cOutStream out(buffer, sizeof buffer);
        WriteIdleCinematicQueue(out);
        WriteEmptyRegionBase(out);
        out.Write(1u, 1, false);
        out.Write(c.nUsed, 32, false);
        for (int nOffset : c.nOffsets)
            out.Write(nOffset + 1, 32, false);
        std::vector<uint8_t> raw(size_t(std::max(c.nUsed, 0)), 0x5A);
        if (c.nUsed >= 0 && c.nUsed <= 100)
            out.WriteRaw(c.nUsed, raw.data());
        out.Write(1u, 1, false);
        out.Write(3.0f, 17, 11, true);

        pVariable->SetValue(0.0f);
        cInStream in(buffer, sizeof buffer);
        gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
        reader.SetMemCardStream(&in);
        map.MemCardReplicate(reader);
        if (c.bKept) {
            EXPECT_EQ(map.m_nRegionStatesUsed, c.nUsed);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(map.m_regionStateOffsets[i], c.nOffsets[i]) << i;
        } else {
            EXPECT_EQ(map.m_nRegionStatesUsed, 0);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(map.m_regionStateOffsets[i], -1) << i;
        }
        // A used count the buffer holds keeps the stream in step.
        if (c.nUsed >= 0 && c.nUsed <= 100) {
            EXPECT_EQ(pVariable->GetValue(), 3.0f);
        }
        // Whatever came in, the store's sizes stay inside the buffer.
        for (int i = 0; i < 3; ++i) {
            int const nSize = map.GetRegionStateSize(i);
            EXPECT_TRUE(nSize == -1 || (nSize > 0 && map.m_regionStateOffsets[i] + nSize <= 100)) << i;
        }
    }
}

} // namespace
