// The separating-axis tests between the convex primitives that have a test
// of their own. Each pair projects both shapes on a fixed list of candidate
// axes; the first gap ends the test, otherwise the axis of least overlap is
// the contact normal (from the first shape toward the second) and the
// depth, and the two shapes' support features along it become the
// contacts. World-space tests work with the two frames as given; the tests
// against a hull work in the hull's own frame so that its data is used as
// stored.
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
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

[[maybe_unused]] bool const s_bRegistered = [] {
    eCollisionPairTests& tests = eCollision::s_pairTests;
    tests.SphereSphere = SphereSphereTest;
    tests.BoxSphere = BoxSphereTest;
    tests.BoxBox = BoxBoxTest;
    return true;
}();

} // namespace
