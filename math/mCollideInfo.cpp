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

// Whether part is one of the parts the triangle's mask lets be collided
// with (the face always may).
bool PartAllowed(mTriangle const& tri, unsigned int part) { return (part & ((tri.mask << 1) | 1u)) != 0; }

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
    mVec3 const& c = m_center;
    float const r = m_radius;
    hit->embedded = false;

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
            mVec3 const q = ClampIntoBox(cs, box);
            mVec3 v;
            v.Sub(c, q);
            if (v.Normalize() <= r + mTOLERANCE) {
                SetEmbedded(hit, c, 0.0f, q, v);
                return true;
            }
        }
        float const nd = n.Dot(move.dir);
        if (nd > mTOLERANCE_APPROACH || nd == 0.0f)
            continue;
        // Where the sphere's leading point crosses the face's plane.
        mVec3 lead;
        lead.AddScaled(c, n, -r);
        float const tau = (dist - n.Dot(lead)) / nd;
        if (tau < 0.0f || tau > move.length)
            continue;
        mVec3 p;
        p.AddScaled(lead, move.dir, tau);
        if (p.x >= box.min.x - mTOLERANCE && p.x <= box.max.x + mTOLERANCE && p.y >= box.min.y - mTOLERANCE &&
            p.y <= box.max.y + mTOLERANCE && p.z >= box.min.z - mTOLERANCE && p.z <= box.max.z + mTOLERANCE) {
            hit->position.AddScaled(p, n, r);
            hit->t = tau;
            hit->point = p;
            hit->normal = n;
            return true;
        }
    }

    // No face reached from outside: a centre inside the box is pushed out
    // through its nearest face, already touching.
    mVec3 n;
    float depth;
    mVec3 point;
    if (FaceOfLeastPenetration(c, box, &n, &depth, &point)) {
        SetEmbedded(hit, c, 0.0f, point, n);
        return true;
    }

    mVec3 corners[8];
    box.GetCorners(corners);
    mVec3 d;
    d.Sub(move.end, move.start);
    hit->t = move.length;
    bool found = false;
    for (auto const& edge : s_edgeList) {
        mVec3 e;
        e.Sub(corners[edge[0]], corners[edge[1]]);
        mCollideHit candidate;
        if (SweepEdge(c, r, d, corners[edge[1]], e, &candidate) && candidate.t < hit->t) {
            candidate.embedded = false;
            *hit = candidate;
            found = true;
        }
    }

    // A corner meets the sphere where a ray from the corner, cast back
    // along the movement, meets the sphere at the start.
    mVec3 const back(-move.dir.x, -move.dir.y, -move.dir.z);
    for (mVec3 const& corner : corners) {
        mRay const ray{corner, back, move.length};
        mRayVolHit rayHit;
        bool cornerInside;
        if (ray.Intersect(*this, &rayHit, &cornerInside) && rayHit.t < hit->t) {
            hit->position.AddScaled(c, move.dir, rayHit.t);
            hit->t = rayHit.t;
            hit->point = corner;
            hit->normal.Sub(hit->position, corner);
            found = true;
        } else if (cornerInside) {
            // A corner already inside the sphere. With the centre outside the
            // box the face tests catch this first; what they let through
            // (rounding, inverted axes) ends here, not flagged embedded.
            hit->position = c;
            hit->t = 0.0f;
            hit->point = corner;
            hit->normal.Sub(c, corner);
            hit->normal.Normalize();
            return true;
        }
    }
    if (found)
        hit->normal.Normalize();
    return found;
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
        mVec3 v;
        v.Sub(c, closest);
        if (v.Normalize() <= r + mTOLERANCE) {
            SetEmbedded(hit, c, 0.0f, closest, v);
            return true;
        }
    } else {
        // The face: the sphere's leading point cast along the movement.
        mRay ray{c, move.dir, move.length};
        ray.origin.AddScaled(n, -r);
        mRayTriHit rayHit;
        if (ray.Intersect(&tri, 1, false, &rayHit)) {
            hit->t = rayHit.t;
            hit->position.AddScaled(c, move.dir, rayHit.t);
            hit->point.AddScaled(hit->position, n, -r);
            hit->normal.Sub(hit->position, hit->point);
            hit->normal.Normalize();
            *part = mTriangle::kFace;
            return true;
        }
    }

    mVec3 d;
    d.Sub(move.end, move.start);
    if (tri.mask & 7u) {
        hit->t = move.length;
        bool found = false;
        for (int k = 0; k < 3; ++k) {
            if (!(tri.mask & (1u << k)))
                continue;
            int const j = (k + 1) % 3;
            mVec3 e;
            e.Sub(tri.v[k], tri.v[j]);
            mCollideHit candidate;
            if (SweepEdge(c, r, d, tri.v[j], e, &candidate) && candidate.t < hit->t) {
                candidate.embedded = false;
                *hit = candidate;
                *part = static_cast<mTriangle::mTriColPos>(mTriangle::kEdge01 << k);
                found = true;
            }
        }
        if (found)
            return true;
    }
    if (tri.mask & (7u << 3)) {
        hit->t = move.length;
        bool found = false;
        mVec3 const back(-move.dir.x, -move.dir.y, -move.dir.z);
        for (int k = 0; k < 3; ++k) {
            if (!(tri.mask & (8u << k)))
                continue;
            // A vertex meets the sphere where a ray from the vertex, cast back
            // along the movement, meets the sphere at the start.
            mRay const ray{tri.v[k], back, move.length};
            mRayVolHit rayHit;
            bool vertexInside;
            bool const reached = ray.Intersect(*this, &rayHit, &vertexInside);
            if (!vertexInside && (!reached || rayHit.t >= hit->t))
                continue;
            if (vertexInside) {
                // Already inside the sphere: a contact at the start, which is
                // not flagged embedded.
                hit->position = c;
                hit->t = 0.0f;
            } else {
                hit->position.AddScaled(c, move.dir, rayHit.t);
                hit->t = rayHit.t;
            }
            hit->point = tri.v[k];
            hit->normal.Sub(hit->position, tri.v[k]);
            hit->normal.Normalize();
            *part = static_cast<mTriangle::mTriColPos>(mTriangle::kVertex0 << k);
            if (vertexInside)
                return true;
            found = true;
        }
        return found;
    }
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
