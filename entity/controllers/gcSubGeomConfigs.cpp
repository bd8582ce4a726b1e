/*
 * Registers, saves, loads and copies the configurations from which sub-geometry controllers are
 * made. Four of the classes carry only base data and share the helpers below, so they differ just
 * in their type and in the controller class they name. The geometry curve adds collision settings
 * of its own. Its Write, Read and AssignCopy list those fields by hand, and VisitReferences lists
 * the ones that can hold references, so a new field has to be added to each method it concerns.
 */
#include "entity/controllers/gcSubGeomConfigs.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "entity/controllers/gcSubGeomController.h"
#include "render/eNestedBlock.h"

C_TYPE_DEFINE(gcDynamicModelConfig, gcEntityGeomConfig, .m_nTypeId = 225);
C_TYPE_DEFINE(gcGeomTrailConfig, gcEntityGeomConfig, .m_nTypeId = 597);
C_TYPE_DEFINE(gcShadowConfig, gcEntityGeomConfig, .m_nTypeId = 490);
C_TYPE_DEFINE(gcParticleSystemConfig, gcEntityGeomConfig, .m_nTypeId = 505);
C_TYPE_DEFINE(gcGeomCurveConfig, gcEntityGeomConfig, .m_nTypeId = 470);

namespace {

constexpr unsigned int kVersion = 1;
// Kept apart from the version above because only the curve's block has fields of its own. Exactly
// one version is accepted, so raising this number makes blocks saved with 4 unreadable.
constexpr unsigned int kCurveVersion = 4;

// The block of a configuration class that adds no fields: the base block,
// nested.
void WriteNested(gcEntityGeomConfig const& config, cFile& file)
{
    // The base writer is named explicitly, since config.Write would dispatch to the derived class
    // and from there back to this helper.
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { config.gcEntityGeomConfig::Write(file); });
}

bool ReadNested(gcEntityGeomConfig& config, cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return config.gcEntityGeomConfig::Read(file, pPool); });
}

// Every field of a configuration of exactly class T (another is refused).
template <class T>
void CopyConfig(gcEntityGeomConfig& config, cBase const* pSource)
{
    // The cast serves only as a type test; the base copy gets the original pointer and does the
    // work.
    if (dcast<T const*>(pSource))
        config.gcEntityGeomConfig::AssignCopy(pSource);
}

} // namespace

void gcDynamicModelConfig::Write(cFile& file) const { WriteNested(*this, file); }
bool gcDynamicModelConfig::Read(cFile& file, cMemPool* pPool) { return ReadNested(*this, file, pPool); }
void gcDynamicModelConfig::AssignCopy(cBase const* pSource) { CopyConfig<gcDynamicModelConfig>(*this, pSource); }
cType const* gcDynamicModelConfig::GetControllerType() const { return gcDynamicModelController::Type(); }

void gcGeomTrailConfig::Write(cFile& file) const { WriteNested(*this, file); }
bool gcGeomTrailConfig::Read(cFile& file, cMemPool* pPool) { return ReadNested(*this, file, pPool); }
void gcGeomTrailConfig::AssignCopy(cBase const* pSource) { CopyConfig<gcGeomTrailConfig>(*this, pSource); }
cType const* gcGeomTrailConfig::GetControllerType() const { return gcGeomTrailController::Type(); }

void gcShadowConfig::Write(cFile& file) const { WriteNested(*this, file); }
bool gcShadowConfig::Read(cFile& file, cMemPool* pPool) { return ReadNested(*this, file, pPool); }
void gcShadowConfig::AssignCopy(cBase const* pSource) { CopyConfig<gcShadowConfig>(*this, pSource); }
cType const* gcShadowConfig::GetControllerType() const { return gcShadowController::Type(); }

void gcParticleSystemConfig::Write(cFile& file) const { WriteNested(*this, file); }
bool gcParticleSystemConfig::Read(cFile& file, cMemPool* pPool) { return ReadNested(*this, file, pPool); }
void gcParticleSystemConfig::AssignCopy(cBase const* pSource) { CopyConfig<gcParticleSystemConfig>(*this, pSource); }
cType const* gcParticleSystemConfig::GetControllerType() const { return gcParticleSystemController::Type(); }

gcGeomCurveConfig::gcGeomCurveConfig(cBase* pOwner)
    : gcEntityGeomConfig(pOwner), m_onCollide(this, "OnCollide"), m_eventParams(this)
{
    // CreateAndResetInstance makes a controller only for a controllable configuration, so a curve
    // gets one unless this is cleared later.
    m_bControllable = true;
}

gcGeomCurveConfig::~gcGeomCurveConfig() = default;

void gcGeomCurveConfig::Write(cFile& file) const
{
    eWriteNestedBlock(file, kCurveVersion, [&](cWriteBlock& block) {
        gcEntityGeomConfig::Write(file);
        // The order of these calls is the file format: Read takes the fields in the same sequence,
        // and nothing in the block names them.
        block.Write(m_bCollide);
        block.Write(m_nCollisionSegments);
        m_onCollide.Write(file);
        m_eventParams.Write(block);
        block.Write(m_nCollisionMask);
        block.Write(m_bTouchSurfaces);
        m_collisionKey.Write(block);
        m_ignoredEntities.Write(block);
    });
}

bool gcGeomCurveConfig::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kCurveVersion, [&](cReadBlock& block) {
        // Taken before the first read, so that damage found anywhere in this block fails it, while
        // failures counted earlier in the file do not.
        uint32_t const nFailures = file.GetFailureCount();
        if (!gcEntityGeomConfig::Read(file, pPool))
            return false;
        block.Read(m_bCollide);
        block.Read(m_nCollisionSegments);
        m_onCollide.Read(file, pPool);
        // A member of another class leaves the slot empty; only a damaged
        // file fails the configuration.
        m_eventParams.Read(block, pPool);
        block.Read(m_nCollisionMask);
        block.Read(m_bTouchSurfaces);
        // Starts from an empty key, so that the result does not depend on what the object held
        // before the read.
        m_collisionKey = gcEnumerationKey();
        m_collisionKey.Read(block, cMemPool::GetPoolFromPtrOrFallback(this));
        gcEnumeration::NormaliseReadKey(m_collisionKey);
        // A count below 0 or beyond what the block holds fails the file
        // before any storage is taken.
        m_ignoredEntities.Read(block);
        // The results of the single field reads are not looked at; an unchanged failure count is
        // what tells that all of them went well.
        return file.GetFailureCount() == nFailures;
    });
}

void gcGeomCurveConfig::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcGeomCurveConfig const*>(pSource);
    // Copying onto itself stops here, before the event's actions and the parameters would be
    // assigned over themselves.
    if (!pOther || pOther == this)
        return;
    gcEntityGeomConfig::AssignCopy(pOther);
    m_bCollide = pOther->m_bCollide;
    m_nCollisionSegments = pOther->m_nCollisionSegments;
    m_onCollide = pOther->m_onCollide;
    m_eventParams = pOther->m_eventParams;
    m_nCollisionMask = pOther->m_nCollisionMask;
    m_bTouchSurfaces = pOther->m_bTouchSurfaces;
    m_collisionKey = pOther->m_collisionKey;
    m_ignoredEntities = pOther->m_ignoredEntities;
}

void gcGeomCurveConfig::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                        void* pData, unsigned int nFlags)
{
    gcEntityGeomConfig::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // References held by the fields of this class are reported as coming from this object, whereas
    // the base call above passes on the caller's pFrom.
    cVisitReference(nMask, this, m_collisionKey.Get(), pVisitor, pData, nFlags);
    m_onCollide.GetActions().VisitReferences(nMask, this, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_eventParams.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_ignoredEntities.GetSize(); ++i)
        m_ignoredEntities[i].VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

cType const* gcGeomCurveConfig::GetControllerType() const { return gcGeomCurveController::Type(); }
