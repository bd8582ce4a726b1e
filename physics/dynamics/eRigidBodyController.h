#pragma once
// The simulated controller that makes a dynamic model one free rigid body:
// when activated it takes the model's single configured collider over at
// rest in the model's current pose, and afterwards the model follows the
// body (PostUpdate). Its configuration and template add nothing to the
// simulated ones but make them creatable.
//
// It works only with a single body: a template of exactly one controller
// configuration whose sub-body is usable and whose shape's node index (the
// integer after its surface index) is 0. Otherwise activation takes nothing
// over, PostUpdate writes nothing and the cull box stays empty.
//
// File blocks: the controller and the configuration, version 1 around the
// simulated block; the template, version 2 around the simulated block, or
// version 1, the files of one implicit configuration: the reader first makes
// that configuration, then reads the simulated block, whose older versions
// fill it. Any other version, or a nested block that fails, skips the block
// and fails.
#include "physics/dynamics/eSimulatedController.h"
#include "physics/dynamics/eSimulatedControllerTemplate.h"

struct mBox;

class eRigidBodyControllerConfig : public eSimulatedControllerConfig {
    // Type id 575, parent eSimulatedControllerConfig, created by New.
    C_TYPE(eRigidBodyControllerConfig)

public:
    explicit eRigidBodyControllerConfig(cBase* pOwner);
    ~eRigidBodyControllerConfig() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field of a configuration of this class.
    void AssignCopy(cBase const* pSource) override;
};

class eRigidBodyControllerTemplate : public eSimulatedControllerTemplate {
    // Type id 561, parent eSimulatedControllerTemplate, created by New.
    C_TYPE(eRigidBodyControllerTemplate)

public:
    explicit eRigidBodyControllerTemplate(cBase* pOwner);
    ~eRigidBodyControllerTemplate() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field of a template of this class, the arrays element by
    // element.
    void AssignCopy(cBase const* pSource) override;
    // eRigidBodyController.
    cType const* GetInstanceType() const override;
};

class eRigidBodyController : public eSimulatedController {
    // Type id 564, parent eSimulatedController, created by New.
    C_TYPE(eRigidBodyController)

public:
    explicit eRigidBodyController(cBase* pOwner);
    ~eRigidBodyController() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The base fields, the gravity settings, the mask, the sub-bodies, and
    // the constraints and motors each by its own copy. The world's ring
    // links and the contact reports are not copied; an active controller
    // unlinks the motors it replaces from the world's ring and links the
    // copies.
    void AssignCopy(cBase const* pSource) override;

    // With a single body: its accumulators zeroed, the controller's mask,
    // the configuration's contact, sensor and never-sleeps flags added
    // (never-sleeps also wakes it), the body given to this controller as a
    // simulated one, every body stopped, its box emptied and updated; then
    // the simulated activation. Without one, nothing at all.
    void Activate(eDynamicModel* pModel) override;
    // With a usable sub-body 0: its mask 0, its contact and sensor flags
    // cleared, the body handed back to the model's default controller;
    // then the simulated deactivation. Otherwise nothing.
    void Deactivate(eDynamicModel* pModel) override;
    // The model's frame that puts its shape exactly on the body: the
    // inverse of the shape's frame in the model, then the body's frame; the
    // model's own frame while the body is unplaced. Nothing is written
    // without a single body. The controller's own model is used.
    void PostUpdate(mOCS* pLocalToWorld, eDynamicModel* pModel) const override;
    // The shape's world box for the body's frame and the body's position;
    // an empty box and zero without a single body.
    void GetCullAABB(mBox* pBox, mVec3* pCentre) const;

    // The single body's sub-body; null when the controller has none.
    eSimulatedState* SingleBody();
    eSimulatedState const* SingleBody() const;
};
