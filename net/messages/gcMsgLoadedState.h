#pragma once
// The network message by which a console reports what it has loaded (type
// id 13, flag 0). Payload: the reply-requested bit, the map's GUID, the
// load id (32 bits unsigned, compact), the two regions' GUIDs and the
// running bit.
//
// Only the sending side is here: no creation function is registered for
// the type, so no received message of it is built and read.
#include "core/cGUID.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcMap;
class gcRegion;

class gcMsgLoadedState : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 13;
    static nwMsgType const s_type;

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
               nwConnectionHandle hConnection) const override;
    // Receiving is not built (see above): nothing is read.
    void Read(cInStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) override {}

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
