/*
 * Fixes the vector maths down to rounding: Normalize by its exact bits, arithmetic whose result
 * overwrites one of its operands, and headings in degrees that are set and read back. Sums and
 * products that floats hold exactly are compared with no tolerance, while results of trigonometry
 * get a small one. Indexing is tested for the two, three and four component vectors together.
 */
#include "math/mVec3.h"

#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "math/mMath.h"
#include "tests/fixtures/MathApprox.h"

TEST(mVec3, NormalizeIsOneReciprocalAndThreeMultiplications)
{
    // For (9, 37, 49) three divisions would round x and z differently.
    mVec3 v(9.0f, 37.0f, 49.0f);
    // sqrt(81 + 1369 + 2401) = sqrt(3851); the length returned is the one before scaling.
    EXPECT_EQ(v.Normalize(), 62.056427f);
    EXPECT_EQ(std::bit_cast<uint32_t>(v.x), 0x3e148290u);
    EXPECT_EQ(std::bit_cast<uint32_t>(v.y), 0x3f18a2a2u);
    EXPECT_EQ(std::bit_cast<uint32_t>(v.z), 0x3f4a237du);

    mVec3 w(3.0f, 0.0f, 4.0f);
    EXPECT_EQ(w.Normalize(), 5.0f);
    EXPECT_TRUE(VecNear(w, mVec3(0.6f, 0.0f, 0.8f), 1e-7f));
}

TEST(mVec3, NormalizeZeroAndTinyVectors)
{
    mVec3 zero(0.0f, -0.0f, 0.0f);
    EXPECT_EQ(zero.Normalize(), 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
    // signbit is needed because -0.0f == 0.0f holds.
    EXPECT_TRUE(std::signbit(zero.y)) << "an exactly zero vector is left as it was";

    // No tolerance: a squared length of 1e-40 (subnormal, not zero) still
    // scales to unit length, up to the precision the subnormal keeps.
    mVec3 tiny(1e-20f, 0.0f, 0.0f);
    EXPECT_NEAR(tiny.Normalize(), 1e-20f, 1e-25f);
    EXPECT_TRUE(VecNear(tiny, mVec3(1.0f, 0.0f, 0.0f), 1e-5f));

    // A squared length that underflows to 0 counts as zero.
    mVec3 under(1e-30f, 0.0f, 0.0f);
    EXPECT_EQ(under.Normalize(), 0.0f);
    EXPECT_EQ(under.x, 1e-30f);
}

TEST(mVec3, ArithmeticIntoAnOperand)
{
    mVec3 const a(1.0f, 2.0f, 3.0f);
    mVec3 const b(-4.0f, 0.5f, 2.0f);

    mVec3 v = a;
    v.Sub(v, b);
    EXPECT_TRUE(VecNear(v, mVec3(5.0f, 1.5f, 1.0f), 0.0f));

    v = b;
    v.AddScaled(a, v, 2.0f);
    // a + 2 * v with v = b: x is 1 - 8 = -7.
    EXPECT_TRUE(VecNear(v, mVec3(-7.0f, 3.0f, 7.0f), 0.0f));

    v = a;
    v.AddScaled(v, 3.0f, b, -1.0f);
    // 3 * v - b: y is 6 - 0.5 = 5.5.
    EXPECT_TRUE(VecNear(v, mVec3(7.0f, 5.5f, 7.0f), 0.0f));

    v = a;
    v.AddScaled(v, 0.5f);
    EXPECT_TRUE(VecNear(v, mVec3(1.5f, 3.0f, 4.5f), 0.0f));

    // The cross product reads all of both operands first.
    v = a;
    v.Cross(v, b);
    EXPECT_TRUE(VecNear(v, mVec3(2.5f, -14.0f, 8.5f), 0.0f));
    v = b;
    v.Cross(a, v);
    EXPECT_TRUE(VecNear(v, mVec3(2.5f, -14.0f, 8.5f), 0.0f));

    mVec3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z;
    z.Cross(x, y);
    EXPECT_TRUE(VecNear(z, mVec3(0.0f, 0.0f, 1.0f), 0.0f)) << "right-handed";

    EXPECT_EQ(a.Dot(b), 3.0f);
    EXPECT_EQ(mVec3(1.0f, 2.0f, 3.0f).Distance(mVec3(4.0f, 6.0f, 3.0f)), 5.0f);
}

TEST(mVec3, GetHeadingTable)
{
    struct Case {
        mVec3 v;
        // Degrees, 0 along +y and growing counter-clockwise, so -x is 90 and +x is -90. z plays no
        // part, and straight back gives 180 for either sign of a zero x.
        float h;
    } const cases[] = {
        {{0.0f, 1.0f, 0.0f}, 0.0f},    {{-1.0f, 0.0f, 0.0f}, 90.0f},   {{1.0f, 0.0f, 0.0f}, -90.0f},
        {{0.0f, -1.0f, 0.0f}, 180.0f}, {{-0.0f, -1.0f, 0.0f}, 180.0f}, {{0.0f, 1.0f, 7.0f}, 0.0f},
        {{-1.0f, 1.0f, -3.0f}, 45.0f}, {{1.0f, -1.0f, 0.0f}, -135.0f},
    };
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(c.v.GetH(), c.h) << c.v;
}

TEST(mVec3, SetHeadingAndPitch)
{
    mVec3 v;
    v.SetH(90.0f);
    EXPECT_TRUE(VecNear(v, mVec3(-1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(v.z, 0.0f);
    v.SetHP(0.0f, 90.0f);
    EXPECT_TRUE(VecNear(v, mVec3(0.0f, 0.0f, 1.0f)));
    // Pitch is measured from the xy plane towards +z: x is cos(-30), z is sin(-30).
    v.SetHP(-90.0f, -30.0f);
    EXPECT_TRUE(VecNear(v, mVec3(0.8660254f, 0.0f, -0.5f)));

    // The heading read back is the heading set, within (-180, 180].
    float const headings[] = {0.0f, 12.5f, 90.0f, 179.0f, 180.0f, -179.0f, -45.0f};
    for (float h : headings) {
        v.SetH(h);
        EXPECT_NEAR(v.GetH(), h, 1e-4f);
        v.SetHP(h, 40.0f);
        // Pitch scales x and y alike by cos 40, so the heading survives it.
        EXPECT_NEAR(v.GetH(), h, 1e-4f);
        EXPECT_NEAR(v.Normalize(), 1.0f, 1e-6f);
    }
}

TEST(mVecN, IndexedComponents)
{
    mVec2 a(1.0f, 2.0f);
    // Writes through the index are read back by member name, so both must reach the same storage;
    // the const references exercise the read-only operator.
    a[1] = 5.0f;
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a.y, 5.0f);

    mVec3 b(1.0f, 2.0f, 3.0f);
    b[2] = 9.0f;
    mVec3 const& cb = b;
    EXPECT_EQ(cb[0], 1.0f);
    EXPECT_EQ(cb[1], 2.0f);
    EXPECT_EQ(b.z, 9.0f);

    mVec4 c = {1.0f, 2.0f, 3.0f, 4.0f};
    c[3] = -1.0f;
    mVec4 const& cc = c;
    EXPECT_EQ(cc[2], 3.0f);
    EXPECT_EQ(c.w, -1.0f);
}
