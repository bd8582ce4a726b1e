/*
 * Answers collision queries for a capsule standing along shape-space Z from two models that share
 * one radius and one half length. Set stores the sizes and builds the row of spheres, and Read
 * ends by calling it. Casts and contact queries loop over that row, while bounds, projections,
 * volume and inertia go to a temporary eCapsuleShape. The volume under a plane clips the capsule's
 * box and scales the result to the capsule's volume. The typed Collide forms pick a pair test and
 * put shapes, frames and normals in the order it needs. Writing a size field without Set leaves
 * the spheres and bounding radius stale.
 */
#include "physics/collision/eMultiSphereShape.h"

#include "core/cAssert.h"
#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eConvexHullUtil.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/collision/eShapeContacts.h"
#include "physics/eCollisionHandler.h"
#include "physics/eCollisionInfo.h"

#include <cfloat>
#include <cmath>

C_TYPE_DEFINE(eMultiSphereShape, eShape, .m_nTypeId = 475);

// The row's builder fills this shape's array and the loops below run to the count it returns, so
// both limits must stay equal.
static_assert(eMultiSphereShape::kMaxSpheres == eMultiSphereRow::kMaxSpheres);

void eMultiSphereShape::BuildSpheres()
{
    // The end points are the capsule's segment ends, not its tips: the radius reaches beyond them.
    m_nSphereCount = eMultiSphereRow::BuildSpheres(mVec3(0, 0, -m_fHalfLength), mVec3(0, 0, m_fHalfLength),
                                                   m_fSphereRadius, m_spheres);
}

void eMultiSphereShape::Set(float radius, float halfLength)
{
    // Both sizes must be stored before BuildSpheres, which reads them from the fields. The
    // bounding radius runs from the centre to a tip: radius 0.5 and half length 1 give 1.5. The
    // minimum axis is not updated here; Read does that itself.
    m_fSphereRadius = radius;
    m_fHalfLength = halfLength;
    m_fRadius = radius + halfLength;
    BuildSpheres();
}

void eMultiSphereShape::AsCapsule(eCapsuleShape* pCapsule) const { pCapsule->Set(m_fSphereRadius, m_fHalfLength); }

void eMultiSphereShape::Write(cFile& file) const { WriteSizeBlock(file, {m_fSphereRadius, m_fHalfLength}); }

bool eMultiSphereShape::Read(cFile& file, cMemPool* pPool)
{
    float sizes[2] = {0.0f, 0.0f};
    // The sphere count divides by the radius: 0 is refused, and so is a
    // bounding radius that no float holds.
    if (!ReadSizeBlock(file, pPool, sizes, [&] { return sizes[0] > 0.0f && std::isfinite(sizes[0] + sizes[1]); }))
        return false;
    // None of this class's own fields change before this point, so a refused block leaves the old
    // sizes and spheres in place; ReadClassBlock puts the base fields back.
    Set(sizes[0], sizes[1]);
    // Must follow Set, because it measures the box that GetAABB derives from the new sizes.
    ComputeMinAxis();
    return true;
}

void eMultiSphereShape::AssignCopy(cBase const* pSource)
{
    // A null source or one of another type leaves this shape as it was; the cast below relies on
    // this test.
    if (!pSource || !pSource->IsA(Type()))
        return;
    auto const* pShape = static_cast<eMultiSphereShape const*>(pSource);
    eShape::operator=(*pShape);
    m_fSphereRadius = pShape->m_fSphereRadius;
    m_fHalfLength = pShape->m_fHalfLength;
    m_nSphereCount = pShape->m_nSphereCount;
    // All the slots are copied, not just those in use, so the spheres match the source without
    // being rebuilt.
    for (int i = 0; i < kMaxSpheres; ++i)
        m_spheres[i] = pShape->m_spheres[i];
}

// ---------------------------------------------------------------------------
// Casts and contacts: the spheres in use

bool eMultiSphereShape::CastRay(mRay const& ray, eCollisionInfo const&, mVec3* pPoint, mVec3* pNormal,
                                float* pDistance) const
{
    *pDistance = FLT_MAX;
    // The spheres overlap or touch along one axis, so a ray can hit several; the smallest t wins,
    // and on a tie the lower index stays. On a miss the distance is FLT_MAX and the point and
    // normal are not written.
    bool bHit = false;
    for (int i = 0; i < m_nSphereCount; ++i) {
        mRayVolHit hit;
        bool bInside = false;
        if (ray.Intersect(m_spheres[i], &hit, &bInside) && hit.t < *pDistance) {
            *pDistance = hit.t;
            *pPoint = hit.point;
            *pNormal = hit.normal;
            bHit = true;
        }
    }
    return bHit;
}

bool eMultiSphereShape::CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const&,
                                   mVec3* pPoint, mVec3* pNormal, float* pHit) const
{
    *pHit = FLT_MAX;
    bool bHit = false;
    for (int i = 0; i < m_nSphereCount; ++i) {
        mCollideHit hit;
        // The same nearest-hit search as CastRay, with the moving sphere tested against each
        // sphere of the row; the strict comparison keeps the first of equal hits.
        if (sphere.Collide(move, m_spheres[i], &hit) && hit.t < *pHit) {
            *pHit = hit.t;
            *pPoint = hit.position;
            *pNormal = hit.normal;
            bHit = true;
        }
    }
    return bHit;
}

bool eMultiSphereShape::GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                         eCollisionInfo const& info, eContactCollector* pCollector) const
{
    cAssert(count <= eMultiSphereRow::kMaxSpheres);
    bool bAdded = false;
    // Each pair gets its own call with a count of 1. Since |= does not short-circuit, a success
    // never stops the loops: 2 query spheres against 3 row spheres make 6 calls.
    for (int q = 0; q < count; ++q)
        for (int i = 0; i < m_nSphereCount; ++i)
            bAdded |= AddSweptContacts(m_spheres[i], 1, &pSpheres[q], &pMoves[q], info, pCollector, false);
    return bAdded;
}

bool eMultiSphereShape::GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                         eContactCollector* pCollector) const
{
    cAssert(count <= eMultiSphereRow::kMaxSpheres);
    bool bAdded = false;
    // The same pairing as for swept contacts, but without moves: the query spheres are tested
    // where they stand.
    for (int q = 0; q < count; ++q)
        for (int i = 0; i < m_nSphereCount; ++i)
            bAdded |= AddEmbedContacts(m_spheres[i], 1, &pSpheres[q], info, pCollector, false);
    return bAdded;
}

// ---------------------------------------------------------------------------
// Handlers: the capsule's shared rows

eSweptVolumeCollisionHandler* eMultiSphereShape::GetCollisionHandler(mCollideInfo const& move) const
{
    // The handler belongs to eCapsuleShape's shared storage, so the caller must not delete it, and
    // placing it again overwrites this row. Only the start of the move is used here.
    eSweptMultiSphereCollisionHandler& handler = eCapsuleShape::SweptHandler();
    handler.Place(move.start, m_fSphereRadius, m_fHalfLength);
    return &handler;
}

eEmbedVolumeCollisionHandler* eMultiSphereShape::GetCollisionHandler(mVec3 const& position) const
{
    eEmbedMultiSphereCollisionHandler& handler = eCapsuleShape::EmbedHandler();
    handler.Place(position, m_fSphereRadius, m_fHalfLength);
    return &handler;
}

// ---------------------------------------------------------------------------
// Bounds, mass: the exact capsule

void eMultiSphereShape::GetAABB(mBox* pBox, mOCS const& frame) const
{
    // The temporary capsule has no owner and takes only the two sizes. The placement comes wholly
    // from the frame argument, so m_localFrame plays no part unless the caller has composed it in.
    eCapsuleShape capsule(nullptr);
    AsCapsule(&capsule);
    capsule.GetAABB(pBox, frame);
}

void eMultiSphereShape::GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const
{
    eCapsuleShape capsule(nullptr);
    AsCapsule(&capsule);
    capsule.GetProjectedMinMax(axis, frame, pMin, pMax);
}

float eMultiSphereShape::GetVolume() const
{
    eCapsuleShape capsule(nullptr);
    AsCapsule(&capsule);
    return capsule.GetVolume();
}

void eMultiSphereShape::GetInertialTensor(float mass, mVec3* pDiagonal) const
{
    eCapsuleShape capsule(nullptr);
    AsCapsule(&capsule);
    capsule.GetInertialTensor(mass, pDiagonal);
}

void eMultiSphereShape::GetSupport(mVec3 const& dir, mOCS const& frame, mVec3* pPoint) const
{
    // E_SHAPE_QUERY_OVERRIDES declares both support queries, so they need definitions here even
    // though they only forward to the base.
    eShape::GetSupport(dir, frame, pPoint);
}

void eMultiSphereShape::GetSupport(mVec3 const& dir, mOCS const& frame, eCollisionSupport* pSupport) const
{
    eShape::GetSupport(dir, frame, pSupport);
}

// The capsule's box (r, r, half length + r): the whole box counts for the
// whole capsule, a clipped part for its share of the capsule's volume.
void eMultiSphereShape::GetVolumeUnderPlane(eDragAreaUtil* pDrag, mPlane const& plane, mOCS const& frame,
                                            float* pVolume, mVec3* pCentre) const
{
    float low = 0.0f, high = 0.0f;
    // The capsule's extent along the normal settles the two simple cases before any clipping:
    // plane at or below low, nothing submerged; at or above high, everything.
    GetProjectedMinMax(plane.normal, frame, &low, &high);
    *pCentre = frame.position;
    if (plane.dist <= low) {
        *pVolume = 0.0f;
        return;
    }
    float const r = m_fSphereRadius;
    mVec3 const half(r, r, m_fHalfLength + r);
    mVec3 corners[8];
    mBox{{-half.x, -half.y, -half.z}, {half.x, half.y, half.z}}.GetCorners(corners);
    if (plane.dist >= high) {
        *pVolume = GetVolume();
        // The drag utility is optional here. It gets the box's six faces with corners in shape
        // space, not placed by the frame.
        if (pDrag)
            pDrag->AddHull(corners, 8, eBoxShape::s_boxIndices, eBoxShape::s_counts, 6);
        return;
    }
    mPlane local;
    // Brings the plane into shape space, where the corners are: the normal is projected on the
    // frame's rows and the distance is measured from the frame's position. With an upright frame
    // at height 10, a level plane at 10 becomes one at 0.
    local.normal.Set(plane.normal.Dot(frame.right), plane.normal.Dot(frame.forward), plane.normal.Dot(frame.up));
    local.dist = plane.dist - plane.normal.Dot(frame.position);
    eConvexHullUtil util{};
    // A tilted box reaches beyond the capsule, so the clip can disagree with the extents tested
    // above; a failed clip counts as nothing submerged.
    if (!eConvexHullUtil::ClipHull(local, corners, 8, eBoxShape::s_boxIndices, eBoxShape::s_counts, 6, &util, pDrag)) {
        *pVolume = 0.0f;
        return;
    }
    *pVolume = util.volume / (8.0f * half.x * half.y * half.z) * GetVolume();
    // The centroid is that of the clipped box, in shape space. For radius 0.5 and half length 1
    // the box volume is 3, so a clipped 1.5 gives half the capsule's volume.
    pCentre->Xform(util.centroid, frame);
}

// ---------------------------------------------------------------------------
// Dispatch: every result lists its contacts as (argument, this shape)

bool eMultiSphereShape::Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame,
                                mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    // Parts and frames swap together with the shapes, so that each stays with its own shape in the
    // typed call.
    return pOther->Collide(this, nOtherPart, nPart, otherFrame, frame, pInfo);
}

bool eMultiSphereShape::Collide(eBoxShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                                eCollisionContactInfo* pInfo) const
{
    // The box goes first, so the test's normals already run from the argument toward this shape
    // and need no turning.
    return eCollision::BoxMultiSphere(pOther, this, otherFrame, frame, pInfo);
}

bool eMultiSphereShape::Collide(eSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                                eCollisionContactInfo* pInfo) const
{
    return eCollision::SphereMultiSphere(pOther, this, otherFrame, frame, pInfo);
}

bool eMultiSphereShape::Collide(eMultiSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                                eCollisionContactInfo* pInfo) const
{
    // The argument goes first here too; swapping the two would reverse both the normals and the
    // index order in the part keys.
    return eCollision::MultiSphereMultiSphere(pOther, this, otherFrame, frame, pInfo);
}

bool eMultiSphereShape::Collide(eCapsuleShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                                eCollisionContactInfo* pInfo) const
{
    // This shape goes first, so the test's normals run from it toward the capsule; Negated turns
    // them to the direction the dispatch promises.
    return Negated(eCollision::MultiSphereCapsule(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eMultiSphereShape::Collide(eCylinderShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                                eCollisionContactInfo* pInfo) const
{
    // Uses the test for any shape against a multi-sphere. Without this override the call would
    // reach eShape's version, which runs the generic convex test.
    return eCollision::ShapeMultiSphere(pOther, this, otherFrame, frame, pInfo);
}

bool eMultiSphereShape::Collide(eConvexHullShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                                eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::MultiSphereConvexHull(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eMultiSphereShape::Collide(eCompoundShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                                eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::MultiSphereCompound(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eMultiSphereShape::Collide(eMeshShape const* pOther, int, int nOtherPart, mOCS const& frame,
                                mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    // The part number picks the piece of the mesh to test, so it must be passed on; this shape's
    // own part number is unused because every sphere is tested.
    return Negated(eCollision::MultiSphereMesh(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

bool eMultiSphereShape::Collide(eHeightmapShape const* pOther, int, int nOtherPart, mOCS const& frame,
                                mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::MultiSphereHeightmap(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}
