#include "models/eNormalTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

// Model data indexes the table by byte, 16 bytes to an entry: the layout and
// the stored values are what the data was made against.

TEST(eNormalTable, EntriesAre16ByteUnitNormalsWithWZero)
{
    EXPECT_EQ(sizeof(eNormalTable::s_normalTable), 252u * 16u);
    EXPECT_EQ(reinterpret_cast<char const*>(&eNormalTable::s_normalTable[1]) -
                  reinterpret_cast<char const*>(&eNormalTable::s_normalTable[0]),
              eNormalTable::s_nStride);
    EXPECT_EQ(offsetof(mVec4, x), 0u);
    EXPECT_EQ(offsetof(mVec4, y), 4u);
    EXPECT_EQ(offsetof(mVec4, z), 8u);
    for (int i = 0; i < eNormalTable::s_nNumNormals; ++i) {
        mVec4 const& n = eNormalTable::s_normalTable[i];
        SCOPED_TRACE(i);
        double const length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
        EXPECT_NEAR(length, 1.0, 1e-4);
        EXPECT_EQ(n.w, 0.0f);
        // Four decimals exactly: each component is the float nearest a whole
        // number of ten-thousandths.
        for (float v : {n.x, n.y, n.z})
            EXPECT_EQ(v, static_cast<float>(std::round(double(v) * 10000.0) / 10000.0)) << v;
    }
}

TEST(eNormalTable, SpotEntriesAsStored)
{
    struct Case {
        int nIndex;
        float x, y, z;
    };
    Case const cases[] = {
        {0, 0.0000f, 0.0000f, 1.0000f},
        {1, 0.0112f, 0.7229f, 0.6909f},
        {35, 0.9953f, 0.0000f, 0.0971f},
        {36, 0.0000f, 0.0000f, -1.0000f},
        // 43 and 104 are mirror images but for the last digit of y.
        {43, 0.2174f, 0.6692f, -0.7106f},
        {104, 0.2174f, -0.6691f, -0.7106f},
        {127, -0.0468f, 0.5432f, 0.8383f},
        {195, -0.3582f, 0.0000f, 0.9336f},
        {251, -0.9953f, 0.0000f, -0.0971f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nIndex);
        mVec4 const& n = eNormalTable::s_normalTable[c.nIndex];
        EXPECT_EQ(n.x, c.x);
        EXPECT_EQ(n.y, c.y);
        EXPECT_EQ(n.z, c.z);
    }
}
