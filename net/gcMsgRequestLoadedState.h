#pragma once
// The network message by which the server asks every client for its loaded
// state at the start of a map (type id 31). It carries nothing.
//
// Its handling on receipt comes with the network messages. Sending goes
// through gcMsgSendHook.
#include "net/gcMsgSendHook.h"

#include <cstdint>

struct gcMsgRequestLoadedState : gcMsgSendHook<gcMsgRequestLoadedState> {
    static constexpr uint8_t s_nTypeId = 31;
};
