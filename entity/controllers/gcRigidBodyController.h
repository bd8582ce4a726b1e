#pragma once
// The primary controller of an entity whose model the physics world
// simulates as rigid bodies. While active and selected it asks the model
// for its rigid-body physics controller; after each physics step the
// entity takes the simulated frame and the game surfaces the bodies
// touched run their "OnTouchedRigidBody" events. An animation with root
// motion (animation flag 0x10 or 0x20) steers the bodies with impulses.
//
// Movement record: a bit telling whether the model has a simulated
// controller (the record ends at 0), the model's world position and basis
// rows, the sub-body count (8 bits, modulo 256) and per sub-body a presence
// bit, its frame, linear and angular velocity and asleep bit. In full state
// each vector goes raw (byte aligned, three big-endian floats), exactly;
// otherwise positions as fixed point (14, 11), basis rows (2, 14) and
// velocities (12, 10), none with the shortcut.
//
// Blocks, version 1 each (exactly 1 is read): the template holds the base
// template block, the controller the base controller block.
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerTemplate.h"

class eSimulatedController;

class gcRigidBodyControllerTemplate : public gcEntityControllerTemplate {
    // Type id 322, parent gcEntityControllerTemplate, created by New.
    C_TYPE(gcRigidBodyControllerTemplate)

public:
    explicit gcRigidBodyControllerTemplate(cBase* pOwner) : gcEntityControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // gcRigidBodyController.
    cType const* GetInstanceType() const override;
};

class gcRigidBodyController : public gcEntityController {
    // Type id 323, parent gcEntityController, created by New.
    C_TYPE(gcRigidBodyController)

public:
    // Integer and fraction bits of a quantised basis row component.
    static constexpr int s_nRowIntBits = 2;
    static constexpr int s_nRowFracBits = 14;

    explicit gcRigidBodyController(cBase* pOwner) : gcEntityController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;

    // Asks for the rigid-body physics controller, then the base's.
    void OnActivated() override;
    // The base's, then no physics controller.
    void OnDeactivated() override;
    // Asks for the rigid-body physics controller while the entity is
    // active, then the base's.
    void OnSelected() override;
    // The base's, then no physics controller, active or not.
    void OnDeselected() override;

    // The next animation; unless attached, the animation's gravity bit goes
    // to the simulated controller, and root motion (0x10 or 0x20) becomes an
    // impulse on sub-body 0 toward the animated frame.
    void Move(cTimeValue s) override;
    // Takes the simulated frame, then, when controlled here, runs the
    // touched game surfaces' "OnTouchedRigidBody" per contact.
    void PostPhysicsMove(cTimeValue s) override;
    void WriteMovement(cOutStream& stream, bool bFull) const override;
    // Snaps to the frame read and sets the local sub-bodies to the values
    // read. Entries without a local sub-body are read and dropped, and so
    // are non-finite values: a frame that is not finite does not snap, a
    // sub-body whose values are not all finite is left as it is.
    void ReadMovement(cInStream& stream, bool bFull) override;

    // The model's current physics controller when it is a simulated one.
    eSimulatedController* GetSimulatedController() const;
};
