// The replication visitor's reads over four groups: a received state
// update, a received acknowledgement or a saved-game snapshot, from outside
// bytes, into groups whose histories the header's bytes fill.
//
// Checks: an acknowledgement grants no group data and changes a slot's
// stored CRC only to 0, and never its stamp; an update read stamps the
// groups it grants and leaves the CRCs; a saved game touches no history;
// reads stay inside the stream (the sanitizers watch the rest). Whatever
// was read, written again in a saved-game visit and read back, is the same
// state.
#include "fuzz/net_replication/FuzzReplication.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"

#include <cstring>

namespace {

using V = gcReplicationVisitor;

constexpr uint32_t kReadModes[4] = {V::MODE_NET_UPDATE_READ, V::MODE_NET_ACK_READ, V::MODE_NET_UPDATE_READ,
                                    V::MODE_SAVE_READ};

bool SameHistory(gcReplicationGroup const& a, gcReplicationGroup const& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    uint8_t const nHeader = pData[0];
    uint32_t const nMode = kReadModes[nHeader & 3];
    bool const bCRCLow = nHeader & 4;
    ++pData;
    --nSize;

    // Histories with known CRCs and stamps, as earlier visits leave them.
    gcReplicationGroup::s_nUpdateCount = 200;
    gcReplicationGroup groups[kFuzzGroups];
    for (int g = 0; g < kFuzzGroups; ++g) {
        groups[g].m_nAckCRC[0] = static_cast<uint16_t>(0x1234 * (g + 1));
        groups[g].m_nStamp[0] = static_cast<uint8_t>(50 * g);
        groups[g].m_nResendCount[0] = static_cast<int8_t>(g % 3);
    }
    gcReplicationGroup before[kFuzzGroups];
    std::memcpy(before, groups, sizeof groups);

    cInStream in(pData, static_cast<int>(nSize));
    V reader(nMode);
    if (nMode == V::MODE_SAVE_READ) {
        reader.SetMemCardStream(&in);
    } else {
        reader.SetNetStream(&in, 0, false, bCRCLow);
        reader.SetNetConnection(0);
    }
    FuzzReplicatedState state{};
    FuzzReplicate(reader, groups, state);
    FuzzCheck(in.m_nBitPos >= 0, "the read position went negative");

    for (int g = 0; g < kFuzzGroups; ++g) {
        gcReplicationGroup const& group = groups[g];
        gcReplicationGroup const& old = before[g];
        switch (nMode) {
        case V::MODE_NET_ACK_READ:
            FuzzCheck(group.m_nAckCRC[0] == old.m_nAckCRC[0] || group.m_nAckCRC[0] == 0,
                      "an acknowledgement set a CRC other than 0");
            FuzzCheck(group.m_nStamp[0] == old.m_nStamp[0], "an acknowledgement stamped a group");
            break;
        case V::MODE_NET_UPDATE_READ:
            FuzzCheck(group.m_nAckCRC[0] == old.m_nAckCRC[0], "an update read changed a CRC");
            FuzzCheck(group.m_nStamp[0] == old.m_nStamp[0] || group.m_nStamp[0] == 200,
                      "an update read stamped a group with another count");
            break;
        default: FuzzCheck(SameHistory(group, old), "a saved game changed a history");
        }
        FuzzCheck(group.m_nResendCount[0] == old.m_nResendCount[0] && group.m_nLastConnection == old.m_nLastConnection,
                  "a read changed what only writes change");
    }
    if (nMode == V::MODE_NET_ACK_READ) {
        FuzzReplicatedState const untouched{};
        FuzzCheck(std::memcmp(&state, &untouched, sizeof state) == 0, "an acknowledgement granted group data");
        return 0;
    }

    // What was read, written whole and read back, is the same state.
    uint8_t buffer[256] = {};
    cOutStream out(buffer, sizeof buffer);
    V writer(V::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    FuzzReplicatedState copy = state;
    gcReplicationGroup scratch[kFuzzGroups];
    FuzzReplicate(writer, scratch, copy);
    FuzzCheck(!out.m_bOverflow, "the snapshot of four groups overflowed its buffer");
    cInStream back(buffer, (out.m_nBitPos + 7) / 8);
    V rereader(V::MODE_SAVE_READ);
    rereader.SetMemCardStream(&back);
    FuzzReplicatedState reread{};
    FuzzReplicate(rereader, scratch, reread);
    FuzzCheck(std::memcmp(&reread, &state, sizeof state) == 0, "the state read back differs");
    FuzzCheck(!back.m_bOverflow, "the snapshot read back ran out");
    return 0;
}
