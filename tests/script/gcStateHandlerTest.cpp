// State handlers, default handlers, state functions and message handlers:
// what each kind does with the result, the handled flag and the caller's
// stack data, keys of indexed enumerations as read, actions written as none
// when empty, the blocks and copies.
#include "script/gcStateHandler.h"

#include "script/gcDoSetValue.h"
#include "script/gcMessageHandler.h"
#include "script/values/gcValVariable.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "tests/fixtures/script/StateMachineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using H = gcStateHandlerBase;

// Fixture for the handler tests, which mostly build a handler by hand and call Process, Read,
// GetName or AssignCopy on it directly instead of sending a message through a machine. SetTemp
// supplies a statement with a visible side effect on the frame, so a test can tell whether the
// caller's stack data was touched.
class HandlerTest : public StateMachineTest {
protected:
    // A statement that sets temporary 0 of the frame to 9.
    gcExpression* SetTemp(cBase* pOwner)
    {
        // Child 0 is the destination and child 1 the value. Both are made with the statement as
        // their owner.
        auto* pSet = Make<gcDoSetValue>(pOwner);
        // No index is set on the variable, so the statement relies on a newly made one standing
        // for temporary 0.
        auto* pTemp = Make<gcValEventVar>(pSet);
        pSet->SetChild(0, pTemp);
        pSet->SetChild(1, Number(9.0f, pSet));
        return pSet;
    }
};

// Every case starts with fResult at -1 and the frame's result at 2.5, so the value left in fResult
// shows its source: -1 means Process did not write it, 2.5 that it came from the frame, 0 that it
// was reset.
TEST_F(HandlerTest, EachKindReportsAndWritesWhatItShould)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcStateFunction* pFunction = Function(*pMachine, "Fn", 5);
    gcStateInfo info;
    info.m_pMachine = pMachine;
    struct Case {
        uint32_t nKind;
        bool bFunction; // the function pair names the function
        bool bActions;  // the handler has actions
        bool bHandledIn;
        bool bResult;
        float fResult; // -1: left alone; a run gives its frame's result
    } const cases[] = {
        {H::KIND_FUNCTION, true, false, true, true, 2.5f},
        {H::KIND_FUNCTION, true, false, false, false, 2.5f},
        {H::KIND_FUNCTION, false, false, true, false, 0.0f},
        {H::KIND_ACTIONS, false, true, true, true, 2.5f},
        {H::KIND_ACTIONS, false, false, false, false, -1.0f},
        {H::KIND_HANDLED, false, false, false, true, -1.0f},
        {5, false, false, true, false, 0.0f},
    };
    // A run answers with the incoming handled flag, as the two function cases show. A missing
    // function or an unknown kind such as 5 answers false with result 0 even when the flag came in
    // true. Missing actions are different: the flag is still the answer and the result is left
    // alone.
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nKind << c.bFunction << c.bActions << c.bHandledIn);
        auto* pHandler = Handler(*pA, Message(0), c.nKind);
        if (c.bFunction)
            pHandler->m_function = Pair(pFunction);
        if (c.bActions)
            AddAction(*pHandler, Statement(6));
        gcEventParams params;
        params.m_bHandled = c.bHandledIn;
        gcEventStackData data;
        data.m_fTemps[0] = 1.0f;
        data.m_fResult = 2.5f;
        float fResult = -1.0f;
        EXPECT_EQ(pHandler->Process(&info, params, data, &fResult), c.bResult);
        EXPECT_EQ(fResult, c.fResult);
        EXPECT_EQ(data.m_fTemps[0], 1.0f);
    }
    // Events off: the actions are skipped, the flag still answers.
    gcEvent::s_nEnableEvents = 0;
    auto* pHandler = Handler(*pA, Message(1), H::KIND_ACTIONS);
    AddAction(*pHandler, Statement(6));
    gcEventParams params;
    params.m_bHandled = true;
    gcEventStackData data;
    float fResult = -1.0f;
    // With events off the result is written as 0, although the frame holds no run. This differs
    // from a handler whose actions are null, which leaves -1 in place.
    EXPECT_TRUE(pHandler->Process(&info, params, data, &fResult));
    EXPECT_EQ(fResult, 0.0f);
    // The switch is static, so it has to be turned on again or later tests would run with events
    // off.
    gcEvent::s_nEnableEvents = 1;
    // The two function cases with a function record 5 and the one case with actions records 6. A
    // second 6 would mean that the handler processed with events off had run its actions.
    EXPECT_TRUE(gcTestStatement::s_ran == (std::vector<int>{5, 5, 6}));
}

TEST_F(HandlerTest, ActionsRunOnACopyOfTheStackData)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    auto* pHandler = Handler(*pA, Message(0), H::KIND_ACTIONS);
    AddAction(*pHandler, SetTemp(nullptr));
    gcStateInfo info;
    info.m_pMachine = pMachine;
    gcEventParams params;
    gcEventStackData data;
    float fResult = 0.0f;
    pHandler->Process(&info, params, data, &fResult);
    // The statement assigns 9 to temporary 0 of the frame it runs in; run directly on data, it
    // would leave 9 here instead of 0.
    EXPECT_EQ(data.m_fTemps[0], 0.0f);
}

// Reading keeps bit 31 and the low 16 bits of the sub-handle and replaces the bits between with 1.
// For 0x80050002 the top bit and the index 2 stay while the 5 becomes 1, giving 0x80010002.
TEST_F(HandlerTest, IndexedKeysReadWithTagOne)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    struct Case {
        uint32_t nStored, nRead;
    } const cases[] = {{0x12340003u, 0x00010003u}, {0x80050002u, 0x80010002u}};
    for (Case const& c : cases) {
        auto* pHandler = Handler(*pA, Message(0), H::KIND_HANDLED);
        pHandler->m_key.m_subHandle.m_nSubHandle = c.nStored;
        auto* pRead = Make<gcStateHandler>(pA);
        ASSERT_TRUE(RoundTrip(*pHandler, *pRead));
        EXPECT_EQ(pRead->m_key.m_subHandle.m_nSubHandle, c.nRead);
        // Message handlers store the same kind of key, so they must normalise it in the same way.
        auto* pMessage = Make<gcMessageHandler>();
        pMessage->m_key = pHandler->m_key;
        auto* pMessageRead = Make<gcMessageHandler>();
        ASSERT_TRUE(RoundTrip(*pMessage, *pMessageRead));
        EXPECT_EQ(pMessageRead->m_key.m_subHandle.m_nSubHandle, c.nRead);
        delete pRead;
        delete pMessage;
        delete pMessageRead;
    }
}

TEST_F(HandlerTest, EmptyActionsAreWrittenAsNone)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcState* pB = State(*pMachine, "B");
    auto* pHandler = Handler<gcStateDefaultHandler>(*pA, Message(2), H::KIND_CHANGE_STATE);
    pHandler->m_pActions.Set(Make<gcEvent>(pHandler));
    pHandler->m_target = Pair(pB);
    pHandler->m_time.Set(Number(1.5f, pHandler));
    // Two entries here against none in the exclude list, so a read that mixed up the two lists
    // would fail the size checks.
    pHandler->m_include.SetSize(2, Pair(pB));
    auto* pRead = Make<gcStateDefaultHandler>(pA);
    // The target starts with an event of its own, so the null expected below shows that reading
    // none removes old actions and does not merely skip them.
    pRead->m_pActions.Set(Make<gcEvent>(pRead));
    ASSERT_TRUE(RoundTrip(*pHandler, *pRead));
    EXPECT_EQ(pRead->m_pActions.Get(), nullptr);
    EXPECT_EQ(pRead->m_nKind, H::KIND_CHANGE_STATE);
    EXPECT_EQ(pRead->m_target, Pair(pB));
    EXPECT_EQ(pRead->m_time.Evaluate(), 1.5f);
    EXPECT_EQ(pRead->m_include.GetSize(), 2);
    EXPECT_EQ(pRead->m_exclude.GetSize(), 0);
    // A message handler's too.
    auto* pMessage = Make<gcMessageHandler>();
    pMessage->m_pActions.Set(Make<gcEvent>(pMessage));
    auto* pMessageRead = Make<gcMessageHandler>();
    ASSERT_TRUE(RoundTrip(*pMessage, *pMessageRead));
    EXPECT_EQ(pMessageRead->m_pActions.Get(), nullptr);
    delete pRead;
    delete pMessage;
    delete pMessageRead;
}

// A damaged list count must make Read return false. The test writes a valid handler, patches one
// byte of the stored count and reads the file back.
TEST_F(HandlerTest, AListCountBeyondTheBlockFailsTheRead)
{
    auto* pHandler = Make<gcStateDefaultHandler>();
    pHandler->m_exclude.SetSize(1, gcStatePair());
    WriteMarkedFile("handler.bin", [&](cFile& file) { pHandler->Write(file); });
    std::vector<uint8_t> bytes = m_disc.GetFile("handler.bin");
    // The exclude count is the last 1 before the empty pair record.
    std::vector<uint8_t> const count = {0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    // The same eight bytes could also occur earlier, so the search takes the last match.
    auto const at = std::find_end(bytes.begin(), bytes.end(), count.begin(), count.end());
    ASSERT_NE(at, bytes.end());
    // The count is stored high byte first, so this turns 1 into 0x40000001, far more pairs than
    // the block holds.
    at[0] = 0x40;
    m_disc.PutFile("handler.bin", bytes);
    auto* pRead = Make<gcStateDefaultHandler>();
    EXPECT_FALSE(ReadBeforeMarker("handler.bin", *pRead, &m_pool));
    delete pHandler;
    delete pRead;
}

TEST_F(HandlerTest, KeyTextsNameEnumerationAndEntry)
{
    auto* pHandler = Make<gcStateHandler>();
    char text[gcExpression::s_nTextCapacity];
    pHandler->GetName(text);
    EXPECT_STREQ(text, "<none>");
    cName name;
    name.Set("Msg");
    m_pMessages->SetName(name);
    pHandler->m_key = Message(3);
    pHandler->GetName(text);
    EXPECT_STREQ(text, "Msg.<3>");
    pHandler->m_key.m_subHandle.m_nSubHandle = 0;
    pHandler->GetName(text);
    EXPECT_STREQ(text, "Msg.<none>");
    delete pHandler;
}

// A pair that names the source handler's own machine must follow the copy into its new machine,
// while a pair naming another machine stays as it is. Otherwise a copied machine would change
// state in the original.
TEST_F(HandlerTest, AHandlerCopyRepointsPairsNamingItsMachine)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pA = State(*pMachine, "A");
    gcStateMachine* pOther = Machine(2);
    gcState* pElsewhere = State(*pOther, "E");
    gcStateFunction* pFunction = Function(*pMachine, "Fn", 1);
    auto* pHandler = ChangeTo(*pA, Message(0), pA);
    pHandler->m_function = Pair(pFunction);
    auto* pForeign = ChangeTo(*pA, Message(1), pElsewhere);
    gcStateMachine* pCopyMachine = Machine(3);
    gcState* pCopyState = State(*pCopyMachine, "A");
    auto* pCopy = Make<gcStateHandler>(pCopyState);
    pCopy->AssignCopy(pHandler);
    EXPECT_EQ(pCopy->m_target.Get(), pCopyMachine);
    EXPECT_EQ(pCopy->m_function.Get(), pCopyMachine);
    // Assigning again over the same copy replaces the target, which now names the foreign machine
    // unchanged.
    pCopy->AssignCopy(pForeign);
    EXPECT_EQ(pCopy->m_target.Get(), pOther);
    // Without an owner there is no machine to point to, so a pair that named the source's machine
    // ends up with handle 0.
    auto* pLoose = Make<gcStateHandler>();
    pLoose->AssignCopy(pHandler);
    EXPECT_EQ(pLoose->m_target.m_handle.m_nHandle, 0u);
    delete pCopy;
    delete pLoose;
}

// ---------------------------------------------------------------------------
// Message handlers

TEST_F(HandlerTest, MessageHandlersReactByKind)
{
    auto* pFunctionObject =
        static_cast<gcFunction*>(m_pFactory->CreateObject(gcFunction::Type(), cGUID(0x464E0000u, 1), false, 0, true));
    ASSERT_NE(pFunctionObject, nullptr);
    pFunctionObject->SetLoadResult(true);
    struct Case {
        uint32_t nKind;
        int nActions; // 0 none, 1 an empty event, 2 a statement
        bool bFunction;
        bool bHandledIn;
        bool bResult;
        float fResult;
    } const cases[] = {
        {gcMessageHandler::KIND_ACTIONS, 0, false, true, true, -1.0f},
        {gcMessageHandler::KIND_ACTIONS, 1, false, false, false, 0.0f},
        {gcMessageHandler::KIND_ACTIONS, 2, false, true, true, 0.0f},
        {gcMessageHandler::KIND_FUNCTION, 0, true, true, true, 0.0f},
        {gcMessageHandler::KIND_FUNCTION, 0, false, true, false, 0.0f},
        {gcMessageHandler::KIND_HANDLED, 0, false, false, true, -1.0f},
        {3, 0, false, true, false, 0.0f},
    };
    // An event without statements still counts as a run and writes 0, whereas null actions leave
    // -1. In both cases the answer is the incoming flag.
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nKind << " " << c.nActions << c.bFunction << c.bHandledIn);
        auto* pHandler = Make<gcMessageHandler>();
        pHandler->m_nKind = c.nKind;
        if (c.nActions > 0)
            pHandler->m_pActions.Set(Make<gcEvent>(pHandler));
        if (c.nActions > 1) {
            AppendStatement(pHandler->m_pActions->GetActions(), Statement(4, pHandler->m_pActions.Get()));
            // Statement 4 leaves temporaries alone, so this one is what gives the check of
            // temporary 0 its meaning: 9 there would show a run on the caller's own data.
            AppendStatement(pHandler->m_pActions->GetActions(), SetTemp(pHandler->m_pActions.Get()));
        }
        if (c.bFunction)
            pHandler->m_function = cHandleT<gcFunction>(pFunctionObject);
        gcEventParams params;
        params.m_bHandled = c.bHandledIn;
        gcEventStackData data;
        float fResult = -1.0f;
        EXPECT_EQ(pHandler->Process(params, data, &fResult), c.bResult);
        EXPECT_EQ(fResult, c.fResult);
        EXPECT_EQ(data.m_fTemps[0], 0.0f);
        // With events off every kind answers false and writes nothing.
        gcEvent::s_nEnableEvents = 0;
        // The first call may have written 0, so the marker is put back before checking that
        // nothing is written.
        fResult = -1.0f;
        EXPECT_FALSE(pHandler->Process(params, data, &fResult));
        EXPECT_EQ(fResult, -1.0f);
        // Needed before the next case, whose first Process call expects events to be on.
        gcEvent::s_nEnableEvents = 1;
        delete pHandler;
    }
}

TEST_F(HandlerTest, AMessageHandlerBlockOfAnotherVersionIsSkipped)
{
    // The block is empty and carries version 3, which neither handler class accepts, so one file
    // serves both reads.
    WriteMarkedFile("handler.bin", [&](cFile& file) {
        cWriteBlock block(file, 3);
        block.End();
    });
    auto* pRead = Make<gcMessageHandler>();
    EXPECT_FALSE(ReadBeforeMarker("handler.bin", *pRead, &m_pool));
    auto* pState = Make<gcStateHandler>();
    EXPECT_FALSE(ReadBeforeMarker("handler.bin", *pState, &m_pool));
    delete pRead;
    delete pState;
}

} // namespace
