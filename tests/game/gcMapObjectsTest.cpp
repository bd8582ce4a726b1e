// Objects a running map loads and deletes: a request's frames, what the
// requester hears, the waits on region and cinematic loading and on
// deletion, the two deletion frames, loading in the foreground, and the
// objects a saved game queues loading with the map.
#include "game/gcBackgroundLoader.h"

#include "core/cGroup.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cThread.h"
#include "game/gcLoadingScreen.h"
#include "platform/eConfigBase.h"
#include "script/gcEvent.h"
#include "tests/fixtures/game/FrameRecorder.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/MapObjects.h"
#include "tests/fixtures/script/AppendStatement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using M = gcStateMessages;
// Load and deletion messages are both expected with this one delivery order, so a change in how
// the map addresses the requester fails in each test that compares messages.
constexpr auto kSecondThenFirst = gcEntity::DesiredStateMachineSecondThenFirst;

// What "OnObjectLoaded" ran with: participant 1 and numeric parameter 0.
struct ObjectLoadedRun {
    cBase* m_pParticipant;
    float m_fParam0;
    // Memberwise comparison lets a whole vector of runs be checked at once, so a missing, extra or
    // reordered run fails as clearly as a wrong value. Participants compare by address.
    bool operator==(ObjectLoadedRun const&) const = default;
};

// An action that records what the running event passes to it. The test appends it to a map event,
// lets the map fire that event, then reads the list of runs.
class gcTestObjectLoadedProbe : public gcAction {
    C_TYPE(gcTestObjectLoadedProbe)

public:
    explicit gcTestObjectLoadedProbe(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const*) override {}
    float Evaluate() const override
    {
        // Both current-event pointers are followed without a null check, so the probe must be
        // evaluated from inside a running event, not called directly.
        s_runs.push_back({gcEvent::GetCurParams()->m_pParticipants[0], gcEvent::GetCurStackData()->m_fParams[0]});
        return 1.0f;
    }
    void GetText(char*) const override {}

    // Static, so the runs can be read without keeping a pointer to the probe. They outlast a test,
    // which is why SetUp clears them.
    static std::vector<ObjectLoadedRun> s_runs;
};

std::vector<ObjectLoadedRun> gcTestObjectLoadedProbe::s_runs;

} // namespace

// The definition stands between two parts of the unnamed namespace; the class is still visible
// here because both belong to the same translation unit.
C_TYPE_DEFINE(gcTestObjectLoadedProbe, gcAction, .m_nTypeId = 959);

namespace {

// The tests play the main thread and call the map's per-frame functions by hand, so each step of a
// request can be checked between frames. The object queue, the loader and the test machine's
// counters are shared across tests and therefore reset around each one.
class MapObjectsTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        StartTestVideo();
        m_pLoader->PreLoad();
        ClearObjectQueue();
        // While the hold is set the loader thread stays busy with its objects, which lets a test
        // look at the state in the middle of a load.
        gcTestLoadedMachine::s_bHold = false;
        gcTestLoadedMachine::s_nReads = 0;
        gcTestLoadedMachine::s_nReadsOnLoaderInThreadSafePool = 0;
        gcTestObjectLoadedProbe::s_runs.clear();
    }
    void TearDown() override
    {
        // Released before the wait below: with the hold still set, the thread would not finish and
        // the wait would not return.
        gcTestLoadedMachine::s_bHold = false;
        // The cThread:: qualifier picks the base class's wait and bypasses the loader's own
        // version, so this ends the thread without taking over any results.
        m_pLoader->cThread::WaitForFinish();
        m_pLoader->PreLoad();
        // Queue records can point at objects of the map, so they are cleared before the base
        // fixture takes the game down.
        ClearObjectQueue();
        StopTestVideo();
        GameWithMaps::TearDown();
    }
    // A running map with a requesting entity in its entity group.
    gcMap& RunningMap()
    {
        gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Regions);
        map.SetStateBits(gcMap::STATE_RUNNING);
        m_pEntity = static_cast<gcTestMessageEntity*>(
            map.CreateObject(gcTestMessageEntity::Type(), cGUID{0x50, 1}, false, 0, true));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_NE(m_pEntity, nullptr);
        return map;
    }
    // A state machine of the map carrying the reference marks.
    cObject* MarkedMachine(gcMap& map, cGUID const& guid, uint16_t nMarks)
    {
        cObject* pObject = map.CreateObject(gcStateMachine::Type(), guid, false, 0, true);
        EXPECT_NE(pObject, nullptr);
        // The marks are added to the existing flags, giving an object that looks loaded at run
        // time without going through the loader: 0x200 is group 0, 0x400 is group 1, and 0x600 is
        // both.
        pObject->SetFlags(pObject->GetFlags() | nMarks);
        return pObject;
    }
    // Waits for the loader thread alone (not for the map's own waiting).
    void WaitForThread() { m_pLoader->cThread::WaitForFinish(); }

    // The expected message for one loaded object. The index is its position in the request,
    // counted from 0 and sent as a float.
    ReceivedMessage Loaded(cObject* pObject, int nIndex) const
    {
        return {M::gcSystemMessage_ObjectLoaded, kSecondThenFirst, true, m_pEntity, pObject, float(nIndex)};
    }
    // The end of a request uses the same message id as a loaded object; the null object is what
    // tells them apart, since index 0 is also valid for a first object.
    ReceivedMessage LoadEnd() const
    {
        return {M::gcSystemMessage_ObjectLoaded, kSecondThenFirst, true, m_pEntity, nullptr, 0.0f};
    }

    FrameRecorder m_frames;
    gcBackgroundLoader* const m_pLoader = gcBackgroundLoader::Get();
    // Set by RunningMap, and replaced for each further map. Loaded and LoadEnd read it, so they
    // give useful expectations after RunningMap has been called.
    gcTestMessageEntity* m_pEntity = nullptr;
};

TEST_F(MapObjectsTest, AnEmptyRequestCompletesInTheNextFrameWithOnlyTheFinalMessage)
{
    gcMap& map = RunningMap();
    map.BeginObjectLoad(m_pEntity);
    EXPECT_TRUE(map.GetState() & gcMap::STATE_OBJECT_LOAD_REQUESTED);
    map.HandleObjectLoading();
    EXPECT_EQ(m_pEntity->m_received, std::vector<ReceivedMessage>{LoadEnd()});
    EXPECT_FALSE(map.GetState() & (gcMap::STATE_OBJECT_LOAD_REQUESTED | gcMap::STATE_OBJECTS_LOADING));
    // With nothing queued the request ends within the frame itself, and no loader thread is left
    // running.
    EXPECT_FALSE(m_pLoader->IsRunning());
    // The request is over: the next frame sends nothing.
    map.HandleObjectLoading();
    EXPECT_EQ(m_pEntity->m_received.size(), 1u);

    // A request withdrawn before anything was queued sends nothing.
    map.BeginObjectLoad(m_pEntity);
    map.CancelObjectLoad();
    map.HandleObjectLoading();
    EXPECT_EQ(m_pEntity->m_received.size(), 1u);
}

TEST_F(MapObjectsTest, TheQueueTakesGroupsZeroAndOneUpToAHundredObjects)
{
    gcMap& map = RunningMap();
    map.BeginObjectLoad(m_pEntity);
    cType const* const pType = gcStateMachine::Type();
    // Three rejected adds: a zero GUID in a valid group, then groups on either side of the valid
    // range. Here -1 is refused, although for deletion it stands for both groups.
    gcMap::LoadObjectBackgroundAdd(0, pType, cGUID{});
    gcMap::LoadObjectBackgroundAdd(-1, pType, cGUID{9, 1});
    gcMap::LoadObjectBackgroundAdd(2, pType, cGUID{9, 2});
    EXPECT_EQ(gcMap::s_nObjectsToLoad, 0);
    // Groups alternate, so the mark shows which add filled a slot. Slot 99 comes from i = 99: 99 %
    // 2 gives group 1, mark 0x400 and GUID {1, 100}. The add for i = 100 finds the queue full and
    // is dropped.
    for (uint32_t i = 0; i < 101; ++i)
        gcMap::LoadObjectBackgroundAdd(int(i % 2), pType, cGUID{1, i + 1});
    ASSERT_EQ(gcMap::s_nObjectsToLoad, 100);
    gcMap::cObjectLoad const& first = gcMap::s_objectsToLoad[0];
    EXPECT_EQ(first.m_pType, pType);
    EXPECT_EQ(first.m_pObject, nullptr);
    EXPECT_EQ(first.m_guid, (cGUID{1, 1}));
    EXPECT_EQ(first.m_nMarks, 0x200u);
    EXPECT_EQ(gcMap::s_objectsToLoad[99].m_guid, (cGUID{1, 100}));
    EXPECT_EQ(gcMap::s_objectsToLoad[99].m_nMarks, 0x400u);
    // A request that holds objects is not withdrawn, and no second one
    // opens over it.
    map.CancelObjectLoad();
    EXPECT_TRUE(map.GetState() & gcMap::STATE_OBJECT_LOAD_REQUESTED);
    map.BeginObjectLoad(nullptr);
    EXPECT_EQ(gcMap::s_nObjectsToLoad, 100);
}

TEST_F(MapObjectsTest, QueuedObjectsLoadOnTheLoaderThreadAndTheRequesterHearsOfEach)
{
    // No file is saved for the middle GUID, so a failed load sits between two good ones and any
    // renumbering of the later object would show.
    cGUID const first{0x80000001, 1}, missing{0x80000001, 2}, second{0x80000001, 3};
    ASSERT_TRUE(gcTestLoadedMachine::SaveFile(first));
    ASSERT_TRUE(gcTestLoadedMachine::SaveFile(second));
    gcMap& map = RunningMap();
    cType const* const pType = gcTestLoadedMachine::Type();
    map.BeginObjectLoad(m_pEntity);
    gcMap::LoadObjectBackgroundAdd(0, pType, first);
    gcMap::LoadObjectBackgroundAdd(1, pType, missing);
    gcMap::LoadObjectBackgroundAdd(1, pType, second);
    // Set before the handover; otherwise the loader could finish first and the checks on its
    // running state would depend on timing.
    gcTestLoadedMachine::s_bHold = true;

    // The request goes to the loader whole and the queue is free again.
    map.HandleObjectLoading();
    EXPECT_TRUE(m_pLoader->IsRunning());
    // The count includes the object whose file is missing, as that is found out later, on the
    // loader thread.
    EXPECT_EQ(m_pLoader->m_nObjectCount, 3);
    EXPECT_EQ(gcMap::s_nObjectsToLoad, 0);
    EXPECT_EQ(gcMap::s_objectsToLoad[0].m_pType, nullptr);
    EXPECT_TRUE(map.GetState() & gcMap::STATE_OBJECTS_LOADING);
    // While the loader works, frames only count the wait.
    map.HandleObjectLoading();
    map.HandleObjectLoading();
    // Two frames after the handover give a count of 2, so the frame that started the loader is not
    // counted as a wait.
    EXPECT_EQ(m_pLoader->m_nPollCount, 2);
    EXPECT_TRUE(m_pEntity->m_received.empty());

    gcTestLoadedMachine::s_bHold = false;
    // The thread ends here, but the requester is told in the next HandleObjectLoading call, on the
    // main thread.
    WaitForThread();
    map.HandleObjectLoading();
    cObject* const pFirst = map.FindObject(pType, first, false);
    cObject* const pSecond = map.FindObject(pType, second, false);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    // The missing object sends nothing; the indices are the request's.
    EXPECT_EQ(m_pEntity->m_received, (std::vector<ReceivedMessage>{Loaded(pFirst, 0), Loaded(pSecond, 2), LoadEnd()}));
    // The mask 0x600 keeps just the two group marks. The first object was queued for group 0 and
    // the second for group 1, hence 0x200 and 0x400.
    EXPECT_EQ(pFirst->GetFlags() & 0x600, 0x200);
    EXPECT_EQ(pSecond->GetFlags() & 0x600, 0x400);
    // Two saved files give two reads; the missing one adds none. The pool is in thread-safe mode
    // while the loader reads into it and is back to normal once the results are taken over.
    EXPECT_EQ(gcTestLoadedMachine::s_nReadsOnLoaderInThreadSafePool.load(), 2);
    EXPECT_FALSE(Game().m_mapPool.GetAllocator()->IsThreadSafe());
    EXPECT_FALSE(map.GetState() & (gcMap::STATE_OBJECT_LOAD_REQUESTED | gcMap::STATE_OBJECTS_LOADING));
    // The loader is left clean: its jobs, count, failed flag and poll count.
    EXPECT_EQ(m_pLoader->m_nObjectCount, 0);
    EXPECT_EQ(m_pLoader->m_objectJobs[0].m_pObject, nullptr);
    EXPECT_FALSE(m_pLoader->m_bFailed);
    EXPECT_EQ(m_pLoader->m_nPollCount, 0);
}

TEST_F(MapObjectsTest, ARequestRestoredFromASavedGameReachesTheSameRequester)
{
    cGUID const guid{0x80000004, 1};
    ASSERT_TRUE(gcTestLoadedMachine::SaveFile(guid));
    gcMap& map = RunningMap();
    // As the entities of a loaded map are, so that its key resolves.
    m_pEntity->SetFlags(m_pEntity->GetFlags() | cObject::FLAG_LOADED);
    map.BeginObjectLoad(m_pEntity);
    gcMap::LoadObjectBackgroundAdd(0, gcTestLoadedMachine::Type(), guid);
    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof buffer);
    map.WriteDynamicallyLoadedObjectsToLoad(out);

    // Queue, request bit and requester are all wiped, so whatever the following frames do can come
    // from the stream alone.
    ClearObjectQueue();
    map.ClearStateBits(gcMap::STATE_OBJECT_LOAD_REQUESTED);
    map.m_objectLoadRequester = {};
    cInStream in(buffer, sizeof buffer);
    map.ReadDynamicallyLoadedObjectsToLoad(in);
    // This frame hands the restored request to the loader; the one after the wait takes the object
    // over and sends the messages.
    map.HandleObjectLoading();
    WaitForThread();
    map.HandleObjectLoading();
    cObject* const pLoaded = map.FindObject(gcTestLoadedMachine::Type(), guid, false);
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(m_pEntity->m_received, (std::vector<ReceivedMessage>{Loaded(pLoaded, 0), LoadEnd()}));
}

TEST_F(MapObjectsTest, LoadingWaitsForRegionAndCinematicLoadingToEnd)
{
    gcMap& map = RunningMap();
    // Each bit is tried alone, since either one must be enough to hold loading back.
    for (uint32_t nBit : {gcMap::STATE_REGION_LOADING, gcMap::STATE_CINEMATIC_LOADING}) {
        SCOPED_TRACE(nBit);
        m_pEntity->m_received.clear();
        map.BeginObjectLoad(m_pEntity);
        map.SetStateBits(nBit);
        map.HandleObjectLoading();
        map.HandleObjectLoading();
        EXPECT_TRUE(m_pEntity->m_received.empty());
        EXPECT_FALSE(map.GetState() & gcMap::STATE_OBJECTS_LOADING);
        map.ClearStateBits(nBit);
        // The request stayed open through the waiting frames, so clearing the bit is enough to
        // complete it and it need not be made again.
        map.HandleObjectLoading();
        EXPECT_EQ(m_pEntity->m_received, std::vector<ReceivedMessage>{LoadEnd()});
    }
}

TEST_F(MapObjectsTest, ARequesterThatIsGoneHearsNothingAndTheRequestStillEnds)
{
    gcMap& map = RunningMap();
    map.BeginObjectLoad(m_pEntity);
    // The map refers to its requester by handle, so deleting the entity leaves nothing dangling.
    // The handle must then be reset to 0 as the request closes.
    delete m_pEntity;
    m_pEntity = nullptr;
    map.HandleObjectLoading();
    EXPECT_FALSE(map.GetState() & gcMap::STATE_OBJECT_LOAD_REQUESTED);
    EXPECT_EQ(map.m_objectLoadRequester.m_nHandle, 0u);
}

// Run-time loaded objects of groups 0, 1 and both, and one the map holds
// with its own mark, against the group deleted.
TEST_F(MapObjectsTest, DeletionTakesTwoFramesAndRemovesTheGroupsObjects)
{
    // Marks act like references: an object goes when the deletion leaves no mark holding it. With
    // 0x600, deleting group 0 leaves group 1's mark, so the object stays; group -1 takes both and
    // it goes.
    struct Case {
        int nGroup;
        bool bGroup0Kept, bGroup1Kept, bBothKept;
    } const kCases[] = {
        {0, false, true, true},
        {1, true, false, true},
        {-1, false, false, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.nGroup);
        gcMap& map = RunningMap();
        cGUID const group0{2, 1}, group1{2, 2}, both{2, 3}, own{2, 4};
        MarkedMachine(map, group0, 0x200);
        MarkedMachine(map, group1, 0x400);
        MarkedMachine(map, both, 0x600);
        // The map's own mark is added to both group marks, so this object must survive even the
        // deletion of group -1.
        MarkedMachine(map, own, uint16_t(map.GetMarkMask() | 0x600));
        // Looks the object up by GUID each time instead of keeping pointers, which would dangle
        // after the second deletion frame.
        auto const kept = [&](cGUID const& guid) { return map.FindObject(gcStateMachine::Type(), guid, false); };

        map.DeleteDynamicLoadedObjects(c.nGroup, cHandleT<gcEntity>(m_pEntity));
        // A second request while one runs is ignored.
        map.DeleteDynamicLoadedObjects(c.nGroup == 0 ? 1 : 0, cHandleT<gcEntity>());
        // True means a second step is still to come. This frame removes nothing and tells nobody;
        // removal and message both belong to the next call, which returns false.
        EXPECT_TRUE(map.HandleObjectDelete());
        EXPECT_TRUE(map.GetState() & gcMap::STATE_OBJECT_DELETE_SECOND_STEP);
        map.DeleteDynamicLoadedObjects(0, cHandleT<gcEntity>());
        EXPECT_TRUE(kept(group0) && kept(group1) && kept(both));
        EXPECT_TRUE(m_pEntity->m_received.empty());

        EXPECT_FALSE(map.HandleObjectDelete());
        EXPECT_EQ(kept(group0) != nullptr, c.bGroup0Kept);
        EXPECT_EQ(kept(group1) != nullptr, c.bGroup1Kept);
        EXPECT_EQ(kept(both) != nullptr, c.bBothKept);
        EXPECT_NE(kept(own), nullptr);
        EXPECT_EQ(m_pEntity->m_received,
                  (std::vector<ReceivedMessage>{
                      {M::gcSystemMessage_Destroyed, kSecondThenFirst, true, nullptr, nullptr, 0.0f}}));
        EXPECT_FALSE(map.GetState() & (gcMap::STATE_OBJECT_DELETE_REQUESTED | gcMap::STATE_OBJECT_DELETE_SECOND_STEP));
        EXPECT_FALSE(map.HandleObjectDelete());
        // Deletion changes the map's contents, so each case gets its own. From here until the next
        // RunningMap, neither the lambda nor m_pEntity may be used.
        Game().DeleteMap();
    }
}

TEST_F(MapObjectsTest, LoadingWaitsForTheFirstDeletionFrameAndDeletionForLoading)
{
    gcMap& map = RunningMap();
    // Deleting group -1 with a request open: the frame of the first
    // deletion step does no loading; the next one finishes both.
    map.BeginObjectLoad(m_pEntity);
    map.DeleteDynamicLoadedObjects(-1, cHandleT<gcEntity>(m_pEntity));
    // HandleObjectLoading runs the deletion steps itself, so no separate HandleObjectDelete call
    // is made here. In the second frame the deletion message comes before the end of the load.
    map.HandleObjectLoading();
    EXPECT_TRUE(m_pEntity->m_received.empty());
    map.HandleObjectLoading();
    EXPECT_EQ(m_pEntity->m_received,
              (std::vector<ReceivedMessage>{
                  {M::gcSystemMessage_Destroyed, kSecondThenFirst, true, nullptr, nullptr, 0.0f}, LoadEnd()}));

    // While objects load, a deletion waits.
    m_pEntity->m_received.clear();
    // The bit is set by hand to stand for a busy loader; no thread runs.
    map.SetStateBits(gcMap::STATE_OBJECTS_LOADING);
    map.DeleteDynamicLoadedObjects(0, cHandleT<gcEntity>(m_pEntity));
    // False here means the deletion has not begun, not that it is over: the request bit stays set,
    // and the call after loading ends performs the first step and returns true.
    EXPECT_FALSE(map.HandleObjectDelete());
    EXPECT_TRUE(map.GetState() & gcMap::STATE_OBJECT_DELETE_REQUESTED);
    map.ClearStateBits(gcMap::STATE_OBJECTS_LOADING);
    EXPECT_TRUE(map.HandleObjectDelete());
}

TEST_F(MapObjectsTest, LoadingInTheForegroundReturnsWithTheRequestDone)
{
    cGUID const guid{0x80000002, 1};
    ASSERT_TRUE(gcTestLoadedMachine::SaveFile(guid));
    gcMap& map = RunningMap();
    // As a restored saved game leaves it: a requester and a queue.
    map.m_objectLoadRequester = cHandleT<gcEntity>(m_pEntity);
    gcMap::LoadObjectBackgroundAdd(1, gcTestLoadedMachine::Type(), guid);
    // One call does what otherwise takes a handover, a wait and a takeover frame. It needs no
    // BeginObjectLoad, just the requester and a queue that is not empty.
    map.HandleObjectLoadingForeground();
    cObject* const pLoaded = map.FindObject(gcTestLoadedMachine::Type(), guid, false);
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(m_pEntity->m_received, (std::vector<ReceivedMessage>{Loaded(pLoaded, 0), LoadEnd()}));
    EXPECT_FALSE(m_pLoader->IsRunning());
    EXPECT_FALSE(map.GetState() & (gcMap::STATE_OBJECT_LOAD_REQUESTED | gcMap::STATE_OBJECTS_LOADING));

    // An empty queue does nothing.
    m_pEntity->m_received.clear();
    // Unlike an empty request opened with BeginObjectLoad, this sends no final message.
    map.HandleObjectLoadingForeground();
    EXPECT_TRUE(m_pEntity->m_received.empty());
    EXPECT_FALSE(map.GetState() & gcMap::STATE_OBJECT_LOAD_REQUESTED);
}

TEST_F(MapObjectsTest, ObjectsQueuedBeforeTheMapLoadWithItAndAreAnnouncedAtItsStart)
{
    cGUIDT<gcMap> const mapGuid{7, 2};
    cGUID const loaded{0x80000003, 1}, missing{0x80000003, 2};
    SaveMap(mapGuid, gcConfig::gcMapRegionPreset_Regions);
    ASSERT_TRUE(gcTestLoadedMachine::SaveFile(loaded));
    // The missing object is queued first, so the one that loads has index 1 and its announcement
    // can be told from the final one, whose parameter is 0.
    gcMap::LoadObjectBackgroundAdd(1, gcTestLoadedMachine::Type(), missing);
    gcMap::LoadObjectBackgroundAdd(0, gcTestLoadedMachine::Type(), loaded);

    gcMap* pMap = gcMap::LoadBackground(mapGuid, cGUIDT<gcLoadingScreen>{}, 1);
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(gcTestLoadedMachine::s_nReadsOnLoaderInThreadSafePool.load(), 1);
    EXPECT_FALSE(Game().m_mapPool.GetAllocator()->IsThreadSafe());
    // Unlike a run-time request, the queue is kept after the load: each record holds its loaded
    // object, or null, until the map announces them.
    ASSERT_EQ(gcMap::s_nObjectsToLoad, 2);
    cObject* const pLoaded = gcMap::s_objectsToLoad[1].m_pObject;
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded, pMap->FindObject(gcTestLoadedMachine::Type(), loaded, false));
    EXPECT_EQ(pLoaded->GetFlags() & 0x600, 0x200);
    EXPECT_EQ(gcMap::s_objectsToLoad[0].m_pObject, nullptr);

    gcExpressionList& actions = pMap->m_events[2].GetActions();
    ASSERT_STREQ(pMap->m_events[2].GetEventName(), "OnObjectLoaded");
    // The name check above must come first, because the event is picked by its position and the
    // probe would otherwise record a different one.
    AppendStatement(actions, new (&Game().m_mapPool) gcTestObjectLoadedProbe(&pMap->m_events[2]));
    pMap->OnObjectsLoaded();
    // The loaded object runs the event with its queue index 1, the missing one is skipped, and a
    // run with a null participant closes the list.
    EXPECT_EQ(gcTestObjectLoadedProbe::s_runs, (std::vector<ObjectLoadedRun>{{pLoaded, 1.0f}, {nullptr, 0.0f}}));
    EXPECT_EQ(gcMap::s_nObjectsToLoad, 0);
    EXPECT_EQ(gcMap::s_objectsToLoad[1].m_pObject, nullptr);
    // Announced once.
    pMap->OnObjectsLoaded();
    EXPECT_EQ(gcTestObjectLoadedProbe::s_runs.size(), 2u);
}

} // namespace

TEST_F(MapObjectsTest, TheFrameDrivesTheRequestAndWaitingForTheLoaderFinishesIt)
{
    cGUID const object{0x80000003, 1};
    ASSERT_TRUE(gcTestLoadedMachine::SaveFile(object));
    gcMap& map = RunningMap();
    cType const* const pType = gcTestLoadedMachine::Type();

    // An empty request ends in the next frame's update.
    map.BeginObjectLoad(m_pEntity);
    // The map's ordinary update is enough to end the request, without calling HandleObjectLoading
    // directly.
    map.Update(eConfigBase::s_updateTime);
    EXPECT_EQ(m_pEntity->m_received, std::vector<ReceivedMessage>{LoadEnd()});

    // A request the loader is working on: waiting for the map's background
    // work takes the loader's result and tells the requester.
    m_pEntity->m_received.clear();
    map.BeginObjectLoad(m_pEntity);
    gcMap::LoadObjectBackgroundAdd(0, pType, object);
    map.HandleObjectLoading();
    // Holds however quickly the loader finishes, since the bit is cleared on the main thread when
    // the results are taken over.
    EXPECT_TRUE(map.GetState() & gcMap::STATE_OBJECTS_LOADING);
    // Differs from WaitForThread in that it also takes the results over, so object and messages
    // are there without another frame.
    map.WaitForBackgroundLoad();
    cObject* const pObject = map.FindObject(pType, object, false);
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(m_pEntity->m_received, (std::vector<ReceivedMessage>{Loaded(pObject, 0), LoadEnd()}));
    EXPECT_FALSE(map.GetState() & gcMap::STATE_OBJECTS_LOADING);
}
