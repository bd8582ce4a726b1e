#pragma once
// The server tells a client the id it gave it (type id 19, flag 0): 8 bits
// signed. Entities owned by that id are controlled by that client.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgConnected : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(19)

    gcMsgConnected() = default;
    explicit gcMsgConnected(int nClientId) : m_nClientId(static_cast<int8_t>(nClientId)) {}

    int8_t m_nClientId = 0;
};
