// Seeds of the replication target, written by the visitor itself: a forced
// update of every group, an unforced update after a change of one group,
// acknowledgements of both CRC bytes, and a saved-game snapshot.
#include "fuzz/net_replication/FuzzReplication.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cOutStream.h"

#include <algorithm>

namespace {

using V = gcReplicationVisitor;

FuzzReplicatedState State(uint16_t nSeed)
{
    FuzzReplicatedState state{};
    for (int g = 0; g < kFuzzGroups; ++g) {
        for (int i = 0; i < kFuzzGroups; ++i) {
            state.m_nValues[g][i] = static_cast<uint16_t>(nSeed * (g + 1) + i);
            state.m_nBytes[g][i] = static_cast<uint8_t>(nSeed + g * 16 + i);
        }
    }
    return state;
}

// The header byte, then what one write visit in nMode made.
FuzzBytes Visit(uint8_t nHeader, uint32_t nMode, bool bForced, bool bCRCLow, gcReplicationGroup* pGroups,
                FuzzReplicatedState state)
{
    uint8_t buffer[256] = {};
    cOutStream out(buffer, sizeof buffer);
    V writer(nMode);
    if (nMode == V::MODE_SAVE_WRITE) {
        writer.SetMemCardStream(&out);
    } else {
        writer.SetNetStream(&out, 0, bForced, bCRCLow);
        writer.SetNetConnection(0);
    }
    FuzzReplicate(writer, pGroups, state);
    FuzzBytes bytes(1 + static_cast<size_t>((out.m_nBitPos + 7) / 8));
    bytes[0] = nHeader;
    std::copy(buffer, buffer + bytes.size() - 1, bytes.begin() + 1);
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    gcReplicationGroup::s_nUpdateCount = 200;
    gcReplicationGroup groups[kFuzzGroups];
    seeds.Add("update-forced", Visit(0, V::MODE_NET_UPDATE_WRITE, true, false, groups, State(1)));
    FuzzReplicatedState changed = State(1);
    changed.m_nValues[2][1] ^= 0x40;
    ++gcReplicationGroup::s_nUpdateCount;
    seeds.Add("update-one-changed", Visit(2, V::MODE_NET_UPDATE_WRITE, false, false, groups, changed));
    gcReplicationGroup::s_nUpdateCount += 40;
    seeds.Add("ack-high", Visit(1, V::MODE_NET_ACK_WRITE, false, false, groups, State(7)));
    gcReplicationGroup fresh[kFuzzGroups];
    seeds.Add("ack-low", Visit(5, V::MODE_NET_ACK_WRITE, false, true, fresh, State(0x1F3)));
    seeds.Add("saved-game", Visit(3, V::MODE_SAVE_WRITE, false, false, groups, State(0xFFFF)));
    gcReplicationGroup::s_nUpdateCount = 0;
}
