/*
 * Saves, loads, copies and walks the single member an accessor adds to its base, the relation
 * reference; derived classes do the finding and storing of the related object. Write and Read
 * share kVersion, so changing it makes blocks already written unreadable.
 */
#include "entity/gcObjectRelationship.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"

namespace {

constexpr unsigned int kVersion = 2;

} // namespace

C_TYPE_DEFINE(gcObjectRelationship, cBase, .m_nTypeId = 305);

// The cBase part is not assigned, so the target keeps its own owner.
gcObjectRelationship& gcObjectRelationship::operator=(gcObjectRelationship const& source)
{
    if (&source != this)
        m_relation = source.m_relation;
    return *this;
}

void gcObjectRelationship::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { m_relation.Write(file); });
}

bool gcObjectRelationship::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock& block) { return m_relation.Read(block); });
}

void gcObjectRelationship::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                           void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_relation, pVisitor, pData, nFlags);
}
