#pragma once
// The flying controllers. A flyer asks for no physics controller, so the
// entity finishes its frame right after Move; it replicates the creature
// movement record and always snaps to what it receives. The computer-driven
// flyer flies by the animation's root motion, steered toward the desired
// travel direction (and a followed path's height), and applies that frame
// in its Move, as the simple controller does: its PostPhysicsMove, which
// applies the model's own frame, never runs for a controller that is not
// physics-driven.
//
// Blocks: the flying template, flying controller and computer-driven
// flyer version 1 (exactly 1) around their parent's block; the
// computer-driven template version 2 (exactly 2): its parent's block, then
// a u32 that nothing reads.
#include "entity/controllers/gcCreatureController.h"

class gcFlyingControllerTemplate : public gcCreatureControllerTemplate {
    // Type id 428, parent gcCreatureControllerTemplate, abstract.
    C_ABSTRACT_TYPE(gcFlyingControllerTemplate)

public:
    explicit gcFlyingControllerTemplate(cBase* pOwner) : gcCreatureControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
};

class gcNPCFlyingControllerTemplate : public gcFlyingControllerTemplate {
    // Type id 430, parent gcFlyingControllerTemplate, created by New.
    C_TYPE(gcNPCFlyingControllerTemplate)

public:
    explicit gcNPCFlyingControllerTemplate(cBase* pOwner) : gcFlyingControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // gcNPCFlyingController.
    cType const* GetInstanceType() const override;

    // Stored, read and copied; nothing reads it.
    uint32_t m_nReservedValue = 1;
};

class gcFlyingController : public gcCreatureController {
    // Type id 429, parent gcCreatureController, abstract: Move stays pure.
    C_ABSTRACT_TYPE(gcFlyingController)

public:
    explicit gcFlyingController(cBase* pOwner) : gcCreatureController(pOwner) {}
    // The base's fields, then the flying state.
    gcFlyingController& operator=(gcFlyingController const& source);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The base's update, nothing more.
    void Update(cTimeValue s) override;
    // The creature movement record, nothing more.
    void WriteMovement(cOutStream& stream, bool bFull) const override;
    // Snaps to the received position at once: with the received orientation
    // in full state (which the snap makes the desired one), else keeping the
    // basis and storing the received heading, pitch and roll as desired.
    void ReadMovement(cInStream& stream, bool bFull) override;
    // The base's selection and deselection: no physics controller.
    void OnSelected() override;
    void OnDeselected() override;

    // Nothing changes it; the flying controller's script value reads it.
    int16_t m_nFlyingState = 0;
};

class gcNPCFlyingController : public gcFlyingController {
    // Type id 431, parent gcFlyingController, created by New.
    C_TYPE(gcNPCFlyingController)

public:
    explicit gcNPCFlyingController(cBase* pOwner) : gcFlyingController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The next animation; unless attached, the root motion (a followed
    // path's height approached by 15 % a frame) applied.
    void Move(cTimeValue s) override;
    // The model's own frame applied (with any lerp), the velocity measured;
    // the entity never calls it for a flyer.
    void PostPhysicsMove(cTimeValue s) override;

    // Heading, pitch, roll in degrees from the last root-motion step.
    mVec3 m_targetOrientation{0.0f, 0.0f, 0.0f};
};
