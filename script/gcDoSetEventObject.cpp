/*
 * Three statements that store a value in the running script's stack data: an enumeration key, an
 * object, or an object picked from a list by index. Each Evaluate resolves its value through a
 * stored reference and writes it to the slot m_nSlot names, if the frame has that slot. The two
 * object statements share TempObjectSlot for this check; the key statement makes its own against
 * kKeySlots. Slots come from files unchecked, so the range is tested at each run and not at load.
 */
#include "script/gcDoSetEventObject.h"

#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "script/gcEvent.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kEnumParamVersion = 2;
// Version 1 of the key statement has no slot.
constexpr unsigned int kEnumParamFirstVersion = 1;
constexpr unsigned int kObjectVersion = 4;
constexpr unsigned int kObjectArrayVersion = 1;

// These bound the indexes into m_enumParams and m_pTempObjects of the stack data, so neither may
// exceed the size of its array.
constexpr int kKeySlots = 2;
constexpr int kObjectSlots = 5;
// The slot name every text shows.
constexpr char const* kSlotText = "???";

// The running frame's temporary object slot nSlot, null when no script runs
// or the frame has no such slot.
cBase** TempObjectSlot(int32_t nSlot)
{
    // Slots 0 to 4 give an address inside the current frame's data, while -1 and 5 give null. The
    // address is for immediate use, since it belongs to that frame.
    gcEventStackData* pData = gcEvent::GetCurStackData();
    return pData && nSlot >= 0 && nSlot < kObjectSlots ? &pData->m_pTempObjects[nSlot] : nullptr;
}

} // namespace

C_TYPE_DEFINE(gcDoSetEventEnumParam, gcAction, .m_nTypeId = 340);
C_TYPE_DEFINE(gcDoSetEventObject, gcAction, .m_nTypeId = 246);
C_TYPE_DEFINE(gcDoSetEventObjectArray, gcAction, .m_nTypeId = 509);

// ---------------------------------------------------------------------------
// Keys

void gcDoSetEventEnumParam::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kEnumParamVersion, [&](cWriteBlock& block) {
        // The entry comes before the slot here, while both object statements write the slot first.
        // Read depends on this order.
        m_entry.Write(file);
        block.Write(static_cast<int>(m_nSlot));
    });
}

bool gcDoSetEventEnumParam::Read(cFile& file, cMemPool* pPool)
{
    // The block is opened here directly because two versions are accepted; the other two
    // statements take one version through gcReadNested.
    cReadBlock block(file, kEnumParamVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < kEnumParamFirstVersion || nVersion > kEnumParamVersion || !gcAction::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    bool const bEntry = m_entry.Read(block);
    // A version 1 block ends after the entry, so m_nSlot keeps the value it had before the read.
    if (nVersion >= kEnumParamVersion) {
        int nSlot = 0;
        block.Read(nSlot);
        m_nSlot = nSlot;
    }
    return bEntry;
}

void gcDoSetEventEnumParam::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoSetEventEnumParam const*>(pSource);
    gcAction::operator=(*p);
    m_entry = p->m_entry;
    m_nSlot = p->m_nSlot;
}

void gcDoSetEventEnumParam::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                            void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The entry is a direct member, so its own references are visited with this statement as their
    // source.
    m_entry.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcDoSetEventEnumParam::Evaluate() const
{
    gcEventStackData* pData = gcEvent::GetCurStackData();
    // Without a running script the entry is not even resolved, and the result is still 1.0.
    if (!pData)
        return 1.0f;
    gcEnumerationKey key;
    m_entry.Get(&key);
    // A slot other than 0 or 1 drops the key without changing the result, so the return value does
    // not tell whether anything was stored.
    if (m_nSlot >= 0 && m_nSlot < kKeySlots)
        pData->m_enumParams[m_nSlot] = key;
    return 1.0f;
}

void gcDoSetEventEnumParam::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "%s = ", kSlotText);
    m_entry.GetText(pBuffer, false);
}

// ---------------------------------------------------------------------------
// One object

void gcDoSetEventObject::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kObjectVersion, [&](cWriteBlock& block) {
        block.Write(static_cast<int>(m_nSlot));
        m_pObject.Write(block);
    });
}

bool gcDoSetEventObject::Read(cFile& file, cMemPool* pPool)
{
    // Carries the object's result out of the lambda; it starts true so that a block refused
    // earlier is reported through bRead alone.
    bool bObject = true;
    bool const bRead = gcReadNested<gcAction>(*this, file, pPool, kObjectVersion, [&](cReadBlock& block) {
        int nSlot = 0;
        block.Read(nSlot);
        m_nSlot = nSlot;
        bObject = m_pObject.Read(block, gcOwningPool(this));
    });
    return bRead && bObject;
}

void gcDoSetEventObject::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoSetEventObject const*>(pSource);
    gcAction::operator=(*p);
    m_nSlot = p->m_nSlot;
    m_pObject = p->m_pObject;
}

void gcDoSetEventObject::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pObject.Get(), pVisitor, pData, nFlags);
}

float gcDoSetEventObject::Evaluate() const
{
    gcDesiredObject const* pReference = m_pObject.Get();
    // A missing reference gives null, which is then stored: the statement clears the slot instead
    // of leaving the previous object there.
    cBase* pObject = pReference ? pReference->GetObject(false) : nullptr;
    if (cBase** ppSlot = TempObjectSlot(m_nSlot))
        *ppSlot = pObject;
    return 1.0f;
}

void gcDoSetEventObject::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "%s = ", kSlotText);
    if (gcDesiredObject const* pReference = m_pObject.Get())
        pReference->GetName(pBuffer);
    else
        AppendText(pBuffer, "<empty>");
}

// ---------------------------------------------------------------------------
// One object of a list

void gcDoSetEventObjectArray::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kObjectArrayVersion, [&](cWriteBlock& block) {
        block.Write(static_cast<int>(m_nSlot));
        m_objects.Write(block);
        m_index.Write(block);
    });
}

bool gcDoSetEventObjectArray::Read(cFile& file, cMemPool* pPool)
{
    bool bObjects = true;
    bool const bRead = gcReadNested<gcAction>(*this, file, pPool, kObjectArrayVersion, [&](cReadBlock& block) {
        int nSlot = 0;
        block.Read(nSlot);
        m_nSlot = nSlot;
        // Only the list's result counts towards the return value; the index is read after it
        // whatever that result is.
        bObjects = m_objects.Read(block);
        m_index.Read(block);
    });
    return bRead && bObjects;
}

void gcDoSetEventObjectArray::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoSetEventObjectArray const*>(pSource);
    gcAction::operator=(*p);
    m_nSlot = p->m_nSlot;
    m_objects = p->m_objects;
    m_index = p->m_index;
}

void gcDoSetEventObjectArray::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                              void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // A list position may be empty, and its null is passed on to cVisitReference like any other
    // entry.
    for (int i = 0; i < m_objects.GetSize(); ++i)
        cVisitReference(nMask, this, m_objects[i], pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_index.Get(), pVisitor, pData, nFlags);
}

float gcDoSetEventObjectArray::Evaluate() const
{
    // The fraction is dropped, so 2.9 picks position 2 and -0.5 picks position 0. NaN becomes the
    // lowest int and fails the range test below.
    int const nIndex = cTruncSatNaNMin<int>(m_index.Evaluate());
    // An index outside the list returns 0.0 and leaves the slot as it was. An empty position
    // inside the list differs: it stores null and returns 1.0.
    if (nIndex < 0 || nIndex >= m_objects.GetSize())
        return 0.0f;
    gcDesiredObject const* pReference = m_objects[nIndex];
    cBase* pObject = pReference ? pReference->GetObject(false) : nullptr;
    if (cBase** ppSlot = TempObjectSlot(m_nSlot))
        *ppSlot = pObject;
    return 1.0f;
}

void gcDoSetEventObjectArray::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "%s = ObjectArray[", kSlotText);
    m_index.GetText(pBuffer);
    AppendText(pBuffer, "]");
}
