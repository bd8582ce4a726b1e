#pragma once
// The body-to-world constraint: it holds a point of one sub-body at the
// world position the point had when the constraint was anchored (with a
// slack per world axis), and keeps one axis of the sub-body within an angle
// of the same vector taken as a world direction. Both corrections are
// impulses on the sub-body's velocity; the angle limit only stops further
// turning, it does not push the axis back.
//
// Configuration block, version 1 (only version 1 is read): the base
// configuration's block (the name), then limit axis (3 floats), angle limit
// (degrees), anchor (3 floats), slack (3 floats), sub-body (int32),
// position enabled (byte), angle enabled (byte); a non-zero byte is true.
// Constraint block, version 1: the base constraint's block alone.
#include "core/cTypeRegistration.h"
#include "math/mVec3.h"
#include "physics/dynamics/ePhysicsControllerConfig.h"
#include "physics/dynamics/eSimulatedConstraint.h"

#include <cstdint>

class eSimulatedState;

class eBodyWorldConstraintConfig : public ePhysicsConstraintConfig {
    // Type id 605, parent ePhysicsConstraintConfig.
    C_TYPE(eBodyWorldConstraintConfig)

public:
    explicit eBodyWorldConstraintConfig(cBase* pOwner);
    ~eBodyWorldConstraintConfig() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a base block
    // that fails; the fields are taken only from a block that reads whole.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the name and every field of a configuration of this class.
    void AssignCopy(cBase const* pSource) override;
    // eBodyWorldConstraint.
    cType const* GetInstanceType() const override;

    // An axis of the sub-body's frame kept near the same vector as a world
    // direction; unit length expected.
    mVec3 m_limitAxis{0.0f, 0.0f, 1.0f};
    // The held point, in the sub-body's frame.
    mVec3 m_anchor{0.0f, 0.0f, 0.0f};
    // Per world axis, how far the point may stray before it is pulled back.
    mVec3 m_slack{0.0f, 0.0f, 0.0f};
    // Degrees.
    float m_fAngleLimit = 45.0f;
    // Index of the sub-body in the controller; outside its sub-bodies the
    // constraint is inert.
    int32_t m_nSubBody = 0;
    bool m_bPositionEnabled = true;
    bool m_bAngleEnabled = false;
};

class eBodyWorldConstraint : public eSimulatedConstraint {
    // Type id 607, parent eSimulatedConstraint.
    C_TYPE(eBodyWorldConstraint)

public:
    explicit eBodyWorldConstraint(cBase* pOwner);
    ~eBodyWorldConstraint() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies every field of a constraint of this class; a copy owned by
    // another simulated controller (a copied controller's) holds that
    // controller's sub-body of the configured index instead.
    void AssignCopy(cBase const* pSource) override;

    // Pulls the point back towards the world anchor within one step (what
    // the slack leaves of its offset), then stops the limit axis turning
    // further once it is past the angle limit. False, doing nothing, while
    // the sub-body sleeps or when the constraint is inert (no sub-body, a
    // sub-body without a body or simulated configuration, or a
    // configuration of another class).
    bool Apply(float fStep) override;
    // Takes the configuration (only of this class) and the controller, the
    // sub-body of the configured index (none outside the controller's
    // sub-bodies), its inverse mass and inertia, and anchors the point.
    void Initialize(ePhysicsConstraintConfig* pConfig, eSimulatedController* pController) override;
    // World anchor = the point's world position in the body's current frame.
    void OnPositionChanged() override;

    eBodyWorldConstraintConfig* m_pConfig = nullptr;
    eSimulatedController* m_pController = nullptr;
    eSimulatedState* m_pSubBody = nullptr;
    // Copied from the controller at initialisation.
    float m_fInvMass = 0.0f;
    mVec3 m_invInertia{0.0f, 0.0f, 0.0f};
    mVec3 m_worldAnchor{0.0f, 0.0f, 0.0f};
};
