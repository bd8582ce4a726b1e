#include "core/cBitmask.h"

#include <gtest/gtest.h>

// Callers change the flags through the word the mask hands out, so that
// word must be the stored one, not a copy.
TEST(cBitmask, ChangesThroughTheWordReachTheMask)
{
    cBitmask mask(0x5u);
    unsigned int& nWord = mask;
    nWord |= 0x80000000u;
    static_cast<unsigned int&>(mask) &= ~0x1u;

    cBitmask const& readOnly = mask;
    EXPECT_EQ(static_cast<unsigned int>(readOnly), 0x80000004u);
    EXPECT_TRUE(mask & 0x4u);
    EXPECT_FALSE(mask & 0x1u);
}
