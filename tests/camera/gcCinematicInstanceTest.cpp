// Cinematic playback: the clock and the events, the notices to the game's
// script, successors, instances stopped or deleted by the scripts they
// run, and saved games; then the voice-over lines and their line ends.
#include "camera/gcCinematicInstance.h"

#include "camera/gcCinematic.h"
#include "camera/gcStreamedCinematic.h"
#include "camera/gcVoiceOver.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cOutStream.h"
#include "game/gcGame.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcEvent.h"
#include "tests/fixtures/game/GameEventProbe.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/script/AppendStatement.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// A statement that records its tag among the fired names and then runs
// the test's callback with it.
class gcTestCinematicStep : public gcAction {
    C_TYPE(gcTestCinematicStep)

public:
    explicit gcTestCinematicStep(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const* pSource) override
    {
        // A source of another type leaves the tag as it is, so a step that was never given a tag
        // reports as "step 0".
        if (auto const* pStep = dcast<gcTestCinematicStep const*>(pSource))
            m_nTag = pStep->m_nTag;
    }
    float Evaluate() const override
    {
        // The name is recorded before the callback runs, so a callback that stops an instance
        // still leaves its own step in the list, ahead of the notices the stop causes.
        gcTestEventProbe::s_fired.push_back({"step " + std::to_string(m_nTag), 0.0f, true});
        if (s_onRun)
            s_onRun(m_nTag);
        return 1.0f;
    }
    void GetText(char*) const override {}

    int m_nTag = 0;
    // One callback serves all the steps, whichever cinematic they belong to, and tells them apart
    // by the tag alone. The tests' lambdas capture locals by reference, so it must be cleared
    // before a later test can run a step.
    static std::function<void(int)> s_onRun;
};
std::function<void(int)> gcTestCinematicStep::s_onRun;

} // namespace

C_TYPE_DEFINE(gcTestCinematicStep, gcAction, .m_nTypeId = 1017);

namespace {

// Event times, line lengths and the argument of Update are all in ticks. An event at 2 * kSecond
// is therefore due after two calls of Update(kSecond).
constexpr int kSecond = cTimeValue::TICKS_PER_SECOND;

// Playback fixture. It builds cinematics and voice-overs in the game's pool, starts instances of
// them in the dynamic instances pool, and reads the outcome from the active list and from the
// names in gcTestEventProbe::s_fired, where steps and notices appear in the order they ran.
class CinematicPlaybackTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        ProbeGameEvents(Game());
    }
    void TearDown() override
    {
        // The callback goes first, because its captured locals died with the test body and the
        // deletions below must not reach them.
        gcTestCinematicStep::s_onRun = nullptr;
        // The loop relies on the destructor taking the instance off the active list; otherwise the
        // head would stay the same and be deleted twice. Instances go before the cinematics they
        // play.
        while (gcCinematicInstance::s_pFirstActive)
            delete gcCinematicInstance::s_pFirstActive;
        for (cObject* pObject : m_objects)
            delete pObject;
        // The package made by the save test is not in m_objects and no test deletes it, so the
        // loading pools and this static are put back by hand. The fired names are cleared after
        // all deletions, so that nothing recorded on the way leaks into the next test.
        Game().ResetLoadingCinematicPools();
        gcStreamedCinematic::s_nStreamedCinematic = 0;
        gcTestEventProbe::s_fired.clear();
        GameWithMaps::TearDown();
    }
    cMemPool* Pool() { return &gcGame::s_gamePool; }
    // A registered, loaded cinematic (owned by pOwner) with events at the
    // times, each running a step tagged with its index (and "OnEnded"
    // probed).
    gcCinematic* Cinematic(std::vector<int> const& times, cBase* pOwner = nullptr)
    {
        auto* pCinematic = new (Pool()) gcCinematic(pOwner);
        // The low word is the number of tracked objects plus one: 1 for the first object, 2 for
        // the second. A cinematic with an owner is not tracked and does not raise the count, so a
        // test should make it after the others.
        pCinematic->SetGUID(cGUID(0xC1, static_cast<uint32_t>(m_objects.size() + 1)));
        EXPECT_TRUE(cManager::Add(pCinematic));
        pCinematic->SetLoadResult(true);
        for (size_t i = 0; i < times.size(); ++i) {
            auto* pEvent = new (Pool()) gcCinematicEvent(pCinematic);
            // The events keep the order of the argument and are not sorted by time. The tag is the
            // index, so "step 2" in the fired names means the event at times[2].
            pEvent->m_time = times[i];
            auto* pStep = new (Pool()) gcTestCinematicStep(&pEvent->m_onCinematicEvent);
            pStep->m_nTag = static_cast<int>(i);
            AppendStatement(pEvent->m_onCinematicEvent.GetActions(), pStep);
            EXPECT_TRUE(pCinematic->m_events.Add(pEvent));
        }
        // This probe sits on the cinematic's own ended event and shows up as "OnEnded". The game's
        // event for the same moment shows up as "OnCinematicEnded" and comes before it.
        AppendStatement(pCinematic->m_onEnded.GetActions(), new (Pool()) gcTestEventProbe(&pCinematic->m_onEnded));
        if (!pOwner)
            m_objects.push_back(pCinematic);
        return pCinematic;
    }
    gcVoiceOver* VoiceOver(int nTicks)
    {
        auto* pVoiceOver = new (Pool()) gcVoiceOver(nullptr);
        // Voice-overs share the count of m_objects with the cinematics but use another high word,
        // so the two kinds cannot get the same GUID.
        pVoiceOver->SetGUID(cGUID(0x50, static_cast<uint32_t>(m_objects.size() + 1)));
        EXPECT_TRUE(cManager::Add(pVoiceOver));
        pVoiceOver->m_length = nTicks;
        m_objects.push_back(pVoiceOver);
        return pVoiceOver;
    }
    // Starts an instance without an initiator, and returns null if Play reports that it has
    // already ended. False from Play, Update or Stop means that the instance is over and off the
    // active list, so the tests do not touch the pointer after it. bNotify concerns the started
    // notice: an instance started with false still reports its voice-over lines, and Stop takes a
    // flag of its own.
    gcCinematicInstance* Start(gcCinematic* pCinematic, bool bNotify = true, float fParameter = 0.0f)
    {
        auto* pInstance = new (&Game().m_dynamicInstancesPool) gcCinematicInstance(pCinematic);
        EXPECT_NE(pInstance, nullptr);
        return pInstance && pInstance->Play(cHandle(), fParameter, bNotify) ? pInstance : nullptr;
    }
    static int NumActive()
    {
        int n = 0;
        // The walk copes with a list that ends in null as well as one that leads back to its head.
        // The test for n == 0 lets the head be counted once: a single instance linked to itself
        // gives 1, an empty list gives 0.
        for (gcCinematicInstance* p = gcCinematicInstance::s_pFirstActive;
             p && (n == 0 || p != gcCinematicInstance::s_pFirstActive); p = p->GetNextActive())
            ++n;
        return n;
    }

    // The objects without an owner, deleted in TearDown in the order they were made. The size also
    // numbers the GUIDs of new objects.
    std::vector<cObject*> m_objects;
};

TEST_F(CinematicPlaybackTest, EndsAfterTheLastLineAndNoticesTheEndingHalfASecondBefore)
{
    // The last event at 10 s speaks a 2 s line: it ends at 12 s.
    gcCinematic* pCinematic = Cinematic({10 * kSecond});
    // The line outlasts the last event, so the end of the cinematic is set by the voice-over and
    // not by the event: 10 s + 2 s = 12 s.
    pCinematic->GetEvent(0)->m_voiceOver = cHandleT<gcVoiceOver>(VoiceOver(2 * kSecond));
    gcCinematicInstance* pInstance = Start(pCinematic);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pCinematic->m_pFirstInstance, pInstance);
    // A step of no length must neither move the clock nor end the instance.
    EXPECT_TRUE(pInstance->Update(0));
    EXPECT_EQ(pInstance->GetElapsed().m_nTicks, 0);
    int nEndingAt = -1;
    int nEndedIn = -1;
    constexpr int kStep = 400;
    // The bound of 40 steps keeps a cinematic that does not end from hanging the test; nEndedIn
    // then stays -1 and the check below fails. Those checks compare exact ticks, so 12 s has to be
    // a whole number of steps.
    for (int nStep = 1; nStep < 40 && nEndedIn < 0; ++nStep) {
        size_t const nBefore = gcTestEventProbe::s_fired.size();
        if (!pInstance->Update(kStep))
            nEndedIn = nStep;
        for (size_t i = nBefore; i < gcTestEventProbe::s_fired.size(); ++i)
            if (gcTestEventProbe::s_fired[i].m_sName == "OnCinematicEnding")
                nEndingAt = nStep * kStep;
    }
    // The step that crosses 11.5 s ends at 12 s; the one starting at 12 s
    // ends the cinematic.
    EXPECT_EQ(nEndingAt, 12 * kSecond);
    EXPECT_EQ(nEndedIn, 12 * kSecond / kStep + 1);
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, nullptr);
    EXPECT_EQ(pCinematic->m_pFirstInstance, nullptr);
    // The order within a moment matters to scripts: the voice-over notice comes before the event's
    // own step, the ending notice before the line's end, and the game's ended event before the
    // cinematic's.
    EXPECT_EQ(FiredNames(),
              (std::vector<std::string>{"OnCinematicStarted", "OnCinematicVOStarted", "step 0", "OnCinematicEnding",
                                        "OnCinematicVOEnded", "OnCinematicEnded", "OnEnded"}));
    // The voice-over event's parameter is the line's length in seconds.
    EXPECT_FLOAT_EQ(gcTestEventProbe::s_fired[1].m_fParam0, 2.0f);
}

// Events are taken by index, not by time. At 700 ticks the events at 600, 600 and 300 are all due
// and run as 0, 1, 2, although the third has the earliest time. The index then rests at 3, since
// 5000 has not come.
TEST_F(CinematicPlaybackTest, EventsWhoseTimeHasComeFireInArrayOrderInOneStep)
{
    gcCinematicInstance* pInstance = Start(Cinematic({600, 600, 300, 5000}), false);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_TRUE(pInstance->Update(700));
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"step 0", "step 1", "step 2"}));
    EXPECT_EQ(pInstance->m_nNextEvent, 3);
}

// Play itself reports the end here, so a caller must be ready to lose the instance before the
// first Update. The started notice is left out although Start asked for notices, but both ended
// events still run.
TEST_F(CinematicPlaybackTest, ACinematicWithoutEventsEndsInPlay)
{
    gcCinematic* pCinematic = Cinematic({});
    EXPECT_EQ(Start(pCinematic), nullptr);
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, nullptr);
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"OnCinematicEnded", "OnEnded"}));
}

TEST_F(CinematicPlaybackTest, ASuccessorPlaysOnTheSameObjectWithoutTheFirstOnesEndingNotices)
{
    gcCinematic* pFirst = Cinematic({0});
    gcCinematic* pSecond = Cinematic({0, 3 * kSecond});
    gcCinematicInstance* pInstance = Start(pFirst);
    ASSERT_NE(pInstance, nullptr);
    pInstance->m_nextCinematic = cHandle(pSecond);
    pInstance->m_fNextParameter = 2.5f;
    // The clock goes to 1 s and event 0 runs. It is the last event and has no voice-over, so
    // nothing is left to wait for and the next update finds the cinematic finished.
    EXPECT_TRUE(pInstance->Update(kSecond));
    // Ended here: the successor starts at once on this object.
    EXPECT_TRUE(pInstance->Update(kSecond));
    // The instance moves from one cinematic's list to the other's, so the owner and both
    // m_pFirstInstance heads have to change together. The pointer held by the caller stays good.
    EXPECT_EQ(pInstance->GetOwner(), pSecond);
    EXPECT_EQ(pSecond->m_pFirstInstance, pInstance);
    EXPECT_EQ(pFirst->m_pFirstInstance, nullptr);
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, pInstance);
    EXPECT_EQ(pInstance->m_fParameter, 2.5f);
    EXPECT_EQ(pInstance->GetElapsed().m_nTicks, 0);
    EXPECT_EQ(pInstance->m_nNextEvent, 0);
    // The successor is used up by the switch; were it kept, the second cinematic would follow
    // itself when it ends.
    EXPECT_FALSE(pInstance->m_nextCinematic.Get());
    // The "step 0" is the first cinematic's. The successor's event at 0 has not run yet, because
    // the switch leaves its clock and index at 0 until the next update.
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"OnCinematicStarted", "step 0", "OnCinematicStarted"}));
}

// In contrast to a direct start, where Play returns false for a cinematic without events, the
// switch to one inside Update still returns true. The instance stays on the list until the
// following update ends it.
TEST_F(CinematicPlaybackTest, AnEmptySuccessorStaysLinkedAndEndsAtTheNextUpdate)
{
    gcCinematic* pFirst = Cinematic({0});
    gcCinematic* pEmpty = Cinematic({});
    gcCinematicInstance* pInstance = Start(pFirst, false);
    ASSERT_NE(pInstance, nullptr);
    pInstance->m_nextCinematic = cHandle(pEmpty);
    EXPECT_TRUE(pInstance->Update(kSecond));
    EXPECT_TRUE(pInstance->Update(kSecond));
    EXPECT_EQ(pInstance->GetOwner(), pEmpty);
    EXPECT_EQ(NumActive(), 1);
    EXPECT_FALSE(pInstance->Update(kSecond));
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, nullptr);
    EXPECT_EQ(pEmpty->m_pFirstInstance, nullptr);
}

TEST_F(CinematicPlaybackTest, StopRunsNoScriptWithoutNoticesAndANestedStopChangesNothing)
{
    gcCinematicInstance* pInstance = Start(Cinematic({5 * kSecond}), false);
    ASSERT_NE(pInstance, nullptr);
    // Starts as true so that the check for false below also proves that the nested call took
    // place.
    bool bNested = true;
    gcTestCinematicStep::s_onRun = [&](int) {};
    // "OnEnded" asks to stop the instance that is stopping.
    Game().m_events[gcGame::EVENT_CINEMATIC_ENDED].GetActions().SetFirst(nullptr);
    // The step takes the place of the probe on the game's ended event, so "step 9" stands where
    // "OnCinematicEnded" would. The tag 9 keeps it apart from the cinematic's own steps, which
    // count from 0.
    auto* pStep = new (Pool()) gcTestCinematicStep(&Game().m_events[gcGame::EVENT_CINEMATIC_ENDED]);
    pStep->m_nTag = 9;
    AppendStatement(Game().m_events[gcGame::EVENT_CINEMATIC_ENDED].GetActions(), pStep);
    gcTestCinematicStep::s_onRun = [&](int nTag) {
        if (nTag == 9)
            bNested = pInstance->Stop(true);
    };
    EXPECT_FALSE(pInstance->Stop(true));
    EXPECT_FALSE(bNested);
    // Each name appears once: the nested Stop returned false without running the ended events a
    // second time, and the outer one still went on to "OnEnded".
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"step 9", "OnEnded"}));

    gcTestEventProbe::s_fired.clear();
    gcCinematicInstance* pQuiet = Start(Cinematic({5 * kSecond}), false);
    ASSERT_NE(pQuiet, nullptr);
    EXPECT_FALSE(pQuiet->Stop(false));
    EXPECT_TRUE(FiredNames().empty());
}

TEST_F(CinematicPlaybackTest, ScriptsMayStopTheirOwnOrTheNextInstanceDuringTheWalk)
{
    // The first instance's event stops itself and the next one on the list;
    // the walk must visit neither afterwards.
    gcCinematic* pCinematic = Cinematic({0, 0});
    gcCinematicInstance* pFirst = Start(pCinematic, false);
    gcCinematicInstance* pSecond = Start(pCinematic, false);
    gcCinematicInstance* pThird = Start(Cinematic({0, 9 * kSecond}), false);
    ASSERT_TRUE(pFirst && pSecond && pThird);
    int nRuns = 0;
    gcTestCinematicStep::s_onRun = [&](int nTag) {
        ++nRuns;
        // Acts on the first run only. The next instance is stopped before the running one, so on
        // return both the instance that is firing its events and the neighbour the walk would go
        // to are gone.
        if (nRuns == 1 && nTag == 0) {
            EXPECT_FALSE(pSecond->Stop(false));
            EXPECT_FALSE(pFirst->Stop(false));
        }
    };
    gcCinematicInstance::UpdateActive(kSecond);
    // The first ran its step 0 only; the third its step 0.
    EXPECT_EQ(nRuns, 2);
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, pThird);
    EXPECT_EQ(NumActive(), 1);
    EXPECT_EQ(pThird->m_nNextEvent, 1);
    EXPECT_EQ(pCinematic->m_pFirstInstance, nullptr);
}

TEST_F(CinematicPlaybackTest, DestroyingACinematicDeletesItsInstancesWithoutNotices)
{
    // Built by hand instead of with Cinematic(), because the test deletes it itself and an entry
    // in m_objects would make TearDown delete it again.
    auto* pCinematic = new (Pool()) gcCinematic(nullptr);
    auto* pEvent = new (Pool()) gcCinematicEvent(pCinematic);
    ASSERT_TRUE(pCinematic->m_events.Add(pEvent));
    ASSERT_NE(Start(pCinematic, false), nullptr);
    ASSERT_NE(Start(pCinematic, false), nullptr);
    gcCinematicInstance* pOther = Start(Cinematic({0}), false);
    EXPECT_EQ(NumActive(), 3);
    delete pCinematic;
    EXPECT_EQ(NumActive(), 1);
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, pOther);
    EXPECT_TRUE(FiredNames().empty());
}

// ---------------------------------------------------------------------------
// Saved games

class CinematicSaveTest : public CinematicPlaybackTest {
protected:
    // Writes the playing instances; the stream's bits.
    int Save(uint8_t* pBuffer, int nSize)
    {
        cOutStream out(pBuffer, nSize);
        gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
        writer.SetMemCardStream(&out);
        gcCinematicInstance::MemCardReplicate(writer);
        return out.m_nBitPos;
    }
    // The stream is passed in by reference, so the test can go on reading behind the records or
    // look at the position.
    void Restore(cInStream& in)
    {
        gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
        reader.SetMemCardStream(&in);
        gcCinematicInstance::MemCardReplicate(reader);
    }
};

TEST_F(CinematicSaveTest, PlainInstancesAreSavedAndRestoredWithTheirClocksAndSuccessors)
{
    gcCinematic* pFirst = Cinematic({0, 2 * kSecond, 8 * kSecond});
    gcCinematic* pSecond = Cinematic({0, 9 * kSecond});
    gcCinematicInstance* pA = Start(pFirst, false, 0.25f);
    gcCinematicInstance* pB = Start(pSecond, false);
    ASSERT_TRUE(pA && pB);
    pA->m_nextCinematic = cHandle(pSecond);
    pA->m_fNextParameter = 4.0f;
    // After 3 s the first instance has run its events at 0 and 2 s and stands at index 2; the
    // second has run one and stands at index 1.
    gcCinematicInstance::UpdateActive(3 * kSecond);
    // A streamed cinematic's instance is saved with its package.
    auto* pPackage = new (&Game().m_loadingPool) gcStreamedCinematic(nullptr, false);
    ASSERT_NE(pPackage, nullptr);
    gcCinematic* pStreamed = Cinematic({0, 9 * kSecond}, pPackage);
    ASSERT_NE(Start(pStreamed, false), nullptr);
    EXPECT_EQ(NumActive(), 3);

    uint8_t buffer[256] = {};
    int const nBits = Save(buffer, sizeof(buffer));
    // Reading back by hand: two records, then the clear bit.
    cInStream in(buffer, sizeof(buffer));
    // The fields must be read in the order they were written, even those not checked here such as
    // the initiator and the line end, since skipping one would shift everything behind it. The two
    // records come in the order of the active list.
    for (gcCinematicInstance* pSaved : {pA, pB}) {
        unsigned int nPresent = 0;
        in.Read(nPresent, 1, false);
        EXPECT_EQ(nPresent, 1u);
        cHandle cinematic;
        cinematic.Read(in);
        EXPECT_EQ(cinematic.Get(), pSaved->GetOwner());
        cHandle initiator;
        initiator.Read(in);
        float fParameter = 0.0f;
        in.Read(fParameter, true);
        EXPECT_EQ(fParameter, pSaved->m_fParameter);
        cTimeValue elapsed = 0, lineEnd = 0;
        elapsed.Read(in);
        lineEnd.Read(in);
        EXPECT_EQ(elapsed.m_nTicks, 3 * kSecond);
        int nNext = 0;
        in.Read(nNext, 32, true);
        EXPECT_EQ(nNext, pSaved->m_nNextEvent);
        cHandle next, nextInitiator;
        next.Read(in);
        nextInitiator.Read(in);
        float fNext = 0.0f;
        in.Read(fNext, true);
        EXPECT_EQ(next, pSaved->m_nextCinematic);
        EXPECT_EQ(fNext, pSaved->m_fNextParameter);
    }
    unsigned int nEnd = 1;
    in.Read(nEnd, 1, false);
    EXPECT_EQ(nEnd, 0u);
    // Equal positions show that the streamed instance left nothing in the stream.
    EXPECT_EQ(in.m_nBitPos, nBits);

    // Restoring stops the plain instances without notices (the streamed
    // one stays; the one with a successor goes on to it) and appends two
    // new ones equal to the saved.
    cInStream restore(buffer, sizeof(buffer));
    gcTestEventProbe::s_fired.clear();
    Restore(restore);
    // Four are left: the streamed one, the first one now playing its successor, and the two
    // restored. The second had no successor and is gone. The one that switched was linked again at
    // the end of the list, so it now comes after the streamed one.
    ASSERT_EQ(NumActive(), 4);
    gcCinematicInstance* p = gcCinematicInstance::s_pFirstActive;
    EXPECT_EQ(p->GetOwner(), pStreamed);
    p = p->GetNextActive();
    EXPECT_EQ(p, pA);
    EXPECT_EQ(pA->GetOwner(), pSecond);
    EXPECT_EQ(pA->GetElapsed().m_nTicks, 0);
    gcCinematicInstance* pRestored[2] = {p->GetNextActive(), p->GetNextActive()->GetNextActive()};
    int const n = 2;
    ASSERT_EQ(n, 2);
    EXPECT_EQ(pRestored[0]->GetOwner(), pFirst);
    EXPECT_EQ(pRestored[0]->GetElapsed().m_nTicks, 3 * kSecond);
    EXPECT_EQ(pRestored[0]->m_nNextEvent, 2);
    EXPECT_EQ(pRestored[0]->m_fParameter, 0.25f);
    EXPECT_EQ(pRestored[0]->m_nextCinematic, cHandle(pSecond));
    EXPECT_EQ(pRestored[0]->m_fNextParameter, 4.0f);
    EXPECT_EQ(pRestored[1]->GetOwner(), pSecond);
    EXPECT_EQ(pRestored[1]->m_nNextEvent, 1);
    EXPECT_EQ(restore.m_nBitPos, nBits);
}

// A record without a usable cinematic, be it a null handle or one without events, must still be
// read to its last field, or the records after it would be read from the wrong bit.
TEST_F(CinematicSaveTest, RecordsThatGiveNoInstanceOrAnIndexOutOfRangeAreReadWhole)
{
    gcCinematic* pPlain = Cinematic({0, kSecond});
    gcCinematic* pEmpty = Cinematic({});
    struct Record {
        cHandle m_cinematic;
        int m_nNext;
    } const records[] = {{cHandle(), 1}, {cHandle(pEmpty), 1}, {cHandle(pPlain), 1000}, {cHandle(pPlain), -5}};
    uint8_t buffer[256] = {};
    cOutStream out(buffer, sizeof(buffer));
    for (Record const& record : records) {
        out.Write(1u, 1, false);
        record.m_cinematic.Write(out);
        cHandle().Write(out);
        out.Write(0.5f, true);
        cTimeValue(900).Write(out);
        cTimeValue(1200).Write(out);
        out.Write(record.m_nNext, 32, true);
        cHandle(pEmpty).Write(out);
        cHandle().Write(out);
        out.Write(1.0f, true);
    }
    out.Write(0u, 1, false);
    // A marker behind the closing bit. It reads back correctly only if the restore took exactly
    // the bits of the four records and the closing bit.
    out.Write(0x2Au, 8, false);

    cInStream in(buffer, sizeof(buffer));
    Restore(in);
    unsigned int nMarker = 0;
    in.Read(nMarker, 8, false);
    EXPECT_EQ(nMarker, 0x2Au);
    EXPECT_FALSE(in.m_bOverflow);
    // The two records of the playing cinematic, their indices in range.
    ASSERT_EQ(NumActive(), 2);
    gcCinematicInstance* p = gcCinematicInstance::s_pFirstActive;
    // The index is held between 0 and the number of events: with two events, 1000 becomes 2, which
    // is past the last one, and -5 becomes 0.
    EXPECT_EQ(p->m_nNextEvent, 2);
    EXPECT_EQ(p->GetNextActive()->m_nNextEvent, 0);
    EXPECT_EQ(p->GetElapsed().m_nTicks, 900);
}

} // namespace

namespace {

TEST_F(CinematicSaveTest, ARestoredClockAtItsLimitStopsThere)
{
    gcCinematic* pCinematic = Cinematic({0, kSecond});
    uint8_t buffer[128] = {};
    cOutStream out(buffer, sizeof(buffer));
    out.Write(1u, 1, false);
    cHandle(pCinematic).Write(out);
    // cRecord holds what follows the present bit and the cinematic's handle, which are therefore
    // written separately before it.
    gcCinematicInstance::cRecord record;
    // Adding 500 to a clock 100 ticks below the limit does not fit in 32 bits. The line end at the
    // other extreme makes the difference between the two too large as well. Index 1 leaves an
    // event to run, so the instance has not finished yet.
    record.m_elapsed = std::numeric_limits<int32_t>::max() - 100;
    record.m_lineEnd = std::numeric_limits<int32_t>::min();
    record.m_nNextEvent = 1;
    record.Write(out);
    out.Write(0u, 1, false);
    cInStream in(buffer, sizeof(buffer));
    Restore(in);
    gcCinematicInstance* pInstance = gcCinematicInstance::s_pFirstActive;
    ASSERT_NE(pInstance, nullptr);
    // The clock stops at its limit instead of wrapping round.
    EXPECT_TRUE(pInstance->Update(500));
    EXPECT_EQ(pInstance->GetElapsed().m_nTicks, std::numeric_limits<int32_t>::max());
}

// ---------------------------------------------------------------------------
// Voice-over lines

using CinematicVoiceOverTest = CinematicPlaybackTest;

TEST_F(CinematicVoiceOverTest, ALineLastsItsLengthAndAnEventWithoutVoiceOverLeavesIt)
{
    // A 3 s line at 2 s, then an event at 4 s without voice-over, then the
    // last event at 8 s without voice-over.
    gcCinematic* pCinematic = Cinematic({2 * kSecond, 4 * kSecond, 8 * kSecond});
    pCinematic->GetEvent(0)->m_voiceOver = cHandleT<gcVoiceOver>(VoiceOver(3 * kSecond));
    gcCinematicInstance* pInstance = Start(pCinematic, false);
    ASSERT_NE(pInstance, nullptr);
    // The event fires with the clock at 2 s, so its 3 s line ends at 5 s. The event at 4 s has no
    // voice-over and must neither cut the line short nor move its end.
    EXPECT_TRUE(pInstance->Update(2 * kSecond));
    EXPECT_EQ(pInstance->m_lineEnd.m_nTicks, 5 * kSecond);
    EXPECT_TRUE(pInstance->m_bVoicePlaying);
    EXPECT_TRUE(pInstance->Update(2 * kSecond));
    EXPECT_EQ(pInstance->m_nNextEvent, 2);
    EXPECT_EQ(pInstance->m_lineEnd.m_nTicks, 5 * kSecond);
    EXPECT_TRUE(pInstance->m_bVoicePlaying);
    // The step holding 5 s ends the line.
    EXPECT_TRUE(pInstance->Update(2 * kSecond));
    EXPECT_FALSE(pInstance->m_bVoicePlaying);
    EXPECT_EQ(FiredNames(),
              (std::vector<std::string>{"OnCinematicVOStarted", "step 0", "step 1", "OnCinematicVOEnded"}));
    // The last event, without a line playing, ends its line at once.
    EXPECT_TRUE(pInstance->Update(2 * kSecond));
    // The line end is set to the clock at which the last event fired, so the update that starts
    // there ends the instance.
    EXPECT_EQ(pInstance->m_lineEnd.m_nTicks, 8 * kSecond);
    EXPECT_FALSE(pInstance->Update(kSecond));
}

// The line end is worked out even when nothing is heard (1 s + 3 s = 4 s), so a cinematic keeps
// its timing either way. The voice channel stays at -1 and neither voice-over notice is sent.
TEST_F(CinematicVoiceOverTest, WithVoiceOversOffTheLineEndIsSetButNothingPlays)
{
    Game().m_settings.m_nRequestFlags |= gcGameSettings::s_nRestoreRunning;
    gcCinematic* pCinematic = Cinematic({kSecond, 9 * kSecond});
    pCinematic->GetEvent(0)->m_voiceOver = cHandleT<gcVoiceOver>(VoiceOver(3 * kSecond));
    gcCinematicInstance* pInstance = Start(pCinematic, false);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_TRUE(pInstance->Update(kSecond));
    Game().m_settings.m_nRequestFlags &= ~gcGameSettings::s_nRestoreRunning;
    EXPECT_EQ(pInstance->m_lineEnd.m_nTicks, 4 * kSecond);
    EXPECT_FALSE(pInstance->m_bVoicePlaying);
    EXPECT_EQ(pInstance->m_nVoiceChannel, -1);
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"step 0"}));
}

TEST_F(CinematicVoiceOverTest, ARestoredInstanceSpeaksTheLineOfItsLastFiredEventAfresh)
{
    gcCinematic* pCinematic = Cinematic({0, 2 * kSecond, 9 * kSecond});
    pCinematic->GetEvent(1)->m_voiceOver = cHandleT<gcVoiceOver>(VoiceOver(3 * kSecond));
    gcCinematicInstance* pInstance = Start(pCinematic, false);
    ASSERT_NE(pInstance, nullptr);
    // At 2.5 s events 0 and 1 have run, so index 2 is saved and the last fired event is the one
    // before it, event 1, with the voice-over.
    EXPECT_TRUE(pInstance->Update(kSecond * 5 / 2));
    uint8_t buffer[128] = {};
    cOutStream out(buffer, sizeof(buffer));
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    gcCinematicInstance::MemCardReplicate(writer);
    gcTestEventProbe::s_fired.clear();
    cInStream in(buffer, sizeof(buffer));
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    gcCinematicInstance::MemCardReplicate(reader);
    ASSERT_EQ(NumActive(), 1);
    gcCinematicInstance* pRestored = gcCinematicInstance::s_pFirstActive;
    // Event 1's line, its end from the restored clock (2.5 s + 3 s).
    EXPECT_TRUE(pRestored->m_bVoicePlaying);
    EXPECT_EQ(pRestored->m_lineEnd.m_nTicks, kSecond * 11 / 2);
    // The end belongs to the old instance, which the restore stops, and the start to the new one.
    // No step is among the names: the restored instance speaks the line again but does not repeat
    // the event's script.
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"OnCinematicVOEnded", "OnCinematicVOStarted"}));
}

} // namespace

#include "game/gcGameGlobals.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUITextControl.h"

namespace {

// Subtitles shown in a text control of a dialog on the full-screen layer
// (a restored or initiator-less instance's layer).
class CinematicSubtitleTest : public CinematicPlaybackTest {
protected:
    void SetUp() override
    {
        CinematicPlaybackTest::SetUp();
        EXPECT_NE(gcGameGlobals::New(&m_globalsPool, nullptr), nullptr);
        m_pTable = new (&m_uiPool) gcStringTable(nullptr);
        m_pTable->SetGUID(cGUID(0x57, 1));
        EXPECT_TRUE(cManager::Add(m_pTable));
        m_pTable->m_strings.SetSize(2);
        m_pTable->Set(0, u"Hello");
        m_pTable->Set(1, u"Bye");
    }
    void TearDown() override
    {
        // Instances go before the dialogs that show their subtitles. Closing a dialog does not
        // free it yet; the layer's update does, so it must run before the dialogs and the string
        // table are deleted. Everything made in m_uiPool has to be gone before the fixture's
        // members are destroyed.
        while (gcCinematicInstance::s_pFirstActive)
            delete gcCinematicInstance::s_pFirstActive;
        gcUI::s_fullscreenUI.CloseAllDialogs();
        gcUI::s_fullscreenUI.Update(0);
        for (cObject* pObject : m_ui)
            delete pObject;
        delete m_pTable;
        delete gcGameGlobals::s_pInstance;
        CinematicPlaybackTest::TearDown();
    }
    gcStringKey Key(int nIndex) const
    {
        // A string is named by its table and by the handle of its entry, not by its index.
        return gcStringKey{cHandleT<gcStringTable>(m_pTable), m_pTable->m_strings[nIndex]->GetHandle()};
    }
    // A registered dialog holding one text control; its widget key.
    gcUIWidgetKey DialogWithText(uint32_t nFlags)
    {
        auto* pDialog = static_cast<gcUIDialog*>(gcUIDialog::New(&m_uiPool, nullptr));
        pDialog->SetFlags(nFlags);
        pDialog->SetMaxLiveCopies(2);
        pDialog->SetGUID(cGUID(0xD1A, static_cast<uint32_t>(m_ui.size() + 1)));
        EXPECT_TRUE(cManager::Add(pDialog));
        pDialog->GetRootGroup().SetWidgetFlag(gcUIWidget::s_nShown, false);
        gcUIWidgetGroup& root = pDialog->GetRootGroup();
        root.SetDimensions(1, 1);
        auto* pText = static_cast<gcUITextControl*>(gcUITextControl::New(&m_uiPool, &root));
        pText->InsertIntoDialog(pDialog);
        root.InsertInDrawOrder(0, pText, nullptr);
        m_ui.push_back(pDialog);
        // The key names the registered dialog. If the dialog is shared, what opens is a copy, and
        // the instance has to find the matching control in there.
        return gcUIWidgetKey{cHandleT<gcUIDialog>(pDialog), pText->GetHandle()};
    }
    // Two spoken events at 0 and 2 s, the first naming a missing string,
    // the second the table's string 1; the voice-over's subtitle is
    // string 0.
    gcCinematic* Spoken(gcUIWidgetKey const& widget)
    {
        // The third event has no voice-over and keeps the cinematic running long after both spoken
        // lines, so a text cleared in between comes from the line's end and not from the
        // cinematic's.
        gcCinematic* pCinematic = Cinematic({0, 2 * kSecond, 9 * kSecond});
        gcVoiceOver* pVoiceOver = VoiceOver(kSecond);
        pVoiceOver->m_subtitle = Key(0);
        for (int i = 0; i < 2; ++i)
            pCinematic->GetEvent(i)->m_voiceOver = cHandleT<gcVoiceOver>(pVoiceOver);
        // The table exists and only the string is not found in it, which is the case where the
        // voice-over's own subtitle is used.
        pCinematic->GetEvent(0)->m_subtitle = gcStringKey{cHandleT<gcStringTable>(m_pTable), {0x7FFF0005u}};
        pCinematic->GetEvent(1)->m_subtitle = Key(1);
        pCinematic->m_subtitleWidget = widget;
        return pCinematic;
    }
    static int OpenCount(gcUIDialog const* pDialog)
    {
        int n = 0;
        for (int i = 0; i < gcUI::s_nMaxDialogs; ++i)
            if (gcUIDialog const* pOpen = gcUI::s_fullscreenUI.GetDialogAt(i);
                pOpen && (pOpen == pDialog || pOpen->GetOwner() == pDialog))
                ++n;
        return n;
    }

    cDynamicMemPool m_uiPool{"CinematicSubtitleTest", 1024 * 1024, 0};
    cDynamicMemPool m_globalsPool{"CinematicSubtitleGlobals", 64 * 1024, 0};
    gcStringTable* m_pTable = nullptr;
    std::vector<cObject*> m_ui;
};

TEST_F(CinematicSubtitleTest, AMissingStringShowsTheVoiceOversSubtitleAndTheDialogOpensOnce)
{
    gcUIWidgetKey const widget = DialogWithText(gcUIDialog::s_nDefaultFlags);
    gcCinematicInstance* pInstance = Start(Spoken(widget), false);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->m_pUI, &gcUI::s_fullscreenUI);
    EXPECT_TRUE(pInstance->Update(kSecond / 2));
    gcUITextControl* pShown = pInstance->GetSubtitleControl();
    ASSERT_NE(pShown, nullptr);
    EXPECT_EQ(pShown->GetParentDialog(), widget.Get());
    EXPECT_EQ(pShown->m_textSource, Key(0));
    EXPECT_EQ(OpenCount(widget.Get()), 1);
    // The line's end (0.5 s + 1 s) clears the text; the dialog stays open
    // between lines.
    EXPECT_TRUE(pInstance->Update(kSecond + kSecond / 6));
    EXPECT_EQ(pShown->m_textSource, gcStringKey{});
    EXPECT_TRUE(pInstance->Update(kSecond));
    EXPECT_EQ(pShown->m_textSource, Key(1));
    EXPECT_EQ(OpenCount(widget.Get()), 1);
    // Stopping closes it.
    EXPECT_FALSE(pInstance->Stop(false));
    // The layer takes the closed dialog away in its own update, so the count is checked after it.
    gcUI::s_fullscreenUI.Update(kSecond);
    EXPECT_EQ(OpenCount(widget.Get()), 0);
}

TEST_F(CinematicSubtitleTest, ASharedSubtitleDialogFreedBetweenLinesIsFoundAgain)
{
    gcUIWidgetKey const widget = DialogWithText(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared);
    gcCinematicInstance* pInstance = Start(Spoken(widget), false);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_TRUE(pInstance->Update(kSecond / 2));
    gcUITextControl* pFirst = pInstance->GetSubtitleControl();
    ASSERT_NE(pFirst, nullptr);
    gcUIDialog* pCopy = pFirst->GetParentDialog();
    ASSERT_NE(pCopy, widget.Get());
    EXPECT_EQ(pCopy->GetOwner(), widget.Get());
    // The live copy is closed and freed by the layer's next update.
    gcUI::s_fullscreenUI.CloseDialog(pCopy, nullptr, nullptr, false);
    gcUI::s_fullscreenUI.Update(0);
    EXPECT_EQ(OpenCount(widget.Get()), 0);
    // The control is looked up anew and comes back null once its dialog is freed, so nobody may
    // keep the pointer from an earlier line.
    EXPECT_EQ(pInstance->GetSubtitleControl(), nullptr);
    // The next line finds (opens) a copy again and shows its text there.
    EXPECT_TRUE(pInstance->Update(2 * kSecond));
    gcUITextControl* pAgain = pInstance->GetSubtitleControl();
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(pAgain->m_textSource, Key(1));
    EXPECT_EQ(OpenCount(widget.Get()), 1);
}

} // namespace
