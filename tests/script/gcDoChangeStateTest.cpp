// The state statements: a change requested from a delivery with its delay
// and parameters, a state function run with its arguments in any script,
// the message passed on to the base state, their texts, blocks and copies.
#include "script/gcDoChangeState.h"

#include "game/gcStateMessages.h"
#include "script/gcDoSetValue.h"
#include "script/values/gcValVariable.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "tests/fixtures/script/StateMachineFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using M = gcStateMessages;
using H = gcStateHandlerBase;

// Parameters are made visible with probes: StoreParam builds a statement that copies one frame
// parameter into a probe when a handler runs, and the test reads the probe afterwards. The
// statement becomes the probe's owner, so each probe serves one statement.
class StateStatementTest : public StateMachineTest {
protected:
    // A statement storing parameter nParam of the frame into pTarget.
    gcDoSetValue* StoreParam(int nParam, gcTestLValue* pTarget)
    {
        auto* pSet = Make<gcDoSetValue>();
        auto* pSlot = Make<gcValEventVar>(pSet);
        pSlot->m_nSlotKind = gcValEventVar::SLOT_PARAM;
        pSlot->m_nSlotIndex = nParam;
        pTarget->SetOwner(pSet);
        pSet->SetChild(0, pTarget);
        pSet->SetChild(1, pSlot);
        return pSet;
    }
    gcTestLValue* Probe() { return Make<gcTestLValue>(); }
    template <class S>
    static void SetArgument(S& statement, int nIndex, gcExpression* pChild)
    {
        pChild->SetOwner(&statement);
        statement.SetChild(nIndex, pChild);
    }
};

// Message 0 in state A runs the change statement, which requests B, and entering B runs the four
// storing statements. The arguments are followed from the statement to the enter handler, while
// the delay ends up in the state timer.
TEST_F(StateStatementTest, ChangeStateRequestsWithItsDelayAndArguments)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    auto* pChange = Make<gcDoChangeState>();
    pChange->m_target = Pair(pB);
    pChange->m_time.Set(Number(2.0f, pChange));
    SetArgument(*pChange, 0, Number(3.0f));
    // Positions 1 and 3 stay empty. They must arrive as 0.0 without closing the gap, so the enter
    // handler sees 3, 0, 5, 0.
    SetArgument(*pChange, 2, Number(5.0f));
    AddAction(*Handler(*pA, Message(0), H::KIND_ACTIONS), pChange);
    gcTestLValue* pProbes[4] = {Probe(), Probe(), Probe(), Probe()};
    auto* pEnter = Handler(*pB, System(M::gcSystemMessage_EnterState), H::KIND_ACTIONS);
    for (int i = 0; i < 4; ++i) {
        // A start value that no argument has: a probe still at -1.0 was never written, while 0.0
        // means that an empty position was delivered.
        pProbes[i]->m_fValue = -1.0f;
        AddAction(*pEnter, StoreParam(i, pProbes[i]));
    }
    pMachine->BuildVTable();
    TestController controller;
    controller.Reset(pMachine, Pair(pA));
    controller.Select();
    controller.Send(Message(0));
    EXPECT_EQ(controller.m_info.m_currentState, Pair(pB));
    // The delay of 2.0 becomes 1200 in the state timer, that is 600 for each 1.0.
    EXPECT_EQ(controller.m_info.m_stateTimer, 1200);
    float const expected[4] = {3.0f, 0.0f, 5.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pProbes[i]->m_fValue, expected[i]);

    // Outside a delivery: 0.0, nothing requested; inside one 1.0.
    TestFrame frame;
    // A bare gcStateInfo takes the place of a real delivery. The statement acts on whatever
    // s_pCurStateInfo points to, so the test sets that pointer by hand.
    gcStateInfo info;
    info.m_pMachine = pMachine;
    pChange->m_time.Set(nullptr);
    EXPECT_EQ(pChange->Evaluate(), 0.0f);
    gcStateInfo::s_pCurStateInfo = &info;
    EXPECT_EQ(pChange->Evaluate(), 1.0f);
    // The info is a local, so the static pointer is cleared before it goes out of scope. The
    // statement has recorded just a request: the target is pending, and without a delay the
    // pending timer is -1.
    gcStateInfo::s_pCurStateInfo = nullptr;
    EXPECT_EQ(info.m_pendingState, Pair(pB));
    EXPECT_EQ(info.m_pendingTimer, -1);
}

TEST_F(StateStatementTest, StateFunctionsRunAnywhereWithFreshParameters)
{
    gcStateMachine* pMachine = Machine(1);
    gcStateFunction* pFunction = Function(*pMachine, "Fn", 1);
    gcTestLValue* pFirst = Probe();
    gcTestLValue* pSecond = Probe();
    AppendStatement(pFunction->m_event.GetActions(), StoreParam(0, pFirst));
    AppendStatement(pFunction->m_event.GetActions(), StoreParam(1, pSecond));
    auto* pCall = Make<gcDoStateFunction>();
    pCall->m_function = Pair(pFunction);
    SetArgument(*pCall, 0, Number(4.0f));
    TestFrame frame;
    // Values the called function must not see: had it shared the caller's frame data, the second
    // probe would read 9.0 and the call would give 6.0. Both come out as 0.0.
    frame.m_data.m_fParams[1] = 9.0f;
    frame.m_data.m_fResult = 6.0f;
    EXPECT_EQ(pCall->Evaluate(), 0.0f);
    EXPECT_EQ(pFirst->m_fValue, 4.0f);
    EXPECT_EQ(pSecond->m_fValue, 0.0f);
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{1}));
    // A reference fills a copy of the parameters; the handled flag comes
    // back.
    auto* pClear = Make<gcDoSetValue>();
    // Builds a statement that sets the handled flag to 0.0. The caller's flag starts as true, so
    // finding it false afterwards shows that the change made inside the function came back.
    auto* pHandled = Make<gcValEventVar>(pClear);
    pHandled->m_nSlotKind = gcValEventVar::SLOT_HANDLED;
    pClear->SetChild(0, pHandled);
    pClear->SetChild(1, Number(0.0f, pClear));
    AppendStatement(pFunction->m_event.GetActions(), pClear);
    pCall->m_pEventParams.Set(Make<gcDesiredEventParams>(pCall));
    frame.m_params.m_bHandled = true;
    pCall->Evaluate();
    EXPECT_FALSE(frame.m_params.m_bHandled);
    // A pair that names no function.
    pCall->m_function.m_subHandle.m_nSubHandle ^= 0x10000u;
    EXPECT_EQ(pCall->Evaluate(), 0.0f);
}

TEST_F(StateStatementTest, TheParentHandlerPassesTheMessageToTheBaseState)
{
    gcStateMachine* p1 = Machine(1);
    gcState* pS1 = State(*p1, "S1");
    // The second machine is based on the first, and S0 names S1 there as its base state. Lone has
    // no base state and serves the last check.
    gcStateMachine* p0 = Machine(2, p1);
    gcState* pS0 = State(*p0, "S0", Pair(pS1));
    gcState* pLone = State(*p0, "Lone");
    auto* pParent = Make<gcDoStateParentHandler>();
    // Argument 0 replaces the first parameter with 8.0. The empty positions keep what the message
    // brought, so the second stays 6.0, where a state function call would give 0.0.
    SetArgument(*pParent, 0, Number(8.0f));
    AddAction(*Handler(*pS0, Message(0), H::KIND_ACTIONS), pParent);
    gcTestLValue* pFirst = Probe();
    gcTestLValue* pSecond = Probe();
    auto* pBaseHandler = Handler(*pS1, Message(0), H::KIND_ACTIONS);
    AddAction(*pBaseHandler, StoreParam(0, pFirst));
    AddAction(*pBaseHandler, StoreParam(1, pSecond));
    AddAction(*pBaseHandler, Statement(3));
    Actions(*Default(*p0, Message(0), H::KIND_ACTIONS), 4);
    p0->BuildVTable();
    gcStateInfo info;
    info.m_pMachine = p0;
    info.m_currentState = Pair(pS0);
    gcEventParams params;
    gcEventStackData data;
    data.m_fParams[1] = 6.0f;
    info.Send(Message(0), params, data);
    // The nested delivery starts at the instance's machine, whose default
    // handler takes the message before the base state's level.
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{4}));
    // With the default handler gone the nested delivery gets past p0 and reaches S1, whose handler
    // stores the parameters and runs statement 3.
    p0->m_defaultHandlers.Set(0, nullptr);
    gcTestStatement::s_ran.clear();
    info.Send(Message(0), params, data);
    EXPECT_EQ(gcTestStatement::s_ran, (std::vector<int>{3}));
    EXPECT_EQ(pFirst->m_fValue, 8.0f);
    EXPECT_EQ(pSecond->m_fValue, 6.0f);
    // Outside a delivery, and in a state without a base state: 0.0.
    EXPECT_EQ(pParent->Evaluate(), 0.0f);
    AddAction(*Handler(*pLone, Message(1), H::KIND_ACTIONS), Make<gcDoStateParentHandler>());
    info.m_currentState = Pair(pLone);
    gcTestStatement::s_ran.clear();
    EXPECT_EQ(info.Send(Message(1), params, data), 0.0f);
    EXPECT_TRUE(gcTestStatement::s_ran.empty());
}

TEST_F(StateStatementTest, TextsNameTheirTargets)
{
    gcStateMachine* pMachine = Machine(1);
    cName name;
    name.Set("Guard");
    pMachine->SetName(name);
    gcState* pB = State(*pMachine, "B");
    gcStateFunction* pFunction = Function(*pMachine, "Fn", 1);
    auto* pChange = Make<gcDoChangeState>();
    pChange->m_target = Pair(pB);
    EXPECT_EQ(Text(*pChange), "ChangeState( Guard.B )");
    pChange->m_bForced = true;
    SetArgument(*pChange, 0, Number(1.0f));
    // Compares the start of the text: rfind with position 0 gives 0 for a matching prefix, so the
    // form of the argument itself is left open.
    EXPECT_EQ(Text(*pChange).rfind("ForceChangeState( Guard.B, ", 0), 0u);
    auto* pCall = Make<gcDoStateFunction>();
    pCall->m_function = Pair(pFunction);
    EXPECT_EQ(Text(*pCall), "Guard.Fn( )");
    pCall->m_function.m_subHandle.m_nSubHandle = 0;
    EXPECT_EQ(Text(*pCall), "Guard.<none>( )");
    auto* pParent = Make<gcDoStateParentHandler>();
    EXPECT_EQ(Text(*pParent), "ParentHandler( )");
    pParent->SetDisabled(true);
    EXPECT_EQ(Text(*pParent), "// ParentHandler( )");
    delete pChange;
    delete pCall;
    delete pParent;
}

TEST_F(StateStatementTest, BlocksReadBackWithFourPositionsAndCopiesRepoint)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pB = State(*pMachine, "B");
    gcStateFunction* pFunction = Function(*pMachine, "Fn", 1);
    auto* pChange = Make<gcDoChangeState>(pB);
    pChange->m_target = Pair(pB);
    pChange->m_time.Set(Number(2.0f, pChange));
    pChange->m_bForced = true;
    // The last position is filled and the three before it are empty. After reading, the 7.0 must
    // again be child 3, so the empty positions may not be dropped.
    SetArgument(*pChange, 3, Number(7.0f));
    auto* pChangeRead = Make<gcDoChangeState>();
    ASSERT_TRUE(RoundTrip(*pChange, *pChangeRead));
    EXPECT_EQ(pChangeRead->m_target, Pair(pB));
    EXPECT_EQ(pChangeRead->m_time.Evaluate(), 2.0f);
    EXPECT_TRUE(pChangeRead->m_bForced);
    EXPECT_EQ(pChangeRead->m_arguments.GetSize(), 4);
    ASSERT_NE(pChangeRead->GetChild(3), nullptr);
    EXPECT_EQ(pChangeRead->GetChild(3)->Evaluate(), 7.0f);

    auto* pCall = Make<gcDoStateFunction>(pB);
    pCall->m_function = Pair(pFunction);
    auto* pCallRead = Make<gcDoStateFunction>();
    ASSERT_TRUE(RoundTrip(*pCall, *pCallRead));
    EXPECT_EQ(pCallRead->m_function, Pair(pFunction));
    auto* pParent = Make<gcDoStateParentHandler>();
    pParent->m_pEventParams.Set(Make<gcDesiredEventParams>(pParent));
    auto* pParentRead = Make<gcDoStateParentHandler>();
    ASSERT_TRUE(RoundTrip(*pParent, *pParentRead));
    EXPECT_NE(pParentRead->m_pEventParams.Get(), nullptr);
    EXPECT_EQ(pParentRead->m_arguments.GetSize(), 4);
    // A block of another version is skipped.
    EXPECT_FALSE(RoundTrip(*pParent, *pCallRead));

    gcStateMachine* pOther = Machine(2);
    gcState* pOtherState = State(*pOther, "B");
    auto* pChangeCopy = Make<gcDoChangeState>(pOtherState);
    // The copy belongs to a state of the second machine. The source pointed into its own machine,
    // so the copied target moves to the machine of the new owner instead of still naming the
    // first.
    pChangeCopy->AssignCopy(pChange);
    EXPECT_EQ(pChangeCopy->m_target.Get(), pOther);
    EXPECT_EQ(pChangeCopy->m_time.Evaluate(), 2.0f);
    auto* pCallCopy = Make<gcDoStateFunction>();
    pCallCopy->AssignCopy(pCall);
    // This copy has no owner and so no machine to point into, and its handle becomes 0.
    EXPECT_EQ(pCallCopy->m_function.m_handle.m_nHandle, 0u);
    for (gcExpression* p : {static_cast<gcExpression*>(pChange), static_cast<gcExpression*>(pChangeRead),
                            static_cast<gcExpression*>(pCall), static_cast<gcExpression*>(pCallRead),
                            static_cast<gcExpression*>(pParent), static_cast<gcExpression*>(pParentRead),
                            static_cast<gcExpression*>(pChangeCopy), static_cast<gcExpression*>(pCallCopy)})
        delete p;
}

} // namespace
