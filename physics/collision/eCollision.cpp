// Contact generation from two support features, the polygon and circle
// clips it uses, and the interval step of the separating-axis tests. Every
// working set is a fixed array: at most 32 results, working polygons of 32
// records.
#include "physics/collision/eCollision.h"

#include "core/cAssert.h"
#include "math/mLine.h"

#include <cmath>
#include <limits>

namespace {

// The same limit as the contact record, so the result array in GenerateContacts and the working
// polygons of the clips hold as many entries as one record can take.
constexpr int kMaxResults = eCollisionContactInfo::kMaxContacts;

// k is a position in the feature's index list, not in points: the list gives the order around the
// feature.
mVec3 Vertex(eCollisionSupport const* p, int k) { return p->points[p->indices[k]]; }

mVec3 Minus(mVec3 const& a, mVec3 const& b) { return mVec3(a.x - b.x, a.y - b.y, a.z - b.z); }

// a + s * b, used both to step along a direction and to move a point along a normal.
mVec3 Plus(mVec3 const& a, mVec3 const& b, float s) { return mVec3(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s); }

mVec3 CrossOf(mVec3 const& a, mVec3 const& b)
{
    mVec3 c;
    c.Cross(a, b);
    return c;
}

// A polygon feature's plane, from its own first three vertices.
struct Plane {
    mVec3 n;
    float d;

    // Needs at least three indices. The offset comes from the first vertex, and further vertices
    // are taken to lie in the same plane.
    explicit Plane(eCollisionSupport const* p)
    {
        n.MakeNormal(Vertex(p, 0), Vertex(p, 1), Vertex(p, 2));
        d = n.Dot(Vertex(p, 0));
    }
    // The form for circles, which bring their own normal and centre instead of vertices.
    Plane(mVec3 const& normal, mVec3 const& through) : n(normal), d(normal.Dot(through)) {}

    // Drops p perpendicularly onto the plane. The signed distance is not divided by n.n, so n must
    // have unit length. With n = (0, 0, 1) and d = 2, the point (1, 1, 5) is moved by -3 and lands
    // on (1, 1, 2).
    mVec3 Project(mVec3 const& p) const { return Plus(p, n, -(n.Dot(p) - d)); }
};

mVec3 ClosestOnSegment(mVec3 const& a, mVec3 const& b, mVec3 const& p)
{
    mVec3 out;
    mLine::FindClosestPointOnSegment(a, b, p, &out);
    return out;
}

// The part key starts at 0, and GenerateContacts copies it on unchanged.
eContactResult Result(mVec3 const& a, mVec3 const& b, uint16_t featureA, uint16_t featureB)
{
    return eContactResult{a, b, featureA, featureB, 0};
}

// Exchanges the two points of every result, the feature ids left alone.
void SwapPoints(eContactResult* pResults, int n)
{
    for (int i = 0; i < n; ++i) {
        mVec3 const a = pResults[i].pointA;
        pResults[i].pointA = pResults[i].pointB;
        pResults[i].pointB = a;
    }
}

// Compares each component by itself, so the tolerance describes a small cube around b and not a
// sphere.
bool Near(mVec3 const& a, mVec3 const& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

} // namespace

eCollision::ContactFunc eCollision::s_contactFunc[5][5];
// constinit makes the null table exist before any static initialiser runs, so entries filled in
// during start-up are not wiped afterwards.
constinit eCollisionPairTests eCollision::s_pairTests = {};

void eCollisionContactInfo::NegateNormals()
{
    for (int i = 0; i < count; ++i)
        contacts[i].normal.Scale(-1.0f);
}

// The lower triangle must stay null: GenerateContacts takes a null entry as the sign to look the
// pair up the other way round.
void eCollision::InitContactFunctions()
{
    for (auto& row : s_contactFunc)
        for (auto& entry : row)
            entry = nullptr;
    s_contactFunc[0][0] = GetPointPointContacts;
    s_contactFunc[0][1] = GetPointEdgeContacts;
    s_contactFunc[0][2] = GetPointTriContacts;
    s_contactFunc[0][3] = GetPointFaceContacts;
    s_contactFunc[0][4] = GetPointCircleContacts;
    s_contactFunc[1][1] = GetEdgeEdgeContacts;
    s_contactFunc[1][2] = GetEdgeTriContacts;
    s_contactFunc[1][3] = GetEdgeFaceContacts;
    s_contactFunc[1][4] = GetEdgeCircleContacts;
    s_contactFunc[2][2] = GetTriTriContacts;
    s_contactFunc[2][3] = GetTriFaceContacts;
    s_contactFunc[2][4] = GetTriCircleContacts;
    s_contactFunc[3][3] = GetFaceFaceContacts;
    s_contactFunc[3][4] = GetFaceCircleContacts;
    s_contactFunc[4][4] = GetCircleCircleContacts;
}

namespace {
// The table is filled before any collision test can run.
[[maybe_unused]] bool const s_bContactFunctions = (eCollision::InitContactFunctions(), true);
} // namespace

// Appends to the record without resetting its count, so several feature pairs can be gathered in
// one record; the caller must have set the count before the first call.
void eCollision::GenerateContacts(eCollisionSupport* pFirst, eCollisionSupport* pSecond, eCollisionContactInfo* pInfo,
                                  mVec3 const& normal, float depth, bool bLocal, mOCS const& frame)
{
    // The kinds index the 5 by 5 table directly, so a value outside 0 to 4 would read beyond it.
    cAssert(pFirst->kind >= 0 && pFirst->kind < 5 && pSecond->kind >= 0 && pSecond->kind < 5);
    eContactResult results[kMaxResults];
    int n = 0;
    // A face against a point finds [3][0] null and goes to [0][3] with the two features exchanged.
    if (ContactFunc f = s_contactFunc[pFirst->kind][pSecond->kind])
        n = f(pFirst, pSecond, results);
    else if (ContactFunc g = s_contactFunc[pSecond->kind][pFirst->kind])
        n = g(pSecond, pFirst, results);
    cAssert(n >= 0 && n <= kMaxResults);

    // Converted once before the loop, because all contacts of one call share the same normal.
    mVec3 worldNormal = normal;
    if (bLocal)
        worldNormal.XformVec(normal, frame);
    // With 30 contacts held and 4 made here, the first 2 are stored and the other 2 are dropped.
    for (int i = 0; i < n && pInfo->count < eCollisionContactInfo::kMaxContacts; ++i) {
        eCollisionContactInfo::Contact& c = pInfo->contacts[pInfo->count++];
        c.normal = worldNormal;
        c.pointA = results[i].pointA;
        c.pointB = results[i].pointB;
        if (bLocal) {
            c.pointA.Xform(results[i].pointA, frame);
            c.pointB.Xform(results[i].pointB, frame);
        }
        // One depth for the whole call: it is the caller's value and is not measured again at each
        // point.
        c.depth = depth;
        c.featureA = results[i].featureA;
        c.featureB = results[i].featureB;
        c.partKey = results[i].partKey;
    }
}

// ---------------------------------------------------------------------------
// Feature pairs

int eCollision::GetPointPointContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    r[0] = Result(Vertex(a, 0), Vertex(b, 0), eFeatureId(a->kind, a->indices[0]), eFeatureId(b->kind, b->indices[0]));
    return 1;
}

int eCollision::GetPointEdgeContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    if (b->edgeMask == 0)
        return 0;
    mVec3 const p = Vertex(a, 0);
    r[0] = Result(p, ClosestOnSegment(Vertex(b, 0), Vertex(b, 1), p), eFeatureId(a->kind, a->indices[0]),
                  eFeatureId(b->kind, b->indices[0], b->indices[1]));
    return 1;
}

int eCollision::GetPointTriContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    mVec3 const p = Vertex(a, 0);
    // The point is dropped onto the triangle's plane and is not limited to its edges, so the
    // second point can lie outside the triangle.
    r[0] = Result(p, Plane(b).Project(p), eFeatureId(a->kind, a->indices[0]), eFeatureId(b->kind, b->faceIndex));
    return 1;
}

int eCollision::GetPointFaceContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    // Sharing the code still keeps the ids apart, because the id takes its kind from the feature
    // itself.
    return GetPointTriContacts(a, b, r);
}

int eCollision::GetPointCircleContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    mVec3 const p = Vertex(a, 0);
    // The circle's plane is used without its radius, so the projected point may lie beyond the
    // rim.
    r[0] = Result(p, Plane(b->circleNormal, b->circleCentre).Project(p), eFeatureId(a->kind, a->indices[0]),
                  eFeatureId(b->kind, b->faceIndex));
    return 1;
}

int eCollision::GetEdgeEdgeContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    if (a->edgeMask == 0 || b->edgeMask == 0)
        return 0;
    mVec3 const a0 = Vertex(a, 0), a1 = Vertex(a, 1), b0 = Vertex(b, 0), b1 = Vertex(b, 1);
    mVec3 const dA = Minus(a1, a0), dB = Minus(b1, b0);
    // m is perpendicular to B and to the common perpendicular of both edges. The plane through b0
    // with this normal therefore holds line B, and line A crosses it at its point nearest to line
    // B.
    mVec3 const m = CrossOf(CrossOf(dA, dB), dB);
    // This equals minus the squared length of dA x dB, so it nears zero as the edges become
    // parallel. It grows with the edge lengths too: for two unit edges the limit below is an angle
    // of about 0.18 degrees, for longer edges a smaller one.
    float const denom = dA.Dot(m);
    uint16_t const featureA = eFeatureId(a->kind, a->indices[0], a->indices[1]);
    uint16_t const featureB = eFeatureId(b->kind, b->indices[0], b->indices[1]);

    if (std::fabs(denom) > 1e-5f) {
        // For A from (0, 0, 0) to (2, 0, 0) and B from (1, -1, 1) to (1, 1, 1), m is (-8, 0, 0)
        // and denom is -16, so t = -8 / -16 = 0.5. The contact points are (1, 0, 0) and (1, 0, 1).
        float t = (m.Dot(b0) - m.Dot(a0)) / denom;
        // Keeps the point on the edge. The partner on B is searched from the clamped point, so it
        // follows when the clamp takes effect.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        mVec3 const pA = Plus(a0, dA, t);
        r[0] = Result(pA, ClosestOnSegment(b0, b1, pA), featureA, featureB);
        return 1;
    }

    // Parallel: the common stretch of the two, measured along A from a0.
    mVec3 u = dA;
    u.Normalize();
    float const sA1 = u.Dot(Minus(a1, a0));
    float const sB0 = u.Dot(Minus(b0, a0));
    float const sB1 = u.Dot(Minus(b1, a0));
    // u runs from a0 to a1, so A covers 0 to its own length. B may run either way along u, hence
    // the sorting of its two ends below.
    float const minA = sA1 < 0.0f ? sA1 : 0.0f, maxA = sA1 < 0.0f ? 0.0f : sA1;
    float const minB = sB0 < sB1 ? sB0 : sB1, maxB = sB0 < sB1 ? sB1 : sB0;
    float s0, s1;
    // The four cases are B overlapping A's far end, B overlapping A's near end, B covering A and A
    // covering B. A at 0 to 4 with B at 3 to 6 gives 3 to 4. The comparisons include equality, so
    // edges that meet at one value give two equal points.
    if (minA <= minB && minB <= maxA && maxA <= maxB) {
        s0 = minB;
        s1 = maxA;
    } else if (minB <= minA && minA <= maxB && maxB <= maxA) {
        s0 = minA;
        s1 = maxB;
    } else if (minB <= minA && maxA <= maxB) {
        s0 = minA;
        s1 = maxA;
    } else if (minA <= minB && maxB <= maxA) {
        s0 = minB;
        s1 = maxB;
    } else {
        return 0;
    }
    mVec3 const p0 = Plus(a0, u, s0), p1 = Plus(a0, u, s1);
    r[0] = Result(p0, ClosestOnSegment(b0, b1, p0), featureA, featureB);
    r[1] = Result(p1, ClosestOnSegment(b0, b1, p1), featureA, featureB);
    return 2;
}

int eCollision::GetEdgeTriContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    if (a->edgeMask == 0)
        return 0;
    int const n = Clip(b, a, r, b->edgeMask);
    // Clip writes the clipper's point as pointA, and the clipper here is b; the exchange puts the
    // edge's point back in first place.
    SwapPoints(r, n);
    return n;
}

int eCollision::GetEdgeFaceContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    if (a->edgeMask == 0)
        return 0;
    // The full mask lets the face's first 32 edges add crossings, whatever its own edgeMask holds.
    int const n = Clip(b, a, r, 0xFFFFFFFFu);
    SwapPoints(r, n);
    return n;
}

int eCollision::GetEdgeCircleContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    if (a->edgeMask == 0)
        return 0;
    mVec3 const a0 = Vertex(a, 0), a1 = Vertex(a, 1);
    mVec3 u = Minus(a1, a0);
    // L is the edge's length and u its unit direction, so t0 and t1 below are distances from a0
    // that can be compared with 0 and L.
    float const L = u.Normalize();
    float t0, t1;
    if (!IntersectCylinder(b->circleNormal, b->circleCentre, b->circleRadius, a0, u, &t0, &t1))
        return 0;
    Plane const plane(b->circleNormal, b->circleCentre);
    uint16_t const circleId = eFeatureId(b->kind, b->faceIndex);
    // The line just touches the cylinder, so entry and exit are one point and a single contact is
    // enough.
    if (t0 == t1 && t0 >= 0.0f && t1 <= L) {
        mVec3 const p = Plus(a0, u, t0);
        r[0] = Result(p, plane.Project(p), eFeatureId(0, a->indices[0], a->indices[1]), circleId);
        return 1;
    }
    uint16_t const edgeId = eFeatureId(a->kind, a->indices[0], a->indices[1]);
    // An end that lies inside the cylinder stands in for the crossing beyond it: with L = 10, t0 =
    // -2 and t1 = 6 the contacts are a0 and the point 6 along. The infinite values of an edge
    // parallel to the axis are caught here too, before they reach any arithmetic.
    mVec3 const p0 = t0 <= 0.0f ? a0 : Plus(a0, u, t0);
    mVec3 const p1 = t1 >= L ? a1 : Plus(a0, u, t1);
    // An edge end inside the circle carries the circle's own id; a rim crossing carries a kind 1
    // id numbered 0 for entry and 1 for exit.
    r[0] = Result(p0, plane.Project(p0), edgeId, t0 <= 0.0f ? circleId : eFeatureId(1, b->faceIndex, 0));
    r[1] = Result(p1, plane.Project(p1), edgeId, t1 >= L ? circleId : eFeatureId(1, b->faceIndex, 1));
    return 2;
}

// Two triangle features give no contacts at all.
int eCollision::GetTriTriContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*) { return 0; }

int eCollision::GetTriFaceContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    // The triangle is the clipper, so its edgeMask decides which of its edges may add crossing
    // points.
    return Clip(a, b, r, a->edgeMask);
}

int eCollision::GetTriCircleContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    return ClipCircle(a, b, r, a->edgeMask);
}

int eCollision::GetFaceFaceContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    return Clip(a, b, r, 0xFFFFFFFFu);
}

int eCollision::GetFaceCircleContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    return ClipCircle(a, b, r, 0xFFFFFFFFu);
}

// If one circle lies wholly within the other, the inner one's four rim points are used; if the
// rims cross, the four extreme points of the shared lens are.
int eCollision::GetCircleCircleContacts(eCollisionSupport const* a, eCollisionSupport const* b, eContactResult* r)
{
    mVec3 const cA = a->circleCentre, cB = b->circleCentre;
    mVec3 dir = Minus(cB, cA);
    float const e = dir.Normalize();
    float const rA = a->circleRadius, rB = b->circleRadius;
    Plane const planeA(a->circleNormal, cA), planeB(b->circleNormal, cB);

    // k = 0 to 3 gives +V, -V, +U and -U, each at one radius from the centre.
    auto rim = [](eCollisionSupport const* c, int k) {
        mVec3 const& axis = k < 2 ? c->circleAxisV : c->circleAxisU;
        return Plus(c->circleCentre, axis, (k & 1) ? -c->circleRadius : c->circleRadius);
    };
    // With radii 1 and 3 and centres 1 apart, 1 + 1 < 3 puts the first circle inside the second.
    if (rA + e < rB || rB + e < rA) {
        bool const bAInside = rA + e < rB;
        for (int k = 0; k < 4; ++k) {
            mVec3 const p = rim(bAInside ? a : b, k);
            r[k] = Result(p, (bAInside ? planeB : planeA).Project(p), eFeatureId(a->kind, a->faceIndex, k),
                          eFeatureId(b->kind, b->faceIndex, k));
        }
        return 4;
    }
    if (e > rA + rB || e < std::fabs(rA - rB))
        return 0;
    // s is the distance from A's centre to the chord through the two rim crossings, and h is half
    // that chord. Radii of 5 with centres 6 apart give s = 36 / 12 = 3 and h = 4.
    float const s = (e * e + rA * rA - rB * rB) / (2.0f * e);
    float const h = std::sqrt(rA * rA - s * s);
    mVec3 const w = CrossOf(a->circleNormal, dir);
    mVec3 const m = Plus(cA, dir, s);
    // In order: A's rim toward B, B's rim toward A and the two ends of the chord. For radii of 5
    // and a distance of 6 they lie 5, 1, 3 and 3 along the line of centres, the last two 4 to
    // either side.
    mVec3 const points[4] = {Plus(cA, dir, rA), Plus(cB, dir, -rB), Plus(m, w, h), Plus(m, w, -h)};
    for (int k = 0; k < 4; ++k)
        r[k] = Result(points[k], planeB.Project(points[k]), eFeatureId(1, a->faceIndex, k),
                      eFeatureId(1, b->faceIndex, k));
    return 4;
}

// ---------------------------------------------------------------------------
// Clipping

namespace {

// A crossing point names the subject's edge by the subject's index list
// read at the point's positions in the working polygon. Clipping can make
// that polygon longer than the feature, and past the feature's own indices
// the list holds nothing: the field is 0 there.
int SubjectIndexAt(eCollisionSupport const* pSubject, int position)
{
    return position < pSubject->numIndices ? pSubject->indices[position] : 0;
}

} // namespace

int eCollision::Clip(eCollisionSupport const* pClipper, eCollisionSupport const* pSubject, eContactResult* pResults,
                     unsigned int edgeMask)
{
    // Two buffers take turns: each clipper edge reads the polygon from cur and writes the cut one
    // to next, so no point is overwritten while still needed.
    eContactResult polygons[2][kMaxResults];
    eContactResult* cur = polygons[0];
    eContactResult* next = polygons[1];

    // The subject's vertices; beyond 32 they are left out.
    int count = pSubject->numIndices < kMaxResults ? pSubject->numIndices : kMaxResults;
    uint16_t const clipperFace = eFeatureId(pClipper->kind, pClipper->faceIndex);
    // The clipping works on pointB alone; pointA stays a placeholder until the last loop projects
    // it.
    for (int i = 0; i < count; ++i)
        cur[i] = Result(mVec3(0.0f, 0.0f, 0.0f), Vertex(pSubject, i), clipperFace, eFeatureId(0, pSubject->indices[i]));

    Plane const plane(pClipper);
    int const sides = pClipper->numIndices;
    for (int k = 0; k < sides; ++k) {
        int const k1 = (k + 1) % sides;
        mVec3 const ck = Vertex(pClipper, k);
        // The side normal, pointing into the clipper when n sees its vertices counter-clockwise:
        // an edge along +X with n = +Z gives +Y. It is not normalised, as the code below needs
        // just the signs of the distances and their ratio.
        mVec3 const m = CrossOf(Minus(ck, Vertex(pClipper, k1)), plane.n);
        float const e = m.Dot(ck);
        // The mask has 32 bits. The test on k keeps the shift within them, and later edges still
        // cut points away without adding crossings.
        bool const bActive = k < 32 && (edgeMask & (1u << k)) != 0;
        int nextCount = 0;
        for (int j = 0; j < count && nextCount < kMaxResults; ++j) {
            int const j1 = (j + 1) % count;
            mVec3 const& pj = cur[j].pointB;
            mVec3 const& pj1 = cur[j1].pointB;
            float const sj = m.Dot(pj) - e;
            float const sj1 = m.Dot(pj1) - e;
            // A point exactly on the side plane is kept here. The crossing test below asks for
            // strictly opposite signs, so such a point is not added a second time.
            if (sj >= 0.0f)
                next[nextCount++] = cur[j];
            if (bActive && nextCount < kMaxResults && ((sj > 0.0f && sj1 < 0.0f) || (sj < 0.0f && sj1 > 0.0f))) {
                mVec3 const d = Minus(pj1, pj);
                // Signed distances of 1 and -3 give t = -1 / -4 = 0.25. The divisor cannot be zero
                // while the two signs differ.
                float const t = (e - m.Dot(pj)) / m.Dot(d);
                next[nextCount++] = Result(mVec3(0.0f, 0.0f, 0.0f), Plus(pj, d, t),
                                           eFeatureId(1, pClipper->indices[k], pClipper->indices[k1]),
                                           eFeatureId(1, SubjectIndexAt(pSubject, j), SubjectIndexAt(pSubject, j1)));
            }
        }
        // Everything was cut away, so there is no contact and pResults is left unwritten.
        if (nextCount == 0)
            return 0;
        eContactResult* const done = cur;
        cur = next;
        next = done;
        count = nextCount;
    }

    uint16_t const subjectFace = eFeatureId(3, pSubject->faceIndex);
    for (int i = 0; i < count; ++i) {
        eContactResult& rec = cur[i];
        rec.pointA = plane.Project(rec.pointB);
        // A point whose projection falls on a clipper corner takes that corner's id, so the id
        // does not depend on which adjoining edge produced it. The ids change, the coordinates do
        // not.
        for (int v = 0; v < sides; ++v) {
            if (Near(rec.pointA, Vertex(pClipper, v), 1e-4f)) {
                rec.featureA = eFeatureId(0, pClipper->indices[v]);
                rec.featureB = subjectFace;
            }
        }
        pResults[i] = rec;
    }
    return count;
}

// Collects polygon vertices inside the circle, crossings of polygon edges with its rim, and rim
// points inside the polygon. All are gathered as pointB and projected onto the polygon's plane at
// the end.
int eCollision::ClipCircle(eCollisionSupport const* pPolygon, eCollisionSupport const* pCircle,
                           eContactResult* pResults, unsigned int edgeMask)
{
    mVec3 const& c = pCircle->circleCentre;
    mVec3 const& k = pCircle->circleNormal;
    float const radius = pCircle->circleRadius;
    // A second point on the circle's axis, since the closest-point call takes its line as two
    // points.
    mVec3 const axisEnd = Plus(c, k, 1.0f);
    Plane const plane(pPolygon);

    int n = 0;
    auto add = [&](mVec3 const& p, uint16_t featureA, uint16_t featureB) {
        if (n < kMaxResults)
            pResults[n++] = Result(mVec3(0.0f, 0.0f, 0.0f), p, featureA, featureB);
    };
    auto inside = [&](mVec3 const& p) {
        mVec3 onAxis;
        mLine::FindClosestPointOnLine(c, axisEnd, p, &onAxis);
        mVec3 const d = Minus(p, onAxis);
        // Measures the distance to the axis line, so height above the circle plays no part. A
        // vertex exactly on the rim counts as outside.
        return d.Dot(d) < radius * radius;
    };

    int const sides =
        pPolygon->numIndices < eCollisionSupport::kMaxPoints ? pPolygon->numIndices : eCollisionSupport::kMaxPoints;
    mVec3 sideNormal[eCollisionSupport::kMaxPoints];
    float sideOffset[eCollisionSupport::kMaxPoints];
    uint16_t const circleId = eFeatureId(4, pCircle->faceIndex);
    for (int i = 0; i < sides; ++i) {
        int const i1 = (i + 1) % sides;
        mVec3 const pi = Vertex(pPolygon, i), pi1 = Vertex(pPolygon, i1);
        // Here the side normals point outward, the reverse of Clip's, so the rim test at the end
        // looks for values not above zero. They are stored for that test.
        sideNormal[i] = CrossOf(Minus(pi1, pi), plane.n);
        sideNormal[i].Normalize();
        sideOffset[i] = sideNormal[i].Dot(pi);
        bool const in0 = inside(pi), in1 = inside(pi1);
        if (in0)
            add(pi, circleId, eFeatureId(0, pPolygon->indices[i]));
        mVec3 w = Minus(pi1, pi);
        float const L = w.Normalize();
        float t0, t1;
        // IntersectCylinder has to come first in the condition: t0 and t1 hold nothing until it
        // has returned true.
        if (IntersectCylinder(k, c, radius, pi, w, &t0, &t1) && i < 32 && (edgeMask & (1u << i)) != 0) {
            uint16_t const edgeId = eFeatureId(1, pPolygon->indices[i], pPolygon->indices[i1]);
            // Both ends are outside, so the edge matters just when entry and exit both lie on it;
            // that gives two crossings.
            if (!in0 && !in1 && t0 >= 0.0f && t1 <= L) {
                add(Plus(pi, w, t0), eFeatureId(1, pCircle->faceIndex, 0), edgeId);
                add(Plus(pi, w, t1), eFeatureId(1, pCircle->faceIndex, 1), edgeId);
            } else if (in0 != in1) {
                // With exactly one end inside, an edge that starts inside leaves at t1 and one
                // that starts outside enters at t0. When both ends are inside nothing is added,
                // because the whole edge lies within.
                add(Plus(pi, w, in0 ? t1 : t0), circleId, edgeId);
            }
        }
    }
    // These four points supply the contacts when the circle lies entirely inside the polygon and
    // the loop above found nothing. The edge mask is not consulted here.
    for (int r = 0; r < 4; ++r) {
        mVec3 const& axis = r < 2 ? pCircle->circleAxisV : pCircle->circleAxisU;
        mVec3 const rim = Plus(c, axis, (r & 1) ? -radius : radius);
        bool bInside = true;
        for (int i = 0; i < sides && bInside; ++i)
            bInside = sideNormal[i].Dot(rim) - sideOffset[i] <= 0.0f;
        if (bInside)
            add(rim, eFeatureId(pPolygon->kind, pPolygon->faceIndex, r),
                eFeatureId(pCircle->kind, pCircle->faceIndex, r));
    }
    // Done once for all points, whichever of the three sources they came from.
    for (int i = 0; i < n; ++i)
        pResults[i].pointA = plane.Project(pResults[i].pointB);
    return n;
}

bool eCollision::IntersectCylinder(mVec3 const& axis, mVec3 const& centre, float radius, mVec3 const& origin,
                                   mVec3 const& dir, float* pEnter, float* pExit)
{
    mVec3 const rc = Minus(origin, centre);
    // The common perpendicular of the line and the axis. Its length before normalising is the sine
    // of the angle between them, and zero means parallel.
    mVec3 q = CrossOf(dir, axis);
    float const l = q.Normalize();
    if (l == 0.0f) {
        // Along the axis: inside all the way or never.
        mVec3 const off = Plus(rc, axis, -rc.Dot(axis));
        // What is left of the offset after removing the part along the axis. A line lying exactly
        // on the surface counts as inside.
        if (off.Dot(off) > radius * radius)
            return false;
        *pEnter = -std::numeric_limits<float>::infinity();
        *pExit = std::numeric_limits<float>::infinity();
        return true;
    }
    // The shortest distance between the two lines; beyond the radius they cannot meet, while
    // equality is a touching line.
    float const dist = std::fabs(rc.Dot(q));
    if (dist > radius)
        return false;
    // The parameter at which the line comes nearest to the axis. With axis +Z, direction +X,
    // origin (-5, 3, 0) from the centre and radius 5, dist is 3, t is 5 and s is 4, so the line
    // enters at 1 and leaves at 9.
    float const t = -CrossOf(rc, axis).Dot(q) / l;
    mVec3 o = CrossOf(q, axis);
    o.Normalize();
    float const rest = radius * radius - dist * dist;
    // Half the length inside the cylinder. Dividing by the part of dir across the axis lengthens
    // it for slanting lines, and the absolute value keeps the entry from coming after the exit.
    float const s = std::fabs(std::sqrt(rest > 0.0f ? rest : 0.0f) / dir.Dot(o));
    *pEnter = t - s;
    *pExit = t + s;
    return true;
}

// The caller must set *pBestDepth to a large value before the first axis. Depths are measured in
// units of the axis length, so axes of different length do not compare.
bool eCollision::TestSeperationAxis(float minA, float maxA, float minB, float maxB, mVec3 const& axis,
                                    float* pBestDepth, mVec3* pBestAxis, eCollisionContactInfo* pInfo, bool bKeepBest)
{
    float const lo = minB - maxA;
    float const hi = maxB - minA;
    // Strict comparisons: intervals that just touch are not apart and give an overlap of 0.
    if (lo > 0.0f || hi < 0.0f) {
        pInfo->separatingAxis = axis;
        pInfo->separatingAxis.Normalize();
        pInfo->separated = true;
        return false;
    }
    if (!bKeepBest)
        return true;
    // -lo is the overlap when B lies on the positive side of A, hi when it lies on the negative
    // side. A at 0 to 4 and B at 3 to 9 give 1 and 9, so depth 1 along the axis as given.
    if (-lo < hi) {
        // On equal depth the axis found earlier is kept, so the order of the tests decides ties.
        if (-lo < *pBestDepth) {
            *pBestDepth = -lo;
            *pBestAxis = axis;
        }
    } else if (hi < *pBestDepth) {
        *pBestDepth = hi;
        // B lies on the negative side, so the axis is turned to point from A to B. A at 0 to 4 and
        // B at -5 to 1 give hi = 1 against -lo = 9.
        pBestAxis->Set(-axis.x, -axis.y, -axis.z);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Pair tests through the table

#define E_PAIR_DEF_(Name, A, B)                                                                                        \
    bool eCollision::Name(A const* pA, B const* pB, mOCS const& frameA, mOCS const& frameB,                            \
                          eCollisionContactInfo* pInfo)                                                                \
    {                                                                                                                  \
        cAssert(s_pairTests.Name != nullptr);                                                                          \
        return s_pairTests.Name ? s_pairTests.Name(pA, pB, frameA, frameB, pInfo) : false;                             \
    }
// The same forwarding for tests that also take a part index. On a null entry the result is false
// and pInfo is not written, so false alone does not mean a separating axis was stored.
#define E_PAIR_DEF_P_(Name, A, B)                                                                                      \
    bool eCollision::Name(A const* pA, B const* pB, int nPart, mOCS const& frameA, mOCS const& frameB,                 \
                          eCollisionContactInfo* pInfo)                                                                \
    {                                                                                                                  \
        cAssert(s_pairTests.Name != nullptr);                                                                          \
        return s_pairTests.Name ? s_pairTests.Name(pA, pB, nPart, frameA, frameB, pInfo) : false;                      \
    }
// One definition for each row of the header's list. A new row gets its slot, declaration and
// definition together, but the slot stays null until a test is assigned to it.
E_COLLISION_PAIR_TESTS(E_PAIR_DEF_, E_PAIR_DEF_P_)
#undef E_PAIR_DEF_
#undef E_PAIR_DEF_P_
