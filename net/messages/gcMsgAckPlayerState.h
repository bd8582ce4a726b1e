#pragma once
// A client's acknowledgement of one player record (type id 8): the player
// number (4 bits), the CRC byte choice (a bit drawn anew for each message)
// and one CRC byte per group in the acknowledgement form.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgAckPlayerState : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(8)

    uint32_t m_nPlayer = 0;
};
