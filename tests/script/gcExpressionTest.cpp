/*
 * Checks the building blocks of scripts: chains of statements, the disabled flag, literals, value
 * slots and the bounded text buffer. File tests write a block, often a deliberately wrong one, and
 * read it back into an object that already holds something, so that both replaced and untouched
 * state can be told apart. Run tests append numbered statements to an event and compare a static
 * evaluation count with the expected one. That count and the switch that enables events are static
 * and outlive a run, so tests that loop over cases set them again for each case.
 */
#include "script/gcExpression.h"

#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "script/gcEvent.h"
#include "script/gcLValue.h"
#include "script/values/gcValue.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A holder of one list, as events and compound statements embed theirs.
class ListHolder {
public:
    // The owner handed to the list is the one its members are expected to have after a read.
    explicit ListHolder(cBase* pOwner) : m_list(pOwner) {}
    gcExpressionList m_list;
};

// The numbers of a chain's test statements, in order.
std::vector<int> Numbers(gcExpressionList const& list)
{
    // The cast is unchecked, so the chain must consist of gcTestStatement nodes.
    std::vector<int> numbers;
    for (gcExpression const* p = list.GetFirst(); p; p = p->GetNext())
        numbers.push_back(static_cast<gcTestStatement const*>(p)->m_nNumber);
    return numbers;
}

using gcExpressionListTest = ScriptTest;
using gcActionTest = ScriptTest;
using gcValueTest = ScriptTest;

} // namespace

TEST_F(gcExpressionListTest, MembersThatGiveNothingOrAreNoStatementsAreDroppedAndTheirNeighboursLinked)
{
    auto pOwner = Own(Make<gcTestStatement>());
    // Three lists, each of statements 1 and 3 with something between them
    // that gives nothing: a type without a creation function (106), a value
    // where a statement belongs, and an empty member.
    auto writeMiddle = [&](cWriteBlock& block, int nCase) {
        // Case 0 writes the type number and an empty block by hand, since no object of a type
        // without a creation function can be made for WriteBase. The block closes at the end of
        // this branch, before the next member is written.
        if (nCase == 0) {
            block.Write(106u);
            cWriteBlock expression(block.GetFile(), 1);
        } else if (nCase == 1) {
            auto pNumber = Own(Number(2.0f));
            block.WriteBase(pNumber.get());
        } else {
            block.WriteBase(nullptr);
        }
    };
    for (int nCase = 0; nCase < 3; ++nCase) {
        SCOPED_TRACE(nCase);
        auto pFirst = Own(Statement(1));
        auto pThird = Own(Statement(3));
        WriteMarkedFile("list.bin", [&](cFile& file) {
            // Two nested blocks: Read is given the outer one and opens the list's own block inside
            // it.
            cWriteBlock outer(file, 1);
            cWriteBlock block(file, 1);
            // The count covers the members stored, not those that survive the read, so it is 3
            // although two statements are expected.
            block.Write(3);
            block.WriteBase(pFirst.get());
            writeMiddle(block, nCase);
            block.WriteBase(pThird.get());
        });
        ListHolder holder(pOwner.get());
        AppendStatement(holder.m_list, Statement(7, pOwner.get())); // replaced by the read
        ReadBeforeMarker("list.bin", [&](cFile& file) {
            cReadBlock outer(file, 1, true);
            holder.m_list.Read(outer);
            return true;
        });
        EXPECT_EQ(Numbers(holder.m_list), (std::vector<int>{1, 3}));
        // The statements were written without the owner, so finding it here means that the read
        // set it.
        for (gcExpression const* p = holder.m_list.GetFirst(); p; p = p->GetNext())
            EXPECT_EQ(p->GetOwner(), pOwner.get());
    }
}

TEST_F(gcExpressionListTest, ACountBeyondTheBlockFailsTheReadAndReadsNothing)
{
    // A null owner is enough, as no member is ever created.
    ListHolder holder(nullptr);
    WriteMarkedFile("count2.bin", [&](cFile& out) {
        cWriteBlock outer(out, 1);
        cWriteBlock block(out, 1);
        // The block ends right after the count, so a thousand members cannot possibly follow.
        block.Write(1000);
    });
    ReadBeforeMarker("count2.bin", [&](cFile& in) {
        cReadBlock outer(in, 1, true);
        holder.m_list.Read(outer);
        EXPECT_TRUE(in.HasFailed());
        return true;
    });
    EXPECT_EQ(holder.m_list.GetFirst(), nullptr);
}

TEST_F(gcExpressionListTest, WritesReadsAndCopiesChainsWithTheirDisabledFlags)
{
    auto pOwner = Own(Make<gcTestStatement>());
    ListHolder source(pOwner.get());
    for (int n : {1, 2, 3})
        AppendStatement(source.m_list, Statement(n, pOwner.get()));
    // The middle one of three is disabled, so a flag that lands on the wrong neighbour shows up in
    // the comparison below.
    static_cast<gcAction*>(source.m_list.GetFirst()->GetNext())->SetDisabled(true);

    // The empty list goes through the same steps, covering a count of zero and a copy from a null
    // head.
    ListHolder empty(pOwner.get());
    for (ListHolder* pSource : {&source, &empty}) {
        WriteMarkedFile("list.bin", [&](cFile& file) {
            cWriteBlock outer(file, 1);
            pSource->m_list.Write(outer);
        });
        ListHolder read(pOwner.get());
        ReadBeforeMarker("list.bin", [&](cFile& file) {
            cReadBlock outer(file, 1, true);
            read.m_list.Read(outer);
            return true;
        });
        ListHolder copy(pOwner.get());
        // Assignment has to duplicate the chain, with the flags, rather than share its nodes.
        copy.m_list = pSource->m_list;
        for (ListHolder* pResult : {&read, &copy}) {
            EXPECT_EQ(Numbers(pResult->m_list), Numbers(pSource->m_list));
            std::vector<bool> disabled;
            for (gcExpression const* p = pResult->m_list.GetFirst(); p; p = p->GetNext())
                disabled.push_back(static_cast<gcAction const*>(p)->IsDisabled());
            // Skipped for the empty list: it has no flags to compare, and both heads are null, so
            // the check for distinct nodes would fail.
            if (pSource == &source) {
                EXPECT_EQ(disabled, (std::vector<bool>{false, true, false}));
                EXPECT_NE(pResult->m_list.GetFirst(), source.m_list.GetFirst());
            }
        }
    }
}

TEST_F(gcExpressionListTest, ARunSkipsDisabledStatementsAndRunsOnlyWithEventsEnabledExactlyOnce)
{
    auto pEvent = Own(Make<gcEvent>());
    for (int n : {1, 2, 3})
        AppendStatement(pEvent->GetActions(), Statement(n, pEvent.get()));
    static_cast<gcAction*>(pEvent->GetActions().GetFirst()->GetNext())->SetDisabled(true);

    struct Case {
        int nEnable;
        int nEvaluations;
    };
    // The switch is tested against exactly 1, not for being non-zero: 2 runs nothing, just as 0
    // does. With 1, two of the three statements run because the middle one is disabled.
    for (Case c : {Case{0, 0}, Case{2, 0}, Case{1, 2}}) {
        SCOPED_TRACE(c.nEnable);
        gcTestStatement::s_nEvaluations = 0;
        gcEvent::s_nEnableEvents = c.nEnable;
        gcEventStackData data;
        // No statement here returns a value, so Run hands back the result preset in the data, even
        // when events are switched off.
        data.m_fResult = 4.0f;
        EXPECT_EQ(pEvent->Run(nullptr, data), 4.0f);
        // Put back before the checks, as the switch is static and would otherwise stay changed for
        // whatever runs next.
        gcEvent::s_nEnableEvents = 1;
        EXPECT_EQ(gcTestStatement::s_nEvaluations, c.nEvaluations);
        EXPECT_EQ(gcEvent::gcStack::s_pCurStackItem, nullptr);
    }
}

TEST_F(gcExpressionListTest, AnEventRunningItselfStopsAtTheBoundOfNestedRuns)
{
    auto pEvent = Own(Make<gcEvent>());
    gcTestStatement* pStatement = Statement(1, pEvent.get());
    // The statement runs its own event, so without a bound the recursion would not end.
    pStatement->m_pRunEvent = pEvent.get();
    pEvent->GetActions().SetFirst(pStatement);
    gcEventStackData data;
    pEvent->Run(nullptr, data);
    // Each level starts exactly one statement, so the number of evaluations equals the nesting
    // bound.
    EXPECT_EQ(gcTestStatement::s_nEvaluations, gcEvent::s_nMaxRunDepth);
    // Depth and current item must be unwound completely, or a later run would start with part of
    // the bound used up.
    EXPECT_EQ(gcEvent::gcStack::s_nDepth, 0);
    EXPECT_EQ(gcEvent::gcStack::s_pCurStackItem, nullptr);
}

TEST_F(gcExpressionListTest, AnEventRunningItselfTwiceStopsAtTheRunsStatementBudget)
{
    // Each run starts two statements that each run the event again: 2^101
    // statements within the nesting bound, where the budget ends the run.
    auto pEvent = Own(Make<gcEvent>());
    for (int n : {1, 2}) {
        gcTestStatement* pStatement = Statement(n, pEvent.get());
        pStatement->m_pRunEvent = pEvent.get();
        AppendStatement(pEvent->GetActions(), pStatement);
    }
    // Every statement started is a test statement: the count is the budget,
    // and a later run is given the whole budget again.
    for (int nRun = 1; nRun <= 2; ++nRun) {
        SCOPED_TRACE(nRun);
        // Statics from the first pass would add to the second; cleared, each pass can be compared
        // with the full budget.
        gcTestStatement::s_nEvaluations = 0;
        gcTestStatement::s_ran.clear();
        gcEventStackData data;
        pEvent->Run(nullptr, data);
        EXPECT_EQ(gcTestStatement::s_nEvaluations, gcEvent::s_nRunStatementBudget);
        EXPECT_EQ(gcEvent::gcStack::s_nDepth, 0);
        EXPECT_EQ(gcEvent::gcStack::s_pCurStackItem, nullptr);
    }
}

TEST_F(gcActionTest, TheDisabledFlagRoundTripsAndRendersAsAComment)
{
    auto pStatement = Own(Statement(5));
    pStatement->SetDisabled(true);
    EXPECT_EQ(Text(*pStatement), "// s5");
    EXPECT_EQ(pStatement->GetTextColor(), 0xFF808080u);

    // Starts enabled and with number 0, so the flag and the 5 checked below can only come from the
    // file.
    auto pRead = Own(Statement(0));
    EXPECT_TRUE(RoundTrip(*pStatement, *pRead));
    EXPECT_TRUE(pRead->IsDisabled());
    EXPECT_EQ(pRead->m_nNumber, 5);
    // The same target is read again while it is disabled, so the stored false has to overwrite a
    // true.
    pStatement->SetDisabled(false);
    EXPECT_TRUE(RoundTrip(*pStatement, *pRead));
    EXPECT_FALSE(pRead->IsDisabled());
    EXPECT_EQ(pRead->GetTextColor(), 0xFF000000u);
}

TEST_F(gcActionTest, AssignmentCopiesTheFlagBitsOnlyAndSetNextKeepsThem)
{
    auto pSource = Own(Statement(1));
    auto pTarget = Own(Statement(2));
    auto pLink = Own(Statement(3));
    pSource->SetDisabled(true);
    pTarget->SetNext(pLink.get());
    // The cast selects the assignment of gcAction rather than that of the test statement. The
    // source has no next statement, so a plain copy of the link would have lost pLink.
    static_cast<gcAction&>(*pTarget) = *pSource;
    EXPECT_TRUE(pTarget->IsDisabled());
    EXPECT_EQ(pTarget->GetNext(), pLink.get());
    // Changing the link, here to null, must not disturb the flag.
    pTarget->SetNext(nullptr);
    EXPECT_TRUE(pTarget->IsDisabled());
    EXPECT_EQ(pTarget->GetNext(), nullptr);
}

TEST_F(gcActionTest, OtherBlockVersionsAreSkippedWithFalse)
{
    for (unsigned int nVersion : {2u, 4u}) {
        SCOPED_TRACE(nVersion);
        WriteMarkedFile("action.bin", [&](cFile& file) {
            cWriteBlock block(file, nVersion);
            cWriteBlock expression(file, 1);
            // Closed explicitly so that the flag lands in the outer block, after the inner one,
            // and not inside it.
            expression.End();
            // The flag is stored as true, so a reader that took it despite the version would leave
            // the statement disabled.
            block.Write(true);
        });
        auto pStatement = Own(Statement(0));
        // The qualified call runs the read of gcAction alone, which is why the file holds no data
        // of the derived statement.
        EXPECT_FALSE(
            ReadBeforeMarker("action.bin", [&](cFile& file) { return pStatement->gcAction::Read(file, &m_pool); }));
        EXPECT_FALSE(pStatement->IsDisabled());
    }
}

TEST_F(gcValueTest, LiteralsRenderWithThreeDecimalsAndEvaluateAsStored)
{
    struct Case {
        float fValue;
        char const* pText;
    };
    // The float nearest to 0.0005 lies slightly above it, so three decimals round up to 0.001.
    for (Case c : {Case{1.0f, "1.000"}, Case{-0.5f, "-0.500"}, Case{0.0005f, "0.001"}}) {
        auto pNumber = Own(Number(c.fValue));
        EXPECT_EQ(Text(*pNumber), c.pText);
    }
    for (float f : {-0.0f, std::numeric_limits<float>::infinity(), 2.5f}) {
        auto pNumber = Own(Number(f));
        auto pRead = Own(Number(0.0f));
        EXPECT_TRUE(RoundTrip(*pNumber, *pRead));
        // Needed besides the equality below, because -0.0f == 0.0f holds and would hide a lost
        // sign.
        EXPECT_EQ(std::signbit(pRead->Evaluate()), std::signbit(f));
        EXPECT_EQ(pRead->Evaluate(), f);
    }
}

TEST_F(gcValueTest, ALiteralBlockOfAnotherVersionIsRefusedAndTheValueKept)
{
    WriteMarkedFile("number.bin", [&](cFile& file) {
        cWriteBlock block(file, 2);
        // A payload other than the 3 already held, so a value taken from the refused block would
        // be noticed.
        block.Write(9.0f);
    });
    auto pNumber = Own(Number(3.0f));
    EXPECT_FALSE(ReadMarkedFile(*pNumber, "number.bin", &m_pool));
    EXPECT_EQ(pNumber->Evaluate(), 3.0f);
}

TEST_F(gcValueTest, ADesiredValueHoldsOnlyValues)
{
    auto pOwner = Own(Statement(0));
    gcDesiredValue slot(pOwner.get());
    // An empty slot counts as zero, and its text is a bare "0", unlike the "0.000" form of a
    // literal.
    EXPECT_EQ(slot.Evaluate(), 0.0f);
    char text[gcExpression::s_nTextCapacity] = {};
    slot.GetText(text);
    EXPECT_STREQ(text, "0");

    // Writes pMember as the sole content of a slot's block and reads that into the given slot.
    auto readInto = [&](gcDesiredValue& into, cBase const* pMember) {
        WriteMarkedFile("slot.bin", [&](cFile& file) {
            cWriteBlock outer(file, 1);
            cWriteBlock block(file, 1);
            block.WriteBase(pMember);
        });
        ReadBeforeMarker("slot.bin", [&](cFile& file) {
            cReadBlock outer(file, 1, true);
            into.Read(outer);
            return true;
        });
    };
    // A number fills the slot; the same class again is read in place.
    auto pSeven = Own(Number(7.0f));
    readInto(slot, pSeven.get());
    ASSERT_NE(slot.Get(), nullptr);
    // Remembered to show that the second number is read into this very object and no new one takes
    // its place.
    gcValue* pHeld = slot.Get();
    EXPECT_EQ(pHeld->GetOwner(), pOwner.get());
    auto pEight = Own(Number(8.0f));
    readInto(slot, pEight.get());
    EXPECT_EQ(slot.Get(), pHeld);
    EXPECT_EQ(slot.Evaluate(), 8.0f);
    // A statement where a value belongs is deleted: the slot reads empty.
    auto pStatement = Own(Statement(4));
    // The slot still holds 8 at this point, so the rejected member also costs it the old value.
    readInto(slot, pStatement.get());
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 0);
    EXPECT_EQ(slot.GetOwner(), pOwner.get());

    // Copying an empty slot onto a full one empties it.
    gcDesiredValue full(pOwner.get());
    full.Set(Number(1.0f, pOwner.get()));
    full = slot;
    EXPECT_EQ(full.Get(), nullptr);
    slot.Set(Number(2.0f, pOwner.get()));
    // The copy gets a value object of its own: another address, the same result.
    full = slot;
    ASSERT_NE(full.Get(), nullptr);
    EXPECT_NE(full.Get(), slot.Get());
    EXPECT_EQ(full.Evaluate(), 2.0f);
}

TEST_F(gcValueTest, TheBaseStringSetPassesAtMost4095Characters)
{
    auto pSource = Own(Make<gcTestStringLValue>());
    auto pTarget = Own(Make<gcTestStringLValue>());
    // Longer than the limit, so the cut is visible: 905 characters are dropped.
    pSource->m_text.assign(5000, u'a');
    // Qualified to reach the base implementation instead of the override in the test class.
    pTarget->gcStringLValue::Set(pSource.get());
    EXPECT_EQ(pTarget->m_text.size(), 4095u);
    gcStringKey key;
    // A non-default handle, so the base Get must reset the key to pass; leaving it alone would
    // fail.
    key.m_handle.m_nHandle = 5;
    pSource->gcStringValue::Get(&key);
    EXPECT_EQ(key, gcStringKey{});
}

TEST(gcExpressionText, AppendsStayInsideTheTextCapacity)
{
    // The sixteen bytes beyond the capacity keep their 'x' unless an append runs over. The first
    // byte is cleared because appending needs a terminated string to start from.
    std::vector<char> buffer(gcExpression::s_nTextCapacity + 16, 'x');
    buffer[0] = '\0';
    std::string const chunk(1000, 'a');
    for (int i = 0; i < 5; ++i)
        gcExpression::AppendText(buffer.data(), chunk.c_str());
    // With this formatted append, 6000 characters have been offered; what stays is the capacity
    // less one, for the terminator.
    gcExpression::AppendTextF(buffer.data(), "%s", chunk.c_str());
    EXPECT_EQ(std::string(buffer.data()).size(), size_t(gcExpression::s_nTextCapacity - 1));
    EXPECT_EQ(buffer[gcExpression::s_nTextCapacity], 'x');
}
