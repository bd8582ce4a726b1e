/*
 * Finds one string of a string table at the moment a script or data value asks for it, and hands
 * out its text or its key. A gcStringTableValue passes the request to its embedded
 * gcDesiredString, which evaluates the offset and then goes through the accessor if it has one,
 * else through the key source m_source. Either way ends in a gcString pointer or null, and the
 * callers turn null into an empty result. Saved data nests the same way, value around reference
 * around key source, with ReadHandle taking in the older inline form.
 */
#include "script/gcDesiredString.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "script/gcExpression.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kSourceVersion = 1;
constexpr unsigned int kReferenceVersion = 1;
constexpr unsigned int kValueVersion = 3;
// The oldest value block read; before version 3 the reference is inline.
constexpr unsigned int kOldestValueVersion = 2;

// The string at position nOffset of a table, or null outside it.
gcString* StringAt(gcStringTable const* pTable, int nOffset)
{
    // Offsets come from script arithmetic, so both ends are tested: in a table of 3 strings, 0 to
    // 2 are looked up, while -1 and 3 give null.
    if (!pTable || nOffset < 0 || nOffset >= pTable->m_strings.GetSize())
        return nullptr;
    return pTable->m_strings[nOffset];
}

} // namespace

C_TYPE_DEFINE(gcDesiredString, gcDesiredObject, .m_nTypeId = 533);
C_TYPE_DEFINE(gcStringTableValue, gcStringValue, .m_nTypeId = 379);

void gcAppendStringKeyText(char* pBuffer, gcStringKey const& key, bool bDetail)
{
    // Built whole first, so the append cuts the name as one text.
    char name[gcExpression::s_nTextCapacity] = "";
    // The handle's name is copied before the table is looked up, so it still appears when the
    // table does not resolve.
    cStrCopy(name, key.m_handle.GetName(), gcExpression::s_nTextCapacity);
    if (gcStringTable const* pTable = key.Get()) {
        if (gcString const* pString = pTable->GetSubObject(key.m_subHandle, 0)) {
            char stringName[80] = "";
            pString->GetName(stringName);
            cStrAppend(name, gcExpression::s_nTextCapacity, ".%s", stringName);
        } else if (bDetail) {
            cStrAppend(name, gcExpression::s_nTextCapacity, "%s",
                       key.m_subHandle.m_nSubHandle == 0 ? ".<none>" : ".???");
        }
    }
    gcExpression::AppendText(pBuffer, name);
}

// ---------------------------------------------------------------------------
// Key sources

gcString* gcDesiredStringHelper::GetString(int nOffset, bool) const
{
    // Null outside a running script, the fixed key included.
    cBase* pObject = gcDesiredObjectHelper::GetDesiredObject(static_cast<gcPrimary>(m_nPrimary), m_key.m_handle);
    if (!pObject)
        return nullptr;
    // Here the offset counts on from the keyed string, while in StringAt it counts from the start
    // of the table. Offset 2 gives the string two places after the key in the one case, and
    // position 2 in the other.
    if (m_nPrimary == gcDesiredObjectHelper::PrimaryHandle) {
        auto const* pTable = dcast<gcStringTable const*>(pObject);
        return pTable ? pTable->GetSubObject(m_key.m_subHandle, nOffset) : nullptr;
    }
    if (auto* pString = dcast<gcString*>(pObject))
        return pString;
    // An object that is neither a string nor a table makes the cast null, and StringAt answers
    // null for that.
    return StringAt(dcast<gcStringTable const*>(pObject), nOffset);
}

void gcDesiredStringHelper::Write(cWriteBlock& outer) const
{
    cWriteBlock block(outer.GetFile(), kSourceVersion);
    block.Write(static_cast<int>(m_nPrimary));
    m_key.Write(block);
}

void gcDesiredStringHelper::Read(cReadBlock& outer, cMemPool* pPool)
{
    cReadBlock block(outer.GetFile(), kSourceVersion, true);
    int nPrimary = 0;
    block.Read(nPrimary);
    m_nPrimary = nPrimary;
    // The key is cleared first, so nothing of a former key can remain where the read stores
    // nothing.
    m_key = gcStringKey();
    m_key.Read(block, pPool);
}

void gcDesiredStringHelper::GetText(char* pBuffer) const
{
    if (m_nPrimary != gcDesiredObjectHelper::PrimaryHandle)
        gcExpression::AppendText(pBuffer, "???");
    else
        gcAppendStringKeyText(pBuffer, m_key, false);
}

// ---------------------------------------------------------------------------
// References

gcDesiredString& gcDesiredString::operator=(gcDesiredString const& source)
{
    // The accessor and the offset are replaced by copies of the source's, so a source that is also
    // the target is left alone.
    if (&source != this) {
        gcDesiredObject::operator=(source);
        m_source = source.m_source;
        m_offset = source.m_offset;
    }
    return *this;
}

void gcDesiredString::Write(cFile& file) const
{
    // Read takes the key source and the offset in this same order; changing one side alone would
    // misread saved data.
    gcWriteNested<gcDesiredObject>(*this, file, kReferenceVersion, [&](cWriteBlock& block) {
        m_source.Write(block);
        m_offset.Write(block);
    });
}

bool gcDesiredString::Read(cFile& file, cMemPool* pPool)
{
    // The lambda passes no result out of the two reads inside it, so their failures are found by
    // comparing the file's failure count before and after. If it goes from 2 to 3, the result is
    // false even when bRead is true.
    uint32_t const nFailures = file.GetFailureCount();
    bool const bRead = gcReadNested<gcDesiredObject>(*this, file, pPool, kReferenceVersion, [&](cReadBlock& block) {
        // The key's handle is read with the pool that owns this reference; pPool goes only to
        // gcReadNested.
        m_source.Read(block, gcOwningPool(this));
        m_offset.Read(block);
    });
    return bRead && file.GetFailureCount() == nFailures;
}

bool gcDesiredString::ReadHandle(cReadBlock& owner, unsigned int nMinVersion)
{
    cFile& file = owner.GetFile();
    // gcStringTableValue passes 3 as nMinVersion, so a version 3 value goes to Read and a version
    // 2 value falls through to the inline form.
    if (owner.GetVersion() >= nMinVersion)
        return Read(file, gcOwningPool(this));
    uint32_t const nFailures = file.GetFailureCount();
    // The inline form stores no primary. Without this line a former one could stay in force, and
    // GetString would then ignore the key read below.
    m_source.m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
    m_source.m_key = gcStringKey();
    m_source.m_key.Read(owner, gcOwningPool(this));
    m_offset.Read(owner);
    return file.GetFailureCount() == nFailures;
}

void gcDesiredString::AssignCopy(cBase const* pSource)
{
    // A source of another class, for which the cast gives null, leaves this reference unchanged.
    if (auto const* pReference = dcast<gcDesiredString const*>(pSource))
        *this = *pReference;
}

void gcDesiredString::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    gcDesiredObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    VisitHandle(nMask, m_source.m_key.m_handle, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_offset.Get(), pVisitor, pData, nFlags);
}

gcString* gcDesiredString::Get(bool bValidate) const
{
    // The offset first: it may run script code that changes what the rest
    // resolves to.
    gcValue const* pOffset = m_offset.Get();
    // Truncation turns 2.9 into 2 and -0.5 into 0. An offset of 0 means the keyed string itself
    // for a fixed key, or the first string of a table.
    int const nOffset = pOffset ? cTruncSatNaNMin<int>(pOffset->Evaluate()) : 0;
    // An accessor takes precedence over m_source. The static_cast relies on the accessor returning
    // only objects of the type it is asked for; a null result passes through the cast, and
    // StringAt answers null.
    if (gcObjectRelationship const* pRelationship = m_pRelationship.Get())
        return StringAt(static_cast<gcStringTable const*>(pRelationship->Get(bValidate, gcStringTable::Type())),
                        nOffset);
    return m_source.GetString(nOffset, bValidate);
}

void gcDesiredString::GetText(char* pBuffer) const
{
    if (!m_pRelationship.Get())
        m_source.GetText(pBuffer);
    if (gcValue const* pOffset = m_offset.Get()) {
        gcExpression::AppendText(pBuffer, " + ");
        pOffset->GetTextRecursive(pBuffer);
    }
}

// ---------------------------------------------------------------------------
// The string-table value

void gcStringTableValue::Write(cFile& file) const
{
    // The reference opens a nested block of its own in the file, so the lambda has no use for the
    // block it is given.
    gcWriteNested<gcStringValue>(*this, file, kValueVersion, [&](cWriteBlock&) { m_string.Write(file); });
}

bool gcStringTableValue::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kValueVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The tests run left to right, so the base value is read only once the version is known to be
    // 2 or 3. On failure the rest of the block is skipped, so that the caller can go on with what
    // follows it.
    if (nVersion < kOldestValueVersion || nVersion > kValueVersion || !gcStringValue::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    if (!m_string.ReadHandle(block, kValueVersion)) {
        block.Skip();
        return false;
    }
    return true;
}

void gcStringTableValue::GetName(char* pBuffer) const { m_string.GetName(pBuffer); }

void gcStringTableValue::AssignCopy(cBase const* pSource)
{
    if (auto const* pValue = dcast<gcStringTableValue const*>(pSource))
        m_string = pValue->m_string;
}

void gcStringTableValue::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    gcStringValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The embedded reference is walked with this value as the referring object, not pFrom, since
    // this value is what holds it.
    m_string.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

void gcStringTableValue::Get(char16_t* pBuffer, int nCapacity) const
{
    // Without room for even the terminator the buffer is left untouched.
    if (nCapacity <= 0)
        return;
    gcString const* pString = m_string.Get(true);
    cStrCopy(pBuffer, pString ? pString->GetText() : nullptr, nCapacity);
}

void gcStringTableValue::Get(gcStringKey* pEntry) const
{
    gcString const* pString = m_string.Get(true);
    if (!pString) {
        *pEntry = gcStringKey();
        return;
    }
    // The key is built from the string that was found, not from the stored key. A fixed key with
    // offset 2 therefore gives the key of the string two places on, and a string carried by the
    // event gives its own.
    auto const* pTable = dcast<gcStringTable const*>(pString->GetOwner());
    *pEntry = gcStringKey{cHandleT<gcStringTable>(pTable), pString->GetHandle()};
}
