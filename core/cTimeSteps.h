#pragma once
// The fixed time steps that the frame loop, the input and the animation code
// start with, in ticks of 600 per second (cTimeValue).
//
// They are compile-time constants so that the statics they start
// (eConfigBase::s_updateTime, the eInput timings, the animation ease values)
// can be constant-initialised: a static initialiser of any layer reads the
// same values whatever order the layers' initialisers run in. All divisions
// are integer divisions that round toward zero, as the values rely on.
#include "core/cTimeValue.h"

struct cTimeSteps {
    // The engine's fixed frame step: 30 updates a second, 20 ticks
    // (eConfigBase::s_updateTime).
    static constexpr int s_nUpdateTime = cTimeValue::TICKS_PER_SECOND / 30;

    // A press within this time of the previous one is a double tap: 150 ticks
    // (eInput::s_doubleTapTime).
    static constexpr int s_nDoubleTapTime = cTimeValue::TICKS_PER_SECOND / 4;
    // The interval of a held button's auto-repeat: 37 ticks, not 37.5
    // (eInput::s_repeatTime).
    static constexpr int s_nRepeatTime = cTimeValue::TICKS_PER_SECOND / 16;
    // How long a button is held before its auto-repeat starts: 300 ticks
    // (eInput::s_repeatDelayTime).
    static constexpr int s_nRepeatDelayTime = cTimeValue::TICKS_PER_SECOND / 2;

    // One animation frame is one engine step (s_ticksPerFrame of the
    // animation code).
    static constexpr int s_nTicksPerFrame = s_nUpdateTime;
    // Ease-in and ease-out time of animations: 4 frames, 80 ticks
    // (eAnimation::easeInTime, eAnimation::easeOutTime).
    static constexpr int s_nEaseTime = 4 * s_nTicksPerFrame;
    // Weight gained or lost per tick while easing, 1 / (ease time + one
    // frame) in single precision: 0.01 (eAnimation::s_fEaseInRate,
    // eAnimation::s_fEaseOutRate).
    static constexpr float s_fEaseRate = 1.0f / static_cast<float>(s_nEaseTime + s_nTicksPerFrame);
};
