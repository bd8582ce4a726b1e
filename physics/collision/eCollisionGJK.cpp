// GJK on the Minkowski difference of two convex shapes, the generic convex
// pair test built on it and the expanding polytope, and the separating-axis
// query. The simplex lives in four local points; nothing is allocated.
#include "physics/collision/eCollision.h"

#include "math/mLine.h"
#include "math/mTriangle.h"
#include "physics/collision/eShape.h"

#include <cfloat>

namespace {

// Caps the GJK loop whatever maxIterations the caller passes, and is also the limit handed to the
// expanding polytope.
constexpr int kGenericIterations = 100;
// Squared distance under which the distance mode takes a new point as
// lying on the simplex already.
constexpr float kDistanceTolerance = 1e-12f;

mVec3 Diff(mVec3 const& a, mVec3 const& b) { return mVec3(a.x - b.x, a.y - b.y, a.z - b.z); }

mVec3 Neg(mVec3 const& a) { return mVec3(-a.x, -a.y, -a.z); }

mVec3 Cross(mVec3 const& a, mVec3 const& b)
{
    mVec3 c;
    c.Cross(a, b);
    return c;
}

// (a x b) x a: perpendicular to a, towards b's side of it.
mVec3 TripleCross(mVec3 const& a, mVec3 const& b) { return Cross(Cross(a, b), a); }

float LengthSq(mVec3 const& v) { return v.Dot(v); }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The point of segment p-q nearest the origin.
mVec3 NearestOnSegment(mVec3 const& p, mVec3 const& q)
{
    mVec3 out;
    mLine::FindClosestPointOnSegment(p, q, mVec3(0.0f, 0.0f, 0.0f), &out);
    return out;
}

void WriteSimplex(mVec3 const* pSimplex, int count, mVec3* pOut, int* pCount)
{
    // Without pOut the count is not written either, so a caller that wants it must also pass room
    // for up to four points.
    if (!pOut)
        return;
    for (int i = 0; i < count; ++i)
        pOut[i] = pSimplex[i];
    if (pCount)
        *pCount = count;
}

} // namespace

void eCollision::GJKGetSupport(mVec3 const& dir, eShape const* pA, eShape const* pB, mOCS const& frameA,
                               mOCS const& frameB, mVec3* pOut)
{
    // GJK passes raw cross products as directions, hence the normalising. The farthest point of a
    // - b along d is the farthest of a along d minus the farthest of b along -d.
    mVec3 d = dir;
    d.Normalize();
    mVec3 onA, onB;
    pA->GetSupport(d, frameA, &onA);
    pB->GetSupport(Neg(d), frameB, &onB);
    *pOut = Diff(onA, onB);
}

// True means that no face of the final tetrahedron has the origin in front of it. What pClosest
// receives depends on the mode: with bDistance the point of a - b nearest the origin so far,
// otherwise the separating direction on a miss, and zero on a hit or when the iterations run out.
bool eCollision::GJK(eShape const* pA, eShape const* pB, mOCS const& frameA, mOCS const& frameB, bool bDistance,
                     int maxIterations, mVec3* pSimplexOut, mVec3* pClosest, int* pCount, int* pIterations)
{
    // The new point joins behind the simplex; it is at most the fourth.
    mVec3 simplex[4];
    int count = 1;
    GJKGetSupport(mVec3(1.0f, 0.0f, 0.0f), pA, pB, frameA, frameB, &simplex[0]);
    mVec3 v = Neg(simplex[0]);
    mVec3 closestLocal(0.0f, 0.0f, 0.0f);
    mVec3* pClosestOut = pClosest ? pClosest : &closestLocal;
    pClosestOut->Set(0.0f, 0.0f, 0.0f);
    float bestDistSq = FLT_MAX;

    for (int i = 0; i < kGenericIterations; ++i) {
        if (pIterations)
            *pIterations = i + 1;
        // Each reduction below leaves at most three points or returns, so this index stays within
        // the array. Until count goes up, w is a candidate and not part of the simplex.
        mVec3& w = simplex[count];
        GJKGetSupport(v, pA, pB, frameA, frameB, &w);
        if (!bDistance) {
            // The farthest point of a - b along v lies below the origin:
            // nothing of a - b reaches it.
            if (w.Dot(v) < 0.0f) {
                // Only the sign matters, so v need not be unit length, and a product of exactly 0
                // goes on as a possible overlap. The simplex is handed out without w.
                WriteSimplex(simplex, count, pSimplexOut, pCount);
                *pClosestOut = v;
                return false;
            }
        } else if (UpdateDistance(&bestDistSq, count, simplex, pClosestOut)) {
            WriteSimplex(simplex, count, pSimplexOut, pCount);
            return false;
        }
        ++count;
        // Tested after w has joined, so the simplex written here can hold four points. A limit of
        // 5 stops in the sixth pass, with i = 5; a limit of 100 never matches and the loop ends by
        // itself.
        if (i == maxIterations) {
            WriteSimplex(simplex, count, pSimplexOut, pCount);
            return false;
        }
        if (count == 2) {
            mVec3 const& a = simplex[0];
            mVec3 const& b = simplex[1];
            mVec3 const ab = Diff(a, b);
            mVec3 const bo = Neg(b);
            // The newest point is b. With a = (2, 1, 0) and b = (-1, 1, 0), ab is (3, 0, 0), bo is
            // (1, -1, 0), their product is 3 and v becomes (0, -9, 0), straight from the segment
            // to the origin. Otherwise the origin lies behind b and a is dropped.
            if (ab.Dot(bo) > 0.0f) {
                v = TripleCross(ab, bo);
            } else {
                simplex[0] = b;
                count = 1;
                v = bo;
            }
        } else if (count == 3) {
            UpdateSimplexTri(simplex, &count, &v);
        } else if (UpdateSimplexTetra(simplex, &count, &v)) {
            WriteSimplex(simplex, 4, pSimplexOut, pCount);
            return true;
        }
    }
    WriteSimplex(simplex, count, pSimplexOut, pCount);
    return false;
}

// Reduces the triangle to the part facing the origin; a is the newest point and stays last in
// every outcome. Edge bc is not tested: the search left it towards the origin, and in the overlap
// mode a is known to reach at least that far.
void eCollision::UpdateSimplexTri(mVec3* pSimplex, int* pCount, mVec3* pDir)
{
    mVec3 const c = pSimplex[0];
    mVec3 const b = pSimplex[1];
    mVec3 const a = pSimplex[2];
    mVec3 const ab = Diff(b, a);
    mVec3 const ac = Diff(c, a);
    mVec3 const ao = Neg(a);
    mVec3 const n = Cross(ab, ac);

    bool bEdgeAB = false;
    if (Cross(n, ac).Dot(ao) > 0.0f) {
        if (ac.Dot(ao) > 0.0f) {
            pSimplex[0] = c;
            pSimplex[1] = a;
            *pCount = 2;
            *pDir = TripleCross(ac, ao);
            return;
        }
        // Beyond ac but behind a: what remains is edge ab or a alone, which the test on ab below
        // decides.
        bEdgeAB = true;
    } else if (Cross(ab, n).Dot(ao) > 0.0f) {
        bEdgeAB = true;
    }
    if (!bEdgeAB) {
        // Above or below the triangle: keep it, wound to face the origin.
        if (n.Dot(ao) > 0.0f) {
            *pDir = n;
        } else {
            // Swapping the older two points reverses the winding, so (b - a) x (c - a) of the
            // stored order equals the new direction. UpdateSimplexTetra relies on this for the
            // outward normals of its faces.
            pSimplex[0] = b;
            pSimplex[1] = c;
            *pDir = Neg(n);
        }
        return;
    }
    if (ab.Dot(ao) > 0.0f) {
        pSimplex[0] = b;
        pSimplex[1] = a;
        *pCount = 2;
        *pDir = TripleCross(ab, ao);
    } else {
        pSimplex[0] = a;
        *pCount = 1;
        *pDir = ao;
    }
}

// Returns whether the origin is strictly in front of the face from a, first and second, even if
// the face does not improve on the best feature. A face without area counts as not in front.
bool eCollision::UpdateClosestTri(mVec3 const& a, mVec3 const& first, mVec3 const& second, float* pBestDistSq,
                                  mVec3* pSimplex, int* pCount, mVec3* pDir)
{
    mVec3 const e1 = Diff(first, a);
    mVec3 const e2 = Diff(second, a);
    mVec3 const n = Cross(e2, e1);
    mVec3 const ao = Neg(a);
    float const d11 = e1.Dot(e1);
    float const d22 = e2.Dot(e2);
    float const d12 = e1.Dot(e2);
    float const den = d11 * d22 - d12 * d12;
    if (n.Dot(ao) <= 0.0f || den == 0.0f)
        return false;

    // Weights of a, first and second for the origin's projection.
    float const p1 = ao.Dot(e1);
    float const p2 = ao.Dot(e2);
    // With a = (-1, -1, -1), first = (-1, 3, -1) and second = (3, -1, -1), den is 256, both
    // weights are 4 * 16 / 256 = 0.25 and wA is 0.5, which gives p = (0, 0, -1).
    float const wFirst = (p1 * d22 - p2 * d12) / den;
    float const wSecond = (p2 * d11 - p1 * d12) / den;
    float const wA = 1.0f - wFirst - wSecond;
    mVec3 p;
    if (wA >= 0.0f && wFirst >= 0.0f && wSecond >= 0.0f) {
        p.AddScaled(a, e1, wFirst);
        p.AddScaled(e2, wSecond);
    } else if (wA >= 0.0f && wFirst >= 0.0f) {
        p = NearestOnSegment(a, first);
    } else if (wFirst > 0.0f && wSecond >= 0.0f) {
        p = NearestOnSegment(first, second);
    } else if (wSecond >= 0.0f && wA >= 0.0f) {
        p = NearestOnSegment(second, a);
    } else if (wA >= 0.0f) {
        p = a;
    } else if (wFirst >= 0.0f) {
        p = first;
    } else {
        p = second;
    }

    float const distSq = LengthSq(p);
    // Strictly nearer, so on a tie the edge or point found earlier stays. The order first, second,
    // a keeps the winding that matches n.
    if (distSq < *pBestDistSq) {
        *pBestDistSq = distSq;
        pSimplex[0] = first;
        pSimplex[1] = second;
        pSimplex[2] = a;
        *pCount = 3;
        *pDir = n;
    }
    return true;
}

// Only features touching the newest point a are examined, because the base triangle was wound to
// have the origin on a's side. On true the simplex is left untouched, with the winding the
// polytope starts from.
bool eCollision::UpdateSimplexTetra(mVec3* pSimplex, int* pCount, mVec3* pDir)
{
    mVec3 const tetra[4] = {pSimplex[0], pSimplex[1], pSimplex[2], pSimplex[3]};
    mVec3 const& a = tetra[3];
    mVec3 const ao = Neg(a);

    // The best feature so far, written to the simplex only at the end.
    mVec3 best[3] = {a, a, a};
    int bestCount = 1;
    mVec3 bestDir = ao;
    float bestDistSq = LengthSq(a);

    for (int k = 2; k >= 0; --k) {
        mVec3 const& x = tetra[k];
        mVec3 e = Diff(x, a);
        float const length = e.Normalize();
        // Clamping keeps p on the segment. At s = 0 p is a itself, which does not beat the
        // starting distance, so a stays alone with ao as direction.
        float const s = Clamp(ao.Dot(e), 0.0f, length);
        mVec3 p;
        p.AddScaled(a, e, s);
        float const distSq = LengthSq(p);
        if (distSq < bestDistSq) {
            bestDistSq = distSq;
            best[0] = x;
            best[1] = a;
            bestCount = 2;
            bestDir = TripleCross(e, ao);
        }
    }

    static constexpr int kFaces[3][2] = {{0, 1}, {2, 0}, {1, 2}};
    bool bInFront = false;
    // The |= does not short-circuit: the remaining faces must still compete for the nearest
    // feature after one has been found in front.
    for (auto const& face : kFaces)
        bInFront |= UpdateClosestTri(a, tetra[face[0]], tetra[face[1]], &bestDistSq, best, &bestCount, &bestDir);
    if (!bInFront)
        return true;
    for (int i = 0; i < bestCount; ++i)
        pSimplex[i] = best[i];
    *pCount = bestCount;
    *pDir = bestDir;
    return false;
}

// Expects the new point at pSimplex[count], not yet counted. If it already lies on the current
// simplex, a - b offers nothing nearer and the search can end.
bool eCollision::UpdateDistance(float* pBestDistSq, int count, mVec3 const* pSimplex, mVec3* pClosest)
{
    mVec3 const& w = pSimplex[count];
    mVec3 closest;
    bool bConverged = false;
    if (count == 1) {
        closest = pSimplex[0];
        // The tolerance is on the squared length, so 1e-12 means points closer than 1e-6.
        bConverged = LengthSq(Diff(closest, w)) < kDistanceTolerance;
    } else if (count == 2) {
        closest = NearestOnSegment(pSimplex[0], pSimplex[1]);
        mVec3 onSegment;
        mLine::FindClosestPointOnSegment(pSimplex[0], pSimplex[1], w, &onSegment);
        bConverged = LengthSq(Diff(onSegment, w)) < kDistanceTolerance;
    } else {
        mTriangle tri{};
        tri.v[0] = pSimplex[0];
        tri.v[1] = pSimplex[1];
        tri.v[2] = pSimplex[2];
        bool bDegenerate = false;
        mVec3 const origin(0.0f, 0.0f, 0.0f);
        closest = pSimplex[0];
        tri.FindClosestPoint(origin, origin, &closest, &bDegenerate);
        // Starting from w means that a call leaving the output unwritten gives a difference of
        // zero.
        mVec3 onTriangle = w;
        tri.FindClosestPoint(w, w, &onTriangle, &bDegenerate);
        bConverged = LengthSq(Diff(onTriangle, w)) < kDistanceTolerance;
    }
    float const distSq = LengthSq(closest);
    // A simplex farther from the origin than the best leaves the stored point alone and does not
    // end the search, even if w was on it.
    if (distSq > *pBestDistSq)
        return false;
    *pBestDistSq = distSq;
    *pClosest = closest;
    return bConverged;
}

bool eCollision::GetSeperationAxis(eShape const* pA, eShape const* pB, mOCS const& frameA, mOCS const& frameB,
                                   mVec3* pAxis)
{
    mVec3 v;
    // GJK fills v before the length is read. A zero v means the iterations ran out without an
    // answer, so no axis is reported. The axis is not normalised and points from A towards B, as
    // (a - b) . v is negative throughout.
    if (GJK(pA, pB, frameA, frameB, false, kGenericIterations, nullptr, &v, nullptr, nullptr) || LengthSq(v) <= 0.0f)
        return false;
    *pAxis = v;
    return true;
}

namespace {

// The generic convex test: contacts with normals from the second shape
// toward the first, pointA on the first.
bool GenericConvexCollideTest(eShape const* pFirst, eShape const* pSecond, mOCS const& frameFirst,
                              mOCS const& frameSecond, eCollisionContactInfo* pInfo)
{
    mVec3 simplex[4];
    mVec3 v;
    int count = 0;
    int iterations = 0;
    if (!eCollision::GJK(pFirst, pSecond, frameFirst, frameSecond, false, kGenericIterations, simplex, &v, &count,
                         &iterations)) {
        // A zero v proves nothing, so the pair is then reported neither as touching nor as
        // separated.
        if (LengthSq(v) > 0.0f) {
            pInfo->separated = true;
            pInfo->separatingAxis = v;
            pInfo->separatingAxis.Normalize();
        }
        return false;
    }
    mVec3 n;
    float depth = 0.0f;
    // Reached only after a hit, when all four simplex points have been written. The 0 and nullptr
    // ask for no triangles.
    eCollision::EPA(pFirst, pSecond, frameFirst, frameSecond, simplex, &n, &depth, kGenericIterations, 0, nullptr,
                    &iterations);
    eCollisionSupport first, second;
    first.Begin();
    second.Begin();
    pFirst->GetSupport(Neg(n), frameFirst, &first);
    pSecond->GetSupport(n, frameSecond, &second);
    // The polytope's normal points out of a - b, from the first shape to the second, hence the
    // sign. Unit spheres at x = 0 and x = 1.5 give n = (1, 0, 0) and depth 0.5; the contact normal
    // is (-1, 0, 0).
    eCollision::GenerateContacts(&first, &second, pInfo, Neg(n), depth, false, mOCS::Identity());
    return true;
}

// Registers the test during static initialisation; the comma expression only gives the flag a
// value. Other files' static initialisers cannot count on the entry being set yet.
[[maybe_unused]] bool const s_bGenericRegistered =
    (eCollision::s_pairTests.GenericConvexCollide = GenericConvexCollideTest, true);

} // namespace
