#pragma once
// The geometry configuration classes of the sub-geometry kinds that have a
// controller: dynamic models, trails, shadows and particle systems. They
// add no fields; each names the controller class made for a controllable
// instance.
//
// Blocks, version 1 each (exactly 1 is read): the base configuration
// block, nested.
#include "entity/controllers/gcEntityGeomConfig.h"

class gcDynamicModelConfig : public gcEntityGeomConfig {
    // Type id 225, parent gcEntityGeomConfig, created by New.
    C_TYPE(gcDynamicModelConfig)

public:
    explicit gcDynamicModelConfig(cBase* pOwner) : gcEntityGeomConfig(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // gcDynamicModelController.
    cType const* GetControllerType() const override;
};

class gcGeomTrailConfig : public gcEntityGeomConfig {
    // Type id 597, parent gcEntityGeomConfig, created by New.
    C_TYPE(gcGeomTrailConfig)

public:
    explicit gcGeomTrailConfig(cBase* pOwner) : gcEntityGeomConfig(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // gcGeomTrailController.
    cType const* GetControllerType() const override;
};

class gcShadowConfig : public gcEntityGeomConfig {
    // Type id 490, parent gcEntityGeomConfig, created by New.
    C_TYPE(gcShadowConfig)

public:
    explicit gcShadowConfig(cBase* pOwner) : gcEntityGeomConfig(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // gcShadowController.
    cType const* GetControllerType() const override;
};

class gcParticleSystemConfig : public gcEntityGeomConfig {
    // Type id 505, parent gcEntityGeomConfig, created by New.
    C_TYPE(gcParticleSystemConfig)

public:
    explicit gcParticleSystemConfig(cBase* pOwner) : gcEntityGeomConfig(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // None until the particle system controller, which steers the
    // attractor, is built: the instance updates itself.
    cType const* GetControllerType() const override { return nullptr; }
};

// The geometry curve configuration (type 470, controllable by default, with
// its collision settings and events) comes with its controller.
class gcGeomCurveConfig;
