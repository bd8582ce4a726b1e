/*
 * Turns the pad state that the controller layer keeps per channel into processed samples, by
 * interpolating between the previous frame's pad and the current one. The frame state's m_bRead
 * flag gates this: a successful read sets it, and so does a reset, after which no samples come
 * until it is cleared elsewhere. The smoothing, pointer and aiming settings are only recorded per
 * channel and take no part in the sampling.
 */
#include "sdk/kpad.h"

#include "sdk/wpad.h"
#include "sdk/wpad_host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

KPADHostParams s_params[WPAD_MAX_CONTROLLERS];

// The setters rely on the null result to ignore a channel outside the range.
KPADHostParams* Params(int32_t nChannel)
{
    return nChannel >= 0 && nChannel < WPAD_MAX_CONTROLLERS ? &s_params[nChannel] : nullptr;
}

void SetPair(float* pPair, float a, float b)
{
    pPair[0] = a;
    pPair[1] = b;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

float Length(KPADVec3 const& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The pad's values at fraction t of the way from the previous frame to this
// one (hold bits, error and type are this frame's).
KPADStatus Sample(WPADHostPad const& before, WPADHostPad const& now, float t)
{
    KPADStatus s{};
    s.m_nHold = now.m_nHold;
    s.m_acc = {Lerp(before.m_fAcc[0], now.m_fAcc[0], t), Lerp(before.m_fAcc[1], now.m_fAcc[1], t),
               Lerp(before.m_fAcc[2], now.m_fAcc[2], t)};
    // Taken from the interpolated vector, not interpolated itself: halfway from (1,0,0) to
    // (-1,0,0) the magnitude is 0, although both ends have 1.
    s.m_fAccValue = Length(s.m_acc);
    s.m_pos = {Lerp(before.m_fPointer[0], now.m_fPointer[0], t), Lerp(before.m_fPointer[1], now.m_fPointer[1], t)};
    s.m_fDist = Lerp(before.m_fDistance, now.m_fDistance, t);
    s.m_nPointerValid = now.m_bPointerValid ? 1 : 0;
    s.m_nError = static_cast<int8_t>(now.m_nError);
    s.m_nDeviceType = static_cast<uint8_t>(now.m_nDeviceType);
    s.m_stick = {Lerp(before.m_fStick[0], now.m_fStick[0], t), Lerp(before.m_fStick[1], now.m_fStick[1], t)};
    s.m_nunchukAcc = {Lerp(before.m_fNunchukAcc[0], now.m_fNunchukAcc[0], t),
                      Lerp(before.m_fNunchukAcc[1], now.m_fNunchukAcc[1], t),
                      Lerp(before.m_fNunchukAcc[2], now.m_fNunchukAcc[2], t)};
    s.m_fNunchukAccValue = Length(s.m_nunchukAcc);
    // Only the four directions are translated; other held buttons show up in m_nHold alone. For
    // other devices the classic fields keep the zeros from the initialisation of s.
    if (now.m_nDeviceType == WPAD_DEV_CLASSIC) {
        constexpr uint32_t kPad[][2] = {{WPAD_BUTTON_UP, KPAD_CL_BUTTON_UP},
                                        {WPAD_BUTTON_LEFT, KPAD_CL_BUTTON_LEFT},
                                        {WPAD_BUTTON_DOWN, KPAD_CL_BUTTON_DOWN},
                                        {WPAD_BUTTON_RIGHT, KPAD_CL_BUTTON_RIGHT}};
        for (auto const& bit : kPad)
            if (now.m_nHold & bit[0])
                s.m_nClassicHold |= bit[1];
        s.m_classicStick = s.m_stick;
    }
    return s;
}

} // namespace

void KPADInit()
{
    // The reset comes first, so it cannot wipe frame states that the script loading may touch.
    KPADReset();
    if (char const* pPath = std::getenv("ENGINE_INPUT_SCRIPT"); pPath && *pPath) {
        uint32_t nLine = 0;
        char const* pWhy = nullptr;
        if (!WPADHostLoadScriptFile(pPath, &nLine, &pWhy))
            WPADHostReportScriptError((std::string("ENGINE_INPUT_SCRIPT=") + pPath).c_str(), nLine, pWhy);
    }
}

void KPADReset()
{
    for (KPADHostParams& params : s_params)
        params = KPADHostParams{};
    // Marking the frame as read is what discards its samples: KPADRead returns 0 while the flag is
    // set.
    for (int32_t i = 0; i < WPAD_MAX_CONTROLLERS; ++i)
        WPADHostGetFrameState(i)->m_bRead = true;
}

int32_t KPADRead(int32_t nChannel, KPADStatus* pSamples, uint32_t nCount)
{
    WPADHostFrameState* pState = WPADHostGetFrameState(nChannel);
    // These refusals leave m_bRead alone, so a call with a null buffer or a count of 0 does not
    // use up the frame.
    if (!pState || !pSamples || nCount == 0 || pState->m_bRead || !pState->m_pad.m_bConnected)
        return 0;
    pState->m_bRead = true;
    WPADHostPad const& now = pState->m_pad;
    // A controller that just connected has no previous frame to come from.
    WPADHostPad const& before = pState->m_previous.m_bConnected ? pState->m_previous : now;
    // A smaller nCount gives fewer samples spread over the whole frame, not a part of it, and the
    // rest cannot be fetched later. If m_nSamples is 0 the loop is skipped and the result is 0.
    uint32_t const n = std::min(nCount, static_cast<uint32_t>(now.m_nSamples));
    // Oldest first, so that each speed is taken against the sample before.
    KPADStatus older = Sample(before, before, 0.0f);
    // With n = 4, k runs 3, 2, 1, 0 and t runs 0.25, 0.5, 0.75, 1, so pSamples[0] holds exactly
    // this frame's end of the motion. Testing before the decrement lets the unsigned k stop at 0.
    for (uint32_t k = n; k-- > 0;) {
        float const t = static_cast<float>(n - k) / static_cast<float>(n);
        KPADStatus s = Sample(before, now, t);
        // Speeds are differences per sample, not per second; over the frame they add up to the
        // whole change. For a controller that just connected both ends are equal, so they are 0.
        s.m_fAccSpeed = s.m_fAccValue - older.m_fAccValue;
        s.m_fNunchukAccSpeed = s.m_fNunchukAccValue - older.m_fNunchukAccValue;
        s.m_fDistSpeed = s.m_fDist - older.m_fDist;
        pSamples[k] = s;
        older = s;
    }
    return static_cast<int32_t>(n);
}

void KPADSetPosParam(int32_t nChannel, float fPlayRadius, float fSensitivity)
{
    if (KPADHostParams* p = Params(nChannel))
        SetPair(p->m_fPos, fPlayRadius, fSensitivity);
}

void KPADSetHoriParam(int32_t nChannel, float fPlayRadius, float fSensitivity)
{
    if (KPADHostParams* p = Params(nChannel))
        SetPair(p->m_fHori, fPlayRadius, fSensitivity);
}

void KPADSetDistParam(int32_t nChannel, float fPlayRadius, float fSensitivity)
{
    if (KPADHostParams* p = Params(nChannel))
        SetPair(p->m_fDist, fPlayRadius, fSensitivity);
}

void KPADSetAccParam(int32_t nChannel, float fPlayRadius, float fSensitivity)
{
    if (KPADHostParams* p = Params(nChannel))
        SetPair(p->m_fAcc, fPlayRadius, fSensitivity);
}

void KPADEnableDPD(int32_t nChannel)
{
    if (KPADHostParams* p = Params(nChannel))
        p->m_bPointerOn = true;
}

void KPADDisableDPD(int32_t nChannel)
{
    if (KPADHostParams* p = Params(nChannel))
        p->m_bPointerOn = false;
}

void KPADEnableAimingMode(int32_t nChannel)
{
    if (KPADHostParams* p = Params(nChannel))
        p->m_bAimingMode = true;
}

void KPADDisableAimingMode(int32_t nChannel)
{
    if (KPADHostParams* p = Params(nChannel))
        p->m_bAimingMode = false;
}

// The pointer leads to the live record, so later setter calls and resets show through it.
KPADHostParams const* KPADHostGetParams(int32_t nChannel) { return Params(nChannel); }
