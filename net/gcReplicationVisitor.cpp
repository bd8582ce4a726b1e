/*
 * Decides group by group whether replicated data goes into a stream, and keeps the per-slot
 * history behind those decisions. Once a stream is set, BeginWrite opens a group and notes where
 * its data starts, the caller writes the fields, and EndWrite uses their CRC to keep, shorten or
 * withdraw them. BeginRead consumes the matching presence bit and handles an acknowledgement's CRC
 * byte itself. A mismatch there zeroes the stored CRC, which later makes BeginWrite skip its
 * interval and sharing checks.
 */
#include "net/gcReplicationVisitor.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "net/gcReplicationGroup.h"
#include "net/nwSocket.h"

namespace {

constexpr int8_t kResendsAfterChange = 2;
// An acknowledgement goes out for a group only this many update counts
// after the slot last received or acknowledged it.
constexpr unsigned kAckInterval = 30;

// Stamps wrap: a stamp of 250 and a count of 260, whose low byte is 4, give a distance of 10.
uint8_t UpdateStamp() { return static_cast<uint8_t>(gcReplicationGroup::s_nUpdateCount); }

// Update counts since the stamp, modulo 256.
unsigned Since(uint8_t nStamp) { return static_cast<uint8_t>(UpdateStamp() - nStamp); }

uint8_t CRCByte(uint16_t nCRC, bool bLow) { return static_cast<uint8_t>(bLow ? nCRC : nCRC >> 8); }

} // namespace

namespace {

// The slot of a live connection (the handle's low byte), else -1.
int ConnectionSlot(nwConnectionHandle hConnection)
{
    return nwSocket::GetConnection(hConnection) ? static_cast<int>(hConnection & 0xFFu) : -1;
}

} // namespace

void gcReplicationVisitor::SetNetStream(cOutStream* pStream, nwConnectionHandle hConnection, bool bForced, bool bCRCLow)
{
    m_pOutStream = pStream;
    if (pStream)
        pStream->m_bSend = false;
    m_nConnection = ConnectionSlot(hConnection);
    m_bForced = bForced;
    m_bCRCLow = bCRCLow;
}

void gcReplicationVisitor::SetNetStream(cInStream* pStream, nwConnectionHandle hConnection, bool bForced, bool bCRCLow)
{
    m_pInStream = pStream;
    m_nConnection = ConnectionSlot(hConnection);
    m_bForced = bForced;
    m_bCRCLow = bCRCLow;
}

void gcReplicationVisitor::SetMemCardStream(cOutStream* pStream)
{
    m_pOutStream = pStream;
    if (pStream)
        pStream->m_bSend = false;
}

void gcReplicationVisitor::SetMemCardStream(cInStream* pStream) { m_pInStream = pStream; }

int gcReplicationVisitor::HistorySlot() const
{
    // Groups have room for slots 0 to 6; connection 7 gives -1 just as no connection does, and
    // callers then work without history.
    return m_nConnection >= 0 && m_nConnection < gcReplicationGroup::s_nNumSlots ? m_nConnection : -1;
}

cOutStream* gcReplicationVisitor::BeginWrite(gcReplicationGroup* pGroup, int nInterval)
{
    int const nSlot = HistorySlot();
    if (m_nMode == MODE_NET_RESET) {
        if (pGroup && nSlot >= 0) {
            // With a CRC of 0 the next update passes over the interval and sharing checks below,
            // so the fields are written again and EndWrite judges them.
            pGroup->m_nAckCRC[nSlot] = 0;
            pGroup->m_nStamp[nSlot] = 0;
        }
        return nullptr;
    }
    if (!m_pOutStream)
        return nullptr;

    bool bPresent = true;
    if (pGroup && nSlot >= 0) {
        if (m_nMode == MODE_NET_ACK_WRITE) {
            // A group stamped at count 100 stays out through 130 and goes at 131. The stamp is
            // renewed here, so the wait restarts even if EndWrite withdraws the group.
            bPresent = Since(pGroup->m_nStamp[nSlot]) > kAckInterval;
            if (bPresent)
                pGroup->m_nStamp[nSlot] = UpdateStamp();
        } else if (m_nMode == MODE_NET_UPDATE_WRITE && !m_bForced && pGroup->m_nAckCRC[nSlot] != 0) {
            // With an interval of 4 and a stamp of 10, counts 10 to 13 leave the group out and 14
            // lets it through.
            if (Since(pGroup->m_nStamp[nSlot]) < static_cast<unsigned>(nInterval)) {
                bPresent = false;
            } else {
                // Already written in this count for its last connection,
                // with what this slot holds, and nothing owed here.
                int const nLast = pGroup->m_nLastConnection;
                bPresent =
                    !(nLast < gcReplicationGroup::s_nNumSlots && pGroup->m_nStamp[nLast] == UpdateStamp() &&
                      pGroup->m_nAckCRC[nLast] == pGroup->m_nAckCRC[nSlot] && pGroup->m_nResendCount[nSlot] <= 0);
            }
        }
    } else if (m_nMode == MODE_NET_ACK_WRITE) {
        // Nothing was received on no connection: nothing to acknowledge.
        bPresent = false;
    }

    m_pOutStream->Write(bPresent ? 1u : 0u, 1, false);
    if (!bPresent)
        return nullptr;
    m_pGroup = pGroup;
    m_nGroupStart = m_pOutStream->m_nBitPos;
    // The CRC restarts after the presence bit, so that it covers this group's data alone.
    m_pOutStream->m_nCRC = 0;
    m_pOutStream->m_nCRCBitPos = m_nGroupStart;
    m_pOutStream->m_bCRCEnabled = true;
    return m_pOutStream;
}

void gcReplicationVisitor::EndWrite()
{
    gcReplicationGroup* const pGroup = m_pGroup;
    int32_t const nGroupStart = m_nGroupStart;
    // The open group is forgotten before anything else, so a second EndWrite finds a start of -1
    // and returns.
    m_pGroup = nullptr;
    m_nGroupStart = -1;
    cOutStream* const pStream = m_pOutStream;
    if (!pStream || nGroupStart < 0)
        return;

    auto const nCRC = static_cast<uint16_t>(pStream->GetCRC());
    // Takes the group's data back: its presence bit reads 0.
    auto const withdraw = [&] {
        pStream->m_nBitPos = nGroupStart - 1;
        pStream->Write(0u, 1, false);
    };
    int const nSlot = pGroup ? HistorySlot() : -1;
    if (m_nMode == MODE_NET_ACK_WRITE) {
        // 0 is the history's mark for no known CRC, so it is not sent as an acknowledgement.
        if (nCRC == 0) {
            withdraw();
        } else {
            // The fields were written only to obtain their CRC; after the rewind one byte takes
            // their place.
            pStream->m_nBitPos = nGroupStart;
            pStream->Write(static_cast<unsigned>(CRCByte(nCRC, m_bCRCLow)), 8, true);
            pStream->m_bSend = true;
        }
    } else if (m_nMode == MODE_NET_UPDATE_WRITE) {
        if (nSlot < 0) {
            pStream->m_bSend = true;
        } else if (!m_bForced && pGroup->m_nResendCount[nSlot] <= 0 && nCRC == pGroup->m_nAckCRC[nSlot]) {
            withdraw();
        } else {
            // After a change the group goes out with the count set to 2, then twice more as it
            // drops to 1 and 0; the fourth visit finds the CRC equal and nothing owed, and
            // withdraws it. The CRC is stored on sending, not on acknowledgement.
            if (nCRC != pGroup->m_nAckCRC[nSlot]) {
                pGroup->m_nAckCRC[nSlot] = nCRC;
                pGroup->m_nResendCount[nSlot] = kResendsAfterChange;
            } else if (pGroup->m_nResendCount[nSlot] > 0) {
                --pGroup->m_nResendCount[nSlot];
            }
            if (m_bForced)
                pGroup->m_nResendCount[nSlot] = 0;
            pStream->m_bSend = true;
        }
        if (nSlot >= 0) {
            // The stamp moves even for a withdrawn group, so the interval runs from the last
            // comparison rather than the last transmission.
            pGroup->m_nStamp[nSlot] = UpdateStamp();
            pGroup->m_nLastConnection = static_cast<uint8_t>(nSlot);
        }
    }
    pStream->m_bCRCEnabled = false;
}

cInStream* gcReplicationVisitor::BeginRead(gcReplicationGroup* pGroup)
{
    cInStream* const pStream = m_pInStream;
    if (!pStream)
        return nullptr;
    unsigned int nPresent = 0;
    pStream->Read(nPresent, 1, false);
    if (!nPresent)
        return nullptr;
    int const nSlot = pGroup ? HistorySlot() : -1;
    if (m_nMode == MODE_NET_ACK_READ) {
        unsigned int nByte = 0;
        pStream->Read(nByte, 8, true);
        if (nSlot >= 0) {
            uint16_t const nStored = pGroup->m_nAckCRC[nSlot];
            // The received byte replaces its half of the stored CRC: with 0x1234 stored, a low
            // byte of 0x34 rebuilds the same value, while 0x56 gives 0x1256 and clears it. A
            // difference in the other half goes unnoticed until that byte is sent.
            auto const nRebuilt = static_cast<uint16_t>(m_bCRCLow ? (nStored & 0xFF00) | (nByte & 0xFF)
                                                                  : ((nByte & 0xFF) << 8) | (nStored & 0x00FF));
            if (nRebuilt != nStored)
                pGroup->m_nAckCRC[nSlot] = 0;
        }
        return nullptr;
    }
    // Receiving data restarts the wait that BeginWrite applies to acknowledgements.
    if (m_nMode == MODE_NET_UPDATE_READ && nSlot >= 0)
        pGroup->m_nStamp[nSlot] = UpdateStamp();
    m_pGroup = pGroup;
    return pStream;
}
