// The Store and statistics-tracking actions: their stored forms through
// the family checks, nothing evaluated without the service, the Store's
// name cut to 63 characters and its numbers passed as they are (the second
// evaluated first), and the statistics service's calls with their signed
// and unsigned answers.
#include "actions/gcDoStoreOp.h"

#include "core/cRand.h"
#include "script/values/gcValRandomNumber.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/net/LobbyDouble.h"
#include "tests/fixtures/script/StringFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

} // namespace

// Both rows set every value and text, though the second action's op shows only its first number.
// The row therefore also checks that unused operands stay out of the text.
TEST_F(ActionFamilyTest, StoreAndStatisticsOperations)
{
    CheckFamily({
        {"gcDoStoreOp", 0, 11, "Store.?\?\?( ?\?\?, 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<gcDoStoreOp&>(base);
             // Op 1 takes the name and both numbers, so all three show in the second text; the
             // fresh action's text has room for one number only.
             a.m_nOp = 1;
             a.m_first.Set(test.Literal(1.0f, a));
             a.m_second.Set(test.Literal(2.0f, a));
             a.m_pName.Set(gcTestStringLValue::New(test.Pool(), &a));
         },
         "Store.?\?\?( text, 1.000, 2.000 )", 2},
        {"gcDoStatsTrackingOp", 128, 11, "StatsTracking.?\?\?(  )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<gcDoStatsTrackingOp&>(base);
             a.m_nOp = gcDoStatsTrackingOp::StatsQueryOn;
             a.m_first.Set(test.Literal(1.0f, a));
             a.m_second.Set(test.Literal(2.0f, a));
             a.m_pFirstText.Set(gcTestStringLValue::New(test.Pool(), &a));
             a.m_pSecondText.Set(gcTestStringLValue::New(test.Pool(), &a));
         },
         "StatsTracking.?\?\?( 1.000 )", 2},
    });
}

TEST_F(ActionFamilyTest, TheStoreTextShowsWhatItsOpTakes)
{
    Owned<gcDoStoreOp> const p(static_cast<gcDoStoreOp*>(gcDoStoreOp::New(&m_pool, nullptr)));
    // The op alone decides which operands appear: 2 takes just the name, 4 takes nothing and 1
    // takes the name and two numbers. An unset name shows as question marks and an unset number as
    // 0.
    for (auto const& [nOp, pText] : {std::pair{2, "Store.?\?\?( ?\?\? )"}, std::pair{4, "Store.?\?\?(  )"},
                                     std::pair{1, "Store.?\?\?( ?\?\?, 0, 0 )"}}) {
        p->m_nOp = nOp;
        EXPECT_EQ(Text(*p), pText);
    }
}

namespace {

class StoreOpTest : public StringTest {
protected:
    // Works for both action classes because each has an m_nOp. The action is created without a
    // parent, and the returned Owned must outlive the values attached to it.
    template <class A>
    Owned<A> New(int32_t nOp)
    {
        Owned<A> p(static_cast<A*>(A::New(&m_pool, nullptr)));
        p->m_nOp = nOp;
        return p;
    }
    gcTestLiteral* Counted(cBase& owner) { return static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &owner)); }

    // Neither double answers until a test calls its Install, which is how the first test below
    // gets a missing service.
    LobbyDouble m_lobby;
    StatsTrackingDouble m_stats;
};

} // namespace

TEST_F(StoreOpTest, WithoutTheServiceNothingIsEvaluated)
{
    // Ops 0 and 1 are the Store ops that read numbers, so only they could show a stray evaluation.
    for (int32_t nOp : {0, 1}) {
        auto p = New<gcDoStoreOp>(nOp);
        auto* pFirst = Counted(*p);
        auto* pSecond = Counted(*p);
        p->m_first.Set(pFirst);
        p->m_second.Set(pSecond);
        EXPECT_EQ(p->Evaluate(), 0.0f);
        EXPECT_EQ(pFirst->m_nEvaluations + pSecond->m_nEvaluations, 0);
    }
    // Ops 7 to 9 read the first number. The unknown op 42 also gives 0.0 here, while with the
    // service installed an unknown op gives 1.0, so the service is checked before the op.
    for (int32_t nOp : {7, 8, 9, 42}) {
        auto p = New<gcDoStatsTrackingOp>(nOp);
        auto* pFirst = Counted(*p);
        p->m_first.Set(pFirst);
        EXPECT_EQ(p->Evaluate(), 0.0f);
        EXPECT_EQ(pFirst->m_nEvaluations, 0);
    }
}

TEST_F(StoreOpTest, StoreCommandsTakeTheNameCutTo63Characters)
{
    m_lobby.Install();
    std::u16string const longName(70, u'n');
    std::string const cut(63, 'n');
    struct Case {
        int32_t nOp;
        std::string call;
    };
    // The 70-character name arrives as 63. Op 0 passes its number as an integer truncated toward
    // zero, -2.75 to -2, while op 1 passes both numbers with their fractions.
    Case const cases[] = {
        {0, "StoreCommand0(" + cut + ",-2)"},
        {1, "StoreCommand1(" + cut + ",-2.75,0.25)"},
        {2, "StoreCommand2(" + cut + ")"},
        {3, "StoreCommand3(" + cut + ")"},
        {4, "StoreCommand4()"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nOp);
        // The whole call list is compared, so calls left from the previous case would fail this
        // one.
        m_lobby.m_calls.clear();
        auto p = New<gcDoStoreOp>(c.nOp);
        p->m_pName.Set(TextValue(longName.c_str(), p.get()));
        p->m_first.Set(Number(-2.75f, p.get()));
        p->m_second.Set(Number(0.25f, p.get()));
        // A Store command gives 0.0 even when the service was called, the same as without a
        // service, so only the recorded call shows that it ran.
        EXPECT_EQ(p->Evaluate(), 0.0f);
        EXPECT_EQ(m_lobby.m_calls, (Calls{c.call}));
    }
    m_lobby.m_calls.clear();
    EXPECT_EQ(New<gcDoStoreOp>(0)->Evaluate(), 0.0f);
    EXPECT_EQ(m_lobby.m_calls, (Calls{"StoreCommand0(,0)"})) << "no name: the empty text";
    m_lobby.m_calls.clear();
    // The first code past the known commands makes no call, even with the service installed.
    New<gcDoStoreOp>(5)->Evaluate();
    EXPECT_TRUE(m_lobby.m_calls.empty());
}

TEST_F(StoreOpTest, StoreCommand1EvaluatesTheSecondValueFirst)
{
    m_lobby.Install();
    auto p = New<gcDoStoreOp>(1);
    // Both operands draw from the same range, 0 to 1, so their values differ only by their turn in
    // the random sequence.
    auto const draw = [&] {
        auto* pValue = static_cast<gcValRandomNumber*>(gcValRandomNumber::New(&m_pool, p.get()));
        pValue->GetFirst().Set(Number(0.0f, pValue));
        pValue->GetSecond().Set(Number(1.0f, pValue));
        return pValue;
    };
    p->m_first.Set(draw());
    p->m_second.Set(draw());
    cSetRandomSeed(99, 0);
    // Evaluating one operand twice gives the first two draws after the seed, whichever operand
    // takes them later.
    float const f1 = p->m_first.Evaluate();
    float const f2 = p->m_first.Evaluate();
    // With equal draws either order of evaluation would pass, so the test stops here instead.
    ASSERT_NE(f1, f2);
    // The same seed replays the same two draws. The second operand is evaluated first and gets f1,
    // leaving f2 for the first, so the call lists f2 before f1.
    cSetRandomSeed(99, 0);
    p->Evaluate();
    char expected[64];
    std::snprintf(expected, sizeof expected, "StoreCommand1(,%g,%g)", static_cast<double>(f2), static_cast<double>(f1));
    EXPECT_EQ(m_lobby.m_calls, (Calls{expected}));
}

TEST_F(StoreOpTest, StatisticsCallsAndTheirAnswers)
{
    m_stats.Install();
    m_stats.m_nSignedAnswer = -1;
    std::u16string const longText(45, u't');
    std::string const cut(39, 't');
    struct Case {
        int32_t nOp;
        std::string call;
        float fResult;
    };
    // Texts of 45 characters are cut to 39, and -3.9 is truncated to -3. Ops 3 and 4 share one
    // call with true or false, as 7 and 9 share the query. Op 6 returns its answer signed, -1,
    // while the queries return theirs unsigned; 4294967295 has no exact float, so both sides of
    // the comparison round to 4294967296.
    Case const cases[] = {
        {0, "StatsCommand0(" + cut + "," + cut + ")", 1.0f},
        {1, "StatsCommand1()", 1.0f},
        {2, "StatsCommand2()", 1.0f},
        {3, "StatsCommand3(true)", 1.0f},
        {4, "StatsCommand3(false)", 1.0f},
        {5, "StatsCommand5()", 1.0f},
        {6, "StatsCommand6()", -1.0f},
        {7, "StatsQuery(-3,false)", 4294967295.0f},
        {8, "StatsCommand8(-3)", 1.0f},
        {9, "StatsQuery(-3,true)", 4294967295.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nOp);
        m_stats.m_calls.clear();
        auto p = New<gcDoStatsTrackingOp>(c.nOp);
        p->m_pFirstText.Set(TextValue(longText.c_str(), p.get()));
        p->m_pSecondText.Set(TextValue(longText.c_str(), p.get()));
        p->m_first.Set(Number(-3.9f, p.get()));
        EXPECT_EQ(p->Evaluate(), c.fResult);
        EXPECT_EQ(m_stats.m_calls, (Calls{c.call}));
    }
    // Missing texts are empty; a code outside 0 to 9 calls nothing and
    // gives 1.0.
    m_stats.m_calls.clear();
    // Without texts the call is still made, with two empty strings.
    New<gcDoStatsTrackingOp>(0)->Evaluate();
    EXPECT_EQ(m_stats.m_calls, (Calls{"StatsCommand0(,)"}));
    // -1 and 10 lie just outside the known codes, so they check both ends of the range.
    for (int32_t nOp : {10, -1, 1000}) {
        m_stats.m_calls.clear();
        EXPECT_EQ(New<gcDoStatsTrackingOp>(nOp)->Evaluate(), 1.0f);
        EXPECT_TRUE(m_stats.m_calls.empty());
    }
}
