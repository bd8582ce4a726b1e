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
// Sub-body operations on a sub-body without a body do nothing or answer
// zeros.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "math/mVec3.h"
#include "physics/dynamics/ePhysicsController.h"

#include <cstdint>

class eRigidBodyState;
class eSimulatedController;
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
    // Consecutive steps the body moved slower than the still thresholds.
    int32_t m_nStillCount = 0;

    // Mass data. 0 inverse mass is immovable; the inverse inertia is the
    // diagonal in the body's frame.
    float m_fInvMass = 0.0f;
    mVec3 m_invInertia{0.0f, 0.0f, 0.0f};
    // Multiply the velocities every step before forces are added; the
    // fluid ones while the body is in a fluid.
    float m_fLinearScale = 1.0f;
    float m_fAngularScale = 1.0f;
    float m_fLinearScaleInFluid = 0.98f;
    float m_fAngularScaleInFluid = 0.96f;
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
    ~eSimulatedController() override;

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
    // magnitude, the controller's scale and the gravity factor; clears the
    // in-fluid flag.
    void AddExternalForces(float fStep, float fGravity);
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
    // Multiplies the gravity force of every sub-body; the template's.
    float m_fGravityFactor = 1.0f;
    cArrayBase<eSimulatedState> m_states;
    Contact m_contacts[s_nMaxContacts];
    int32_t m_nContactCount = 0;
    // Links of the world's controller rings; both null while in neither.
    eSimulatedController* m_pUpdateNext = nullptr;
    eSimulatedController* m_pUpdatePrev = nullptr;

protected:
    // The state of a sub-body that has a body; null otherwise.
    eSimulatedState* UsableState(int nBody);
    eSimulatedState const* UsableState(int nBody) const;
};
