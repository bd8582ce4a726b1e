/*
 * Represents a cylinder whose axis is frame.up, using two descriptions of it. Ray and sphere
 * casts, sphere contacts and submerged volume are passed to a convex prism that the shape owns;
 * projections, bounds, volume, inertia and support features come straight from the radius and half
 * height. Set and Read build a new prism first and Install it together with its sizes, so the two
 * descriptions change together. A shape without a prism still answers the second group and reports
 * no hit for the first.
 */
#include "physics/collision/eCylinderShape.h"

#include "math/mBox.h"
#include "math/mPlane.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eConvexHullShape.h"

#include <cmath>

C_TYPE_DEFINE(eCylinderShape, eShape, .m_nTypeId = 555);

namespace {

constexpr float kPi = 3.1415927410125732f;

// A prism for the cylinder, owned by pOwner, in pPool; null when the pool
// cannot supply it or its records.
eConvexHullShape* MakePrism(cMemPool* pPool, cBase* pOwner, float radius, float halfHeight)
{
    eConvexHullShape* pHull = new (pPool) eConvexHullShape(pOwner);
    // A prism that was allocated but could not be filled is freed here, so callers only have to
    // test for null.
    if (pHull && !pHull->MakeCylinder(radius, halfHeight)) {
        delete pHull;
        pHull = nullptr;
    }
    return pHull;
}

} // namespace

eCylinderShape::~eCylinderShape() { delete m_pHull; }

// Takes ownership of pHull, which must not be null because its radius is read. m_fRadius comes
// from the prism and is separate from m_fCylinderRadius.
void eCylinderShape::Install(eConvexHullShape* pHull, float radius, float halfHeight)
{
    delete m_pHull;
    m_pHull = pHull;
    m_fCylinderRadius = radius;
    m_fHalfHeight = halfHeight;
    m_fRadius = pHull->GetRadius();
}

bool eCylinderShape::Set(float radius, float halfHeight, cMemPool* pPool)
{
    eConvexHullShape* pHull =
        MakePrism(pPool ? pPool : cMemPool::GetPoolFromPtrOrFallback(this), this, radius, halfHeight);
    // Nothing has been changed yet, so a failed Set leaves the old prism and sizes in place.
    if (!pHull)
        return false;
    Install(pHull, radius, halfHeight);
    return true;
}

// The order, radius then half height, must match the use of sizes[0] and sizes[1] in Read.
void eCylinderShape::Write(cFile& file) const { WriteSizeBlock(file, {m_fCylinderRadius, m_fHalfHeight}); }

bool eCylinderShape::Read(cFile& file, cMemPool* pPool)
{
    float sizes[2] = {0.0f, 0.0f};
    eConvexHullShape* pHull = nullptr;
    bool const bRead = ReadSizeBlock(file, pPool, sizes, [&] {
        pHull = MakePrism(pPool ? pPool : cMemPool::GetPoolFromPtrOrFallback(this), this, sizes[0], sizes[1]);
        // A prism whose corners no float can place is refused too.
        return pHull != nullptr && std::isfinite(pHull->GetRadius());
    });
    if (!bRead) {
        // The prism may exist even though the read failed, for example when its radius is not
        // finite. It was never installed, so it is freed here and the shape keeps its former
        // state.
        delete pHull;
        return false;
    }
    Install(pHull, sizes[0], sizes[1]);
    ComputeMinAxis();
    return true;
}

void eCylinderShape::AssignCopy(cBase const* pSource)
{
    // Self-assignment has to leave early: the delete below would destroy the source's prism as
    // well, and the shape would end up without one.
    if (!pSource || !pSource->IsA(Type()) || pSource == this)
        return;
    auto const* pCylinder = static_cast<eCylinderShape const*>(pSource);
    eShape::operator=(*pCylinder);
    m_fCylinderRadius = pCylinder->m_fCylinderRadius;
    m_fHalfHeight = pCylinder->m_fHalfHeight;
    // The copy builds a prism of its own: two cylinders never share one.
    delete m_pHull;
    // Cleared before the rebuild so that no freed pointer remains when the source has no prism. If
    // the pool cannot supply the new one, the sizes are still copied and the prism queries report
    // nothing.
    m_pHull = nullptr;
    if (pCylinder->m_pHull)
        m_pHull = MakePrism(cMemPool::GetPoolFromPtrOrFallback(this), this, m_fCylinderRadius, m_fHalfHeight);
}

// ---------------------------------------------------------------------------
// What the prism answers

bool eCylinderShape::CastRay(mRay const& ray, eCollisionInfo const& info, mVec3* pPoint, mVec3* pNormal,
                             float* pDistance) const
{
    // Without a prism the result is false and the outputs are not written.
    return m_pHull && m_pHull->CastRay(ray, info, pPoint, pNormal, pDistance);
}

bool eCylinderShape::CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const& info,
                                mVec3* pPoint, mVec3* pNormal, float* pHit) const
{
    return m_pHull && m_pHull->CastSphere(sphere, move, info, pPoint, pNormal, pHit);
}

bool eCylinderShape::GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                      eCollisionInfo const& info, eContactCollector* pCollector) const
{
    return m_pHull && m_pHull->GetSweptContacts(count, pSpheres, pMoves, info, pCollector);
}

bool eCylinderShape::GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                      eContactCollector* pCollector) const
{
    return m_pHull && m_pHull->GetEmbedContacts(count, pSpheres, info, pCollector);
}

void eCylinderShape::GetVolumeUnderPlane(eDragAreaUtil* pDrag, mPlane const& plane, mOCS const& frame, float* pVolume,
                                         mVec3* pCentre) const
{
    // The volume is the prism's, so for a fully submerged shape it need not equal GetVolume.
    // Without a prism the volume is 0 and the centre falls back to the frame's position.
    if (m_pHull) {
        m_pHull->GetVolumeUnderPlane(pDrag, plane, frame, pVolume, pCentre);
        return;
    }
    *pVolume = 0.0f;
    *pCentre = frame.position;
}

// ---------------------------------------------------------------------------
// Bounds, dispatch

void eCylinderShape::GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const
{
    mVec3 const& u = frame.up;
    float const c = axis.Dot(frame.position);
    // The interval is the projection of the axis segment widened by the rim's reach. With radius
    // 3, half height 2, up = z and axis (0.6, 0, 0.8) at the origin, along is 1.6, the part across
    // has length 0.6, reach is 1.8 and the interval runs from -3.4 to 3.4.
    float const along = m_fHalfHeight * axis.Dot(u);
    mVec3 across;
    across.AddScaled(axis, u, -axis.Dot(u));
    float const reach = m_fCylinderRadius * std::sqrt(across.Dot(across));
    // along is negative when the axis points against up, so top may project below bottom; hence
    // the comparisons that follow.
    float const top = c + along;
    float const bottom = c - along;
    *pMin = (top < bottom ? top : bottom) - reach;
    *pMax = (top > bottom ? top : bottom) + reach;
}

void eCylinderShape::GetAABB(mBox* pBox, mOCS const& frame) const
{
    // Projecting on the three world axes bounds the round cylinder itself, not the prism.
    for (int k = 0; k < 3; ++k) {
        mVec3 axis(0, 0, 0);
        axis[k] = 1.0f;
        GetProjectedMinMax(axis, frame, &pBox->min[k], &pBox->max[k]);
    }
}

bool eCylinderShape::Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                             eCollisionContactInfo* pInfo) const
{
    // Parts and frames are swapped along with the shapes, so each stays with its owner.
    return pOther->Collide(this, nOtherPart, nPart, otherFrame, frame, pInfo);
}

// ---------------------------------------------------------------------------
// Mass, support

float eCylinderShape::GetVolume() const { return 2.0f * m_fHalfHeight * kPi * m_fCylinderRadius * m_fCylinderRadius; }

void eCylinderShape::GetInertialTensor(float mass, mVec3* pDiagonal) const
{
    float const r2 = m_fCylinderRadius * m_fCylinderRadius;
    float const length = 2.0f * m_fHalfHeight;
    // The third component is the one about the cylinder's axis. Mass 12, radius 1 and half height
    // 1 give side = 1 * (3 + 4) = 7 and 0.5 * 12 * 1 = 6 about the axis.
    float const side = mass / 12.0f * (3.0f * r2 + length * length);
    pDiagonal->Set(side, side, 0.5f * mass * r2);
}

namespace {

// The part of d across the axis u, of unit length unless it is zero.
mVec3 Across(mVec3 const& d, mVec3 const& u, float a)
{
    // a must be d.Dot(u), with u of unit length; removing that share leaves the part at right
    // angles to the axis.
    mVec3 w;
    w.AddScaled(d, u, -a);
    w.Normalize();
    return w;
}

} // namespace

// Gives the farthest point along +dir: the centre of the cap on that side, then out to the rim.
// dir must be a unit vector, since a is compared with 1. Close to the axis the part across is too
// small to give a reliable direction, so the rim point along frame.right stands for the whole cap.
void eCylinderShape::GetSupport(mVec3 const& dir, mOCS const& frame, mVec3* pPoint) const
{
    mVec3 const& u = frame.up;
    float const a = dir.Dot(u);
    float const s = a >= 0.0f ? 1.0f : -1.0f;
    pPoint->AddScaled(frame.position, u, s * m_fHalfHeight);
    if (std::fabs(std::fabs(a) - 1.0f) <= kParallelTolerance)
        pPoint->AddScaled(frame.right, m_fCylinderRadius);
    else
        pPoint->AddScaled(Across(dir, u, a), m_fCylinderRadius);
}

// Gives the feature facing -dir, opposite to the overload for a single point. The angle between
// the unit vector dir and the axis decides: nearly parallel gives a cap circle, nearly
// perpendicular a line along the side, and anything between a single rim point.
void eCylinderShape::GetSupport(mVec3 const& dir, mOCS const& frame, eCollisionSupport* pSupport) const
{
    mVec3 const& u = frame.up;
    float const a = dir.Dot(u);
    float const s = a >= 0.0f ? 1.0f : -1.0f;
    // For dir = up, a and s are 1, so the bottom cap is chosen with faceIndex 1; for dir = -up it
    // is the top cap with faceIndex 0.
    if (std::fabs(std::fabs(a) - 1.0f) <= kParallelTolerance) {
        // The cap facing -dir; its normal is +u for either cap.
        pSupport->circleCentre.AddScaled(frame.position, u, -s * m_fHalfHeight);
        pSupport->circleAxisU = frame.right;
        pSupport->circleAxisV = frame.forward;
        pSupport->circleNormal = frame.up;
        pSupport->circleRadius = m_fCylinderRadius;
        pSupport->faceIndex = a >= 0.0f ? 1 : 0;
        pSupport->kind = eCollisionSupport::kCircle;
        return;
    }
    // dir is practically across the axis already, so it is used directly to move both ends of the
    // axis out to the side facing -dir.
    if (std::fabs(a) <= kParallelTolerance) {
        pSupport->points[0].AddScaled(frame.position, u, m_fHalfHeight);
        pSupport->points[0].AddScaled(dir, -m_fCylinderRadius);
        pSupport->points[1].AddScaled(frame.position, u, -m_fHalfHeight);
        pSupport->points[1].AddScaled(dir, -m_fCylinderRadius);
        pSupport->kind = eCollisionSupport::kEdge;
        pSupport->numIndices = 2;
        pSupport->indices[0] = 0;
        pSupport->indices[1] = 1;
        pSupport->numPoints = 2;
        pSupport->edgeMask = 255;
        return;
    }
    // With radius 3, half height 2, up = z and dir (0.6, 0, 0.8) at the origin, s is 1: the bottom
    // centre (0, 0, -2) moves by -3 along x to (-3, 0, -2).
    pSupport->points[0].AddScaled(frame.position, u, -s * m_fHalfHeight);
    pSupport->points[0].AddScaled(Across(dir, u, a), -m_fCylinderRadius);
    pSupport->kind = eCollisionSupport::kPoint;
    pSupport->numIndices = 1;
    pSupport->indices[0] = 0;
    pSupport->numPoints = 1;
}

bool eCylinderShape::NeedsRollingFriction(float* pRadius) const
{
    *pRadius = m_fCylinderRadius;
    // The radius handed out is that of the round side, not the m_fRadius taken from the prism.
    return true;
}
