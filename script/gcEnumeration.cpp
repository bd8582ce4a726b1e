/*
 * Keeps lists of choices and resolves the keys that point into them. An enumeration either owns
 * entry objects or, with FLAG_INDEXED, is just a count of numbers. Queries first follow the
 * forwarding links through Resolve and then use the data of the enumeration at the end, while the
 * keys they hand out still name the one that was asked. A sub-handle has an index in its low 16
 * bits and a magic above: named lookups compare the whole word with the entry's, indexed ones use
 * the index alone.
 */
#include "script/gcEnumeration.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "script/gcExpression.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr unsigned int kEntryVersion = 2;
constexpr unsigned int kEnumerationVersion = 3;
// The entry word of an indexed enumeration's index: magic 1.
uint32_t IndexedWord(int nIndex) { return (static_cast<uint32_t>(nIndex) & 0xFFFFu) | 0x10000u; }
// The index nOffset places after a sub-handle's: 32-bit arithmetic that
// wraps, as the console's does, so a huge offset lands below 0.
int OffsetIndex(uint32_t nSubHandle, int nOffset)
{
    // The magic is masked off first, so only the index takes part. Word 0x00010003 with offset -5
    // gives 3 + 0xFFFFFFFB = 0xFFFFFFFE, which is -2 as an int.
    return static_cast<int>((nSubHandle & 0xFFFFu) + static_cast<uint32_t>(nOffset));
}
} // namespace

C_TYPE_DEFINE(gcEnumerationEntry, cNamed, .m_nTypeId = 170);
C_TYPE_DEFINE(gcEnumeration, cObject, .m_nTypeId = 171, .m_pDataDir = "Enumerations", .m_pFileExt = "enu",
              .m_nFlags = 5);

void gcWriteEnumerationKey(cOutStream& stream, gcEnumerationKey const& key)
{
    key.m_handle.Write(stream);
    stream.Write(key.m_subHandle.m_nSubHandle, 32, true);
}

// Mirrors gcWriteEnumerationKey: the handle, then all 32 bits of the word. The word is kept as
// read; NormaliseReadKey is a separate step for the caller.
void gcReadEnumerationKey(cInStream& stream, gcEnumerationKey& key)
{
    key.m_handle.Read(stream);
    stream.Read(key.m_subHandle.m_nSubHandle, 32, true);
}

char const* gcEnumerationName(cHandleT<gcEnumeration> const& handle)
{
    // A handle that is set but finds no enumeration gets a marker of its own; a zero handle is
    // left to GetName.
    if (handle.m_nHandle != 0 && !handle.Get())
        return "[???]";
    return handle.GetName();
}

void gcAppendKeyText(char* pBuffer, gcEnumerationKey const& key, char const* pNone)
{
    gcExpression::AppendText(pBuffer, gcEnumerationName(key.m_handle));
    gcEnumeration const* pEnumeration = key.Get();
    if (!pEnumeration)
        return;
    gcExpression::AppendText(pBuffer, ".");
    uint32_t const nWord = key.m_subHandle.m_nSubHandle;
    if (nWord == 0)
        gcExpression::AppendText(pBuffer, pNone);
    else if (gcEnumerationEntry const* pEntry = pEnumeration->GetSubObject(key.m_subHandle, 0))
        gcExpression::AppendText(pBuffer, pEntry->GetName());
    else if (pEnumeration->IsValid(key.m_subHandle, 0))
        gcExpression::AppendTextF(pBuffer, "<%i>", static_cast<int>(nWord & 0xFFFFu));
    else
        gcExpression::AppendText(pBuffer, "???");
}

// ---------------------------------------------------------------------------
// Entries

void gcEnumerationEntry::Write(cFile& file) const
{
    eWriteNestedBlock(file, kEntryVersion, [&](cWriteBlock& block) {
        cNamed::Write(file);
        // The casts choose the stored widths and must match the types of the locals in Read.
        block.Write(static_cast<unsigned int>(m_subHandle.m_nSubHandle));
        block.Write(static_cast<unsigned char>(m_nFlags));
    });
}

bool gcEnumerationEntry::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kEntryVersion, [&](cReadBlock& block) {
        if (!cNamed::Read(file, pPool))
            return false;
        uint32_t const nFailures = file.GetFailureCount();
        // Read into locals and assigned only when nothing failed, so a short block leaves the
        // sub-handle and flags as they were. The cNamed part may have changed by then.
        unsigned int nSubHandle = 0;
        unsigned char nFlags = 0;
        block.Read(nSubHandle);
        block.Read(nFlags);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_subHandle.m_nSubHandle = nSubHandle;
        m_nFlags = nFlags;
        return true;
    });
}

void gcEnumerationEntry::AssignCopy(cBase const* pSource)
{
    auto const* pEntry = dcast<gcEnumerationEntry const*>(pSource);
    if (!pEntry || pEntry == this)
        return;
    cNamed::operator=(*pEntry);
    m_nFlags = pEntry->m_nFlags;
    // The word is copied with its magic, so the copy answers to the same sub-handle as the source.
    m_subHandle = pEntry->m_subHandle;
}

// ---------------------------------------------------------------------------
// Persistence and housekeeping

gcEnumeration::~gcEnumeration() = default;

void gcEnumeration::Write(cFile& file) const
{
    eWriteNestedBlock(file, kEnumerationVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_entries.Write(block);
        block.Write(static_cast<unsigned char>(m_nEnumFlags));
        block.Write(m_nCount);
        m_forward.Write(block);
    });
}

bool gcEnumeration::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kEnumerationVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < 1 || nVersion > kEnumerationVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    bool const bEntries = m_entries.Read(block);
    // The locals start from the present values because older blocks lack these fields: version 1
    // ends after the entries, version 2 adds flags and count, version 3 the forward handle.
    unsigned char nFlags = m_nEnumFlags;
    int nCount = m_nCount;
    if (nVersion >= 2) {
        block.Read(nFlags);
        block.Read(nCount);
    }
    cHandleT<gcEnumeration> forward = m_forward;
    if (nVersion >= 3) {
        forward = cHandleT<gcEnumeration>();
        forward.Read(block, pPool);
    }
    // The entries were read straight into m_entries and may have changed even when this fails;
    // flags, count and forward handle have not.
    if (!bEntries || file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_nEnumFlags = nFlags;
    m_nCount = nCount;
    m_forward = forward;
    // Has to follow the assignments, since it examines m_forward and the entries and corrects the
    // flags just stored.
    Reset(pPool, false);
    return true;
}

void gcEnumeration::Reset(cMemPool*, bool)
{
    // Queries on a forwarding enumeration use the flags of the chain's end, so its own are left
    // alone.
    if (m_forward.Get())
        return;
    // This flag sums up the entries' own flags. It is cleared first so that a value from the file
    // cannot outlive its entries, and the first replicated entry sets it again.
    m_nEnumFlags = static_cast<uint8_t>(m_nEnumFlags & ~FLAG_REPLICATED_ENTRIES);
    for (int i = 0; i < m_entries.GetSize(); ++i) {
        gcEnumerationEntry const* pEntry = m_entries[i];
        if (pEntry && pEntry->GetFlag(gcEnumerationEntry::FLAG_REPLICATED)) {
            m_nEnumFlags |= FLAG_REPLICATED_ENTRIES;
            return;
        }
    }
}

void gcEnumeration::AssignCopy(cBase const* pSource)
{
    auto const* pEnumeration = dcast<gcEnumeration const*>(pSource);
    if (!pEnumeration || pEnumeration == this)
        return;
    cObject::operator=(*pEnumeration);
    m_entries = pEnumeration->m_entries;
    m_nEnumFlags = pEnumeration->m_nEnumFlags;
    m_nCount = pEnumeration->m_nCount;
    m_forward = pEnumeration->m_forward;
}

void gcEnumeration::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_entries.GetSize(); ++i)
        cVisitReference(nMask, this, m_entries[i], pVisitor, pData, nFlags);
    // Reports the next link, not the end of the chain that Resolve would find.
    cVisitReference(nMask, this, m_forward.Get(), pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// Forwarding

gcEnumeration const* gcEnumeration::Resolve() const
{
    // The hare takes two links for the tortoise's one: on a chain that
    // comes back on itself they meet, on any other the hare reaches the end.
    // Nothing is allocated and no depth bound cuts a long chain short.
    gcEnumeration const* pSlow = this;
    gcEnumeration const* pFast = this;
    for (;;) {
        // For A to B to C the hare stands on C after one round, finds no link in the next and
        // returns C. For A to B and back to A, the hare is on A and the tortoise on B after one
        // round, and both are on A after two: null. Callers must therefore expect null for a loop.
        for (int nStep = 0; nStep < 2; ++nStep) {
            gcEnumeration const* pNext = pFast->m_forward.Get();
            if (!pNext)
                return pFast;
            pFast = pNext;
        }
        // Cannot become null, as the hare has already followed this link.
        pSlow = pSlow->m_forward.Get();
        if (pSlow == pFast)
            return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Queries

bool gcEnumeration::IsIndexed() const
{
    gcEnumeration const* pTarget = Resolve();
    return pTarget && (pTarget->m_nEnumFlags & FLAG_INDEXED) != 0;
}

int gcEnumeration::GetSize() const
{
    gcEnumeration const* pTarget = Resolve();
    if (!pTarget)
        return 0;
    // An indexed enumeration's size is its count, even if it also holds entries.
    return (pTarget->m_nEnumFlags & FLAG_INDEXED) ? pTarget->m_nCount : pTarget->m_entries.GetSize();
}

bool gcEnumeration::HasReplicatedEntries() const
{
    gcEnumeration const* pTarget = Resolve();
    return pTarget && (pTarget->m_nEnumFlags & FLAG_REPLICATED_ENTRIES) != 0;
}

// Takes ownership of pEntry: it is deleted when the chain loops or the list refuses it. The key is
// filled in before anything can fail, so on those paths it names this enumeration with a default
// sub-handle. A null pEntry still goes through Add but gets no sub-handle.
void gcEnumeration::AddNew(gcEnumerationEntry* pEntry, gcEnumerationKey* pKey)
{
    pKey->m_handle = cHandleT<gcEnumeration>(this);
    pKey->m_subHandle = cSubHandleT<gcEnumerationEntry>();
    // Resolve answers const for the queries; the chain's end is this
    // enumeration or one its handles name, which may change.
    auto* pTarget = const_cast<gcEnumeration*>(Resolve());
    if (!pTarget || !pTarget->m_entries.Add(pEntry)) {
        delete pEntry;
        return;
    }
    if (!pEntry)
        return;
    // The index is the place in the target's list, while the key's handle names this enumeration;
    // later lookups forward again and arrive at the same list.
    pEntry->m_subHandle.Create(pTarget->m_entries.GetSize() - 1, pTarget->NeedsClearMagic());
    pKey->m_subHandle = pEntry->m_subHandle;
}

gcEnumerationKey gcEnumeration::Get(int nIndex) const
{
    gcEnumerationKey key{cHandleT<gcEnumeration>(this), {}};
    gcEnumeration const* pTarget = Resolve();
    if (!pTarget)
        return key;
    if (pTarget->m_nEnumFlags & FLAG_INDEXED) {
        // The index is not checked against the count: 5 gives 0x00010005 even when the count is 3,
        // and IsValid is what rejects it.
        key.m_subHandle.m_nSubHandle = IndexedWord(nIndex);
    } else if (nIndex >= 0 && nIndex < pTarget->m_entries.GetSize()) {
        if (gcEnumerationEntry const* pEntry = pTarget->m_entries[nIndex])
            key.m_subHandle = pEntry->m_subHandle;
    }
    return key;
}

// Works on this enumeration's own list without forwarding, so callers resolve first. Returns the
// place nOffset away from the key's entry, or -1.
int gcEnumeration::OwnNamedTarget(uint32_t nSubHandle, int nOffset) const
{
    int const nSize = m_entries.GetSize();
    int const nBase = static_cast<int>(nSubHandle & 0xFFFFu);
    int const nTarget = OffsetIndex(nSubHandle, nOffset);
    // nBase is masked to 16 bits and cannot be negative, so only its upper bound is tested.
    if (nTarget < 0 || nTarget >= nSize || nBase >= nSize)
        return -1;
    // The base entry must carry the very word asked for. This keeps a key whose magic no longer
    // fits from reaching whatever now sits at its index. The entry at the target place may still
    // be null, which callers check.
    gcEnumerationEntry const* pBase = m_entries[nBase];
    if (!pBase || pBase->m_subHandle.m_nSubHandle != nSubHandle)
        return -1;
    return nTarget;
}

uint32_t gcEnumeration::OwnSubObjectHandle(uint32_t nSubHandle, int nOffset) const
{
    if (m_nEnumFlags & FLAG_INDEXED) {
        // Only the lower bound is checked here. From index 3, offset 2 gives 0x00010005 whatever
        // the count, and offset -5 gives 0.
        int const nTarget = OffsetIndex(nSubHandle, nOffset);
        return nTarget >= 0 ? IndexedWord(nTarget) : 0;
    }
    int const nTarget = OwnNamedTarget(nSubHandle, nOffset);
    gcEnumerationEntry const* pEntry = nTarget >= 0 ? m_entries[nTarget] : nullptr;
    // Answers the target entry's own word, as its magic can differ from that of the key passed in.
    return pEntry ? pEntry->m_subHandle.m_nSubHandle : 0;
}

gcEnumerationEntry* gcEnumeration::GetSubObject(cSubHandleT<gcEnumerationEntry> subHandle, int nOffset) const
{
    gcEnumeration const* pTarget = Resolve();
    // Indexed enumerations have no entry objects to return, so null here does not prove a key bad;
    // IsValid decides that.
    if (!pTarget || subHandle.m_nSubHandle == 0 || (pTarget->m_nEnumFlags & FLAG_INDEXED))
        return nullptr;
    int const nTarget = pTarget->OwnNamedTarget(subHandle.m_nSubHandle, nOffset);
    return nTarget >= 0 ? pTarget->m_entries[nTarget] : nullptr;
}

bool gcEnumeration::IsValid(cSubHandleT<gcEnumerationEntry> subHandle, int nOffset) const
{
    gcEnumeration const* pTarget = Resolve();
    if (!pTarget || subHandle.m_nSubHandle == 0)
        return false;
    if (pTarget->m_nEnumFlags & FLAG_INDEXED) {
        int const nBase = static_cast<int>(subHandle.m_nSubHandle & 0xFFFFu);
        int const nTarget = OffsetIndex(subHandle.m_nSubHandle, nOffset);
        // Both ends must lie within the count: with a count of 4, index 5 and offset -2 reach 3
        // and are still refused.
        return nBase < pTarget->m_nCount && nTarget >= 0 && nTarget < pTarget->m_nCount;
    }
    int const nTarget = pTarget->OwnNamedTarget(subHandle.m_nSubHandle, nOffset);
    return nTarget >= 0 && pTarget->m_entries[nTarget] != nullptr;
}

gcEnumerationKey gcEnumeration::GetSubObjectHandle(cSubHandleT<gcEnumerationEntry> subHandle, int nOffset) const
{
    gcEnumerationKey key{cHandleT<gcEnumeration>(this), {}};
    // When the chain loops, the key keeps this enumeration's handle and a default sub-handle.
    if (gcEnumeration const* pTarget = Resolve())
        key.m_subHandle.m_nSubHandle = pTarget->OwnSubObjectHandle(subHandle.m_nSubHandle, nOffset);
    return key;
}

bool gcEnumeration::IsEntryReplicated(int nIndex) const
{
    gcEnumeration const* pTarget = Resolve();
    if (!pTarget)
        return false;
    // Numbers have no flags of their own, so one flag speaks for all of them and nIndex is not
    // examined.
    if (pTarget->m_nEnumFlags & FLAG_INDEXED)
        return (pTarget->m_nEnumFlags & FLAG_REPLICATED_ENTRIES) != 0;
    if (nIndex < 0 || nIndex >= pTarget->m_entries.GetSize())
        return false;
    gcEnumerationEntry const* pEntry = pTarget->m_entries[nIndex];
    return pEntry && pEntry->GetFlag(gcEnumerationEntry::FLAG_REPLICATED);
}

void gcEnumeration::GetEntryName(int nIndex, char* pBuffer) const
{
    gcEnumeration const* pTarget = Resolve();
    if (!pTarget)
        return;
    // The number is written without a range check, and pBuffer must hold at least 12 bytes.
    if (pTarget->m_nEnumFlags & FLAG_INDEXED) {
        // "-2147483648" and the terminator.
        std::snprintf(pBuffer, 12, "%i", nIndex);
        return;
    }
    // Leaves pBuffer untouched, as a looping chain does above, so the caller must put a terminated
    // string there beforehand.
    if (nIndex < 0 || nIndex >= pTarget->m_entries.GetSize())
        return;
    if (gcEnumerationEntry const* pEntry = pTarget->m_entries[nIndex])
        pEntry->GetName(pBuffer);
    else
        std::strcpy(pBuffer, "<none>");
}

bool gcEnumeration::IsValidKey(gcEnumerationKey const& key)
{
    gcEnumeration const* pEnumeration = key.Get();
    return pEnumeration && pEnumeration->IsValid(key.m_subHandle, 0);
}

void gcEnumeration::NormaliseReadKey(gcEnumerationKey& key)
{
    gcEnumeration const* pEnumeration = key.Get();
    // Keeps the top bit and the index and sets the magic between them to 1: 0x80050003 becomes
    // 0x80010003. Named lookups compare whole words, so the magic matters. A key whose enumeration
    // is not found stays as read.
    if (pEnumeration && pEnumeration->NeedsClearMagic())
        key.m_subHandle.m_nSubHandle = (key.m_subHandle.m_nSubHandle & 0x8000FFFFu) | 0x00010000u;
}
