#pragma once
// A client's acknowledgement of one player record (type id 8): the player
// number (4 bits), the CRC byte choice (a bit drawn anew for each message)
// and one CRC byte per group in the acknowledgement form.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgAckPlayerState : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 8;
    static nwMsgType const s_type;

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
               nwConnectionHandle hConnection) const override;
    void Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address,
              nwConnectionHandle hConnection) override;

    uint32_t m_nPlayer = 0;
};
