#pragma once
// The network message by which a console reports what it has loaded (type
// id 13): whether an answer is wanted, the map, its load id, its two
// regions and whether it runs.
//
// Only the fields and the report of this console are here; the stream form
// and its handling on receipt come with the network messages. Sending goes
// through gcMsgSendHook.
#include "core/cGUID.h"
#include "net/gcMsgSendHook.h"

#include <cstdint>

class gcMap;
class gcRegion;

struct gcMsgLoadedState : gcMsgSendHook<gcMsgLoadedState> {
    static constexpr uint8_t s_nTypeId = 13;

    bool m_bReplyRequested = false;
    uint32_t m_nLoadId = 0;
    cGUIDT<gcMap> m_map;
    cGUIDT<gcRegion> m_regions[2];
    bool m_bRunning = false;

    // This console's state with the reply flag given: when the map is ready
    // (gcNetGame::IsMapReady), its load id, GUID and running bit and, while
    // it runs, the regions loading into or loaded in its slots; otherwise
    // every other field zero.
    static gcMsgLoadedState CurrentState(bool bReplyRequested);
};
