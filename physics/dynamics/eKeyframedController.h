#pragma once
// The controller of colliders that follow their model's animation. The
// model places such colliders from the animated skeleton each update and
// hands their frames to SetLocalToWorld, which derives the velocities from
// the change (so that what touches an animated collider feels it move) and
// puts still colliders to sleep. To the solver the controller is an
// immovable body of infinite mass.
//
// File blocks, version 1 each, the base's block nested first:
// eKeyframedController, eKeyframedControllerConfig and
// eKeyframedControllerTemplate add no fields. Another version or a base
// block that fails skips the block and fails.
#include "core/cArray.h"
#include "physics/dynamics/ePhysicsController.h"
#include "physics/dynamics/ePhysicsControllerConfig.h"
#include "physics/dynamics/ePhysicsControllerTemplate.h"
#include "physics/dynamics/eRigidBodyState.h"

class eKeyframedControllerConfig : public ePhysicsControllerConfig {
    // Type id 613, parent ePhysicsControllerConfig, created by New.
    C_TYPE(eKeyframedControllerConfig)

public:
    explicit eKeyframedControllerConfig(cBase* pOwner);
    ~eKeyframedControllerConfig() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a keyframed configuration: the name.
    void AssignCopy(cBase const* pSource) override;
};

class eKeyframedControllerTemplate : public ePhysicsControllerTemplate {
    // Type id 569, parent ePhysicsControllerTemplate, created by New.
    C_TYPE(eKeyframedControllerTemplate)

public:
    explicit eKeyframedControllerTemplate(cBase* pOwner);
    ~eKeyframedControllerTemplate() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a keyframed template: the base's fields.
    void AssignCopy(cBase const* pSource) override;

    // Nothing: keyframed colliders need no mass data.
    void SetMesh(cHandleT<eMesh> mesh) override;
    // eKeyframedController.
    cType const* GetInstanceType() const override;
};

class eKeyframedController : public ePhysicsController {
    // Type id 570, parent ePhysicsController, created by New.
    C_TYPE(eKeyframedController)

public:
    explicit eKeyframedController(cBase* pOwner);
    ~eKeyframedController() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Takes the model's collider array.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a keyframed controller: the base fields, the
    // collider array and the configuration index.
    void AssignCopy(cBase const* pSource) override;

    void Activate(eDynamicModel* pModel) override;
    void Deactivate(eDynamicModel* pModel) override;
    void PostUpdate(mOCS* pLocalToWorld, eDynamicModel* pModel) const override;
    // 0 when the template has no configuration at the configuration index
    // or the model has no collider of that configuration's name; else the
    // negated lowest point of that collider's shape along +z in the shape's
    // own frame.
    float GetColliderHeight() const override;
    // The collider's linear velocity plus its angular velocity (turned into
    // world space) crossed with the point's offset from its position.
    void GetVelocity(int nBody, mVec3 const& point, mVec3* pVelocity) const override;
    void GetVelocity(int nBody, mVec3* pLinear, mVec3* pAngular) const override;
    // 0 and zero: never moved by impulses.
    void GetInvMass(int nBody, float* pInvMass, mVec3* pInvInertia) const override;
    // The identity frame.
    void GetLocalToWorld(int nBody, mOCS* pFrame) const override;
    // Zero.
    void GetPosition(int nBody, mVec3* pPosition) const override;
    // The setters and impulses do nothing: the animation moves the bodies.
    void SetPosition(int nBody, mVec3 const& position) override;
    void ApplyImpulse(int nBody, mVec3 const& linear, mVec3 const& angular) override;
    void ApplyForce(int nBody, mVec3 const& force, mVec3 const& torque) override;
    void ApplyPositionedImpulse(int nBody, mVec3 const& point, mVec3 const& impulse) override;
    void ApplyPositionedForce(int nBody, mVec3 const& point, mVec3 const& force) override;

    // Moves collider nBody to frame over the step dt: an unchanged frame
    // zeroes its velocities and puts it to sleep (its pairs to the sleeping
    // ring where the other side sleeps too, its box made exact); a changed
    // one gives it the velocities of the change (unless it is not
    // registered, as after a snap), wakes it (its pairs to the awake ring,
    // up to 4,096 sleeping simulated bodies it touches woken), stores the
    // frame and updates it in the broadphase. The broadphase is the
    // physics world's while the model is in collision, else none.
    // nBody must index the model's colliders (asserted).
    void SetLocalToWorld(int nBody, mOCS const& frame, cTimeValue dt);

    // The model's collider array (its own field, so reallocation is
    // followed); null before Reset.
    cArrayBase<eRigidBodyState>* m_pColliders = nullptr;
    // The template configuration GetColliderHeight measures.
    int32_t m_nConfigIndex = 0;
};
