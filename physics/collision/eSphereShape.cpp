/*
 * Answers ray, sweep, overlap, pair, mass and buoyancy queries for a ball at the shape-space
 * origin whose only dimension is m_fRadius. Ray and sphere queries build a temporary mSphere at
 * that origin, while queries that take a frame read just its position, since turning a ball
 * changes nothing. Pair tests arrive through the untyped Collide, which bounces to the other
 * shape; the typed overloads then hand both shapes to eCollision. The two collision handlers are
 * static objects shared by all spheres and are refilled on each request.
 */
#include "physics/collision/eSphereShape.h"

#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/collision/eShapeContacts.h"
#include "physics/eCollisionHandler.h"
#include "physics/eCollisionInfo.h"

#include <cmath>

C_TYPE_DEFINE(eSphereShape, eShape, .m_nTypeId = 552);

namespace {

constexpr float kFourThirdsPi = 4.188790321350098f;
constexpr float kPi = 3.1415927410125732f;

} // namespace

void eSphereShape::Write(cFile& file) const { WriteSizeBlock(file, {m_fRadius}); }

bool eSphereShape::Read(cFile& file, cMemPool* pPool)
{
    // The block is read into a local, and m_fRadius is assigned only once the read has succeeded.
    float sizes[1] = {0.0f};
    if (!ReadSizeBlock(file, pPool, sizes, [] { return true; }))
        return false;
    m_fRadius = sizes[0];
    ComputeMinAxis();
    return true;
}

// A null source or one that is not a sphere is ignored. Assigning the eShape part is enough
// because this class declares no data of its own.
void eSphereShape::AssignCopy(cBase const* pSource)
{
    if (pSource && pSource->IsA(Type()))
        eShape::operator=(*static_cast<eSphereShape const*>(pSource));
}

bool eSphereShape::CastRay(mRay const& ray, eCollisionInfo const&, mVec3* pPoint, mVec3* pNormal,
                           float* pDistance) const
{
    mRayVolHit hit;
    // Intersect reports here whether the ray began inside, but callers of CastRay are not told.
    // The three outputs are written only on a hit.
    bool bInside = false;
    if (!ray.Intersect(mSphere(mVec3(0, 0, 0), m_fRadius), &hit, &bInside))
        return false;
    *pPoint = hit.point;
    *pNormal = hit.normal;
    *pDistance = hit.t;
    return true;
}

bool eSphereShape::CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const&, mVec3* pPoint,
                              mVec3* pNormal, float* pHit) const
{
    mCollideHit hit;
    if (!sphere.Collide(move, mSphere(mVec3(0, 0, 0), m_fRadius), &hit))
        return false;
    *pPoint = hit.position;
    *pNormal = hit.normal;
    *pHit = hit.t;
    return true;
}

bool eSphereShape::GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                    eCollisionInfo const& info, eContactCollector* pCollector) const
{
    // The final false turns off stopping at the first hit, so all count spheres are tested and
    // each hit adds its own contact.
    return AddSweptContacts(mSphere(mVec3(0, 0, 0), m_fRadius), count, pSpheres, pMoves, info, pCollector, false);
}

bool eSphereShape::GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                    eContactCollector* pCollector) const
{
    return AddEmbedContacts(mSphere(mVec3(0, 0, 0), m_fRadius), count, pSpheres, info, pCollector, false);
}

eSweptSphereCollisionHandler& eSphereShape::SweptHandler()
{
    // Built on the first call and kept for the rest of the program.
    static eSweptSphereCollisionHandler s_sweptSphereCollisionHandler;
    return s_sweptSphereCollisionHandler;
}

eEmbedSphereCollisionHandler& eSphereShape::EmbedHandler()
{
    static eEmbedSphereCollisionHandler s_embedSphereCollisionHandler;
    return s_embedSphereCollisionHandler;
}

// The returned handler is the shared one, so the next call on any sphere overwrites its spheres.
// Use it before asking again, and don't delete it. Only the start of the move is stored here.
eSweptVolumeCollisionHandler* eSphereShape::GetCollisionHandler(mCollideInfo const& move) const
{
    eSweptSphereCollisionHandler& handler = SweptHandler();
    handler.m_worldSphere = mSphere(move.start, m_fRadius);
    handler.m_localSphere = handler.m_worldSphere;
    return &handler;
}

eEmbedVolumeCollisionHandler* eSphereShape::GetCollisionHandler(mVec3 const& position) const
{
    eEmbedSphereCollisionHandler& handler = EmbedHandler();
    handler.m_worldSphere = mSphere(position, m_fRadius);
    handler.m_localSphere = handler.m_worldSphere;
    return &handler;
}

void eSphereShape::GetAABB(mBox* pBox, mOCS const& frame) const
{
    mVec3 const& p = frame.position;
    float const r = m_fRadius;
    pBox->min.Set(p.x - r, p.y - r, p.z - r);
    pBox->max.Set(p.x + r, p.y + r, p.z + r);
}

// ---------------------------------------------------------------------------
// Dispatch

bool eSphereShape::Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                           eCollisionContactInfo* pInfo) const
{
    // Second dispatch: this is now known to be a sphere, so the call selects the other shape's
    // sphere overload. Parts and frames swap along with the shapes, which means that in the typed
    // overloads below pOther is the caller's first shape.
    return pOther->Collide(this, nOtherPart, nPart, otherFrame, frame, pInfo);
}

bool eSphereShape::Collide(eBoxShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                           eCollisionContactInfo* pInfo) const
{
    // BoxSphere takes the box first, which is already the caller's order, so the result needs no
    // negation.
    return eCollision::BoxSphere(pOther, this, otherFrame, frame, pInfo);
}

bool eSphereShape::Collide(eSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                           eCollisionContactInfo* pInfo) const
{
    return eCollision::SphereSphere(pOther, this, otherFrame, frame, pInfo);
}

bool eSphereShape::Collide(eMultiSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                           eCollisionContactInfo* pInfo) const
{
    // This test takes the sphere first, the reverse of the caller's order, so its result goes
    // through Negated. The same holds for the overloads below.
    return Negated(eCollision::SphereMultiSphere(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eSphereShape::Collide(eCapsuleShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                           eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::SphereCapsule(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eSphereShape::Collide(eConvexHullShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                           eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::SphereConvexHull(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eSphereShape::Collide(eCompoundShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                           eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::SphereCompound(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eSphereShape::Collide(eMeshShape const* pOther, int, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                           eCollisionContactInfo* pInfo) const
{
    // The mesh's part number is passed on; the sphere's own is ignored because it has no parts.
    return Negated(eCollision::SphereMesh(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

bool eSphereShape::Collide(eHeightmapShape const* pOther, int, int nOtherPart, mOCS const& frame,
                           mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::SphereHeightmap(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

// ---------------------------------------------------------------------------
// Mass, projection, support, buoyancy

void eSphereShape::GetInertialTensor(float mass, mVec3* pDiagonal) const
{
    // A solid ball has 2/5 m r² about every axis: mass 10 and radius 0.5 give 1.0.
    float const i = 0.4f * mass * m_fRadius * m_fRadius;
    pDiagonal->Set(i, i, i);
}

float eSphereShape::GetVolume() const { return kFourThirdsPi * m_fRadius * m_fRadius * m_fRadius; }

void eSphereShape::GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const
{
    // The radius is added unscaled, so the axis must have unit length.
    float const c = axis.Dot(frame.position);
    *pMin = c - m_fRadius;
    *pMax = c + m_fRadius;
}

void eSphereShape::GetSupport(mVec3 const& dir, mOCS const& frame, mVec3* pPoint) const
{
    pPoint->AddScaled(frame.position, dir, m_fRadius);
}

void eSphereShape::GetSupport(mVec3 const& dir, mOCS const& frame, eCollisionSupport* pSupport) const
{
    // Unlike the point overload, this one steps against dir, because callers such as
    // eCollideTriangles pass the negated contact normal. With normal (0,0,1) and radius 2, dir is
    // (0,0,-1) and the point lands 2 above the centre, toward the other shape.
    pSupport->points[0].AddScaled(frame.position, dir, -m_fRadius);
    pSupport->kind = eCollisionSupport::kPoint;
    pSupport->numIndices = 1;
    pSupport->indices[0] = 0;
    pSupport->numPoints = 1;
}

bool eSphereShape::NeedsRollingFriction(float* pRadius) const
{
    *pRadius = m_fRadius;
    return true;
}

// Compares the ball's lowest and highest extent along the plane's unit normal with the plane's
// offset, giving three cases: dry, fully under, or cut. pDrag may be null, and its area is added
// to, never reset.
void eSphereShape::GetVolumeUnderPlane(eDragAreaUtil* pDrag, mPlane const& plane, mOCS const& frame, float* pVolume,
                                       mVec3* pCentre) const
{
    float const r = m_fRadius;
    mVec3 const& p = frame.position;
    float const c = plane.normal.Dot(p);
    float const low = c - r;
    float const high = c + r;
    // Merely touching from above counts as dry. This also catches a zero radius lying on the
    // plane, which would otherwise reach the divisions below.
    if (low >= plane.dist) {
        *pVolume = 0.0f;
        *pCentre = p;
        return;
    }
    if (high <= plane.dist) {
        *pVolume = GetVolume();
        *pCentre = p;
        if (pDrag)
            pDrag->extraArea += kPi * r * r;
        return;
    }
    // Depth of the cap, here strictly between 0 and 2r, so r and 3r - h are both positive. For r =
    // 1 and h = 1 the volume is 2π/3, half the ball, and the centroid sits 3/8 below the centre.
    float const h = plane.dist - low;
    *pVolume = kPi * h * (3.0f * r * h - h * h) / 3.0f;
    // The cap's centroid lies below the centre, against the plane's normal
    // (for a level fluid surface that is straight down).
    float const below = 3.0f * (2.0f * r - h) * (2.0f * r - h) / (4.0f * (3.0f * r - h));
    pCentre->AddScaled(p, plane.normal, -below);
    if (pDrag) {
        // The area is that of a circular segment, the submerged part of the ball's side-on disc.
        // At h = r it is half the disc, and as h nears 2r it approaches the πr² of the fully
        // submerged case.
        float cosine = (r - h) / r;
        // Rounding could push the ratio just past ±1, where acos gives NaN.
        cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
        pDrag->extraArea += r * r * std::acos(cosine) - (r - h) * std::sqrt(h * (2.0f * r - h));
    }
}
