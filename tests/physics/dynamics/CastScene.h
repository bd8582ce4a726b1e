#pragma once
// For the tests of the casts and the move-and-slide handlers: axis-aligned
// walls as mesh triangles.
#include "tests/fixtures/RoomWorld.h"
#include "tests/physics/collision/MeshFixtures.h"

#include <vector>

// The square y0..y1 x z0..z1 in the plane x, facing +x (or -x).
inline std::vector<MeshTri> WallX(float x, float y0, float y1, float z0, float z1, bool bFacingPlus = true)
{
    mVec3 const a(x, y0, z0), b(x, y1, z0), c(x, y1, z1), d(x, y0, z1);
    if (bFacingPlus)
        return {MeshTri{a, b, c}, MeshTri{a, c, d}};
    return {MeshTri{a, c, b}, MeshTri{a, d, c}};
}

// The square x0..x1 x z0..z1 in the plane y, facing +y (or -y).
inline std::vector<MeshTri> WallY(float y, float x0, float x1, float z0, float z1, bool bFacingPlus = true)
{
    mVec3 const a(x0, y, z0), b(x0, y, z1), c(x1, y, z1), d(x1, y, z0);
    if (bFacingPlus)
        return {MeshTri{a, b, c}, MeshTri{a, c, d}};
    return {MeshTri{a, c, b}, MeshTri{a, d, c}};
}

inline std::vector<MeshTri> Join(std::vector<MeshTri> a, std::vector<MeshTri> const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The triangles moved by -p: world coordinates into a model's frame at p.
inline std::vector<MeshTri> Around(std::vector<MeshTri> tris, mVec3 const& p)
{
    for (MeshTri& t : tris)
        for (mVec3& v : t)
            v.Sub(v, p);
    return tris;
}
