#pragma once
// The random generator that consoles keep in step (cRand), shared and
// checked across the network game.
//
// gcMsgSynchronize (type id 34, flag 0): the host side's seed and counter
// (32 bits unsigned each, compact), taken when the message is written; the
// client sets its generator to them, so that both draw the same numbers.
//
// gcMsgCheckSynchronization (type id 35, flag 0): one number drawn when the
// message is written (32 bits unsigned, compact); the receiver draws one
// too, so that both generators advance by one draw.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgSynchronize : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(34)

    // As received.
    uint32_t m_nSeed[2] = {};
};

class gcMsgCheckSynchronization : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(35)
};
