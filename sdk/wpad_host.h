#pragma once
// What the host's WPAD keeps for its KPAD (sdk/kpad.cpp): one controller's
// state in the current input frame and the one before. Not part of the kit.
#include "sdk/wpad.h"

struct WPADHostFrameState {
    WPADHostPad m_pad;
    // The pad as it was at the start of the previous input frame, for the
    // spacing of the samples.
    WPADHostPad m_previous;
    // The frame's samples were read already.
    bool m_bRead;
};

// The state of a channel 0-3, null for any other.
WPADHostFrameState* WPADHostGetFrameState(int32_t nChannel);
