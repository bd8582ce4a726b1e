/*
 * Pins down how mSphere lies in memory, four floats that can be copied out as they stand, and how
 * Contains sorts another sphere into inside, overlapping or outside.
 */
#include "math/mSphere.h"

#include <cstring>

#include <gtest/gtest.h>

TEST(mSphere, LayoutIsCentreThenRadius)
{
    mSphere s(mVec3(1.0f, 2.0f, 3.0f), 4.0f);
    float f[4];
    std::memcpy(f, &s, sizeof f);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 2.0f);
    EXPECT_EQ(f[2], 3.0f);
    EXPECT_EQ(f[3], 4.0f);
    // The centre is the sphere's own storage, not a copy.
    EXPECT_EQ(static_cast<void const*>(&s.GetCenter()), static_cast<void const*>(&s));
    EXPECT_EQ(s.GetRadiusSquared(), 16.0f);
    s.SetRadius(0.5f);
    EXPECT_EQ(s.GetRadius(), 0.5f);
    EXPECT_EQ(s.GetRadiusSquared(), 0.25f);
}

TEST(mSphere, ContainsOtherSphere)
{
    struct Case {
        char const* name;
        float r; // this radius, centred at the origin
        mVec3 c; // other centre
        float o; // other radius
        // For a positive o the centre distance d decides: inside needs d + o <= r, and d > r + o
        // is outside. With r 5 and o 2, d = 3 is inside and 3.5 overlaps. Equal spheres are the
        // exception: 0 + 2 <= 2, yet overlapping.
        mVolume::mContainment expect;
    } const cases[] = {
        {"radius 0 is never contained", 5, {0, 0, 0}, 0, mVolume::kOutside},
        {"negative radius", 5, {1, 0, 0}, -1, mVolume::kOutside},
        {"equal spheres at one centre overlap", 2, {0, 0, 0}, 2, mVolume::kOverlapping},
        {"small one inside", 5, {1, 1, 1}, 1, mVolume::kInside},
        {"inside, touching from within", 5, {3, 0, 0}, 2, mVolume::kInside},
        {"reaching out", 5, {3.5f, 0, 0}, 2, mVolume::kOverlapping},
        {"touching from outside", 2, {0, 5, 0}, 3, mVolume::kOverlapping},
        {"apart", 2, {0, 5.01f, 0}, 3, mVolume::kOutside},
        {"this smaller: at best overlapping", 1, {0, 0, 0}, 3, mVolume::kOverlapping},
    };
    for (Case const& c : cases) {
        mSphere const s(mVec3(0, 0, 0), c.r);
        EXPECT_EQ(s.Contains(mSphere(c.c, c.o)), c.expect) << c.name;
    }
}
