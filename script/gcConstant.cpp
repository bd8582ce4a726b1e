/*
 * Registers four object types and gives them their storage, copying and reference visiting. Three
 * of them hold a single number and share one template's code; the fourth holds an event. Writing
 * opens a versioned block, puts cObject's part first and the type's own content after it, and
 * reading must take them back in that order.
 */
#include "script/gcConstant.h"

#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"

C_TYPE_DEFINE(gcConstant, cObject, .m_nTypeId = 123, .m_pDataDir = "Constants", .m_pFileExt = "k", .m_nFlags = 5);
C_TYPE_DEFINE(gcVariable, cObject, .m_nTypeId = 121, .m_pDataDir = "Variables", .m_pFileExt = "kv", .m_nFlags = 4);
C_TYPE_DEFINE(gcExternalVariable, cObject, .m_nTypeId = 357, .m_pDataDir = "External Variables", .m_pFileExt = "ekv",
              .m_nFlags = 1);
C_TYPE_DEFINE(gcFunction, cObject, .m_nTypeId = 116, .m_pDataDir = "Functions", .m_pFileExt = "fn", .m_nFlags = 5);

namespace {

constexpr unsigned int kNumberVersion = 1;
constexpr unsigned int kFunctionVersion = 1;

} // namespace

template <class Self>
void gcNamedNumberT<Self>::Write(cFile& file) const
{
    cWriteBlock block(file, kNumberVersion);
    cObject::Write(file);
    block.Write(m_fValue);
}

template <class Self>
bool gcNamedNumberT<Self>::Read(cFile& file, cMemPool* pPool)
{
    // The value is taken only from a block that reads whole.
    return eReadNestedBlock(file, kNumberVersion, [&](cReadBlock& block) {
        // A failed base read returns before m_fValue is touched, so the number held before stays.
        if (!cObject::Read(file, pPool))
            return false;
        block.Read(m_fValue);
        return true;
    });
}

template <class Self>
void gcNamedNumberT<Self>::AssignCopy(cBase const* pSource)
{
    // When the cast gives null nothing is copied, the base part included.
    if (auto const* p = dcast<Self const*>(pSource)) {
        cObject::operator=(*p);
        m_fValue = p->GetValue();
    }
}

// The template's members are defined in this source file, so a further number class needs its own
// instantiation here to link.
template class gcNamedNumberT<gcConstant>;
template class gcNamedNumberT<gcVariable>;
template class gcNamedNumberT<gcExternalVariable>;

void gcFunction::Write(cFile& file) const
{
    cWriteBlock block(file, kFunctionVersion);
    cObject::Write(file);
    m_event.Write(file);
}

bool gcFunction::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kFunctionVersion, [&](cReadBlock&) {
        if (!cObject::Read(file, pPool))
            return false;
        // The event gets the pool looked up from this function's own address; pPool goes only to
        // the base.
        m_event.Read(file, cMemPool::GetPoolFromPtrOrFallback(this));
        return true;
    });
}

void gcFunction::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcFunction const*>(pSource)) {
        cObject::operator=(*p);
        m_event = p->m_event;
    }
}

void gcFunction::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                 unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The event's references are reported with this function as their holder, while the base
    // passes on pFrom.
    m_event.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}
