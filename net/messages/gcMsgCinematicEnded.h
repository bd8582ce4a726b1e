#pragma once
// A peer's full-screen streamed cinematic has ended (type id 30, flag 0;
// no payload). The receiver forgets what it replicated to the sender's
// connection slot, so that its next updates there carry every group.
#include "net/nwMsg.h"

class gcMsgCinematicEnded : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(30)
};
