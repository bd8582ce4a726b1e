#pragma once
// The writer or reader of a replicated snapshot, built on the stack by
// whoever replicates and living for one replicate call. Replicated objects
// visit their groups (net/gcReplicationGroup.h) through it in a fixed order
// that writer and reader share: in a write mode BeginWrite, and when it
// grants a stream the group's fields and EndWrite; in a read mode
// BeginRead, and when it grants a stream the fields and EndRead. The stream
// carries no group identifiers.
//
// Every group starts with a presence bit. Saved-game visits write and read
// every group whole (the bit always 1). Network visits do delta
// replication towards one connection slot: an update carries a group only
// when its data changed since what the slot acknowledged (a changed group
// goes out on three visits, then stays out), an acknowledgement carries one
// byte of the CRC of each group the slot received, and a reset visit
// forgets the slot's history and writes nothing.
//
// A network visit keeps the history of the slot of its connection (the
// handle's low byte, when the game socket finds the connection);
// SetNetConnection names a slot directly. A slot past a group's room (one
// slot) keeps no history: it is never indexed.
#include "net/nwConnection.h"

#include <cstdint>

class cInStream;
class cOutStream;
class gcReplicationGroup;

class gcReplicationVisitor {
public:
    // Mode bits: 0x1 writing, 0x2 reading; 0x1F00 the network forms,
    // 0x6000 the saved-game forms.
    static constexpr uint32_t MODE_WRITE = 0x1;
    static constexpr uint32_t MODE_READ = 0x2;
    static constexpr uint32_t MODE_NET_MASK = 0x1F00;
    static constexpr uint32_t MODE_SAVE_MASK = 0x6000;
    static constexpr uint32_t MODE_NET_UPDATE_WRITE = 0x101;
    static constexpr uint32_t MODE_NET_ACK_WRITE = 0x201;
    static constexpr uint32_t MODE_NET_RESET = 0x401;
    static constexpr uint32_t MODE_NET_UPDATE_READ = 0x802;
    static constexpr uint32_t MODE_NET_ACK_READ = 0x1002;
    static constexpr uint32_t MODE_SAVE_WRITE = 0x2001;
    static constexpr uint32_t MODE_SAVE_READ = 0x4002;

    // No streams, no group open, no connection, forced.
    explicit gcReplicationVisitor(uint32_t nMode) : m_nMode(nMode) {}

    uint32_t GetMode() const { return m_nMode; }
    cOutStream* GetOutStream() const { return m_pOutStream; }
    cInStream* GetInStream() const { return m_pInStream; }

    // A network visit's stream, towards the connection (its slot when it
    // names a live connection, else none): forced writes every group;
    // bCRCLow picks the CRC byte an acknowledgement carries. The output
    // stream's send flag is cleared: only a group kept by EndWrite sets it.
    void SetNetStream(cOutStream* pStream, nwConnectionHandle hConnection, bool bForced, bool bCRCLow);
    void SetNetStream(cInStream* pStream, nwConnectionHandle hConnection, bool bForced, bool bCRCLow);
    // The connection slot alone (a reset visit's).
    void SetNetConnection(int nConnection) { m_nConnection = nConnection; }
    // The connection slot of the visit, -1 for none.
    int GetNetConnection() const { return m_nConnection; }
    // A full-state pass (saved games, forced network updates): fields sent
    // only with the full state are written and read.
    bool IsForced() const { return m_bForced; }
    // A saved-game visit's stream; the output stream's send flag is cleared.
    void SetMemCardStream(cOutStream* pStream);
    void SetMemCardStream(cInStream* pStream);

    // Writes the group's presence bit and returns the stream for its data,
    // or null when the group is left out (a reset visit clears the slot's
    // history and writes nothing). nInterval is the least number of update
    // counts between two update transmissions of the group to one slot.
    cOutStream* BeginWrite(gcReplicationGroup* pGroup, int nInterval);
    // Closes the group BeginWrite opened (harmless when none is): an update
    // of unchanged, delivered data is taken back to an absent bit, an
    // acknowledgement replaces the data by one CRC byte.
    void EndWrite();
    // Reads the group's presence bit and returns the stream for its data,
    // or null when the stream carries none (an acknowledgement never does).
    cInStream* BeginRead(gcReplicationGroup* pGroup);
    void EndRead() { m_pGroup = nullptr; }

private:
    // The slot whose history the visit reads and changes, or -1.
    int HistorySlot() const;

    uint32_t m_nMode;
    cOutStream* m_pOutStream = nullptr;
    cInStream* m_pInStream = nullptr;
    // Bit position of the open group's first data bit; -1 with none open.
    int32_t m_nGroupStart = -1;
    int32_t m_nConnection = -1;
    gcReplicationGroup* m_pGroup = nullptr;
    bool m_bForced = true;
    bool m_bCRCLow = false;
};
