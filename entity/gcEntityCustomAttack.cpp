/*
 * Wraps one attack in an object that can be saved, loaded, copied and named. The constructor makes
 * an empty attack, asking for the pool this object lies in or a fallback. Read expects the order
 * Write lays down, object record first, and Reset takes the name from the animation configuration
 * inside the attack.
 */
#include "entity/gcEntityCustomAttack.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "entity/gcEntityCustomAnimation.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kVersion = 1;
} // namespace

C_TYPE_DEFINE(gcEntityCustomAttack, cObject, .m_nTypeId = 461, .m_pDataDir = "CustomAttacks", .m_pFileExt = "cat",
              .m_nFlags = 5);

gcEntityCustomAttack::gcEntityCustomAttack(cBase* pOwner) : cObject(pOwner), m_pAttack(this)
{
    m_pAttack.Set(gcEntityAttack::New(cMemPool::GetPoolFromPtrOrFallback(this), this));
}

void gcEntityCustomAttack::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_pAttack.Write(block);
    });
}

bool gcEntityCustomAttack::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        // Failures counted before this point are left out, so only a new one from the attack makes
        // the read fail.
        uint32_t const nFailures = file.GetFailureCount();
        m_pAttack.Read(block, pPool);
        return file.GetFailureCount() == nFailures;
    });
}

void gcEntityCustomAttack::Reset(cMemPool*, bool)
{
    // With no attack a null configuration is passed on, and gcNameAfterAnimation then leaves the
    // name alone.
    gcEntityAttack const* pAttack = m_pAttack.Get();
    gcNameAfterAnimation(*this, pAttack ? &pAttack->m_animationConfig : nullptr);
}

void gcEntityCustomAttack::AssignCopy(cBase const* pSource)
{
    auto const* pCustom = dcast<gcEntityCustomAttack const*>(pSource);
    if (!pCustom || pCustom == this)
        return;
    cObject::operator=(*pCustom);
    m_pAttack = pCustom->m_pAttack;
}

void gcEntityCustomAttack::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                           void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pAttack.Get(), pVisitor, pData, nFlags);
}
