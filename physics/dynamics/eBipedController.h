#pragma once
// The physics controller of characters. It does not simulate: it moves one
// collider of its model kinematically through the world with a sphere,
// capsule or multi-sphere shape, remembers what it stands on and touches,
// and answers the game's questions (on ground, falling, sliding). One state
// per configuration of its template names the collider of each shape the
// character can take; the current state's collider is the one that moves.
//
// File block, version 1: the base's block only. Another version, or a base
// block that fails, skips the block and fails.
#include "core/cArray.h"
#include "math/mBasis.h"
#include "math/mOCS.h"
#include "math/mVec3.h"
#include "physics/dynamics/ePhysicsController.h"

#include <cstdint>

class eBipedControllerConfig;
class eCollisionCullBins;
class eDynamicGeom;
struct eContact;
class eContactCollector;
class eGeom;
class eRigidBodyState;
class eShape;
class eSurface;

// One shape the character can take: the model's collider of that name and
// its configuration. Valid when both are set.
class eBipedState {
public:
    bool IsValid() const { return m_pCollider && m_pConfig; }

    eRigidBodyState* m_pCollider = nullptr;
    eBipedControllerConfig const* m_pConfig = nullptr;
};

// What the character touched during one update, for the game to fire the
// touched surfaces' events: at most 8 distinct owner-and-surface pairs.
class eSavedContactList {
public:
    static constexpr int kMaxContacts = 8;

    struct Entry {
        mVec3 point;
        mVec3 normal;
        // The owner of the touched geometry.
        cBase const* pOwner;
        eSurface const* pSurface;
    };

    void Clear() { m_nCount = 0; }
    // Appends the contact unless one with the same owner and surface is
    // held or the list is full.
    void Add(mVec3 const& point, mVec3 const& normal, cBase const* pOwner, eSurface const* pSurface);

    int32_t m_nCount = 0;
    Entry m_entries[kMaxContacts] = {};
};

class eBipedController : public ePhysicsController {
    // Type id 568, parent ePhysicsController, created by New.
    C_TYPE(eBipedController)

public:
    explicit eBipedController(cBase* pOwner);
    // Frees the states.
    ~eBipedController() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // With a template: the template's collision mask. Without a template or
    // a model the states go; otherwise one state per configuration (existing
    // entries kept), each taking the model's collider of the configuration's
    // name (null when none), which takes the biped's mask. Last the
    // template's slope limit.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a biped controller: every field (the states by
    // value).
    void AssignCopy(cBase const* pSource) override;

    // Takes the current collider (character flag, awake, the biped's mask)
    // and joins the physics world's biped ring. Nothing without a template,
    // with an invalid current state, or for a shape that does not move as a
    // character (a nonzero node index).
    void Activate(eDynamicModel* pModel) override;
    // Forgets the ground, hands the collider back to the model and leaves
    // the biped ring; nothing with an invalid current state.
    void Deactivate(eDynamicModel* pModel) override;
    // The model's frame from the collider: the model's own while the
    // collider is unplaced, else the collider's rotation with the position
    // that puts the model's shape onto the collider.
    void PostUpdate(mOCS* pLocalToWorld, eDynamicModel* pModel) const override;
    // How far the current collider's shape reaches below its origin along
    // +z in its own frame; 0 without a current collider.
    float GetColliderHeight() const override;

    // The controller operations use the current state whatever the index,
    // and answer zeros (an identity frame) or do nothing when it is not
    // valid.
    // The collider's linear velocity, whatever the point.
    void GetVelocity(int nBody, mVec3 const& point, mVec3* pVelocity) const override;
    // The collider's linear velocity; no angular velocity.
    void GetVelocity(int nBody, mVec3* pLinear, mVec3* pAngular) const override;
    // 1 / the configuration's mass and no inverse inertia; a mass that is
    // not a positive finite number gives 0 (immovable), never infinity.
    void GetInvMass(int nBody, float* pInvMass, mVec3* pInvInertia) const override;
    void GetLocalToWorld(int nBody, mOCS* pFrame) const override;
    void GetPosition(int nBody, mVec3* pPosition) const override;
    // Moves the collider to the point and updates it.
    void SetPosition(int nBody, mVec3 const& position) override;
    // Adds the linear change to the collider's velocity.
    void ApplyImpulse(int nBody, mVec3 const& linear, mVec3 const& angular) override;
    // Forces do not move a character.
    void ApplyForce(int nBody, mVec3 const& force, mVec3 const& torque) override;
    void ApplyPositionedImpulse(int nBody, mVec3 const& point, mVec3 const& impulse) override;
    void ApplyPositionedForce(int nBody, mVec3 const& point, mVec3 const& force) override;
    // The model was placed by force: no ground, no fall, no contacts.
    void OnSnappedTo() override;
    uint32_t GetCollisionMask() const override;
    // Every collider of the states takes the mask with an empty fat box and
    // is updated, which reinserts it.
    void SetCollisionMask(uint32_t nMask) override;

    // Switches the moving collider to state nState, moving the new collider
    // by offset. False, changing nothing, for a state without a collider, an
    // invalid current state or a current shape with a nonzero node index.
    bool ChangeShape(int nState, mVec3 const& offset);
    // Gravity follows the surfaces touched; off restores (0, 0, -1).
    void EnableWallWalk(bool bEnable);

    // Standing on ground within 0.001, and not on another character.
    bool IsOnGround() const;
    // Not within 0.002 of a ground; moving down along gravity and not
    // stopped by a too-steep slope.
    bool IsFalling() const;
    // Off the ground, moving down, on a too-steep slope or a slide surface.
    bool IsSliding() const;

    // The movement step of one frame (frame time, the world's gravity
    // magnitude), called by the physics world for every biped in its ring:
    // ride the moving ground, get pushed out of bodies that moved into the
    // character, walk by the desired velocity, fall along the gravity
    // direction (all with sliding), find the ground and write the result
    // into the collider. A frame of no time moves nothing and only takes
    // the desired orientation. The ground probe, when no sweep met ground,
    // runs along the gravity direction over the shape's bounding radius,
    // and the ground distance is the gap along it.
    void Update(cTimeValue dt, float fGravity);
    // One sliding or single-pass sweep of the shape from start by
    // displacement into *pEnd, ignoring pIgnore (all its sub-objects) and
    // pIgnoreSub's sub-object nIgnoreSub, both along their attachment
    // chains; the biped is the callback's user data. Displacements of 0.001
    // or less are not swept (*pEnd = start).
    void SweepShape(eShape const* pShape, eDynamicGeom const* pIgnore, eDynamicGeom const* pIgnoreSub, int nIgnoreSub,
                    eCollisionCullBins* pCandidates, mVec3 const& start, mVec3 const& displacement, mVec3* pEnd,
                    unsigned int nFlags, void (*pCallback)(eContactCollector*, void*, eContact*, int));
    // How moving ground has carried pCollider since it was touched: a move
    // and a turn (to apply to an orientation). None (zero, identity) without
    // ground, for ground that is not exactly a dynamic model, for a model
    // driven by a simulated or character controller, or with gravity
    // pointing up.
    void GetGroundMovement(eRigidBodyState const* pCollider, mVec3* pMove, mBasis* pTurn) const;

    // The current state, or null when the index is outside the states.
    eBipedState const* GetCurrentState() const;

    // The contact callbacks of the movement queries; the user data is the
    // biped (nothing for null).
    // Records the contacts and pushes the simulated bodies touched.
    static void CollectContactCallBack(eContactCollector* pCollector, void* pUserData, eContact* pContacts, int nCount);
    // Records them, then takes ground, slopes, slide surfaces, conveyors
    // and wall normals from them and re-tilts the sweep's contacts by the
    // slope limit.
    static void ProcessContactCallBack(eContactCollector* pCollector, void* pUserData, eContact* pContacts, int nCount);
    // The ground probe's: ground and conveyors only.
    static void ProcessGroundOnlyContactCallBack(eContactCollector* pCollector, void* pUserData, eContact* pContacts,
                                                 int nCount);
    void CollectContact(eContactCollector* pCollector, eContact* pContacts, int nCount);
    void ProcessContact(eContactCollector* pCollector, eContact* pContacts, int nCount);
    void ProcessGroundOnlyContact(eContactCollector* pCollector, eContact* pContacts, int nCount);

    // Index into the states of the collider that moves now.
    int32_t m_nCurrentState = 0;
    // Set by the game before each update: no falling, no collision.
    bool m_bNoGravity = false;
    bool m_bNoCollision = false;
    // Unit direction of falling; turned by wall walking.
    mVec3 m_gravityDir{0.0f, 0.0f, -1.0f};
    cArrayBase<eBipedState> m_states;
    // A contact too steep to stand on was met.
    bool m_bSteepSlope = false;
    // The ground met has a sliding surface, and that surface.
    bool m_bSlideSurface = false;
    eSurface const* m_pSlideSurface = nullptr;
    // Ground was found by the ground probe, not by touching.
    bool m_bProbeGround = false;
    // Gap to the ground found by the probe.
    float m_fGroundDistance = 0.0f;
    // What the character stands on; null when nothing.
    eGeom* m_pGroundGeom = nullptr;
    // Collider index of the ground in its model; -1 when the ground is not
    // a model.
    int32_t m_nGroundSubObject = 0;
    // World frame of the ground collider when it was touched.
    mOCS m_groundFrame = mOCS::Identity();
    // Speed along the gravity direction, units per second.
    float m_fFallSpeed = 0.0f;
    // Set by the game: units per second, and the orientation to take.
    mVec3 m_desiredVelocity{0.0f, 0.0f, 0.0f};
    mBasis m_desiredOrientation = mBasis::Identity();
    // Gravity follows the surfaces touched.
    bool m_bWallWalk = false;
    // Given by a conveyor surface touched in the last update.
    mVec3 m_conveyorVelocity{0.0f, 0.0f, 0.0f};
    // Contact normals gathered for wall walking.
    mVec3 m_wallNormalSum{0.0f, 0.0f, 0.0f};
    // Degrees; from the template at reset.
    float m_fSlopeLimit = 0.0f;
    // From the template at reset.
    uint32_t m_nCollisionMask = 0;
    // Contacts touched in the current update.
    eSavedContactList m_contacts;
    // Links of the world's biped ring; both null while not in it.
    eBipedController* m_pUpdateNext = nullptr;
    eBipedController* m_pUpdatePrev = nullptr;

private:
    // The current state when it is valid, else null.
    eBipedState const* GetValidState() const;
    // The current collider's shape moves as a character: its node index is
    // 0.
    bool CanDrive() const;
    // The ground test of a contact: ground at or above 90 - slope limit,
    // returning its elevation in degrees.
    float TestGround(eContact const& contact, bool bTakeSlide);
    void TestConveyor(eContact const& contact);
};
