#pragma once
// The abstract physics controller: what moves a dynamic model's collision
// bodies (one eRigidBodyState per collider). A model keeps one controller
// per controller template of its template, of which at most one is active,
// and a default (keyframed) controller that owns every body no active
// controller claims. Sub-body arguments index the controller's own list of
// bodies; "local" is the sub-body's own frame.
//
// File block, version 1: nothing. Only version 1 is read.
#include "core/cBase.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "math/mOCS.h"
#include "math/mVec3.h"

#include <cstdint>

class eDynamicModel;
class ePhysicsControllerTemplate;

class ePhysicsController : public cBase {
    // Type id 562, parent cBase, abstract.
    C_ABSTRACT_TYPE(ePhysicsController)

public:
    explicit ePhysicsController(cBase* pOwner);
    ~ePhysicsController() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1.
    bool Read(cFile& file, cMemPool* pPool) override;

    // Copies the template and model pointers.
    ePhysicsController& operator=(ePhysicsController const& source);

    // The model made this controller its active one: claim the bodies and
    // join the physics world's lists.
    virtual void Activate(eDynamicModel* pModel) = 0;
    // The model dropped this controller: release the bodies and leave the
    // world's lists.
    virtual void Deactivate(eDynamicModel* pModel) = 0;
    // Writes the model's new local-to-world frame as the bodies give it.
    virtual void PostUpdate(mOCS* pLocalToWorld, eDynamicModel* pModel) const = 0;
    // How far the controller's shapes reach below their origin along +z;
    // 0 when the controller has no height.
    virtual float GetColliderHeight() const = 0;
    // World velocity of a world point moving with the sub-body.
    virtual void GetVelocity(int nBody, mVec3 const& point, mVec3* pVelocity) const = 0;
    // Linear (world) and angular (local) velocity of the sub-body.
    virtual void GetVelocity(int nBody, mVec3* pLinear, mVec3* pAngular) const = 0;
    // Inverse mass and diagonal inverse inertia (local); 0 is immovable.
    virtual void GetInvMass(int nBody, float* pInvMass, mVec3* pInvInertia) const = 0;
    virtual void GetLocalToWorld(int nBody, mOCS* pFrame) const = 0;
    virtual void GetPosition(int nBody, mVec3* pPosition) const = 0;
    // Moves the sub-body without changing its velocity.
    virtual void SetPosition(int nBody, mVec3 const& position) = 0;
    // Adds velocity changes, already divided by mass and inertia: linear in
    // world, angular in local coordinates.
    virtual void ApplyImpulse(int nBody, mVec3 const& linear, mVec3 const& angular) = 0;
    // Accumulates a world force and torque for the next integration.
    virtual void ApplyForce(int nBody, mVec3 const& force, mVec3 const& torque) = 0;
    // Adds to the velocity that only pushes interpenetrating bodies apart;
    // nothing here.
    virtual void ApplyUnembedImpulse(int nBody, mVec3 const& velocity);
    // A true impulse at a world point.
    virtual void ApplyPositionedImpulse(int nBody, mVec3 const& point, mVec3 const& impulse) = 0;
    // A force at a world point (plus its torque about the sub-body).
    virtual void ApplyPositionedForce(int nBody, mVec3 const& point, mVec3 const& force) = 0;
    // Re-anchors constraints after the bodies were placed anew; nothing here.
    virtual void SnapConstraints();
    // The model was snapped to a new frame; nothing here.
    virtual void OnSnappedTo();
    // The mask given to the bodies; 0 here.
    virtual uint32_t GetCollisionMask() const;
    // Stores the mask and gives it to the bodies; nothing here.
    virtual void SetCollisionMask(uint32_t nMask);

    ePhysicsControllerTemplate const* GetTemplate() const { return m_pTemplate; }
    eDynamicModel* GetModel() const { return m_pModel; }

    // Not owned: compared by identity to decide whether a model reset keeps
    // the controller.
    ePhysicsControllerTemplate const* m_pTemplate = nullptr;
    // Not owned: the model whose bodies the controller drives.
    eDynamicModel* m_pModel = nullptr;
};
