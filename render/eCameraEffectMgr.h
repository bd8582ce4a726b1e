#pragma once
// The camera effects a camera carries: four fixed effects and eight slots
// that script actions switch on and off with a fade time. The camera owns
// one by value; the effects themselves are loaded objects named by handle.
//
// Stream form (save games and the network), the eight slots in order, each:
// active (one bit), weight and rate (fixed point, 2 integer bits with the
// sign and 10 fraction bits, with the shortcut), the fade time, the effect
// handle. The fixed effects are not streamed.
#include "core/cHandle.h"
#include "core/cTimeValue.h"

class cInStream;
class cOutStream;
class eCamera;
class eCameraBins;
class eCameraEffect;

class eCameraEffectMgr {
public:
    static constexpr int s_nNumFixedEffects = 4;
    static constexpr int s_nNumSlots = 8;
    // Render flag (eCamera::s_nRenderFlags) that lets effects be queued.
    static constexpr unsigned int s_nRenderFlag = 0x800;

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
    // Copies take the four fixed handles and all eight slots.
    eCameraEffectMgr() = default;

    // Switches slot nSlot (0 to 7; any other value, negative ones too, is
    // ignored) on or off over the fade time. Enabling another effect than
    // the slot's restarts its weight at 0, the same one continues from its
    // weight; disabling keeps the effect. A fade of 0 jumps to the end.
    void EnableEffect(int nSlot, bool bEnable, cTimeValue fadeTime, cHandleT<eCameraEffect> effect);
    // Advances the fades of the active slots by the elapsed time; a weight
    // that reaches 0 makes its slot inactive.
    void Update(cTimeValue elapsed);
    // Every slot inactive; weights, rates, times and effects stay.
    void Reset();
    // Queues one record per layer of the active and the fixed effects into
    // the draw queue, drawn through the queue's screen copy of the camera
    // (the flags are not read). Nothing without render flag 0x800, and
    // nothing through a camera that the queue does not hold.
    void Cull(unsigned int nFlags, eCamera const& camera, eCameraBins* pBins) const;

    // The stream form (see the top of this file).
    void Write(cOutStream& stream) const;
    void Read(cInStream& stream);

    cHandleT<eCameraEffect> m_fixedEffects[s_nNumFixedEffects];
    eSlot m_slots[s_nNumSlots];
};
