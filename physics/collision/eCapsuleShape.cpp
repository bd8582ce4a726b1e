/*
 * Answers the collision, mass and buoyancy queries for a capsule lying along the shape's Z axis.
 * Ray, sphere and contact queries use an mCapsule in shape space; the queries that take a frame
 * find the two end centres along its up axis and widen them by the radius. Multi-sphere queries
 * get one of two shared handlers, placed afresh at each request. Pair tests swap the shapes
 * through a second virtual call and end in eCollision, and the volume under a plane is handed to a
 * temporary box.
 */
#include "physics/collision/eCapsuleShape.h"

#include "math/mBox.h"
#include "math/mCapsule.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eShapeContacts.h"
#include "physics/eCollisionHandler.h"
#include "physics/eCollisionInfo.h"

#include <cfloat>
#include <cmath>

C_TYPE_DEFINE(eCapsuleShape, eShape, .m_nTypeId = 554);

namespace {

constexpr float kPi = 3.1415927410125732f;
constexpr float kFourThirdsPi = 4.188790321350098f;
constexpr float kTwelfth = 0.0833333358168602f;

} // namespace

// The half length runs from the middle to an end centre, without the cap. The bounding radius
// therefore adds both: radius 0.5 and half length 1 give 1.5, the distance to the tip of a cap.
void eCapsuleShape::Set(float radius, float halfLength)
{
    m_fCapsuleRadius = radius;
    m_fHalfLength = halfLength;
    m_fRadius = radius + halfLength;
}

void eCapsuleShape::Write(cFile& file) const { WriteSizeBlock(file, {m_fCapsuleRadius, m_fHalfLength}); }

bool eCapsuleShape::Read(cFile& file, cMemPool* pPool)
{
    float sizes[2] = {0.0f, 0.0f};
    // A bounding radius that no float holds is refused too.
    if (!ReadSizeBlock(file, pPool, sizes, [&] { return std::isfinite(sizes[0] + sizes[1]); }))
        return false;
    // The sizes are taken over only after the whole block is accepted, so a failed read leaves the
    // old ones in place.
    Set(sizes[0], sizes[1]);
    ComputeMinAxis();
    return true;
}

void eCapsuleShape::AssignCopy(cBase const* pSource)
{
    // Null or a source that is no capsule leaves this one unchanged, and the test makes the
    // downcast below valid.
    if (!pSource || !pSource->IsA(Type()))
        return;
    auto const* pCapsule = static_cast<eCapsuleShape const*>(pSource);
    eShape::operator=(*pCapsule);
    m_fCapsuleRadius = pCapsule->m_fCapsuleRadius;
    m_fHalfLength = pCapsule->m_fHalfLength;
}

namespace {

// The capsule in shape space, centred on the origin, so the queries that use it expect rays and
// spheres in that space too.
mCapsule Local(float radius, float halfLength) { return mCapsule{{0, 0, -halfLength}, {0, 0, halfLength}, radius}; }

} // namespace

// The outputs are written only on a hit. The inside flag and the axis point are asked for by the
// call but not passed on.
bool eCapsuleShape::CastRay(mRay const& ray, eCollisionInfo const&, mVec3* pPoint, mVec3* pNormal,
                            float* pDistance) const
{
    mRayVolHit hit;
    bool bInside = false;
    mVec3 axisPoint;
    if (!ray.Intersect(Local(m_fCapsuleRadius, m_fHalfLength), &hit, &bInside, &axisPoint, false))
        return false;
    *pPoint = hit.point;
    *pNormal = hit.normal;
    *pDistance = hit.t;
    return true;
}

bool eCapsuleShape::CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const&, mVec3* pPoint,
                               mVec3* pNormal, float* pHit) const
{
    mCollideHit hit;
    if (!sphere.Collide(move, Local(m_fCapsuleRadius, m_fHalfLength), &hit))
        return false;
    *pPoint = hit.position;
    *pNormal = hit.normal;
    *pHit = hit.t;
    return true;
}

bool eCapsuleShape::GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                     eCollisionInfo const& info, eContactCollector* pCollector) const
{
    return AddSweptContacts(Local(m_fCapsuleRadius, m_fHalfLength), count, pSpheres, pMoves, info, pCollector, false);
}

bool eCapsuleShape::GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                     eContactCollector* pCollector) const
{
    return AddEmbedContacts(Local(m_fCapsuleRadius, m_fHalfLength), count, pSpheres, info, pCollector, false);
}

// ---------------------------------------------------------------------------
// Handlers

eSweptMultiSphereCollisionHandler& eCapsuleShape::SweptHandler()
{
    static eSweptMultiSphereCollisionHandler s_sweptCapsuleCollisionHandler;
    return s_sweptCapsuleCollisionHandler;
}

eEmbedMultiSphereCollisionHandler& eCapsuleShape::EmbedHandler()
{
    static eEmbedMultiSphereCollisionHandler s_embedCapsuleCollisionHandler;
    return s_embedCapsuleCollisionHandler;
}

// Only the start of the move is used to place the handler. The next swept request, from whichever
// capsule, places the same object again, so a caller has to finish with it before asking for
// another.
eSweptVolumeCollisionHandler* eCapsuleShape::GetCollisionHandler(mCollideInfo const& move) const
{
    eSweptMultiSphereCollisionHandler& handler = SweptHandler();
    handler.Place(move.start, m_fCapsuleRadius, m_fHalfLength);
    return &handler;
}

// The embedded handler is a separate object, so placing it does not disturb a swept handler still
// in use.
eEmbedVolumeCollisionHandler* eCapsuleShape::GetCollisionHandler(mVec3 const& position) const
{
    eEmbedMultiSphereCollisionHandler& handler = EmbedHandler();
    handler.Place(position, m_fCapsuleRadius, m_fHalfLength);
    return &handler;
}

// ---------------------------------------------------------------------------
// Bounds, dispatch

namespace {

// The two end centres of the capsule placed by frame.
void Ends(mOCS const& frame, float halfLength, mVec3* pTop, mVec3* pBottom)
{
    pTop->AddScaled(frame.position, frame.up, halfLength);
    pBottom->AddScaled(frame.position, frame.up, -halfLength);
}

} // namespace

void eCapsuleShape::GetAABB(mBox* pBox, mOCS const& frame) const
{
    mVec3 top, bottom;
    Ends(frame, m_fHalfLength, &top, &bottom);
    float const r = m_fCapsuleRadius;
    // The box around the two end spheres also holds the cylinder between them. With radius 0.5,
    // half length 1 and up along X at the origin, X runs from -1.5 to 1.5 and the other axes from
    // -0.5 to 0.5.
    for (int k = 0; k < 3; ++k) {
        pBox->min[k] = (top[k] < bottom[k] ? top[k] : bottom[k]) - r;
        pBox->max[k] = (top[k] > bottom[k] ? top[k] : bottom[k]) + r;
    }
}

bool eCapsuleShape::Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                            eCollisionContactInfo* pInfo) const
{
    // Picks the typed overload on the other shape, with parts and frames swapped to match.
    return pOther->Collide(this, nOtherPart, nPart, otherFrame, frame, pInfo);
}

bool eCapsuleShape::Collide(eBoxShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                            eCollisionContactInfo* pInfo) const
{
    // The other shape goes first, as in the outer call, so the result is returned as it is. The
    // next three overloads keep the same order.
    return eCollision::BoxCapsule(pOther, this, otherFrame, frame, pInfo);
}

bool eCapsuleShape::Collide(eSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                            eCollisionContactInfo* pInfo) const
{
    return eCollision::SphereCapsule(pOther, this, otherFrame, frame, pInfo);
}

bool eCapsuleShape::Collide(eMultiSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                            eCollisionContactInfo* pInfo) const
{
    return eCollision::MultiSphereCapsule(pOther, this, otherFrame, frame, pInfo);
}

bool eCapsuleShape::Collide(eCapsuleShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                            eCollisionContactInfo* pInfo) const
{
    return eCollision::CapsuleCapsule(pOther, this, otherFrame, frame, pInfo);
}

bool eCapsuleShape::Collide(eConvexHullShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                            eCollisionContactInfo* pInfo) const
{
    // From here on the capsule is the first argument, the reverse of the outer call's order, so
    // each result passes through Negated.
    return Negated(eCollision::CapsuleConvexHull(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eCapsuleShape::Collide(eCompoundShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                            eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::CapsuleCompound(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eCapsuleShape::Collide(eMeshShape const* pOther, int, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                            eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::CapsuleMesh(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

bool eCapsuleShape::Collide(eHeightmapShape const* pOther, int, int nOtherPart, mOCS const& frame,
                            mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::CapsuleHeightmap(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

// ---------------------------------------------------------------------------
// Mass, projection, support, buoyancy

float eCapsuleShape::GetVolume() const
{
    float const r = m_fCapsuleRadius;
    // A cylinder between the end centres plus one whole sphere for the two caps. Radius 1 and half
    // length 1 give 6.28 + 4.19 = 10.47.
    return 2.0f * m_fHalfLength * kPi * r * r + kFourThirdsPi * r * r * r;
}

void eCapsuleShape::GetInertialTensor(float mass, mVec3* pDiagonal) const
{
    float const r = m_fCapsuleRadius;
    float const length = 2.0f * m_fHalfLength;
    float const vc = length * kPi * r * r;
    float const vs = kFourThirdsPi * r * r * r;
    float const total = vc + vs;
    // The mass is split by volume between the cylinder and the caps, which count as one sphere
    // with the same term on all three axes. Mass 5, radius 1 and half length 1 give mc 3 and ms 2,
    // so caps is 0.8, side is 1.75 + 0.8 = 2.55 and the Z entry is 1.5 + 0.8 = 2.3.
    float const mc = mass * vc / total;
    float const ms = mass * vs / total;
    float const caps = 0.4f * ms * r * r;
    float const side = mc * kTwelfth * (3.0f * r * r + length * length) + caps;
    pDiagonal->Set(side, side, 0.5f * mc * r * r + caps);
}

// The radius is added unscaled, so the axis must be of unit length, unlike in the box's version.
void eCapsuleShape::GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const
{
    mVec3 top, bottom;
    Ends(frame, m_fHalfLength, &top, &bottom);
    float const a = axis.Dot(top);
    float const b = axis.Dot(bottom);
    *pMin = (a < b ? a : b) - m_fCapsuleRadius;
    *pMax = (a > b ? a : b) + m_fCapsuleRadius;
}

void eCapsuleShape::GetSupport(mVec3 const& dir, mOCS const& frame, mVec3* pPoint) const
{
    // Takes the end centre farther along dir, then steps out by the radius, which needs dir to be
    // of unit length. When dir is square to the axis both ends are equally far, and the bottom one
    // is used.
    float const s = dir.Dot(frame.up) > 0.0f ? 1.0f : -1.0f;
    pPoint->AddScaled(frame.position, frame.up, s * m_fHalfLength);
    pPoint->AddScaled(dir, m_fCapsuleRadius);
}

// Finds the feature farthest against dir, hence the negative radius steps. Unlike the box, it
// writes only the points the feature uses, so numPoints equals numIndices.
void eCapsuleShape::GetSupport(mVec3 const& dir, mOCS const& frame, eCollisionSupport* pSupport) const
{
    float const a = dir.Dot(frame.up);
    // dir is square to the axis, so the whole side line is equally far and both of its ends are
    // given as an edge.
    if (std::fabs(a) <= kParallelTolerance) {
        mVec3 top, bottom;
        Ends(frame, m_fHalfLength, &top, &bottom);
        pSupport->points[0].AddScaled(top, dir, -m_fCapsuleRadius);
        pSupport->points[1].AddScaled(bottom, dir, -m_fCapsuleRadius);
        pSupport->kind = eCollisionSupport::kEdge;
        pSupport->numIndices = 2;
        pSupport->indices[0] = 0;
        pSupport->indices[1] = 1;
        pSupport->numPoints = 2;
        pSupport->edgeMask = 0xFFFFFFFFu;
        return;
    }
    // The end facing away from dir. With up and dir both along +Z at the origin, radius 0.5 and
    // half length 1, the point is at z = -1 - 0.5 = -1.5.
    float const s = a > 0.0f ? -1.0f : 1.0f;
    pSupport->points[0].AddScaled(frame.position, frame.up, s * m_fHalfLength);
    pSupport->points[0].AddScaled(dir, -m_fCapsuleRadius);
    pSupport->kind = eCollisionSupport::kPoint;
    pSupport->numIndices = 1;
    pSupport->indices[0] = 0;
    pSupport->numPoints = 1;
}

// Gives the capsule's own radius, not the bounding radius in m_fRadius, which includes the half
// length.
bool eCapsuleShape::NeedsRollingFriction(float* pRadius) const
{
    *pRadius = m_fCapsuleRadius;
    return true;
}

void eCapsuleShape::GetVolumeUnderPlane(eDragAreaUtil* pDrag, mPlane const& plane, mOCS const& frame, float* pVolume,
                                        mVec3* pCentre) const
{
    // The box encloses the capsule, so its third half extent includes the cap. The volume is the
    // box's, not the capsule's: radius 1 and half length 1 wholly under the plane give 2 * 2 * 4 =
    // 16, against 10.47 from GetVolume. The box lives only for this call and has no owner.
    eBoxShape box(nullptr);
    box.SetHalfExtents(mVec3(m_fCapsuleRadius, m_fCapsuleRadius, m_fCapsuleRadius + m_fHalfLength));
    box.GetVolumeUnderPlane(pDrag, plane, frame, pVolume, pCentre);
}
