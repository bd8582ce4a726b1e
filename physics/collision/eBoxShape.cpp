/*
 * Answers the collision, mass and buoyancy queries for a box. Ray, sphere and contact queries
 * build an mBox from the half extents and work in shape space, while bounds, projection, support
 * and the volume under a plane take a frame and measure along its three axes. Pair tests go
 * through two virtual calls, the first swapping the shapes and the second knowing both types, and
 * end in the eCollision function for the pair. The bounding radius is derived from the half
 * extents, so run-time changes belong in SetHalfExtents.
 */
#include "physics/collision/eBoxShape.h"

#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eConvexHullUtil.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/collision/eShapeContacts.h"
#include "physics/eCollisionInfo.h"

#include <cfloat>
#include <cmath>

C_TYPE_DEFINE(eBoxShape, eShape, .m_nTypeId = 553);

// Four indices a face, run together. This numbering is not that of kCorners below, so the two sets
// of indices cannot be mixed.
unsigned char const eBoxShape::s_boxIndices[24] = {5, 1, 0, 4, 3, 7, 6, 2, 1, 3, 2, 0,
                                                   7, 5, 4, 6, 7, 3, 1, 5, 2, 6, 4, 0};
unsigned char const eBoxShape::s_counts[6] = {4, 4, 4, 4, 4, 4};

namespace {

// The corners of the support feature: signs of X, Y, Z.
constexpr signed char kCorners[8][3] = {{1, 1, 1},  {-1, 1, 1},  {-1, 1, -1},  {1, 1, -1},
                                        {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}};
// Its faces by number: at +X, -X, +Y, -Y, +Z, -Z.
constexpr int kFaces[6][4] = {{4, 0, 3, 7}, {1, 5, 6, 2}, {0, 1, 2, 3}, {7, 6, 5, 4}, {5, 1, 0, 4}, {6, 7, 3, 2}};

// Turns three signs of 1 or -1 into an index in kCorners. The table has all eight combinations, so
// only other values reach the final 0.
int CornerOf(int sx, int sy, int sz)
{
    for (int i = 0; i < 8; ++i)
        if (kCorners[i][0] == sx && kCorners[i][1] == sy && kCorners[i][2] == sz)
            return i;
    return 0;
}

// Shape axis k in world space, numbered like the components of the half extents.
mVec3 const& Row(mOCS const& frame, int k) { return k == 0 ? frame.right : (k == 1 ? frame.forward : frame.up); }

mBox Extent(mVec3 const& h)
{
    mBox box;
    box.min.Set(-h.x, -h.y, -h.z);
    box.max = h;
    return box;
}

} // namespace

namespace {

// The length of the half extents, without overflow on the way: in double,
// so that large but finite extents keep a finite length where one exists.
double LengthOf(mVec3 const& h)
{
    double const x = h.x, y = h.y, z = h.z;
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace

// Sets both values together, so the radius stays the distance from centre to corner: 1, 2, 2 gives
// 3.
void eBoxShape::SetHalfExtents(mVec3 const& halfExtents)
{
    m_halfExtents = halfExtents;
    m_fRadius = static_cast<float>(LengthOf(halfExtents));
}

void eBoxShape::Write(cFile& file) const { WriteSizeBlock(file, {m_halfExtents.x, m_halfExtents.y, m_halfExtents.z}); }

bool eBoxShape::Read(cFile& file, cMemPool* pPool)
{
    float h[3] = {0.0f, 0.0f, 0.0f};
    // Extents whose bounding radius no float holds are refused too.
    if (!ReadSizeBlock(file, pPool, h, [&] { return LengthOf(mVec3(h[0], h[1], h[2])) <= FLT_MAX; }))
        return false;
    // Reached only once the block has passed its checks, so a failed read leaves the half extents
    // as they were.
    SetHalfExtents(mVec3(h[0], h[1], h[2]));
    ComputeMinAxis();
    return true;
}

void eBoxShape::AssignCopy(cBase const* pSource)
{
    // The type test makes the downcast below valid; null or a source that is no box changes
    // nothing.
    if (!pSource || !pSource->IsA(Type()))
        return;
    auto const* pBox = static_cast<eBoxShape const*>(pSource);
    eShape::operator=(*pBox);
    m_halfExtents = pBox->m_halfExtents;
}

// The ray is in shape space, as no frame comes in. On a miss the three outputs stay untouched.
bool eBoxShape::CastRay(mRay const& ray, eCollisionInfo const&, mVec3* pPoint, mVec3* pNormal, float* pDistance) const
{
    mRayVolHit hit;
    bool bInside = false;
    if (!ray.Intersect(Extent(m_halfExtents), &hit, &bInside))
        return false;
    *pPoint = hit.point;
    *pNormal = hit.normal;
    *pDistance = hit.t;
    return true;
}

bool eBoxShape::CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const&, mVec3* pPoint,
                           mVec3* pNormal, float* pHit) const
{
    mCollideHit hit;
    if (!sphere.Collide(move, Extent(m_halfExtents), &hit))
        return false;
    *pPoint = hit.position;
    *pNormal = hit.normal;
    *pHit = hit.t;
    return true;
}

bool eBoxShape::GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                 eCollisionInfo const& info, eContactCollector* pCollector) const
{
    return AddSweptContacts(Extent(m_halfExtents), count, pSpheres, pMoves, info, pCollector, true);
}

bool eBoxShape::GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                 eContactCollector* pCollector) const
{
    return AddEmbedContacts(Extent(m_halfExtents), count, pSpheres, info, pCollector, true);
}

void eBoxShape::GetAABB(mBox* pBox, mOCS const& frame) const
{
    for (int w = 0; w < 3; ++w) {
        // Each box axis adds the size of its w component times its half extent. Half extents of 1,
        // 1, 1 turned 45 degrees about Z reach 0.707 + 0.707 = 1.414 along X.
        float half = 0.0f;
        for (int k = 0; k < 3; ++k)
            half += std::fabs(Row(frame, k)[w]) * m_halfExtents[k];
        pBox->min[w] = frame.position[w] - half;
        pBox->max[w] = frame.position[w] + half;
    }
}

// ---------------------------------------------------------------------------
// Dispatch

bool eBoxShape::Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                        eCollisionContactInfo* pInfo) const
{
    // The call on the other shape passes this box by its real type, which picks the typed overload
    // there. Parts and frames swap too, so each stays with its own shape.
    return pOther->Collide(this, nOtherPart, nPart, otherFrame, frame, pInfo);
}

bool eBoxShape::Collide(eBoxShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                        eCollisionContactInfo* pInfo) const
{
    // The other box goes first, which is the order of the outer call, so the result is returned as
    // it is.
    return eCollision::BoxBox(pOther, this, otherFrame, frame, pInfo);
}

bool eBoxShape::Collide(eSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                        eCollisionContactInfo* pInfo) const
{
    // BoxSphere takes the box first, the reverse of the outer call's order, so the result passes
    // through Negated. The overloads below do the same.
    return Negated(eCollision::BoxSphere(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eBoxShape::Collide(eMultiSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                        eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::BoxMultiSphere(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eBoxShape::Collide(eCapsuleShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                        eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::BoxCapsule(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eBoxShape::Collide(eConvexHullShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                        eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::BoxConvexHull(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eBoxShape::Collide(eCompoundShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                        eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::BoxCompound(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eBoxShape::Collide(eMeshShape const* pOther, int, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                        eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::BoxMesh(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

bool eBoxShape::Collide(eHeightmapShape const* pOther, int, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                        eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::BoxHeightmap(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

// ---------------------------------------------------------------------------
// Mass, projection, support, buoyancy

void eBoxShape::GetInertialTensor(float mass, mVec3* pDiagonal) const
{
    float const x2 = m_halfExtents.x * m_halfExtents.x;
    float const y2 = m_halfExtents.y * m_halfExtents.y;
    float const z2 = m_halfExtents.z * m_halfExtents.z;
    // A solid box has mass / 12 times the squared full sides, which is mass / 3 with half extents.
    // Mass 3 and half extents 1, 2, 3 give 13, 10, 5.
    float const m3 = mass / 3.0f;
    pDiagonal->Set(m3 * (y2 + z2), m3 * (x2 + z2), m3 * (x2 + y2));
}

float eBoxShape::GetVolume() const
{
    return (2.0f * m_halfExtents.x) * (2.0f * m_halfExtents.y) * (2.0f * m_halfExtents.z);
}

void eBoxShape::GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const
{
    float const c = axis.Dot(frame.position);
    float r = 0.0f;
    for (int k = 0; k < 3; ++k)
        r += m_halfExtents[k] * std::fabs(axis.Dot(Row(frame, k)));
    *pMin = c - r;
    *pMax = c + r;
}

// The corner farthest along dir. A box axis at right angles to dir counts as positive, so a tie
// still gives a corner.
void eBoxShape::GetSupport(mVec3 const& dir, mOCS const& frame, mVec3* pPoint) const
{
    *pPoint = frame.position;
    for (int k = 0; k < 3; ++k) {
        float const sign = dir.Dot(Row(frame, k)) >= 0.0f ? 1.0f : -1.0f;
        pPoint->AddScaled(Row(frame, k), sign * m_halfExtents[k]);
    }
}

// Finds the face, edge or corner farthest against dir, the opposite side from the overload above.
// All eight corners are written in kCorners order, and the indices pick out the feature. dir must
// be of unit length, since the face test compares its dot products with 1.
void eBoxShape::GetSupport(mVec3 const& dir, mOCS const& frame, eCollisionSupport* pSupport) const
{
    for (int i = 0; i < 8; ++i) {
        mVec3& p = pSupport->points[i];
        p = frame.position;
        for (int k = 0; k < 3; ++k)
            p.AddScaled(Row(frame, k), kCorners[i][k] * m_halfExtents[k]);
    }
    pSupport->numPoints = 8;

    float d[3];
    int s[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = dir.Dot(Row(frame, k));
        s[k] = d[k] >= 0.0f ? 1 : -1;
    }
    for (int k = 0; k < 3; ++k) {
        // Faces come before edges: when dir runs along one axis, its products with the other two
        // are near 0 and would pass the edge test. With dir along up, d is 0, 0, 1 and face 5, at
        // -Z, is chosen.
        if (std::fabs(std::fabs(d[k]) - 1.0f) <= kParallelTolerance) {
            int const face = s[k] > 0 ? 2 * k + 1 : 2 * k;
            pSupport->kind = eCollisionSupport::kFace;
            pSupport->numIndices = 4;
            for (int i = 0; i < 4; ++i)
                pSupport->indices[i] = kFaces[face][i];
            pSupport->faceIndex = face;
            return;
        }
    }
    for (int k = 0; k < 3; ++k) {
        // dir is square to axis k, so the feature is an edge parallel to that axis. With d of 0,
        // 0.6, 0.8 the y and z signs are both -1, and the edge runs from corner 6 to corner 7.
        if (std::fabs(d[k]) <= kParallelTolerance) {
            int const i = (k + 2) % 3;
            int const j = (k + 1) % 3;
            int signs[3];
            signs[i] = -s[i];
            signs[j] = -s[j];
            signs[k] = -1;
            int const from = CornerOf(signs[0], signs[1], signs[2]);
            signs[k] = 1;
            int const to = CornerOf(signs[0], signs[1], signs[2]);
            pSupport->kind = eCollisionSupport::kEdge;
            pSupport->numIndices = 2;
            pSupport->indices[0] = from;
            pSupport->indices[1] = to;
            pSupport->edgeMask = 0xFFFFFFFFu;
            return;
        }
    }
    pSupport->kind = eCollisionSupport::kPoint;
    pSupport->numIndices = 1;
    pSupport->indices[0] = CornerOf(-s[0], -s[1], -s[2]);
}

void eBoxShape::GetVolumeUnderPlane(eDragAreaUtil* pDrag, mPlane const& plane, mOCS const& frame, float* pVolume,
                                    mVec3* pCentre) const
{
    mVec3 corners[8];
    Extent(m_halfExtents).GetCorners(corners);
    float const c = plane.normal.Dot(frame.position);
    float r = 0.0f;
    for (int k = 0; k < 3; ++k)
        r += m_halfExtents[k] * std::fabs(plane.normal.Dot(Row(frame, k)));
    *pCentre = frame.position;
    // A box that only touches the plane from above counts as out: its centre stays at the frame's
    // position and the drag utility gets nothing.
    if (c - r >= plane.dist) {
        *pVolume = 0.0f;
        return;
    }
    if (c + r <= plane.dist) {
        *pVolume = GetVolume();
        if (pDrag)
            pDrag->AddHull(corners, 8, s_boxIndices, s_counts, 6);
        return;
    }
    // Moves the plane into shape space, where the corners are. For a box of half height 1 centred
    // 0.5 above a level plane at 0, c is 0.5 and the local distance -0.5, so the lowest 0.5 of the
    // box is under.
    mPlane local;
    local.normal.Set(plane.normal.Dot(frame.right), plane.normal.Dot(frame.forward), plane.normal.Dot(frame.up));
    local.dist = plane.dist - c;
    eConvexHullUtil util{};
    if (!eConvexHullUtil::ClipHull(local, corners, 8, s_boxIndices, s_counts, 6, &util, pDrag)) {
        *pVolume = 0.0f;
        return;
    }
    *pVolume = util.volume;
    // The centroid is in shape space until the frame takes it to the world.
    pCentre->Xform(util.centroid, frame);
}
