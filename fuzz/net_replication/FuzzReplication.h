#pragma once
// What the replication target and its seeds share: the groups a replicated
// object visits, in their fixed order, with their fields.
#include "net/gcReplicationGroup.h"
#include "net/gcReplicationVisitor.h"

#include <cstdint>

// Input: a header byte, then the stream. Header bits 0 and 1 pick the read
// (0 and 2 an update, 1 an acknowledgement, 3 a saved game), bit 2 the CRC
// byte an acknowledgement carries (set: the low byte).
constexpr int kFuzzGroups = 4;

// The fields of the four groups: group g holds g + 1 values, each a 16-bit
// number with the compact form and an 8-bit raw byte.
struct FuzzReplicatedState {
    uint16_t m_nValues[kFuzzGroups][kFuzzGroups];
    uint8_t m_nBytes[kFuzzGroups][kFuzzGroups];
};

// Writes or reads every group of the state through the visitor, as a
// replicated object does.
void FuzzReplicate(gcReplicationVisitor& visitor, gcReplicationGroup* pGroups, FuzzReplicatedState& state);
