#include "world/eGeomHelperShapes.h"

#include <cmath>

namespace {

constexpr int kSphereSegments = 10;
constexpr int kSphereRings = 9;
constexpr int kRoundSegments = 16;
constexpr int kCapRings = 4;

// Bands of quads between consecutive rings of nSegments vertices each, ring
// r starting at vertex nFirst + r x nSegments, as two triangles a quad.
// Rings rise with r and go counter-clockwise seen from above.
template <size_t N>
constexpr void AddBands(std::array<uint16_t, N>& tris, int& nAt, int nFirst, int nRings, int nSegments)
{
    for (int r = 0; r + 1 < nRings; ++r) {
        for (int s = 0; s < nSegments; ++s) {
            int const s1 = (s + 1) % nSegments;
            int const l0 = nFirst + r * nSegments + s, l1 = nFirst + r * nSegments + s1;
            int const u0 = l0 + nSegments, u1 = l1 + nSegments;
            for (int v : {l0, l1, u1, l0, u1, u0})
                tris[static_cast<size_t>(nAt++)] = static_cast<uint16_t>(v);
        }
    }
}

// A fan from a pole to the ring of nSegments vertices from nFirst; bAbove
// when the pole lies above the ring.
template <size_t N>
constexpr void AddFan(std::array<uint16_t, N>& tris, int& nAt, int nPole, int nFirst, int nSegments, bool bAbove)
{
    for (int s = 0; s < nSegments; ++s) {
        int const a = nFirst + s, b = nFirst + (s + 1) % nSegments;
        int const order[3] = {bAbove ? a : nPole, b, bAbove ? nPole : a};
        for (int v : order)
            tris[static_cast<size_t>(nAt++)] = static_cast<uint16_t>(v);
    }
}

// Sphere: south pole 0, rings from 1, north pole 91.
constexpr auto MakeSphereTris()
{
    std::array<uint16_t, 3 * eGeomHelperShapes::s_nSphereTris> tris{};
    int nAt = 0;
    AddFan(tris, nAt, 0, 1, kSphereSegments, false);
    AddBands(tris, nAt, 1, kSphereRings, kSphereSegments);
    AddFan(tris, nAt, 1 + kSphereRings * kSphereSegments, 1 + (kSphereRings - 1) * kSphereSegments, kSphereSegments,
           true);
    return tris;
}

// Cylinder: bottom ring 0-15, top ring 16-31, bottom centre 32, top centre 33.
constexpr auto MakeCylinderTris()
{
    std::array<uint16_t, 3 * eGeomHelperShapes::s_nCylinderTris> tris{};
    int nAt = 0;
    AddBands(tris, nAt, 0, 2, kRoundSegments);
    AddFan(tris, nAt, 32, 0, kRoundSegments, false);
    AddFan(tris, nAt, 33, kRoundSegments, kRoundSegments, true);
    return tris;
}

constexpr auto MakeCapsuleBodyTris()
{
    std::array<uint16_t, 3 * eGeomHelperShapes::s_nCapsuleBodyTris> tris{};
    int nAt = 0;
    AddBands(tris, nAt, 0, 2, kRoundSegments);
    return tris;
}

// Cap: rings 0-63 rising from z = 0, pole 64.
constexpr auto MakeCapsuleCapTris()
{
    std::array<uint16_t, 3 * eGeomHelperShapes::s_nCapsuleCapTris> tris{};
    int nAt = 0;
    AddBands(tris, nAt, 0, kCapRings, kRoundSegments);
    AddFan(tris, nAt, kCapRings * kRoundSegments, (kCapRings - 1) * kRoundSegments, kRoundSegments, true);
    return tris;
}

constexpr float kPi = 3.14159265358979f;

mVec3 OnSphere(float fLatitude, float fLongitude)
{
    float const c = std::cos(fLatitude);
    return {c * std::cos(fLongitude), c * std::sin(fLongitude), std::sin(fLatitude)};
}

// A ring of nSegments points of the unit sphere at the latitude (radians),
// from longitude 0 counter-clockwise seen from above.
template <size_t N>
void AddRing(std::array<mVec3, N>& verts, int nFirst, int nSegments, float fLatitude)
{
    for (int s = 0; s < nSegments; ++s)
        verts[static_cast<size_t>(nFirst + s)] = OnSphere(fLatitude, 2.0f * kPi * static_cast<float>(s) / nSegments);
}

std::array<mVec3, eGeomHelperShapes::s_nSphereVerts> MakeSphereVerts()
{
    std::array<mVec3, eGeomHelperShapes::s_nSphereVerts> verts{};
    verts[0] = {0.0f, 0.0f, -1.0f};
    for (int r = 0; r < kSphereRings; ++r)
        AddRing(verts, 1 + r * kSphereSegments, kSphereSegments,
                kPi * (static_cast<float>(r + 1) / (kSphereRings + 1) - 0.5f));
    verts[eGeomHelperShapes::s_nSphereVerts - 1] = {0.0f, 0.0f, 1.0f};
    return verts;
}

// The two rings of a unit cylinder from z = 0 to 1, then (with bCentres) the
// centres of its ends.
template <size_t N>
std::array<mVec3, N> MakeTubeVerts(bool bCentres)
{
    std::array<mVec3, N> verts{};
    AddRing(verts, 0, kRoundSegments, 0.0f);
    AddRing(verts, kRoundSegments, kRoundSegments, 0.0f);
    for (int s = kRoundSegments; s < 2 * kRoundSegments; ++s)
        verts[static_cast<size_t>(s)].z = 1.0f;
    if (bCentres) {
        verts[2 * kRoundSegments] = {0.0f, 0.0f, 0.0f};
        verts[2 * kRoundSegments + 1] = {0.0f, 0.0f, 1.0f};
    }
    return verts;
}

std::array<mVec3, eGeomHelperShapes::s_nCapsuleCapVerts> MakeCapsuleCapVerts()
{
    std::array<mVec3, eGeomHelperShapes::s_nCapsuleCapVerts> verts{};
    for (int r = 0; r < kCapRings; ++r)
        AddRing(verts, r * kRoundSegments, kRoundSegments, 0.5f * kPi * static_cast<float>(r) / kCapRings);
    verts[kCapRings * kRoundSegments] = {0.0f, 0.0f, 1.0f};
    return verts;
}

} // namespace

std::array<uint16_t, 3 * eGeomHelperShapes::s_nSphereTris> const eGeomHelperShapes::s_sphereTris = MakeSphereTris();
std::array<uint16_t, 3 * eGeomHelperShapes::s_nCylinderTris> const eGeomHelperShapes::s_cylinderTris =
    MakeCylinderTris();
std::array<uint16_t, 3 * eGeomHelperShapes::s_nCapsuleBodyTris> const eGeomHelperShapes::s_capsuleBodyTris =
    MakeCapsuleBodyTris();
std::array<uint16_t, 3 * eGeomHelperShapes::s_nCapsuleCapTris> const eGeomHelperShapes::s_capsuleCapTris =
    MakeCapsuleCapTris();

std::array<mVec3, eGeomHelperShapes::s_nSphereVerts> const eGeomHelperShapes::s_sphereVerts = MakeSphereVerts();
std::array<mVec3, eGeomHelperShapes::s_nCylinderVerts> const eGeomHelperShapes::s_cylinderVerts =
    MakeTubeVerts<eGeomHelperShapes::s_nCylinderVerts>(true);
std::array<mVec3, eGeomHelperShapes::s_nCapsuleBodyVerts> const eGeomHelperShapes::s_capsuleBodyVerts =
    MakeTubeVerts<eGeomHelperShapes::s_nCapsuleBodyVerts>(false);
std::array<mVec3, eGeomHelperShapes::s_nCapsuleCapVerts> const eGeomHelperShapes::s_capsuleCapVerts =
    MakeCapsuleCapVerts();
