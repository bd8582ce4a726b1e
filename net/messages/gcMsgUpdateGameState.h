#pragma once
// The server's update of the game's replicated state for a joining client
// (type id 14): a forced bit and the game's replication groups.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgUpdateGameState : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(14)

    bool m_bForced = false;
};
