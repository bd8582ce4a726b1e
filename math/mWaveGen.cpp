/*
 * Evaluates a periodic wave by reducing the scaled time to a fraction of a cycle, then scaling and
 * offsetting the shape's value there.
 */
#include "math/mWaveGen.h"

#include "core/cSaturate.h"
#include "math/mMath.h"

namespace {

float Shape(int type, float f)
{
    switch (type) {
    case mWaveGen::kSine: return mSin(360.0f * f * mDEG_TO_RAD);
    case mWaveGen::kTriangle: return f < 0.5f ? 4.0f * f - 1.0f : 3.0f - 4.0f * f;
    case mWaveGen::kSquare: return f < 0.5f ? 1.0f : -1.0f;
    case mWaveGen::kRampUp:
    case mWaveGen::kRampUpToo: return f;
    case mWaveGen::kRampDown: return 1.0f - f;
    default: return 0.0f;
    }
}

} // namespace

float mWaveGen::Calculate(float t) const
{
    if (m_nType == kConstant)
        return m_fBase;
    if (m_nType == kFull)
        return m_fBase + m_fAmplitude;
    // The phase is in units of time: frequency 2, phase 0.25 and t = 1 give x = 2.5, so f = 0.5
    // and a square wave yields base - amplitude.
    float const x = m_fFrequency * (t + m_fPhase);
    // Truncated toward zero as the console's conversion does, saturating
    // where x leaves the integer range.
    float const f = x - static_cast<float>(cFloatToInt(x));
    return m_fBase + m_fAmplitude * Shape(m_nType, f);
}
