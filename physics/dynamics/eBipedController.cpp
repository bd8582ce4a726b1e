/*
 * Binds a character to the colliders of its model and turns sweep contacts into what the character
 * stands on, slides on or is carried by. Reset fills the states from the template, and Activate
 * needs a valid one before it can take a collider and join the world's update ring. During
 * movement the static callbacks recover the biped from their user data and write ground, slope,
 * slide, conveyor and wall results into shared fields, which the status queries then read. Those
 * results accumulate over the callbacks of a step, and the callbacks do not clear them. Most
 * controller operations go through the valid state, so a missing collider or configuration makes
 * them neutral.
 */
#include "physics/dynamics/eBipedController.h"

#include "math/mBox.h"
#include "math/mMath.h"
#include "models/eDynamicModel.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eBipedControllerTemplate.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimulatedController.h"
#include "render/eNestedBlock.h"
#include "world/eSurface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Write and Read share this number, so changing it makes blocks written under the old one fail to
// load.
constexpr unsigned int kBipedVersion = 1;

// The surface flags the character reads.
constexpr uint32_t kPassThrough = 0x01;
constexpr uint32_t kSlide = 0x02;
constexpr uint32_t kConveyor = 0x08;
constexpr uint32_t kNoWallWalk = 0x10;
// Has an effect only together with kConveyor, which TestConveyor checks first.
constexpr uint32_t kConveyorTurns = 0x20;

// Slopes this close to a vertical wall set no flag.
constexpr float kWallElevation = 5.0f;

// A contact without a surface reads as having no flags, so it counts as ordinary solid ground. Any
// flag found set also proves that the surface pointer is not null.
uint32_t SurfaceFlags(eContact const& contact) { return contact.surface ? contact.surface->m_nFlags : 0u; }

// Degrees above the horizontal of the contact normal.
float Elevation(mVec3 const& normal) { return mAsin(std::clamp(normal.z, -1.0f, 1.0f)) * mRAD_TO_DEG; }

// The geometry as a dynamic model (or a class derived from one), else null.
eDynamicModel* AsModel(eGeom const* pGeom) { return dcast<eDynamicModel*>(const_cast<eGeom*>(pGeom)); }

// Collider nIndex of the model, or null outside its colliders.
eRigidBodyState* ColliderOf(eDynamicModel* pModel, int nIndex)
{
    // Accepting a null model lets callers pass the result of AsModel directly, and the range test
    // covers contacts whose sub-index names no collider.
    if (!pModel || nIndex < 0 || nIndex >= pModel->m_colliders.GetSize())
        return nullptr;
    return &pModel->m_colliders[nIndex];
}

// The shape moves as a character only while its node index is 0.
bool DrivesAsCharacter(eRigidBodyState const* pCollider)
{
    return pCollider->m_pShape && pCollider->m_pShape->m_nNodeIndex == 0;
}

void SetEmptyBox(mBox* pBox)
{
    pBox->min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    pBox->max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

} // namespace

C_TYPE_DEFINE(eBipedController, ePhysicsController, .m_nTypeId = 568);

// --- eSavedContactList -------------------------------------------------------

void eSavedContactList::Add(mVec3 const& point, mVec3 const& normal, cBase const* pOwner, eSurface const* pSurface)
{
    // The first contact of an owner and surface pair keeps its point and normal; later ones of the
    // same pair are dropped, as is a ninth distinct pair.
    for (int i = 0; i < m_nCount; ++i)
        if (m_entries[i].pOwner == pOwner && m_entries[i].pSurface == pSurface)
            return;
    if (m_nCount >= kMaxContacts)
        return;
    m_entries[m_nCount++] = {point, normal, pOwner, pSurface};
}

// --- eBipedController --------------------------------------------------------

eBipedController::eBipedController(cBase* pOwner) : ePhysicsController(pOwner) {}

eBipedController::~eBipedController()
{
    // A biped deleted while active must not stay in the world's ring.
    if (m_pUpdateNext)
        if (ePhysics* pPhysics = ePhysics::Get())
            pPhysics->RemoveFromUpdateList(this);
    // The states hold plain pointers to colliders, so this drops the records and leaves the
    // model's colliders alone.
    m_states.RemoveAll();
}

void eBipedController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kBipedVersion, [&](cWriteBlock&) { ePhysicsController::Write(file); });
}

bool eBipedController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kBipedVersion, [&](cReadBlock&) { return ePhysicsController::Read(file, pPool); });
}

void eBipedController::Reset(cMemPool*, bool)
{
    // Taken before the loop below, which copies the mask to each collider it finds.
    if (m_pTemplate)
        m_nCollisionMask = m_pTemplate->m_nCollisionMask;
    if (!m_pTemplate || !m_pModel) {
        m_states.RemoveAll();
        return;
    }
    cBaseArrayT<ePhysicsControllerConfig*> const& configs = m_pTemplate->m_controllerConfigs;
    int const nCount = configs.GetSize();
    // Whether the resize succeeds or fails, the loop below stays within configs: the states number
    // either nCount or zero.
    if (nCount == 0)
        m_states.RemoveAll();
    else if (!m_states.SetSize(nCount, eBipedState()))
        m_states.RemoveAll();
    for (int i = 0; i < m_states.GetSize(); ++i) {
        eBipedState& state = m_states[i];
        // Entries that survive a resize still hold their old collider, so it is cleared first; a
        // name the model lacks then leaves the state invalid. m_nCurrentState is not adjusted
        // here, and GetCurrentState answers null if it now lies past the end.
        state.m_pCollider = nullptr;
        state.m_pConfig = dcast<eBipedControllerConfig const*>(configs[i]);
        if (configs[i])
            m_pModel->GetCollisionInfoFromName(configs[i]->m_name, &state.m_pCollider);
        if (state.m_pCollider)
            state.m_pCollider->m_nCollisionMask = m_nCollisionMask;
    }
    if (auto const* pTemplate = dcast<eBipedControllerTemplate const*>(m_pTemplate))
        m_fSlopeLimit = pTemplate->m_fSlopeLimit;
}

void eBipedController::AssignCopy(cBase const* pSource)
{
    auto const* pBiped = dcast<eBipedController const*>(pSource);
    if (!pBiped || pBiped == this)
        return;
    ePhysicsController::operator=(*pBiped);
    m_nCurrentState = pBiped->m_nCurrentState;
    m_bNoGravity = pBiped->m_bNoGravity;
    m_bNoCollision = pBiped->m_bNoCollision;
    m_gravityDir = pBiped->m_gravityDir;
    // The copied states point to the same colliders as the source's, until Reset looks them up in
    // the copy's own model.
    m_states = pBiped->m_states;
    m_bSteepSlope = pBiped->m_bSteepSlope;
    m_bSlideSurface = pBiped->m_bSlideSurface;
    m_pSlideSurface = pBiped->m_pSlideSurface;
    m_bProbeGround = pBiped->m_bProbeGround;
    m_fGroundDistance = pBiped->m_fGroundDistance;
    m_pGroundGeom = pBiped->m_pGroundGeom;
    m_nGroundSubObject = pBiped->m_nGroundSubObject;
    m_groundFrame = pBiped->m_groundFrame;
    m_fFallSpeed = pBiped->m_fFallSpeed;
    m_desiredVelocity = pBiped->m_desiredVelocity;
    m_desiredOrientation = pBiped->m_desiredOrientation;
    m_bWallWalk = pBiped->m_bWallWalk;
    m_conveyorVelocity = pBiped->m_conveyorVelocity;
    m_wallNormalSum = pBiped->m_wallNormalSum;
    m_fSlopeLimit = pBiped->m_fSlopeLimit;
    m_nCollisionMask = pBiped->m_nCollisionMask;
    m_contacts = pBiped->m_contacts;
    // The ring links are the world's: a copy is not in the ring.
}

eBipedState const* eBipedController::GetCurrentState() const
{
    if (m_nCurrentState < 0 || m_nCurrentState >= m_states.GetSize())
        return nullptr;
    return &m_states[m_nCurrentState];
}

eBipedState const* eBipedController::GetValidState() const
{
    eBipedState const* pState = GetCurrentState();
    // Callers can use the collider and the configuration without further null checks, but not the
    // collider's shape, which only CanDrive also checks.
    return pState && pState->IsValid() ? pState : nullptr;
}

bool eBipedController::CanDrive() const
{
    eBipedState const* pState = GetValidState();
    return pState && DrivesAsCharacter(pState->m_pCollider);
}

void eBipedController::Activate(eDynamicModel*)
{
    if (!m_pTemplate || !m_pModel || !CanDrive())
        return;
    eRigidBodyState* pCollider = GetValidState()->m_pCollider;
    m_pModel->SetShapeController(pCollider, this, eRigidBodyState::FLAG_CHARACTER);
    // The masking is done in int, so the result is narrowed back to the 16-bit flags. Other flags
    // are kept.
    pCollider->m_nFlags = static_cast<uint16_t>(pCollider->m_nFlags & ~eRigidBodyState::FLAG_ASLEEP);
    pCollider->m_nCollisionMask = m_nCollisionMask;
    ePhysics* pPhysics = ePhysics::Get();
    // A non-null link means the biped is already in the ring, so activating twice does not insert
    // it twice.
    if (pPhysics && !m_pUpdateNext)
        pPhysics->AddToUpdateList(this);
}

void eBipedController::Deactivate(eDynamicModel*)
{
    eBipedState const* pState = GetValidState();
    if (!pState)
        return;
    // Dropped so that no pointer to ground geometry outlives the time the character is active.
    m_pGroundGeom = nullptr;
    m_nGroundSubObject = 0;
    if (m_pModel)
        m_pModel->SetShapeController(pState->m_pCollider, nullptr, 0);
    if (ePhysics* pPhysics = ePhysics::Get())
        pPhysics->RemoveFromUpdateList(this);
}

bool eBipedController::ChangeShape(int nState, mVec3 const& offset)
{
    if (nState < 0 || nState >= m_states.GetSize() || !m_states[nState].m_pCollider || !m_pModel || !CanDrive())
        return false;
    // The old collider must be released before the index changes, because GetValidState finds it
    // through m_nCurrentState.
    m_pModel->SetShapeController(GetValidState()->m_pCollider, nullptr, 0);
    m_nCurrentState = nState;
    eRigidBodyState* pCollider = m_states[nState].m_pCollider;
    m_pModel->SetShapeController(pCollider, this, eRigidBodyState::FLAG_CHARACTER);
    // The offset is added to the position the new collider holds, not to that of the old one. The
    // update has to follow, since it works from the moved position.
    pCollider->m_localToWorld.position.AddScaled(offset, 1.0f);
    pCollider->Update(m_pModel->GetBroadphase());
    return true;
}

void eBipedController::PostUpdate(mOCS* pLocalToWorld, eDynamicModel* pModel) const
{
    // The output frame is left untouched here, so the caller's value stands. CanDrive also
    // guarantees the shape pointer used further down.
    if (!CanDrive() || !pModel)
        return;
    eRigidBodyState const* pCollider = GetValidState()->m_pCollider;
    if (pCollider->HasFlags(eRigidBodyState::FLAG_UNPLACED)) {
        // Until the model places the collider again, the model is where it
        // was put.
        if (pModel->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
            pModel->UpdateLocalToWorld();
        *pLocalToWorld = pModel->GetLocalToWorld();
        return;
    }
    // The model goes where its shape sits on the collider; the shape's own
    // rotation in the model is not undone.
    mVec3 shapeOrigin;
    // Gives the model's origin as seen from the shape. With an unrotated shape 1 above the origin
    // this is (0, 0, -1), so an unrotated collider at (5, 0, 3) puts the model at (5, 0, 2).
    shapeOrigin.XformInv(mVec3(0.0f, 0.0f, 0.0f), pCollider->m_pShape->m_localFrame);
    mVec3 position;
    position.Xform(shapeOrigin, pCollider->m_localToWorld);
    // Assigning through the basis part copies only the rotation; the position follows separately.
    static_cast<mBasis&>(*pLocalToWorld) = pCollider->m_localToWorld;
    pLocalToWorld->position = position;
}

float eBipedController::GetColliderHeight() const
{
    eBipedState const* pState = GetCurrentState();
    if (!pState || !pState->m_pCollider || !pState->m_pCollider->m_pShape)
        return 0.0f;
    eShape const& shape = *pState->m_pCollider->m_pShape;
    float fMin = 0.0f;
    float fMax = 0.0f;
    shape.GetProjectedMinMax(mVec3(0.0f, 0.0f, 1.0f), shape.m_localFrame, &fMin, &fMax);
    // A projection from -0.9 to 0.9 gives 0.9. The upper end is not used, and a shape lying wholly
    // above its origin gives a negative result.
    return -fMin;
}

void eBipedController::GetVelocity(int, mVec3 const&, mVec3* pVelocity) const
{
    eBipedState const* pState = GetValidState();
    *pVelocity = pState ? pState->m_pCollider->m_linearVelocity : mVec3(0.0f, 0.0f, 0.0f);
}

void eBipedController::GetVelocity(int, mVec3* pLinear, mVec3* pAngular) const
{
    eBipedState const* pState = GetValidState();
    *pLinear = pState ? pState->m_pCollider->m_linearVelocity : mVec3(0.0f, 0.0f, 0.0f);
    pAngular->Set(0.0f, 0.0f, 0.0f);
}

void eBipedController::GetInvMass(int, float* pInvMass, mVec3* pInvInertia) const
{
    // With no inverse inertia an impulse cannot turn the character, which agrees with the zero
    // angular velocity reported above.
    pInvInertia->Set(0.0f, 0.0f, 0.0f);
    eBipedState const* pState = GetValidState();
    // A valid mass of 80 gives an inverse of 0.0125. Without a valid state the mass is 0, which
    // ends as immovable too.
    float const fMass = pState ? pState->m_pConfig->m_fMass : 0.0f;
    // A mass from data that is zero, negative or not a number would give
    // the solver an infinite or negative inverse mass: such a character is
    // immovable instead.
    *pInvMass = fMass > 0.0f && std::isfinite(fMass) ? 1.0f / fMass : 0.0f;
}

void eBipedController::GetLocalToWorld(int, mOCS* pFrame) const
{
    eBipedState const* pState = GetValidState();
    *pFrame = pState ? pState->m_pCollider->m_localToWorld : mOCS::Identity();
}

void eBipedController::GetPosition(int, mVec3* pPosition) const
{
    eBipedState const* pState = GetValidState();
    *pPosition = pState ? pState->m_pCollider->m_localToWorld.position : mVec3(0.0f, 0.0f, 0.0f);
}

void eBipedController::SetPosition(int, mVec3 const& position)
{
    eBipedState const* pState = GetValidState();
    if (!pState)
        return;
    // Rotation and velocity keep their values; only the position changes before the collider is
    // updated.
    pState->m_pCollider->m_localToWorld.position = position;
    pState->m_pCollider->Update(m_pModel ? m_pModel->GetBroadphase() : nullptr);
}

void eBipedController::ApplyImpulse(int, mVec3 const& linear, mVec3 const&)
{
    // The vector is added without dividing by mass, so callers must pass a change of velocity: (0,
    // 0, 2) adds 2 units per second to a character of any mass.
    if (eBipedState const* pState = GetValidState())
        pState->m_pCollider->m_linearVelocity.AddScaled(linear, 1.0f);
}

void eBipedController::ApplyForce(int, mVec3 const&, mVec3 const&) {}

// Unlike ApplyImpulse this has no effect, so a push meant to move a character has to go through
// ApplyImpulse.
void eBipedController::ApplyPositionedImpulse(int, mVec3 const&, mVec3 const&) {}

void eBipedController::ApplyPositionedForce(int, mVec3 const&, mVec3 const&) {}

void eBipedController::OnSnappedTo()
{
    // The ground distance keeps its old value, but IsOnGround and IsFalling test this pointer
    // first, so the old gap is not taken for ground.
    m_pGroundGeom = nullptr;
    m_nGroundSubObject = 0;
    m_fFallSpeed = 0.0f;
    m_contacts.Clear();
}

uint32_t eBipedController::GetCollisionMask() const { return m_nCollisionMask; }

void eBipedController::SetCollisionMask(uint32_t nMask)
{
    m_nCollisionMask = nMask;
    eBroadphase* const pBroadphase = m_pModel ? m_pModel->GetBroadphase() : nullptr;
    // Covers the colliders of all states, not just the current one, so a later ChangeShape finds
    // the mask already in place. A later Reset replaces it with the template's.
    for (int i = 0; i < m_states.GetSize(); ++i) {
        eRigidBodyState* pCollider = m_states[i].m_pCollider;
        if (!pCollider)
            continue;
        pCollider->m_nCollisionMask = nMask;
        // An empty box makes the update recompute it and reinsert the
        // collider, so its pairs are found anew under the new mask.
        SetEmptyBox(&pCollider->m_box);
        pCollider->Update(pBroadphase);
    }
}

void eBipedController::EnableWallWalk(bool bEnable)
{
    m_bWallWalk = bEnable;
    if (!bEnable)
        m_gravityDir.Set(0.0f, 0.0f, -1.0f);
}

bool eBipedController::IsOnGround() const
{
    // Written as a negated comparison so that a distance that is not a number also counts as off
    // the ground.
    if (!m_pGroundGeom || !(m_fGroundDistance < 0.001f))
        return false;
    // Standing on another character is not standing on ground.
    eDynamicModel const* pGround = AsModel(m_pGroundGeom);
    // Ground that is not a model passes at once; a model fails only while its current controller
    // is a biped.
    return !pGround || !dcast<eBipedController const*>(pGround->GetCurrentPhysicsController());
}

bool eBipedController::IsFalling() const
{
    // The limit is wider than the one in IsOnGround, so a gap of 0.0015 is neither on the ground
    // nor falling.
    if (m_pGroundGeom && m_fGroundDistance < 0.002f)
        return false;
    return m_fFallSpeed > 0.0f && !m_bSteepSlope;
}

bool eBipedController::IsSliding() const
{
    // A steep slope rules out falling, but a slide surface does not: with a gap of 0.01, a fall
    // speed of 3 and a gentle slide surface, both IsFalling and IsSliding are true.
    return !IsOnGround() && m_fFallSpeed > 0.0f && (m_bSteepSlope || m_bSlideSurface);
}

// --- Contact callbacks -------------------------------------------------------

void eBipedController::CollectContactCallBack(eContactCollector* pCollector, void* pUserData, eContact* pContacts,
                                              int nCount)
{
    // A plain function pointer carries no object, so the biped travels as user data. The cast is
    // unchecked: whoever registers this callback must pass an eBipedController.
    if (pUserData)
        static_cast<eBipedController*>(pUserData)->CollectContact(pCollector, pContacts, nCount);
}

void eBipedController::ProcessContactCallBack(eContactCollector* pCollector, void* pUserData, eContact* pContacts,
                                              int nCount)
{
    if (pUserData)
        static_cast<eBipedController*>(pUserData)->ProcessContact(pCollector, pContacts, nCount);
}

void eBipedController::ProcessGroundOnlyContactCallBack(eContactCollector* pCollector, void* pUserData,
                                                        eContact* pContacts, int nCount)
{
    if (pUserData)
        static_cast<eBipedController*>(pUserData)->ProcessGroundOnlyContact(pCollector, pContacts, nCount);
}

void eBipedController::CollectContact(eContactCollector*, eContact* pContacts, int nCount)
{
    eBipedState const* pState = GetValidState();
    ePhysics* const pPhysics = ePhysics::Get();
    for (int i = 0; i < nCount; ++i) {
        eContact const& contact = pContacts[i];
        // Recorded before any surface flag is looked at, so pass-through surfaces are remembered
        // as touched although ProcessContact then ignores them.
        m_contacts.Add(contact.position, contact.normal, contact.owner, contact.surface);
        // A simulated body touched is pushed by the character.
        eRigidBodyState* pOther = ColliderOf(AsModel(contact.geom), contact.subIndex);
        // Only colliders under a simulated controller are pushed; other characters and colliders
        // without a controller are not.
        if (pOther && pState && pPhysics && dcast<eSimulatedController*>(pOther->m_pController))
            pPhysics->AddExternalContact(pState->m_pCollider, pOther, contact.position, contact.normal);
    }
}

float eBipedController::TestGround(eContact const& contact, bool bTakeSlide)
{
    float const fElevation = Elevation(contact.normal);
    // With a slope limit of 50 the threshold is 40 degrees. A normal with z 0.8 lies at about 53
    // and is ground; one with z 0.5 lies at 30 and leaves the ground fields as they were.
    if (fElevation < 90.0f - m_fSlopeLimit)
        return fElevation;
    // Each contact that passes overwrites the last, so the final walkable one of a batch becomes
    // the ground.
    m_pGroundGeom = const_cast<eGeom*>(contact.geom);
    // An exact type match, unlike AsModel: a class derived from the dynamic model counts as ground
    // but gets index -1.
    eDynamicModel* pModel = contact.geom && contact.geom->GetType() == eDynamicModel::Type()
        ? static_cast<eDynamicModel*>(m_pGroundGeom)
        : nullptr;
    if (pModel && ColliderOf(pModel, contact.subIndex)) {
        m_nGroundSubObject = contact.subIndex;
        pModel->GetColliderToWorld(contact.subIndex, &m_groundFrame);
    } else {
        // The ground frame is not rewritten here and may belong to earlier ground, so it has
        // meaning only while the index is not -1.
        m_nGroundSubObject = -1;
    }
    // The ground probe passes false, so only surfaces met by a sweep can start a slide. Later
    // contacts do not clear the flag.
    if (bTakeSlide && (SurfaceFlags(contact) & kSlide)) {
        m_bSlideSurface = true;
        m_pSlideSurface = contact.surface;
    }
    return fElevation;
}

void eBipedController::TestConveyor(eContact const& contact)
{
    uint32_t const nFlags = SurfaceFlags(contact);
    if (!(nFlags & kConveyor))
        return;
    // The surface cannot be null here, since the conveyor flag was read from it.
    float const fHeading = contact.surface->m_fConveyorHeading * mDEG_TO_RAD;
    float const fSpeed = contact.surface->m_fConveyorSpeed;
    // Heading 0 runs along +y and 90 along -x: heading 90 at speed 2 gives (-2, 0, 0).
    mVec3 velocity(-mSin(fHeading) * fSpeed, mCos(fHeading) * fSpeed, 0.0f);
    if ((nFlags & kConveyorTurns) && contact.geom) {
        // A conveyor on moving geometry runs along the geometry's heading.
        eGeom* pGeom = const_cast<eGeom*>(contact.geom);
        // The world frame may be out of date while this flag is set, so it is refreshed before it
        // is read.
        if (pGeom->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
            pGeom->UpdateLocalToWorld();
        mVec3 turned;
        turned.XformVec(velocity, pGeom->GetLocalToWorld());
        velocity = turned;
    }
    // Replaces the earlier value rather than adding to it, so of several conveyors touched the
    // last one carries the character.
    m_conveyorVelocity = velocity;
}

void eBipedController::ProcessContact(eContactCollector* pCollector, eContact* pContacts, int nCount)
{
    CollectContact(pCollector, pContacts, nCount);
    float const fGroundElevation = 90.0f - m_fSlopeLimit;
    for (int i = 0; i < nCount; ++i) {
        eContact const& contact = pContacts[i];
        uint32_t const nFlags = SurfaceFlags(contact);
        if (nFlags & kPassThrough)
            continue;
        // Surfaces that refuse wall walking add nothing to the sum, yet can still serve as ground
        // or conveyor below.
        if (m_bWallWalk && !(nFlags & kNoWallWalk))
            m_wallNormalSum.AddScaled(contact.normal, 1.0f);
        TestConveyor(contact);
        float const fElevation = TestGround(contact, true);
        // With a slope limit of 50, elevations from 5 up to 40 count as too steep, while 3 is
        // treated as a wall. The absolute value lets normals pointing down by 5 degrees or more
        // count as well.
        if (fElevation < fGroundElevation && std::fabs(fElevation) >= kWallElevation)
            m_bSteepSlope = true;
    }
    if (m_bWallWalk) {
        // Opposite walls such as (1, 0, 0) and (-1, 0, 0) cancel to zero, which has no direction
        // to normalize. If the sum carries over to another call, all earlier contacts together
        // weigh as one unit normal.
        if (m_wallNormalSum.x != 0.0f || m_wallNormalSum.y != 0.0f || m_wallNormalSum.z != 0.0f)
            m_wallNormalSum.Normalize();
        // Wall walking leaves before the clamping below, so its contacts keep their real normals.
        return;
    }
    // The loop above may just have set the slide flag. Normals are then left tilted, which lets
    // the character slide down the surface.
    if (pCollector && !m_bSlideSurface) {
        // Walkable slopes act as flat floor, so the slide does not carry the
        // character down them; too-steep ones as walls it cannot climb.
        pCollector->ClampContactNormals(fGroundElevation, 90.0f, 90.0f, true);
        // With a slope limit of 50, the call above turns elevations from 40 to 90 into 90, and
        // this one turns 0 to 40 into 0.
        pCollector->ClampContactNormals(0.0f, fGroundElevation, 0.0f, true);
    }
}

void eBipedController::ProcessGroundOnlyContact(eContactCollector*, eContact* pContacts, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        eContact const& contact = pContacts[i];
        if (SurfaceFlags(contact) & kPassThrough)
            continue;
        // The probe neither records contacts nor marks steep slopes, but the slope limit still
        // decides what counts as ground.
        TestGround(contact, false);
        TestConveyor(contact);
    }
}
