#pragma once
// A change of voice status (type id 4). The talker is 0 or more for a
// status about that talker, -1 for a client's request that its server act
// on or relay it. By kind: 0 a target and a flag, 1 two availability flags,
// 2 a channel, 3 whether voice is allowed.
//
// Stream form: talker (4 bits signed, compact), kind (2 bits), then by
// kind: 0 target (4 bits signed, compact) and flag (1 bit); 1 two 1-bit
// flags; 2 channel (4 bits signed, compact); 3 the allow bit.
#include "net/nwMsg.h"

#include <cstdint>

class nwMsgVoiceUpdateStatus : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(4)

    int8_t m_nTalker = 0;
    // 0 to 3.
    uint8_t m_nKind = 0;
    // Kind 0.
    int8_t m_nTarget = 0;
    bool m_bFlag = false;
    // Kind 1.
    bool m_bFlags[2] = {};
    // Kind 2.
    int8_t m_nChannel = 0;
    // Kind 3.
    bool m_bAllow = false;
};
