/*
 * Converts an orientation between three row axes and angles, a direction, a quaternion or an axis
 * with an angle, and multiplies such bases. SetQuat and GetQuat share one sign convention, in
 * which a heading between 0 and 180 degrees has a negative z; GetAxisAngle goes through GetQuat
 * and so inherits it. The products do not renormalise, so accumulated rounding stays until
 * Orthonormalize is called.
 */
#include "math/mBasis.h"

#include "math/mMath.h"
#include "math/mQuat.h"

namespace {

constexpr mVec3 mBasis::*s_rows[3] = {&mBasis::right, &mBasis::forward, &mBasis::up};

// Element M[i][j]: component j of row i.
float Elem(mBasis const& b, int i, int j) { return (b.*s_rows[i])[j]; }

float Degrees(float radians) { return radians * mRAD_TO_DEG; }

} // namespace

void mBasis::SetH(float h)
{
    // Only an exact zero skips the trigonometry; 360 goes through it and may miss the identity by
    // rounding.
    if (h == 0.0f) {
        *this = Identity();
        return;
    }
    float const a = h * mDEG_TO_RAD;
    float const sh = mSin(a), ch = mCos(a);
    right.Set(ch, sh, 0.0f);
    forward.Set(-sh, ch, 0.0f);
    up.Set(0.0f, 0.0f, 1.0f);
}

void mBasis::SetHP(float h, float p)
{
    if (h == 0.0f && p == 0.0f) {
        *this = Identity();
        return;
    }
    float const a = h * mDEG_TO_RAD, b = p * mDEG_TO_RAD;
    float const sh = mSin(a), ch = mCos(a);
    float const sp = mSin(b), cp = mCos(b);
    right.Set(ch, sh, 0.0f);
    forward.Set(-cp * sh, cp * ch, sp);
    up.Set(sp * sh, -sp * ch, cp);
}

void mBasis::SetHPR(float h, float p, float r)
{
    if (h == 0.0f && p == 0.0f && r == 0.0f) {
        *this = Identity();
        return;
    }
    float const a = h * mDEG_TO_RAD, b = p * mDEG_TO_RAD, c = r * mDEG_TO_RAD;
    float const sh = mSin(a), ch = mCos(a);
    float const sp = mSin(b), cp = mCos(b);
    float const sr = mSin(c), cr = mCos(c);
    // The rows of roll times pitch times heading: h = 90 with the rest 0 gives right (0, 1, 0) and
    // forward (-1, 0, 0).
    right.Set(cr * ch - sr * sp * sh, cr * sh + sr * sp * ch, -sr * cp);
    forward.Set(-cp * sh, cp * ch, sp);
    up.Set(sr * ch + cr * sp * sh, sr * sh - cr * sp * ch, cr * cp);
}

void mBasis::GetHPR(float* h, float* p, float* r) const
{
    float heading = Degrees(mAtan2(-forward.x, forward.y));
    // Folds -180 onto 180, so that a half turn has one reading.
    if (heading <= -180.0f)
        heading += 360.0f;
    // Rounding can leave forward.z just beyond 1, where the arcsine is undefined.
    float const pitch = Degrees(mAsin(mClamp<float>(forward.z, -1.0f, 1.0f)));
    float roll;
    // Looking straight up or down, right and up both lie in the horizontal
    // plane and the usual formula reads two near-zero components.
    if (std::fabs(std::fabs(pitch) - 90.0f) <= mTOLERANCE)
        roll = Degrees(mAtan2(up.x, right.x));
    else
        roll = Degrees(mAtan2(-right.z, up.z));
    *h = heading;
    *p = pitch;
    *r = roll;
}

void mBasis::SetDir(mVec3 const& d)
{
    // A vertical d is parallel to the usual up axis, and their cross product would vanish. The
    // substitutes are the up rows of SetHP(0, 90) and SetHP(0, -90).
    mVec3 up0(0.0f, 0.0f, 1.0f);
    if (std::fabs(d.z - 1.0f) <= mTOLERANCE_POLE)
        up0.Set(0.0f, -1.0f, 0.0f);
    else if (std::fabs(d.z + 1.0f) <= mTOLERANCE_POLE)
        up0.Set(0.0f, 1.0f, 0.0f);
    // d may be a row of this basis, and right is overwritten before the direction is last used.
    mVec3 const f = d;
    right.Cross(f, up0);
    right.Normalize();
    forward = f;
    up.Cross(right, f);
}

void mBasis::SetQuat(mQuat const& q)
{
    float const x = q.x, y = q.y, z = q.z, w = q.w;
    right.Set(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * w), 2.0f * (x * z + y * w));
    forward.Set(2.0f * (x * y + z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - x * w));
    up.Set(2.0f * (x * z - y * w), 2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y));
}

void mBasis::GetQuat(mQuat* q) const
{
    float const trace = Elem(*this, 0, 0) + Elem(*this, 1, 1) + Elem(*this, 2, 2);
    // For a rotation the trace is 4 * w * w - 1, so s is 2w and exceeds 1. Heading 90 has trace 1:
    // s = 1.414, k = 0.354, w = 0.707 and z = 0.354 * (-1 - 1) = -0.707.
    if (trace > 0.0f) {
        float const s = mSqrt(trace + 1.0f);
        float const k = 0.5f / s;
        q->w = 0.5f * s;
        q->x = k * (Elem(*this, 2, 1) - Elem(*this, 1, 2));
        q->y = k * (Elem(*this, 0, 2) - Elem(*this, 2, 0));
        q->z = k * (Elem(*this, 1, 0) - Elem(*this, 0, 1));
        return;
    }
    // Largest diagonal element; ties keep the lower index.
    int i = 0;
    if (Elem(*this, 1, 1) > Elem(*this, 0, 0))
        i = 1;
    if (Elem(*this, 2, 2) > Elem(*this, i, i))
        i = 2;
    static constexpr int next[3] = {1, 2, 0};
    int const j = next[i];
    int const k = next[j];
    float* const c[3] = {&q->x, &q->y, &q->z};
    // Here s is twice the size of component i. A half turn about x has the diagonal 1, -1, -1, so
    // i = 0, s = 2, x = 1 and w = 0.
    float const s = mSqrt(Elem(*this, i, i) - (Elem(*this, j, j) + Elem(*this, k, k)) + 1.0f);
    float const f = std::fabs(s) <= mTOLERANCE ? 0.0f : 0.5f / s;
    *c[i] = 0.5f * s;
    q->w = f * (Elem(*this, k, j) - Elem(*this, j, k));
    *c[j] = f * (Elem(*this, j, i) + Elem(*this, i, j));
    *c[k] = f * (Elem(*this, k, i) + Elem(*this, i, k));
}

void mBasis::SetAxisAngle(mVec3 const& a, float angle)
{
    float const rad = angle * mDEG_TO_RAD;
    float const co = mCos(rad), si = mSin(rad);
    float const t = 1.0f - co;
    float const x = a.x, y = a.y, z = a.z;
    // These rows form a rotation only for a unit axis; the z axis with 90 degrees gives the same
    // rows as SetH(90).
    right.Set(x * x + co * (1.0f - x * x), t * x * y + z * si, t * x * z - y * si);
    forward.Set(t * x * y - z * si, y * y + co * (1.0f - y * y), t * y * z + x * si);
    up.Set(t * x * z + y * si, t * y * z - x * si, z * z + co * (1.0f - z * z));
}

void mBasis::GetAxisAngle(mVec3* axis, float* angle) const
{
    mQuat q;
    GetQuat(&q);
    q.GetAxisAngle(axis, angle);
}

void mBasis::Orthonormalize()
{
    up.Normalize();
    forward.AddScaled(up, -up.Dot(forward));
    forward.Normalize();
    // Both projections are taken from the original right axis.
    float const ur = up.Dot(right);
    // forward is already perpendicular to up, so subtracting one share from right leaves the other
    // unchanged.
    float const fr = forward.Dot(right);
    right.AddScaled(up, -ur);
    right.AddScaled(forward, -fr);
    right.Normalize();
}

void mBasis::Xform(mBasis const& a, mBasis const& b)
{
    // a acts first, then b: headings of 30 and 60 combine to 90.
    mVec3 const r = math_detail::RowTimes(a.right, b);
    mVec3 const f = math_detail::RowTimes(a.forward, b);
    mVec3 const u = math_detail::RowTimes(a.up, b);
    right = r;
    forward = f;
    up = u;
}

void mBasis::XformInv(mBasis const& a, mBasis const& b)
{
    // Dotting with b's rows multiplies by its transpose, which undoes b only while b is
    // orthonormal.
    mVec3 const r(a.right.Dot(b.right), a.right.Dot(b.forward), a.right.Dot(b.up));
    mVec3 const f(a.forward.Dot(b.right), a.forward.Dot(b.forward), a.forward.Dot(b.up));
    mVec3 const u(a.up.Dot(b.right), a.up.Dot(b.forward), a.up.Dot(b.up));
    right = r;
    forward = f;
    up = u;
}
