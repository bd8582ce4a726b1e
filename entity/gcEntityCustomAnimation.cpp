/*
 * Wraps one animation configuration in an object that can be saved, loaded, copied and named. The
 * constructor supplies an empty configuration, so there is one before any file is read. Write and
 * Read must keep the same order, the object record first and the configuration second. Reset
 * borrows a name through gcNameAfterAnimation, which has an effect only once the configuration's
 * animation resolves.
 */
#include "entity/gcEntityCustomAnimation.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kVersion = 1;
} // namespace

C_TYPE_DEFINE(gcEntityCustomAnimation, cObject, .m_nTypeId = 406, .m_pDataDir = "CustomAnimations", .m_pFileExt = "can",
              .m_nFlags = 5);

void gcNameAfterAnimation(cObject& object, gcEntityAnimationConfig const* pConfig)
{
    if (!object.GetNameRecord().IsEmpty() || !pConfig)
        return;
    eAnimation const* pAnimation = pConfig->m_animation.Get();
    if (!pAnimation)
        return;
    cName name;
    // The animation's name goes in as an argument to %s, so a percent sign in it stays plain text.
    name.Set("%s", pAnimation->GetNameRecord().IsEmpty() ? "( Unnamed )" : pAnimation->GetName());
    object.SetName(name);
    object.OnNameChanged();
}

gcEntityCustomAnimation::gcEntityCustomAnimation(cBase* pOwner) : cObject(pOwner), m_pConfig(this)
{
    m_pConfig.Set(gcEntityAnimationConfig::New(cMemPool::GetPoolFromPtrOrFallback(this), this));
}

void gcEntityCustomAnimation::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_pConfig.Write(block);
    });
}

bool gcEntityCustomAnimation::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        // The configuration's read is judged by the rise in the file's failure count: 2 before and
        // 3 after fails this read, while the 2 earlier failures do not.
        uint32_t const nFailures = file.GetFailureCount();
        m_pConfig.Read(block, pPool);
        return file.GetFailureCount() == nFailures;
    });
}

void gcEntityCustomAnimation::Reset(cMemPool*, bool) { gcNameAfterAnimation(*this, m_pConfig.Get()); }

void gcEntityCustomAnimation::AssignCopy(cBase const* pSource)
{
    auto const* pCustom = dcast<gcEntityCustomAnimation const*>(pSource);
    if (!pCustom || pCustom == this)
        return;
    cObject::operator=(*pCustom);
    m_pConfig = pCustom->m_pConfig;
}

void gcEntityCustomAnimation::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                              void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pConfig.Get(), pVisitor, pData, nFlags);
}
