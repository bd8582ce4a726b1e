#pragma once
// What an entity's primary controllers share and what must survive a
// controller switch: velocity, the orientation and travel direction the
// entity turns toward, speed and time scales, the lerp target, the path
// follower, the navigation-mesh positions and the attractor. One record
// per entity with controllers, owned by the entity.
#include "core/cHandle.h"
#include "core/cPoolObject.h"
#include "core/cTimeValue.h"
#include "math/mOCS.h"
#include "math/mVec3.h"
#include "world/eNavMesh.h"
#include "world/ePath.h"

#include <cstdint>

class gcEvent;

struct gcEntityControllerCommonState : cPoolObject {
    // Bits of m_nFlags.
    static constexpr uint32_t FLAG_FOLLOWING_PATH = 0x001;
    static constexpr uint32_t FLAG_PATH_HEIGHT = 0x002;
    static constexpr uint32_t FLAG_NAV_CONSTRAINED = 0x004;
    static constexpr uint32_t FLAG_NAV_POSITION_KNOWN = 0x008;
    static constexpr uint32_t FLAG_NAV_DESTINATION = 0x010;
    static constexpr uint32_t FLAG_LERP_TO_ENTITY = 0x020;
    static constexpr uint32_t FLAG_LERP_POSITION_ONLY = 0x040;
    // Set and read only by scripts.
    static constexpr uint32_t FLAG_SCRIPT_MODE = 0x080;
    static constexpr uint32_t FLAG_LERP_TO_FRAME = 0x100;
    static constexpr uint32_t FLAG_ENDLESS_PATH = 0x200;
    // What a snap, an attachment or a new lerp cancels.
    static constexpr uint32_t LERP_CANCEL_MASK =
        FLAG_FOLLOWING_PATH | FLAG_LERP_TO_ENTITY | FLAG_LERP_POSITION_ONLY | FLAG_LERP_TO_FRAME;

    // Clears the lerp and path-following flags and the lerp target.
    void CancelLerp();
    // Advances the running lerp by step s and rewrites the frame: on the
    // target once less than one more step is left (or the target entity is
    // gone), else a fraction s / time left of the way, only the heading
    // turning.
    void HandleLerpTo(cTimeValue s, mOCS* pFrame);
    // Stores a navigation position as the current one (bAsCurrent, only
    // while the entity is nav-mesh constrained) or as the destination.
    void SetNavMeshPos(eNavMeshPos const* pPos, bool bAsCurrent);

    // Units per second, measured by the controller's ApplyMovement.
    mVec3 m_velocity{0.0f, 0.0f, 0.0f};
    float m_snapPosition[4] = {};
    // Heading, pitch, roll in degrees and a fourth float copied along.
    float m_desiredHPR[4] = {};
    // Per-axis damping of the turn toward the desired orientation, 0 to 1.
    float m_turnDamping[4] = {};
    float m_fDesiredMoveHeading = 0.0f;
    float m_fDesiredMovePitch = 0.0f;
    float m_fMoveSpeedScale = 1.0f;
    uint32_t m_nFlags = 0;
    int8_t m_nRemoteBlendCountdown = 0;
    // Node of the lerp target's model; -1 its root.
    int16_t m_nLerpNode = -1;
    cHandle m_lerpTarget;
    mBasis m_lerpBasis;
    mVec3 m_lerpPosition;
    int32_t m_nLerpTimeLeft = 0;
    ePathController m_pathFollower;
    // Run when the followed path ends; belongs to the script that set it.
    gcEvent const* m_pPathEndEvent = nullptr;
    eNavMeshPos m_navPosition;
    eNavMeshPos m_navDestination;
    float m_fReplicatedValue = 0.5f;
    cHandle m_attractorTarget;
    int32_t m_nAttractorNode = 0;
    float m_fTimeScale = 1.0f;
    float m_fPathSpeedScale = 1.0f;
};
