#pragma once
// Voice chat data (type id 3): the talker (0 the receiving console's own,
// n >= 1 the peer in connection slot n - 1 of a hosting console) and up to
// 512 bytes of voice data. A hosting console plays what it may hear and
// relays the data under the sender's number.
//
// Stream form: talker (4 bits signed, compact), length (10 bits, compact),
// aligned, length bytes. A received length above 512 does not fit the
// message: the message is dropped unread.
#include "net/nwMsg.h"

#include <cstdint>

class nwMsgVoice : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(3)
    static constexpr int s_nMaxData = 512;

    int8_t m_nTalker = 0;
    // Bytes of m_data in use.
    uint16_t m_nLength = 0;
    char m_data[s_nMaxData] = {};
};
