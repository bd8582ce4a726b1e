/*
 * Converts between directions and angles in degrees, where heading 0 is +Y and heading 90 is -X,
 * so headings grow counter-clockwise seen from +Z.
 */
#include "math/mVec3.h"

#include "math/mMath.h"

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
