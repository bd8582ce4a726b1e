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
    NW_MSG_REGISTERED_MEMBERS(10)

    int32_t m_nControllerId = -1;
    char m_sName[20] = {};
    float m_fJoinParam = 0.0f;
    uint32_t m_nLoadId = 0;
};
