/*
 * Checks that the interpreter's shortcuts, gcQuickEvaluate, gcQuickEvaluateTop and gcQuickSet, do
 * exactly what the virtual Evaluate and Set of the same object do. An expression tells by
 * GetQuickKind which shortcut applies; QUICK_NONE sends it through its own virtual call. Where the
 * two ways are compared, the virtual call runs first and its result is kept; the shortcut then
 * starts from the same frame contents. Counting literals show that operands run equally often.
 * Slots find their frame without being given it, so a TestFrame must be alive while they are used.
 */
#include "script/values/gcQuickEvaluate.h"

#include "script/gcQuickStatements.h"

#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using QuickEvaluateTest = ScriptTest;

// The same bits from the interpreter's quick evaluations as from the
// virtual Evaluate, in a frame whose slots all differ.
void ExpectSameAsEvaluate(gcExpression const& value)
{
    gcExpression const& general = value;
    // Bits instead of floats: NaN never equals itself, and -0.0 equals 0.0, so a float comparison
    // would fail on the first and miss a lost sign on the second.
    uint32_t const nExpected = std::bit_cast<uint32_t>(general.Evaluate());
    EXPECT_EQ(std::bit_cast<uint32_t>(gcQuickEvaluate(value)), nExpected);
    EXPECT_EQ(std::bit_cast<uint32_t>(gcQuickEvaluateTop(value)), nExpected);
}

// With these values a read shows where it came from: parameter 2 gives 12, temporary 2 gives 22.
void FillSlots(TestFrame& frame)
{
    for (int i = 0; i < 4; ++i)
        frame.m_data.m_fParams[i] = 10.0f + static_cast<float>(i);
    for (int i = 0; i < 5; ++i)
        frame.m_data.m_fTemps[i] = 20.0f + static_cast<float>(i);
    frame.m_params.m_bHandled = true;
}

} // namespace

TEST_F(QuickEvaluateTest, EveryKindOfValueGivesWhatItsEvaluateGives)
{
    TestFrame frame;
    FillSlots(frame);
    // Numbers, NaN among them.
    for (float f : {0.0f, -0.0f, 1.5f, kNaN}) {
        auto pNumber = Own(Number(f));
        EXPECT_EQ(pNumber->GetQuickKind(), gcExpression::QUICK_NUMBER);
        ExpectSameAsEvaluate(*pNumber);
    }
    // Frame slots of every kind (parameter, temporary, handled), indexes
    // inside and outside them, and a kind that names none.
    for (int nKind : {0, 1, 2, 7})
        for (int nIndex = -1; nIndex <= 5; ++nIndex) {
            SCOPED_TRACE(testing::Message() << nKind << " " << nIndex);
            auto pSlot = Own(Make<gcValEventVar>());
            // Index 4 is past the four parameters filled above but names the last of the five
            // temporaries; -1 and 5 are outside both.
            pSlot->m_nSlotKind = nKind;
            pSlot->m_nSlotIndex = nIndex;
            EXPECT_EQ(pSlot->GetQuickKind(), gcExpression::QUICK_EVENT_VAR);
            ExpectSameAsEvaluate(*pSlot);
        }
    // A value of another class goes through its own Evaluate.
    auto pLiteral = Own(Make<gcTestLiteral>());
    pLiteral->m_fValue = 4.0f;
    EXPECT_EQ(pLiteral->GetQuickKind(), gcExpression::QUICK_NONE);
    EXPECT_EQ(gcQuickEvaluate(*pLiteral), 4.0f);
    EXPECT_EQ(gcQuickEvaluateTop(*pLiteral), 4.0f);
    EXPECT_EQ(pLiteral->m_nEvaluations, 2);
}

TEST_F(QuickEvaluateTest, OperatorsGiveWhatTheirEvaluateGivesAndEvaluateTheSameOperands)
{
    TestFrame frame;
    FillSlots(frame);
    // Every operation and two outside them, on nested operands, a frame slot
    // and an empty operand; a counting literal shows which operands ran.
    for (int nOp = -1; nOp <= 17; ++nOp)
        for (float a : {0.0f, 3.0f, kNaN})
            for (int nShape = 0; nShape < 3; ++nShape) {
                SCOPED_TRACE(testing::Message() << nOp << " " << a << " " << nShape);
                auto pOp = Own(Make<gcValBinaryOp>());
                pOp->SetOperation(nOp);
                // The first operand is an operator itself, so a quick evaluation has to go from
                // one operator into another; a reaches pOp through it.
                auto* pInner = Make<gcValBinaryOp>(pOp.get());
                pInner->SetOperation(8);
                pInner->SetChild(0, Number(a, pInner));
                pInner->SetChild(1, Number(0.0f, pInner));
                pOp->SetChild(0, pInner);
                auto* pCounted = Make<gcTestLiteral>(pOp.get());
                pCounted->m_fValue = 7.0f;
                if (nShape == 0) {
                    pOp->SetChild(1, pCounted);
                } else if (nShape == 1) {
                    auto* pSlot = Make<gcValEventVar>(pOp.get());
                    // The slot kind is left at its default, the temporaries, so this operand reads
                    // 22.
                    pSlot->m_nSlotIndex = 2;
                    pOp->SetChild(1, pSlot);
                    // pCounted was not handed to SetChild in this shape, so it is deleted here;
                    // the null also turns off the count check below.
                    delete pCounted;
                    pCounted = nullptr;
                } else {
                    delete pCounted;
                    pCounted = nullptr;
                }
                gcExpression const& general = *pOp;
                float const fExpected = general.Evaluate();
                int const nExpectedRuns = pCounted ? pCounted->m_nEvaluations : 0;
                for (float fQuick : {gcQuickEvaluate(*pOp), gcQuickEvaluateTop(*pOp)}) {
                    EXPECT_EQ(std::bit_cast<uint32_t>(fQuick), std::bit_cast<uint32_t>(fExpected));
                }
                if (pCounted) {
                    // The virtual call and the two quick ones make three times the first count. If
                    // the operation skips its second operand the first count is 0, and the total
                    // must be 0 too.
                    EXPECT_EQ(pCounted->m_nEvaluations, 3 * nExpectedRuns);
                }
            }
}

TEST_F(QuickEvaluateTest, SettingASlotStoresWhatItsSetStores)
{
    for (int nKind : {gcValEventVar::SLOT_PARAM, gcValEventVar::SLOT_TEMP, gcValEventVar::SLOT_HANDLED})
        for (int nIndex = -1; nIndex <= 5; ++nIndex)
            for (float f : {0.0f, 2.5f}) {
                SCOPED_TRACE(testing::Message() << nKind << " " << nIndex << " " << f);
                auto pSlot = Own(Make<gcValEventVar>());
                pSlot->m_nSlotKind = nKind;
                pSlot->m_nSlotIndex = nIndex;
                TestFrame general;
                FillSlots(general);
                static_cast<gcLValue&>(*pSlot).Set(f);
                // A copy of the data, as the same frame is filled again below. The handled flag is
                // part of the parameters, not of this data, and is saved apart.
                gcEventStackData const expected = general.m_data;
                bool const bExpectedHandled = general.m_params.m_bHandled;
                // Undoes the first Set, handled flag included, so a quick set that stores nothing
                // can't pass on what Set left behind.
                FillSlots(general);
                gcQuickSet(*pSlot, f);
                EXPECT_EQ(std::vector<float>(std::begin(general.m_data.m_fParams), std::end(general.m_data.m_fParams)),
                          std::vector<float>(std::begin(expected.m_fParams), std::end(expected.m_fParams)));
                EXPECT_EQ(std::vector<float>(std::begin(general.m_data.m_fTemps), std::end(general.m_data.m_fTemps)),
                          std::vector<float>(std::begin(expected.m_fTemps), std::end(expected.m_fTemps)));
                EXPECT_EQ(general.m_params.m_bHandled, bExpectedHandled);
            }
    // Another settable class through its own Set.
    TestFrame frame;
    auto pOther = Own(Make<gcTestLValue>());
    gcQuickSet(*pOther, 3.0f);
    EXPECT_EQ(pOther->m_fValue, 3.0f);
    EXPECT_EQ(pOther->m_nWrites, 1);
}

TEST_F(QuickEvaluateTest, StatementsRunFromAListAsTheirEvaluateRunsThem)
{
    // temp0 = 7; while (temp0 > 0) { temp0 -= 1; if (temp0 == 2) temp1 += 5
    // else temp2 += 1 }: run from a list (each statement without a virtual
    // call) and statement by statement through the virtual Evaluate.
    auto slot = [&](int nIndex) {
        auto* p = Make<gcValEventVar>();
        p->m_nSlotIndex = nIndex;
        return p;
    };
    auto number = [&](float f) {
        auto* p = Make<gcValNumber>();
        p->SetValue(f);
        return p;
    };
    auto binary = [&](int nOperation, gcExpression* pA, gcExpression* pB) {
        auto* p = Make<gcValBinaryOp>();
        p->SetOperation(nOperation);
        p->SetChild(0, pA);
        p->SetChild(1, pB);
        return p;
    };
    auto assign = [&](int nOp, int nTarget, gcExpression* pValue) {
        auto* p = Make<gcDoSetValue>();
        p->SetOp(nOp);
        p->SetChild(0, slot(nTarget));
        p->SetChild(1, pValue);
        return p;
    };
    auto pInit = Own(assign(gcDoSetValue::OP_SET, 0, number(7.0f)));
    auto pWhile = Own(Make<gcDoWhile>());
    pWhile->SetChild(0, binary(6, slot(0), number(0.0f)));
    gcDoSetValue* pStep = assign(gcDoSetValue::OP_SUBTRACT, 0, number(1.0f));
    auto* pIf = Make<gcDoEvaluation>();
    pIf->SetChild(0, binary(4, slot(0), number(2.0f)));
    pIf->GetThen().SetFirst(assign(gcDoSetValue::OP_ADD, 1, number(5.0f)));
    pIf->GetElse().SetFirst(assign(gcDoSetValue::OP_ADD, 2, number(1.0f)));
    // The subtraction runs before the test, so the test sees 6 first and 0 last, never 7.
    pStep->SetNext(pIf);
    pWhile->GetBody().SetFirst(pStep);
    EXPECT_EQ(pInit->GetQuickKind(), gcExpression::QUICK_SET_VALUE);
    EXPECT_EQ(pWhile->GetQuickKind(), gcExpression::QUICK_WHILE);
    EXPECT_EQ(pIf->GetQuickKind(), gcExpression::QUICK_IF);

    auto temps = [](TestFrame const& frame) {
        return std::vector<float>(std::begin(frame.m_data.m_fTemps), std::end(frame.m_data.m_fTemps));
    };
    TestFrame byEvaluate;
    // The cast to the base class makes this the virtual call. pInit has no next statement yet, so
    // the two are run one by one.
    static_cast<gcExpression const&>(*pInit).Evaluate();
    static_cast<gcExpression const&>(*pWhile).Evaluate();
    std::vector<float> const expected = temps(byEvaluate);
    // Seven passes with temp0 at 6, 5, 4, 3, 2, 1, 0 after the subtraction: one of them finds 2
    // and adds 5 to temp1, the other six add 1 each to temp2.
    EXPECT_EQ(expected, (std::vector<float>{0.0f, 5.0f, 6.0f, 0.0f, 0.0f}));

    TestFrame byList;
    gcExpressionList list(nullptr);
    pInit->SetNext(pWhile.get());
    list.SetFirst(pInit.get());
    list.Evaluate();
    // pInit keeps owning its statement, so the list lets go of it before the list is destroyed.
    list.SetFirst(nullptr);
    EXPECT_EQ(temps(byList), expected);
}
