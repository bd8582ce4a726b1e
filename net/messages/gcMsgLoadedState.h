#pragma once
// The network message by which a console reports what it has loaded (type
// id 13, flag 0). Payload: the reply-requested bit, the map's GUID, the
// load id (32 bits unsigned, compact), the two regions' GUIDs and the
// running bit.
// The host side answers a client of another load with a load-map message;
// a peer on the same map is marked ready, with a bit per region it holds
// on the host side; a client loads the regions its server reports.
#include "core/cGUID.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcMap;
class gcRegion;

class gcMsgLoadedState : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(13)

    // This console's state with the reply flag given: when the map is ready
    // (gcNetGame::IsMapReady), its load id, GUID and running bit and, while
    // it runs, the regions loading into or loaded in its slots; otherwise
    // every other field zero.
    static gcMsgLoadedState CurrentState(bool bReplyRequested);

    bool m_bReplyRequested = false;
    uint32_t m_nLoadId = 0;
    cGUIDT<gcMap> m_map;
    cGUIDT<gcRegion> m_regions[2];
    bool m_bRunning = false;
};
