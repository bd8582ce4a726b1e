#pragma once
// The abstract base of an entity's primary controllers. The current one
// hosts the entity's two state machines and sends them their per-frame
// system messages, plays the body animations and turns their root motion
// into the model's new frame, applies that frame, and keeps the entity's
// velocity, navigation-mesh position and trigger contacts up to date. It
// carries the entity's opacity ramp and, when its template has attack
// sets, an attack state it owns.
//
// Frame contract, called by the entity: Update with the step scaled by the
// common state's time scale, Move (each concrete controller's own) with
// the unscaled step, the physics step, PostPhysicsMove for a
// physics-driven controller, then path following and PostUpdateFinal.
//
// Block, version 1 (exactly 1 is read): the named record.
#include "core/cBaseArray.h"
#include "core/cNamed.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "math/mOCS.h"
#include "net/gcReplicationGroup.h"
#include "script/gcStateInfo.h"

#include <cstdint>

class cInStream;
class cOutStream;
class ePath;
class gcEntity;
class gcEntityAnimationConfig;
class gcEntityAnimationConfigSet;
class gcEntityControllerTemplate;
class gcEvent;
class gcReplicationVisitor;
struct gcEntityAttackState;
struct gcEntityControllerCommonState;

class gcEntityController : public cNamed {
    // Type id 153, parent cNamed, abstract.
    C_ABSTRACT_TYPE(gcEntityController)

public:
    // Bit of m_nPhysicsFlags: the model drives the entity through this
    // controller's physics controller.
    static constexpr uint8_t PHYSICS_DRIVEN = 0x1;
    // Motion shorter than 1e-5 units (the float just below 1e-10 squared)
    // is no motion.
    static constexpr float s_fStillSquared = 9.9999994e-11f;

    explicit gcEntityController(cBase* pOwner) : cNamed(pOwner) {}
    // Frees the attack state.
    ~gcEntityController() override;
    // The fields member by member; the copy gets an attack state of its
    // own (in this controller's pool), never the source's.
    gcEntityController& operator=(gcEntityController const& source);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Both state machines start over from the template (a stored start
    // state only for the entity's initial controller), the desired
    // orientation becomes the entity's, the damping the template's, and the
    // attack state exists exactly when the template has attack sets.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // Forgets the configurations the pool reset deletes; clears the attack
    // state when one of its attacks goes.
    void OnMemPoolReset(cMemPool const* pPool, unsigned int nMask) override;

    // Speed factor, state machines (only when locally controlled: machine
    // 1, then 0), opacity ramp, navigation search time.
    virtual void Update(cTimeValue s);
    virtual void Move(cTimeValue s) = 0;
    virtual void PostPhysicsMove(cTimeValue s);
    // The controller group: an in-use bit (1 in full state, else only for
    // the current controller), then for a controller in use the state
    // records (full state), the attack record, the playing animation
    // (counter, time outside the CRC, reference), the queued one (full
    // state), the time scale, the turn damping (one bit when it is the
    // template's) and the opacity ramp. A network read queues a changed
    // animation for the next animation step instead of starting it.
    virtual void Replicate(gcReplicationVisitor* pVisitor);
    // The movement record: the entity's position (fixed point, 14 integer
    // and 11 fraction bits, clamped to that range), heading, pitch and roll
    // in degrees (9 and 2, shortcut) and the common state's velocity (12 and
    // 10, shortcut). The reader sets the velocity and snaps the entity to
    // the frame read. bFull is the pass's full-state flag (unused here).
    virtual void WriteMovement(cOutStream& stream, bool bFull) const;
    virtual void ReadMovement(cInStream& stream, bool bFull);
    // System message 10: handlers, machines 0 then 1.
    virtual void OnActivated();
    // System message 11: handlers, machines 1 then 0; the current
    // navigation position is no longer known.
    virtual void OnDeactivated();
    // Restarts the playing configuration, takes the entity's orientation as
    // the desired one, system message 4 to machines 0 then 1.
    virtual void OnSelected();
    // System message 5 to machines 0 then 1.
    virtual void OnDeselected();
    // The entity was placed at frame: desired orientation, helper
    // positions, navigation position, snap position, and the model's
    // physics controller snapped (bPhysics).
    virtual void OnSnappedTo(mOCS const& frame, bool bPhysics);
    // The attack state's hit query after the frame's final update, at the
    // model's animation time, while an attack is current.
    virtual void PostUpdateFinal();

    // Asks the model for a physics controller of pType (null: none); sets
    // physics-driven when the model accepts a type.
    void SetPhysicsController(cType const* pType);
    bool IsPhysicsDriven() const { return (m_nPhysicsFlags & PHYSICS_DRIVEN) != 0; }

    // The steps concrete controllers' Move calls.
    // Advances the entity's animation choice, stores the attack helpers'
    // positions and (re)starts the playing configuration's animation.
    void HandleNextAnimation(cTimeValue s);
    // Root motion over s into frame (from the model's current one):
    // translation steered toward the desired travel direction and scaled by
    // the speed factor, rotation by HandleHPRChange or the animation;
    // pOrientation (may be null) gets the heading, pitch and roll used.
    void UpdateLocalToWorld(cTimeValue s, mOCS* pFrame, mVec3* pOrientation);
    // The orientation one damped step from the entity's toward the desired
    // one, each axis taking the short way; the step is not used.
    void HandleHPRChange(mVec3* pOut, cTimeValue s);
    // Applies frame (nothing after a snap this frame): lerps, the model,
    // trigger queries, velocity and navigation-mesh tracking.
    void ApplyMovement(cTimeValue s, mOCS* pFrame);

    // Path following and navigation-mesh tracking.
    // Follows path from fraction fStart to fEnd of its length (from the
    // nearest point when bClosest); bSnap places the entity at the start,
    // bDestination makes the start the navigation destination; pEndEvent
    // runs when the path ends (kept only when it has actions).
    void FollowPath(ePath const* pPath, float fStart, float fEnd, bool bClosest, bool bSnap, bool bPathHeight,
                    bool bDestination, bool bEndless, gcEvent const* pEndEvent);
    // Advances the path progress at the entity's speed; at the end system
    // message 16 and the end event.
    void HandleFollowPath(cTimeValue s);
    void ClearCurrentNavMeshPosition();
    // Updates the navigation position for the entity's current position;
    // false when the entity is on no mesh.
    bool ValidateNavMeshPos();

    gcEntity* GetEntity() const;
    gcEntityControllerCommonState* GetCommonState() const;

    // The sets and entries an animation reference can name.
    static constexpr int s_nMaxAnimationSets = 32;
    static constexpr int s_nMaxAnimationEntries = 64;
    // The reference to configuration pConfig: a bit and the handle of its
    // owning custom animation (exact class); else a bit and the first slot
    // holding it among the first 32 sets' first 64 entries (set u5, entry
    // u6, shortcut); else a bit telling whether it is the one embedded in
    // the attack state's current attack.
    static void WriteAnimation(cOutStream& stream, gcEntityAnimationConfig const* pConfig,
                               cBaseArrayT<gcEntityAnimationConfigSet*> const& sets,
                               gcEntityAttackState const* pAttackState);
    // The configuration a reference names, or null: a key that names no
    // custom animation, or one without a configuration, and a set or entry
    // the sets do not hold name none.
    static gcEntityAnimationConfig const* ReadAnimation(cInStream& stream,
                                                        cBaseArrayT<gcEntityAnimationConfigSet*> const& sets,
                                                        gcEntityAttackState const* pAttackState);
    // The playing configuration as a replication group sends it: the
    // counter (u3), the animation time (u16) and the reference.
    struct PlayingAnimation {
        unsigned int nCounter = 0;
        unsigned int nTime = 0;
        gcEntityAnimationConfig const* pConfig = nullptr;
    };
    static PlayingAnimation ReadPlayingAnimation(cInStream& stream,
                                                 cBaseArrayT<gcEntityAnimationConfigSet*> const& sets,
                                                 gcEntityAttackState const* pAttackState);

    gcEntityControllerTemplate const* m_pControllerTemplate = nullptr;
    uint8_t m_nPhysicsFlags = 0;
    // Non-looping animations started under local control (wraps at 256).
    uint8_t m_nAnimationCounter = 0;
    gcStateInfo m_stateInfos[2];
    gcEntityAnimationConfig const* m_pAnimationConfig = nullptr;
    gcEntityAnimationConfig const* m_pQueuedAnimationConfig = nullptr;
    cTimeValue m_queuedAnimationTime = 0;
    gcEntityAttackState* m_pAttackState = nullptr;
    gcReplicationGroup m_replicationGroup = {};
    float m_fSpeedFactor = 0.0f;
    // Ticks since the last full navigation-mesh search.
    int32_t m_nNavSearchTime = 0;
    float m_fOpacity = 1.0f;
    float m_fTargetOpacity = 1.0f;
    // Change of m_fOpacity per update; 0: no ramp.
    float m_fOpacityStep = 0.0f;

private:
    // The two directions of Replicate.
    void WriteGroup(gcReplicationVisitor& visitor, gcEntity& entity);
    void ReadGroup(gcReplicationVisitor& visitor, gcEntity& entity);
    // Stores the world position of each helper node of the current attack
    // (at most the state's slots).
    void UpdateAttackHelpers();
    // Drops the navigation-mesh constraint when the position cannot be
    // kept, with system message 18.
    void KeepOnNavMesh();
};
