/*
 * Runs event scripts from hand-built statement trees and checks what a run leaves behind, along
 * with the bit stream that carries an event's parameters. A run test creates nodes, links them
 * under an event's action list, calls Run with a gcEventStackData and then reads the temps and
 * flags out of that data. Control leaves a statement list early through flag bits in the same
 * data, so what a loop consumes and what it leaves set is the main thing checked. The test
 * statements count into a static, so the expected counts rely on it being zero when a test begins.
 */
#include "script/gcEvent.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "math/mOCS.h"
#include "script/gcDoEvaluation.h"
#include "script/gcDoSetValue.h"
#include "script/values/gcValVariable.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Bits in stream order: bit p is bit p % 8 of byte p / 8.
class Bits {
public:
    // Appends the low nCount bits of nValue, lowest first: Put(6, 3) adds 0, 1, 1. nCount must not
    // exceed 32, since shifting a 32-bit value by its width or more is undefined.
    Bits& Put(uint32_t nValue, int nCount)
    {
        for (int i = 0; i < nCount; ++i) {
            // A zero byte is added just as the previous one fills up, so back() is the byte that
            // bit m_nBits belongs to, and clear bits need no write.
            if (m_nBits % 8 == 0)
                m_bytes.push_back(0);
            if ((nValue >> i) & 1)
                m_bytes.back() |= static_cast<uint8_t>(1u << (m_nBits % 8));
            ++m_nBits;
        }
        return *this;
    }
    // An unsigned value in its compact form: a flag bit, then one bit for 0
    // or 1, else the value in nCount bits.
    Bits& Compact(uint32_t nValue, int nCount)
    {
        // Compact(0, 32) takes two bits, 1 then 0, whatever nCount is; Compact(200, 16) takes
        // seventeen.
        if (nValue <= 1)
            return Put(1, 1).Put(nValue, 1);
        return Put(0, 1).Put(nValue, nCount);
    }
    std::vector<uint8_t> const& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    // Counts bits, not bytes; together with m_bytes it gives the position of the next bit.
    int m_nBits = 0;
};

using gcEventTest = ScriptTest;

// Makes a variable node for one temp slot: nIndex is the index into m_fTemps that the run tests
// read back.
gcValEventVar* Temp(cMemPool* pPool, int nIndex, cBase* pOwner)
{
    auto* p = static_cast<gcValEventVar*>(gcValEventVar::New(pPool, pOwner));
    p->m_nSlotIndex = nIndex;
    return p;
}

} // namespace

TEST_F(gcEventTest, AParameterStreamKeeps127CharactersAndReadsPastAllOfThem)
{
    Bits bits;
    for (int i = 0; i < 4; ++i)
        bits.Compact(0, 32); // null handles
    bits.Put(0, 1);          // no location
    bits.Compact(200, 16);
    for (int i = 0; i < 200; ++i)
        bits.Put(u'A' + i % 26, 16);
    // The marker starts at bit 3226 (4 * 2 + 1 + 17 + 200 * 16), in the middle of a byte, so a
    // reader that is off by a single bit will not see 0x5A.
    bits.Put(0x5A, 8); // what follows the parameters

    // The eight extra elements are there to show a write past the capacity: they keep their '#' if
    // the reader stops in time.
    char16_t text[gcEventParams::s_nTextCapacity + 8];
    for (char16_t& c : text)
        c = u'#';
    // The pointer goes in non-null, so the null expected after Read must come from the "no
    // location" bit.
    mOCS location = mOCS::Identity();
    gcEventParams params;
    params.m_pText = text;
    params.m_pLocation = &location;
    cInStream stream(bits.Bytes().data(), static_cast<int>(bits.Bytes().size()));
    params.Read(stream);
    EXPECT_EQ(params.m_pLocation, nullptr);
    for (int i = 0; i < 127; ++i)
        ASSERT_EQ(text[i], u'A' + i % 26) << i;
    EXPECT_EQ(text[127], u'\0');
    EXPECT_EQ(text[128], u'#');
    // The 73 characters that do not fit must still be consumed. Otherwise these eight bits would
    // come from the dropped text instead of the marker.
    unsigned int nNext = 0;
    stream.Read(nNext, 8, false);
    EXPECT_EQ(nNext, 0x5Au);
    EXPECT_FALSE(stream.m_bOverflow);
}

TEST_F(gcEventTest, ALocationTravelsAsFixedPointAndIsStoredOnlyIntoTheReceiversFrame)
{
    mOCS sent = mOCS::Identity();
    // These coordinates are exact in binary fractions, which is why they can be compared for
    // equality after the fixed-point trip, while the angle needs a tolerance.
    sent.position = {100.25f, -3.0f, 0.5f};
    sent.SetHPR(90.0f, 0.0f, 0.0f);
    char16_t sentText[] = u"hi";
    gcEventParams params;
    params.m_pLocation = &sent;
    params.m_pText = sentText;
    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof buffer);
    params.Write(out);

    // The second pass offers no frame for the location. Its bits come before the text, so reading
    // "hi" correctly proves that they were still consumed.
    for (bool bFrame : {true, false}) {
        mOCS received = mOCS::Identity();
        char16_t text[gcEventParams::s_nTextCapacity] = {};
        gcEventParams into;
        into.m_pLocation = bFrame ? &received : nullptr;
        into.m_pText = text;
        cInStream in(buffer, sizeof buffer);
        into.Read(in);
        EXPECT_EQ(std::u16string(text), u"hi");
        if (bFrame) {
            EXPECT_EQ(into.m_pLocation, &received);
            EXPECT_EQ(received.position.x, 100.25f);
            EXPECT_EQ(received.position.y, -3.0f);
            float h, p, r;
            received.GetHPR(&h, &p, &r);
            EXPECT_NEAR(h, 90.0f, 0.01f);
        }
    }
}

TEST_F(gcEventTest, ReturnInsideIfInsideWhileEndsTheRunWithItsValue)
{
    // while (1) { if (1) { return 7 } ; temp1 = 1 } ; temp2 = 1
    auto pEvent = Own(Make<gcEvent>());
    // Child 0 of the while and of the if is the condition; for a set-value, child 0 is the target
    // and child 1 the value. Siblings are chained with SetNext, and only the head of a chain goes
    // to SetFirst.
    auto* pWhile = Make<gcDoWhile>(pEvent.get());
    pWhile->SetChild(0, Number(1.0f, pWhile));
    auto* pIf = Make<gcDoEvaluation>(pWhile);
    pIf->SetChild(0, Number(1.0f, pIf));
    auto* pReturn = Make<gcDoReturn>(pIf);
    pReturn->SetChild(0, Number(7.0f, pReturn));
    pIf->GetThen().SetFirst(pReturn);
    auto* pSetTemp1 = Make<gcDoSetValue>(pWhile);
    pSetTemp1->SetChild(0, Temp(&m_pool, 0, pSetTemp1));
    pSetTemp1->SetChild(1, Number(1.0f, pSetTemp1));
    pIf->SetNext(pSetTemp1);
    pWhile->GetBody().SetFirst(pIf);
    auto* pSetTemp2 = Make<gcDoSetValue>(pEvent.get());
    pSetTemp2->SetChild(0, Temp(&m_pool, 1, pSetTemp2));
    pSetTemp2->SetChild(1, Number(1.0f, pSetTemp2));
    pWhile->SetNext(pSetTemp2);
    pEvent->GetActions().SetFirst(pWhile);

    gcEventStackData data;
    // Both temps staying 0 shows that the return skipped the rest of the loop body and the
    // statement after the loop.
    EXPECT_EQ(pEvent->Run(nullptr, data), 7.0f);
    EXPECT_EQ(data.m_fTemps[0], 0.0f);
    EXPECT_EQ(data.m_fTemps[1], 0.0f);
    EXPECT_EQ(data.m_nFlags, gcEventStackData::s_nReturn);

    // Break in place of the return ends the loop only: the statement after
    // the loop runs and the break bit is consumed.
    auto* pBreak = Make<gcDoBreak>(pIf);
    pIf->GetThen().DeleteExpressions();
    pIf->GetThen().SetFirst(pBreak);
    // Fresh data is used because the first one still carries the return flag and result.
    gcEventStackData data2;
    pEvent->Run(nullptr, data2);
    // The loop condition is constantly 1, so the break is what ends the loop; the assignment
    // behind it in the body is never reached.
    EXPECT_EQ(data2.m_fTemps[0], 0.0f);
    EXPECT_EQ(data2.m_fTemps[1], 1.0f);
    EXPECT_EQ(data2.m_nFlags, 0u);
}

TEST_F(gcEventTest, ABreakOutsideLoopsEndsTheRunAndStaysSetUntilTheNextRun)
{
    auto pEvent = Own(Make<gcEvent>());
    pEvent->GetActions().SetFirst(Make<gcDoBreak>(pEvent.get()));
    // This statement would raise the count to 1 if the break did not end the list.
    pEvent->GetActions().GetFirst()->SetNext(Statement(1, pEvent.get()));
    gcEventStackData data;
    pEvent->Run(nullptr, data);
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 0);
    EXPECT_EQ(data.m_nFlags, gcEventStackData::s_nBreak);
}

TEST_F(gcEventTest, ANestedRunLeavesTheOuterItemAndItsCurrentStatementAsTheyWere)
{
    auto pInner = Own(Make<gcEvent>());
    pInner->GetActions().SetFirst(Statement(2, pInner.get()));
    auto pOuter = Own(Make<gcEvent>());
    gcTestStatement* pCaller = Statement(1, pOuter.get());
    pCaller->m_pRunEvent = pInner.get();
    pOuter->GetActions().SetFirst(pCaller);

    // Evaluate is called directly here rather than through Run, so the frame has to supply the
    // current stack item.
    TestFrame frame;
    gcEvent::gcStack* pItem = gcEvent::gcStack::s_pCurStackItem;
    pItem->m_pCurrent = pCaller;
    pOuter->GetActions().Evaluate();
    EXPECT_EQ(gcEvent::gcStack::s_pCurStackItem, pItem);
    EXPECT_EQ(pItem->m_pCurrent, pCaller);
    // One evaluation for the caller and one for the statement of the event it runs.
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 2);
}

TEST_F(gcEventTest, TheEventBlockKeepsItsActionsAndAGuidGivenOnTheFirstWrite)
{
    auto pEvent = Own(Make<gcEvent>());
    pEvent->GetActions().SetFirst(Statement(3, pEvent.get()));
    // Or-ing the halves gives 0 only when both are 0, so this means that no GUID is set yet.
    EXPECT_EQ(pEvent->GetGUID().m_nFirst | pEvent->GetGUID().m_nSecond, 0u);
    auto pRead = Own(Make<gcEvent>());
    EXPECT_TRUE(RoundTrip(*pEvent, *pRead));
    // Taken after the round trip, because the write is what gives the source event its GUID.
    cGUID const guid = pEvent->GetGUID();
    EXPECT_NE(guid.m_nFirst | guid.m_nSecond, 0u);
    EXPECT_EQ(pRead->GetGUID(), guid);
    ASSERT_NE(pRead->GetActions().GetFirst(), nullptr);
    EXPECT_EQ(pRead->GetActions().GetFirst()->GetOwner(), pRead.get());
}

TEST_F(gcEventTest, TheLoopObjectRestoresTheIteratorAndConsumesBreak)
{
    TestFrame frame;
    // Just a recognisable non-null address: the test compares it and never uses it as an object.
    cBase* pSaved = reinterpret_cast<cBase*>(&frame);
    frame.m_data.m_pIterator = pSaved;
    auto pBody = Own(Make<gcEvent>());
    pBody->GetActions().SetFirst(Make<gcDoBreak>(pBody.get()));
    auto pObject = Own(Statement(9));
    {
        // The inner scope matters: the iterator is the visited object while the loop object lives
        // and goes back to the saved one when it is destroyed. Update returns false because the
        // body broke out.
        gcEvent::gcLoop loop;
        EXPECT_FALSE(loop.Update(pObject.get(), pBody->GetActions()));
        EXPECT_EQ(frame.m_data.m_pIterator, pObject.get());
    }
    EXPECT_EQ(frame.m_data.m_pIterator, pSaved);
    EXPECT_EQ(frame.m_data.m_nFlags, 0u);
}
