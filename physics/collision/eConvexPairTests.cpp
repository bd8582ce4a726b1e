// The separating-axis tests between the convex primitives that have a test
// of their own. Each pair projects both shapes on a fixed list of candidate
// axes; the first gap ends the test, otherwise the axis of least overlap is
// the contact normal (from the first shape toward the second) and the
// depth, and the two shapes' support features along it become the
// contacts. World-space tests work with the two frames as given; the tests
// against a hull work in the hull's own frame so that its data is used as
// stored.
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eSphereShape.h"

#include <cfloat>

namespace {

// Cross-product and perpendicular axes this short or shorter say nothing.
constexpr float kShortAxis = 1e-5f;

mVec3 Diff(mVec3 const& a, mVec3 const& b) { return mVec3(a.x - b.x, a.y - b.y, a.z - b.z); }

mVec3 Neg(mVec3 const& a) { return mVec3(-a.x, -a.y, -a.z); }

mVec3 const& Row(mOCS const& frame, int k) { return k == 0 ? frame.right : (k == 1 ? frame.forward : frame.up); }

// Normalises *pAxis; false when it was too short to use.
bool Usable(mVec3* pAxis) { return pAxis->Normalize() > kShortAxis; }

mVec3 CrossOf(mVec3 const& a, mVec3 const& b)
{
    mVec3 c;
    c.Cross(a, b);
    return c;
}

// The direction in the plane of the edge p-q and the point c that stands
// perpendicular on the edge (unit, or zero when c lies on the edge's line).
mVec3 Perpendicular(mVec3 const& p, mVec3 const& q, mVec3 const& c)
{
    mVec3 n;
    n.MakeNormal(p, q, c);
    mVec3 edge = Diff(q, p);
    edge.Normalize();
    return CrossOf(n, edge);
}

// The state of one separating-axis test: the least overlap so far and its
// normal, pointing from a's interval toward b's.
struct Sat {
    eCollisionContactInfo* pInfo;
    float depth = FLT_MAX;
    mVec3 normal{0.0f, 0.0f, 0.0f};

    explicit Sat(eCollisionContactInfo* p) : pInfo(p) {}

    bool Intervals(float minA, float maxA, float minB, float maxB, mVec3 const& axis)
    {
        return eCollision::TestSeperationAxis(minA, maxA, minB, maxB, axis, &depth, &normal, pInfo, true);
    }
    // Both shapes projected by their own GetProjectedMinMax.
    bool Shapes(eShape const& a, mOCS const& frameA, eShape const& b, mOCS const& frameB, mVec3 const& axis)
    {
        float minA, maxA, minB, maxB;
        a.GetProjectedMinMax(axis, frameA, &minA, &maxA);
        b.GetProjectedMinMax(axis, frameB, &minB, &maxB);
        return Intervals(minA, maxA, minB, maxB, axis);
    }
};

// The completion of a world-space test: a's feature facing b, b's facing a.
bool Contacts(eShape const& a, mOCS const& frameA, eShape const& b, mOCS const& frameB, Sat const& sat)
{
    eCollisionSupport supportA, supportB;
    supportA.Begin();
    supportB.Begin();
    a.GetSupport(Neg(sat.normal), frameA, &supportA);
    b.GetSupport(sat.normal, frameB, &supportB);
    eCollision::GenerateContacts(&supportA, &supportB, sat.pInfo, sat.normal, sat.depth, false, mOCS::Identity());
    return true;
}

// The completion of a test in the hull's frame: a (any shape, placed by
// its frame relative to the hull) facing b, the hull, whose feature is
// taken from its data as stored; the contacts go to the world by the
// hull's frame.
bool HullContacts(eShape const& a, mOCS const& relative, eConvexHullShape const& hull, mOCS const& hullFrame,
                  Sat const& sat)
{
    eCollisionSupport supportA, supportB;
    supportA.Begin();
    supportB.Begin();
    a.GetSupport(Neg(sat.normal), relative, &supportA);
    hull.GetLocalSupport(sat.normal, &supportB);
    eCollision::GenerateContacts(&supportA, &supportB, sat.pInfo, sat.normal, sat.depth, true, hullFrame);
    return true;
}

// The frame of a shape taken into the hull's frame.
mOCS Relative(mOCS const& frame, mOCS const& hullFrame)
{
    mOCS relative;
    relative.mBasis::XformInv(frame, hullFrame);
    relative.position.XformInv(frame.position, hullFrame);
    return relative;
}

// The two end points of a capsule placed by the frame: first at +half
// length along its axis, then at -half length.
void EndPoints(eCapsuleShape const& capsule, mOCS const& frame, mVec3* pFirst, mVec3* pSecond)
{
    pFirst->AddScaled(frame.position, frame.up, capsule.m_fHalfLength);
    pSecond->AddScaled(frame.position, frame.up, -capsule.m_fHalfLength);
}

// The point of segment p-q nearest c (the parameter clamped to the segment).
mVec3 NearestOnSegment(mVec3 const& p, mVec3 const& q, mVec3 const& c)
{
    mVec3 d = Diff(q, p);
    float const length = d.Normalize();
    float t = Diff(c, p).Dot(d);
    t = t < 0.0f ? 0.0f : (t > length ? length : t);
    mVec3 out;
    out.AddScaled(p, d, t);
    return out;
}

// The axis a box offers against a point, by the region of the box the
// point lies in: a face's row, the perpendicular on the nearest edge, or
// the direction from the nearest corner. A point over the top or bottom
// face, or inside the box, gives the third row.
mVec3 RegionAxis(eBoxShape const& box, mOCS const& frame, mVec3 const& point)
{
    mVec3 const offset = Diff(point, frame.position);
    int s[3];
    for (int k = 0; k < 3; ++k) {
        float const p = offset.Dot(Row(frame, k));
        float const h = box.m_halfExtents[k];
        s[k] = p < -h ? -1 : (p > h ? 1 : 0);
    }
    if (s[0] == 0 && s[1] == 0)
        return frame.up;
    if (s[0] == 0 && s[2] == 0)
        return frame.forward;
    if (s[1] == 0 && s[2] == 0)
        return frame.right;
    mVec3 f = frame.position;
    int k0 = -1;
    for (int k = 0; k < 3; ++k) {
        f.AddScaled(Row(frame, k), s[k] * box.m_halfExtents[k]);
        if (s[k] == 0 && k0 < 0)
            k0 = k;
    }
    if (k0 < 0) {
        mVec3 axis = Diff(point, f);
        axis.Normalize();
        return axis;
    }
    mVec3 p, q;
    p.AddScaled(f, Row(frame, k0), box.m_halfExtents[k0]);
    q.AddScaled(f, Row(frame, k0), -box.m_halfExtents[k0]);
    return Perpendicular(p, q, point);
}

bool SphereSphereTest(eSphereShape const* pA, eSphereShape const* pB, mOCS const& frameA, mOCS const& frameB,
                      eCollisionContactInfo* pInfo)
{
    Sat sat(pInfo);
    // Coincident centres leave the axis zero: both intervals collapse round
    // 0 and the normal comes out zero with the sum of the radii as depth.
    mVec3 axis = Diff(frameB.position, frameA.position);
    axis.Normalize();
    if (!sat.Shapes(*pA, frameA, *pB, frameB, axis))
        return false;
    return Contacts(*pA, frameA, *pB, frameB, sat);
}

bool BoxSphereTest(eBoxShape const* pA, eSphereShape const* pB, mOCS const& frameA, mOCS const& frameB,
                   eCollisionContactInfo* pInfo)
{
    Sat sat(pInfo);
    if (!sat.Shapes(*pA, frameA, *pB, frameB, RegionAxis(*pA, frameA, frameB.position)))
        return false;
    return Contacts(*pA, frameA, *pB, frameB, sat);
}

bool BoxBoxTest(eBoxShape const* pA, eBoxShape const* pB, mOCS const& frameA, mOCS const& frameB,
                eCollisionContactInfo* pInfo)
{
    Sat sat(pInfo);
    for (int i = 0; i < 3; ++i)
        if (!sat.Shapes(*pA, frameA, *pB, frameB, Row(frameA, i)))
            return false;
    for (int j = 0; j < 3; ++j)
        if (!sat.Shapes(*pA, frameA, *pB, frameB, Row(frameB, j)))
            return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            mVec3 axis = CrossOf(Row(frameA, i), Row(frameB, j));
            if (Usable(&axis) && !sat.Shapes(*pA, frameA, *pB, frameB, axis))
                return false;
        }
    }
    return Contacts(*pA, frameA, *pB, frameB, sat);
}

// The perpendicular from the segment p-q toward the point c as a further
// axis (skipped when c lies on the segment's line); false on a gap.
bool SegmentAxis(Sat& sat, eShape const& a, mOCS const& frameA, eShape const& b, mOCS const& frameB, mVec3 const& p,
                 mVec3 const& q, mVec3 const& c)
{
    mVec3 axis = Perpendicular(p, q, c);
    return !Usable(&axis) || sat.Shapes(a, frameA, b, frameB, axis);
}

bool SphereCapsuleTest(eSphereShape const* pA, eCapsuleShape const* pB, mOCS const& frameA, mOCS const& frameB,
                       eCollisionContactInfo* pInfo)
{
    Sat sat(pInfo);
    mVec3 p1, p2;
    EndPoints(*pB, frameB, &p1, &p2);
    // A centre on the segment leaves the axis zero, as for coincident spheres.
    mVec3 axis = Diff(NearestOnSegment(p1, p2, frameA.position), frameA.position);
    axis.Normalize();
    if (!sat.Shapes(*pA, frameA, *pB, frameB, axis) || !sat.Shapes(*pA, frameA, *pB, frameB, frameB.up))
        return false;
    return Contacts(*pA, frameA, *pB, frameB, sat);
}

bool CapsuleCapsuleTest(eCapsuleShape const* pA, eCapsuleShape const* pB, mOCS const& frameA, mOCS const& frameB,
                        eCollisionContactInfo* pInfo)
{
    Sat sat(pInfo);
    mVec3 cross = CrossOf(frameA.up, frameB.up);
    if (Usable(&cross) && !sat.Shapes(*pA, frameA, *pB, frameB, cross))
        return false;
    // The nearest of four end-point pairs: each end of b against segment a,
    // then each end of a against segment b; the first smallest wins.
    mVec3 a1, a2, b1, b2;
    EndPoints(*pA, frameA, &a1, &a2);
    EndPoints(*pB, frameB, &b1, &b2);
    mVec3 const diffs[4] = {Diff(NearestOnSegment(a1, a2, b1), b1), Diff(NearestOnSegment(a1, a2, b2), b2),
                            Diff(NearestOnSegment(b1, b2, a1), a1), Diff(NearestOnSegment(b1, b2, a2), a2)};
    mVec3 axis = diffs[0];
    for (int i = 1; i < 4; ++i)
        if (diffs[i].Dot(diffs[i]) < axis.Dot(axis))
            axis = diffs[i];
    axis.Normalize();
    if (!sat.Shapes(*pA, frameA, *pB, frameB, axis))
        return false;
    return Contacts(*pA, frameA, *pB, frameB, sat);
}

bool BoxCapsuleTest(eBoxShape const* pA, eCapsuleShape const* pB, mOCS const& frameA, mOCS const& frameB,
                    eCollisionContactInfo* pInfo)
{
    Sat sat(pInfo);
    for (int i = 0; i < 3; ++i) {
        mVec3 axis = CrossOf(Row(frameA, i), frameB.up);
        if (Usable(&axis) && !sat.Shapes(*pA, frameA, *pB, frameB, axis))
            return false;
    }
    mVec3 ends[2];
    EndPoints(*pB, frameB, &ends[0], &ends[1]);
    for (mVec3 const& end : ends)
        if (!sat.Shapes(*pA, frameA, *pB, frameB, RegionAxis(*pA, frameA, end)))
            return false;
    // A corner of the box against the middle of the segment: without these
    // a corner that clears the capsule could still be taken for a contact.
    for (int i = 0; i < 8; ++i) {
        mVec3 corner = frameA.position;
        for (int k = 0; k < 3; ++k)
            corner.AddScaled(Row(frameA, k), ((i >> k) & 1 ? 1.0f : -1.0f) * pA->m_halfExtents[k]);
        if (!SegmentAxis(sat, *pA, frameA, *pB, frameB, ends[0], ends[1], corner))
            return false;
    }
    return Contacts(*pA, frameA, *pB, frameB, sat);
}

// The axes every hull offers a point c, in the hull's frame: for each edge
// the perpendicular from it toward c, then for each vertex the direction
// from it to c (bTwice: normalised twice and skipped only at the vertex
// itself). False on the first gap.
bool PointAxes(Sat& sat, eShape const& a, mOCS const& relative, eConvexHullShape const& hull, mVec3 const& c,
               bool bTwice)
{
    mOCS const& local = mOCS::Identity();
    for (int e = 0; e < hull.GetEdgeCount(); ++e) {
        eConvexHullEdge const& edge = hull.GetEdges()[e];
        mVec3 axis = Perpendicular(hull.m_vertices[edge.a], hull.m_vertices[edge.b], c);
        if (Usable(&axis) && !sat.Shapes(a, relative, hull, local, axis))
            return false;
    }
    for (int v = 0; v < hull.m_vertices.GetSize(); ++v) {
        mVec3 axis = Diff(c, hull.m_vertices[v]);
        bool const bUse = bTwice ? axis.Normalize() > 0.0f : Usable(&axis);
        if (bTwice)
            axis.Normalize();
        if (bUse && !sat.Shapes(a, relative, hull, local, axis))
            return false;
    }
    return true;
}

// The hull's own face-normal directions, as stored.
bool FaceAxes(Sat& sat, eShape const& a, mOCS const& relative, eConvexHullShape const& hull)
{
    for (int f = 0; f < hull.m_faceNormals.GetSize(); ++f)
        if (!sat.Shapes(a, relative, hull, mOCS::Identity(), hull.m_faceNormals[f]))
            return false;
    return true;
}

bool SphereConvexHullTest(eSphereShape const* pA, eConvexHullShape const* pB, mOCS const& frameA, mOCS const& frameB,
                          eCollisionContactInfo* pInfo)
{
    Sat sat(pInfo);
    mOCS const relative = Relative(frameA, frameB);
    if (!FaceAxes(sat, *pA, relative, *pB) || !PointAxes(sat, *pA, relative, *pB, relative.position, false))
        return false;
    return HullContacts(*pA, relative, *pB, frameB, sat);
}

bool BoxConvexHullTest(eBoxShape const* pA, eConvexHullShape const* pB, mOCS const& frameA, mOCS const& frameB,
                       eCollisionContactInfo* pInfo)
{
    int const nFaces = pB->m_faceNormals.GetSize();
    int const nEdges = pB->m_edgeDirections.GetSize();
    if (nFaces + 3 * nEdges + 3 > 24)
        return eCollision::GenericConvexCollide(pB, pA, frameB, frameA, pInfo);
    Sat sat(pInfo);
    mOCS const relative = Relative(frameA, frameB);
    mOCS const& local = mOCS::Identity();
    for (int i = 0; i < 3; ++i)
        if (!sat.Shapes(*pA, relative, *pB, local, Row(relative, i)))
            return false;
    if (!FaceAxes(sat, *pA, relative, *pB))
        return false;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < nEdges; ++k) {
            mVec3 axis = CrossOf(Row(relative, i), pB->m_edgeDirections[k]);
            if (Usable(&axis) && !sat.Shapes(*pA, relative, *pB, local, axis))
                return false;
        }
    }
    return HullContacts(*pA, relative, *pB, frameB, sat);
}

bool CapsuleConvexHullTest(eCapsuleShape const* pA, eConvexHullShape const* pB, mOCS const& frameA, mOCS const& frameB,
                           eCollisionContactInfo* pInfo)
{
    Sat sat(pInfo);
    mOCS const relative = Relative(frameA, frameB);
    if (!FaceAxes(sat, *pA, relative, *pB))
        return false;
    for (int k = 0; k < pB->m_edgeDirections.GetSize(); ++k) {
        mVec3 axis = CrossOf(pB->m_edgeDirections[k], relative.up);
        if (Usable(&axis) && !sat.Shapes(*pA, relative, *pB, mOCS::Identity(), axis))
            return false;
    }
    mVec3 ends[2];
    EndPoints(*pA, relative, &ends[0], &ends[1]);
    for (mVec3 const& end : ends)
        if (!PointAxes(sat, *pA, relative, *pB, end, true))
            return false;
    // A vertex of the hull against the middle of the segment, as for boxes.
    for (int v = 0; v < pB->m_vertices.GetSize(); ++v)
        if (!SegmentAxis(sat, *pA, relative, *pB, mOCS::Identity(), ends[0], ends[1], pB->m_vertices[v]))
            return false;
    return HullContacts(*pA, relative, *pB, frameB, sat);
}

bool ConvexHullConvexHullTest(eConvexHullShape const* pA, eConvexHullShape const* pB, mOCS const& frameA,
                              mOCS const& frameB, eCollisionContactInfo* pInfo)
{
    int const nEdgesA = pA->m_edgeDirections.GetSize();
    int const nEdgesB = pB->m_edgeDirections.GetSize();
    if (pA->m_faceNormals.GetSize() + pB->m_faceNormals.GetSize() + nEdgesA * nEdgesB > 24)
        return eCollision::GenericConvexCollide(pB, pA, frameB, frameA, pInfo);
    // In b's frame: a's directions carried over, b's as stored.
    Sat sat(pInfo);
    mOCS const relative = Relative(frameA, frameB);
    mOCS const& local = mOCS::Identity();
    for (int f = 0; f < pA->m_faceNormals.GetSize(); ++f) {
        mVec3 axis;
        axis.XformVec(pA->m_faceNormals[f], relative);
        if (!sat.Shapes(*pA, relative, *pB, local, axis))
            return false;
    }
    if (!FaceAxes(sat, *pA, relative, *pB))
        return false;
    for (int i = 0; i < nEdgesA; ++i) {
        mVec3 edgeA;
        edgeA.XformVec(pA->m_edgeDirections[i], relative);
        for (int j = 0; j < nEdgesB; ++j) {
            mVec3 axis = CrossOf(edgeA, pB->m_edgeDirections[j]);
            if (Usable(&axis) && !sat.Shapes(*pA, relative, *pB, local, axis))
                return false;
        }
    }
    return HullContacts(*pA, relative, *pB, frameB, sat);
}

[[maybe_unused]] bool const s_bRegistered = [] {
    eCollisionPairTests& tests = eCollision::s_pairTests;
    tests.SphereSphere = SphereSphereTest;
    tests.BoxSphere = BoxSphereTest;
    tests.BoxBox = BoxBoxTest;
    tests.SphereCapsule = SphereCapsuleTest;
    tests.CapsuleCapsule = CapsuleCapsuleTest;
    tests.BoxCapsule = BoxCapsuleTest;
    tests.SphereConvexHull = SphereConvexHullTest;
    tests.BoxConvexHull = BoxConvexHullTest;
    tests.CapsuleConvexHull = CapsuleConvexHullTest;
    tests.ConvexHullConvexHull = ConvexHullConvexHullTest;
    return true;
}();

} // namespace
