#pragma once
// The server's update of the current map's replicated state for a joining
// client (type id 15): the map's GUID, a forced bit and the map's
// replication groups; a receiver on another map skips it.
#include "net/nwMsg.h"
#include "core/cGUID.h"

class gcMap;
#include <cstdint>

class gcMsgUpdateMapState : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 15;
    static nwMsgType const s_type;

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
               nwConnectionHandle hConnection) const override;
    void Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address,
              nwConnectionHandle hConnection) override;

    bool m_bForced = false;
    cGUIDT<gcMap> m_map;
};
