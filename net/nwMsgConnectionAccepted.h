#pragma once
// The server's answer that completes the handshake (type id 1): sent by
// the reliable method as the first block of the link. It carries nothing;
// reading it makes the client's connection connected.
#include "net/nwMsg.h"

class nwMsgConnectionAccepted : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(1)
};
