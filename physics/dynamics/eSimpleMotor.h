#pragma once
// The simple motor: it spins one sub-body about an axis of the sub-body's
// own frame, either by setting the angular velocity to axis x speed x h
// each step (velocity mode) or by a torque that drives the spin about the
// axis towards speed x h and damps it across the axis (torque mode). Scripts
// switch it on and off through m_bEnabled.
//
// Configuration block, version 3 written, versions 1 to 3 read: the base
// configuration's block (the name), then axis (3 floats), speed, strength
// (floats), sub-body (int32), from version 2 enabled (byte), from version 3
// velocity mode (byte); a non-zero byte is true, and what an older version
// lacks keeps its default.
// Motor block, version 1: the base motor's block alone.
#include "core/cTypeRegistration.h"
#include "math/mVec3.h"
#include "physics/dynamics/ePhysicsControllerConfig.h"
#include "physics/dynamics/eSimulatedMotor.h"

#include <cstdint>

class eSimulatedState;

class eSimpleMotorConfig : public ePhysicsMotorConfig {
    // Type id 611, parent ePhysicsMotorConfig.
    C_TYPE(eSimpleMotorConfig)

public:
    explicit eSimpleMotorConfig(cBase* pOwner);
    ~eSimpleMotorConfig() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version outside 1 to 3 or a base
    // block that fails; the fields are taken only from a block that reads
    // whole.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the name and every field of a configuration of this class.
    void AssignCopy(cBase const* pSource) override;
    // eSimpleMotor.
    cType const* GetInstanceType() const override;

    // Spin axis in the sub-body's frame; unit length expected.
    mVec3 m_axis{0.0f, 0.0f, 1.0f};
    // The target angular velocity is axis x speed x h, h the step passed to
    // Apply.
    float m_fSpeed = 45.0f;
    // Torque strength in torque mode.
    float m_fStrength = 0.1f;
    // Index of the driven sub-body; outside the controller's sub-bodies the
    // motor is inert.
    int32_t m_nSubBody = 0;
    // The motor's on/off state after each controller reset.
    bool m_bEnabled = true;
    // True: set the angular velocity; false: add torque.
    bool m_bVelocityMode = false;
};

class eSimpleMotor : public eSimulatedMotor {
    // Type id 610, parent eSimulatedMotor.
    C_TYPE(eSimpleMotor)

public:
    explicit eSimpleMotor(cBase* pOwner);
    ~eSimpleMotor() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the configuration, the enabled state, the controller and the
    // sub-body of a motor of this class. The ring links are not copied: the
    // copy is in no ring, and links of the source's ring would let the
    // copy's unlinking cut the source out of it. A copy owned by another
    // simulated controller (a copied controller's) drives that controller's
    // sub-body of the configured index instead.
    void AssignCopy(cBase const* pSource) override;

    // While enabled: velocity mode sets the sub-body's angular velocity
    // (body frame) to axis x speed x fStep, off-axis spin included; torque
    // mode adds to its torque accumulator and wakes it. No torque when
    // speed x fStep is 0 (the torque divides by it). Nothing when inert:
    // no sub-body, or one without a body or simulated configuration.
    void Apply(float fStep) override;
    // Takes the configuration (only of this class) and the controller, the
    // sub-body of the configured index (none outside the controller's
    // sub-bodies) and the configuration's enabled state.
    void Initialize(ePhysicsMotorConfig* pConfig, eSimulatedController* pController) override;

    eSimpleMotorConfig* m_pConfig = nullptr;
    bool m_bEnabled = false;
    eSimulatedController* m_pController = nullptr;
    eSimulatedState* m_pSubBody = nullptr;
};
