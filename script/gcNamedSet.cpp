/*
 * Keeps an array of values in step with the entries of an enumeration, so that element i belongs
 * to entry i. The base part stores and follows the enumeration, and the template adds the values
 * for each element type. Reading runs in a fixed order: the enumeration, the stored values, then
 * Reset, which fits the array to the enumeration's present size.
 */
#include "script/gcNamedSet.h"

#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"

#include <cstring>

namespace {
constexpr unsigned int kVersion = 1;
} // namespace

C_TYPE_DEFINE(gcNamedSet, cBase, .m_nTypeId = 173);
C_TYPE_DEFINE(gcFloatSet, gcNamedSet, .m_nTypeId = 174);
C_TYPE_DEFINE(gcBoolSet, gcNamedSet, .m_nTypeId = 175);
C_TYPE_DEFINE(gcStringSet, gcNamedSet, .m_nTypeId = 493);

void gcNamedSet::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock& block) { m_enumeration.Write(block); });
}

bool gcNamedSet::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        m_enumeration = cHandleT<gcEnumeration>();
        m_enumeration.Read(block, cMemPool::GetPoolFromPtrOrFallback(this));
        return true;
    });
}

void gcNamedSet::Reset(cMemPool*, bool)
{
    // An enumeration whose load failed keeps no entries worth following:
    // the set keeps its values until a good one is read.
    gcEnumeration const* pEnumeration = m_enumeration.Get();
    // With 3 stored values and 5 entries, values 0 to 2 stay and 3 and 4 get the default; with 2
    // entries the third value is dropped.
    if (pEnumeration && !(pEnumeration->GetFlags() & cObject::FLAG_NOT_LOADED))
        SetSize(pEnumeration->GetSize());
}

void gcNamedSet::GetName(char* pBuffer) const { std::strcpy(pBuffer, gcEnumerationName(m_enumeration)); }

void gcNamedSet::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                 unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_enumeration.Get(), pVisitor, pData, nFlags);
}

template <class T>
void gcNamedSetOf<T>::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock& block) {
        gcNamedSet::Write(file);
        m_values.Write(block);
    });
}

template <class T>
bool gcNamedSetOf<T>::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        if (!gcNamedSet::Read(file, pPool))
            return false;
        // The array refuses a count its block cannot hold or its pool
        // cannot store, failing the file.
        uint32_t const nFailures = file.GetFailureCount();
        // The array's Read returns no result, so the file's failure counter is compared around it:
        // 2 before and 2 after is success, 3 after is a failure. Failures from earlier in the file
        // therefore don't count against this set.
        m_values.Read(block);
        return file.GetFailureCount() == nFailures;
    });
    // Runs only after a good read, since it needs both the new enumeration and the stored values
    // in place.
    if (bRead)
        Reset(pPool, false);
    return bRead;
}

template <class T>
void gcNamedSetOf<T>::AssignCopy(cBase const* pSource)
{
    // The types must match exactly because the cast below relies on the same T: a gcBoolSet given
    // a gcFloatSet stays unchanged.
    if (!pSource || pSource == this || pSource->GetType() != GetType())
        return;
    auto const* pSet = static_cast<gcNamedSetOf const*>(pSource);
    m_enumeration = pSet->m_enumeration;
    m_values = pSet->m_values;
}

// The template's member bodies exist only here, so a set with another element type needs its own
// line, placed after those bodies.
template class gcNamedSetOf<bool>;
template class gcNamedSetOf<float>;
template class gcNamedSetOf<gcStringKey>;
