/*
 * Works out which enumeration entry a script means. A key source yields a key, either fixed or
 * taken from the running event, and can replace it by the first or last entry of its enumeration.
 * The reference then moves that key by an optional offset value, evaluated on each call. The entry
 * value turns the resulting key into a number for expressions. Reading also accepts older
 * reference blocks, in which the source is stored inline.
 */
#include "script/gcDesiredEnumerationEntry.h"

#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "script/gcEvent.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned int kSourceVersion = 1;
constexpr unsigned int kReferenceVersion = 5;
// The oldest reference block read; before version 5 the key source is
// inline.
constexpr unsigned int kOldestReferenceVersion = 3;
constexpr unsigned int kValueVersion = 1;

} // namespace

C_TYPE_DEFINE(gcDesiredEnumerationEntry, cBase, .m_nTypeId = 421);
C_TYPE_DEFINE(gcValEnumerationEntry, gcValue, .m_nTypeId = 341);

// ---------------------------------------------------------------------------
// Key sources

void gcDesiredEnumerationEntryHelper::Get(gcEnumerationKey* pKey) const
{
    *pKey = gcEnumerationKey();
    gcEventStackData const* pData = gcEvent::GetCurStackData();
    gcEventParams const* pParams = gcEvent::GetCurParams();
    cBase* pObject = nullptr;
    // A fixed key needs no running event; the other kinds leave the key empty when their part of
    // the frame is absent.
    if (m_nKind == KIND_FIXED) {
        *pKey = m_key;
    } else if (m_nKind == KIND_STACK_KEY_1 || m_nKind == KIND_STACK_KEY_2) {
        if (pData)
            *pKey = pData->m_enumParams[m_nKind - KIND_STACK_KEY_1];
    } else if (m_nKind == KIND_INITIATOR) {
        pObject = pParams ? pParams->m_pInitiator : nullptr;
    } else if (m_nKind >= KIND_PARTICIPANT_1 && m_nKind < KIND_TEMP_OBJECT_1) {
        // The participant kinds are taken to fill the range right up to KIND_TEMP_OBJECT_1, so a
        // kind inserted between them would be used as a participant index.
        pObject = pParams ? pParams->m_pParticipants[m_nKind - KIND_PARTICIPANT_1] : nullptr;
    } else if (m_nKind >= KIND_TEMP_OBJECT_1 && m_nKind <= KIND_TEMP_OBJECT_5) {
        pObject = pData ? pData->m_pTempObjects[m_nKind - KIND_TEMP_OBJECT_1] : nullptr;
    }
    // An event object contributes only when it is an enumeration, and then the key names the
    // enumeration without an entry. The selector below can still pick one.
    if (auto const* pEnumeration = dcast<gcEnumeration const*>(pObject))
        *pKey = gcEnumerationKey{cHandleT<gcEnumeration>(pEnumeration), {}};

    if (m_nSelector == SELECT_KEY)
        return;
    // Any selector other than SELECT_KEY and SELECT_FIRST takes the last entry: with five entries
    // that is index 4. Only the enumeration of the key found so far is used; its entry is dropped.
    if (gcEnumeration const* pEnumeration = pKey->Get())
        *pKey = pEnumeration->Get(m_nSelector == SELECT_FIRST ? 0 : pEnumeration->GetSize() - 1);
}

void gcDesiredEnumerationEntryHelper::Write(cWriteBlock& outer) const
{
    cWriteBlock block(outer.GetFile(), kSourceVersion);
    block.Write(static_cast<char>(m_nKind));
    block.Write(static_cast<char>(m_nSelector));
    m_key.Write(block);
}

void gcDesiredEnumerationEntryHelper::ReadHandle(cReadBlock& block, unsigned int nMinVersion)
{
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    // From nMinVersion on, the source has its own nested block with two single bytes and the key.
    // Earlier blocks hold a 32-bit kind and the key directly in the reference block.
    if (block.GetVersion() >= nMinVersion) {
        cReadBlock source(block.GetFile(), kSourceVersion, true);
        char nKind = 0, nSelector = 0;
        source.Read(nKind);
        source.Read(nSelector);
        m_nKind = static_cast<int8_t>(nKind);
        m_nSelector = static_cast<int8_t>(nSelector);
        m_key.Read(source, pPool);
    } else {
        unsigned int nKind = 0;
        block.Read(nKind);
        // Only the low byte is kept, so a stored 0x00000102 becomes kind 2.
        m_nKind = static_cast<int8_t>(nKind & 0xFF);
        // The inline layout has no selector, so it is set here rather than left at its previous
        // value.
        m_nSelector = SELECT_KEY;
        m_key.Read(block, pPool);
    }
    gcEnumeration::NormaliseReadKey(m_key);
}

void gcDesiredEnumerationEntryHelper::GetText(char* pBuffer, bool bAnyForNone) const
{
    if (m_nKind != KIND_FIXED) {
        gcExpression::AppendText(pBuffer, m_nSelector != SELECT_KEY ? "???.???" : "???");
        return;
    }
    if (m_nSelector == SELECT_KEY) {
        gcAppendKeyText(pBuffer, m_key, bAnyForNone ? "<any>" : "<none>");
        return;
    }
    gcExpression::AppendText(pBuffer, gcEnumerationName(m_key.m_handle));
    gcExpression::AppendText(pBuffer, ".???");
}

// ---------------------------------------------------------------------------
// References

gcDesiredEnumerationEntry& gcDesiredEnumerationEntry::operator=(gcDesiredEnumerationEntry const& source)
{
    if (&source != this) {
        m_source = source.m_source;
        m_offset = source.m_offset;
    }
    return *this;
}

void gcDesiredEnumerationEntry::Write(cFile& file) const
{
    cWriteBlock block(file, kReferenceVersion);
    m_source.Write(block);
    m_offset.Write(block);
}

// The pool argument is ignored: the source resolves its handles in the pool found from its own
// address.
bool gcDesiredEnumerationEntry::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, kReferenceVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < kOldestReferenceVersion || nVersion > kReferenceVersion) {
        block.Skip();
        return false;
    }
    // The reads below report no result here, so a failure shows only as a rise in the file's
    // count. Comparing with the count on entry keeps earlier failures in the same file from
    // counting against this block.
    uint32_t const nFailures = file.GetFailureCount();
    m_source.ReadHandle(block, kReferenceVersion);
    m_offset.Read(block);
    return file.GetFailureCount() == nFailures;
}

bool gcDesiredEnumerationEntry::Read(cReadBlock& owner)
{
    return Read(owner.GetFile(), cMemPool::GetPoolFromPtrOrFallback(this));
}

void gcDesiredEnumerationEntry::AssignCopy(cBase const* pSource)
{
    if (auto const* pReference = dcast<gcDesiredEnumerationEntry const*>(pSource))
        *this = *pReference;
}

void gcDesiredEnumerationEntry::VisitReferences(unsigned int nMask, cBase* pFrom,
                                                void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                                unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The stored key's enumeration is reported even when the source kind takes its key from the
    // event.
    cVisitReference(nMask, this, m_source.m_key.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_offset.Get(), pVisitor, pData, nFlags);
}

void gcDesiredEnumerationEntry::Get(gcEnumerationKey* pKey) const
{
    // Without a source the offset is not evaluated at all, and the result is the empty key.
    if (m_source.m_nKind == gcDesiredEnumerationEntryHelper::KIND_NONE) {
        *pKey = gcEnumerationKey();
        return;
    }
    m_source.Get(pKey);
    gcValue const* pOffset = m_offset.Get();
    if (!pOffset)
        return;
    int const nOffset = cTruncSatNaNMin<int>(pOffset->Evaluate());
    // The enumeration itself applies the offset, starting from the current entry. With no live
    // enumeration there is nothing to count in, so the key becomes empty instead of staying
    // unshifted.
    gcEnumeration const* pEnumeration = pKey->Get();
    *pKey = pEnumeration ? pEnumeration->GetSubObjectHandle(pKey->m_subHandle, nOffset) : gcEnumerationKey();
}

void gcDesiredEnumerationEntry::GetText(char* pBuffer, bool bAnyForNone) const
{
    m_source.GetText(pBuffer, bAnyForNone);
    // A fixed key whose text is K with an offset whose text is V reads "K + V".
    if (gcValue const* pOffset = m_offset.Get()) {
        gcExpression::AppendText(pBuffer, " + ");
        pOffset->GetTextRecursive(pBuffer);
    }
}

bool gcDesiredEnumerationEntry::GetTextEx(char* pBuffer, bool bSeparator, bool bPrefix) const
{
    if (m_source.m_nKind == gcDesiredEnumerationEntryHelper::KIND_NONE)
        return false;
    // Only a plain fixed key can be known in advance to name nothing. Its offset is then left out
    // too, since the function returns before writing.
    if (m_source.m_nKind == gcDesiredEnumerationEntryHelper::KIND_FIXED &&
        m_source.m_nSelector == gcDesiredEnumerationEntryHelper::SELECT_KEY &&
        !gcEnumeration::IsValidKey(m_source.m_key))
        return false;
    // The separator and prefix come after the tests above, so a false result leaves the buffer
    // unchanged. With both flags and key text K, the output is ", Enum=K".
    if (bSeparator)
        gcExpression::AppendText(pBuffer, ", ");
    if (bPrefix)
        gcExpression::AppendText(pBuffer, "Enum=");
    GetText(pBuffer, false);
    return true;
}

// ---------------------------------------------------------------------------
// The entry value

void gcValEnumerationEntry::Write(cFile& file) const
{
    eWriteNestedBlock(file, kValueVersion, [&](cWriteBlock&) {
        gcValue::Write(file);
        m_entry.Write(file);
    });
}

bool gcValEnumerationEntry::Read(cFile& file, cMemPool* pPool)
{
    // The entry is read only when the base part succeeded, and either failure makes the whole read
    // fail.
    return eReadNestedBlock(file, kValueVersion,
                            [&](cReadBlock&) { return gcValue::Read(file, pPool) && m_entry.Read(file, pPool); });
}

void gcValEnumerationEntry::AssignCopy(cBase const* pSource)
{
    if (auto const* pValue = dcast<gcValEnumerationEntry const*>(pSource))
        m_entry = pValue->m_entry;
}

void gcValEnumerationEntry::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                            void* pData, unsigned int nFlags)
{
    gcValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_entry.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcValEnumerationEntry::Evaluate() const
{
    gcEnumerationKey key;
    m_entry.Get(&key);
    // Valid keys give 0 to 65535, so -1 cannot be mistaken for an entry.
    if (!gcEnumeration::IsValidKey(key))
        return -1.0f;
    // The entry number is the low 16 bits of the sub-handle: 0x00030005 gives 5.
    return static_cast<float>(key.m_subHandle.m_nSubHandle & 0xFFFFu);
}

void gcValEnumerationEntry::GetText(char* pBuffer) const { m_entry.GetText(pBuffer, false); }
