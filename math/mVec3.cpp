#include "math/mVec3.h"

#include "math/mMath.h"

void mVec3::Sub(mVec3 const& a, mVec3 const& b) { Set(a.x - b.x, a.y - b.y, a.z - b.z); }

void mVec3::AddScaled(mVec3 const& v, float s) { Set(x + v.x * s, y + v.y * s, z + v.z * s); }

void mVec3::AddScaled(mVec3 const& a, mVec3 const& b, float s) { Set(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s); }

void mVec3::AddScaled(mVec3 const& a, float s, mVec3 const& b, float t)
{
    Set(a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t);
}

void mVec3::Scale(float s) { Set(x * s, y * s, z * s); }

void mVec3::Cross(mVec3 const& a, mVec3 const& b)
{
    Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float mVec3::Dot(mVec3 const& v) const { return x * v.x + y * v.y + z * v.z; }

float mVec3::Distance(mVec3 const& v) const
{
    float const dx = x - v.x;
    float const dy = y - v.y;
    float const dz = z - v.z;
    return mSqrt(dx * dx + dy * dy + dz * dz);
}

float mVec3::Normalize()
{
    float const s = x * x + y * y + z * z;
    if (s == 0.0f)
        return 0.0f;
    float const l = mSqrt(s);
    // One division and three multiplications: the rounding of every stored
    // normal depends on it.
    Scale(1.0f / l);
    return l;
}

void mVec3::SetH(float h)
{
    float const a = h * mDEG_TO_RAD;
    Set(-mSin(a), mCos(a), 0.0f);
}

float mVec3::GetH() const
{
    float h = mAtan2(-x, y) * mRAD_TO_DEG;
    // (+0, -1) gives atan2(-0, -1) = -180 and (-0, -1) gives 180: both end at 180.
    if (h <= -180.0f)
        h += 360.0f;
    return h;
}

void mVec3::SetHP(float h, float p)
{
    float const a = h * mDEG_TO_RAD;
    float const b = p * mDEG_TO_RAD;
    float const sh = mSin(a), ch = mCos(a);
    float const sp = mSin(b), cp = mCos(b);
    Set(-cp * sh, cp * ch, sp);
}

void mVec3::MakeNormal(mVec3 const& a, mVec3 const& b, mVec3 const& c)
{
    mVec3 ab, bc;
    ab.Sub(b, a);
    bc.Sub(c, b);
    Cross(ab, bc);
    Normalize();
}
