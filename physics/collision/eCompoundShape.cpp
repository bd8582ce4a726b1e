/*
 * Implements a collision shape put together from child shapes, each placed by its own
 * m_localFrame. Casts and contact queries are carried into a child's space, answered there, and
 * the results brought back to the compound's space or, through the collector, to the world. The
 * radius and box are cached by UpdateBounds, so they must be brought up to date after the children
 * change and before GetBoxShape or GetProjectedMinMax is used; Read does this itself. Mass and
 * buoyancy are sums or weighted means over the children. Collide turns a pair round until both
 * types are known, then hands it to the compound pair tests in eCollision.
 */
#include "physics/collision/eCompoundShape.h"

#include "core/cAssert.h"
#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eDragAreaUtil.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

C_TYPE_DEFINE(eCompoundShape, eShape, .m_nTypeId = 557);

namespace {

// How deep the compound reads running on this thread are nested.
thread_local int t_nReadDepth = 0;

struct ReadDepth {
    // Paired with the destructor, so the count drops again on whichever path Read leaves by.
    // Copying is deleted because a copy would count down without having counted up.
    ReadDepth() { ++t_nReadDepth; }
    ~ReadDepth() { --t_nReadDepth; }
    ReadDepth(ReadDepth const&) = delete;
};

// A point and a direction of the compound's shape space carried into the
// child's, and back.
mVec3 PointIn(mVec3 const& q, mOCS const& child)
{
    mVec3 r;
    r.XformInv(q, child);
    return r;
}

mVec3 DirIn(mVec3 const& u, mOCS const& child)
{
    // The dot products with the three axes undo the rotation and leave out the position, as a
    // direction needs. If the child's right axis is the compound's (0, 1, 0), the direction (0, 1,
    // 0) becomes (1, 0, 0). This holds for unit axes at right angles to each other.
    return mVec3(u.Dot(child.right), u.Dot(child.forward), u.Dot(child.up));
}

mVec3 PointOut(mVec3 const& a, mOCS const& child)
{
    mVec3 r;
    r.Xform(a, child);
    return r;
}

mVec3 DirOut(mVec3 const& b, mOCS const& child)
{
    mVec3 r;
    r.XformVec(b, child);
    return r;
}

mCollideInfo MoveIn(mCollideInfo const& move, mOCS const& child)
{
    mCollideInfo r;
    r.start = PointIn(move.start, child);
    r.end = PointIn(move.end, child);
    r.dir = DirIn(move.dir, child);
    // The length goes over unchanged because a child frame rotates and moves but does not scale.
    // That is also why distances and times found in different children can be compared directly.
    r.length = move.length;
    return r;
}

mSphere SphereIn(mSphere const& sphere, mOCS const& child)
{
    return mSphere(PointIn(sphere.GetCenter(), child), sphere.GetRadius());
}

float Length(mVec3 const& v) { return std::sqrt(v.Dot(v)); }

bool Finite(mVec3 const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

eCompoundShape::~eCompoundShape() { m_children.RemoveAll(); }

void eCompoundShape::Write(cFile& file) const
{
    // The block holds the children but not the radius or box, which Read works out again through
    // UpdateBounds.
    WriteClassBlock(file, [&](cWriteBlock& block) { m_children.Write(block); });
}

bool eCompoundShape::Read(cFile& file, cMemPool* pPool)
{
    // Counts this read before any child is read, so a compound among the children finds the depth
    // already raised by its parents. A depth equal to kMaxNesting is still read; one more is
    // refused.
    ReadDepth const depth;
    bool const bRead = ReadClassBlock(file, pPool, [&](cReadBlock& block) {
        // Too deep: the children are not read at all.
        if (t_nReadDepth > kMaxNesting || !m_children.Read(block))
            return false;
        int const n = m_children.GetSize();
        if (n > kMaxChildren)
            return false;
        // A null child fails the whole read, since the casts, volumes and child frames use every
        // child without testing it.
        for (int i = 0; i < n; ++i)
            if (!m_children[i])
                return false;
        // Children placed where no float reaches give no bounds.
        UpdateBounds();
        return std::isfinite(m_fRadius) && Finite(m_boxCentre) && Finite(m_boxHalfExtents);
    });
    // A failed read leaves an empty compound with matching bounds, not a partly filled one.
    if (!bRead) {
        m_children.RemoveAll();
        UpdateBounds();
    }
    return bRead;
}

void eCompoundShape::UpdateBounds()
{
    float radius = 0.0f;
    int const n = m_children.GetSize();
    for (int i = 0; i < n; ++i) {
        eShape const* pChild = m_children[i];
        // The distance to the child's origin plus the child's radius bounds it about the
        // compound's origin, however it is turned. A child at (3, 4, 0) with radius 2 gives 5 + 2
        // = 7.
        if (pChild)
            radius = std::max(radius, Length(pChild->m_localFrame.position) + pChild->GetRadius());
    }
    m_fRadius = radius;
    mBox box;
    // With the identity frame the box comes out in the compound's own space, which is where the
    // cached centre and half extents are kept. Without children it is the inverted box, giving
    // centre 0 and half extents of -FLT_MAX: finite, so an empty compound still passes the check
    // in Read.
    GetAABB(&box, mOCS::Identity());
    // Halved before the difference, so that the empty box (and boxes of
    // huge children) keep finite fields.
    m_boxCentre.Set(box.min.x * 0.5f + box.max.x * 0.5f, box.min.y * 0.5f + box.max.y * 0.5f,
                    box.min.z * 0.5f + box.max.z * 0.5f);
    m_boxHalfExtents.Set(box.max.x * 0.5f - box.min.x * 0.5f, box.max.y * 0.5f - box.min.y * 0.5f,
                         box.max.z * 0.5f - box.min.z * 0.5f);
    if (n > 0)
        ComputeMinAxis();
    else
        m_fMinAxis = 0.0f;
}

void eCompoundShape::AssignCopy(cBase const* pSource)
{
    // A null source or one of another type leaves this compound unchanged; the test is also what
    // makes the cast below valid.
    if (!pSource || !pSource->IsA(Type()))
        return;
    auto const* pCompound = static_cast<eCompoundShape const*>(pSource);
    eShape::operator=(*pCompound);
    m_children = pCompound->m_children;
    m_boxCentre = pCompound->m_boxCentre;
    m_boxHalfExtents = pCompound->m_boxHalfExtents;
}

void eCompoundShape::GetChildFrame(int i, mOCS const& frame, mOCS* pChildFrame) const
{
    pChildFrame->Xform(m_children[i]->m_localFrame, frame);
}

// ---------------------------------------------------------------------------
// Casts and contact queries

bool eCompoundShape::CastRay(mRay const& ray, eCollisionInfo const& info, mVec3* pPoint, mVec3* pNormal,
                             float* pDistance) const
{
    // The nearest hit over all children wins. On a miss the distance stays FLT_MAX and the point
    // and normal are not written.
    bool bHit = false;
    *pDistance = FLT_MAX;
    int const n = m_children.GetSize();
    for (int i = 0; i < n; ++i) {
        mOCS const& local = m_children[i]->m_localFrame;
        mRay carried;
        carried.origin = PointIn(ray.origin, local);
        carried.dir = DirIn(ray.dir, local);
        carried.length = ray.length;
        mVec3 point, normal;
        float distance = FLT_MAX;
        // The strict comparison keeps the lower child index on a tie. Hits at 5, 3 and 3 report
        // the second child. The child's point and normal are in its own space and are brought back
        // before they are stored.
        if (m_children[i]->CastRay(carried, info, &point, &normal, &distance) && distance < *pDistance) {
            *pDistance = distance;
            *pPoint = PointOut(point, local);
            *pNormal = DirOut(normal, local);
            bHit = true;
        }
    }
    return bHit;
}

bool eCompoundShape::CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const& info,
                                mVec3* pPoint, mVec3* pNormal, float* pHit) const
{
    bool bHit = false;
    *pHit = FLT_MAX;
    int const n = m_children.GetSize();
    for (int i = 0; i < n; ++i) {
        mOCS const& local = m_children[i]->m_localFrame;
        mVec3 centre, normal;
        float time = FLT_MAX;
        // Works as CastRay does, with the time of the hit in place of the distance: the earliest
        // one is kept, and on a tie the lower child index.
        if (m_children[i]->CastSphere(SphereIn(sphere, local), MoveIn(move, local), info, &centre, &normal, &time) &&
            time < *pHit) {
            *pHit = time;
            *pPoint = PointOut(centre, local);
            *pNormal = DirOut(normal, local);
            bHit = true;
        }
    }
    return bHit;
}

bool eCompoundShape::GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                      eCollisionInfo const& info, eContactCollector* pCollector) const
{
    cAssert(count <= kMaxQuerySpheres);
    // The scratch arrays below hold kMaxQuerySpheres entries, so spheres beyond that number are
    // dropped.
    count = std::min(count, kMaxQuerySpheres);
    mOCS const saved = pCollector->toWorld;
    bool bAny = false;
    int const n = m_children.GetSize();
    for (int i = 0; i < n; ++i) {
        mOCS const& local = m_children[i]->m_localFrame;
        mSphere spheres[kMaxQuerySpheres];
        mCollideInfo moves[kMaxQuerySpheres];
        for (int k = 0; k < count; ++k) {
            spheres[k] = SphereIn(pSpheres[k], local);
            moves[k] = MoveIn(pMoves[k], local);
        }
        // The children report in their own space, so the collector's transform becomes child to
        // compound to world. It is built from the saved one each time; building on the current one
        // would pile up the frames of earlier children. A nested compound adds its own level in
        // the same way.
        pCollector->toWorld.Xform(local, saved);
        // The call stands before the ||, so every child adds its contacts even after one has
        // reported some.
        bAny = m_children[i]->GetSweptContacts(count, spheres, moves, info, pCollector) || bAny;
    }
    // The collector belongs to the caller, which may go on using it for other shapes, so its
    // transform is put back.
    pCollector->toWorld = saved;
    return bAny;
}

bool eCompoundShape::GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                      eContactCollector* pCollector) const
{
    cAssert(count <= kMaxQuerySpheres);
    count = std::min(count, kMaxQuerySpheres);
    mOCS const saved = pCollector->toWorld;
    bool bAny = false;
    int const n = m_children.GetSize();
    for (int i = 0; i < n; ++i) {
        mOCS const& local = m_children[i]->m_localFrame;
        mSphere spheres[kMaxQuerySpheres];
        for (int k = 0; k < count; ++k)
            spheres[k] = SphereIn(pSpheres[k], local);
        // The transform is set from the saved one and put back after the loop, as in
        // GetSweptContacts.
        pCollector->toWorld.Xform(local, saved);
        bAny = m_children[i]->GetEmbedContacts(count, spheres, info, pCollector) || bAny;
    }
    pCollector->toWorld = saved;
    return bAny;
}

void eCompoundShape::GetAABB(mBox* pBox, mOCS const& frame) const
{
    // Starts inverted so that the first child's box replaces it entirely. With no children the
    // inverted box is what the caller gets.
    pBox->min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    pBox->max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    int const n = m_children.GetSize();
    for (int i = 0; i < n; ++i) {
        if (!m_children[i])
            continue;
        mOCS world;
        GetChildFrame(i, frame, &world);
        mBox child;
        m_children[i]->GetAABB(&child, world);
        pBox->Extend(child);
    }
}

void eCompoundShape::GetBoxShape(mOCS const& frame, eBoxShape* pBox, mOCS* pBoxFrame) const
{
    pBox->SetHalfExtents(m_boxHalfExtents);
    *pBoxFrame = frame;
    // The box is turned like the compound but need not be centred on its origin. With m_boxCentre
    // (1, 0, 0) and an unrotated frame at (5, 0, 0), the box sits at (6, 0, 0).
    pBoxFrame->position.Xform(m_boxCentre, frame);
}

void eCompoundShape::GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const
{
    mVec3 centre;
    centre.Xform(m_boxCentre, frame);
    // Projects the cached box, not the children, so the interval can be wider than they are. Each
    // half extent counts by how far its axis runs along the given one. Along right, with centre 1
    // and half extent 2 in an identity frame, the result is -1 to 3.
    float const e = std::fabs(axis.Dot(frame.right)) * m_boxHalfExtents.x +
        std::fabs(axis.Dot(frame.forward)) * m_boxHalfExtents.y + std::fabs(axis.Dot(frame.up)) * m_boxHalfExtents.z;
    float const c = centre.Dot(axis);
    *pMin = c - e;
    *pMax = c + e;
}

// ---------------------------------------------------------------------------
// Mass and buoyancy

float eCompoundShape::GetVolume() const
{
    // A plain sum: where children overlap, the shared space is counted once for each of them.
    float volume = 0.0f;
    int const n = m_children.GetSize();
    for (int i = 0; i < n; ++i)
        volume += m_children[i]->GetVolume();
    return volume;
}

void eCompoundShape::GetInertialTensor(float mass, mVec3* pDiagonal) const
{
    float const volume = GetVolume();
    int const n = m_children.GetSize();
    // Without volume to share the mass by, every child takes an equal part.
    bool const bByVolume = volume > 0.0f && std::isfinite(volume);
    pDiagonal->Set(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i) {
        eShape const* pChild = m_children[i];
        // Mass 10 over child volumes 1 and 4 gives shares of 2 and 8. An infinite total counts as
        // no volume, because dividing by it would give shares of zero or NaN.
        float const share = bByVolume ? mass * (pChild->GetVolume() / volume) : mass / static_cast<float>(n);
        mVec3 own(0, 0, 0);
        pChild->GetInertialTensor(share, &own);
        mVec3 const& p = pChild->m_localFrame.position;
        pDiagonal->Set(pDiagonal->x + own.x + share * p.x * p.x, pDiagonal->y + own.y + share * p.y * p.y,
                       pDiagonal->z + own.z + share * p.z * p.z);
    }
}

void eCompoundShape::GetVolumeUnderPlane(eDragAreaUtil* pDrag, mPlane const& plane, mOCS const& frame, float* pVolume,
                                         mVec3* pCentre) const
{
    *pVolume = 0.0f;
    pCentre->Set(0.0f, 0.0f, 0.0f);
    int const n = m_children.GetSize();
    // Fixed scratch: a compound built at run time with more children than
    // a read accepts floats on its first kMaxChildren.
    float volumes[kMaxChildren];
    mVec3 centres[kMaxChildren];
    int const nCounted = std::min(n, kMaxChildren);
    for (int i = 0; i < nCounted; ++i) {
        eShape const* pChild = m_children[i];
        mOCS world;
        GetChildFrame(i, frame, &world);
        // Each child gets a collector of its own with an identity frame, so its triangles can be
        // carried through the child's local frame before they join the caller's. A null pDrag
        // skips that step but still gives volume and centre.
        eDragAreaUtil drag;
        drag.frame = mOCS::Identity();
        drag.extraArea = 0.0f;
        drag.triangleCount = 0;
        volumes[i] = 0.0f;
        centres[i].Set(0.0f, 0.0f, 0.0f);
        pChild->GetVolumeUnderPlane(&drag, plane, world, &volumes[i], &centres[i]);
        mOCS const& local = pChild->m_localFrame;
        for (int t = 0; pDrag && t < drag.triangleCount; ++t) {
            eDragAreaUtil::Triangle const& tri = drag.triangles[t];
            pDrag->AddTriangle(PointOut(tri.p[0], local), PointOut(tri.p[1], local), PointOut(tri.p[2], local));
        }
        *pVolume += volumes[i];
    }
    // Written as a negation so that a NaN total also stops here, leaving the centre at zero.
    // Otherwise the centre is the mean weighted by volume: volumes 1 and 3 weigh 0.25 and 0.75.
    if (!(*pVolume > 0.0f))
        return;
    for (int i = 0; i < nCounted; ++i)
        pCentre->AddScaled(centres[i], volumes[i] / *pVolume);
}

// ---------------------------------------------------------------------------
// Dispatch: the argument started the pair; every test below gives normals
// from it toward this compound.

bool eCompoundShape::Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                             eCollisionContactInfo* pInfo) const
{
    // Here this has the static type eCompoundShape, so the call picks the other shape's overload
    // for compounds. Parts and frames swap places along with the shapes.
    return pOther->Collide(this, nOtherPart, nPart, otherFrame, frame, pInfo);
}

bool eCompoundShape::Collide(eBoxShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                             eCollisionContactInfo* pInfo) const
{
    return eCollision::BoxCompound(pOther, this, otherFrame, frame, pInfo);
}

bool eCompoundShape::Collide(eSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                             eCollisionContactInfo* pInfo) const
{
    return eCollision::SphereCompound(pOther, this, otherFrame, frame, pInfo);
}

bool eCompoundShape::Collide(eMultiSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                             eCollisionContactInfo* pInfo) const
{
    return eCollision::MultiSphereCompound(pOther, this, otherFrame, frame, pInfo);
}

bool eCompoundShape::Collide(eCapsuleShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                             eCollisionContactInfo* pInfo) const
{
    return eCollision::CapsuleCompound(pOther, this, otherFrame, frame, pInfo);
}

bool eCompoundShape::Collide(eCylinderShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                             eCollisionContactInfo* pInfo) const
{
    // The cast selects the test for a general shape, which keeps the part keys left by the child
    // tests. It needs the full cylinder type, hence that header.
    return eCollision::ShapeCompound(static_cast<eShape const*>(pOther), this, otherFrame, frame, pInfo);
}

bool eCompoundShape::Collide(eConvexHullShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                             eCollisionContactInfo* pInfo) const
{
    return eCollision::ConvexHullCompound(pOther, this, otherFrame, frame, pInfo);
}

bool eCompoundShape::Collide(eCompoundShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                             eCollisionContactInfo* pInfo) const
{
    // The argument goes in first, so its child index fills the high byte of the part key and this
    // compound's child the low byte.
    return eCollision::CompoundCompound(pOther, this, otherFrame, frame, pInfo);
}

bool eCompoundShape::Collide(eMeshShape const* pOther, int, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                             eCollisionContactInfo* pInfo) const
{
    // Here the compound goes in first and the test gives normals from it toward the mesh, so the
    // result is turned round to match the other overloads. A contact of child 2 with key 5 carries
    // the part key 0x0205.
    return Negated(eCollision::CompoundMesh(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

bool eCompoundShape::Collide(eHeightmapShape const* pOther, int, int nOtherPart, mOCS const& frame,
                             mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    // Same order and same turning round as for the mesh; nOtherPart is passed on to each child's
    // test against the heightmap.
    return Negated(eCollision::CompoundHeightmap(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}
