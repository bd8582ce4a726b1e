#pragma once
// The unit shapes the debug helpers draw, as vertex tables built once at
// start-up and constant triangle index tables (three indices a triangle,
// counter-clockwise seen from outside):
//   sphere: radius 1 round the origin, 10 segments by 9 latitude rings and
//           the two poles;
//   cylinder: radius 1, axis z from 0 to 1, 16 segments, both ends closed
//           by a fan round a centre vertex;
//   capsule body: the cylinder's two rings without the ends;
//   capsule cap: the hemisphere z >= 0 of radius 1, 16 segments by 4 rings
//           (the first on z = 0, where it meets the body) and the pole; the
//           helper turns it about x for the other end.
#include "math/mVec3.h"

#include <array>
#include <cstdint>

struct eGeomHelperShapes {
    static constexpr int s_nSphereVerts = 92;
    static constexpr int s_nSphereTris = 180;
    static constexpr int s_nCylinderVerts = 34;
    static constexpr int s_nCylinderTris = 64;
    static constexpr int s_nCapsuleBodyVerts = 32;
    static constexpr int s_nCapsuleBodyTris = 32;
    static constexpr int s_nCapsuleCapVerts = 65;
    static constexpr int s_nCapsuleCapTris = 112;

    static std::array<mVec3, s_nSphereVerts> const s_sphereVerts;
    static std::array<uint16_t, 3 * s_nSphereTris> const s_sphereTris;
    static std::array<mVec3, s_nCylinderVerts> const s_cylinderVerts;
    static std::array<uint16_t, 3 * s_nCylinderTris> const s_cylinderTris;
    static std::array<mVec3, s_nCapsuleBodyVerts> const s_capsuleBodyVerts;
    static std::array<uint16_t, 3 * s_nCapsuleBodyTris> const s_capsuleBodyTris;
    static std::array<mVec3, s_nCapsuleCapVerts> const s_capsuleCapVerts;
    static std::array<uint16_t, 3 * s_nCapsuleCapTris> const s_capsuleCapTris;
};
