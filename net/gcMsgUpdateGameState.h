#pragma once
// The server's update of the game's replicated state for a joining client
// (type id 14): a forced bit and the game's replication groups.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgUpdateGameState : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 14;
    static nwMsgType const s_type;

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
               nwConnectionHandle hConnection) const override;
    void Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address,
              nwConnectionHandle hConnection) override;

    bool m_bForced = false;
};
