#pragma once
// The physics controller whose bodies the world simulates: gravity, motors
// and contact impulses change their velocities, the world integrates their
// frames every substep, and bodies at rest go to sleep in islands.
//
// Each sub-body is one collider of the model (an eRigidBodyState) with its
// mass data and force accumulators (eSimulatedState). The world keeps every
// active simulated controller in one of two rings, awake or sleeping, and
// moves it between them when its bodies fall asleep or wake.
//
// A sub-body is usable when it has both its body and its configuration;
// sub-body operations on one that is not do nothing or answer zeros (the
// identity frame for GetLocalToWorld).
//
// The controller owns one constraint and one motor per configuration of
// its template (null where the configuration is null), recreated at every
// reset, and keeps up to four contact reports of the current frame.
//
// File block, version 1: the physics controller's block. Only version 1 is
// read.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cName.h"
#include "math/mVec3.h"
#include "physics/dynamics/ePhysicsController.h"

#include <cstdint>

class eFluidVolume;
class eRigidBodyState;
class eShape;
class eSimulatedConstraint;
class eSimulatedController;
class eSimulatedControllerConfig;
class eSimulatedControllerTemplate;
class eSimulatedMotor;
class eSurface;

// One sub-body of a simulated controller.
class eSimulatedState {
public:
    // Puts the body to sleep: asleep flag, its pairs refiled into the
    // broadphase's matching rings, velocities zero, the controller's
    // contact reports cleared, and the controller moved to the sleeping
    // ring once all its bodies sleep.
    void Sleep();
    // Wakes the body: asleep flag cleared, pairs refiled, the controller
    // moved to the awake ring, still count 0; then each of its pairs is
    // collided into the running step's solver (while the world steps), and
    // a sleeping simulated body touching it through a pair that holds
    // contact records is woken too.
    void WakeUp();

    // World force for the next velocity integration.
    mVec3 m_force{0.0f, 0.0f, 0.0f};
    // Torque for the next velocity integration, in the body's frame.
    mVec3 m_torque{0.0f, 0.0f, 0.0f};
    // The collider; null when the model has none for this sub-body.
    eRigidBodyState* m_pBody = nullptr;
    // The template's configuration of the sub-body: its mass data, scales,
    // drag and flags. Not owned.
    eSimulatedControllerConfig* m_pConfig = nullptr;
    // Consecutive steps the body moved slower than the still thresholds.
    int32_t m_nStillCount = 0;

    // Both the body and the configuration are set.
    bool IsUsable() const { return m_pBody && m_pConfig; }
};

class eSimulatedController : public ePhysicsController {
    // Type id 563, parent ePhysicsController, abstract.
    C_ABSTRACT_TYPE(eSimulatedController)

public:
    static constexpr int s_nMaxContacts = 4;

    // One contact report of the current frame.
    struct Contact {
        mVec3 point;
        // From this controller's body toward the other side.
        mVec3 normal;
        // The owner of the other body's geometry; null for static geometry.
        cBase* pOther;
        cHandleT<eSurface> surface;
        // The other body's index; 0 for static geometry.
        int32_t nOtherIndex;
        // Length of the relative velocity at the point.
        float fSpeed;
        // |cos| between the relative velocity and the normal.
        float fNormalFactor;
    };

    explicit eSimulatedController(cBase* pOwner);
    // Leaves the world's lists, deletes the constraints and motors and
    // frees the sub-bodies.
    ~eSimulatedController() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a nested
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;

    // The collision mask from the template; one sub-body per controller
    // configuration (kept ones keep their accumulators and still counts),
    // each with the model's collider of the configuration's name; the
    // constraints and motors created anew from their configurations. An
    // active controller unlinks the motors it replaces from the world's
    // ring and links the new ones. Without a template or a model the
    // controller has no sub-bodies, constraints or motors.
    void Reset(cMemPool* pPool, bool bFlag) override;

    // Joins the world's awake or sleeping ring and links the motors into
    // the world's motor ring.
    void Activate(eDynamicModel* pModel) override;
    // Clears the contact reports, leaves the world's rings and unlinks the
    // motors.
    void Deactivate(eDynamicModel* pModel) override;
    // The negated lowest point along +z of the sub-bodies' shapes in the
    // identity frame (the negated largest float without sub-bodies).
    float GetColliderHeight() const override;

    // Sets the number of sub-bodies: entries kept keep their bodies,
    // accumulators and still counts, new ones start empty. False, leaving
    // the sub-bodies as they were, when the storage cannot be had.
    bool SetSubBodyCount(int nCount);
    int GetSubBodyCount() const { return m_states.GetSize(); }
    eSimulatedState& GetState(int i) { return m_states[i]; }
    eSimulatedState const& GetState(int i) const { return m_states[i]; }

    // True when every sub-body's body sleeps (sub-bodies without a body are
    // passed over); true without sub-bodies.
    bool IsSleeping() const;

    // Linear velocity plus the world angular velocity crossed with the arm
    // from the body's position.
    void GetVelocity(int nBody, mVec3 const& point, mVec3* pVelocity) const override;
    void GetVelocity(int nBody, mVec3* pLinear, mVec3* pAngular) const override;
    void GetInvMass(int nBody, float* pInvMass, mVec3* pInvInertia) const override;
    // Nothing for two zero vectors; otherwise adds them to the velocities
    // and wakes a sleeping body.
    void ApplyImpulse(int nBody, mVec3 const& linear, mVec3 const& angular) override;
    // Nothing for a zero vector; otherwise adds it to the unembed velocity
    // and wakes a sleeping body.
    void ApplyUnembedImpulse(int nBody, mVec3 const& velocity) override;
    // The body's frame; the identity frame when not usable.
    void GetLocalToWorld(int nBody, mOCS* pFrame) const override;
    void GetPosition(int nBody, mVec3* pPosition) const override;
    // Moves the body and updates it in the broadphase; velocities, sleep
    // and accumulators stay.
    void SetPosition(int nBody, mVec3 const& position) override;
    // Accumulates the force and the torque (turned into the body frame);
    // wakes a sleeping body even for zero vectors.
    void ApplyForce(int nBody, mVec3 const& force, mVec3 const& torque) override;
    // Nothing for an impulse shorter than 0.00001; otherwise the velocity
    // changes of an impulse at a world point; wakes a sleeping body.
    void ApplyPositionedImpulse(int nBody, mVec3 const& point, mVec3 const& impulse) override;
    // Nothing for a force shorter than 0.00001; otherwise the force and its
    // torque about the body's position; wakes a sleeping body.
    void ApplyPositionedForce(int nBody, mVec3 const& point, mVec3 const& force) override;
    // Re-anchors every constraint.
    void SnapConstraints() override;
    uint32_t GetCollisionMask() const override { return m_nCollisionMask; }
    // Stores the mask, gives it to every body and refiles their pairs.
    void SetCollisionMask(uint32_t nMask) override;

    // The first motor (sub-body) whose configuration has the name; -1 when
    // none.
    int GetMotorIndex(cName const& name) const;
    int GetSubObjectIndex(cName const& name) const;
    // Any body has the in-fluid flag.
    bool IsInFluid() const;
    // True puts every sub-body to sleep, false wakes every one.
    void ForceSleepState(bool bSleep);
    // The template as a simulated one; null without one.
    eSimulatedControllerTemplate const* GetSimulatedTemplate() const;

    // Records a contact report: ignored when four are held, or when one
    // with the same other object and surface is (one report per other
    // object and surface a frame).
    void AddContact(mVec3 const& point, mVec3 const& normal, cBase* pOther, cHandleT<eSurface> const& surface,
                    int nOtherIndex, float fSpeed, float fNormalFactor);
    // Forgets the frame's contact reports.
    void RemoveContacts() { m_nContactCount = 0; }
    int GetContactCount() const { return m_nContactCount; }
    Contact const& GetContact(int i) const { return m_contacts[i]; }

    // The world's calls of each substep, for every awake, movable sub-body.
    // Gravity along the controller's direction, scaled by the world's
    // magnitude, the controller's scale and the template's gravity factor;
    // then the forces of at most one fluid of the model's rooms and one of
    // the world's own ring, which set the in-fluid flag.
    void AddExternalForces(float fStep, float fGravity);
    // Buoyancy, flow down a sloping surface and drag of one fluid (its
    // volume placed by fluidFrame) on sub-body nBody (its shape placed by
    // bodyFrame); true when the sub-body is in that fluid.
    bool AddFluidForces(mOCS const& fluidFrame, eFluidVolume const* pFluid, mOCS const& bodyFrame, mVec3 const& gravity,
                        eShape const* pShape, eSimulatedControllerTemplate const* pTemplate,
                        eSimulatedControllerConfig const* pConfig, int nBody);
    // Zeroes every sub-body's force and torque.
    void ClearExternalForces();
    // Velocities from the accumulators, after the velocity scales.
    void IntegrateVelocity(float fStep);
    // Frames from the velocities (speed limited per step), then the bodies'
    // boxes and pairs; counts the steps each body stays still.
    void IntegrateLocalToWorld(float fStep);

    // No gravity force while set.
    bool m_bGravityDisabled = false;
    // Which of the world's rings holds the controller; the world's.
    bool m_bListedAsSleeping = false;
    mVec3 m_gravityDirection{0.0f, 0.0f, -1.0f};
    // Multiplies the world's gravity magnitude.
    float m_fGravityScale = 1.0f;
    // Taken from the template at reset; given to every body.
    uint32_t m_nCollisionMask = 0;
    cArrayBase<eSimulatedState> m_states;
    // Owned; an element is null where its configuration is.
    cBaseArrayT<eSimulatedConstraint*> m_constraints{this};
    cBaseArrayT<eSimulatedMotor*> m_motors{this};
    Contact m_contacts[s_nMaxContacts];
    int32_t m_nContactCount = 0;
    // Links of the world's controller rings; both null while in neither.
    eSimulatedController* m_pUpdateNext = nullptr;
    eSimulatedController* m_pUpdatePrev = nullptr;

protected:
    // The state of a usable sub-body; null otherwise.
    eSimulatedState* UsableState(int nBody);
    eSimulatedState const* UsableState(int nBody) const;
    // Links (unlinks) every motor into (from) the world's motor ring.
    void LinkMotors();
    void UnlinkMotors();
    // The template's gravity factor; 1 without a simulated template.
    float GetGravityFactor() const;
};
