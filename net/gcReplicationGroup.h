#pragma once
// The replication history of one replicated group of an object's state:
// what the replication visitor (net/gcReplicationVisitor.h) remembers of
// the group's last transmissions towards each network connection slot.
// Replicated objects own their groups (all zero when the owner is built);
// the group's data is the owner's, the history is the visitor's.
//
// Layout: the connection the group was last written for in an update, then
// per connection slot a resend count, then per slot an update stamp, then,
// 16-bit aligned, per slot the acknowledged CRC. There is a slot for every
// connection a game socket takes (nwNetwork::s_nMaxGameConnections), so
// that each peer gets only what changed for it.
#include <cstdint>

class gcReplicationGroup {
public:
    static constexpr int s_nNumSlots = 7;

    // The shared update count; only its low 8 bits are compared, modulo
    // 256, with the groups' stamps.
    static uint16_t s_nUpdateCount;

    // The connection index of the last update write.
    uint8_t m_nLastConnection = 0;
    // Extra transmissions still owed after a change (2 on a change).
    int8_t m_nResendCount[s_nNumSlots] = {};
    // Low 8 bits of the update count when the group was last written to,
    // read from or acknowledged to the slot.
    uint8_t m_nStamp[s_nNumSlots] = {};
    // Low 16 bits of the CRC of the data last sent to the slot; 0 means
    // none is known and forces the next transmission.
    uint16_t m_nAckCRC[s_nNumSlots] = {};
};

static_assert(sizeof(gcReplicationGroup) == 30);
