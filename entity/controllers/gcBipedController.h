#pragma once
// The walking characters' controllers. The biped base binds the model's
// character controller (eBipedController or a class derived from it) while
// the controller is active and selected, turns the animation's root motion
// into a target frame for its subclasses' Move, counts the time off the
// ground, keeps the character upright unless wall walking or the template
// frees its orientation, and replicates the creature movement record
// followed by the character controller's shape, mask, wall walking and
// gravity. The player's biped hands the target frame to the character
// controller as a desired velocity and orientation and takes its result
// after the physics step, with the touched game surfaces' "OnTouched"
// events; the computer-driven biped moves only through what the base
// applies (lerps) and what scripts do.
//
// Blocks: the biped template version 2 (1 and 2 are read; version 1 holds
// no flag): the creature template block, then the free-orientation flag
// (bool). The player template, biped, player and computer-driven bipeds
// version 1 (exactly 1) around their parent's block; the computer-driven
// template version 2 (exactly 2): its parent's block, then a u32 that
// nothing reads.
//
// The biped's physics section after the creature movement record: a bit,
// 1 when there is a character controller, then its wall-walk bit, its shape
// index (4 bits, shortcut), its collision mask (32 bits, shortcut) and its
// gravity direction as heading and pitch in degrees (9, 2, shortcut each).
#include "entity/controllers/gcCreatureController.h"

class eBipedController;

class gcBipedControllerTemplate : public gcCreatureControllerTemplate {
    // Type id 186, parent gcCreatureControllerTemplate, abstract.
    C_ABSTRACT_TYPE(gcBipedControllerTemplate)

public:
    explicit gcBipedControllerTemplate(cBase* pOwner) : gcCreatureControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;

protected:
    // The base template's fields, then the flag.
    void CopyBipedTemplate(gcBipedControllerTemplate const& source);

public:
    // Update leaves the desired pitch and roll alone, and the player's biped
    // takes its own target orientation over the physics result.
    bool m_bFreeOrientation = false;
};

class gcBipedController : public gcCreatureController {
    // Type id 187, parent gcCreatureController, abstract: Move stays pure.
    C_ABSTRACT_TYPE(gcBipedController)

public:
    explicit gcBipedController(cBase* pOwner) : gcCreatureController(pOwner) {}
    // The base's fields, then this class's.
    gcBipedController& operator=(gcBipedController const& source);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;

    // The base's update; the air time (0 on the ground, else growing by s);
    // the desired pitch and roll zeroed unless wall walking or free.
    void Update(cTimeValue s) override;
    // The creature movement record, then the physics section.
    void WriteMovement(cOutStream& stream, bool bFull) const override;
    // Snaps in full state, for a gap below 1/1024 (but not 0) or beyond
    // 1.5 units; else blends over the next three frames. The physics
    // section is applied to the character controller, or dropped.
    void ReadMovement(cInStream& stream, bool bFull) override;
    // Asks for the character controller, then the base's activation.
    void OnActivated() override;
    // The base's deactivation, then no physics controller.
    void OnDeactivated() override;
    // Asks for the character controller (an active entity only), the base's
    // selection, then upright unless wall walking (the free flag is not
    // consulted here).
    void OnSelected() override;
    // The base's deselection, then no physics controller (an active entity
    // only).
    void OnDeselected() override;
    // The base's, and the previous vertical speed 0 when bResetVelocity.
    void OnSnappedTo(mOCS const& frame, bool bResetVelocity) override;

    // The model's current physics controller when it is a character
    // controller, else null.
    eBipedController* GetBipedPhysicsController() const;
    // The character controller's wall walking; false without one.
    bool IsWallWalkEnabled() const;
    // The biped's root motion over s into *pFrame (from the model's frame):
    // the horizontal travel re-aimed along the desired move heading, scaled
    // by the speed factor (the vertical by its own scale), unless the
    // animation keeps its heading (0x10); a remote character closes on the
    // received position over three frames; the orientation is the damped
    // turn, or the animation's own turn (0x20) when local. *pOrientation
    // gets the heading, pitch and roll used (degrees).
    void UpdateLocalToWorld(cTimeValue s, mOCS* pFrame, mVec3* pOrientation);

    // Heading, pitch, roll in degrees from the last root-motion step.
    mVec3 m_targetOrientation{0.0f, 0.0f, 0.0f};
    // Ticks off the ground.
    int32_t m_nAirTime = 0;
    // The common state's vertical velocity as the last PostPhysicsMove
    // began.
    float m_fPrevVerticalSpeed = 0.0f;
    float m_fVerticalRootMotionScale = 1.0f;

protected:
    bool IsFreeOrientation() const;
    // The previous vertical speed from the common state's velocity (0
    // without one), as a post-physics move begins.
    void KeepVerticalSpeed();
};

class gcPCBipedControllerTemplate : public gcBipedControllerTemplate {
    // Type id 188, parent gcBipedControllerTemplate, created by New.
    C_TYPE(gcPCBipedControllerTemplate)

public:
    explicit gcPCBipedControllerTemplate(cBase* pOwner) : gcBipedControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // gcPCBipedController.
    cType const* GetInstanceType() const override;
};

class gcPCBipedController : public gcBipedController {
    // Type id 189, parent gcBipedController, created by New.
    C_TYPE(gcPCBipedController)

public:
    explicit gcPCBipedController(cBase* pOwner) : gcBipedController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The next animation; unless attached, the root motion, and with a
    // character controller its two animation flags (bits 0 and 1 of the
    // animation's flags), the desired velocity (units per second) toward
    // the target frame and the target orientation.
    void Move(cTimeValue s) override;
    // With a character controller: the frame it reached (the target
    // orientation's basis when free), the touched game surfaces'
    // "OnTouched" events (locally controlled only), the frame applied.
    void PostPhysicsMove(cTimeValue s) override;
    // The biped's, and the auxiliary vector 0 when bResetVelocity.
    void OnSnappedTo(mOCS const& frame, bool bResetVelocity) override;

    // Zeroed at construction and by a snap that resets velocity.
    mVec3 m_auxiliary{0.0f, 0.0f, 0.0f};

private:
    // Runs each game surface's "OnTouched" for the character's contacts.
    void RunTouchEvents(eBipedController const& biped);
};

class gcNPCBipedControllerTemplate : public gcBipedControllerTemplate {
    // Type id 256, parent gcBipedControllerTemplate, created by New.
    C_TYPE(gcNPCBipedControllerTemplate)

public:
    explicit gcNPCBipedControllerTemplate(cBase* pOwner) : gcBipedControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // gcNPCBipedController.
    cType const* GetInstanceType() const override;

    // Stored, read and copied; nothing reads it.
    uint32_t m_nReservedValue = 1;
};

class gcNPCBipedController : public gcBipedController {
    // Type id 257, parent gcBipedController, created by New.
    C_TYPE(gcNPCBipedController)

public:
    explicit gcNPCBipedController(cBase* pOwner) : gcBipedController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The next animation; unless attached, the root motion for the target
    // orientation and the remote blend. Its frame is not applied: the
    // character moves by what PostPhysicsMove applies.
    void Move(cTimeValue s) override;
    // The model's own frame applied (with any lerp), the velocity measured.
    void PostPhysicsMove(cTimeValue s) override;
};
