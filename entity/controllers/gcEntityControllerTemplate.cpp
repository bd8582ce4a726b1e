/*
 * Stores, loads, copies and walks the data shared by the primary controller templates, and hands
 * the upkeep of an entity's controller slot to a common routine. Write and Read go through the
 * fields in the same order inside one versioned nested block, so a change to either needs the same
 * change in the other and a new kVersion. The two arrays look after their own elements, while the
 * state machines are handles handled here one by one. Derived templates build on these methods for
 * their own blocks and copies.
 */
#include "entity/controllers/gcEntityControllerTemplate.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/gcEntity.h"
#include "render/eNestedBlock.h"
#include "script/gcStateMachine.h"

#include <cstring>

namespace {
constexpr unsigned int kVersion = 6;
} // namespace

C_TYPE_DEFINE(gcEntityControllerTemplate, cBase, .m_nTypeId = 154);

void gcEntityControllerTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock& block) {
        m_animationConfigSets.Write(block);
        // No count is stored for the state machines: Read loops over the same fixed array, so its
        // length is part of the block's layout.
        for (cHandle const& machine : m_stateMachines)
            machine.Write(block);
        m_attackSets.Write(block);
        for (int i = 0; i < 3; ++i)
            block.Write(m_turnDamping[i]);
        block.Write(m_moveTurnDamping[0]);
        block.Write(m_moveTurnDamping[1]);
        block.Write(m_fSpeedSmoothing);
    });
}

bool gcEntityControllerTemplate::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        // Only failures added by this block count. With 2 failures on entry, ending at 2 returns
        // true and ending at 3 returns false.
        uint32_t const nFailures = file.GetFailureCount();
        // The caller's pool is ignored: the handles are read with the pool found from this
        // object's own address, or the fallback pool.
        cMemPool* const pOwnPool = cMemPool::GetPoolFromPtrOrFallback(this);
        m_animationConfigSets.Read(block);
        for (cHandle& machine : m_stateMachines) {
            // Drops the previous reference first, so the handle is empty when its read starts.
            machine = cHandle();
            machine.Read(block, pOwnPool);
        }
        m_attackSets.Read(block);
        for (int i = 0; i < 3; ++i)
            block.Read(m_turnDamping[i]);
        block.Read(m_moveTurnDamping[0]);
        block.Read(m_moveTurnDamping[1]);
        block.Read(m_fSpeedSmoothing);
        return file.GetFailureCount() == nFailures;
    });
}

void gcEntityControllerTemplate::Reset(cMemPool* pPool, bool)
{
    m_animationConfigSets.Reset(pPool);
    m_attackSets.Reset(pPool);
}

void gcEntityControllerTemplate::GetName(char* pBuffer) const
{
    // Only the second machine is tested. The first is the last resort and is asked for its name
    // even when it does not resolve.
    cHandle const& named = m_stateMachines[1].Get() ? m_stateMachines[1] : m_stateMachines[0];
    std::strcpy(pBuffer, named.GetName());
}

void gcEntityControllerTemplate::VisitReferences(unsigned int nMask, cBase* pFrom,
                                                 void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                                 unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // Children are reported with this object as the referrer; pFrom matters only to the base call
    // above.
    for (int i = 0; i < m_animationConfigSets.GetSize(); ++i)
        cVisitReference(nMask, this, m_animationConfigSets[i], pVisitor, pData, nFlags);
    for (cHandle const& machine : m_stateMachines)
        cVisitReference(nMask, this, machine.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_attackSets.GetSize(); ++i)
        cVisitReference(nMask, this, m_attackSets[i], pVisitor, pData, nFlags);
}

void gcEntityControllerTemplate::CopyTemplate(gcEntityControllerTemplate const& source)
{
    m_animationConfigSets = source.m_animationConfigSets;
    m_stateMachines[0] = source.m_stateMachines[0];
    m_stateMachines[1] = source.m_stateMachines[1];
    m_nControllerFlags = source.m_nControllerFlags;
    m_attackSets = source.m_attackSets;
    // Callers must rule out copying a template onto itself, as memcpy does not allow overlapping
    // ranges. sizeof covers the whole array, so the fourth float travels too, unlike in the block.
    std::memcpy(m_turnDamping, source.m_turnDamping, sizeof(m_turnDamping));
    std::memcpy(m_moveTurnDamping, source.m_moveTurnDamping, sizeof(m_moveTurnDamping));
    m_fSpeedSmoothing = source.m_fSpeedSmoothing;
}

void gcEntityControllerTemplate::CreateAndResetInstance(cMemPool* pPool, gcEntity* pEntity,
                                                        gcEntityControllerTemplate const* pTemplate,
                                                        gcEntityController** ppSlot)
{
    // The member pointer tells the shared routine which field of the instance refers to its
    // template.
    gcCreateAndResetInstance(pPool, pEntity, pTemplate, ppSlot, &gcEntityController::m_pControllerTemplate);
}
