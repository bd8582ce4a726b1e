#include "math/mIRand.h"

#include <bit>
#include <cstdint>

#include "core/cRand.h"
#include "core/cSaturate.h"
#include "math/mMath.h"
#include "math/mVec3.h"

namespace {

// Just below 2^-32: the largest draw rounds to 2^32 in single precision, and
// this factor still maps it below 1 (to 0.99999982).
constexpr float kDrawScale = 2.3283060e-10f;
static_assert(std::bit_cast<uint32_t>(kDrawScale) == 0x2F7FFFFDu);

} // namespace

float mIRand() { return static_cast<float>(cIRand()) * kDrawScale; }

float mIRandTol() { return 1.0f - 2.0f * mIRand(); }

int mIRandIntRange(int a, int b)
{
    // In 64 bits: b - a and a + k overflow 32 bits on wide ranges.
    int64_t const span = static_cast<int64_t>(b) - a;
    float const n = static_cast<float>(span) + 1.0f;
    int64_t const k = cTruncSat<int64_t>(n * mIRand());
    int64_t const r = a + k;
    return r > b ? b : static_cast<int>(r);
}

void mVec3::IRandDir(float angle)
{
    // Two statements: the tilt is drawn before the turn about the axis.
    float const theta = angle * mIRandTol();
    float const phi = 360.0f * mIRand();
    float const t = theta * mDEG_TO_RAD;
    float const p = phi * mDEG_TO_RAD;
    float const st = mSin(t);
    Set(st * mCos(p), mCos(t), st * mSin(p));
}
