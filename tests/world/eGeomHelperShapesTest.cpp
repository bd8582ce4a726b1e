#include "world/eGeomHelperShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using S = eGeomHelperShapes;

struct Table {
    char const* pWhat;
    mVec3 const* pVerts;
    int nVerts;
    uint16_t const* pTris;
    int nTris;
    // The edges that belong to one triangle only: none on a closed shape.
    int nOpenEdges;
};

Table const kTables[] = {
    {"sphere", S::s_sphereVerts.data(), S::s_nSphereVerts, S::s_sphereTris.data(), S::s_nSphereTris, 0},
    {"cylinder", S::s_cylinderVerts.data(), S::s_nCylinderVerts, S::s_cylinderTris.data(), S::s_nCylinderTris, 0},
    // The tube's two rings, and the cap's rim where it meets the tube.
    {"capsule body", S::s_capsuleBodyVerts.data(), S::s_nCapsuleBodyVerts, S::s_capsuleBodyTris.data(),
     S::s_nCapsuleBodyTris, 32},
    {"capsule cap", S::s_capsuleCapVerts.data(), S::s_nCapsuleCapVerts, S::s_capsuleCapTris.data(),
     S::s_nCapsuleCapTris, 16},
};

} // namespace

// Indices in range, every vertex used, each edge met once each way by
// consistently wound triangles, and every face turned away from the axis.
TEST(eGeomHelperShapes, TablesAreConsistentlyWoundSurfaces)
{
    EXPECT_EQ(S::s_sphereTris.size(), 3u * 180);
    EXPECT_EQ(S::s_cylinderTris.size(), 3u * 64);
    EXPECT_EQ(S::s_capsuleBodyTris.size(), 3u * 32);
    EXPECT_EQ(S::s_capsuleCapTris.size(), 3u * 112);
    for (Table const& t : kTables) {
        SCOPED_TRACE(t.pWhat);
        std::set<int> used;
        std::map<std::pair<int, int>, int> directed;
        for (int i = 0; i < t.nTris; ++i) {
            uint16_t const* p = t.pTris + 3 * i;
            for (int k = 0; k < 3; ++k) {
                ASSERT_LT(p[k], t.nVerts);
                used.insert(p[k]);
                ++directed[{p[k], p[(k + 1) % 3]}];
            }
            // Outward: the normal points away from the shape's axis (z)
            // and, on the flat ends, away from the middle.
            mVec3 const &a = t.pVerts[p[0]], &b = t.pVerts[p[1]], &c = t.pVerts[p[2]];
            mVec3 ab, ac, n;
            ab.Sub(b, a);
            ac.Sub(c, a);
            n.Cross(ab, ac);
            mVec3 const centroid((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
            float const fMiddle = t.pVerts == S::s_cylinderVerts.data() ? 0.5f : 0.0f;
            mVec3 const out(centroid.x, centroid.y, centroid.z - fMiddle);
            EXPECT_GT(n.Dot(out), 0.0f) << "triangle " << i;
        }
        EXPECT_EQ(static_cast<int>(used.size()), t.nVerts);
        int nOpen = 0;
        for (auto const& [edge, nCount] : directed) {
            EXPECT_EQ(nCount, 1) << "an edge run twice the same way";
            if (!directed.count({edge.second, edge.first}))
                ++nOpen;
        }
        EXPECT_EQ(nOpen, t.nOpenEdges);
    }
}

TEST(eGeomHelperShapes, VerticesLieOnTheUnitShapes)
{
    for (mVec3 const& v : S::s_sphereVerts)
        EXPECT_NEAR(v.Dot(v), 1.0f, 1e-6f);
    for (mVec3 const& v : S::s_capsuleCapVerts) {
        EXPECT_NEAR(v.Dot(v), 1.0f, 1e-6f);
        EXPECT_GE(v.z, 0.0f);
    }
    // The cap's first ring is the body's ring at z = 0.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(S::s_capsuleCapVerts[static_cast<size_t>(i)].z, 0.0f);
        EXPECT_NEAR(S::s_capsuleCapVerts[static_cast<size_t>(i)].x, S::s_capsuleBodyVerts[static_cast<size_t>(i)].x,
                    1e-6f);
    }
    for (auto const* pTable : {&S::s_cylinderVerts[0], &S::s_capsuleBodyVerts[0]})
        for (int i = 0; i < 32; ++i) {
            mVec3 const& v = pTable[i];
            EXPECT_NEAR(std::hypot(v.x, v.y), 1.0f, 1e-6f);
            EXPECT_EQ(v.z, i < 16 ? 0.0f : 1.0f);
        }
}
