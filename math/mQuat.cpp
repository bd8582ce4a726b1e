#include "math/mQuat.h"

#include "math/mBasis.h"
#include "math/mMath.h"

void mQuat::Mult(mQuat const& a, mQuat const& b)
{
    mQuat r;
    r.x = a.w * b.x + a.x * b.w + a.z * b.y - a.y * b.z;
    r.y = a.w * b.y + a.y * b.w + a.x * b.z - a.z * b.x;
    r.z = a.w * b.z + a.z * b.w + a.y * b.x - a.x * b.y;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    *this = r;
}

void mQuat::Slerp(mQuat const& a, mQuat const& b, float t)
{
    if (a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) {
        *this = a;
        return;
    }
    mQuat e = b;
    float m = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (m < 0.0f) {
        // The shorter arc: -b is the same rotation as b.
        e = {-b.x, -b.y, -b.z, -b.w};
        m = -m;
    }
    float k0, k1;
    if (1.0f - m > mTOLERANCE_APPROACH) {
        float const theta = mAcos(m < 1.0f ? m : 1.0f);
        float const st = mSin(theta);
        k0 = mSin((1.0f - t) * theta) / st;
        k1 = mSin(t * theta) / st;
    } else {
        // Nearly equal: sin(theta) is too small to divide by.
        k0 = 1.0f - t;
        k1 = t;
    }
    mQuat const r = {k0 * a.x + k1 * e.x, k0 * a.y + k1 * e.y, k0 * a.z + k1 * e.z, k0 * a.w + k1 * e.w};
    *this = r;
}

void mQuat::GetAxisAngle(mVec3* axis, float* angle) const
{
    if (std::fabs(w - 1.0f) <= mTOLERANCE) {
        axis->Set(0.0f, 0.0f, 1.0f);
        *angle = 0.0f;
        return;
    }
    float const c = mClamp<float>(w, -1.0f, 1.0f);
    float const s2 = 1.0f - c * c;
    // At w = -1 (a full turn) and for |w| > 1 the clamped w leaves nothing to
    // divide by; the angle is then 0 or -360, a rotation about any axis, so
    // the axis is +Z as in the zero-angle case.
    if (s2 <= 0.0f)
        axis->Set(0.0f, 0.0f, 1.0f);
    else {
        float const k = 1.0f / mSqrt(s2);
        axis->Set(x * k, y * k, z * k);
    }
    *angle = -2.0f * mAcos(c) * mRAD_TO_DEG;
}

void mQuat::GetHPR(mVec3* hpr) const
{
    mBasis b;
    b.SetQuat(*this);
    b.GetHPR(&hpr->x, &hpr->y, &hpr->z);
}
