/*
 * Builds small statement trees by hand and checks which bodies of a loop, switch or branch run,
 * what value comes back, and how the trees are printed, saved, copied and walked. A child is made
 * with its parent as owner and then put into a value position or a statement list. Numbered test
 * statements record their runs in static members of gcTestStatement, which a test clears between
 * evaluations it wants to tell apart. Some trees run through gcEvent, which follows the next
 * links; others are evaluated directly, inside a TestFrame where a statement uses the frame.
 */
#include "script/gcDoEvaluation.h"

#include "script/gcDoSetValue.h"
#include "script/gcEvent.h"
#include "script/values/gcValUnaryOp.h"
#include "script/values/gcValVariable.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

class ControlFlowTest : public ScriptTest {
protected:
    // A case with up to three values (nullopt: an empty position) whose body
    // is test statement nBody.
    gcDoSwitchCase* Case(std::vector<std::optional<float>> const& values, int nBody, cBase* pOwner)
    {
        auto* pCase = Make<gcDoSwitchCase>(pOwner);
        // An empty value keeps its index: an empty one followed by 3.0 leaves position 0 unset and
        // puts 3.0 at position 1.
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            if (values[i])
                pCase->SetChild(i, Number(*values[i], pCase));
        pCase->GetBody().SetFirst(Statement(nBody, pCase));
        return pCase;
    }
};

} // namespace

TEST_F(ControlFlowTest, AWhileRunsAtMost10000PassesAndTheStatementsAfterIt)
{
    auto pEvent = Own(Make<gcEvent>());
    auto* pWhile = Make<gcDoWhile>(pEvent.get());
    // The condition is a constant 1.0, so the pass limit alone ends the loop. The count is then
    // 10000 runs of the body and one of the statement behind the loop.
    pWhile->SetChild(0, Number(1.0f, pWhile));
    pWhile->GetBody().SetFirst(Statement(1, pWhile));
    pWhile->SetNext(Statement(2, pEvent.get()));
    pEvent->GetActions().SetFirst(pWhile);
    gcEventStackData data;
    pEvent->Run(nullptr, data);
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 10000 + 1);

    // Without a condition it runs nothing.
    ReplaceChild(*pWhile, 0, nullptr);
    gcTestStatement::s_nEvaluations = 0;
    TestFrame frame;
    EXPECT_EQ(pWhile->Evaluate(), 0.0f);
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 0);
}

TEST_F(ControlFlowTest, TwoNestedEndlessWhilesStopAtTheRunsStatementBudget)
{
    // while (1) { while (x) {} } then statement 2: 10^8 inner passes at the
    // pass limits. Every pass counts against the budget, the empty one too.
    auto pEvent = Own(Make<gcEvent>());
    auto* pOuter = Make<gcDoWhile>(pEvent.get());
    pOuter->SetChild(0, Number(1.0f, pOuter));
    auto* pInner = Make<gcDoWhile>(pOuter);
    // The inner body is empty, so no test statement counts the passes. This literal counts its own
    // evaluations and serves as the measure instead.
    auto* pCondition = Make<gcTestLiteral>(pInner);
    pCondition->m_fValue = 1.0f;
    pInner->SetChild(0, pCondition);
    pOuter->GetBody().SetFirst(pInner);
    pOuter->SetNext(Statement(2, pEvent.get()));
    pEvent->GetActions().SetFirst(pOuter);
    gcEventStackData data;
    pEvent->Run(nullptr, data);
    // The inner condition is read once per pass, and once more where a
    // loop ends: at most once per statement of the budget and one per outer
    // pass (two statements each).
    EXPECT_LE(pCondition->m_nEvaluations, gcEvent::s_nRunStatementBudget);
    // An outer pass costs two statements besides its 10000 inner passes and brings one extra
    // reading of the condition. The count thus falls short of the budget by about one in 10000,
    // well inside the thousandth allowed here.
    EXPECT_GE(pCondition->m_nEvaluations, gcEvent::s_nRunStatementBudget - gcEvent::s_nRunStatementBudget / 1000);
    // The statement after the loops never starts.
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 0);
}

TEST_F(ControlFlowTest, ASwitchRunsTheFirstMatchingCaseOnlyAndDefaultWhenNoneMatches)
{
    struct Row {
        float fCondition;
        bool bFirstDisabled;
        float fResult;
        std::vector<int> ran; // the bodies' and the default's statements
    };
    auto pSwitch = Own(Make<gcDoSwitch>());
    // (1, 2, empty) with body 1, then (2) with body 2, then default 3.
    gcDoSwitchCase* pFirst = Case({1.0f, 2.0f, std::nullopt}, 1, pSwitch.get());
    // 2.0 stands in both cases. The first one in the list has to win, and the second gets its turn
    // once the first is disabled.
    pFirst->SetNext(Case({2.0f}, 2, pSwitch.get()));
    pSwitch->GetCases().SetFirst(pFirst);
    pSwitch->GetDefault().SetFirst(Statement(3, pSwitch.get()));
    Row const rows[] = {
        {2.0f, false, 1.0f, {1}}, // no fall-through into the second case
        {1.0f, false, 1.0f, {1}},
        {5.0f, false, 0.0f, {3}},
        {2.0f, true, 1.0f, {2}}, // a disabled case is skipped though it matches
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.fCondition);
        ReplaceChild(*pSwitch, 0, Number(row.fCondition, pSwitch.get()));
        pFirst->SetDisabled(row.bFirstDisabled);
        gcTestStatement::s_ran.clear();
        TestFrame frame;
        // The result says whether a case matched, not whether anything ran: 5.0 runs the default
        // statement and still gives 0.0.
        EXPECT_EQ(pSwitch->Evaluate(), row.fResult);
        EXPECT_EQ(gcTestStatement::s_ran, row.ran);
        EXPECT_EQ(gcDoSwitch::s_fCurCondition, row.fCondition);
    }
}

TEST_F(ControlFlowTest, ACaseStopsComparingAtItsFirstEmptyPosition)
{
    auto pSwitch = Own(Make<gcDoSwitch>());
    // 3.0 and 4.0 stand behind an empty position and are not compared. The condition 0.0 checks
    // that the empty position itself does not count as the value 0.0.
    pSwitch->GetCases().SetFirst(Case({std::nullopt, 3.0f, 4.0f}, 1, pSwitch.get()));
    for (float f : {3.0f, 4.0f, 0.0f}) {
        ReplaceChild(*pSwitch, 0, Number(f, pSwitch.get()));
        TestFrame frame;
        EXPECT_EQ(pSwitch->Evaluate(), 0.0f) << f;
    }
}

TEST_F(ControlFlowTest, ACaseRangeMatchesItsClosedInterval)
{
    auto pSwitch = Own(Make<gcDoSwitch>());
    auto* pCase = Make<gcDoSwitchCase>(pSwitch.get());
    auto* pRange = Make<gcValCaseRange>(pCase);
    pRange->SetChild(0, Number(3.0f, pRange));
    pRange->SetChild(1, Number(5.0f, pRange));
    pCase->SetChild(0, pRange);
    pCase->GetBody().SetFirst(Statement(1, pCase));
    pSwitch->GetCases().SetFirst(pCase);
    struct Row {
        float fCondition;
        bool bMatch;
    };
    // Both ends match, and 2.99 and 5.01 lie just outside them. NaN fails every ordered comparison
    // and so lies in no range.
    for (Row row : {Row{3.0f, true}, Row{4.5f, true}, Row{5.0f, true}, Row{2.99f, false}, Row{5.01f, false},
                    Row{__builtin_nanf(""), false}}) {
        ReplaceChild(*pSwitch, 0, Number(row.fCondition, pSwitch.get()));
        TestFrame frame;
        EXPECT_EQ(pSwitch->Evaluate(), row.bMatch ? 1.0f : 0.0f) << row.fCondition;
    }
    EXPECT_EQ(Text(*pRange), "( 3.000 - 5.000 )");
}

TEST_F(ControlFlowTest, ABreakInACaseBodyEndsTheSwitchAndIsConsumed)
{
    auto pEvent = Own(Make<gcEvent>());
    auto* pSwitch = Make<gcDoSwitch>(pEvent.get());
    pSwitch->SetChild(0, Number(1.0f, pSwitch));
    gcDoSwitchCase* pCase = Case({1.0f}, 0, pSwitch);
    // The helper has put a test statement into the body. It is removed so that the break can come
    // first, with statement 1 behind it as the one that must not run.
    pCase->GetBody().DeleteExpressions();
    auto* pBreak = Make<gcDoBreak>(pCase);
    pBreak->SetNext(Statement(1, pCase));
    pCase->GetBody().SetFirst(pBreak);
    pSwitch->GetCases().SetFirst(pCase);
    pSwitch->SetNext(Statement(2, pEvent.get()));
    pEvent->GetActions().SetFirst(pSwitch);
    gcEventStackData data;
    pEvent->Run(nullptr, data);
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 1); // statement 2 only
    // No flag is left in the frame data, so the break ends at the switch and does not cut off the
    // event's own list.
    EXPECT_EQ(data.m_nFlags, 0u);
}

TEST_F(ControlFlowTest, IfRunsOneBranchAndWithoutAConditionNeither)
{
    auto pIf = Own(Make<gcDoEvaluation>());
    pIf->GetThen().SetFirst(Statement(1, pIf.get()));
    pIf->GetElse().SetFirst(Statement(2, pIf.get()));
    TestFrame frame;
    // The if gives back the frame's result as it stands. 6.0 is neither 0.0 nor 1.0, so it cannot
    // be mistaken for a truth value.
    frame.m_data.m_fResult = 6.0f;
    for (float f : {1.0f, 0.0f, __builtin_nanf("")}) {
        pIf->SetChild(0, Number(f, pIf.get()));
        gcTestStatement::s_nEvaluations = 0;
        EXPECT_EQ(pIf->Evaluate(), 6.0f);
        EXPECT_EQ(gcTestStatement::s_nEvaluations, 1);
        // Empties the position before the next round fills it. After the last round it leaves the
        // if without a condition, which is what the check below needs.
        ReplaceChild(*pIf, 0, nullptr);
    }
    gcTestStatement::s_nEvaluations = 0;
    EXPECT_EQ(pIf->Evaluate(), 6.0f);
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 0);
}

TEST_F(ControlFlowTest, StatementsUsingTheFrameDoNothingOutsideARun)
{
    auto pBreak = Own(Make<gcDoBreak>());
    auto pReturn = Own(Make<gcDoReturn>());
    pReturn->SetChild(0, Number(3.0f, pReturn.get()));
    auto pSwitch = Own(Make<gcDoSwitch>());
    pSwitch->SetChild(0, Number(3.0f, pSwitch.get()));
    pSwitch->GetDefault().SetFirst(Statement(1, pSwitch.get()));
    // States the precondition: without a TestFrame no stack item is current. The switch then does
    // not even run its default list, though its condition has a value.
    EXPECT_EQ(gcEvent::gcStack::s_pCurStackItem, nullptr);
    EXPECT_EQ(pBreak->Evaluate(), 0.0f);
    EXPECT_EQ(pReturn->Evaluate(), 0.0f);
    EXPECT_EQ(pSwitch->Evaluate(), 0.0f);
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 0);
}

TEST_F(ControlFlowTest, RenderingOfKeywordsCasesAndElseIf)
{
    auto pIf = Own(Make<gcDoEvaluation>());
    pIf->SetChild(0, Number(1.0f, pIf.get()));
    auto* pInner = Make<gcDoEvaluation>(pIf.get());
    pInner->SetChild(0, Number(2.0f, pInner));
    pIf->GetElse().SetFirst(pInner);
    EXPECT_EQ(Text(*pIf), "if( 1.000 )");
    EXPECT_EQ(Text(*pInner), "else if( 2.000 )");
    // An if reads as "else if" while it is the sole statement of the else list. With a statement
    // behind it that form would no longer cover the list, and the text goes back to a plain "if".
    pInner->SetNext(Statement(1, pIf.get()));
    EXPECT_EQ(Text(*pInner), "if( 2.000 )");

    auto pCase = Own(Case({1.0f, std::nullopt, 3.0f}, 0, nullptr));
    EXPECT_EQ(Text(*pCase), "case 1.000, 3.000:");
    pCase->SetDisabled(true);
    EXPECT_EQ(Text(*pCase), "// case 1.000, 3.000:");
    auto pReturn = Own(Make<gcDoReturn>());
    pReturn->SetChild(0, Number(4.0f, pReturn.get()));
    EXPECT_EQ(Text(*pReturn), "return 4.000");
    auto pBreak = Own(Make<gcDoBreak>());
    EXPECT_EQ(Text(*pBreak), "break");
    auto pWhile = Own(Make<gcDoWhile>());
    EXPECT_EQ(Text(*pWhile), "while( )");
}

TEST_F(ControlFlowTest, StatementsRoundTripWithTheirChildrenAndLists)
{
    auto pSwitch = Own(Make<gcDoSwitch>());
    pSwitch->SetChild(0, Number(2.0f, pSwitch.get()));
    gcDoSwitchCase* pCase = Case({1.0f, 2.0f}, 1, pSwitch.get());
    pSwitch->GetCases().SetFirst(pCase);
    pSwitch->GetDefault().SetFirst(Statement(3, pSwitch.get()));
    auto pRead = Own(Make<gcDoSwitch>());
    EXPECT_TRUE(RoundTrip(*pSwitch, *pRead));
    EXPECT_EQ(Text(*pRead), "switch( 2.000 )");
    ASSERT_NE(pRead->GetBranch(0), nullptr);
    EXPECT_EQ(Text(*pRead->GetBranch(0)), "case 1.000, 2.000:");
    // Branches are numbered through the cases first and then the default list, so with one case
    // the default statement is branch 1. Its owner has to be the switch that was read into.
    ASSERT_NE(pRead->GetBranch(1), nullptr);
    EXPECT_EQ(pRead->GetBranch(1)->GetOwner(), pRead.get());

    auto pCopy = Own(static_cast<gcDoSwitch*>(pSwitch->Copy(&m_pool, nullptr)));
    ASSERT_NE(pCopy, nullptr);
    // The copy has a case object of its own. Its condition 2.0 equals the second value of the
    // copied case, hence the 1.0 below.
    EXPECT_NE(pCopy->GetBranch(0), pSwitch->GetBranch(0));
    EXPECT_EQ(Text(*pCopy->GetBranch(0)), "case 1.000, 2.000:");
    TestFrame frame;
    EXPECT_EQ(pCopy->Evaluate(), 1.0f);
}

TEST_F(ControlFlowTest, TheReferenceWalkVisitsChildrenAndBranchStatementsWithTheirHolder)
{
    auto pEvent = Own(Make<gcEvent>());
    auto* pIf = Make<gcDoEvaluation>(pEvent.get());
    gcValue* pCondition = Number(1.0f, pIf);
    pIf->SetChild(0, pCondition);
    gcTestStatement* pThen = Statement(1, pIf);
    pIf->GetThen().SetFirst(pThen);
    gcTestStatement* pElse = Statement(2, pIf);
    pIf->GetElse().SetFirst(pElse);
    pEvent->GetActions().SetFirst(pIf);
    std::vector<std::pair<cBase*, cBase*>> visits;
    pEvent->VisitReferences(
        0, nullptr,
        [](cBase* pFrom, cBase* pObject, void* pData) {
            static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pObject);
        },
        &visits, 0);
    // The order is parent before child, condition before branches, then before else. The root has
    // no holder, and a branch statement names the if as its holder, not the list it is in.
    std::vector<std::pair<cBase*, cBase*>> const expected = {
        {nullptr, pEvent.get()}, {pEvent.get(), pIf}, {pIf, pCondition}, {pIf, pThen}, {pIf, pElse}};
    EXPECT_EQ(visits, expected);
}
