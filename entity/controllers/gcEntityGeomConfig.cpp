/*
 * Saves, loads, names, copies and walks the record that places one geometry template on a node of
 * an entity's model. Write and Read must keep the same field order, since the block holds bare
 * values without tags. The geometry template is the one object the record refers to, so it alone
 * needs a pool when read and a visit when references are walked.
 */
#include "entity/controllers/gcEntityGeomConfig.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "entity/gcHandleName.h"
#include "render/eNestedBlock.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr unsigned int kVersion = 2;
} // namespace

C_TYPE_DEFINE(gcEntityGeomConfig, cBase, .m_nTypeId = 160);

void gcEntityGeomConfig::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock& block) {
        m_geomTemplate.Write(block);
        m_node.Write(block);
        block.Write(m_nStartTime);
        block.Write(3, m_offset);
        block.Write(3, m_orientation);
        block.Write(m_bControllable);
    });
}

bool gcEntityGeomConfig::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        // Remembered so that failures from earlier in the file do not make this block fail; only
        // an increase does.
        uint32_t const nFailures = file.GetFailureCount();
        m_geomTemplate = cHandleT<eGeomTemplate>();
        // The handle is read with the pool this object lives in, not with the one the caller
        // passes.
        m_geomTemplate.Read(block, cMemPool::GetPoolFromPtrOrFallback(this));
        m_node.Read(block);
        block.Read(m_nStartTime);
        block.Read(3, m_offset);
        block.Read(3, m_orientation);
        block.Read(m_bControllable);
        return file.GetFailureCount() == nFailures;
    });
}

void gcEntityGeomConfig::GetName(char* pBuffer) const
{
    char const* pName = gcHandleName(m_geomTemplate);
    if (m_bControllable)
        std::sprintf(pBuffer, "%s [Controllable]", pName);
    else
        std::strcpy(pBuffer, pName);
}

void gcEntityGeomConfig::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<gcEntityGeomConfig const*>(pSource);
    if (!pConfig || pConfig == this)
        return;
    // Past the check above, source and target are different objects, which the memcpy calls below
    // need because their ranges may not overlap.
    m_geomTemplate = pConfig->m_geomTemplate;
    m_node = pConfig->m_node;
    m_nStartTime = pConfig->m_nStartTime;
    std::memcpy(m_offset, pConfig->m_offset, sizeof(m_offset));
    std::memcpy(m_orientation, pConfig->m_orientation, sizeof(m_orientation));
    m_bControllable = pConfig->m_bControllable;
}

void gcEntityGeomConfig::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The node is held by name, so there is no object to report for it.
    cVisitReference(nMask, this, m_geomTemplate.Get(), pVisitor, pData, nFlags);
}
