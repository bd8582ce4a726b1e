#pragma once
// The game camera of a viewport: a plain class without virtual operations,
// constructed in place inside its viewport. It owns the viewport's render
// camera and UI layer and decides every frame where the render camera
// stands and looks.
//
// A small stack of states drives it: each state holds one mode (fixed
// point, look at an entity, ride an entity's node, three follow modes) with
// its parameters. A new state is pushed on top and blended in over the
// older ones with a smoothstep weight; once it has blended in completely the
// states below it are dropped. Motions smooth every moving quantity.
//
// Angles are degrees, heading, pitch, roll; +Z is up, heading 0 looks along
// +Y and positive heading turns toward -X: the forward vector of heading h
// and pitch p is (-sin h cos p, cos h cos p, sin p). Heading and roll stay
// in [-180, 180], pitch within +-s_fMaxPitch.
//
// Saved-game record (Write/Read, bit stream; floats with the 0/1 shortcut,
// integers without, flags one bit): collision and avoidance masks (u32
// each); shake; field of view, zoom, fog start, fog end (value, target,
// velocity, acceleration share, gain, speed limit each); fog colour (value
// xyz, target xyz, velocity xyz, share, gain, limit); weather scale (six);
// ambient colour (twelve); far distance; alternate-control and orthographic
// flags; the render camera's effects; the top state only (mode s32, the
// follow-blend and pull-back flags, position, base orientation, result eye,
// result orientation, elapsed, blend time, offset motion, follow state);
// the override entity; the UI layer. The follow state: entity, node s32,
// fixed-heading flag, height offset and look height (six floats each),
// desired distance, distance motion (six), collider radius, look,
// avoidance, turn and orbit offset motions (twelve each), look point,
// held-direction flag, rise-check flag and the fixed-heading flag again.
// The minimum distance, the free-look flag and the active flags are not
// saved.
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mVec3.h"
#include "render/eCamera.h"
#include "ui/gcUI.h"

class cInStream;
class cOutStream;
class gcEntity;

class gcCamera {
public:
    // Slowed by the motions' rules below; Update takes the step in seconds
    // and its inverse.
    struct gcScalarMotion {
        float m_fValue = 0.0f;
        float m_fTarget = 0.0f;
        // Units per second.
        float m_fVelocity = 0.0f;
        // The share of the speed limit by which the velocity may change in
        // one step.
        float m_fAcceleration = 1.0f;
        // The share of the remaining distance wanted in one step.
        float m_fGain = 1.0f;
        // Units per second.
        float m_fSpeedLimit = 100000.0f;

        void Update(float dt, float invDt);
    };
    // The fields of the vector motions.
    struct gcVectorMotion {
        mVec3 m_value{0.0f, 0.0f, 0.0f};
        mVec3 m_target{0.0f, 0.0f, 0.0f};
        mVec3 m_velocity{0.0f, 0.0f, 0.0f};
        float m_fAcceleration = 1.0f;
        float m_fGain = 1.0f;
        float m_fSpeedLimit = 100000.0f;
    };
    // A vector moved as a whole: its speed is the vector's length.
    struct gcXYZMotion : gcVectorMotion {
        void Update(float dt, float invDt);
    };
    // Heading, pitch and roll moved one by one along the shorter way round;
    // pitch is clamped after the step.
    struct gcHPRMotion : gcVectorMotion {
        void Update(float dt, float invDt);
    };

    enum gcMode : int32_t {
        ModeNone = 0,
        ModeLookFromPoint = 1,
        ModeLookFromPointAtEntity = 2,
        ModeLookFromEntityNode = 3,
        ModeFollowFixedDirection = 4,
        ModeFollow = 5,
        ModeFollowWithAvoidance = 6,
        ModeCount = 7,
    };

    // The entity a state looks at or follows, and the follow parameters.
    // The motions are lettered A to G as the mode updates name them.
    struct gcEntityFollowState {
        cHandleT<gcEntity> m_entity;
        // The model's sub-object whose world frame is used; -1 the model.
        int32_t m_nNode = -1;
        // The avoidance follow keeps its look heading target.
        bool m_bFixedHeading = false;
        // The avoidance follow does not pull heading or pitch to the targets.
        bool m_bHeldDirection = false;
        // A rise of the look point is followed only where the space below it
        // is blocked.
        bool m_bRiseCheck = false;
        gcScalarMotion m_heightOffset; // A: look point above the node
        gcScalarMotion m_lookHeight;   // B: smoothed world height of the look point
        float m_fDesiredDistance = 5.0f;
        float m_fMinDistance = 0.0f;
        float m_fColliderRadius = 0.0f;
        gcScalarMotion m_distance; // C: distance from the look point
        gcHPRMotion m_look;        // D: look direction
        gcHPRMotion m_avoidance;   // E: toward the look point from the adjusted eye
        gcHPRMotion m_turn;        // F: heading and pitch added per update
        gcHPRMotion m_orbitOffset; // G: sideways angle and pitch offset
        mVec3 m_lookPoint{0.0f, 0.0f, 0.0f};

        // The raw look point: the node's world position raised by A. The
        // entity must resolve.
        void CalculateLookFrom(mVec3* pLookPoint) const;
        // Advances A and B and writes the look point at B's height; true when
        // a rise of the look point was blocked below. The entity must resolve.
        bool UpdateZ(gcCamera const& camera, float dt, float invDt, mVec3* pLookPoint);
        // The follow eye and orientation for the orbit offset (sideways angle,
        // pitch offset); pLookPoint, when given, receives the point looked at.
        // The entity must resolve.
        void Calculate(mVec3* pEye, mVec3* pOrientation, mVec3* pLookPoint, mVec3 const& orbitOffset) const;

        void Write(cOutStream& stream) const;
        void Read(cInStream& stream);
    };

    struct gcState {
        gcMode m_nMode = ModeNone;
        // May be blended in by interpolating the follow parameters.
        bool m_bFollowBlend = false;
        // The eye is moved back along the view by the near distance.
        bool m_bNearPullBack = false;
        mVec3 m_position{0.0f, 0.0f, 0.0f};
        mVec3 m_orientation{0.0f, 0.0f, 0.0f};
        mVec3 m_resultEye{0.0f, 0.0f, 0.0f};
        mVec3 m_resultOrientation{0.0f, 0.0f, 0.0f};
        // Negative while the state waits for the one below it.
        cTimeValue m_elapsed = 0;
        cTimeValue m_blendTime = 0;
        gcHPRMotion m_offsetMotion;
        gcEntityFollowState m_follow;
        // Angles blended so far, so that a blend keeps turning the same way
        // while its ends move.
        mVec3 m_orientationAcc{0.0f, 0.0f, 0.0f};
        mVec3 m_lookAcc{0.0f, 0.0f, 0.0f};
        mVec3 m_offsetAcc{0.0f, 0.0f, 0.0f};

        // This state becomes the blend of a toward b by b's smoothstep
        // weight; b's accumulators are updated. fNear is the render camera's
        // near distance. This may be a.
        void Blend(gcState const& a, gcState& b, float fNear);
    };

    using gcUpdateFn = void (*)(gcCamera&, gcState&, cTimeValue);
    using gcSnappedFn = void (*)(gcCamera&, gcState&);

    static constexpr int s_nMaxStates = 6;
    static constexpr float s_fMaxPitch = 89.9f;
    // Indexed by mode; null where a mode has none.
    static gcUpdateFn const s_Update[ModeCount];
    static gcSnappedFn const s_EntitySnapped[ModeCount];
    // The camera whose motion update or mode-switch message runs; null
    // outside them.
    static gcCamera* s_pCurCamera;
    // Whether the paused free look may be entered; false at start, set by
    // the console script operation.
    static bool s_bPauseModeEnabled;

    // Six states, the motions, the render camera, no override entity and a
    // UI layer of no owner; then Reset.
    gcCamera();
    // Member-wise, the render camera and the UI layer's fields included.
    gcCamera& operator=(gcCamera const& source);

    // The defaults: one fixed state at the origin, both masks 0xFFFFFFFF,
    // camera motions at share 0.5 and gain 0.85, fog at the far distance,
    // the flags clear; the render camera and the UI layer reset. The ambient
    // colour's value, target and velocity and the override entity are kept.
    void Reset();
    eCamera& GetCamera() { return m_renderCamera; }
    gcUI& GetUI() { return m_ui; }

    // Pushes a state for the mode blended in over blendTime (ticks; 0 or
    // less replaces every state and snaps) and tells the entity (or the
    // override entity) with message 45. The caller fills the state in.
    gcState* NewState(gcMode nMode, cTimeValue blendTime, cHandleT<gcEntity> entity);
    // Makes *pState a fixed state (mode 1) at the position and orientation.
    static void InitializeFixedState(gcState* pState, mVec3 const& position, mVec3 const& orientation);
    // True when every state below the top follows (mode 4 or more) the same
    // entity and node as state 0, or one state is live.
    bool CanFollowBlend() const;
    // Looks from a fixed point at the entity.
    void LookFromPointAtEntity(cTimeValue blendTime, mVec3 const& point, cHandleT<gcEntity> entity);
    // Follows the entity at the desired distance (mode 5).
    void Follow(cTimeValue blendTime, cHandleT<gcEntity> entity);
    // Follows the entity and steers around obstacles (mode 6).
    void FollowWithAvoidance(cTimeValue blendTime, cHandleT<gcEntity> entity);
    // The followed entity was teleported: collapse to the top state and
    // rebuild it without blending.
    void OnEntitySnapped();
    // The per-frame update of the states and the render camera's pose, by
    // the step dt (ticks).
    void UpdateMotion(cTimeValue dt);

    // The radius of the eye's collision sphere, at least fMin: the near
    // distance or the near window's half diagonal, whichever is larger.
    float GetColliderRadius(float fMin) const;
    // Casts a sphere of fRadius from start to *pEnd with nMask in mode
    // nMode (0 plain, else sliding) through the render camera's world,
    // passing through pEntity and its ancestors; on a hit *pEnd becomes the
    // contact position and *pNormal (when given) its normal. False with
    // mask 0 or without a world.
    bool CollideSphere(gcEntity* pEntity, unsigned int nMask, mVec3 const& start, mVec3* pEnd, float fRadius, int nMode,
                       mVec3* pNormal) const;

    // Applies the shake amount to heading, pitch and roll once, then clears
    // it.
    void UpdateShake(mVec3* pHPR);
    // Fog and weather at once from the current room's environment.
    void SnapEnvironment();
    // Re-targets the environment on a room change, advances its motions by
    // the step (ticks) and hands fog, weather and ambient colour to the
    // render camera.
    void UpdateEnvironment(cTimeValue step, bool bRoomChanged);
    // The paused free look; true when it handled this frame.
    bool HandlePausedState();

    // The camera's saved-game record (see the file's head).
    void Write(cOutStream& stream) const;
    void Read(cInStream& stream);

    gcState& GetTopState() { return m_states[m_nStateCount - 1]; }
    gcState const& GetTopState() const { return m_states[m_nStateCount - 1]; }

    mVec3 m_eyePosition{0.0f, 0.0f, 0.0f};
    mVec3 m_orientation{0.0f, 0.0f, 0.0f};
    // 1 to s_nMaxStates; the last live state is the top one.
    int32_t m_nStateCount = 1;
    gcState m_states[s_nMaxStates];
    uint32_t m_nCollisionMask = 0xFFFFFFFFu;
    uint32_t m_nAvoidanceMask = 0xFFFFFFFFu;
    // Shake for the next update only (rumble effects add to it, at most 1).
    float m_fShakeAmount = 0.0f;
    gcScalarMotion m_fovMotion;
    gcScalarMotion m_zoomMotion;
    gcScalarMotion m_fogStartMotion;
    gcScalarMotion m_fogEndMotion;
    // Red, green, blue in 0..1.
    gcXYZMotion m_fogColorMotion;
    gcScalarMotion m_weatherScaleMotion;
    gcXYZMotion m_ambientColorMotion;
    // The paused free look is active.
    bool m_bFreeLook = false;
    // Script camera operations apply only when their own flag equals this.
    bool m_bAlternateControl = false;
    // Orthographic with the zoom motion instead of the field of view.
    bool m_bOrtho = false;
    // The next update jumps instead of blending; cleared by the viewport.
    bool m_bSnap = false;
    eCamera m_renderCamera;
    // Takes the camera's messages instead of the states' entities and names
    // the camera to camera references.
    cHandleT<gcEntity> m_overrideEntity;
    gcUI m_ui;
};

// Angle helpers the camera's parts share.
namespace gcCameraMath {
// Above 180: minus 360; below -180: plus 360.
float Wrap(float fAngle);
// Clamped to +-gcCamera::s_fMaxPitch.
float ClampPitch(float fPitch);
// (-sin h cos p, cos h cos p, sin p).
mVec3 Forward(float fHeading, float fPitch);
// Heading and pitch of a unit direction.
void GetHP(mVec3 const& dir, float* pfHeading, float* pfPitch);
// The camera-to-world frame at position with the basis of hpr.
mOCS MakeFrame(mVec3 const& position, mVec3 const& hpr);
} // namespace gcCameraMath
