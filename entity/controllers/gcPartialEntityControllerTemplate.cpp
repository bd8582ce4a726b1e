/*
 * Stores and loads the key and state machine shared by partial controller templates, reports them
 * to reference walks, and keeps an entity's controller slot matched to its template. Derived
 * templates call Read, Write and VisitReferences from their own versions.
 */
#include "entity/controllers/gcPartialEntityControllerTemplate.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/gcEntity.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kVersion = 2;
} // namespace

C_TYPE_DEFINE(gcPartialEntityControllerTemplate, cBase, .m_nTypeId = 260);

void gcPartialEntityControllerTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock& block) {
        m_key.Write(block);
        m_stateMachine.Write(block);
    });
}

bool gcPartialEntityControllerTemplate::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        uint32_t const nFailures = file.GetFailureCount();
        // The handles are read with the pool this object lives in, not with the one passed in.
        cMemPool* const pOwnPool = cMemPool::GetPoolFromPtrOrFallback(this);
        m_key.Read(block, pOwnPool);
        gcEnumeration::NormaliseReadKey(m_key);
        // Emptied first, so no earlier handle is left over from before the read.
        m_stateMachine = cHandle();
        m_stateMachine.Read(block, pOwnPool);
        return file.GetFailureCount() == nFailures;
    });
}

void gcPartialEntityControllerTemplate::GetName(char* pBuffer) const
{
    // The key's text is appended, so the buffer must hold an empty string first.
    pBuffer[0] = '\0';
    gcAppendKeyText(pBuffer, m_key, "<none>");
}

void gcPartialEntityControllerTemplate::VisitReferences(unsigned int nMask, cBase* pFrom,
                                                        void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                                        unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_key.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_stateMachine.Get(), pVisitor, pData, nFlags);
}

void gcPartialEntityControllerTemplate::CreateAndResetInstance(cMemPool* pPool, gcEntity* pEntity,
                                                               gcPartialEntityControllerTemplate const* pTemplate,
                                                               gcPartialEntityController** ppSlot)
{
    // The member pointer tells the shared helper which field links an instance to its template.
    gcCreateAndResetInstance(pPool, pEntity, pTemplate, ppSlot, &gcPartialEntityController::m_pPartialTemplate);
}
