/*
 * One walk over the groups serves both directions: the visitor's mode decides whether fields go
 * from state to stream or back.
 */
#include "fuzz/net_replication/FuzzReplication.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"

void FuzzReplicate(gcReplicationVisitor& visitor, gcReplicationGroup* pGroups, FuzzReplicatedState& state)
{
    bool const bWrite = visitor.GetMode() & gcReplicationVisitor::MODE_WRITE;
    for (int g = 0; g < kFuzzGroups; ++g) {
        if (bWrite) {
            cOutStream* pOut = visitor.BeginWrite(&pGroups[g], 1);
            if (!pOut)
                continue;
            for (int i = 0; i <= g; ++i) {
                pOut->Write(unsigned{state.m_nValues[g][i]}, 16, true);
                pOut->WriteRaw(1, &state.m_nBytes[g][i]);
            }
            visitor.EndWrite();
        } else {
            cInStream* pIn = visitor.BeginRead(&pGroups[g]);
            // Without a stream the group is skipped, EndRead included, and its fields keep their
            // earlier values.
            if (!pIn)
                continue;
            // Order and widths must mirror the write loop; group 2, for example, takes three pairs
            // of number and byte.
            for (int i = 0; i <= g; ++i) {
                unsigned nValue = 0;
                pIn->Read(nValue, 16, true);
                state.m_nValues[g][i] = static_cast<uint16_t>(nValue);
                pIn->ReadRaw(1, &state.m_nBytes[g][i]);
            }
            visitor.EndRead();
        }
    }
}
