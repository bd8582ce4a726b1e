#pragma once
// The host side tells the other consoles about a cinematic (type id 29,
// flag 0). Payload: the phase (1 bit: 0 a full-screen cinematic is about
// to start, 1 start it); for phase 1 the streamed cinematic's GUID, the
// cinematic's handle, the initiator's handle, the fullscreen and streamed
// bits and the parameter (float, compact).
//
// A full-screen start makes the peer count as not ready (its connection's
// send mask loses the low 16 bits) until it reports its loaded state again.
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcStreamedCinematic;

class gcMsgPlayCinematic : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(29)

    uint32_t m_nPhase = 1;
    cGUIDT<gcStreamedCinematic> m_streamedCinematic;
    cHandle m_initiator;
    bool m_bFullscreen = false;
    bool m_bStreamed = false;
    // A gcCinematic.
    cHandle m_cinematic;
    float m_fParameter = 0.0f;
};
