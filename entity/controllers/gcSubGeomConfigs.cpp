#include "entity/controllers/gcSubGeomConfigs.h"

#include "entity/controllers/gcSubGeomController.h"
#include "render/eNestedBlock.h"

C_TYPE_DEFINE(gcDynamicModelConfig, gcEntityGeomConfig, .m_nTypeId = 225);
C_TYPE_DEFINE(gcGeomTrailConfig, gcEntityGeomConfig, .m_nTypeId = 597);
C_TYPE_DEFINE(gcShadowConfig, gcEntityGeomConfig, .m_nTypeId = 490);
C_TYPE_DEFINE(gcParticleSystemConfig, gcEntityGeomConfig, .m_nTypeId = 505);

namespace {

constexpr unsigned int kVersion = 1;

// The block of a configuration class that adds no fields: the base block,
// nested.
void WriteNested(gcEntityGeomConfig const& config, cFile& file)
{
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
