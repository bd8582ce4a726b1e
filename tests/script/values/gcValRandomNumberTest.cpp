/*
 * Checks the random number value by drawing from it many times and testing where the results fall,
 * with whole and real results, in range mode (1) and tolerance mode (2). The fixture reseeds the
 * generator and builds values whose operands count their evaluations. Comparing the generator's
 * counter before and after an evaluation shows whether it used up a draw. The last test covers the
 * text form and a write and read of the block.
 */
#include "script/values/gcValRandomNumber.h"

#include "core/cRand.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class gcValRandomNumberTest : public ScriptTest {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts from the same seed and
    // its draws do not depend on which tests ran before.
    gcValRandomNumberTest() { cSetRandomSeed(12345, 0); }

    // Both operands are gcTestLiterals owned by the value; the casts to gcTestLiteral further down
    // rely on that.
    Owned<gcValRandomNumber> Random(int nMode, float a, float b, bool bWhole)
    {
        auto p = Own(Make<gcValRandomNumber>());
        p->SetMode(nMode);
        p->SetWhole(bWhole);
        p->GetFirst().Set(Counted(a, p.get()));
        p->GetSecond().Set(Counted(b, p.get()));
        return p;
    }
    gcTestLiteral* Counted(float f, cBase* pOwner)
    {
        auto* p = Make<gcTestLiteral>(pOwner);
        p->m_fValue = f;
        return p;
    }
    // Only differences between two calls matter: one draw raises the counter by 1.
    static unsigned int Draws()
    {
        unsigned int nSeed = 0;
        unsigned int nCounter = 0;
        cGetRandomSeed(&nSeed, &nCounter);
        return nCounter;
    }
};

} // namespace

TEST_F(gcValRandomNumberTest, WholeRangesAreUniformAndReversedOnesGiveTheUpperBound)
{
    struct Row {
        int nMode;
        float a, b;
        int nLow, nHigh;
    };
    // Bounds are cut toward zero, so 2.7 to 5.9 gives 2 to 5 and -2.5 gives -2, not -3. Tolerance
    // mode spans a - b to a + b: 10 and 2 give 8 to 12. The last row spans the whole int range.
    Row const rows[] = {
        {1, 1.0f, 6.0f, 1, 6},
        {1, 2.7f, 5.9f, 2, 5},
        {1, -2.5f, 2.5f, -2, 2},
        {1, 5.0f, 2.0f, 2, 2},
        {2, 10.0f, 2.0f, 8, 12},
        {2, 10.0f, 0.0f, 10, 10},
        {1, -2147483648.0f, 2147483648.0f, -2147483647 - 1, 2147483647},
    };
    int const nDraws = 6000;
    for (Row const& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.a << " " << row.b);
        auto p = Random(row.nMode, row.a, row.b, true);
        std::map<int, int> counts;
        for (int i = 0; i < nDraws; ++i) {
            float const f = p->Evaluate();
            // The cast goes through int64_t because 2147483647 as a float rounds up to
            // 2147483648.0, which an int cannot hold.
            ASSERT_EQ(f, static_cast<float>(static_cast<int64_t>(f)));
            ASSERT_GE(f, static_cast<float>(row.nLow));
            ASSERT_LE(f, static_cast<float>(row.nHigh));
            ++counts[static_cast<int>(f)];
        }
        // The last row has 4294967296 values, too many for an int.
        int64_t const nValues = int64_t{row.nHigh} - row.nLow + 1;
        // Only small ranges get enough draws per value to judge uniformity. With 1 to 6, each
        // value is expected 1000 times and may be off by 200.
        if (nValues <= 6) {
            EXPECT_EQ(static_cast<int64_t>(counts.size()), nValues);
            for (auto const& [n, c] : counts)
                EXPECT_NEAR(c, nDraws / nValues, nDraws / nValues / 5) << n;
        }
    }
}

TEST_F(gcValRandomNumberTest, RealFormsStayInsideTheirHalfOpenRanges)
{
    struct Row {
        int nMode;
        float a, b;
        float fLow, fHigh;
        bool bLowIncluded;
    };
    // The first operand decides which end is open: 0 to 1 can give 0 but not 1, while 10 to 0 can
    // give 10 but not 0. Tolerance mode leaves out the low end.
    for (Row row : {Row{1, 0.0f, 1.0f, 0.0f, 1.0f, true}, Row{1, 10.0f, 0.0f, 0.0f, 10.0f, false},
                    Row{2, 10.0f, 2.0f, 8.0f, 12.0f, false}}) {
        auto p = Random(row.nMode, row.a, row.b, false);
        for (int i = 0; i < 2000; ++i) {
            float const f = p->Evaluate();
            if (row.bLowIncluded) {
                ASSERT_GE(f, row.fLow);
                ASSERT_LT(f, row.fHigh);
            } else {
                ASSERT_GT(f, row.fLow);
                ASSERT_LE(f, row.fHigh);
            }
        }
    }
}

TEST_F(gcValRandomNumberTest, OtherModesDrawNothingButEvaluateBothParameters)
{
    // 0 and 3 lie just outside the two modes that draw. The result is 0.0, yet each operand is
    // still evaluated once, so any side effects of the operands are kept.
    for (int nMode : {0, 3}) {
        auto p = Random(nMode, 1.0f, 2.0f, true);
        unsigned int const nBefore = Draws();
        EXPECT_EQ(p->Evaluate(), 0.0f);
        EXPECT_EQ(Draws(), nBefore);
        EXPECT_EQ(static_cast<gcTestLiteral*>(p->GetFirst().Get())->m_nEvaluations, 1);
        EXPECT_EQ(static_cast<gcTestLiteral*>(p->GetSecond().Get())->m_nEvaluations, 1);
    }
    // A new value without operands does draw once; its result is 0.0 because both bounds count as
    // 0.
    auto pEmpty = Own(Make<gcValRandomNumber>());
    unsigned int const nBefore = Draws();
    EXPECT_EQ(pEmpty->Evaluate(), 0.0f);
    EXPECT_EQ(Draws(), nBefore + 1);
}

TEST_F(gcValRandomNumberTest, TextAndBlock)
{
    auto p = Own(Make<gcValRandomNumber>());
    p->GetFirst().Set(Number(1.0f, p.get()));
    p->SetWhole(true);
    EXPECT_EQ(Text(*p), "RandomNumber Range( 1.000, 0 )");
    p->SetMode(2);
    EXPECT_EQ(Text(*p), "RandomNumber Tol( 1.000, 0 )");
    // A new value starts in range mode, as the first text shows, so "Tol" here must have come from
    // the block.
    auto pRead = Own(Make<gcValRandomNumber>());
    EXPECT_TRUE(RoundTrip(*p, *pRead));
    EXPECT_EQ(Text(*pRead), "RandomNumber Tol( 1.000, 0 )");
    EXPECT_TRUE(pRead->IsWhole());
}
