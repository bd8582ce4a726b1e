/*
 * Handles a four-cornered opening that links a room on either side and limits what can be seen or
 * reached through it. The frustum Clip cuts the corners by the view's side planes, using the
 * single-plane Clip, and builds a narrower frustum around what is left. The sphere, box and ray
 * tests ask whether something meets the opening, and some of them work in the portal's own frame,
 * where x runs along the width and z along the height. The bReversed flag selects the side
 * throughout.
 */
#include "world/ePortal.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mBox.h"
#include "math/mFrustum.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "render/eNestedBlock.h"
#include "world/eRoom.h"
#include "world/eWorldBlocks.h"

#include <cfloat>

namespace {
constexpr unsigned int kPortalVersion = 1;
// The running bounds of the narrowing start here.
constexpr float kClipBound = 100000.0f;
} // namespace

C_TYPE_DEFINE(ePortal, cObject, .m_nTypeId = 542, .m_pDataDir = "Portals", .m_pFileExt = "prt", .m_nFlags = 3);

ePortal::ePortal(cBase* pOwner) : cObject(pOwner), m_corners{}, m_plane{}, m_frame(mOCS::Identity()) {}

ePortal::~ePortal() = default;

void ePortal::Write(cFile& file) const
{
    eWriteNestedBlock(file, kPortalVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        for (mVec3 const& corner : m_corners)
            eWriteVec3(block, corner);
        eWriteVec3(block, m_plane.normal);
        block.Write(m_plane.dist);
        eWriteFrame(block, m_frame);
        block.Write(m_fWidth);
        block.Write(m_fHeight);
    });
}

bool ePortal::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kPortalVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        // The order matches Write. The room handles and m_bActive are not in the block, so this
        // code leaves them as they were.
        for (mVec3& corner : m_corners)
            eReadVec3(block, corner);
        eReadVec3(block, m_plane.normal);
        block.Read(m_plane.dist);
        eReadFrame(block, m_frame);
        block.Read(m_fWidth);
        block.Read(m_fHeight);
        return true;
    });
}

void ePortal::AssignCopy(cBase const* pSource)
{
    auto const* pPortal = dcast<ePortal const*>(pSource);
    if (!pPortal)
        return;
    cObject::operator=(*pPortal);
    for (int i = 0; i < 4; ++i)
        m_corners[i] = pPortal->m_corners[i];
    m_plane = pPortal->m_plane;
    m_frame = pPortal->m_frame;
    m_fHeight = pPortal->m_fHeight;
    m_fWidth = pPortal->m_fWidth;
    m_side0Room = pPortal->m_side0Room;
    m_side1Room = pPortal->m_side1Room;
    m_bActive = pPortal->m_bActive;
}

void ePortal::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                              unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
}

void ePortal::ConnectRoom(cHandleT<eRoom> room, bool bReversed)
{
    cHandleT<eRoom>& side = bReversed ? m_side1Room : m_side0Room;
    // The first room to connect keeps the side; a later one gets it only when the stored handle no
    // longer resolves.
    if (!side.Get())
        side = room;
}

void ePortal::DisconnectRoom(cHandleT<eRoom> room, bool bReversed)
{
    cHandleT<eRoom>& side = bReversed ? m_side1Room : m_side0Room;
    // A room can clear only its own link, not one that another room holds.
    if (side == room)
        side = cHandleT<eRoom>();
}

bool ePortal::IsFacing(mVec3 const& point, bool bReversed) const
{
    float const d = m_plane.Distance(point);
    // A point exactly on the plane counts as in front, so it faces the portal in one direction and
    // not in both.
    return bReversed ? d < 0.0f : d >= 0.0f;
}

bool ePortal::Clip(mPlane const& plane, mVec3 const* pPolygon, int nCount, mVec3* pOut, int& rnOut) const
{
    // Corners come from files: a rim that is not convex can cross the plane
    // on more edges than a convex one and would overrun the buffer. It is no
    // opening to clip: false, with what fitted.
    int n = 0;
    for (int i = 0; i < nCount; ++i) {
        mVec3 const& v0 = pPolygon[i];
        mVec3 const& v1 = pPolygon[i + 1 < nCount ? i + 1 : 0];
        float const d0 = plane.Distance(v0);
        float const d1 = plane.Distance(v1);
        bool const bKeep = d0 > 0.0f;
        bool const bCross = (d0 > 0.0f && d1 < 0.0f) || (d0 < 0.0f && d1 > 0.0f);
        // Checked before writing, since one edge can add two vertices: its start and its crossing
        // point.
        if (n + int{bKeep} + int{bCross} > s_nMaxClipVertices) {
            rnOut = n;
            return false;
        }
        if (bKeep)
            pOut[n++] = v0;
        if (bCross) {
            mVec3 e;
            e.Sub(v0, v1);
            // e runs from v1 to v0, so the factor is negative and moves v0 toward v1. With d0 = 3
            // and d1 = -1 the dot product is 4 and the factor -0.75, three quarters of the way.
            // Opposite signs keep the divisor from being zero.
            pOut[n].AddScaled(v0, e, d0 / -plane.normal.Dot(e));
            ++n;
        }
    }
    rnOut = n;
    return n >= 3;
}

bool ePortal::Clip(mVec3 const& eye, mFrustum const& frustum, bool bReversed, mFrustum* pOut) const
{
    // A convex polygon clipped by a plane gains at most one vertex, so four
    // side planes leave at most 8.
    mVec3 buffers[2][s_nMaxClipVertices];
    int nCount = 4;
    for (int i = 0; i < 4; ++i)
        buffers[0][i] = m_corners[i];
    int nIn = 0;
    // The two buffers swap roles after each plane, so buffers[nIn] holds the latest polygon. A
    // polygon cut down to nothing ends the work before pOut is touched.
    for (int nPlane = mFrustum::kLeft; nPlane <= mFrustum::kBottom; ++nPlane) {
        int nOut = 0;
        if (!Clip(frustum.planes[nPlane], buffers[nIn], nCount, buffers[1 - nIn], nOut))
            return false;
        nIn = 1 - nIn;
        nCount = nOut;
    }
    mVec3 u = m_frame.right;
    // Flipping u with the side turns the rectangle's winding round, and the normals made from it
    // below depend on that winding.
    if (!bReversed)
        u.Scale(-1.0f);
    mVec3 const& v = m_frame.up;
    float fMinU = kClipBound, fMaxU = -kClipBound, fMinV = kClipBound, fMaxV = -kClipBound;
    for (int i = 0; i < nCount; ++i) {
        mVec3 r;
        r.Sub(buffers[nIn][i], m_corners[0]);
        float const fU = r.Dot(u);
        float const fV = r.Dot(v);
        fMinU = fU < fMinU ? fU : fMinU;
        fMaxU = fU > fMaxU ? fU : fMaxU;
        fMinV = fV < fMinV ? fV : fMinV;
        fMaxV = fV > fMaxV ? fV : fMaxV;
    }
    // The rectangle that bounds the clipped polygon, measured from corner 0. With u from 1 to 3
    // and v from 0 to 2, k[0] is corner 0 plus 1 u and k[2] is corner 0 plus 3 u and 2 v. It may
    // be larger than the polygon, so the new frustum can be wider than the exact view.
    mVec3 k[4];
    k[0].AddScaled(m_corners[0], u, fMinU);
    k[0].AddScaled(v, fMinV);
    k[1].AddScaled(m_corners[0], u, fMaxU);
    k[1].AddScaled(v, fMinV);
    k[2].AddScaled(m_corners[0], u, fMaxU);
    k[2].AddScaled(v, fMaxV);
    k[3].AddScaled(m_corners[0], u, fMinU);
    k[3].AddScaled(v, fMaxV);
    auto through = [&](mPlane& plane, mVec3 const& a, mVec3 const& b) {
        plane.normal.MakeNormal(eye, a, b);
        plane.dist = plane.normal.Dot(eye);
    };
    // The input's side planes are no longer needed here, so pOut may be the input frustum itself.
    pOut->planes[mFrustum::kNear] = frustum.planes[mFrustum::kNear];
    pOut->planes[mFrustum::kFar] = frustum.planes[mFrustum::kFar];
    through(pOut->planes[mFrustum::kLeft], k[0], k[1]);
    through(pOut->planes[mFrustum::kTop], k[1], k[2]);
    through(pOut->planes[mFrustum::kRight], k[2], k[3]);
    through(pOut->planes[mFrustum::kBottom], k[3], k[0]);
    return true;
}

bool ePortal::HasSameOpening(ePortal const& other) const
{
    // Exact comparison: corners that differ only by rounding count as different openings.
    auto same = [](mVec3 const& a, mVec3 const& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    for (int k = 0; k < 4; ++k)
        if (!same(m_corners[k], other.m_corners[k]))
            return false;
    return same(m_plane.normal, other.m_plane.normal) && m_plane.dist == other.m_plane.dist &&
        same(m_frame.right, other.m_frame.right) && same(m_frame.up, other.m_frame.up);
}

bool ePortal::Clip(mSphere const& sphere) const
{
    mVec3 local;
    local.XformInv(sphere.GetCenter(), m_frame);
    float const fRadius = sphere.GetRadius();
    // With width 4, height 3 and radius 1, the centre may lie in x -1 to 5, y -1 to 1 and z -1 to
    // 4. This is a grown box, so a centre at (5, 0, 4) passes although it is 1.41 from the nearest
    // corner.
    float const fMax[3] = {m_fWidth, 0.0f, m_fHeight};
    for (int i = 0; i < 3; ++i) {
        if (local[i] < -fRadius || local[i] > fMax[i] + fRadius)
            return false;
    }
    return true;
}

bool ePortal::Clip(mBox const& box) const
{
    // Starts inside out so that the first corner sets both limits. A slanted portal fills only
    // part of its bounds, so a box can pass without touching the opening.
    mBox bounds{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    bounds.Extend(4, m_corners, sizeof(mVec3));
    // A box that contains the corners' bounds overlaps them too, so the
    // overlap test alone decides.
    for (int i = 0; i < 3; ++i) {
        if (box.max[i] < bounds.min[i] || box.min[i] > bounds.max[i])
            return false;
    }
    return true;
}

bool ePortal::RayIntersects(mRay const& ray, float fMargin, bool bReversed) const
{
    static constexpr unsigned short kFront[6] = {0, 1, 2, 0, 2, 3};
    static constexpr unsigned short kBack[6] = {2, 1, 0, 3, 2, 0};
    // kBack lists the same two triangles with the opposite winding.
    unsigned short const* pIndices = bReversed ? kBack : kFront;
    mRayTriHit hit;
    if (fMargin == 0.0f)
        return ray.Intersect(m_corners, pIndices, 2, false, &hit);
    mRay local;
    local.origin.XformInv(ray.origin, m_frame);
    local.dir.Set(ray.dir.Dot(m_frame.right), ray.dir.Dot(m_frame.forward), ray.dir.Dot(m_frame.up));
    local.length = ray.length;
    float const m = fMargin;
    // Must wind like m_corners, because both tests share the index tables. A margin of 0.5 on a 4
    // by 3 opening gives x from -0.5 to 4.5 and z from -0.5 to 3.5.
    mVec3 const grown[4] = {
        {-m, 0.0f, -m}, {-m, 0.0f, m_fHeight + m}, {m_fWidth + m, 0.0f, m_fHeight + m}, {m_fWidth + m, 0.0f, -m}};
    return local.Intersect(grown, pIndices, 2, false, &hit);
}
