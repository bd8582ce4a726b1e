#pragma once
// The configuration and template records of the character controller. A
// configuration names the collider of one shape the character can take and
// its mass; the template holds the configurations, the collision mask, the
// gravity scale and the slope limit (degrees) beyond which ground is too
// steep to stand on.
//
// File blocks, the base's block nested first:
// - eBipedControllerConfig: version 4 written (mass, float), 2 to 4 read.
//   Versions 2 and 3 hold one u32 after the base block, the collision mask
//   of older files, which the owning template takes while its mask is
//   still 1; version 2 has no mass and keeps 1.0.
// - eBipedControllerTemplate: version 4 written (gravity scale, slope
//   limit: floats), 3 and 4 read alike.
// Another version, or a base block that fails, skips the block and fails.
#include "physics/dynamics/ePhysicsControllerConfig.h"
#include "physics/dynamics/ePhysicsControllerTemplate.h"

class eBipedControllerConfig : public ePhysicsControllerConfig {
    // Type id 576, parent ePhysicsControllerConfig, created by New.
    C_TYPE(eBipedControllerConfig)

public:
    explicit eBipedControllerConfig(cBase* pOwner);
    ~eBipedControllerConfig() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a biped configuration: the name and the mass.
    void AssignCopy(cBase const* pSource) override;

    float m_fMass = 1.0f;
};

class eBipedControllerTemplate : public ePhysicsControllerTemplate {
    // Type id 567, parent ePhysicsControllerTemplate, created by New.
    C_TYPE(eBipedControllerTemplate)

public:
    explicit eBipedControllerTemplate(cBase* pOwner);
    ~eBipedControllerTemplate() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a biped template: the base's fields and the two
    // floats.
    void AssignCopy(cBase const* pSource) override;

    // Nothing: a character's mass comes from its configurations.
    void SetMesh(cHandleT<eMesh> mesh) override;
    // eBipedController.
    cType const* GetInstanceType() const override;

    float m_fGravityScale = 1.0f;
    // Degrees.
    float m_fSlopeLimit = 50.0f;
};
