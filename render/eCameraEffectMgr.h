#pragma once
// The camera effects a camera carries: four fixed effects and eight slots
// that script actions switch on and off with a fade time. The camera owns
// one by value; the effects themselves are loaded objects named by handle.
#include "core/cHandle.h"
#include "core/cTimeValue.h"

class eCamera;
class eCameraBins;
class eCameraEffect;

class eCameraEffectMgr {
public:
    static constexpr int s_nNumFixedEffects = 4;
    static constexpr int s_nNumSlots = 8;

    // One switchable effect and where its fade stands.
    struct eSlot {
        bool m_bActive = false;
        // 0 (hidden) to 1 (full).
        float m_fWeight = 1.0f;
        // +1 fading in, -1 fading out, 0 still.
        float m_fRate = 0.0f;
        cTimeValue m_fadeTime = cTimeValue(0);
        cHandleT<eCameraEffect> m_effect;
    };

    // Every slot inactive with weight 1, rate 0, fade time 0 and no effect.
    eCameraEffectMgr() = default;

    // Every slot inactive; weights, rates, times and effects stay.
    void Reset();
    // Queues the layers of the active effects into the draw queue (the
    // flags are not read). Nothing without bit 0x800 of the render flags;
    // the effects themselves are not built yet, so no slot resolves.
    void Cull(unsigned int nFlags, eCamera const& camera, eCameraBins* pBins) const;

    cHandleT<eCameraEffect> m_fixedEffects[s_nNumFixedEffects];
    eSlot m_slots[s_nNumSlots];
};
