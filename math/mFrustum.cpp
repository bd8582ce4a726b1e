#include "math/mFrustum.h"

#include "math/mBox.h"
#include "math/mMath.h"
#include "math/mSphere.h"

namespace {

void SetPlane(mPlane* p, float nx, float ny, float nz, float d)
{
    p->normal.Set(nx, ny, nz);
    p->dist = d;
}

// Full field of view (degrees) from a side plane's normal y, the sine of the
// half angle.
float FullAngle(float sinHalf) { return 2.0f * mAsin(mClamp<float>(sinHalf, -1.0f, 1.0f)) * mRAD_TO_DEG; }

} // namespace

void mFrustum::SetFOV(float hfov, float vfov, float nearDist, float farDist)
{
    float const a = 0.5f * hfov * mDEG_TO_RAD;
    float const b = 0.5f * vfov * mDEG_TO_RAD;
    float const ca = mCos(a), sa = mSin(a);
    float const cb = mCos(b), sb = mSin(b);
    SetPlane(&planes[kNear], 0.0f, 1.0f, 0.0f, nearDist);
    SetPlane(&planes[kFar], 0.0f, -1.0f, 0.0f, -farDist);
    SetPlane(&planes[kLeft], ca, sa, 0.0f, 0.0f);
    SetPlane(&planes[kRight], -ca, sa, 0.0f, 0.0f);
    SetPlane(&planes[kTop], 0.0f, sb, -cb, 0.0f);
    SetPlane(&planes[kBottom], 0.0f, sb, cb, 0.0f);
}

void mFrustum::SetOrtho(float nearDist, float farDist, float left, float right, float top, float bottom)
{
    SetPlane(&planes[kNear], 0.0f, 1.0f, 0.0f, nearDist);
    SetPlane(&planes[kFar], 0.0f, -1.0f, 0.0f, -farDist);
    SetPlane(&planes[kLeft], 1.0f, 0.0f, 0.0f, left);
    SetPlane(&planes[kRight], -1.0f, 0.0f, 0.0f, -right);
    SetPlane(&planes[kTop], 0.0f, 0.0f, -1.0f, -top);
    SetPlane(&planes[kBottom], 0.0f, 0.0f, 1.0f, bottom);
}

void mFrustum::GetFOV(float* hfov, float* vfov) const
{
    *hfov = FullAngle(planes[kLeft].normal.y);
    *vfov = FullAngle(planes[kTop].normal.y);
}

void mFrustum::GetOrtho(float* nearDist, float* farDist, float* left, float* right, float* top, float* bottom) const
{
    *nearDist = planes[kNear].dist;
    *farDist = -planes[kFar].dist;
    *left = planes[kLeft].dist;
    *right = -planes[kRight].dist;
    *top = -planes[kTop].dist;
    *bottom = planes[kBottom].dist;
}

void mFrustum::GetPerspective(float* nearDist, float* farDist, float* left, float* right, float* top,
                              float* bottom) const
{
    float const n = planes[kNear].dist;
    // Where each side plane crosses the near plane (y = n): n * (-y) / x for
    // the X bounds, n * (-y) / z for the Z bounds.
    mVec3 const& l = planes[kLeft].normal;
    mVec3 const& r = planes[kRight].normal;
    mVec3 const& t = planes[kTop].normal;
    mVec3 const& b = planes[kBottom].normal;
    *nearDist = n;
    *farDist = -planes[kFar].dist;
    *left = n * -l.y / l.x;
    *right = n * -r.y / r.x;
    *top = n * -t.y / t.z;
    *bottom = n * -b.y / b.z;
}

void mFrustum::GetCorners(mVec3* corners) const
{
    for (int i = 0; i < 8; ++i) {
        mPlane const& depth = planes[(i & 4) ? kFar : kNear];
        mPlane const& vertical = planes[(i & 2) ? kTop : kBottom];
        mPlane const& side = planes[(i & 1) ? kRight : kLeft];
        mPlane::Intersection(depth, vertical, side, &corners[i]);
    }
}

// Both clips run for every node, room, model and batch of every camera each
// frame: no square roots or divisions, the first rejecting plane ends the
// test, and the planes the caller has already proved are skipped.
unsigned int mFrustum::Clip(mSphere const& s, unsigned int mask) const
{
    mVec3 const& c = s.GetCenter();
    float const r = s.GetRadius();
    for (int i = 0; i < kPlaneCount; ++i) {
        unsigned int const bit = 1u << i;
        if (mask & bit)
            continue;
        float const d = planes[i].normal.Dot(c);
        if (d + r < planes[i].dist)
            return 0;
        if (d - r >= planes[i].dist)
            mask |= bit;
    }
    return mask;
}

unsigned int mFrustum::Clip(mBox const& b, unsigned int mask) const
{
    for (int i = 0; i < kPlaneCount; ++i) {
        unsigned int const bit = 1u << i;
        if (mask & bit)
            continue;
        mVec3 const& n = planes[i].normal;
        // The corner least far along the normal, and the one farthest along it.
        mVec3 const lo(n.x >= 0.0f ? b.min.x : b.max.x, n.y >= 0.0f ? b.min.y : b.max.y,
                       n.z >= 0.0f ? b.min.z : b.max.z);
        if (n.Dot(lo) >= planes[i].dist) {
            mask |= bit;
            continue;
        }
        mVec3 const hi(n.x >= 0.0f ? b.max.x : b.min.x, n.y >= 0.0f ? b.max.y : b.min.y,
                       n.z >= 0.0f ? b.max.z : b.min.z);
        if (n.Dot(hi) < planes[i].dist)
            return 0;
    }
    return mask;
}
