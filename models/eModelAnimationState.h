#pragma once
// The per-model records of animation playback: one entry of a blend stack
// (the model's full-body states and each partial controller's four), a
// partial animation controller, and a node controller (a pose override of
// one node written by the entity layer).
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mQuat.h"
#include "math/mVec3.h"
#include "models/eAnimation.h"

#include <cstdint>

struct eModelAnimationState {
    // Bit 0 of the time word.
    static constexpr uint32_t s_nFinishedBit = 1;

    // Clip 0, weight 0, influence 1, time word 0.
    void Clear() { *this = eModelAnimationState(); }
    // The clip time in ticks: the word shifted right by one, arithmetically.
    int GetTime() const { return static_cast<int32_t>(m_nTimeWord) >> 1; }
    // Stores a time, keeping the finished bit.
    void SetTime(int nTicks) { m_nTimeWord = static_cast<uint32_t>(nTicks) << 1 | (m_nTimeWord & s_nFinishedBit); }
    bool IsFinished() const { return (m_nTimeWord & s_nFinishedBit) != 0; }

    // 0 for none.
    cHandleT<eAnimation> m_clip;
    // 0 to 1: the state's share of the blend.
    float m_fWeight = 0.0f;
    // Multiplies the weight of a partial state; full-body blending ignores
    // it.
    float m_fInfluence = 1.0f;
    // Bits 31-1 the clip time in ticks, bit 0 the finished bit: set once a
    // non-looping clip has stood at its end for one update.
    uint32_t m_nTimeWord = 0;
};

// A layer of partial clips over the full-body pose: a blend stack of four
// states (0 the newest, 3 the oldest, the layer's full-weight base) that
// fades in while active and out once released.
struct eModelPartialAnimationController {
    static constexpr int s_nNumStates = 4;

    eModelAnimationState m_states[s_nNumStates];
    // 1 while the clips fade in or hold, 0 while they fade out.
    uint8_t m_nActive = 0;
};

// A pose override of one node (the template's controlled node of the same
// index): the flagged channels are blended in below weight 1 and replaced
// from weight 1 on.
struct eModelNodeController {
    enum : uint32_t {
        FLAG_ROTATION = 0x01,
        FLAG_POSITION = 0x02,
        FLAG_SCALE = 0x04,
    };

    // Rotation identity, position 0, scale 1, weight 0, no flags.
    void Clear() { *this = eModelNodeController(); }

    mQuat m_rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    mVec3 m_position = {0.0f, 0.0f, 0.0f};
    float m_fPositionW = 0.0f;
    mVec3 m_scale = {1.0f, 1.0f, 1.0f};
    float m_fScaleW = 0.0f;
    float m_fWeight = 0.0f;
    uint32_t m_nFlags = 0;
};
