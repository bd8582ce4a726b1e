/*
 * Adds one geometry more than a sweep's ignore list holds, then copies the list into a separate
 * eCollisionIgnore to check which entries were kept and how.
 */
#include "physics/dynamics/eSweptTest.h"

#include "models/eDynamicModel.h"
#include "physics/dynamics/eCollisionIgnore.h"

#include <gtest/gtest.h>

// Four geometries are kept in order, each whole with its attachments; a
// fifth is dropped.
TEST(SweptTestTest, AFifthIgnoreIsDropped)
{
    eDynamicModel models[5] = {eDynamicModel(nullptr), eDynamicModel(nullptr), eDynamicModel(nullptr),
                               eDynamicModel(nullptr), eDynamicModel(nullptr)};
    eSweptTest test;
    for (eDynamicModel const& m : models)
        test.AddIgnoreGeom(&m);
    EXPECT_EQ(test.m_nIgnoreCount, 4);
    eCollisionIgnore ignore;
    test.CopyIgnores(&ignore);
    ASSERT_EQ(ignore.m_nCount, 4);
    // A fifth add that overwrote an earlier slot would still leave the count at 4, but the pointer
    // comparison here would catch it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ignore.m_entries[i].m_pGeom, &models[i]);
        EXPECT_EQ(ignore.m_entries[i].m_nShape, -1);
        EXPECT_TRUE(ignore.m_entries[i].m_bIncludeAttached);
    }
    EXPECT_FALSE(ignore.IsGeomIgnored(&models[4], nullptr));
}
