#pragma once
// The host side's update of one player record (type id 9): a forced bit,
// the player number (4 bits) and the player's replication groups in the
// network update form.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgUpdatePlayerState : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 9;
    static nwMsgType const s_type;

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
               nwConnectionHandle hConnection) const override;
    void Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address,
              nwConnectionHandle hConnection) override;

    uint32_t m_nPlayer = 0;
    bool m_bForced = false;
};
