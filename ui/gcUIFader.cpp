/*
 * Steps a cover's alpha between 0 and 1 as time passes and runs an event once when the time is up.
 * Fade stores the direction, the time left and a ramp; each Update then moves alpha by dt / ramp
 * until the time left reaches 0. The flags word carries the state between calls, and without
 * s_nActive Update returns at once.
 */
#include "ui/gcUIFader.h"

#include "platform/eConfigBase.h"
#include "script/gcEvent.h"

#include <algorithm>

gcUIFader::gcUIFader() : m_ramp(cTimeValue::TICKS_PER_SECOND) {}

void gcUIFader::Reset()
{
    m_nFlags = 0;
    m_timeLeft = 0;
    m_ramp = cTimeValue::TICKS_PER_SECOND;
    m_fAlpha = 0.0f;
    m_pEndEvent = nullptr;
}

void gcUIFader::Fade(bool bRising, bool bReset, cHandleT<eMaterial> material, float fBarHeight, cTimeValue duration,
                     gcEvent const* pEvent, cHandle const& initiator, float fParam)
{
    if (bRising) {
        m_nFlags = (m_nFlags | s_nRising) & ~s_nHold;
        if (bReset)
            m_fAlpha = 0.0f;
    } else {
        m_nFlags = (m_nFlags & ~s_nRising) | s_nHold;
        if (bReset)
            m_fAlpha = 1.0f;
    }
    m_nFlags |= s_nActive;
    m_material = material;
    m_fBarHeight = fBarHeight;
    m_timeLeft = duration;
    // The ramp is two update times shorter than the duration, so alpha can reach its end before
    // the time is up. A duration of two update times or less gives a ramp of 0: Update then steps
    // by 0 and alpha jumps at the end.
    m_ramp = std::max(0, int(duration) - 2 * int(eConfigBase::s_updateTime));
    m_pEndEvent = (pEvent && pEvent->GetActions().GetCount() > 0) ? pEvent : nullptr;
    m_initiator = initiator;
    m_fParam = fParam;
}

void gcUIFader::Update(cTimeValue dt)
{
    if (!(m_nFlags & s_nActive))
        return;
    if (m_nFlags & s_nHold) {
        m_nFlags &= ~s_nHold;
        return;
    }
    m_timeLeft = int(m_timeLeft) - int(dt);
    float const fStep = int(m_ramp) > 0 ? float(int(dt)) / float(int(m_ramp)) : 0.0f;
    bool const bTimeUp = int(m_timeLeft) <= 0;
    if (m_nFlags & s_nRising) {
        m_fAlpha = bTimeUp ? 1.0f : std::min(1.0f, m_fAlpha + fStep);
    } else if (bTimeUp) {
        m_fAlpha = 0.0f;
        m_nFlags &= ~s_nActive;
    } else {
        m_fAlpha = std::max(0.0f, m_fAlpha - fStep);
    }
    if (bTimeUp && m_pEndEvent) {
        gcEvent const* const pEvent = m_pEndEvent;
        // Cleared before Run, so that a Fade started by the event's own actions keeps its new end
        // event, and a rising fader, which stays active, does not run this one again.
        m_pEndEvent = nullptr;
        gcEventParams params;
        params.m_pInitiator = m_initiator.Get();
        params.m_bHandled = true;
        gcEventStackData stackData;
        stackData.m_fParams[0] = m_fParam;
        pEvent->Run(&params, stackData);
    }
}
