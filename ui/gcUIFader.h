#pragma once
// A fader of a UI layer: a cover whose alpha ramps up to 1 (rising) or down
// to 0 (falling) over a duration, with an event run once when it ends. A
// layer keeps two: the letterbox bars and the full-screen cover that also
// drives the screen-fade dialog transition.
#include "core/cHandle.h"
#include "core/cTimeValue.h"

#include <cstdint>

class eMaterial;
class gcEvent;

class gcUIFader {
public:
    // Bits of the flags word.
    static constexpr uint32_t s_nActive = 0x1;
    static constexpr uint32_t s_nRising = 0x2;
    // Skip the next update: a falling fade keeps its alpha for its first
    // frame.
    static constexpr uint32_t s_nHold = 0x4;

    gcUIFader();

    // Inactive at alpha 0 with a one-second ramp and no end event; the
    // material, bar height, initiator and parameter stay.
    void Reset();
    // Starts a fade: rising toward alpha 1 or falling toward 0 (bReset starts
    // from the far end), over duration with the end event pEvent (kept only
    // when it has actions), run with initiator as its Initiator and fParam
    // as its first parameter.
    void Fade(bool bRising, bool bReset, cHandleT<eMaterial> material, float fBarHeight, cTimeValue duration,
              gcEvent const* pEvent, cHandle const& initiator, float fParam);
    // Advances the fade by dt. A rising fader stays active at alpha 1 once
    // its time is up; a falling one becomes inactive.
    void Update(cTimeValue dt);

    bool IsActive() const { return (m_nFlags & s_nActive) != 0; }
    uint32_t GetFlags() const { return m_nFlags; }
    float GetAlpha() const { return m_fAlpha; }
    float GetBarHeight() const { return m_fBarHeight; }
    cHandleT<eMaterial> const& GetMaterial() const { return m_material; }
    gcEvent const* GetEndEvent() const { return m_pEndEvent; }
    // Forgets the end event (it goes away with its pool).
    void ForgetEndEvent() { m_pEndEvent = nullptr; }

private:
    uint32_t m_nFlags = 0;
    cTimeValue m_ramp; // the time over which alpha changes by 1
    cTimeValue m_timeLeft = 0;
    float m_fAlpha = 0.0f;
    cHandleT<eMaterial> m_material;
    float m_fBarHeight = 0.0f; // 0 or less: a tenth of the screen
    gcEvent const* m_pEndEvent = nullptr;
    cHandle m_initiator;
    float m_fParam = 0.0f;
};
