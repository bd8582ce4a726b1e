#pragma once
// The network message that tells the other consoles about a cinematic:
// phase 0 announces that a full-screen cinematic is about to start, phase 1
// starts it.
//
// Not built yet (it comes with the network messages): the message class
// with its stream form and its handling on receipt. No game socket exists,
// so sending hands the message to s_pSend, which a transport (or a test)
// installs; null sends nothing.
#include "core/cGUID.h"
#include "core/cHandle.h"

#include <cstdint>

class gcStreamedCinematic;

struct gcMsgPlayCinematic {
    uint32_t m_nPhase = 1;
    cGUIDT<gcStreamedCinematic> m_streamedCinematic;
    cHandle m_initiator;
    bool m_bFullscreen = false;
    bool m_bStreamed = false;
    // A gcCinematic.
    cHandle m_cinematic;
    float m_fParameter = 0.0f;

    // Sends to all connections of the game socket with the send method and
    // flags given.
    static void (*s_pSend)(gcMsgPlayCinematic const& message, int nSendMethod, uint32_t nFlags);
};
