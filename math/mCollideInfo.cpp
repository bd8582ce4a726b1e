// Swept spheres and embedded contacts: the mSphere::Collide and
// mSphere::CalcEmbeddedContact families. Every test rejects on the cheapest
// condition first (moving away, behind the plane, out of reach) before any
// square root; the box and triangle sweeps try the faces first and return as
// soon as one is hit.

#include "math/mCollideInfo.h"

#include "math/mBox.h"
#include "math/mCapsule.h"
#include "math/mLine.h"
#include "math/mMath.h"
#include "math/mRay.h"
#include "math/mSolveQuadratic.h"
#include "math/mSphere.h"
#include "math/mTriangle.h"

namespace {

// Fills a contact of a sphere that already overlaps the obstacle: centre at
// position, t as the query defines it (0 for a sweep, the depth for an
// overlap test), the touched point and the outward normal there.
void SetEmbedded(mCollideHit* hit, mVec3 const& position, float t, mVec3 const& point, mVec3 const& normal)
{
    hit->embedded = true;
    hit->position = position;
    hit->t = t;
    hit->point = point;
    hit->normal = normal;
}

// Box faces in the order -x, +x, -y, +y, -z, +z: the face with outward
// normal -e_i lies on the plane at distance -min_i, the face with +e_i on
// the plane at distance max_i.
void BoxFace(mBox const& box, int face, mVec3* n, float* dist)
{
    int const axis = face / 2;
    bool const positive = (face & 1) != 0;
    n->Set(0.0f, 0.0f, 0.0f);
    (*n)[axis] = positive ? 1.0f : -1.0f;
    *dist = positive ? box.max[axis] : -box.min[axis];
}

// p clamped into the box axis by axis.
mVec3 ClampIntoBox(mVec3 const& p, mBox const& box)
{
    return mVec3(mClamp<float>(p.x, box.min.x, box.max.x), mClamp<float>(p.y, box.min.y, box.max.y),
                 mClamp<float>(p.z, box.min.z, box.max.z));
}

// A centre strictly inside the box touches no face from outside, so the face
// tests find nothing and the sphere would never be pushed out. Its way out is
// the face of least penetration (ties to the earlier face): true with that
// face's outward normal, the centre's distance below it and the centre
// projected onto it.
bool FaceOfLeastPenetration(mVec3 const& c, mBox const& box, mVec3* n, float* depth, mVec3* point)
{
    int best = -1;
    float bestS = 0.0f;
    for (int face = 0; face < 6; ++face) {
        mVec3 fn;
        float dist;
        BoxFace(box, face, &fn, &dist);
        float const s = fn.Dot(c) - dist;
        if (!(s < 0.0f))
            return false;
        if (best < 0 || s > bestS) {
            best = face;
            bestS = s;
        }
    }
    float dist;
    BoxFace(box, best, n, &dist);
    *depth = -bestS;
    point->AddScaled(c, *n, -bestS);
    return true;
}

// The sweep of a sphere of radius r centred at c, moving by d, against the
// edge from base point b along e (shared by boxes and triangles). True with
// a candidate contact in *hit (t = distance moved) when the sphere touches
// the edge within the movement.
bool SweepEdge(mVec3 const& c, float r, mVec3 const& d, mVec3 const& b, mVec3 const& e, mCollideHit* hit)
{
    float const ee = e.Dot(e);
    if (ee == 0.0f)
        return false;
    float const k = 1.0f / ee;
    mVec3 w;
    w.Sub(c, b);
    float const de = d.Dot(e);
    float const we = w.Dot(e);
    // The parts of the movement and of the offset perpendicular to the edge.
    mVec3 dPerp, wPerp;
    dPerp.AddScaled(d, e, -(de * k));
    wPerp.AddScaled(w, e, -(we * k));
    float s;
    if (!mSolveQuadratic(dPerp.Dot(dPerp), 2.0f * dPerp.Dot(wPerp), wPerp.Dot(wPerp) - r * r, &s) || s > 1.0f)
        return false;
    float const along = (we + s * de) * k;
    if (along < 0.0f || along > 1.0f)
        return false;
    hit->position.AddScaled(c, d, s);
    hit->t = hit->position.Distance(c);
    hit->point.AddScaled(b, e, along);
    hit->normal.Sub(hit->position, hit->point);
    hit->normal.Normalize();
    return true;
}

// The corners of a box as pairs of mBox::GetCorners indices, in the order the
// box sweep tries its edges: at equal distance the earlier edge wins.
constexpr int s_edgeList[12][2] = {{0, 2}, {2, 6}, {6, 4}, {4, 0}, {0, 1}, {1, 5},
                                   {5, 7}, {7, 3}, {3, 1}, {3, 2}, {7, 6}, {5, 4}};

// The edge from base to tip swept by the sphere; a contact nearer than
// hit->t replaces the record (not embedded). True when it did.
bool SweepEdgeIfNearer(mVec3 const& c, float r, mVec3 const& d, mVec3 const& base, mVec3 const& tip, mCollideHit* hit)
{
    mVec3 e;
    e.Sub(tip, base);
    mCollideHit candidate;
    if (!(SweepEdge(c, r, d, base, e, &candidate) && candidate.t < hit->t))
        return false;
    candidate.embedded = false;
    *hit = candidate;
    return true;
}

// What the corner sweep found.
enum class CornerContact { kNone, kSwept, kTouching };

// The corner stage shared by boxes (their eight corners) and triangles (the
// vertices their mask enables): corner k is tried when bit k of enabled is
// set. A corner meets the sphere where a ray from the corner, cast back along
// the movement, meets the sphere at the start. A contact nearer than hit->t
// replaces the record, its normal (position - corner) left for the caller to
// normalise once at the end: kSwept. A corner already inside the sphere ends
// the sweep with a contact at the start, normalised and not flagged
// embedded: kTouching. *index receives the corner of the record kept.
CornerContact SweepCorners(mSphere const& sphere, mCollideInfo const& move, mVec3 const* corners, int count,
                           unsigned int enabled, mCollideHit* hit, int* index)
{
    mVec3 const& c = sphere.GetCenter();
    mVec3 const back(-move.dir.x, -move.dir.y, -move.dir.z);
    CornerContact found = CornerContact::kNone;
    for (int k = 0; k < count; ++k) {
        if (!(enabled & (1u << k)))
            continue;
        mRay const ray{corners[k], back, move.length};
        mRayVolHit rayHit;
        bool cornerInside;
        if (ray.Intersect(sphere, &rayHit, &cornerInside) && rayHit.t < hit->t) {
            hit->position.AddScaled(c, move.dir, rayHit.t);
            hit->t = rayHit.t;
            hit->point = corners[k];
            hit->normal.Sub(hit->position, corners[k]);
            *index = k;
            found = CornerContact::kSwept;
        } else if (cornerInside) {
            hit->position = c;
            hit->t = 0.0f;
            hit->point = corners[k];
            hit->normal.Sub(c, corners[k]);
            hit->normal.Normalize();
            *index = k;
            return CornerContact::kTouching;
        }
    }
    return found;
}

// A sphere (c, r) that reaches the plane of a face at the start, q being the
// point of the face nearest to it: true, embedded and touching at q, when q
// lies within reach (with the contact slack).
bool TouchesAtStart(mVec3 const& c, float r, mVec3 const& q, mCollideHit* hit)
{
    mVec3 v;
    v.Sub(c, q);
    if (!(v.Normalize() <= r + mTOLERANCE))
        return false;
    SetEmbedded(hit, c, 0.0f, q, v);
    return true;
}

// p inside the box grown by tolerance on every side, bounds included.
bool InGrownBox(mVec3 const& p, mBox const& box, float tolerance)
{
    return p.x >= box.min.x - tolerance && p.x <= box.max.x + tolerance && p.y >= box.min.y - tolerance &&
        p.y <= box.max.y + tolerance && p.z >= box.min.z - tolerance && p.z <= box.max.z + tolerance;
}

// The sphere (c, r) crossing the box face with outward normal n on the plane
// at dist: true with the contact when its leading point crosses the plane
// within the movement, at a point of the face.
bool CrossBoxFace(mVec3 const& c, float r, mCollideInfo const& move, mBox const& box, mVec3 const& n, float dist,
                  mCollideHit* hit)
{
    float const nd = n.Dot(move.dir);
    if (nd > mTOLERANCE_APPROACH || nd == 0.0f)
        return false;
    mVec3 lead;
    lead.AddScaled(c, n, -r);
    float const tau = (dist - n.Dot(lead)) / nd;
    if (tau < 0.0f || tau > move.length)
        return false;
    mVec3 p;
    p.AddScaled(lead, move.dir, tau);
    if (!InGrownBox(p, box, mTOLERANCE))
        return false;
    hit->position.AddScaled(p, n, r);
    hit->t = tau;
    hit->point = p;
    hit->normal = n;
    return true;
}

// Face stage of the box sweep, faces in the order of BoxFace: true with the
// contact when the sphere touches a face at the start or crosses one within
// the movement.
bool SweepBoxFaces(mVec3 const& c, float r, mCollideInfo const& move, mBox const& box, mCollideHit* hit)
{
    for (int face = 0; face < 6; ++face) {
        mVec3 n;
        float dist;
        BoxFace(box, face, &n, &dist);
        float const s = n.Dot(c) - dist;
        if (s < 0.0f || move.length < s - r)
            continue;
        if (s <= r + mTOLERANCE) {
            // Touching the face's plane at the start: embedded when the
            // nearest point of the box is within reach.
            mVec3 cs;
            cs.AddScaled(c, n, -s);
            if (TouchesAtStart(c, r, ClampIntoBox(cs, box), hit))
                return true;
        }
        if (CrossBoxFace(c, r, move, box, n, dist, hit))
            return true;
    }
    return false;
}

// Edge stage of the box sweep, over the corners of mBox::GetCorners: true
// when an edge gave a contact nearer than hit->t (kept in *hit).
bool SweepBoxEdges(mVec3 const& c, float r, mCollideInfo const& move, mVec3 const* corners, mCollideHit* hit)
{
    mVec3 d;
    d.Sub(move.end, move.start);
    bool found = false;
    for (auto const& edge : s_edgeList)
        found |= SweepEdgeIfNearer(c, r, d, corners[edge[1]], corners[edge[0]], hit);
    return found;
}

// Whether part is one of the parts the triangle's mask lets be collided
// with (the face always may).
bool PartAllowed(mTriangle const& tri, unsigned int part) { return (part & ((tri.mask << 1) | 1u)) != 0; }

// Face stage of the triangle sweep for a sphere (c, r) still clear of the
// plane: its leading point cast along the movement against the face.
bool SweepTriangleFace(mVec3 const& c, float r, mCollideInfo const& move, mTriangle const& tri, mCollideHit* hit)
{
    mVec3 const& n = tri.plane.normal;
    mRay ray{c, move.dir, move.length};
    ray.origin.AddScaled(n, -r);
    mRayTriHit rayHit;
    if (!ray.Intersect(&tri, 1, false, &rayHit))
        return false;
    hit->t = rayHit.t;
    hit->position.AddScaled(c, move.dir, rayHit.t);
    hit->point.AddScaled(hit->position, n, -r);
    hit->normal.Sub(hit->position, hit->point);
    hit->normal.Normalize();
    return true;
}

// Edge stage of the triangle sweep, over the edges the mask enables (edge k
// from vertex k to vertex k + 1): true with the nearest contact and its part.
bool SweepTriangleEdges(mVec3 const& c, float r, mCollideInfo const& move, mTriangle const& tri, mCollideHit* hit,
                        mTriangle::mTriColPos* part)
{
    mVec3 d;
    d.Sub(move.end, move.start);
    hit->t = move.length;
    bool found = false;
    for (int k = 0; k < 3; ++k) {
        if (!(tri.mask & (1u << k)))
            continue;
        if (SweepEdgeIfNearer(c, r, d, tri.v[(k + 1) % 3], tri.v[k], hit)) {
            *part = static_cast<mTriangle::mTriColPos>(mTriangle::kEdge01 << k);
            found = true;
        }
    }
    return found;
}

// Vertex stage of the triangle sweep, over the vertices the mask enables:
// true with the nearest contact and its part.
bool SweepTriangleVertices(mSphere const& sphere, mCollideInfo const& move, mTriangle const& tri, mCollideHit* hit,
                           mTriangle::mTriColPos* part)
{
    hit->t = move.length;
    int k = 0;
    CornerContact const found = SweepCorners(sphere, move, tri.v, 3, tri.mask >> 3, hit, &k);
    if (found == CornerContact::kNone)
        return false;
    if (found == CornerContact::kSwept)
        hit->normal.Normalize();
    *part = static_cast<mTriangle::mTriColPos>(mTriangle::kVertex0 << k);
    return true;
}

} // namespace

bool mSphere::Collide(mCollideInfo const& move, mSphere const& other, mCollideHit* hit) const
{
    mVec3 d, w;
    d.Sub(move.end, move.start);
    w.Sub(m_center, other.m_center);
    float const wd = w.Dot(d);
    if (wd >= 0.0f)
        return false;
    float const rr = m_radius + other.m_radius;
    float const ww = w.Dot(w);
    if (ww <= rr * rr) {
        hit->embedded = true;
        hit->position = m_center;
        hit->normal = w;
        hit->normal.Normalize();
        hit->point.AddScaled(other.m_center, hit->normal, other.m_radius);
        hit->t = 0.0f;
        return true;
    }
    float s;
    if (!mSolveQuadratic(d.Dot(d), 2.0f * wd, ww - rr * rr, &s) || s > 1.0f)
        return false;
    hit->embedded = false;
    hit->position.AddScaled(m_center, d, s);
    hit->normal.Sub(hit->position, other.m_center);
    hit->normal.Normalize();
    hit->point.AddScaled(other.m_center, hit->normal, other.m_radius);
    hit->t = s * move.length;
    return true;
}

bool mSphere::Collide(mCollideInfo const& move, mCapsule const& capsule, mCollideHit* hit) const
{
    mCapsule grown = capsule;
    grown.radius = capsule.radius + m_radius;
    mRay const ray{move.start, move.dir, move.length};
    mRayVolHit rayHit;
    bool startInside;
    mVec3 axisPoint;
    if (ray.Intersect(grown, &rayHit, &startInside, &axisPoint, false)) {
        hit->embedded = false;
        hit->position = rayHit.point;
        hit->t = rayHit.t;
        hit->point.AddScaled(hit->position, rayHit.normal, -m_radius);
        hit->normal.Sub(hit->position, hit->point);
        hit->normal.Normalize();
        return true;
    }
    if (!startInside)
        return false;
    mVec3 toAxis;
    toAxis.Sub(axisPoint, move.start);
    // A centre inside the capsule itself has no direction out.
    if (toAxis.Dot(toAxis) < capsule.radius * capsule.radius)
        return false;
    hit->embedded = true;
    hit->position = m_center;
    hit->normal.Sub(m_center, axisPoint);
    hit->normal.Normalize();
    hit->point.AddScaled(hit->position, hit->normal, -m_radius);
    hit->t = 0.0f;
    return true;
}

bool mSphere::Collide(mCollideInfo const& move, mBox const& box, mCollideHit* hit) const
{
    hit->embedded = false;
    if (SweepBoxFaces(m_center, m_radius, move, box, hit))
        return true;

    // No face reached from outside: a centre inside the box is pushed out
    // through its nearest face, already touching.
    mVec3 n;
    float depth;
    mVec3 point;
    if (FaceOfLeastPenetration(m_center, box, &n, &depth, &point)) {
        SetEmbedded(hit, m_center, 0.0f, point, n);
        return true;
    }

    mVec3 corners[8];
    box.GetCorners(corners);
    hit->t = move.length;
    bool const edge = SweepBoxEdges(m_center, m_radius, move, corners, hit);
    // A corner already inside the sphere: with the centre outside the box
    // the face stage catches this first; what it lets through (rounding,
    // inverted axes) ends here.
    int k;
    CornerContact const corner = SweepCorners(*this, move, corners, 8, 0xFFu, hit, &k);
    if (corner == CornerContact::kTouching)
        return true;
    if (!edge && corner == CornerContact::kNone)
        return false;
    // An edge's normal is unit already and is normalised again here, as for
    // a corner's.
    hit->normal.Normalize();
    return true;
}

bool mSphere::Collide(mCollideInfo const& move, mTriangle const& tri, mCollideHit* hit,
                      mTriangle::mTriColPos* part) const
{
    mVec3 const& c = m_center;
    float const r = m_radius;
    mVec3 const& n = tri.plane.normal;
    // Only a sphere moving against the front of the face can reach it.
    if (move.dir.Dot(n) >= -mTOLERANCE_APPROACH)
        return false;
    float const s = n.Dot(c) - tri.plane.dist;
    if (s < 0.0f || move.length < s - r)
        return false;
    hit->embedded = false;

    if (s <= r + mTOLERANCE) {
        // Already reaching the plane: embedded when the nearest point of the
        // triangle is within reach; otherwise only the border can be met.
        mVec3 q;
        q.AddScaled(c, n, -s);
        mVec3 closest;
        bool degenerate;
        *part = tri.FindClosestPoint(move.start, q, &closest, &degenerate);
        if (degenerate || *part == 0 || !PartAllowed(tri, *part))
            return false;
        if (TouchesAtStart(c, r, closest, hit))
            return true;
    } else if (SweepTriangleFace(c, r, move, tri, hit)) {
        *part = mTriangle::kFace;
        return true;
    }

    if ((tri.mask & 7u) && SweepTriangleEdges(c, r, move, tri, hit, part))
        return true;
    if (tri.mask & (7u << 3))
        return SweepTriangleVertices(*this, move, tri, hit, part);
    return false;
}

bool mSphere::CalcEmbeddedContact(mSphere const& other, mCollideHit* hit) const
{
    float const rr = m_radius + other.m_radius;
    mVec3 w;
    w.Sub(m_center, other.m_center);
    if (w.Dot(w) >= rr * rr)
        return false;
    hit->embedded = true;
    hit->position = m_center;
    // Concentric spheres leave a zero normal: callers normalise only a
    // non-zero one.
    hit->normal = w;
    float const l = hit->normal.Normalize();
    hit->point.AddScaled(other.m_center, hit->normal, other.m_radius);
    hit->t = rr - l;
    return true;
}

bool mSphere::CalcEmbeddedContact(mCapsule const& capsule, mCollideHit* hit) const
{
    float const rr = capsule.radius + m_radius;
    mVec3 q;
    mLine::FindClosestPointOnSegment(capsule.a, capsule.b, m_center, &q);
    mVec3 v;
    v.Sub(m_center, q);
    float const l = v.Normalize();
    if (l >= rr)
        return false;
    hit->embedded = true;
    hit->position = m_center;
    hit->normal = v;
    hit->point.AddScaled(hit->position, hit->normal, -m_radius);
    hit->t = rr - l;
    return true;
}

bool mSphere::CalcEmbeddedContact(mBox const& box, mCollideHit* hit) const
{
    mVec3 const& c = m_center;
    float const r = m_radius;
    hit->embedded = false;
    for (int face = 0; face < 6; ++face) {
        mVec3 n;
        float dist;
        BoxFace(box, face, &n, &dist);
        float const s = n.Dot(c) - dist;
        if (s < 0.0f || s >= r)
            continue;
        mVec3 cs;
        cs.AddScaled(c, n, -s);
        mVec3 const q = ClampIntoBox(cs, box);
        mVec3 v;
        v.Sub(c, q);
        float const l = v.Normalize();
        if (l >= r)
            continue;
        SetEmbedded(hit, c, r - l, q, v);
        return true;
    }
    mVec3 n;
    float depth;
    mVec3 point;
    if (!FaceOfLeastPenetration(c, box, &n, &depth, &point))
        return false;
    SetEmbedded(hit, c, r + depth, point, n);
    return true;
}

bool mSphere::CalcEmbeddedContact(mTriangle const& tri, mCollideHit* hit, mTriangle::mTriColPos* part) const
{
    mVec3 const& c = m_center;
    float const r = m_radius;
    float const s = tri.plane.normal.Dot(c) - tri.plane.dist;
    if (s < 0.0f)
        return false;
    hit->embedded = false;
    if (s >= r)
        return false;
    mVec3 q;
    q.AddScaled(c, tri.plane.normal, -s);
    mVec3 closest;
    bool degenerate;
    *part = tri.FindClosestPoint(c, q, &closest, &degenerate);
    if (degenerate || !PartAllowed(tri, *part))
        return false;
    mVec3 v;
    v.Sub(c, closest);
    float const l = v.Normalize();
    if (l >= r)
        return false;
    SetEmbedded(hit, c, r - l, closest, v);
    return true;
}
