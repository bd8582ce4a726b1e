#pragma once
// The host side's update of one player record (type id 9): a forced bit,
// the player number (4 bits) and the player's replication groups in the
// network update form.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgUpdatePlayerState : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(9)

    uint32_t m_nPlayer = 0;
    bool m_bForced = false;
};
