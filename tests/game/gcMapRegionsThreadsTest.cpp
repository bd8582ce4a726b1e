// Region streaming: the slot requests and what each leaves to do, the single
// request stepped over frames with the load on the loader thread, the
// several request behind the dialog loop, the waiting region-set request,
// the slot queries and the send-mask bit of a region index.
#include "game/gcBackgroundLoader.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "game/gcRegionSet.h"
#include "platform/eConfigBase.h"
#include "script/gcEvent.h"
#include "tests/fixtures/game/FrameRecorder.h"
#include "tests/fixtures/game/GameEventProbe.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/TwoPeers.h"
#include "tests/fixtures/script/AppendStatement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

constexpr cGUIDT<gcRegion> kA{0x52, 1}, kB{0x52, 2}, kC{0x52, 3}, kD{0x52, 4}, kE{0x52, 5}, kZero;
// A region no file is written for, unless a test writes it.
constexpr cGUIDT<gcRegion> kMissing{0x52, 9};

// A running map of preset 1 whose region sets are (A, B), (C, B), (C, E) and
// (E, zero), with slot 0 holding A and slot 1 holding B, both in the world.
// The region files carry probes on their two events; the request's start
// and end events are probes named "Start" and "End".
class MapRegionsStreamTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        StartTestVideo();
        m_pLoader->PreLoad();
        for (cGUIDT<gcRegion> const& guid : {kA, kB, kC, kE})
            SaveProbedRegion(guid);
        m_pMap = &BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
        m_pMap->ClearStateBits(gcMap::STATE_NOT_HANDED_OVER);
        m_pMap->SetStateBits(gcMap::STATE_RUNNING);
        auto* pGroup = static_cast<gcRegionSetGroup*>(gcRegionSetGroup::New(&Game().m_mapPool, m_pMap));
        uint32_t nId = 1;
        for (auto const& [first, second] : {std::pair{kA, kB}, {kC, kB}, {kC, kE}, {kE, kZero}}) {
            auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&Game().m_mapPool, pGroup));
            pSet->m_regions[0] = first;
            pSet->m_regions[1] = second;
            pSet->m_nId = nId += 2;
            ASSERT_TRUE(pGroup->m_sets.Add(pSet));
        }
        ASSERT_TRUE(m_pMap->m_regionSetGroups.Add(pGroup));
        m_pMap->ResetRegionStates();
        for (gcEvent* pEvent : {&m_start, &m_end})
            AppendStatement(pEvent->GetActions(), new (&m_eventPool) gcTestEventProbe(pEvent));
        FillSlotsWithAAndB();
    }
    // Slot 0 holds A and slot 1 B, both in the world; nothing fired yet.
    void FillSlotsWithAAndB()
    {
        m_pMap->UnloadAllRegions();
        for (int nSlot = 0; nSlot < 2; ++nSlot) {
            gcRegion* pRegion = m_pMap->LoadRegion(nSlot == 0 ? kA : kB, nSlot, true);
            ASSERT_NE(pRegion, nullptr);
            pRegion->AddToWorld();
        }
        gcTestEventProbe::s_fired.clear();
    }
    void TearDown() override
    {
        m_pLoader->cThread::WaitForFinish();
        m_pLoader->PreLoad();
        m_pLoader->m_bRegionRequest = false;
        StopTestVideo();
        GameWithMaps::TearDown();
    }
    static void SaveProbedRegion(cGUID const& guid)
    {
        cStaticMemPool pool("Saved region", 0x40000, 0);
        gcRegion* pRegion = new (&pool) gcRegion(nullptr);
        ASSERT_NE(pRegion, nullptr);
        pRegion->SetGUID(guid);
        for (gcEvent* pEvent : {&pRegion->m_onRegionLoaded, &pRegion->m_onRegionUnloading})
            AppendStatement(pEvent->GetActions(), new (&pool) gcTestEventProbe(pEvent));
        EXPECT_TRUE(pRegion->Save());
        delete pRegion;
    }

    gcMap& Map() { return *m_pMap; }
    // The GUIDs of the slots' regions.
    std::pair<cGUID, cGUID> Slots() const
    {
        cGUIDT<gcRegion> out[2];
        m_pMap->GetLoadedRegions(out);
        return {out[0], out[1]};
    }
    bool Request(cGUIDT<gcRegion> first, cGUIDT<gcRegion> second, bool bSeveral = false, bool bReload = false)
    {
        cGUIDT<gcRegion> const guids[2] = {first, second};
        return m_pMap->LoadRegionsBackground(guids, &m_start, &m_end, bSeveral, bReload);
    }
    // Frames of the two handlers, as the map's update runs them, until no
    // region is left to load.
    void RunHandlersToCompletion()
    {
        for (int i = 0; i < 100000 && m_pMap->m_nRegionsToLoad > 0; ++i) {
            m_pMap->HandleSingleRegionLoading();
            m_pMap->HandleMultiRegionLoading(false, true);
            cThread::Yield();
        }
        EXPECT_EQ(m_pMap->m_nRegionsToLoad, 0);
    }
    void WaitForThread() { m_pLoader->cThread::WaitForFinish(); }
    // A single request of kMissing into slot 0, named by a set, whose file
    // is not there (until SaveProbedRegion writes it).
    void RequestMissingRegion()
    {
        auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&Game().m_mapPool, Map().m_regionSetGroups[0]));
        pSet->m_regions[0] = kMissing;
        ASSERT_TRUE(Map().m_regionSetGroups[0]->m_sets.Add(pSet));
        ASSERT_TRUE(Request(kMissing, kB));
    }

    gcBackgroundLoader* const m_pLoader = gcBackgroundLoader::Get();
    gcMap* m_pMap = nullptr;
    // The request's events and their probes outlive the map.
    cStaticMemPool m_eventPool{"Request events", 0x1000, 0};
    gcEvent m_start{nullptr, "Start"};
    gcEvent m_end{nullptr, "End"};
};

TEST_F(MapRegionsStreamTest, ARequestSaysWhatToFreeAndLoadAndTheHandlersCarryItOut)
{
    struct Case {
        char const* pWhat;
        cGUIDT<gcRegion> first, second;
        bool bSeveral, bReload;
        bool bResult;
        int nToLoad;
        bool bSeveralState;
        std::pair<cGUID, cGUID> slots;
        Names fired;
    } const kCases[] = {
        {"(A, B)", kA, kB, false, false, false, 0, false, {kA, kB}, {}},
        {"(A, B), reload",
         kA,
         kB,
         false,
         true,
         true,
         2,
         true,
         {kA, kB},
         {"Start", "OnRegionUnloading", "OnRegionUnloading", "OnRegionLoaded", "OnRegionLoaded", "End"}},
        {"(A, 0)", kA, kZero, false, false, true, 1, false, {kA, {}}, {"OnRegionUnloading", "Start"}},
        {"(0, 0)",
         kZero,
         kZero,
         false,
         false,
         true,
         2,
         true,
         {{}, {}},
         {"Start", "OnRegionUnloading", "OnRegionUnloading", "End"}},
        {"(A, D), no set names D", kA, kD, false, false, false, 0, false, {kA, kB}, {}},
        {"(C, B)", kC, kB, false, false, true, 1, false, {kC, kB}, {"OnRegionUnloading", "Start", "OnRegionLoaded"}},
        {"(C, E), several false",
         kC,
         kE,
         false,
         false,
         true,
         2,
         true,
         {kC, kE},
         {"Start", "OnRegionUnloading", "OnRegionUnloading", "OnRegionLoaded", "OnRegionLoaded", "End"}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        FillSlotsWithAAndB();
        EXPECT_EQ(Request(c.first, c.second, c.bSeveral, c.bReload), c.bResult);
        EXPECT_EQ(Map().m_nRegionsToLoad, c.nToLoad);
        EXPECT_EQ((Map().GetState() & gcMap::STATE_REGIONS_REQUESTED) != 0, c.bSeveralState);
        // A refused request unloads nothing.
        if (!c.bResult) {
            EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{kA, kB}));
        }
        RunHandlersToCompletion();
        EXPECT_EQ(Slots(), c.slots);
        EXPECT_EQ(FiredNames(), c.fired);
        for (int nSlot = 0; nSlot < 2; ++nSlot) {
            if (gcRegion* pRegion = Map().GetRegion(nSlot)) {
                EXPECT_TRUE(pRegion->IsInWorld()) << nSlot;
            }
        }
        EXPECT_FALSE(Map().GetState() & (gcMap::STATE_REGIONS_REQUESTED | gcMap::STATE_REGION_LOADING));
    }
}

// The payload of a running map's loaded state holding the two regions, no
// answer asked for, as it stands in out.
void WriteRunningState(cOutStream& out, gcMap const& map, cGUIDT<gcRegion> const& first, cGUIDT<gcRegion> const& second)
{
    out.Write(0u, 1, false);
    out.Write(map.GetGUID().m_nFirst, 32, true);
    out.Write(map.GetGUID().m_nSecond, 32, true);
    out.Write(map.GetLoadRequestId(), 32, true);
    for (cGUID const& guid : {cGUID(first), cGUID(second)}) {
        out.Write(guid.m_nFirst, 32, true);
        out.Write(guid.m_nSecond, 32, true);
    }
    out.Write(1u, 1, false);
}

// A client tells its server (peer A) what its slots hold whenever a request
// ends: one that needed no load, a single one and a several one; the other
// peer hears nothing.
TEST_F(MapRegionsStreamTest, TheServerIsToldWhatTheSlotsHoldAfterEachRequest)
{
    TwoPeers peers;
    peers.A().m_nSendMask = nwConnection::s_nSendMaskReady;
    peers.B().m_nSendMask = nwConnection::s_nSendMaskReady;
    Map().SetGUID(cGUID(0x3A9, 7));
    Map().SetFlags(Map().GetFlags() | cObject::FLAG_LOADED);
    // Exactly one reliable loaded state queued for A since the last look,
    // holding the two regions.
    auto const expectSent = [&](cGUIDT<gcRegion> const& first, cGUIDT<gcRegion> const& second) {
        std::vector<TwoPeers::Queued> const queued = TwoPeers::QueuedOn(peers.A());
        TwoPeers::Clear(peers.A());
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].m_nSendMethod, nwConnection::nwSendMethod_Reliable);
        EXPECT_EQ(queued[0].m_nTypeId, 13);
        uint8_t bytes[64] = {};
        cOutStream expected(bytes, sizeof bytes);
        WriteRunningState(expected, Map(), first, second);
        EXPECT_EQ(TwoPeers::Payload(queued[0], expected), TwoPeers::Bytes(expected));
    };

    EXPECT_FALSE(Request(kA, kB));
    expectSent(kA, kB);
    ASSERT_TRUE(Request(kC, kB));
    RunHandlersToCompletion();
    expectSent(kC, kB);
    ASSERT_TRUE(Request(kC, kE, true));
    RunHandlersToCompletion();
    expectSent(kC, kE);
    EXPECT_TRUE(TwoPeers::QueuedOn(peers.B()).empty());
}

TEST_F(MapRegionsStreamTest, AReloadPutsEachRegionBackIntoItsOwnSlot)
{
    ASSERT_TRUE(Request(kA, kB, false, true));
    RunHandlersToCompletion();
    ASSERT_NE(Map().GetRegion(0), nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(Map().GetRegion(0)), &Map().GetRegionPool(0));
    EXPECT_EQ(cMemPool::GetPoolFromPtr(Map().GetRegion(1)), &Map().GetRegionPool(1));
    EXPECT_EQ(Map().GetRegion(0)->GetMarkMask(), 0x1000u);
    EXPECT_EQ(Map().GetRegion(1)->GetMarkMask(), 0x2000u);
}

TEST_F(MapRegionsStreamTest, ASingleRequestTakesOneStepAFrame)
{
    ASSERT_TRUE(Request(kC, kB));
    cGUIDT<gcRegion> loading[2] = {};
    Map().GetLoadingRegions(loading);
    EXPECT_EQ(loading[0], kC);
    EXPECT_EQ(loading[1], kB);

    gcRegion* const pA = Map().GetRegion(0);
    // Frame 1: A leaves the world but stays in its slot.
    Map().HandleSingleRegionLoading();
    EXPECT_TRUE(Map().GetState() & gcMap::STATE_REGION_LOADING);
    EXPECT_EQ(Map().GetRegion(0), pA);
    EXPECT_FALSE(pA->IsInWorld());
    EXPECT_EQ(FiredNames(), (Names{"OnRegionUnloading"}));
    // Frame 2: the start event, and slot 0 is emptied.
    Map().HandleSingleRegionLoading();
    EXPECT_EQ(Map().GetRegion(0), nullptr);
    EXPECT_EQ(Map().GetRegionPool(0).GetAllocator()->GetUsedSize(), 0u);
    EXPECT_EQ(FiredNames(), (Names{"OnRegionUnloading", "Start"}));
    EXPECT_FALSE(m_pLoader->IsRunning());
    // Frame 3: the loader starts on C for slot 0.
    Map().HandleSingleRegionLoading();
    EXPECT_EQ(m_pLoader->m_nRegionSlots[0], 0);
    WaitForThread();
    ASSERT_NE(m_pLoader->m_pLoadedRegions[0], nullptr);
    EXPECT_EQ(Map().GetRegion(0), nullptr);
    // Blocked while a streamed cinematic loads.
    Map().SetStateBits(gcMap::STATE_CINEMATIC_LOADING);
    Map().HandleSingleRegionLoading();
    EXPECT_EQ(Map().GetRegion(0), nullptr);
    Map().ClearStateBits(gcMap::STATE_CINEMATIC_LOADING);
    // Completion: C is in slot 0 and in the world; the end event stays.
    Map().HandleSingleRegionLoading();
    ASSERT_NE(Map().GetRegion(0), nullptr);
    EXPECT_EQ(Map().GetRegion(0)->GetGUID(), kC);
    EXPECT_TRUE(Map().GetRegion(0)->IsInWorld());
    EXPECT_FALSE(Map().GetState() & gcMap::STATE_REGION_LOADING);
    EXPECT_EQ(Map().m_nRegionsToLoad, 0);
    EXPECT_EQ(m_pLoader->m_pLoadedRegions[0], nullptr);
    EXPECT_EQ(FiredNames(), (Names{"OnRegionUnloading", "Start", "OnRegionLoaded"}));
    EXPECT_EQ(Map().m_pRegionEndEvent, &m_end);
}

TEST_F(MapRegionsStreamTest, AFailedSingleLoadIsRetriedUntilItLoads)
{
    ASSERT_NO_FATAL_FAILURE(RequestMissingRegion());
    for (int i = 0; i < 50; ++i) {
        Map().HandleSingleRegionLoading();
        WaitForThread();
    }
    EXPECT_EQ(Map().m_nRegionsToLoad, 1);
    EXPECT_EQ(Map().GetRegion(0), nullptr);
    SaveProbedRegion(kMissing);
    RunHandlersToCompletion();
    ASSERT_NE(Map().GetRegion(0), nullptr);
    EXPECT_EQ(Map().GetRegion(0)->GetGUID(), kMissing);
}

TEST_F(MapRegionsStreamTest, ASeveralRequestFailingARegionLeavesItsSlotEmpty)
{
    auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&Game().m_mapPool, Map().m_regionSetGroups[0]));
    pSet->m_regions[0] = kMissing;
    pSet->m_regions[1] = kE;
    ASSERT_TRUE(Map().m_regionSetGroups[0]->m_sets.Add(pSet));
    ASSERT_TRUE(Request(kMissing, kE));
    Map().HandleMultiRegionLoading(false, true);
    EXPECT_EQ(Map().m_nRegionsToLoad, 0);
    EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{cGUID{}, kE}));
}

TEST_F(MapRegionsStreamTest, ARegionSetRequestWaitsForTheRunningOneAndALaterOneReplacesIt)
{
    ASSERT_TRUE(Request(kC, kB));
    Map().HandleSingleRegionLoading();
    // Out of range: refused, nothing queued.
    EXPECT_FALSE(Map().LoadRegionSetBackground(0, 4, nullptr, nullptr, false));
    EXPECT_FALSE(Map().LoadRegionSetBackground(1, 0, nullptr, nullptr, false));
    EXPECT_EQ(Map().m_nNextRegionSetGroup, -1);
    // (C, E) waits with several, then (E, 0) replaces it without.
    EXPECT_TRUE(Map().LoadRegionSetBackground(0, 2, nullptr, nullptr, true));
    EXPECT_TRUE(Map().GetState() & gcMap::STATE_NEXT_REGIONS_SEVERAL);
    EXPECT_TRUE(m_pLoader->m_bRegionRequest);
    EXPECT_TRUE(Map().LoadRegionSetBackground(0, 3, &m_start, nullptr, false));
    EXPECT_FALSE(Map().GetState() & gcMap::STATE_NEXT_REGIONS_SEVERAL);
    EXPECT_EQ(Map().m_nNextRegionSetIndex, 3);
    EXPECT_EQ(Map().m_nRegionsToLoad, 1);
    EXPECT_EQ(Map().m_regionsToLoad[0], kC);

    // Once C is in, (E, 0) is issued at once: E to load and slot 1 to
    // empty, which makes it a several request.
    for (int i = 0; i < 100000 && Map().m_regionsToLoad[0] == kC; ++i) {
        Map().HandleSingleRegionLoading();
        cThread::Yield();
    }
    EXPECT_EQ(Map().m_nNextRegionSetGroup, -1);
    EXPECT_EQ(Map().m_nNextRegionSetIndex, -1);
    EXPECT_EQ(Map().m_nRegionsToLoad, 2);
    EXPECT_EQ(Map().m_regionsToLoad[0], kE);
    EXPECT_TRUE(Map().GetState() & gcMap::STATE_REGIONS_REQUESTED);
    EXPECT_EQ(Map().m_pRegionStartEvent, &m_start);
    RunHandlersToCompletion();
    EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{kE, cGUID{}}));
}

TEST_F(MapRegionsStreamTest, APlainRequestDuringASingleLoadLetsItFinishFirst)
{
    ASSERT_TRUE(Request(kC, kB));
    for (int i = 0; i < 3; ++i)
        Map().HandleSingleRegionLoading();
    // The loader works on C; the new request waits for it and the map
    // completes the load before the request is replaced.
    EXPECT_TRUE(Request(kA, kB, false, false));
    EXPECT_EQ(Map().GetRegion(0)->GetGUID(), kC);
    EXPECT_FALSE(Map().GetState() & gcMap::STATE_REGION_LOADING);
    RunHandlersToCompletion();
    EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{kA, kB}));
}

TEST_F(MapRegionsStreamTest, TheFrameStreamsARegionWhileItRunsAndDraws)
{
    FrameRecorder frames;
    for (int nRound = 0; nRound < 4; ++nRound) {
        bool const bToC = nRound % 2 == 0;
        ASSERT_TRUE(Request(bToC ? kC : kA, kB));
        for (int i = 0; i < 100000 && Map().m_nRegionsToLoad > 0; ++i) {
            Map().Update(eConfigBase::s_updateTime);
            Map().Draw();
        }
        EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{bToC ? kC : kA, kB})) << nRound;
    }
    // A several request from the frame, behind the dialog loop.
    ASSERT_TRUE(Request(kC, kE));
    Map().Update(eConfigBase::s_updateTime);
    EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{kC, kE}));
}

TEST_F(MapRegionsStreamTest, QueriesNameTheLoadedRegionsAndThoseOnTheirWay)
{
    EXPECT_EQ(Map().FindLoadedRegion(kB), Map().GetRegion(1));
    EXPECT_EQ(Map().FindLoadedRegion(kC), nullptr);
    ASSERT_TRUE(Request(kZero, kE, true));
    cGUIDT<gcRegion> loading[2] = {};
    Map().GetLoadingRegions(loading);
    // Slot 0 loads nothing and still holds A; slot 1 is to take E.
    EXPECT_EQ(loading[0], kA);
    EXPECT_EQ(loading[1], kE);
    Map().HandleMultiRegionLoading(false, false);
    EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{cGUID{}, kE}));
    EXPECT_EQ(FiredNames(), (Names{"OnRegionUnloading", "OnRegionUnloading"}));
}

TEST(MapRegionSendMask, IndicesZeroToThirtyHaveABitAndNoOtherDoes)
{
    struct Case {
        int nIndex;
        uint32_t nBit;
    } const kCases[] = {{-1, 0u}, {0, 0x2u}, {3, 0x10u}, {30, 0x80000000u}, {31, 0u}, {32, 0u}, {399, 0u}};
    for (Case const& c : kCases)
        EXPECT_EQ(gcMap::GetRegionSendMaskBit(c.nIndex), c.nBit) << c.nIndex;
}

} // namespace

TEST_F(MapRegionsStreamTest, WaitingForTheMapGivesUpASingleLoadThatFails)
{
    ASSERT_NO_FATAL_FAILURE(RequestMissingRegion());
    // Frames start the load; the region's file is never there.
    for (int i = 0; i < 3; ++i)
        Map().HandleSingleRegionLoading();
    ASSERT_TRUE(Map().GetState() & gcMap::STATE_REGION_LOADING);
    // The wait returns with the request over and slot 0 empty, where frames
    // would go on trying.
    Map().WaitForBackgroundLoad();
    EXPECT_EQ(Map().m_nRegionsToLoad, 0);
    EXPECT_FALSE(Map().GetState() & gcMap::STATE_REGION_LOADING);
    EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{cGUID{}, kB}));
    // A plain request made afterwards goes ahead.
    EXPECT_TRUE(Request(kA, kB));
    RunHandlersToCompletion();
    EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{kA, kB}));
}
