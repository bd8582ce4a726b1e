#include "math/mIRand.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/cRand.h"
#include "math/mMath.h"
#include "math/mVec3.h"
#include "tests/fixtures/MathApprox.h"

namespace {

// States of the console-local source whose next draw is known: found by a
// search over the seeds of its formula.
struct State {
    uint32_t seed, counter;
};
constexpr State kDrawsMax = {716182788u, 0u};  // next draw 0xFFFFFFFF
constexpr State kDrawsZero = {748037566u, 2u}; // next draw 0

// Puts the source in a chosen state and restores it afterwards.
class mIRandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cIRand(); // takes the clock seed, so that Use() is not overwritten
        m_saved = {nIRandSeed.load(), nIRandCounter.load()};
    }
    void TearDown() override { Use(m_saved); }
    static void Use(State s)
    {
        nIRandSeed = s.seed;
        nIRandCounter = s.counter;
    }

private:
    State m_saved;
};

} // namespace

TEST_F(mIRandTest, KnownStatesDrawWhatTheyShould)
{
    Use(kDrawsMax);
    EXPECT_EQ(cIRand(), 0xFFFFFFFFu);
    Use(kDrawsZero);
    EXPECT_EQ(cIRand(), 0u);
}

TEST_F(mIRandTest, ExtremeDraws)
{
    // The largest draw rounds to 2^32 as a float and still stays below 1.
    Use(kDrawsMax);
    float const top = mIRand();
    EXPECT_EQ(top, 0.99999982f);
    EXPECT_EQ(std::bit_cast<uint32_t>(top), 0x3F7FFFFDu);
    EXPECT_LT(top, 1.0f);
    Use(kDrawsZero);
    EXPECT_EQ(mIRand(), 0.0f);

    Use(kDrawsZero);
    EXPECT_EQ(mIRandTol(), 1.0f);
    Use(kDrawsMax);
    EXPECT_EQ(mIRandTol(), 1.0f - 2.0f * 0.99999982f);

    struct Case {
        State state;
        int a, b, expected;
    } const ranges[] = {
        {kDrawsMax, 0, 9, 9},
        {kDrawsZero, 0, 9, 0},
        {kDrawsMax, 3, 3, 3},
        {kDrawsZero, 3, 3, 3},
        {kDrawsMax, -5, 5, 5},
        {kDrawsZero, -5, 5, -5},
        // b - a and a + k need 64 bits here.
        {kDrawsMax, INT_MIN, INT_MAX, 2147482880},
        {kDrawsZero, INT_MIN, INT_MAX, INT_MIN},
        {kDrawsMax, -2000000000, 2000000000, 1999999232},
        // a > b always ends at b.
        {kDrawsMax, 10, 0, 0},
        {kDrawsZero, 10, 0, 0},
    };
    for (Case const& c : ranges) {
        Use(c.state);
        EXPECT_EQ(mIRandIntRange(c.a, c.b), c.expected) << c.a << ".." << c.b;
    }
}

TEST_F(mIRandTest, RangesOverManyDraws)
{
    Use({12345u, 0u});
    bool seen[10] = {};
    for (int i = 0; i < 2000; ++i) {
        float const r = mIRand();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        float const s = mIRandTol();
        ASSERT_GT(s, -1.0f);
        ASSERT_LE(s, 1.0f);
        int const k = mIRandIntRange(0, 9);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 9);
        seen[k] = true;
        ASSERT_EQ(mIRandIntRange(3, 3), 3);
    }
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(seen[k]) << k << " never drawn";
    // One draw per call.
    EXPECT_EQ(nIRandCounter.load(), 2000u * 4u);
}

TEST_F(mIRandTest, DirectionDrawsTiltThenTurn)
{
    mVec3 d;
    Use({777u, 0u});
    d.IRandDir(0.0f);
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 1.0f);
    EXPECT_EQ(d.z, 0.0f);
    EXPECT_EQ(nIRandCounter.load(), 2u) << "two draws even for a zero angle";

    // The first draw is the tilt from +Y, the second the turn about it.
    Use(kDrawsZero); // tilt draw 0: mIRandTol() = 1, so the tilt is +angle
    uint32_t const turnBits = [] {
        cIRand();
        return cIRand();
    }();
    float const phi = 360.0f * (static_cast<float>(turnBits) * 2.3283060e-10f);
    Use(kDrawsZero);
    d.IRandDir(30.0f);
    double const rad = 3.14159265358979 / 180.0;
    mVec3 const expected(static_cast<float>(std::sin(30.0 * rad) * std::cos(phi * rad)),
                         static_cast<float>(std::cos(30.0 * rad)),
                         static_cast<float>(std::sin(30.0 * rad) * std::sin(phi * rad)));
    EXPECT_TRUE(VecNear(d, expected, 1e-5f));

    // Always a unit vector within the angle of +Y.
    Use({4242u, 0u});
    for (int i = 0; i < 1000; ++i) {
        d.IRandDir(25.0f);
        ASSERT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 2e-6f);
        ASSERT_GE(d.y, std::cos(25.0 * rad) - 1e-6);
    }
}
