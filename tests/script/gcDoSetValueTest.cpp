/*
 * Exercises the assignment statements: the numeric one, which combines a settable target with an
 * operand by operator number, and the string one, which replaces a text. In the numeric statement
 * child 0 is the target and child 1 the operand. The test target counts its reads and writes, so
 * the tests see whether it was touched as well as what it holds. SetChild lets go of the previous
 * child without deleting it, so a test that replaces a child takes ownership of the old one
 * itself. The later tests cover texts, file blocks and a block whose target has the wrong class.
 */
#include "script/gcDoSetValue.h"

#include "script/gcLValue.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

namespace {

class gcDoSetValueTest : public ScriptTest {
protected:
    // A statement op on a target holding fTarget with a literal operand.
    gcDoSetValue* Assignment(int nOp, float fTarget, float fOperand)
    {
        // The statement is made first because both children take it as their owner.
        auto* pSet = Make<gcDoSetValue>();
        pSet->SetOp(nOp);
        auto* pTarget = Make<gcTestLValue>(pSet);
        pTarget->m_fValue = fTarget;
        pSet->SetChild(0, pTarget);
        pSet->SetChild(1, Number(fOperand, pSet));
        return pSet;
    }
    // The cast holds only while child 0 is the target that Assignment made.
    static gcTestLValue* Target(gcDoSetValue const& set) { return static_cast<gcTestLValue*>(set.GetChild(0)); }
};

} // namespace

TEST_F(gcDoSetValueTest, OperatorsCombineTheTargetWithTheOperand)
{
    struct Row {
        int nOp;
        float fOperand;
        float fAfter;
        int nWrites;
        int nReads; // of the target
    };
    // The target starts at 5, so with operand 2 operators 1 to 4 give 5+2=7, 5-2=3, 5*2=10 and
    // 5/2=2.5. Operator 0 stores the operand without reading the target.
    Row const rows[] = {
        {0, 2.0f, 2.0f, 1, 0},  {1, 2.0f, 7.0f, 1, 1},  {2, 2.0f, 3.0f, 1, 1}, {3, 2.0f, 10.0f, 1, 1},
        {4, 2.0f, 2.5f, 1, 1},  {4, 4.0f, 1.25f, 1, 1}, {4, 0.0f, 5.0f, 0, 1}, // division by zero keeps the target
        {7, 2.0f, 5.0f, 0, 1},                                                 // an unknown operator sets nothing
        {-1, 2.0f, 5.0f, 0, 1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.nOp);
        auto pSet = Own(Assignment(row.nOp, 5.0f, row.fOperand));
        // The result is the operand, not the target's new value, and stays so when nothing is
        // written.
        EXPECT_EQ(pSet->Evaluate(), row.fOperand);
        EXPECT_EQ(Target(*pSet)->m_fValue, row.fAfter);
        EXPECT_EQ(Target(*pSet)->m_nWrites, row.nWrites);
        EXPECT_EQ(Target(*pSet)->m_nReads, row.nReads);
    }
}

TEST_F(gcDoSetValueTest, AMissingTargetOrOperandMakesTheStatementDoNothing)
{
    auto pSet = Own(Assignment(1, 5.0f, 2.0f));
    gcExpression* pOperand = pSet->GetChild(1);
    pSet->SetChild(1, nullptr);
    auto pReleased = Own(pOperand); // released, not deleted
    EXPECT_EQ(pSet->Evaluate(), 0.0f);
    EXPECT_EQ(Target(*pSet)->m_nReads, 0);
    gcExpression* pTarget = pSet->GetChild(0);
    pSet->SetChild(0, nullptr);
    auto pReleasedTarget = Own(pTarget);
    pSet->SetChild(1, Number(1.0f, pSet.get()));
    EXPECT_EQ(pSet->Evaluate(), 0.0f);
}

TEST_F(gcDoSetValueTest, SetChildReleasesAndATargetMustBeSettable)
{
    auto pSet = Own(Make<gcDoSetValue>());
    auto pE = Own(Number(1.0f, pSet.get()));
    auto pF = Own(Number(2.0f, pSet.get()));
    pSet->SetChild(1, pE.get());
    // Setting the child that is already there must keep it in place.
    pSet->SetChild(1, pE.get());
    EXPECT_EQ(pSet->GetChild(1), pE.get());
    pSet->SetChild(1, pF.get());
    EXPECT_EQ(pSet->GetChild(1), pF.get());
    // Locals die in reverse order, both numbers before pSet, so the statement must not still hold
    // one by then.
    pSet->SetChild(1, nullptr); // the test keeps both
    // A plain number is not settable: the target position stays empty.
    pSet->SetChild(0, pE.get());
    EXPECT_EQ(pSet->GetChild(0), nullptr);
}

TEST_F(gcDoSetValueTest, ReadingLeavesAWrongClassTargetEmptyAndRendersInfix)
{
    auto pSet = Own(Assignment(3, 1.0f, 2.0f));
    EXPECT_EQ(Text(*pSet), "x ??? 2.000");
    pSet->SetDisabled(true);
    EXPECT_EQ(Text(*pSet), "// x ??? 2.000");
    auto pRead = Own(Make<gcDoSetValue>());
    EXPECT_TRUE(RoundTrip(*pSet, *pRead));
    EXPECT_EQ(pRead->GetOp(), 3);
    EXPECT_TRUE(pRead->IsDisabled());
    ASSERT_NE(pRead->GetChild(0), nullptr);
    EXPECT_EQ(pRead->GetChild(0)->GetOwner(), pRead.get());

    // A file whose target is a number: the number is deleted, the position
    // left empty, so Set never runs on it.
    WriteMarkedFile("set.bin", [&](cFile& file) {
        // Written by hand in the order the reader takes it: the base action, the operator, the
        // target, the operand.
        cWriteBlock block(file, 2);
        pSet->gcAction::Write(file);
        block.Write(0);
        auto pNumber = Own(Number(4.0f));
        block.WriteBase(pNumber.get());
        block.WriteBase(pNumber.get());
    });
    // pRead still has the target from the round trip, so the read must also remove that one.
    EXPECT_TRUE(ReadMarkedFile(*pRead, "set.bin", &m_pool));
    EXPECT_EQ(pRead->GetChild(0), nullptr);
    ASSERT_NE(pRead->GetChild(1), nullptr);
    EXPECT_EQ(pRead->Evaluate(), 0.0f);
}

TEST_F(gcDoSetValueTest, AStringAssignmentSetsEmptiesOrDoesNothing)
{
    auto pSet = Own(Make<gcDoSetStringValue>());
    EXPECT_EQ(Text(*pSet), "<none> = <none>");
    EXPECT_EQ(pSet->Evaluate(), 0.0f);
    auto* pTarget = Make<gcTestStringLValue>(pSet.get());
    pTarget->m_text = u"old";
    pSet->SetTarget(pTarget);
    // A target without a value is set to the empty text and counts as done; without a target the
    // result was 0.
    EXPECT_EQ(pSet->Evaluate(), 1.0f);
    EXPECT_EQ(pTarget->m_text, u"");
    auto* pValue = Make<gcTestStringLValue>(pSet.get());
    pValue->m_text = u"new";
    pSet->SetValue(pValue);
    EXPECT_EQ(pSet->Evaluate(), 1.0f);
    EXPECT_EQ(pTarget->m_text, u"new");
    EXPECT_EQ(Text(*pSet), "text = text");
}
