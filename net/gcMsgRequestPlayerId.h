#pragma once
// A client asks the server for a player for one of its local controllers
// (type id 10): the controller, the user's name, the join parameter and the
// map load the request belongs to. The server reserves a player when the
// load id is the current map's, and closes the connection when no player
// is free.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgRequestPlayerId : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 10;
    static nwMsgType const s_type;

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
               nwConnectionHandle hConnection) const override;
    void Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address,
              nwConnectionHandle hConnection) override;

    int32_t m_nControllerId = -1;
    char m_sName[20] = {};
    float m_fJoinParam = 0.0f;
    uint32_t m_nLoadId = 0;
};
