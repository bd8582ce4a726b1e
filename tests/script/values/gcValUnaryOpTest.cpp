/*
 * Pins down the results of the unary, binary and trinary operators through tables of operation
 * numbers, operands and expected values. The fixture builds an operator around literals, evaluates
 * it and drops it again within one call. Literals that count their evaluations show which operands
 * an operator leaves alone. The remaining tests cover empty operands, texts, the block and copies.
 * NaN rows appear throughout, since they reveal which way round a comparison is made.
 */
#include "script/values/gcValUnaryOp.h"

#include "script/gcDoEvaluation.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class OperatorTest : public ScriptTest {
protected:
    // The operand is owned by the operator and goes with it when the function returns.
    float Unary(int nOp, float x)
    {
        auto pOp = Own(Make<gcValUnaryOp>());
        pOp->SetOperation(nOp);
        pOp->SetChild(0, Number(x, pOp.get()));
        return pOp->Evaluate();
    }
    float Binary(int nOp, float a, float b)
    {
        auto pOp = Own(Make<gcValBinaryOp>());
        pOp->SetOperation(nOp);
        pOp->SetChild(0, Number(a, pOp.get()));
        pOp->SetChild(1, Number(b, pOp.get()));
        return pOp->Evaluate();
    }
    // Bits 0 and 1 of nBounds leave the low and high bound out of the range test, operation 2.
    float Trinary(int nOp, float x, float y, float z, uint32_t nBounds = 0)
    {
        auto pOp = Own(Make<gcValTrinaryOp>());
        pOp->SetOperation(nOp);
        pOp->SetBoundFlags(nBounds);
        pOp->SetChild(0, Number(x, pOp.get()));
        pOp->SetChild(1, Number(y, pOp.get()));
        pOp->SetChild(2, Number(z, pOp.get()));
        return pOp->Evaluate();
    }
    // A literal that counts its evaluations, owned by pOwner.
    gcTestLiteral* Counted(float f, cBase* pOwner)
    {
        auto* p = Make<gcTestLiteral>(pOwner);
        p->m_fValue = f;
        return p;
    }
};

// NaN is unequal to itself, so EXPECT_EQ would fail on a row that rightly expects it.
void ExpectSame(float fActual, float fExpected)
{
    if (std::isnan(fExpected))
        EXPECT_TRUE(std::isnan(fActual));
    else
        EXPECT_EQ(fActual, fExpected);
}

} // namespace

TEST_F(OperatorTest, UnaryOperations)
{
    struct Row {
        int nOp;
        float x;
        float fExpected;
    };
    // NaN counts as true for the logical not (0). Rounding (4) goes away from zero at a half and
    // stays within the int range, so 1e10 ends at 2147483647, which is 2147483648.0 as a float.
    // Operation 11 takes off a single turn: 600 becomes 240, not -120. Operation 13 gives the
    // minute of the hour: 3725 seconds are 62 minutes, hence 2, while -30 rounds down to -1.
    // Operation 20 tests x >= 0, so -0.0 gives 1 and NaN gives -1.
    Row const rows[] = {
        {0, 0.0f, 1.0f},           {0, kNaN, 0.0f},           {1, -2.0f, 2.0f},    {2, -1.5f, -2.0f},
        {3, 1.2f, 2.0f},           {4, 2.5f, 3.0f},           {4, -2.5f, -3.0f},   {4, 0.49f, 0.0f},
        {4, 1e10f, 2147483648.0f}, {4, kNaN, -2147483648.0f}, {5, 9.0f, 3.0f},     {6, 90.0f, 1.0f},
        {8, 1.0f, 2.0f},           {9, 1.0f, 0.0f},           {10, 3.0f, -3.0f},   {11, 190.0f, -170.0f},
        {11, -190.0f, 170.0f},     {11, 600.0f, 240.0f},      {12, 7200.0f, 2.0f}, {12, 90000.0f, 25.0f},
        {13, 3725.0f, 2.0f},       {13, -30.0f, -1.0f},       {14, 3725.0f, 5.0f}, {15, 4.0f, 1.0f},
        {15, -3.0f, 0.0f},         {15, 2.9f, 1.0f},          {15, kNaN, 1.0f},    {16, 2.0f, 90.0f},
        {17, -5.0f, 180.0f},       {18, 3.0f, 9.0f},          {19, 2.0f, 8.0f},    {20, -0.0f, 1.0f},
        {20, kNaN, -1.0f},         {21, 5.0f, 0.0f},          {-1, 5.0f, 0.0f},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(::testing::Message() << "op " << row.nOp << " x " << row.x);
        float const f = Unary(row.nOp, row.x);
        // These three work in degrees, and converting to or from radians leaves a rounding error.
        // Operations 16 and 17 also take inputs outside -1 to 1: 2 gives 90 and -5 gives 180.
        if (row.nOp == 16 || row.nOp == 17 || row.nOp == 6)
            EXPECT_NEAR(f, row.fExpected, 1e-4f);
        else
            ExpectSame(f, row.fExpected);
    }
}

TEST_F(OperatorTest, BinaryOperations)
{
    struct Row {
        int nOp;
        float a;
        float b;
        float fExpected;
    };
    // Minimum (12) and maximum (13) keep the first operand unless the second one compares as
    // better, so NaN survives as the first operand and is ignored as the second. Dividing by zero
    // gives 0.0, for the remainder (15) too, whose sign follows the first operand. The angle
    // difference (16) takes off one turn at most: 340 becomes 20, 600 becomes 240.
    Row const rows[] = {
        {0, 1.0f, kNaN, 1.0f},      {0, 1.0f, 0.0f, 0.0f},      {1, 0.0f, 0.0f, 0.0f},   {1, 0.0f, kNaN, 1.0f},
        {2, 1.0f, 2.0f, 1.0f},      {3, 2.0f, 2.0f, 1.0f},      {4, kNaN, kNaN, 0.0f},   {5, 1.0f, 2.0f, 0.0f},
        {6, 3.0f, 2.0f, 1.0f},      {7, kNaN, kNaN, 1.0f},      {8, 1.0f, 2.0f, 3.0f},   {9, 1.0f, 2.0f, -1.0f},
        {10, 3.0f, 2.0f, 6.0f},     {11, 1.0f, 0.0f, 0.0f},     {11, 1.0f, 4.0f, 0.25f}, {12, kNaN, 1.0f, kNaN},
        {12, 1.0f, kNaN, 1.0f},     {12, 2.0f, 1.0f, 1.0f},     {13, kNaN, 1.0f, kNaN},  {13, 1.0f, 2.0f, 2.0f},
        {14, 2.0f, 10.0f, 1024.0f}, {15, -7.0f, 3.0f, -1.0f},   {15, 7.0f, 0.0f, 0.0f},  {16, 170.0f, -170.0f, 20.0f},
        {16, 0.0f, 540.0f, 180.0f}, {16, 0.0f, 600.0f, 240.0f}, {17, 1.0f, 1.0f, 0.0f},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(::testing::Message() << "op " << row.nOp << " a " << row.a << " b " << row.b);
        ExpectSame(Binary(row.nOp, row.a, row.b), row.fExpected);
    }
}

TEST_F(OperatorTest, TrinaryOperations)
{
    struct Row {
        int nOp;
        float x, y, z;
        uint32_t nBounds;
        float fExpected;
    };
    // The clamp (0) tests its low bound first, so with the bounds swapped to 5 and 1 an input of 3
    // gives 5 and 7 gives 1. Operation 3 asks whether two angles lie within a tolerance: 170 and
    // -170 are 20 apart. Operation 4 wraps to the opposite bound: below 0 gives 3, above 3 gives
    // 0. Operation 6 is (x - y) / (z - y), which is 0 / 0 and so NaN for equal bounds.
    Row const rows[] = {
        {0, 3.0f, 5.0f, 1.0f, 0, 5.0f},  {0, 7.0f, 5.0f, 1.0f, 0, 1.0f}, {0, 2.0f, 0.0f, 4.0f, 0, 2.0f},
        {1, 0.5f, 2.0f, 4.0f, 0, 3.0f},  {2, 1.0f, 1.0f, 3.0f, 0, 1.0f}, {2, 1.0f, 1.0f, 3.0f, 1, 0.0f},
        {2, 3.0f, 1.0f, 3.0f, 0, 1.0f},  {2, 3.0f, 1.0f, 3.0f, 2, 0.0f}, {3, 170.0f, -170.0f, 20.0f, 0, 1.0f},
        {4, -1.0f, 0.0f, 3.0f, 0, 3.0f}, {4, 4.0f, 0.0f, 3.0f, 0, 0.0f}, {4, 2.0f, 0.0f, 3.0f, 0, 2.0f},
        {5, 1.0f, 2.0f, 4.0f, 0, 2.0f},  {5, 0.0f, 2.0f, 4.0f, 0, 4.0f}, {6, 3.0f, 2.0f, 4.0f, 0, 0.5f},
        {6, 2.0f, 2.0f, 2.0f, 0, kNaN},  {8, kNaN, 2.0f, 3.0f, 0, 2.0f}, {8, 0.0f, 2.0f, 3.0f, 0, 3.0f},
        {9, 1.0f, 2.0f, 4.0f, 0, 0.0f},  {9, 3.0f, 2.0f, 4.0f, 0, 0.5f}, {10, 0.5f, 0.0f, 4.0f, 0, 2.0f},
        {11, 1.0f, 2.0f, 3.0f, 0, 0.0f},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(::testing::Message() << "op " << row.nOp << " x " << row.x);
        ExpectSame(Trinary(row.nOp, row.x, row.y, row.z, row.nBounds), row.fExpected);
    }
}

TEST_F(OperatorTest, ShortCutsEvaluateOnlyWhatDecides)
{
    struct Row {
        int nKind; // 2 binary, 3 trinary
        int nOp;
        float x, y;
        int nSecond, nThird; // evaluations of the second and third operands
    };
    // A 0 decides the logical and (0), a nonzero value the logical or (1), without the second
    // operand. The choice (8) evaluates just the branch it takes. The range test (2) skips the
    // high bound once x is below the low one: 0 against 1 stops there, 2 goes on to the third
    // operand. Unknown operations evaluate neither.
    Row const rows[] = {
        {2, 0, 0.0f, 1.0f, 0, 0},  {2, 0, 1.0f, 1.0f, 1, 0},  {2, 1, 2.0f, 0.0f, 0, 0}, {2, 1, 0.0f, 0.0f, 1, 0},
        {2, 99, 1.0f, 1.0f, 0, 0}, {3, 8, 1.0f, 0.0f, 1, 0},  {3, 8, 0.0f, 0.0f, 0, 1}, {3, 2, 0.0f, 1.0f, 1, 0},
        {3, 2, 2.0f, 1.0f, 1, 1},  {3, 11, 2.0f, 1.0f, 0, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(::testing::Message() << "kind " << row.nKind << " op " << row.nOp << " x " << row.x);
        gcTestLiteral* pSecond = nullptr;
        gcTestLiteral* pThird = nullptr;
        if (row.nKind == 2) {
            auto pOp = Own(Make<gcValBinaryOp>());
            pOp->SetOperation(row.nOp);
            pOp->SetChild(0, Counted(row.x, pOp.get()));
            pOp->SetChild(1, pSecond = Counted(row.y, pOp.get()));
            pOp->Evaluate();
            // The counters are read inside the branch because the operands belong to pOp and are
            // gone after its closing brace.
            EXPECT_EQ(pSecond->m_nEvaluations, row.nSecond);
        } else {
            auto pOp = Own(Make<gcValTrinaryOp>());
            pOp->SetOperation(row.nOp);
            pOp->SetChild(0, Counted(row.x, pOp.get()));
            pOp->SetChild(1, pSecond = Counted(row.y, pOp.get()));
            pOp->SetChild(2, pThird = Counted(3.0f, pOp.get()));
            pOp->Evaluate();
            EXPECT_EQ(pSecond->m_nEvaluations, row.nSecond);
            EXPECT_EQ(pThird->m_nEvaluations, row.nThird);
        }
    }
}

TEST_F(OperatorTest, EmptyOperandsCountAsZero)
{
    auto pBinary = Own(Make<gcValBinaryOp>());
    // Operation 8 adds, so the missing first operand gives 0 + 2.
    pBinary->SetOperation(8);
    pBinary->SetChild(1, Number(2.0f, pBinary.get()));
    EXPECT_EQ(pBinary->Evaluate(), 2.0f);
    auto pUnary = Own(Make<gcValUnaryOp>());
    EXPECT_EQ(pUnary->Evaluate(), 1.0f); // not 0.0
    auto pRange = Own(Make<gcValCaseRange>());
    // The case range takes its condition from this static and not from an operand, so the test
    // sets it instead of relying on what an earlier switch left there.
    gcDoSwitch::s_fCurCondition = 0.0f;
    EXPECT_EQ(pRange->Evaluate(), 0.0f);
}

TEST_F(OperatorTest, RenderingAndBlocks)
{
    auto pBinary = Own(Make<gcValBinaryOp>());
    pBinary->SetOperation(8);
    pBinary->SetChild(0, Number(1.0f, pBinary.get()));
    pBinary->SetChild(1, Number(2.0f, pBinary.get()));
    EXPECT_EQ(Text(*pBinary), "( 1.000 ??? 2.000 )");
    pBinary->SetOperation(12);
    EXPECT_EQ(Text(*pBinary),
              "??"
              "?( 1.000, 2.000 )");

    auto pUnary = Own(Make<gcValUnaryOp>());
    pUnary->SetChild(0, Number(1.0f, pUnary.get()));
    EXPECT_EQ(Text(*pUnary), "???1.000");
    // Operation 4 prints like a call with parentheses, while operation 0 stands directly before
    // its operand.
    pUnary->SetOperation(4);
    EXPECT_EQ(Text(*pUnary),
              "??"
              "?( 1.000 )");

    auto pChoose = Own(Make<gcValTrinaryOp>());
    pChoose->SetOperation(8);
    for (int i = 0; i < 3; ++i)
        pChoose->SetChild(i, Number(static_cast<float>(i), pChoose.get()));
    EXPECT_EQ(Text(*pChoose), "0.000 ??? 1.000 : 2.000");
    // Bit 31 has no part in the range test; it is set to show that the block keeps the whole flag
    // word and not just the two low bits.
    pChoose->SetBoundFlags(0x80000003u);
    auto pRead = Own(Make<gcValTrinaryOp>());
    EXPECT_TRUE(RoundTrip(*pChoose, *pRead));
    EXPECT_EQ(pRead->GetBoundFlags(), 0x80000003u);
    EXPECT_EQ(pRead->GetOperation(), 8);
    EXPECT_EQ(Text(*pRead), "0.000 ??? 1.000 : 2.000");
    auto pCopy = Own(static_cast<gcValBinaryOp*>(pBinary->Copy(&m_pool, nullptr)));
    EXPECT_EQ(Text(*pCopy),
              "??"
              "?( 1.000, 2.000 )");
    // A copy needs operands of its own: if both operators shared one, deleting either would leave
    // the other pointing at a dead operand.
    EXPECT_NE(pCopy->GetChild(0), pBinary->GetChild(0));
}
