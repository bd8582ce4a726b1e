#pragma once
// The network message by which the server asks every client for its loaded
// state at the start of a map (type id 31, flag 0). It carries nothing.
// A client answers with its loaded state.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgRequestLoadedState : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(31)
};
