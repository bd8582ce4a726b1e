#pragma once
// The network message by which the host side tells the clients which map to
// load next (type id 12, flag 0). Payload: the map's GUID, the load id
// (32 bits unsigned, compact), the loading screen's GUID and the two
// regions' GUIDs.
//
// Only the sending side is here: no creation function is registered for
// the type, so no received message of it is built and read.
#include "core/cGUID.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcLoadingScreen;
class gcMap;
class gcRegion;

class gcMsgLoadMap : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 12;
    static nwMsgType const s_type;

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
               nwConnectionHandle hConnection) const override;
    // Receiving is not built (see above): nothing is read.
    void Read(cInStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) override {}

    // The game's pending map request (map, loading screen, load id). Its
    // regions are those of the current map's two slots when the map is
    // ready (gcNetGame::IsMapReady), is the requested map and is not
    // running; else null.
    static gcMsgLoadMap Current();

    cGUIDT<gcMap> m_map;
    uint32_t m_nLoadId = 0;
    cGUIDT<gcLoadingScreen> m_loadingScreen;
    cGUIDT<gcRegion> m_regions[2];
};
