#pragma once
// For the tests of the casts and the move-and-slide handlers: axis-aligned
// walls as mesh triangles, and the three-room world's portals wound for
// rays.
#include "tests/fixtures/RoomWorld.h"
#include "tests/physics/collision/MeshFixtures.h"
#include "world/ePortal.h"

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

// Rays pass a portal through the front faces of its corner triangles, (0,
// 1, 2) and (0, 2, 3) from the room on the plane's positive side: its
// corners then turn counter-clockwise about the plane's normal, and in its
// frame (row 1 along the normal) the opening is x in [0, width], z in [0,
// height]. The three-room world's portals (planes facing -x) are rebuilt
// so, keeping their openings.
inline void WindForRays(ePortal* pPortal)
{
    mVec3 const p = pPortal->m_corners[0];
    float const w = pPortal->m_fWidth;
    float const h = pPortal->m_fHeight;
    pPortal->m_corners[0] = p;
    pPortal->m_corners[1] = {p.x, p.y, p.z + h};
    pPortal->m_corners[2] = {p.x, p.y + w, p.z + h};
    pPortal->m_corners[3] = {p.x, p.y + w, p.z};
    pPortal->m_frame.right.Set(0, 1, 0);
    pPortal->m_frame.forward.Set(-1, 0, 0);
    pPortal->m_frame.up.Set(0, 0, 1);
    pPortal->m_frame.position = p;
}

inline void WindForRays(ThreeRoomWorld& rooms)
{
    WindForRays(rooms.m_pAB);
    WindForRays(rooms.m_pAC);
}
