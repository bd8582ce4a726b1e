/*
 * Runs script loops twice, in compiled form and by walking the expression tree, and demands the
 * same outcome bit for bit. The fixture's builders assemble a loop; Run evaluates it in a fresh
 * frame under a statement budget and gathers what it leaves behind. ExpectSameAsTree repeats this
 * for a list of budgets, forcing the tree run by padding the condition beyond what the compiled
 * form holds. Small budgets cut a loop short at different statements, so partial runs are compared
 * too. The tests then check some values of the full run against hand-worked numbers, since two
 * equal outcomes could both be wrong.
 */
#include "script/gcCompiledLoop.h"

#include "script/gcDoEvaluation.h"
#include "script/gcDoSetValue.h"
#include "script/values/gcValUnaryOp.h"
#include "script/values/gcValVariable.h"

#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kFullBudget = gcEvent::s_nRunStatementBudget;
// Enough additions of 0.0 around a condition that the compiled form cannot
// hold the loop, which then runs by the tree.
constexpr int kPadding = gcCompiledLoop::s_nMaxOps;

// Binary operation numbers.
constexpr int kLess = 2;
constexpr int kEqual = 4;
constexpr int kGreater = 6;
constexpr int kAdd = 8;
constexpr int kSubtract = 9;
constexpr int kMultiply = 10;

// What a run of a loop leaves, bit for bit.
struct Outcome {
    // Floats are kept as their bits: equal NaNs then compare equal, which float comparison denies,
    // and 0.0 differs from -0.0, which it would hide. The four parameters come first, so index 4
    // is temp0.
    std::vector<uint32_t> slots; // parameters, temporaries, the loop's result, the frame's result
    bool bHandled = false;
    uint32_t nFlags = 0;
    int nBudgetLeft = 0;
    cBase* pIterator = nullptr;
    gcExpression const* pCurrent = nullptr;
    std::vector<int> ran;
    std::vector<int> evaluations; // of each counting literal
    std::vector<uint32_t> lvalues;
    std::vector<int> writes;
    // Memberwise, so a field added to Outcome joins the comparison by itself; the two pointers
    // compare by address.
    bool operator==(Outcome const&) const = default;
};

// Found by gtest when a comparison fails. It prints how many statements ran, not which, and leaves
// out the iterator, the current expression and the lvalues with their writes; when the two printed
// texts agree, the difference lies there or in bits that print alike.
void PrintTo(Outcome const& o, std::ostream* pOut)
{
    *pOut << "slots";
    for (uint32_t n : o.slots)
        *pOut << " " << std::bit_cast<float>(n);
    *pOut << " handled " << o.bHandled << " flags " << o.nFlags << " budget " << o.nBudgetLeft << " ran "
          << o.ran.size() << " evaluations";
    for (int n : o.evaluations)
        *pOut << " " << n;
}

class CompiledLoopTest : public ScriptTest {
protected:
    // The budget is static and Run leaves it partly or wholly spent, so the full one is put back
    // for whatever test follows.
    ~CompiledLoopTest() override { gcEvent::gcStack::s_nStatementsLeft = kFullBudget; }

    // Index and kind are stored unchecked, which lets the tests build slots that do not exist,
    // such as index -1 or kind 7.
    gcValEventVar* Slot(int nIndex, int nKind = gcValEventVar::SLOT_TEMP)
    {
        auto* p = Make<gcValEventVar>();
        p->m_nSlotKind = nKind;
        p->m_nSlotIndex = nIndex;
        return p;
    }
    gcValEventVar* Param(int nIndex) { return Slot(nIndex, gcValEventVar::SLOT_PARAM); }
    // A number that counts its evaluations. It is listed in m_literals so that Run can clear the
    // count beforehand and report it afterwards, in order of creation.
    gcTestLiteral* Literal(float f)
    {
        auto* p = Make<gcTestLiteral>();
        p->m_fValue = f;
        m_literals.push_back(p);
        return p;
    }
    // An assignable value that is not an event slot. Run sets each one to 1.0 before the loop and
    // reports its final value and number of writes.
    gcTestLValue* Other()
    {
        auto* p = Make<gcTestLValue>();
        m_lvalues.push_back(p);
        return p;
    }
    // Either operand may be null; the tests use this for empty positions and the padding for its
    // open end.
    gcValBinaryOp* Op(int nOperation, gcExpression* pA, gcExpression* pB)
    {
        auto* p = Make<gcValBinaryOp>();
        p->SetOperation(nOperation);
        p->SetChild(0, pA);
        p->SetChild(1, pB);
        return p;
    }
    gcDoSetValue* Assign(int nOp, gcExpression* pTarget, gcExpression* pValue)
    {
        auto* p = Make<gcDoSetValue>();
        p->SetOp(nOp);
        p->SetChild(0, pTarget);
        p->SetChild(1, pValue);
        return p;
    }
    gcDoSetValue* Set(gcExpression* pTarget, gcExpression* pValue)
    {
        return Assign(gcDoSetValue::OP_SET, pTarget, pValue);
    }
    gcTestStatement* Disabled(int nNumber)
    {
        gcTestStatement* p = Statement(nNumber);
        p->SetDisabled(true);
        return p;
    }
    // Links the statements through SetNext in list order and returns the first, the form SetFirst
    // takes. An empty list gives null, as for an If without an else part.
    static gcExpression* Chain(std::initializer_list<gcExpression*> statements)
    {
        gcExpression* pLast = nullptr;
        for (gcExpression* p : statements) {
            if (pLast)
                pLast->SetNext(p);
            pLast = p;
        }
        return statements.size() ? *statements.begin() : nullptr;
    }
    gcDoEvaluation* If(gcExpression* pCondition, std::initializer_list<gcExpression*> then,
                       std::initializer_list<gcExpression*> otherwise = {})
    {
        auto* p = Make<gcDoEvaluation>();
        p->SetChild(0, pCondition);
        p->GetThen().SetFirst(Chain(then));
        p->GetElse().SetFirst(Chain(otherwise));
        return p;
    }
    gcDoWhile* While(gcExpression* pCondition, std::initializer_list<gcExpression*> body)
    {
        auto* p = Make<gcDoWhile>();
        p->SetChild(0, pCondition);
        p->GetBody().SetFirst(Chain(body));
        return p;
    }
    gcDoReturn* Return(gcExpression* pValue)
    {
        auto* p = Make<gcDoReturn>();
        p->SetChild(0, pValue);
        return p;
    }

    // Evaluates loop in a fresh frame (parameters 10 to 13, temporaries 0,
    // handled clear) with nBudget statements left.
    Outcome Run(gcDoWhile const& loop, int nBudget)
    {
        // The same tree is evaluated again and again, so counts and values left by the previous
        // run must go first; otherwise the second of two compared runs would differ from the
        // first.
        for (gcTestLiteral* p : m_literals)
            p->m_nEvaluations = 0;
        for (gcTestLValue* p : m_lvalues) {
            p->m_fValue = 1.0f;
            p->m_nWrites = 0;
        }
        gcTestStatement::s_ran.clear();
        TestFrame frame;
        // Four different starting values, none of them 0, so that a mixed-up parameter or one read
        // as a temporary shows in the outcome.
        for (int i = 0; i < 4; ++i)
            frame.m_data.m_fParams[i] = 10.0f + static_cast<float>(i);
        // A known pointer in place of null, where the test has one, so that a loop which fails to
        // restore the iterator is noticed.
        frame.m_data.m_pIterator = m_lvalues.empty() ? nullptr : m_lvalues[0];
        // Must follow the making of the frame, whose stack item is the one meant here. Both forms
        // start from the same current expression, and the one they leave is compared.
        gcEvent::gcStack::s_pCurStackItem->m_pCurrent = &loop;
        gcEvent::gcStack::s_nStatementsLeft = nBudget;
        float const fLoop = static_cast<gcExpression const&>(loop).Evaluate();
        Outcome o;
        for (float f : frame.m_data.m_fParams)
            o.slots.push_back(std::bit_cast<uint32_t>(f));
        for (float f : frame.m_data.m_fTemps)
            o.slots.push_back(std::bit_cast<uint32_t>(f));
        o.slots.push_back(std::bit_cast<uint32_t>(fLoop));
        o.slots.push_back(std::bit_cast<uint32_t>(frame.m_data.m_fResult));
        o.bHandled = frame.m_params.m_bHandled;
        o.nFlags = frame.m_data.m_nFlags;
        o.nBudgetLeft = gcEvent::gcStack::s_nStatementsLeft;
        o.pIterator = frame.m_data.m_pIterator;
        o.pCurrent = gcEvent::gcStack::s_pCurStackItem->m_pCurrent;
        o.ran = gcTestStatement::s_ran;
        for (gcTestLiteral const* p : m_literals)
            o.evaluations.push_back(p->m_nEvaluations);
        for (gcTestLValue const* p : m_lvalues) {
            o.lvalues.push_back(std::bit_cast<uint32_t>(p->m_fValue));
            o.writes.push_back(p->m_nWrites);
        }
        return o;
    }

    // Runs loop compiled and by the tree (its condition padded with
    // additions of 0.0, which change no test) with each budget: the same
    // outcomes. The unbudgeted outcome.
    Outcome ExpectSameAsTree(gcDoWhile& loop, std::vector<int> budgets)
    {
        gcExpression* pCondition = loop.GetChild(0);
        // The innermost addition starts without operand 0; that gap takes the real condition for
        // the tree run.
        gcValBinaryOp* pInnermost = Op(kAdd, nullptr, Number(0.0f));
        gcValBinaryOp* pPadded = pInnermost;
        // Counting from 1 because the innermost addition already exists: s_nMaxOps additions in
        // all, and the condition's own operations come on top.
        for (int i = 1; i < kPadding; ++i)
            pPadded = Op(kAdd, pPadded, Number(0.0f));
        {
            TestFrame frame;
            gcCompiledLoop compiled;
            // If this failed, both runs would go by the tree and their agreement would prove
            // nothing. The block ends the frame before Run makes its own.
            EXPECT_TRUE(compiled.Compile(loop, *gcEvent::gcStack::s_pCurStackItem, frame.m_data));
        }
        // Added last on purpose: full is overwritten for every budget, so after the loop it holds
        // the outcome with the full budget.
        budgets.push_back(kFullBudget);
        Outcome full;
        for (int nBudget : budgets) {
            SCOPED_TRACE(testing::Message() << "budget " << nBudget);
            Outcome const compiled = Run(loop, nBudget);
            // The condition moves under the padding without being copied, so both runs evaluate
            // the same nodes and the counts of its literals stay comparable.
            loop.SetChild(0, pPadded);
            pInnermost->SetChild(0, pCondition);
            {
                TestFrame frame;
                gcCompiledLoop tree;
                // The counterpart of the check above: the padded loop must be refused, or the
                // compiled form would be compared with itself.
                EXPECT_FALSE(tree.Compile(loop, *gcEvent::gcStack::s_pCurStackItem, frame.m_data));
            }
            Outcome const byTree = Run(loop, nBudget);
            // The condition is taken out of the padding before it goes back to the loop. It must
            // not still hang there when pPadded is deleted below, as the loop goes on using it.
            pInnermost->SetChild(0, nullptr);
            loop.SetChild(0, pCondition);
            EXPECT_EQ(compiled, byTree);
            full = compiled;
        }
        delete pPadded;
        return full;
    }
    // Every budget from 0 to nTo inclusive, so Budgets(40) gives 41 of them.
    static std::vector<int> Budgets(int nTo)
    {
        std::vector<int> budgets;
        for (int n = 0; n <= nTo; ++n)
            budgets.push_back(n);
        return budgets;
    }

    // Plain pointers into trees owned elsewhere. A test that builds a second loop with literals
    // has to clear this list first, since Run writes through every entry.
    std::vector<gcTestLiteral*> m_literals;
    std::vector<gcTestLValue*> m_lvalues;
};

} // namespace

TEST_F(CompiledLoopTest, BranchesInnerLoopsBreakAndDisabledStatementsRunAsByTheTree)
{
    // while (temp0 < 9) { temp1 = temp0 * 2; if (temp1 > 6) { temp2 = temp2 + 1; S1 } else { temp3 -= 0.5; S2 };
    // temp4 = 0; while (temp4 < temp0) { temp4 += 1; param0 += 1 }; S3 (disabled);
    // if (temp0 == 7) { S4; break; S5 }; temp0 = temp0 + 1 }
    // The frame's iterator before the loop, which the loop restores.
    auto pIterator = Own(Other());
    auto pLoop = Own(
        While(Op(kLess, Slot(0), Number(9.0f)),
              {Set(Slot(1), Op(kMultiply, Slot(0), Number(2.0f))),
               If(Op(kGreater, Slot(1), Number(6.0f)), {Set(Slot(2), Op(kAdd, Slot(2), Number(1.0f))), Statement(1)},
                  {Assign(gcDoSetValue::OP_SUBTRACT, Slot(3), Number(0.5f)), Statement(2)}),
               Set(Slot(4), Number(0.0f)),
               While(Op(kLess, Slot(4), Slot(0)),
                     {Assign(gcDoSetValue::OP_ADD, Slot(4), Number(1.0f)),
                      Assign(gcDoSetValue::OP_ADD, Param(0), Number(1.0f))}),
               Disabled(3), If(Op(kEqual, Slot(0), Number(7.0f)), {Statement(4), Make<gcDoBreak>(), Statement(5)}),
               Set(Slot(0), Op(kAdd, Slot(0), Number(1.0f)))}));
    Outcome const full = ExpectSameAsTree(*pLoop, Budgets(120));
    // temp0 stops at 7 by the break; param0 gained 0 + 1 + ... + 7.
    EXPECT_EQ(std::bit_cast<float>(full.slots[4]), 7.0f);
    // The starting 10 plus 28, as the inner loop adds 1 to param0 temp0 times in each pass.
    EXPECT_EQ(std::bit_cast<float>(full.slots[0]), 38.0f);
    // temp1 is twice temp0 and first exceeds 6 when temp0 is 4, so passes 0 to 3 run S2 and passes
    // 4 to 7 run S1. S3 is missing because it is disabled, S5 because the break comes before it.
    EXPECT_EQ(full.ran, (std::vector<int>{2, 2, 2, 2, 1, 1, 1, 1, 4}));
    // The break ends its own loop and leaves no flag behind in the frame.
    EXPECT_EQ(full.nFlags, 0u);
}

TEST_F(CompiledLoopTest, AssignmentsToEverySlotAndTargetStoreWhatTheTreeStores)
{
    // One object is only written and the other only read, so the write counts tell a target from
    // an operand. The first also serves as the frame's iterator in Run.
    gcTestLValue* pOther = Other();
    gcTestLValue* pOtherRead = Other();
    auto pLoop = Own(While(
        Op(kLess, Slot(0), Number(8.0f)),
        {Assign(gcDoSetValue::OP_ADD, Param(0), Slot(0)), Assign(gcDoSetValue::OP_SUBTRACT, Param(1), Number(1.5f)),
         Assign(gcDoSetValue::OP_MULTIPLY, Param(2), Slot(0)),
         // Divides by zero in the pass where temp0 is 3: nothing is set.
         Assign(gcDoSetValue::OP_DIVIDE, Param(3), Op(kSubtract, Slot(0), Number(3.0f))),
         // An operator outside the five: the value is evaluated, nothing set.
         Assign(9, Slot(4), Literal(5.0f)),
         // Slots outside the slots read 0.0 and take no write.
         Assign(gcDoSetValue::OP_ADD, Slot(7), Number(1.0f)), Set(Slot(-1), Slot(0)), Set(Slot(0, 7), Number(3.0f)),
         Set(Slot(3), Op(kAdd, Slot(9), Param(4))),
         // The handled slot as target and as operand.
         Set(Slot(0, gcValEventVar::SLOT_HANDLED), Op(kSubtract, Slot(0), Number(5.0f))),
         Set(Slot(1), Op(kAdd, Slot(0, gcValEventVar::SLOT_HANDLED), Slot(0))),
         // A target and a value of other classes.
         Assign(gcDoSetValue::OP_ADD, pOther, Number(2.0f)), Set(Slot(2), Op(kAdd, pOtherRead, Slot(2))),
         // Empty positions: nothing happens.
         Assign(gcDoSetValue::OP_ADD, Slot(2), nullptr), Set(nullptr, Number(4.0f)),
         Set(Slot(0), Op(kAdd, Slot(0), Number(1.0f)))}));
    Outcome const full = ExpectSameAsTree(*pLoop, Budgets(130));
    // One write in each of the eight passes, temp0 going from 0 to 7, and none to the object that
    // is just read.
    EXPECT_EQ(full.writes, (std::vector<int>{8, 0}));
    // The literal under the unknown operator 9 is evaluated in every pass although its target is
    // not set.
    EXPECT_EQ(full.evaluations, (std::vector<int>{8}));
    // param0 starts at 10 and gains 0 + 1 + ... + 7 = 28.
    EXPECT_EQ(std::bit_cast<float>(full.slots[0]), 10.0f + 28.0f);
}

TEST_F(CompiledLoopTest, EveryOperationGivesWhatTheTreeGivesAndReadsTheSameOperands)
{
    // Operand 1 a cell (a number), a value of another class (and and or
    // then read it only as operand 0 decides), empty; operand 0 0.0 in one
    // pass and NaN.
    for (int nOperation = -1; nOperation <= 17; ++nOperation) {
        // The range runs past the operation numbers named at the top, 2 to 10, at both ends, so
        // other numbers must agree between the two forms as well.
        SCOPED_TRACE(testing::Message() << "operation " << nOperation);
        // The literals of the previous operation went with its loop at the end of the last pass;
        // Run would otherwise reset counts in deleted objects.
        m_literals.clear();
        // Six passes, temp0 from 0 to 5. Operand 0 is zero in pass 2 for the first statement and
        // in pass 3 for the second, where the count of Literal(2.0) shows whether operand 1 was
        // read.
        auto pLoop = Own(While(
            Op(kLess, Slot(0), Number(6.0f)),
            {Assign(gcDoSetValue::OP_ADD, Param(0), Op(nOperation, Op(kSubtract, Slot(0), Number(2.0f)), Number(1.5f))),
             Assign(gcDoSetValue::OP_ADD, Param(1),
                    Op(nOperation, Op(kSubtract, Slot(0), Number(3.0f)), Literal(2.0f))),
             Assign(gcDoSetValue::OP_ADD, Param(2), Op(nOperation, nullptr, nullptr)),
             Set(Slot(1), Op(nOperation, Number(kNaN), Slot(0))),
             Set(Slot(2), Op(nOperation, Literal(-3.0f), Op(nOperation, Slot(0), Slot(1)))),
             Set(Slot(0), Op(kAdd, Slot(0), Number(1.0f)))}));
        // Agreement is all that is asked here; the literal counts in the outcome also catch a form
        // that reads an operand the other skips.
        ExpectSameAsTree(*pLoop, Budgets(40));
    }
}

TEST_F(CompiledLoopTest, ReturnAndThePassLimitEndTheLoopAsInTheTree)
{
    // while (temp0 < 10) { temp0 += 1; if (temp0 == 4) { return temp0 * 3 } }
    auto pReturning =
        Own(While(Op(kLess, Slot(0), Number(10.0f)),
                  {Assign(gcDoSetValue::OP_ADD, Slot(0), Number(1.0f)),
                   If(Op(kEqual, Slot(0), Number(4.0f)), {Return(Op(kMultiply, Slot(0), Number(3.0f)))})}));
    Outcome const returned = ExpectSameAsTree(*pReturning, Budgets(20));
    // Unlike a break's, the return's flag is still set after the loop.
    EXPECT_EQ(returned.nFlags, gcEventStackData::s_nReturn);
    // The return happens when temp0 reaches 4, and 4 x 3 = 12.
    EXPECT_EQ(std::bit_cast<float>(returned.slots[10]), 12.0f);

    // while (NaN) { temp0 += 1 }: the condition holds; the loop stops at
    // its pass limit, or where the budget runs out.
    m_literals.clear();
    // The condition is a counting literal rather than a plain number, so the test can tell how
    // often it was evaluated.
    auto pEndless = Own(While(Literal(kNaN), {Assign(gcDoSetValue::OP_ADD, Slot(0), Number(1.0f))}));
    // A hand-picked list instead of a sweep from 0, because with a large budget each entry runs
    // the loop up to its pass limit twice.
    Outcome const limited = ExpectSameAsTree(*pEndless, {0, 1, 2, 3, 4, 5, 9999, 10000, 19999, 20000, 20001});
    EXPECT_EQ(std::bit_cast<float>(limited.slots[4]), static_cast<float>(gcDoWhile::s_nMaxPasses));
    // As many evaluations as passes: once the limit is reached the condition is not tested again.
    EXPECT_EQ(limited.evaluations, (std::vector<int>{gcDoWhile::s_nMaxPasses}));
}
