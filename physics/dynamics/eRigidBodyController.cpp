/*
 * Lets one physics body carry a dynamic model. Activate readies the body and hands it to the
 * controller, PostUpdate turns the body's frame back into the model's, and Deactivate gives the
 * body up. Activation, pose and cull box all go through SingleBody, so a controller that fails its
 * test does none of them. The read and write methods wrap the base class's data in a versioned
 * block of their own.
 */
#include "physics/dynamics/eRigidBodyController.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "math/mBox.h"
#include "models/eDynamicModel.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eBroadphase.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimulatedConstraint.h"
#include "physics/dynamics/eSimulatedMotor.h"
#include "render/eNestedBlock.h"

#include <cfloat>

C_TYPE_DEFINE(eRigidBodyControllerConfig, eSimulatedControllerConfig, .m_nTypeId = 575);
C_TYPE_DEFINE(eRigidBodyControllerTemplate, eSimulatedControllerTemplate, .m_nTypeId = 561);
C_TYPE_DEFINE(eRigidBodyController, eSimulatedController, .m_nTypeId = 564);

namespace {

using RB = eRigidBodyState;

constexpr unsigned int kControllerVersion = 1;
constexpr unsigned int kConfigVersion = 1;
constexpr unsigned int kTemplateVersion = 2;
// Files of one implicit configuration.
constexpr unsigned int kImplicitConfigVersion = 1;

// The simulated flag SetShapeController gives the body.
constexpr unsigned int kSimulatedShapeFlag = 2;

// Min above max marks the box as empty: extending it by a box from -1 to 1 leaves exactly -1 to 1,
// and eRigidBodyState::Update does not keep a box in this state.
void EmptyBox(mBox* pBox)
{
    pBox->min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    pBox->max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

// The inverse of a rigid frame: the transposed basis and the position
// -(p . S0, p . S1, p . S2).
mOCS RigidInverse(mOCS const& s)
{
    // This holds only for an orthonormal basis, where the transpose undoes the rotation. With
    // right (0, 1, 0), forward (-1, 0, 0), up (0, 0, 1) and position (2, 0, 0) the dots are 0, -2
    // and 0, so the inverse position is (0, 2, 0).
    mOCS inverse = mOCS::Identity();
    inverse.right.Set(s.right.x, s.forward.x, s.up.x);
    inverse.forward.Set(s.right.y, s.forward.y, s.up.y);
    inverse.up.Set(s.right.z, s.forward.z, s.up.z);
    inverse.position.Set(-s.position.Dot(s.right), -s.position.Dot(s.forward), -s.position.Dot(s.up));
    return inverse;
}

} // namespace

// --- eRigidBodyControllerConfig -------------------------------------------

eRigidBodyControllerConfig::eRigidBodyControllerConfig(cBase* pOwner) : eSimulatedControllerConfig(pOwner) {}

eRigidBodyControllerConfig::~eRigidBodyControllerConfig() = default;

void eRigidBodyControllerConfig::Write(cFile& file) const
{
    eWriteNestedBlock(file, kConfigVersion, [&](cWriteBlock&) { eSimulatedControllerConfig::Write(file); });
}

bool eRigidBodyControllerConfig::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kConfigVersion,
                            [&](cReadBlock&) { return eSimulatedControllerConfig::Read(file, pPool); });
}

void eRigidBodyControllerConfig::AssignCopy(cBase const* pSource)
{
    // The cast gives null for a source of another class, and such a source leaves this object
    // unchanged, as does copying from itself.
    auto const* pConfig = dcast<eRigidBodyControllerConfig const*>(pSource);
    if (!pConfig || pConfig == this)
        return;
    eSimulatedControllerConfig::operator=(*pConfig);
}

// --- eRigidBodyControllerTemplate -----------------------------------------

eRigidBodyControllerTemplate::eRigidBodyControllerTemplate(cBase* pOwner) : eSimulatedControllerTemplate(pOwner) {}

eRigidBodyControllerTemplate::~eRigidBodyControllerTemplate() = default;

void eRigidBodyControllerTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kTemplateVersion, [&](cWriteBlock&) { eSimulatedControllerTemplate::Write(file); });
}

bool eRigidBodyControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion != kImplicitConfigVersion && nVersion != kTemplateVersion) {
        block.Skip();
        return false;
    }
    // The configuration has to stand in the array before the base class reads, since the old data
    // goes into it.
    if (nVersion == kImplicitConfigVersion) {
        // The one configuration the old files meant; the nested block's
        // older versions fill its name and values.
        auto* pConfig =
            pPool ? static_cast<eRigidBodyControllerConfig*>(eRigidBodyControllerConfig::New(pPool, this)) : nullptr;
        // Without a pool no configuration is made and the read fails. If the array cannot grow,
        // the configuration is not yet in it and is deleted here.
        if (!pConfig || !m_controllerConfigs.SetSize(1)) {
            delete pConfig;
            block.Skip();
            return false;
        }
        m_controllerConfigs.Set(0, pConfig);
    }
    // A failure from here on leaves the implicit configuration in the array, where Set put it.
    if (!eSimulatedControllerTemplate::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    return true;
}

void eRigidBodyControllerTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pTemplate = dcast<eRigidBodyControllerTemplate const*>(pSource);
    if (!pTemplate || pTemplate == this)
        return;
    eSimulatedControllerTemplate::operator=(*pTemplate);
}

cType const* eRigidBodyControllerTemplate::GetInstanceType() const { return eRigidBodyController::Type(); }

// --- eRigidBodyController -------------------------------------------------

eRigidBodyController::eRigidBodyController(cBase* pOwner) : eSimulatedController(pOwner) {}

eRigidBodyController::~eRigidBodyController() = default;

void eRigidBodyController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kControllerVersion, [&](cWriteBlock&) { eSimulatedController::Write(file); });
}

bool eRigidBodyController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kControllerVersion,
                            [&](cReadBlock&) { return eSimulatedController::Read(file, pPool); });
}

void eRigidBodyController::AssignCopy(cBase const* pSource)
{
    auto const* pController = dcast<eRigidBodyController const*>(pSource);
    if (!pController || pController == this)
        return;
    // An active controller's motors sit in the world's ring: the replaced
    // ones leave it before they are deleted, the copies join it.
    bool const bActive = m_pUpdateNext != nullptr;
    if (bActive)
        UnlinkMotors();
    // This passes over eSimulatedController's own assignment and copies its fields one by one
    // below, so a field added to that class must be added here too.
    ePhysicsController::operator=(*pController);
    m_bGravityDisabled = pController->m_bGravityDisabled;
    m_gravityDirection = pController->m_gravityDirection;
    m_fGravityScale = pController->m_fGravityScale;
    m_nCollisionMask = pController->m_nCollisionMask;
    int const nStates = pController->m_states.GetSize();
    // The sub-bodies come before the motors, because a motor such as eSimpleMotor looks up its
    // sub-body in the owning controller while it is copied.
    if (m_states.SetSize(nStates, eSimulatedState()))
        for (int i = 0; i < nStates; ++i)
            m_states[i] = pController->m_states[i];
    // Each constraint and motor by its own copy, owned by this controller.
    m_constraints = pController->m_constraints;
    m_motors = pController->m_motors;
    // A copied motor is in no ring yet, so its links must be null before LinkMotors or a later
    // unlink looks at them.
    for (int j = 0; j < m_motors.GetSize(); ++j)
        if (eSimulatedMotor* pMotor = m_motors[j]) {
            pMotor->m_pUpdateNext = nullptr;
            pMotor->m_pUpdatePrev = nullptr;
        }
    if (bActive)
        LinkMotors();
}

// The template must have exactly one configuration, while the state array needs only one entry or
// more. IsUsable comes before the shape test because it vouches for the body pointer that the test
// follows.
eSimulatedState* eRigidBodyController::SingleBody()
{
    if (!m_pTemplate || m_pTemplate->m_controllerConfigs.GetSize() != 1 || m_states.GetSize() < 1)
        return nullptr;
    eSimulatedState& state = m_states[0];
    if (!state.IsUsable() || !state.m_pBody->m_pShape || state.m_pBody->m_pShape->m_nNodeIndex != 0)
        return nullptr;
    return &state;
}

eSimulatedState const* eRigidBodyController::SingleBody() const
{
    // Casting const away is harmless here, as the other overload changes nothing.
    return const_cast<eRigidBodyController*>(this)->SingleBody();
}

// The body is set up and at rest before its box is computed, and the base activation runs last.
// When SingleBody finds nothing, the base activation is skipped as well.
void eRigidBodyController::Activate(eDynamicModel* pModel)
{
    eSimulatedState* const pState = SingleBody();
    if (!pState)
        return;
    RB& body = *pState->m_pBody;
    eSimulatedControllerConfig const& config = *pState->m_pConfig;
    pState->m_force.Set(0.0f, 0.0f, 0.0f);
    pState->m_torque.Set(0.0f, 0.0f, 0.0f);
    body.m_nCollisionMask = m_nCollisionMask;
    // Flags are only added here, never cleared.
    if (config.HasFlag(eSimulatedControllerConfig::FLAG_REPORTS_CONTACTS))
        body.m_nFlags |= RB::FLAG_REPORTS_CONTACTS;
    if (config.HasFlag(eSimulatedControllerConfig::FLAG_SENSOR_CONTACT))
        body.m_nFlags |= RB::FLAG_SENSOR_CONTACT;
    // Bodies start out asleep, so the sleep flag is cleared as the new one is set: flags of 0x0040
    // become 0x1000.
    if (config.HasFlag(eSimulatedControllerConfig::FLAG_NEVER_SLEEPS))
        body.m_nFlags = static_cast<uint16_t>((body.m_nFlags | RB::FLAG_NEVER_SLEEPS) & ~RB::FLAG_ASLEEP);
    if (m_pModel)
        m_pModel->SetShapeController(&body, this, kSimulatedShapeFlag);
    // Every sub-body with a body is stopped, not just the first. This precedes Update because an
    // awake body's box is stretched along its velocity: an old speed of 3 would add 0.3.
    for (int i = 0; i < m_states.GetSize(); ++i)
        if (RB* pBody = m_states[i].m_pBody) {
            pBody->m_linearVelocity.Set(0.0f, 0.0f, 0.0f);
            pBody->m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
        }
    // An awake body that still fits its old box would return early from Update; the empty box
    // forces a new one and a new search for pairs.
    EmptyBox(&body.m_box);
    ePhysics* const pWorld = ePhysics::Get();
    body.Update(pWorld ? &pWorld->GetBroadphase() : nullptr);
    eSimulatedController::Activate(pModel);
}

void eRigidBodyController::Deactivate(eDynamicModel* pModel)
{
    // The test is looser than SingleBody's: the template's configuration count and the shape's
    // node index do not matter here.
    if (m_states.GetSize() < 1 || !m_states[0].IsUsable())
        return;
    RB& body = *m_states[0].m_pBody;
    // A mask of 0 shares no bit with any surface, so no contact counts for the body any more.
    body.m_nCollisionMask = 0;
    body.m_nFlags = static_cast<uint16_t>(body.m_nFlags & ~(RB::FLAG_SENSOR_CONTACT | RB::FLAG_REPORTS_CONTACTS));
    if (m_pModel)
        m_pModel->SetShapeController(&body, nullptr, 0);
    eSimulatedController::Deactivate(pModel);
}

void eRigidBodyController::PostUpdate(mOCS* pLocalToWorld, eDynamicModel*) const
{
    eSimulatedState const* const pState = SingleBody();
    if (!pState)
        return;
    RB const& body = *pState->m_pBody;
    // An unplaced body's frame does not yet come from the model's animation, so the model keeps
    // its own frame instead of jumping to the body's.
    if (body.HasFlags(RB::FLAG_UNPLACED)) {
        if (m_pModel)
            *pLocalToWorld = m_pModel->GetLocalToWorld();
        return;
    }
    mOCS const inverse = RigidInverse(body.m_pShape->m_localFrame);
    // The inverse shape frame applies first, then the body's. With no rotation, a shape at (0, 0,
    // 1) in the model and a body at (5, 0, 3) put the model at (5, 0, 2).
    pLocalToWorld->Xform(inverse, body.m_localToWorld);
}

void eRigidBodyController::GetCullAABB(mBox* pBox, mVec3* pCentre) const
{
    // Both results are set first, so the early return below still leaves them defined.
    EmptyBox(pBox);
    pCentre->Set(0.0f, 0.0f, 0.0f);
    eSimulatedState const* const pState = SingleBody();
    if (!pState)
        return;
    RB const& body = *pState->m_pBody;
    body.m_pShape->GetAABB(pBox, body.m_localToWorld);
    *pCentre = body.m_localToWorld.position;
}
