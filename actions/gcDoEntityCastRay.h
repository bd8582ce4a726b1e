#pragma once
// The cast action (gcDoEntityCastRay): probes the world with a ray or a
// swept sphere from an entity or a camera and reacts to what it hits. The
// origin and direction come from one of five modes: along the caster's
// facing, along a camera's facing, from the caster towards a target, from a
// camera towards a target, or from a camera through a point of the screen.
// On a hit it builds a frame at the hit point, runs the hit surface's
// "OnTouchedCastRay" (when asked) and its own "OnCollide" in one shared
// frame, and gives the hit distance, or what "OnCollide" returned.
//
// Block, version 19 (read: 16 to 19): versions 16 and 17 end after the
// target node index, version 18 before the marked-surfaces flag.
#include "actions/gcActionPattern.h"
#include "camera/gcDesiredCamera.h"
#include "core/cArray.h"
#include "core/cName.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDesiredEventParams.h"
#include "script/gcEvent.h"

#include <cstdint>

class cObject;
class gcEntity;
struct mOCS;
struct mVec3;

class gcDoEntityCastRay : public gcActionT<gcDoEntityCastRay> {
    // Type id 281, parent gcAction, type flags 128, created by New.
    C_TYPE(gcDoEntityCastRay)

public:
    // Values of m_nMode; any other casts nothing.
    enum : int32_t {
        ModeEntityFacing = 1,
        ModeCameraFacing = 2,
        ModeEntityToTarget = 3,
        ModeCameraToTarget = 4,
        ModeCameraScreen = 5,
    };
    // Added to a target's distance so that the target itself can be hit.
    static constexpr float s_fTargetMargin = 0.00001f;
    // The length of an unlimited cast (a negative length).
    static constexpr float s_fUnlimited = 1000000.0f;

    explicit gcDoEntityCastRay(cBase* pOwner);

    // 0.0 when nothing was cast or hit (and when events are off while
    // "OnCollide" has actions); else the hit distance when "OnCollide" is
    // empty, or the value that its run returned.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityCastRay> const s_form;

    gcDesiredEntity m_caster;
    cName m_originNode;
    gcDesiredCamera m_camera;
    gcDesiredValue m_maxDistance;
    gcEvent m_onCollide;
    int32_t m_nMode = ModeEntityFacing;
    // Degrees, added to the facing in modes 1 and 2.
    gcDesiredValue m_headingOffset;
    gcDesiredValue m_pitchOffset;
    // An entity, a point or a trigger (modes 3 and 4).
    cBasePtrT<gcDesiredObject> m_pTarget;
    cName m_targetNode;
    cBasePtrT<gcDesiredEventParams> m_pParams;
    // Entities whose root geometry the cast passes through (four at most).
    cArray<gcDesiredEntityHelper> m_ignore;
    // Along the origin frame's axes (the world's in mode 2); in mode 5 X and
    // Y are the screen point.
    gcDesiredValue m_originOffsetX;
    gcDesiredValue m_originOffsetY;
    gcDesiredValue m_originOffsetZ;
    gcDesiredValue m_targetOffsetX;
    gcDesiredValue m_targetOffsetY;
    gcDesiredValue m_targetOffsetZ;
    uint32_t m_nCollisionMask = 0xFFFFFFFFu;
    // Run the hit surface's "OnTouchedCastRay" before "OnCollide".
    bool m_bSurfaceEvent = false;
    // A ray stops at the first hit found, not always the nearest.
    bool m_bFirstHit = false;
    // Written into the frame's first key slot for the surface event.
    gcDesiredEnumerationEntry m_surfaceKey;
    gcDesiredValue m_originNodeIndex;
    gcDesiredValue m_targetNodeIndex;
    // Above 0: a sphere of that radius.
    gcDesiredValue m_radius;
    // Non-zero: the sphere slides along what it touches.
    gcDesiredValue m_slides;
    // A sphere reports its contact point instead of its centre.
    bool m_bContactPoint = false;
    // Also hit surfaces whose flags have bit 0.
    bool m_bMarkedSurfaces = false;

private:
    struct Cast;
    // Fills cast's origin, direction, length, caster and room by the mode;
    // false when nothing is to be cast.
    bool Aim(Cast& cast) const;
};

// The world frame of the entity's node (its own frame for an empty name or
// a node its model lacks), its model's frame brought up to date first.
mOCS gcNodeFrame(gcEntity& entity, cName const& node);
// The world frame of an object that actions aim at or query: an entity's
// node (as gcNodeFrame), a point's frame, a trigger's volume; false, nothing
// written, for another class.
bool gcObjectFrame(cObject& object, cName const& node, mOCS* pFrame);

// The frame at a hit point P with normal N: rows N x reference (the
// reference -Z, +Z or -Y by N.y), N, and their cross product.
void gcCastHitFrame(mVec3 const& normal, mVec3 const& point, mOCS* pFrame);
