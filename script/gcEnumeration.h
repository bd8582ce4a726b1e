#pragma once
// Enumerations: the named, ordered lists whose entries are the vocabulary of
// the script framework (messages, variables, categories, relationships,
// settings). Everything else names an entry by its key: the enumeration's
// handle and the entry's sub-handle (core/cHandle.h), never by text or by
// position alone. The index of a valid key is the low 16 bits of its entry
// word.
//
// A named enumeration owns entry objects, each with its stored sub-handle;
// an indexed one has only a count, and its keys are made from the index
// with magic 1. An enumeration whose forward handle names a live
// enumeration answers every query from the end of that chain; keys made
// through it carry the asked enumeration's handle and so stay valid through
// it. A chain that comes back on itself is damaged data: such an
// enumeration finds nothing (no entries, size 0).
//
// File blocks:
// - gcEnumerationEntry, version 2: the named record, the sub-handle (u32),
//   the flags (u8). Only version 2 is read.
// - gcEnumeration, version 3: the object record; the entries (an object
//   array of entry members); since version 2 the flags (u8, all bits, the
//   derived 0x01 too) and the count (s32); since version 3 the forward
//   handle's reference record. Versions 1 to 3 are read; a version-1 block
//   leaves flags and count, one below 3 the forward handle, as they were.
//   Another version, a failed object record or an entry that fails (or is
//   of another class) skips the block and fails the read. Reset runs after
//   every read.
// A key inside a block is the enumeration's reference record, then the
// entry word as a u32 (cHandlePairT's block form).
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cNamed.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"

#include <cstdint>

class cInStream;
class cOutStream;
class gcEnumeration;
class gcEnumerationEntry;

// The key of an enumeration entry: {0, 0} names nothing.
using gcEnumerationKey = cHandlePairT<gcEnumeration, cSubHandleT<gcEnumerationEntry>>;

// The enumeration's name as its handle gives it: the name, "( Unnamed )",
// "<none>" for the null handle, "[???]" for a handle that names no
// enumeration (gone, or an object of another class).
char const* gcEnumerationName(cHandleT<gcEnumeration> const& handle);

// A key's bit-stream form: the enumeration's handle, then the entry's
// sub-handle as 32 bits compact.
void gcWriteEnumerationKey(cOutStream& stream, gcEnumerationKey const& key);
void gcReadEnumerationKey(cInStream& stream, gcEnumerationKey& key);

// Appends the text of key to pBuffer (a script text buffer): the
// enumeration's name as gcEnumerationName gives it; when it resolves, "."
// and then pNone for an entry word of 0, the entry's name, "<%i>" with the
// index of a valid word without an entry object (an indexed enumeration),
// or "???".
void gcAppendKeyText(char* pBuffer, gcEnumerationKey const& key, char const* pNone);

class gcEnumerationEntry : public cNamed {
    // Type id 170, parent cNamed, created by New.
    C_TYPE(gcEnumerationEntry)

public:
    enum : uint8_t {
        // The entry's values are replicated (network and saved games).
        FLAG_REPLICATED = 0x01,
    };

    // Unnamed, replicated, not yet in an enumeration (sub-handle 0).
    explicit gcEnumerationEntry(cBase* pOwner = nullptr) : cNamed(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The name, the flags and the sub-handle of an entry (another class is
    // refused).
    void AssignCopy(cBase const* pSource) override;

    // Whether the flags and nMask have a bit in common.
    bool GetFlag(int nMask) const { return (m_nFlags & nMask) != 0; }

    // Bits other than FLAG_REPLICATED are carried and stored unchanged.
    uint8_t m_nFlags = FLAG_REPLICATED;
    // The entry's identity in its enumeration; given by AddNew or read.
    cSubHandleT<gcEnumerationEntry> m_subHandle;
};

class gcEnumeration : public cObject {
    // Type id 171, parent cObject, "Enumerations", "enu", flags 5.
    C_TYPE(gcEnumeration)

public:
    enum : uint8_t {
        // Some entry is replicated: derived from the entries by Reset.
        FLAG_REPLICATED_ENTRIES = 0x01,
        // The enumeration has a count and no entry objects.
        FLAG_INDEXED = 0x02,
        // New entries get magic 1, so their keys are the same in every run
        // (the built-in enumerations); references read from data to such an
        // enumeration are normalised to magic 1.
        FLAG_CLEAR_MAGIC = 0x04,
    };

    // Empty: named, no entries, count 0, no forward.
    explicit gcEnumeration(cBase* pOwner) : cObject(pOwner) {}
    // Deletes the entries, then the object part.
    ~gcEnumeration() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Recomputes FLAG_REPLICATED_ENTRIES from the entries, unless the
    // forward handle names a live enumeration; the arguments are not used.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, copies of the entries (owned by this enumeration),
    // the flags, the count and the forward handle (another class is
    // refused).
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then each entry and the forward enumeration.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The queries below answer from the end of the forward chain.

    // Whether the enumeration is indexed.
    bool IsIndexed() const;
    // The count of an indexed enumeration, else the number of slots of the
    // entry array (empty ones included); 0 in a forward ring.
    int GetSize() const;
    // This enumeration's own FLAG_CLEAR_MAGIC (not forwarded).
    bool NeedsClearMagic() const { return (m_nEnumFlags & FLAG_CLEAR_MAGIC) != 0; }
    // Appends pEntry (null allowed: an empty slot) at the end of the
    // chain, which owns it from then on, gives it the sub-handle of its
    // index (a fresh magic, or magic 1 with that enumeration's
    // FLAG_CLEAR_MAGIC) and returns its key with this enumeration's handle
    // ({handle, 0} for null). An entry that cannot be stored (no memory, a
    // forward ring) is deleted and its key's entry word is 0. The indexed
    // flag plays no part.
    void AddNew(gcEnumerationEntry* pEntry, gcEnumerationKey* pKey);
    // The key of index nIndex with this enumeration's handle: for an
    // indexed enumeration the index with magic 1, without a range test; for
    // a named one the stored sub-handle of a present entry, else 0.
    gcEnumerationKey Get(int nIndex) const;
    // The entry nOffset places after the one subHandle names, or null: when
    // subHandle is 0 or does not name the entry at its index, when the
    // target lies outside the enumeration, and always for an indexed one.
    gcEnumerationEntry* GetSubObject(cSubHandleT<gcEnumerationEntry> subHandle, int nOffset) const;
    // Whether that entry exists; for an indexed enumeration, whether both
    // subHandle's index and the target lie below the count (the magic plays
    // no part). False for a subHandle of 0.
    bool IsValid(cSubHandleT<gcEnumerationEntry> subHandle, int nOffset) const;
    // The key of that entry with this enumeration's handle, its entry word
    // 0 when there is none. An indexed enumeration gives the target index
    // with magic 1 for any target of 0 or more, whatever subHandle (0
    // included) and the count; so a word of 0 with offset n names index n.
    gcEnumerationKey GetSubObjectHandle(cSubHandleT<gcEnumerationEntry> subHandle, int nOffset) const;
    // Whether the entry of index nIndex is replicated: for an indexed
    // enumeration HasReplicatedEntries(); for a named one whether the entry
    // there is present and flagged (false outside 0 to size - 1).
    bool IsEntryReplicated(int nIndex) const;
    // FLAG_REPLICATED_ENTRIES.
    bool HasReplicatedEntries() const;
    // The display name of index nIndex into pBuffer (at least 20 bytes): an
    // indexed enumeration writes the number ("%i", negative ones too); a
    // named one the entry's name, "<none>" for an empty slot, and leaves the
    // buffer untouched outside 0 to size - 1.
    void GetEntryName(int nIndex, char* pBuffer) const;

    // Whether key's enumeration resolves and its entry word is valid there
    // with offset 0.
    static bool IsValidKey(gcEnumerationKey const& key);
    // A key just read from data: when its enumeration resolves with
    // FLAG_CLEAR_MAGIC its magic becomes 1, the index and the top bit kept
    // (an entry word of 0 gives 0x00010000).
    static void NormaliseReadKey(gcEnumerationKey& key);

    // Owned entries; the position of an entry is its index.
    cBaseArrayT<gcEnumerationEntry*> m_entries{this};
    // FLAG_REPLICATED_ENTRIES, FLAG_INDEXED, FLAG_CLEAR_MAGIC (the object
    // flags are cObject's).
    uint8_t m_nEnumFlags = 0;
    // The number of entries of an indexed enumeration.
    int m_nCount = 0;
    // The enumeration this one forwards to, when it is live.
    cHandleT<gcEnumeration> m_forward;

private:
    // The end of the forward chain: this enumeration when its forward
    // handle does not resolve; null when the chain comes back on itself.
    gcEnumeration const* Resolve() const;
    // The entry word of the entry nOffset places after subHandle's, in this
    // enumeration's own fields (no forwarding).
    uint32_t OwnSubObjectHandle(uint32_t nSubHandle, int nOffset) const;
    // Where subHandle resolves with nOffset in this enumeration's own named
    // entries: the target index, or -1 when it does not.
    int OwnNamedTarget(uint32_t nSubHandle, int nOffset) const;
};
