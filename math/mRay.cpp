#include "math/mRay.h"

#include <cmath>
#include <initializer_list>

#include "math/mBox.h"
#include "math/mCapsule.h"
#include "math/mLine.h"
#include "math/mMath.h"
#include "math/mPlane.h"
#include "math/mSphere.h"
#include "math/mTriangle.h"

namespace {

// How far the tests with a hit record search: the length, or 1,000,000 for
// a negative length (an unbounded ray).
float SearchLimit(float length) { return length < 0.0f ? mRAY_UNBOUNDED : length; }

bool InBox(mVec3 const& p, mBox const& b)
{
    return b.min.x <= p.x && p.x <= b.max.x && b.min.y <= p.y && p.y <= b.max.y && b.min.z <= p.z && p.z <= b.max.z;
}

// Slab method: narrows [*tmin, *tmax] to the distances at which the ray is
// inside all three slabs of the box; *enterAxis receives the axis on which
// tmin was raised last (x when none). False as soon as the ray misses.
bool ClipToSlabs(mRay const& ray, mBox const& b, float* tmin, float* tmax, int* enterAxis)
{
    *tmin = -mFLOAT_MAX;
    *tmax = mFLOAT_MAX;
    *enterAxis = 0;
    for (int i = 0; i < 3; ++i) {
        float const m = (b.min[i] + b.max[i]) * 0.5f;
        float const h = m - b.min[i];
        float const p = m - ray.origin[i];
        float const d = ray.dir[i];
        if (std::fabs(d) > mTOLERANCE) {
            float const inv = 1.0f / d;
            float const t1 = (p + h) * inv;
            float const t2 = (p - h) * inv;
            float const lo = t1 < t2 ? t1 : t2;
            float const hi = t1 < t2 ? t2 : t1;
            if (lo > *tmin) {
                *tmin = lo;
                *enterAxis = i;
            }
            if (hi < *tmax)
                *tmax = hi;
            if (*tmin > *tmax || *tmax < 0.0f)
                return false;
        } else if (-p - h > 0.0f || -p + h < 0.0f) {
            // Parallel to the slab and outside it.
            return false;
        }
    }
    return true;
}

// One triangle of the ray-triangle tests. Records the hit in *hit when it is
// no further than hit->t (a hit at exactly hit->t replaces the one before);
// the normal is left unnormalised for the caller.
bool RecordTriangle(mRay const& ray, mVec3 const& v0, mVec3 const& v1, mVec3 const& v2, bool twoSided, mRayTriHit* hit)
{
    mVec3 e1, e2, p, t, q;
    e1.Sub(v1, v0);
    e2.Sub(v2, v0);
    p.Cross(ray.dir, e2);
    float const det = e1.Dot(p);
    float u, v;
    if (det > mTOLERANCE) {
        // The ray meets the side the normal points to.
        t.Sub(ray.origin, v0);
        u = t.Dot(p);
        if (u < 0.0f || u > det)
            return false;
        q.Cross(t, e1);
        v = ray.dir.Dot(q);
        if (v < 0.0f || u + v > det)
            return false;
    } else if (twoSided && det < -mTOLERANCE) {
        // The back side: the same bounds with a negative determinant.
        t.Sub(ray.origin, v0);
        u = t.Dot(p);
        if (u > 0.0f || u < det)
            return false;
        q.Cross(t, e1);
        v = ray.dir.Dot(q);
        if (v > 0.0f || u + v < det)
            return false;
    } else {
        // A one-sided back face, or a ray in the triangle's plane.
        return false;
    }
    float const dist = e2.Dot(q) / det;
    if (dist < 0.0f || dist > hit->t)
        return false;
    hit->t = dist;
    hit->point.AddScaled(ray.origin, ray.dir, dist);
    hit->normal.Cross(e1, e2);
    hit->u = u / det;
    hit->v = v / det;
    return true;
}

} // namespace

bool mRay::Intersect(mSphere const& s) const
{
    if (length == 0.0f)
        return false;
    mVec3 w;
    w.Sub(s.GetCenter(), origin);
    float const w2 = w.Dot(w);
    float const r2 = s.GetRadiusSquared();
    if (w2 <= r2)
        return true;
    float const tca = w.Dot(dir);
    if (tca < 0.0f)
        return false;
    float const m2 = w2 - tca * tca;
    if (m2 > r2)
        return false;
    float const t = tca - mSqrt(r2 - m2);
    return !(length > 0.0f && t > length);
}

bool mRay::Intersect(mSphere const& s, mRayVolHit* hit, bool* startInside) const
{
    *startInside = false;
    hit->t = SearchLimit(length);
    mVec3 w;
    w.Sub(s.GetCenter(), origin);
    float const w2 = w.Dot(w);
    float const r2 = s.GetRadiusSquared();
    if (w2 <= r2) {
        *startInside = true;
        return false;
    }
    if (length == 0.0f)
        return false;
    float const tca = w.Dot(dir);
    if (tca < 0.0f)
        return false;
    float const m2 = w2 - tca * tca;
    if (m2 > r2)
        return false;
    float const t = tca - mSqrt(r2 - m2);
    if (t > hit->t)
        return false;
    hit->t = t;
    hit->point.AddScaled(origin, dir, t);
    hit->normal.Sub(hit->point, s.GetCenter());
    hit->normal.Normalize();
    return true;
}

bool mRay::Intersect(mPlane const& p, mRayVolHit* hit, bool setNormal, bool allowBehind) const
{
    float const den = p.normal.Dot(dir);
    if (den == 0.0f)
        return false;
    float const t = (p.dist - p.normal.Dot(origin)) / den;
    hit->t = t;
    if (t < 0.0f && !allowBehind)
        return false;
    // The length is taken as it is: a negative one rejects every hit ahead.
    if (t > length)
        return false;
    if (setNormal)
        hit->normal = p.normal;
    hit->point.AddScaled(origin, dir, t);
    return true;
}

bool mRay::Intersect(mBox const& b) const
{
    if (InBox(origin, b))
        return true;
    float tmin, tmax;
    int axis;
    if (!ClipToSlabs(*this, b, &tmin, &tmax, &axis))
        return false;
    // A length of 0 or less is unbounded here.
    return !(length > 0.0f && (tmin < 0.0f || tmin > length));
}

bool mRay::Intersect(mBox const& b, mRayVolHit* hit, bool* startInside) const
{
    *startInside = InBox(origin, b);
    if (*startInside)
        return false;
    hit->t = SearchLimit(length);
    float tmin, tmax;
    int axis;
    if (!ClipToSlabs(*this, b, &tmin, &tmax, &axis))
        return false;
    if (tmin <= 0.0f || tmin >= hit->t)
        return false;
    hit->t = tmin;
    hit->point.AddScaled(origin, dir, tmin);
    hit->normal.Set(0.0f, 0.0f, 0.0f);
    hit->normal[axis] = dir[axis] > 0.0f ? -1.0f : 1.0f;
    return true;
}

bool mRay::Intersect(mCapsule const& c, mRayVolHit* hit, bool* startInside, mVec3* axisPoint, bool sideOnly) const
{
    mVec3 u;
    u.Sub(c.b, c.a);
    float const axisLength = u.Normalize();
    mLine::FindClosestPointOnSegment(c.a, c.b, origin, axisPoint);

    float const r2 = c.radius * c.radius;
    mVec3 toAxis;
    toAxis.Sub(*axisPoint, origin);
    *startInside = false;
    if (toAxis.Dot(toAxis) < r2) {
        *startInside = true;
        return false;
    }
    if (length == 0.0f)
        return false;

    mVec3 n;
    n.Cross(dir, u);
    float const ln = n.Normalize();
    // Every negative length searches to 1,000,000, as the other ray tests do.
    hit->t = SearchLimit(length);

    mVec3 fromA;
    fromA.Sub(origin, c.a);
    if (ln != 0.0f) {
        // The side: where the ray enters the infinite cylinder, accepted when
        // that point lies between the two ends.
        float const e = std::fabs(fromA.Dot(n));
        if (e <= c.radius) {
            mVec3 cr, w;
            cr.Cross(fromA, u);
            float const t0 = -cr.Dot(n) / ln;
            w.Cross(n, u);
            w.Normalize();
            float const half = r2 - e * e;
            float const s = std::fabs(mSqrt(half > 0.0f ? half : 0.0f) / dir.Dot(w));
            float const tin = t0 - s;
            if (tin < hit->t && tin > 0.0f) {
                mVec3 p, fromAtoP;
                p.AddScaled(origin, dir, tin);
                fromAtoP.Sub(p, c.a);
                float const h = fromAtoP.Dot(u);
                if (h > 0.0f && h < axisLength) {
                    hit->t = tin;
                    hit->point = p;
                    axisPoint->AddScaled(c.a, u, h);
                    hit->normal.Sub(p, *axisPoint);
                    hit->normal.Normalize();
                    return true;
                }
            }
        }
    }
    if (sideOnly)
        return false;

    bool found = false;
    for (mVec3 const* end : {&c.a, &c.b}) {
        mVec3 w;
        w.Sub(*end, origin);
        float const tca = w.Dot(dir);
        float const l2 = w.Dot(w);
        if ((tca < 0.0f && l2 > r2) || l2 - tca * tca > r2)
            continue;
        float const root = mSqrt(r2 - (l2 - tca * tca));
        float const t = l2 > r2 ? tca - root : tca + root;
        if (t < hit->t) {
            hit->t = t;
            *axisPoint = *end;
            found = true;
        }
    }
    if (found) {
        hit->point.AddScaled(origin, dir, hit->t);
        hit->normal.Sub(hit->point, *axisPoint);
        hit->normal.Normalize();
    }
    return found;
}

bool mRay::Intersect(mTriangle const* tris, int count, bool twoSided, mRayTriHit* hit) const
{
    hit->t = SearchLimit(length);
    bool found = false;
    for (int k = 0; k < count; ++k) {
        if (RecordTriangle(*this, tris[k].v[0], tris[k].v[1], tris[k].v[2], twoSided, hit)) {
            hit->index = k;
            found = true;
        }
    }
    if (found)
        hit->normal.Normalize();
    return found;
}

bool mRay::Intersect(mVec3 const* verts, unsigned short const* indices, unsigned int count, bool twoSided,
                     mRayTriHit* hit) const
{
    hit->t = SearchLimit(length);
    bool found = false;
    for (unsigned int k = 0; k < count; ++k) {
        unsigned short const* tri = indices + 3 * k;
        if (RecordTriangle(*this, verts[tri[0]], verts[tri[1]], verts[tri[2]], twoSided, hit)) {
            hit->index = static_cast<int>(3 * k);
            found = true;
        }
    }
    if (found)
        hit->normal.Normalize();
    return found;
}
