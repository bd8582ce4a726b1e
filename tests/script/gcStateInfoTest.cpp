// State-machine instances: the order of a delivery (state handlers and
// default handlers level by level), what reaches a machine without a state,
// the handled flag and flag bit 0, changes applied when the outermost
// delivery returns, delays and timers, the depth bound, rings of changes,
// and the bit-stream form.
#include "script/gcStateInfo.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cTimeValue.h"
#include "game/gcStateMessages.h"
#include "script/gcDoChangeState.h"
#include "script/values/gcValStateTimer.h"
#include "tests/fixtures/script/StateMachineFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// gcTestRelink (999) -> gcAction: sets a machine's base when evaluated, a
// change of the chain in the middle of a delivery.
class gcTestRelink : public gcAction {
    C_TYPE(gcTestRelink)

public:
    explicit gcTestRelink(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const* pSource) override
    {
        auto const* p = static_cast<gcTestRelink const*>(pSource);
        m_pMachine = p->m_pMachine;
        m_pBase = p->m_pBase;
    }
    float Evaluate() const override
    {
        m_pMachine->SetBase(cHandleT<gcStateMachine>(m_pBase));
        return 0.0f;
    }

    gcStateMachine* m_pMachine = nullptr;
    gcStateMachine* m_pBase = nullptr;
};

C_TYPE_DEFINE(gcTestRelink, gcAction, .m_nTypeId = 999);

namespace {

using M = gcStateMessages;
using H = gcStateHandlerBase;

class StateInfoTest : public StateMachineTest {
protected:
    // Handlers of s for enter and leave that record nEnter and nLeave.
    void RecordEnterLeave(gcState& s, int nEnter, int nLeave)
    {
        Actions(*Handler(s, System(M::gcSystemMessage_EnterState), H::KIND_ACTIONS), nEnter);
        Actions(*Handler(s, System(M::gcSystemMessage_LeaveState), H::KIND_ACTIONS), nLeave);
    }
    // A controller running machine in state s (entered, records cleared).
    void Start(TestController& controller, gcStateMachine* pMachine, gcState const* pState)
    {
        pMachine->BuildVTable();
        controller.Reset(pMachine, Pair(pState));
        controller.Select();
        ASSERT_EQ(controller.m_info.m_currentState, Pair(pState));
        gcTestStatement::s_ran.clear();
    }
};

TEST_F(StateInfoTest, ADeliveryOffersStateThenDefaultHandlersLevelByLevel)
{
    gcStateMachine* p1 = Machine(1);
    gcState* pS1 = State(*p1, "S1");
    gcState* pT1 = State(*p1, "T1");
    gcStateMachine* p0 = Machine(2, p1);
    gcState* pS0 = State(*p0, "S0", Pair(pS1));
    Actions(*Handler(*pS0, Message(0), H::KIND_ACTIONS), 1, true);
    Actions(*Default(*p0, Message(0), H::KIND_ACTIONS), 2, true);
    Actions(*Handler(*pS1, Message(0), H::KIND_ACTIONS), 3, true);
    Actions(*Default(*p1, Message(0), H::KIND_ACTIONS), 4, true);
    Actions(*Handler(*pT1, Message(0), H::KIND_ACTIONS), 5, true);

    TestController controller;
    Start(controller, p0, pS0);
    controller.Send(Message(0));
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{1, 2, 3, 4}));

    // A state of the base machine waits for its level.
    Start(controller, p0, pT1);
    controller.Send(Message(0));
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{2, 5, 4}));

    // The first handler that reports the message handled ends the walk.
    p0->m_defaultHandlers[0]->m_nKind = H::KIND_HANDLED;
    Start(controller, p0, pS0);
    controller.Send(Message(0));
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{1}));
}

TEST_F(StateInfoTest, EveryMachineOfALongOrRingedChainIsOfferedOnceInOrder)
{
    // Chains on both sides of the sixteen machines a walk remembers, and
    // the same chains with the root's base leading back to the instance's
    // machine: each machine's default handler records its level and passes.
    uint32_t nId = 1;
    for (int nLength : {1, 15, 16, 17, 20})
        for (bool bRing : {false, true}) {
            SCOPED_TRACE(testing::Message() << nLength << (bRing ? " ring" : ""));
            std::vector<gcStateMachine*> chain(nLength);
            for (int nLevel = nLength - 1; nLevel >= 0; --nLevel) {
                chain[nLevel] = Machine(nId++, nLevel + 1 < nLength ? chain[nLevel + 1] : nullptr);
                Actions(*Default(*chain[nLevel], Message(0), H::KIND_ACTIONS), nLevel, true);
            }
            gcState* pRoot = State(*chain[nLength - 1], "Root");
            if (bRing)
                chain[nLength - 1]->SetBase(cHandleT<gcStateMachine>(chain[0]));
            gcStateInfo info;
            info.m_pMachine = chain[0];
            info.m_currentState = Pair(pRoot);
            gcEventParams params;
            gcEventStackData data;
            gcTestStatement::s_ran.clear();
            info.Send(Message(0), params, data);
            std::vector<int> levels(nLength);
            for (int i = 0; i < nLength; ++i)
                levels[i] = i;
            EXPECT_EQ(gcTestStatement::s_ran, levels);
        }
}

TEST_F(StateInfoTest, TheWalksRememberedLinksFollowEveryChangeOfTheChain)
{
    // The walk's links (GetBaseQuick, GetBaseStateQuick) remember what they
    // last found; after each change of a link they still answer what the
    // general resolution answers.
    // Machine i derives from machine i + 1, its state overriding that
    // machine's state.
    gcStateMachine* machines[3] = {};
    gcState* states[3] = {};
    for (int i = 2; i >= 0; --i) {
        machines[i] = Machine(static_cast<uint32_t>(3 - i), i < 2 ? machines[i + 1] : nullptr);
        states[i] = State(*machines[i], "S", i < 2 ? Pair(states[i + 1]) : gcStatePair());
    }
    gcStateMachine* const p0 = machines[0];
    gcStateMachine* const p1 = machines[1];
    gcStateMachine* const p2 = machines[2];
    gcState* const pS0 = states[0];
    gcState* const pS1 = states[1];
    gcState* const pS2 = states[2];
    auto const expectSame = [&](char const* pStep) {
        SCOPED_TRACE(pStep);
        for (int nPass = 0; nPass < 2; ++nPass) {
            for (gcStateMachine const* p : {p0, p1, p2})
                EXPECT_EQ(p->GetBaseQuick(), p->GetBase());
            for (gcState const* p : {pS0, pS1, pS2})
                EXPECT_EQ(p->GetBaseStateQuick(), p->GetBaseState());
        }
    };
    expectSame("as built");
    EXPECT_EQ(p0->GetBaseQuick(), p1);
    EXPECT_EQ(pS0->GetBaseStateQuick(), pS1);
    p0->SetBase(cHandleT<gcStateMachine>(p2));
    pS0->SetBaseState(Pair(pS2));
    expectSame("links moved past a level");
    EXPECT_EQ(p0->GetBaseQuick(), p2);
    // A handle to an object of another class, and one to nothing.
    auto const setRawHandles = [&](uint32_t nHandle) {
        cHandleT<gcStateMachine> raw;
        raw.m_nHandle = nHandle;
        p0->SetBase(raw);
        gcStatePair rawState = pS0->GetBaseStatePair();
        rawState.m_handle = raw;
        pS0->SetBaseState(rawState);
    };
    setRawHandles(Message(0).m_handle.m_nHandle);
    expectSame("a handle to another class");
    EXPECT_EQ(p0->GetBaseQuick(), nullptr);
    setRawHandles(0x00031234u);
    expectSame("a handle to nothing");
    // The state at the remembered index no longer carries the id.
    pS0->SetBaseState(Pair(pS1));
    expectSame("the link back");
    EXPECT_EQ(pS0->GetBaseStateQuick(), pS1);
    pS1->m_nId ^= 0x00020000u;
    expectSame("an id changed at its index");
    EXPECT_EQ(pS0->GetBaseStateQuick(), nullptr);
    p1->SetBase(cHandleT<gcStateMachine>());
    expectSame("the base machine removed");
}

TEST_F(StateInfoTest, AFlattenedWalkFollowsEveryChangeOfTheChainAsAFreshWalkDoes)
{
    // Machine i derives from machine i + 1, its state overriding that
    // machine's state; state i's handler records i, machine i's default
    // handler 10 + i, and both pass. One instance keeps its flattened walk
    // from change to change; a fresh instance walks the chain as it is.
    constexpr int kLevels = 4;
    gcStateMachine* machines[kLevels] = {};
    gcState* states[kLevels] = {};
    for (int i = kLevels - 1; i >= 0; --i) {
        machines[i] = Machine(static_cast<uint32_t>(kLevels - i), i + 1 < kLevels ? machines[i + 1] : nullptr);
        states[i] = State(*machines[i], "S", i + 1 < kLevels ? Pair(states[i + 1]) : gcStatePair());
        Actions(*Handler(*states[i], Message(0), H::KIND_ACTIONS), i, true);
        Actions(*Default(*machines[i], Message(0), H::KIND_ACTIONS), 10 + i, true);
    }
    gcStateInfo kept;
    kept.m_pMachine = machines[0];
    kept.m_currentState = Pair(states[0]);
    auto const expectWalk = [&](char const* pStep, std::vector<int> const& expected) {
        SCOPED_TRACE(pStep);
        gcEventParams params;
        gcEventStackData data;
        for (int nPass = 0; nPass < 2; ++nPass) {
            gcTestStatement::s_ran.clear();
            kept.Send(Message(0), params, data);
            EXPECT_EQ(gcTestStatement::s_ran, expected);
        }
        gcStateInfo fresh;
        fresh.m_pMachine = machines[0];
        fresh.m_currentState = Pair(states[0]);
        gcTestStatement::s_ran.clear();
        fresh.Send(Message(0), params, data);
        EXPECT_EQ(gcTestStatement::s_ran, expected);
    };
    std::vector<int> const whole{0, 10, 1, 11, 2, 12, 3, 13};
    expectWalk("as built", whole);
    // Machine 1 skips machine 2: state 2, carried on, is not machine 3's.
    machines[1]->SetBase(cHandleT<gcStateMachine>(machines[3]));
    expectWalk("a base machine moved", {0, 10, 1, 11, 13});
    machines[1]->SetBase(cHandleT<gcStateMachine>(machines[2]));
    expectWalk("the base machine back", whole);
    // State 0 skips to state 3, which waits for its machine's level.
    states[0]->SetBaseState(Pair(states[3]));
    expectWalk("a base state moved", {0, 10, 11, 12, 3, 13});
    states[0]->SetBaseState(Pair(states[1]));
    // The root's base leads back into the chain: each machine once.
    machines[3]->SetBase(cHandleT<gcStateMachine>(machines[1]));
    expectWalk("a ring", whole);
    machines[3]->SetBase(cHandleT<gcStateMachine>());
    // State 0's handler moves machine 1's base past machine 2 while the
    // delivery runs: the rest of that walk follows the new chain.
    auto* pRelink = Make<gcTestRelink>();
    pRelink->m_pMachine = machines[1];
    pRelink->m_pBase = machines[3];
    AddAction(*states[0]->m_handlers[0], pRelink);
    expectWalk("a base machine moved by a handler", {0, 10, 1, 11, 13});
    pRelink->m_pBase = machines[2];
    expectWalk("the base machine moved back by a handler", whole);
    // State 2 deleted: state 1's base state names nothing.
    machines[2]->m_states.Set(0, nullptr);
    expectWalk("a state deleted", {0, 10, 1, 11, 12, 13});
}

TEST_F(StateInfoTest, AStateLeftWhenTheMachineChainEndsGetsNothing)
{
    // The current state belongs to a machine outside the instance's chain
    // (data that breaks the invariant): the walk ends with the chain.
    gcStateMachine* pMachine = Machine(1);
    Actions(*Default(*pMachine, Message(0), H::KIND_ACTIONS), 1, true);
    gcStateMachine* pForeign = Machine(2);
    gcState* pStray = State(*pForeign, "Stray");
    Actions(*Handler(*pStray, Message(0), H::KIND_ACTIONS), 2);
    gcStateInfo info;
    info.m_pMachine = pMachine;
    info.m_currentState = Pair(pStray);
    gcEventParams params;
    gcEventStackData data;
    info.Send(Message(0), params, data);
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{1}));
    EXPECT_EQ(info.m_nDepth, 0);
}

TEST_F(StateInfoTest, TheInitialStateIsTakenAsStored)
{
    // The initial state names a base state that the machine overrides: the
    // reset does not map it, so the instance starts in the base state.
    gcStateMachine* pBase = Machine(1);
    gcState* pRoot = State(*pBase, "Root");
    gcStateMachine* pMachine = Machine(2, pBase);
    State(*pMachine, "Over", Pair(pRoot));
    pMachine->m_initialState = Pair(pRoot);
    pMachine->BuildVTable();
    pMachine->Reset(&m_pool, true);
    TestController controller;
    controller.Reset(pMachine);
    controller.Select();
    EXPECT_EQ(controller.m_info.m_currentState, Pair(pRoot));
}

TEST_F(StateInfoTest, EnterAndLeaveNeverReachDefaultHandlers)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    Actions(*Default(*pMachine, System(M::gcSystemMessage_EnterState), H::KIND_ACTIONS), 1);
    Actions(*Default(*pMachine, System(M::gcSystemMessage_LeaveState), H::KIND_ACTIONS), 2);
    ChangeTo(*pA, Message(0), pB);
    TestController controller;
    Start(controller, pMachine, pA);
    controller.Send(Message(0));
    EXPECT_EQ(controller.m_info.m_currentState, Pair(pB));
    EXPECT_TRUE(gcTestStatement::s_ran.empty());
}

TEST_F(StateInfoTest, WithoutACurrentStateOnlyTheStartMessageIsDelivered)
{
    gcStateMachine* p1 = Machine(1);
    gcStateMachine* p0 = Machine(2, p1);
    gcState* pStart = State(*p0, "Start");
    RecordEnterLeave(*pStart, 10, 11);
    Actions(*Default(*p0, Message(0), H::KIND_ACTIONS), 1);
    Actions(*Default(*p0, System(M::gcSystemMessage_Start), H::KIND_ACTIONS), 2, true);
    Actions(*Default(*p1, System(M::gcSystemMessage_Start), H::KIND_ACTIONS), 3, true);
    p0->BuildVTable();
    TestController controller;
    controller.Reset(p0, Pair(pStart));
    EXPECT_EQ(controller.Send(Message(0)), 0.0f);
    EXPECT_TRUE(gcTestStatement::s_ran.empty());
    EXPECT_EQ(controller.m_info.m_pendingState, Pair(pStart));
    // The start message reaches both machines' defaults, then the start
    // state is entered without a leave.
    controller.Select();
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{2, 3, 10}));
    EXPECT_EQ(controller.m_info.m_currentState, Pair(pStart));
}

TEST_F(StateInfoTest, TheCallersHandledFlagSurvivesAndTheUpdateMessageKeepsFlagBitZero)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    Handler(*pB, System(M::gcSystemMessage_Update), H::KIND_HANDLED);
    ChangeTo(*pA, Message(0), pB);
    TestController controller;
    Start(controller, pMachine, pA);
    for (bool bHandled : {false, true}) {
        controller.m_params.m_bHandled = bHandled;
        controller.Send(System(M::gcSystemMessage_Update));
        EXPECT_EQ(controller.m_params.m_bHandled, bHandled);
    }
    EXPECT_TRUE(controller.m_info.m_nFlags & gcStateInfo::s_nNoUpdateHandler);
    // Applying a change clears it; B has an update handler and keeps it clear.
    controller.Send(Message(0));
    EXPECT_FALSE(controller.m_info.m_nFlags & gcStateInfo::s_nNoUpdateHandler);
    controller.Update(1);
    EXPECT_FALSE(controller.m_info.m_nFlags & gcStateInfo::s_nNoUpdateHandler);
}

TEST_F(StateInfoTest, AChangeFromANestedDeliveryWaitsForTheOutermost)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    RecordEnterLeave(*pA, 10, 11);
    RecordEnterLeave(*pB, 20, 21);
    auto* pOuter = Handler(*pA, Message(0), H::KIND_ACTIONS);
    AddAction(*pOuter, SendStatement(Message(1)));
    AddAction(*pOuter, Statement(30));
    ChangeTo(*pA, Message(1), pB);
    TestController controller;
    Start(controller, pMachine, pA);
    controller.Send(Message(0));
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{30, 11, 20}));
    EXPECT_EQ(controller.m_info.m_currentState, Pair(pB));
    EXPECT_EQ(controller.m_info.m_nDepth, 0);
    EXPECT_EQ(controller.m_info.m_pChangeContext, nullptr);
}

TEST_F(StateInfoTest, TheLastRequestWinsAndLeaveAndEnterHandlersRedirect)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    gcState* pC = State(*pMachine, "C");
    gcState* pD = State(*pMachine, "D");
    RecordEnterLeave(*pA, 10, 11);
    RecordEnterLeave(*pB, 20, 21);
    RecordEnterLeave(*pC, 30, 31);
    RecordEnterLeave(*pD, 40, 41);
    // Message 0: requests B, then C.
    auto* pTwice = Handler(*pA, Message(0), H::KIND_ACTIONS);
    for (gcState const* pTarget : {pB, pC}) {
        auto* pChange = Make<gcDoChangeState>();
        pChange->m_target = Pair(pTarget);
        AddAction(*pTwice, pChange);
    }
    TestController controller;
    Start(controller, pMachine, pA);
    controller.Send(Message(0));
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{11, 30}));
    EXPECT_EQ(controller.m_info.m_currentState, Pair(pC));

    // C's leave handler redirects a change to A towards D.
    ChangeTo(*pC, Message(1), pA);
    pC->m_handlers.Set(1, nullptr);
    ChangeTo(*pC, System(M::gcSystemMessage_LeaveState), pD);
    gcTestStatement::s_ran.clear();
    controller.Send(Message(1));
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{40}));
    EXPECT_EQ(controller.m_info.m_currentState, Pair(pD));

    // D's enter handler changes on at once: leave D, enter B.
    Start(controller, pMachine, pA);
    ChangeTo(*pA, Message(2), pD);
    pD->m_handlers.Set(0, nullptr);
    ChangeTo(*pD, System(M::gcSystemMessage_EnterState), pB);
    controller.Send(Message(2));
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{11, 41, 20}));
    EXPECT_EQ(controller.m_info.m_currentState, Pair(pB));
}

TEST_F(StateInfoTest, ChangesToTheCurrentStateNeedForceAndOverridesArePending)
{
    gcStateMachine* pBase = Machine(1);
    gcState* pRoot = State(*pBase, "Root");
    gcStateMachine* pMachine = Machine(2, pBase);
    gcState* pA = State(*pMachine, "A");
    gcState* pOver = State(*pMachine, "Over", Pair(pRoot));
    RecordEnterLeave(*pA, 10, 11);
    ChangeTo(*pA, Message(0), pA);
    auto* pForced = ChangeTo(*pA, Message(1), pA);
    pForced->m_nKind = H::KIND_FORCE_CHANGE_STATE;
    pForced->m_time.Set(Number(2.0f, pForced));
    ChangeTo(*pA, Message(2), pRoot);
    TestController controller;
    Start(controller, pMachine, pA);
    controller.Send(Message(0));
    EXPECT_TRUE(gcTestStatement::s_ran.empty());
    controller.Send(Message(1));
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{11, 10}));
    EXPECT_EQ(controller.m_info.m_stateTimer, 1200);
    // A change naming the base's state lands on the override.
    controller.Send(Message(2));
    EXPECT_EQ(controller.m_info.m_currentState, Pair(pOver));
}

TEST_F(StateInfoTest, DelaysAreSecondsTimesSixHundredTruncated)
{
    struct Case {
        uint32_t nKind;
        float fSeconds;
        int nTimer; // the state timer after the message
    } const cases[] = {
        {H::KIND_HANDLED, 1.5f, 900},       {H::KIND_HANDLED, 0.0f, 1},
        {H::KIND_HANDLED, -0.001f, 1},      {H::KIND_ACTIONS, 0.0f, 1},
        {H::KIND_FUNCTION, -0.001f, 1},     {H::KIND_CHANGE_STATE, 1.5f, 900},
        {H::KIND_CHANGE_STATE, -0.001f, 0}, {H::KIND_FORCE_CHANGE_STATE, 0.0f, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nKind << " " << c.fSeconds);
        gcStateMachine* pMachine = Machine(10 + static_cast<uint32_t>(&c - cases));
        gcState* pA = State(*pMachine, "A");
        gcState* pB = State(*pMachine, "B");
        Actions(*Handler(*pB, System(M::gcSystemMessage_StateTimer), H::KIND_ACTIONS), 3);
        auto* pHandler = Handler(*pA, Message(0), c.nKind);
        pHandler->m_target = Pair(pB);
        pHandler->m_time.Set(Number(c.fSeconds, pHandler));
        TestController controller;
        Start(controller, pMachine, pA);
        controller.Send(Message(0));
        EXPECT_EQ(controller.m_info.m_stateTimer, c.nTimer);
        // A state entered with 0 ticks never gets the timer message.
        controller.Update(1);
        controller.Update(1);
        if (c.nTimer == 0) {
            EXPECT_TRUE(gcTestStatement::s_ran.empty());
        }
    }
    // Without a time the new state's timer is off.
    gcStateMachine* pMachine = Machine(30);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    ChangeTo(*pA, Message(0), pB);
    TestController controller;
    Start(controller, pMachine, pA);
    controller.m_info.m_stateTimer = 50;
    controller.Send(Message(0));
    EXPECT_EQ(controller.m_info.m_stateTimer, -1);
}

TEST_F(StateInfoTest, TheControllerCountsTheTimerAndSendsTheTimerMessage)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    Actions(*Handler(*pA, System(M::gcSystemMessage_StateTimer), H::KIND_ACTIONS), 3);
    TestController controller;
    Start(controller, pMachine, pA);
    controller.m_info.m_stateTimer = 10;
    controller.Update(6);
    EXPECT_TRUE(gcTestStatement::s_ran.empty());
    controller.Update(6);
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{3}));
    controller.Update(6);
    EXPECT_EQ(gcTestStatement::s_ran.size(), 1u);
}

TEST_F(StateInfoTest, DeliveriesNestOnlyBelowTheDepthBound)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    RecordEnterLeave(*pB, 20, 21);
    // Message 0 requests B and sends itself again: 256 nested deliveries
    // and more are asked for; the chain stops at a bound and the change of
    // the outermost is applied once, at its end.
    auto* pRing = Handler(*pA, Message(0), H::KIND_ACTIONS);
    auto* pChange = Make<gcDoChangeState>();
    pChange->m_target = Pair(pB);
    AddAction(*pRing, pChange);
    AddAction(*pRing, SendStatement(Message(0)));
    TestController controller;
    Start(controller, pMachine, pA);
    controller.Send(Message(0));
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{20}));
    EXPECT_EQ(controller.m_info.m_currentState, Pair(pB));
    EXPECT_EQ(controller.m_info.m_nDepth, 0);

    // At the instance's own bound a delivery does nothing, and the
    // context of the deliveries below stays theirs.
    gcStateInfo::gcChangeContext context;
    controller.m_info.m_pChangeContext = &context;
    controller.m_info.m_nDepth = gcStateInfo::s_nMaxDepth;
    Handler(*pB, Message(1), H::KIND_HANDLED);
    ChangeTo(*pB, Message(1), pA);
    EXPECT_EQ(controller.Send(Message(1)), 0.0f);
    EXPECT_EQ(controller.m_info.m_pChangeContext, &context);
    EXPECT_EQ(controller.m_info.m_nDepth, gcStateInfo::s_nMaxDepth);
    EXPECT_EQ(controller.m_info.m_pendingState, gcStatePair());
    controller.m_info.m_pChangeContext = nullptr;
    controller.m_info.m_nDepth = 0;
}

TEST_F(StateInfoTest, AHandlerSendingItsOwnEntityTwoMessagesStopsAtTheRunsStatementBudget)
{
    // Each delivery of message 0 starts three statements (a test statement,
    // two sends of message 0): 2^100 deliveries within the depth bounds.
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    auto* pHandler = Handler(*pA, Message(0), H::KIND_ACTIONS);
    Actions(*pHandler, 5);
    AddAction(*pHandler, SendStatement(Message(0)));
    AddAction(*pHandler, SendStatement(Message(0)));
    TestController controller;
    Start(controller, pMachine, pA);
    gcTestStatement::s_ran.clear();
    controller.Send(Message(0));
    // Each test statement is followed by at most two sends within the
    // budget: a third of it or a little more are test statements.
    int const nDeliveries = static_cast<int>(gcTestStatement::s_ran.size());
    EXPECT_GE(nDeliveries, gcEvent::s_nRunStatementBudget / 3);
    EXPECT_LE(nDeliveries, gcEvent::s_nRunStatementBudget / 3 + gcEvent::s_nRunStatementBudget / 1000);
    EXPECT_EQ(controller.m_info.m_nDepth, 0);
    EXPECT_EQ(gcEvent::gcStack::s_nDepth, 0);
}

TEST_F(StateInfoTest, ARingOfEnterChangesEnds)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    gcState* pC = State(*pMachine, "C");
    ChangeTo(*pA, Message(0), pB);
    ChangeTo(*pB, System(M::gcSystemMessage_EnterState), pC);
    ChangeTo(*pC, System(M::gcSystemMessage_EnterState), pB);
    TestController controller;
    Start(controller, pMachine, pA);
    controller.Send(Message(0));
    // Bounded: the last request stays pending for the next delivery.
    EXPECT_FALSE(controller.m_info.m_pendingState == gcStatePair());
    EXPECT_EQ(controller.m_info.m_nDepth, 0);
}

TEST_F(StateInfoTest, TheEnterMessageCarriesTheRequestedLocationAndParameters)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    pMachine->BuildVTable();
    gcStateInfo info;
    info.m_pMachine = pMachine;
    info.m_currentState = Pair(pA);
    mOCS location = mOCS::Identity();
    location.position = {1.0f, 2.0f, 3.0f};
    // Requested from a delivery: the location is copied into the context.
    gcEventParams params;
    params.m_pLocation = &location;
    gcEventStackData data;
    data.m_fParams[2] = 7.0f;
    gcStateInfo::gcChangeContext context;
    info.m_pChangeContext = &context;
    info.ChangeState(Pair(pB), params, data, 5, false);
    EXPECT_NE(context.m_params.m_pLocation, &location);
    ASSERT_EQ(context.m_params.m_pLocation, &context.m_location);
    EXPECT_EQ(context.m_location.position.x, 1.0f);
    EXPECT_EQ(context.m_stackData.m_fParams[2], 7.0f);
    EXPECT_EQ(info.m_pendingTimer, 5);
    info.m_pChangeContext = nullptr;
}

// ---------------------------------------------------------------------------
// The bit-stream form

// Bits packed from the least significant bit of each byte upwards.
class Bits {
public:
    void Put(uint64_t nValue, int nCount)
    {
        for (int i = 0; i < nCount; ++i, ++m_nBits) {
            if (m_nBits % 8 == 0)
                m_bytes.push_back(0);
            m_bytes.back() |= static_cast<uint8_t>(((nValue >> i) & 1u) << (m_nBits % 8));
        }
    }
    // A 32-bit value with the 0/1 shortcut.
    void Short(uint32_t nValue)
    {
        Put(nValue <= 1 ? 1 : 0, 1);
        Put(nValue, nValue <= 1 ? 1 : 32);
    }
    std::vector<uint8_t> m_bytes;
    int m_nBits = 0;
};

TEST_F(StateInfoTest, TheStreamFormIsWrittenBitByBit)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    pMachine->m_initialState = Pair(pA);
    uint32_t const nKey = (0x534D0000u + 1) ^ 0x182u;
    struct Case {
        gcStatePair current, pending;
        int nTimer, nPendingTimer;
    } const cases[] = {
        {Pair(pA), gcStatePair(), -1, -1},
        {Pair(pB), Pair(pA), 1, 900},
    };
    for (Case const& c : cases) {
        gcStateInfo info;
        info.m_pMachine = pMachine;
        info.m_currentState = c.current;
        info.m_pendingState = c.pending;
        info.m_stateTimer = c.nTimer;
        info.m_pendingTimer = c.nPendingTimer;
        Bits expected;
        bool const bInitial = c.current == pMachine->m_initialState;
        expected.Put(bInitial, 1);
        for (gcStatePair const* pPair : {&c.current, &c.pending}) {
            if (pPair == &c.current && bInitial)
                continue;
            expected.Short(pPair->m_handle.m_nHandle ? nKey : 0);
            expected.Put(pPair->m_subHandle.m_nSubHandle, 32);
        }
        for (int nTimer : {c.nTimer, c.nPendingTimer}) {
            expected.Put(nTimer == -1, 1);
            if (nTimer != -1)
                expected.Short(static_cast<uint32_t>(nTimer));
        }
        uint8_t buffer[32] = {};
        cOutStream out(buffer, sizeof buffer);
        info.Write(out);
        ASSERT_EQ(out.m_nBitPos, expected.m_nBits);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + expected.m_bytes.size()), expected.m_bytes);

        // Read back: the same fields, bit 0 cleared, nothing sent.
        gcStateInfo read;
        read.m_pMachine = pMachine;
        read.m_nFlags = gcStateInfo::s_nNoUpdateHandler;
        cInStream in(buffer, sizeof buffer);
        read.Read(in);
        EXPECT_EQ(read.m_currentState, c.current);
        EXPECT_EQ(read.m_pendingState, c.pending);
        EXPECT_EQ(read.m_stateTimer, c.nTimer);
        EXPECT_EQ(read.m_pendingTimer, c.nPendingTimer);
        EXPECT_EQ(read.m_nFlags, 0);
        EXPECT_TRUE(gcTestStatement::s_ran.empty());
    }
}

TEST_F(StateInfoTest, AStreamedKeyOfAnotherClassNamesNoMachine)
{
    gcStateMachine* pMachine = Machine(1);
    State(*pMachine, "A");
    Bits bits;
    bits.Put(0, 1);
    bits.Short(m_pMessages->GetGUID().m_nFirst ^ m_pMessages->GetGUID().m_nSecond);
    bits.Put(0x00070000u, 32);
    bits.Short(0);
    bits.Put(0, 32);
    bits.Put(1, 1);
    bits.Put(1, 1);
    gcStateInfo info;
    info.m_pMachine = pMachine;
    cInStream in(bits.m_bytes.data(), static_cast<int>(bits.m_bytes.size()));
    info.Read(in);
    EXPECT_EQ(info.m_currentState, gcStatePair());
}

// ---------------------------------------------------------------------------
// The state-timer value

TEST_F(StateInfoTest, TheStateTimerValueReadsAndWritesTheRunningInstance)
{
    auto* pValue = Make<gcValStateTimer>();
    gcStateInfo info;
    info.m_stateTimer = 55;
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    pValue->Set(3.0f);
    EXPECT_EQ(info.m_stateTimer, 55);
    gcStateInfo::s_pCurStateInfo = &info;
    struct Case {
        float fWritten;
        int nTicks;
    } const cases[] = {{0.0f, 1}, {0.001f, 1}, {2.5f, 1500}, {-1.0f, -600}};
    for (Case const& c : cases) {
        pValue->Set(c.fWritten);
        EXPECT_EQ(info.m_stateTimer, c.nTicks);
    }
    pValue->Set(0.0f);
    EXPECT_EQ(pValue->Evaluate(), cTimeValue::SECONDS_PER_TICK);
    gcStateInfo::s_pCurStateInfo = nullptr;
    EXPECT_EQ(Text(*pValue), "[StateTimer]");
    auto* pRead = Make<gcValStateTimer>();
    EXPECT_TRUE(RoundTrip(*pValue, *pRead));
    delete pValue;
    delete pRead;
}

} // namespace
