/*
 * Lets scripts read and steer the controllers that drive an entity, through six variable classes
 * built on one pattern. Each resolves its entity, looks for the kind of controller it handles (the
 * current primary one, a partial one named by a key, or the model's physics controller) and picks
 * a field by m_nSelector. If the entity or controller is missing, or the selector is unknown,
 * reading gives 0.0 and Set does nothing. The values live in the controller or the entity's common
 * state, so variables naming the same entity see each other's writes. Several setters wrap or
 * clamp first, so a read can differ from what was written.
 */
#include "values/gcValEntityControllerVariable.h"

#include "entity/controllers/gcBipedController.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcFlyingController.h"
#include "entity/controllers/gcLookAtController.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityAnimationConfig.h"
#include "models/eDynamicModel.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "physics/dynamics/eBipedController.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimpleMotor.h"
#include "physics/dynamics/eSimulatedController.h"
#include "values/gcValEntityIsValid.h"

#include "math/mMath.h"

#include <algorithm>

C_TYPE_DEFINE(gcValEntityControllerVariable, gcLValue, .m_nTypeId = 203);
C_TYPE_DEFINE(gcValEntityPartialControllerVariable, gcLValue, .m_nTypeId = 519);
C_TYPE_DEFINE(gcValLookAtControllerVariable, gcLValue, .m_nTypeId = 271);
C_TYPE_DEFINE(gcValBipedControllerVariable, gcLValue, .m_nTypeId = 216);
C_TYPE_DEFINE(gcValFlyingControllerVariable, gcLValue, .m_nTypeId = 432);
C_TYPE_DEFINE(gcValRigidBodyControllerVariable, gcLValue, .m_nTypeId = 417);

namespace {

using EntityVar = gcValEntityControllerVariable;
using PartialVar = gcValEntityPartialControllerVariable;
using LookAtVar = gcValLookAtControllerVariable;
using BipedVar = gcValBipedControllerVariable;
using FlyingVar = gcValFlyingControllerVariable;
using RigidVar = gcValRigidBodyControllerVariable;
using cs = gcEntityControllerCommonState;

constexpr gcActionField<EntityVar> s_entityFields[] = {gcField<&EntityVar::m_entity>(),
                                                       gcField<&EntityVar::m_nSelector>()};
constexpr gcActionField<PartialVar> s_partialFields[] = {
    gcField<&PartialVar::m_entity>(), gcField<&PartialVar::m_controller>(), gcField<&PartialVar::m_nSelector>()};
constexpr gcActionField<LookAtVar> s_lookAtFields[] = {
    gcField<&LookAtVar::m_entity>(), gcField<&LookAtVar::m_controller>(), gcField<&LookAtVar::m_nSelector>()};
constexpr gcActionField<BipedVar> s_bipedFields[] = {gcField<&BipedVar::m_entity>(), gcField<&BipedVar::m_nSelector>()};
constexpr gcActionField<FlyingVar> s_flyingFields[] = {gcField<&FlyingVar::m_entity>(),
                                                       gcField<&FlyingVar::m_nSelector>()};
// m_part exists from block version 2 on; a version-1 block ends after the selector.
constexpr gcActionField<RigidVar> s_rigidFields[] = {gcField<&RigidVar::m_entity>(), gcField<&RigidVar::m_nSelector>(),
                                                     gcField<&RigidVar::m_part>(2)};

// Stops short of 90 degrees, where a forward axis points straight up or down and no longer has a
// heading.
constexpr float kMaxPitch = 89.9f;

float Flag(bool b) { return b ? 1.0f : 0.0f; }

// Once into [-180, 180]: 600 becomes 240.
float WrapOnce(float f) { return f > 180.0f ? f - 360.0f : f < -180.0f ? f + 360.0f : f; }

// The entity's current primary controller when it is of class T.
template <class T>
T* PrimaryOf(gcEntity const* pEntity)
{
    // Callers test one null for both cases, no entity and a primary controller of another class.
    return pEntity ? dcast<T*>(pEntity->GetCurrentController()) : nullptr;
}

// The entity's partial controller of class T that the key names.
template <class T>
T* PartialOf(gcEntity const* pEntity, gcDesiredEnumerationEntry const& controller)
{
    // The static_cast rests on T::Type() being passed to the lookup; the two must change together.
    return pEntity ? static_cast<T*>(pEntity->GetPartialController(gcResolveKey(controller), nullptr, T::Type(), false))
                   : nullptr;
}

// The entity's heading from its frame's forward axis.
float HeadingOf(gcEntity const& entity) { return entity.GetModel().GetLocalToWorld().forward.GetH(); }

// Goes through the model's physics controller, not the entity's primary one, so the rigid body
// variable works whatever class the primary controller has.
eSimulatedController* SimulatedOf(gcEntity* pEntity)
{
    return pEntity ? dcast<eSimulatedController*>(pEntity->GetModel().GetCurrentPhysicsController()) : nullptr;
}

} // namespace

gcActionForm<EntityVar> const EntityVar::s_form{2, 2, 2, s_entityFields};
gcActionForm<PartialVar> const PartialVar::s_form{1, 1, 1, s_partialFields};
gcActionForm<LookAtVar> const LookAtVar::s_form{2, 2, 2, s_lookAtFields};
gcActionForm<BipedVar> const BipedVar::s_form{1, 1, 1, s_bipedFields};
gcActionForm<FlyingVar> const FlyingVar::s_form{1, 1, 1, s_flyingFields};
gcActionForm<RigidVar> const RigidVar::s_form{2, 1, 2, s_rigidFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<EntityVar, gcLValue>("gcValEntityControllerVariable"),
    gcValueClassOf<PartialVar, gcLValue>("gcValEntityPartialControllerVariable"),
    gcValueClassOf<LookAtVar, gcLValue>("gcValLookAtControllerVariable"),
    gcValueClassOf<BipedVar, gcLValue>("gcValBipedControllerVariable"),
    gcValueClassOf<FlyingVar, gcLValue>("gcValFlyingControllerVariable"),
    gcValueClassOf<RigidVar, gcLValue>("gcValRigidBodyControllerVariable"),
};
gcValueClass::gcRegistrar const s_registrar(s_classes);

// The entity reference's text, then pFormat filled with the selector's
// place ("???").
void AppendSelectorText(char* pBuffer, gcDesiredEntity const& entity, char const* pFormat)
{
    entity.GetText(pBuffer);
    gcExpression::AppendTextF(pBuffer, pFormat, "???");
}

// The text of the partial and look-at classes: "[key].Variable[???]".
void AppendKeyedText(char* pBuffer, gcDesiredEntity const& entity, gcDesiredEnumerationEntry const& controller)
{
    entity.GetText(pBuffer);
    gcExpression::AppendText(pBuffer, "[");
    controller.GetText(pBuffer, false);
    gcExpression::AppendTextF(pBuffer, "].Variable[%s]", "???");
}

} // namespace

float gcValEntityControllerVariable::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    // The controller is only a gate here: the values come from the common state, which is fetched
    // through the entity.
    if (!PrimaryOf<gcEntityController>(pEntity))
        return 0.0f;
    cs const* const pCommon = pEntity->GetCommonControllerState();
    if (!pCommon)
        return 0.0f;
    switch (m_nSelector) {
    case DesiredHeading: return pCommon->m_desiredHPR[0];
    case DesiredPitch: return pCommon->m_desiredHPR[1];
    case DesiredRoll: return pCommon->m_desiredHPR[2];
    case MoveHeading: return pCommon->m_fDesiredMoveHeading;
    case MovePitch: return pCommon->m_fDesiredMovePitch;
    case RelativeMoveHeading: {
        // Folds the difference back by one turn so that it gives the shorter way round: a move
        // heading of 170 with the entity at -170 gives 340, which becomes -20.
        float const d = pCommon->m_fDesiredMoveHeading - HeadingOf(*pEntity);
        if (d >= -180.0f && d <= 180.0f)
            return d;
        return d > 0.0f ? d - 360.0f : d + 360.0f;
    }
    // One damping stands for the three axes: the heading's is read.
    case TurnDamping: return pCommon->m_turnDamping[0];
    case DesiredSpeed: return pCommon->m_fMoveSpeedScale;
    case UseNavMesh:
        // Being constrained is not enough while a path is followed: then the destination flag must
        // be set as well. A read can therefore give 0.0 after Set has switched the constraint on.
        return Flag((pCommon->m_nFlags & cs::FLAG_NAV_CONSTRAINED) &&
                    (!(pCommon->m_nFlags & cs::FLAG_FOLLOWING_PATH) || (pCommon->m_nFlags & cs::FLAG_NAV_DESTINATION)));
    case StateFlag: return Flag(pCommon->m_nFlags & cs::FLAG_SCRIPT_MODE);
    case AnimationRate: return pCommon->m_fTimeScale;
    case PathSpeedScale: return pCommon->m_fPathSpeedScale;
    default: return 0.0f;
    }
}

void gcValEntityControllerVariable::Set(float fValue)
{
    gcEntity* const pEntity = gcLocalEntity(m_entity);
    gcEntityController* const pController = PrimaryOf<gcEntityController>(pEntity);
    // A non-null pController implies a non-null pEntity, so the entity needs no test of its own.
    cs* const pCommon = pController ? pEntity->GetCommonControllerState() : nullptr;
    if (!pCommon)
        return;
    switch (m_nSelector) {
    // Takes off or adds one turn at most: 190 is stored as -170. Input must lie within -540 to 540
    // for the stored heading to land in range.
    case DesiredHeading: pCommon->m_desiredHPR[0] = WrapOnce(fValue); break;
    // Clamped, not wrapped: 120 is stored as 89.9, since wrapping does not bring a pitch past
    // vertical back into its range.
    case DesiredPitch: pCommon->m_desiredHPR[1] = mClamp<float>(fValue, -kMaxPitch, kMaxPitch); break;
    case DesiredRoll: pCommon->m_desiredHPR[2] = WrapOnce(fValue); break;
    case MoveHeading: pCommon->m_fDesiredMoveHeading = WrapOnce(fValue); break;
    case MovePitch: pCommon->m_fDesiredMovePitch = mClamp<float>(fValue, -kMaxPitch, kMaxPitch); break;
    // The inverse of the read above. With the entity at 170, a value of 30 gives 200 and is stored
    // as -160; reading it back gives -330, folded to 30. The entity's heading is taken once, at
    // this moment, so the stored direction does not follow later turns.
    case RelativeMoveHeading: pCommon->m_fDesiredMoveHeading = WrapOnce(HeadingOf(*pEntity) + fValue); break;
    // All three axes get the same value, which is why reading only the first one is enough.
    case TurnDamping: std::fill_n(pCommon->m_turnDamping, 3, mClamp<float>(fValue, 0.0f, 1.0f)); break;
    // Stored as given, with no limits, unlike the damping and the animation rate.
    case DesiredSpeed: pCommon->m_fMoveSpeedScale = fValue; break;
    case UseNavMesh:
        // The old position is dropped whether the constraint goes on or off, so switching it on
        // again never resumes from a stale place.
        pCommon->m_navPosition = eNavMeshPos();
        if (fValue > 0.0f)
            pCommon->m_nFlags |= cs::FLAG_NAV_CONSTRAINED;
        else
            pCommon->m_nFlags &= ~cs::FLAG_NAV_CONSTRAINED;
        pCommon->m_nFlags &= ~cs::FLAG_NAV_POSITION_KNOWN;
        // Has to come last: by now the constraint flag is set, the position is empty and its known
        // flag is cleared, so validation starts from that clean state.
        if (fValue > 0.0f)
            pController->ValidateNavMeshPos();
        break;
    case StateFlag:
        if (fValue > 0.0f)
            pCommon->m_nFlags |= cs::FLAG_SCRIPT_MODE;
        else
            pCommon->m_nFlags &= ~cs::FLAG_SCRIPT_MODE;
        break;
    // A value of 3 is stored as 2, a negative one as 0.
    case AnimationRate: pCommon->m_fTimeScale = mClamp<float>(fValue, 0.0f, 2.0f); break;
    case PathSpeedScale: pCommon->m_fPathSpeedScale = fValue; break;
    default: break;
    }
}

void gcValEntityControllerVariable::GetText(char* pBuffer) const
{
    AppendSelectorText(pBuffer, m_entity, ".EntityController[%s]");
}

float gcValEntityPartialControllerVariable::Evaluate() const
{
    auto const* const pController = PartialOf<gcPartialBodyController>(m_entity.Get(true), m_controller);
    // A result of 0.0 is ambiguous: the weight may be zero, the key may name no such controller,
    // or the selector may be another one.
    return pController && m_nSelector == AnimationWeight ? pController->m_fWeight : 0.0f;
}

void gcValEntityPartialControllerVariable::Set(float fValue)
{
    auto* const pController = PartialOf<gcPartialBodyController>(gcLocalEntity(m_entity), m_controller);
    if (pController && m_nSelector == AnimationWeight)
        pController->m_fWeight = fValue;
}

void gcValEntityPartialControllerVariable::GetText(char* pBuffer) const
{
    AppendKeyedText(pBuffer, m_entity, m_controller);
}

float gcValLookAtControllerVariable::Evaluate() const
{
    auto const* const pController = PartialOf<gcLookAtController>(m_entity.Get(true), m_controller);
    eModelLookAtController const* const pRecord = pController ? pController->GetSlot() : nullptr;
    // A controller that has no slot reads like a missing controller.
    if (!pRecord)
        return 0.0f;
    switch (m_nSelector) {
    // Reads m_fHeading and m_fPitch, whereas Set writes m_target; a read straight after a Set need
    // not return the value just written.
    case LookHeading: return pRecord->m_fHeading;
    case LookPitch: return pRecord->m_fPitch;
    default: return 0.0f;
    }
}

void gcValLookAtControllerVariable::Set(float fValue)
{
    auto* const pController = PartialOf<gcLookAtController>(gcLocalEntity(m_entity), m_controller);
    eModelLookAtController* const pRecord = pController ? pController->GetSlot() : nullptr;
    // The selector is checked before anything is written, because the steps below end the
    // tracking. An unknown selector would otherwise lose the target and set no angle in return.
    if (!pRecord || (m_nSelector != LookHeading && m_nSelector != LookPitch))
        return;
    // The controller stops tracking its target.
    pController->m_lookAtTarget = cHandle();
    pController->m_lookAtEntity = cHandle();
    // Goes with the two cleared handles: the mode says that the angles in the slot now decide the
    // direction.
    pController->m_nLookAtMode = gcLookAtController::MODE_ANGLES;
    // A record aiming at a point holds the point where the angles go.
    if (pRecord->m_nFlags & eModelLookAtController::FLAG_WORLD_TARGET) {
        // Clears the angle that is not being set, since it still holds a coordinate. A point (12,
        // 5, 3) given a heading of 30 ends as (30, 0, 0). A record already holding angles skips
        // this and keeps its other angle: (10, 5, 0) given a pitch of 20 becomes (10, 20, 0).
        if (m_nSelector == LookHeading)
            pRecord->m_target.y = 0.0f;
        else
            pRecord->m_target.x = 0.0f;
    }
    pRecord->m_target.z = 0.0f;
    // Cleared only after the test above, which needs the old flag to tell a point from angles.
    pRecord->m_nFlags &= ~eModelLookAtController::FLAG_WORLD_TARGET;
    // x holds the heading and y the pitch, matching the components cleared above.
    if (m_nSelector == LookHeading)
        pRecord->m_target.x = fValue;
    else
        pRecord->m_target.y = fValue;
}

void gcValLookAtControllerVariable::GetText(char* pBuffer) const { AppendKeyedText(pBuffer, m_entity, m_controller); }

float gcValBipedControllerVariable::Evaluate() const
{
    auto const* const pBiped = PrimaryOf<gcBipedController>(m_entity.Get(true));
    if (!pBiped)
        return 0.0f;
    eBipedController const* const pPhysics = pBiped->GetBipedPhysicsController();
    switch (m_nSelector) {
    case IsFalling:
    case IsSliding: {
        // The configuration about to play, else the one playing.
        gcEntityAnimationConfig const* const pConfig =
            pBiped->m_pQueuedAnimationConfig ? pBiped->m_pQueuedAnimationConfig : pBiped->m_pAnimationConfig;
        // A configuration with this bit set hides falling and sliding, whatever the physics
        // reports. As the queued configuration is asked first, the answer can change before that
        // animation starts.
        if ((pConfig && (pConfig->m_nAnimationFlags & 0x1)) || !pPhysics)
            return 0.0f;
        return Flag(m_nSelector == IsFalling ? pPhysics->IsFalling() : pPhysics->IsSliding());
    }
    case ShapeIndex: return pPhysics ? static_cast<float>(pPhysics->m_nCurrentState) : 0.0f;
    // Kept in ticks by the game-side controller, so it is answered even when there is no physics
    // controller.
    case AirTime: return static_cast<float>(pBiped->m_nAirTime) * cTimeValue::SECONDS_PER_TICK;
    case VerticalSpeed: return pBiped->m_fPrevVerticalSpeed;
    case IsOnGround: return pPhysics ? Flag(pPhysics->IsOnGround()) : 0.0f;
    case WallWalk: return pPhysics ? Flag(pPhysics->m_bWallWalk) : 0.0f;
    case MoveScale: return pBiped->m_fVerticalRootMotionScale;
    default: return 0.0f;
    }
}

void gcValBipedControllerVariable::Set(float fValue)
{
    auto* const pBiped = PrimaryOf<gcBipedController>(m_entity.Get(true));
    if (!pBiped)
        return;
    // Just these two selectors can be written; a Set on one of the others, such as AirTime or
    // IsOnGround, is ignored.
    if (m_nSelector == WallWalk) {
        // Any value other than zero switches it on, so -1 does too, unlike the flags elsewhere
        // that ask for a value above zero.
        if (eBipedController* const pPhysics = pBiped->GetBipedPhysicsController())
            pPhysics->EnableWallWalk(fValue != 0.0f);
    } else if (m_nSelector == MoveScale) {
        pBiped->m_fVerticalRootMotionScale = fValue;
    }
}

void gcValBipedControllerVariable::GetText(char* pBuffer) const
{
    AppendSelectorText(pBuffer, m_entity, ".BipedController[%s]");
}

float gcValFlyingControllerVariable::Evaluate() const
{
    auto const* const pFlying = PrimaryOf<gcFlyingController>(gcLocalEntity(m_entity));
    return pFlying && m_nSelector == FlyingValue ? static_cast<float>(pFlying->m_nFlyingState) : 0.0f;
}

// The flying state is read-only for scripts: an assignment is accepted and changes nothing.
void gcValFlyingControllerVariable::Set(float) {}

void gcValFlyingControllerVariable::GetText(char* pBuffer) const
{
    AppendSelectorText(pBuffer, m_entity, ".FlyingController[%s]");
}

float gcValRigidBodyControllerVariable::Evaluate() const
{
    eSimulatedController const* const pPhysics = SimulatedOf(m_entity.Get(true));
    if (!pPhysics)
        return 0.0f;
    switch (m_nSelector) {
    case IsAwake: return Flag(!pPhysics->IsSleeping());
    case IsInFluid: return Flag(pPhysics->IsInFluid());
    case GravityScale: return pPhysics->m_fGravityScale;
    case MotorEnabled: {
        // Only the simple motor can be switched off.
        int const nMotor = pPhysics->GetMotorIndex(m_part);
        // A negative index means that the part has no motor and must be caught before it indexes
        // the array. A motor of another class also reads 0.0, so 0.0 does not prove that the
        // part's motor is off.
        auto const* const pMotor = nMotor >= 0 ? dcast<eSimpleMotor const*>(pPhysics->m_motors[nMotor]) : nullptr;
        return pMotor ? Flag(pMotor->m_bEnabled) : 0.0f;
    }
    // These selectors leave the switch to share the sub-body lookup below; a new sub-body selector
    // has to be listed here, or the default returns 0.0 first.
    case IsSubObjectAwake:
    case SubObjectMass:
    case IsSubObjectInFluid:
    case SubObjectSpeed:
    case SubObjectAngularSpeed: break;
    default: return 0.0f;
    }
    int const nBody = pPhysics->GetSubObjectIndex(m_part);
    // A part that names no sub-body reads 0.0 before the array is touched.
    if (nBody < 0 || nBody >= pPhysics->m_states.GetSize())
        return 0.0f;
    eRigidBodyState const* const pBody = pPhysics->m_states[nBody].m_pBody;
    switch (m_nSelector) {
    // The flag is stored as asleep and reported inverted. Without a body the answer is 0.0, the
    // same as for a sleeping one.
    case IsSubObjectAwake: return pBody ? Flag(!pBody->HasFlags(eRigidBodyState::FLAG_ASLEEP)) : 0.0f;
    case IsSubObjectInFluid: return pBody ? Flag(pBody->HasFlags(eRigidBodyState::FLAG_IN_FLUID)) : 0.0f;
    case SubObjectMass: {
        float fInvMass = 0.0f;
        mVec3 invInertia;
        // The physics side hands out the inverse mass, so 0.25 is reported as 4. The inverse
        // inertia is fetched only because the call returns both.
        pPhysics->GetInvMass(nBody, &fInvMass, &invInertia);
        // An immovable sub-body (inverse mass 0) weighs +inf.
        return 1.0f / fInvMass;
    }
    // Only the two speed selectors get this far, as the first switch has turned away unknown
    // codes.
    default: {
        mVec3 linear(0.0f, 0.0f, 0.0f);
        mVec3 angular(0.0f, 0.0f, 0.0f);
        pPhysics->GetVelocity(nBody, &linear, &angular);
        mVec3 const& v = m_nSelector == SubObjectSpeed ? linear : angular;
        // The length of the vector, so the direction is lost: (3, 0, 4) gives 5.
        return mSqrt(v.Dot(v));
    }
    }
}

void gcValRigidBodyControllerVariable::Set(float fValue)
{
    eSimulatedController* const pPhysics = SimulatedOf(m_entity.Get(true));
    if (!pPhysics)
        return;
    if (m_nSelector == GravityScale) {
        // Limited to 0 through 10: a script can switch gravity off but not reverse it, as -1 is
        // stored as 0.
        pPhysics->m_fGravityScale = mClamp<float>(fValue, 0.0f, 10.0f);
    } else if (m_nSelector == MotorEnabled) {
        int const nMotor = pPhysics->GetMotorIndex(m_part);
        // Same lookup as in Evaluate, so a part without a simple motor ignores the write.
        if (auto* const pMotor = nMotor >= 0 ? dcast<eSimpleMotor*>(pPhysics->m_motors[nMotor]) : nullptr)
            pMotor->m_bEnabled = fValue > 0.0f;
    }
}

void gcValRigidBodyControllerVariable::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    // Relies on the order of the selectors: those from IsAwake to GravityScale concern the whole
    // body and show no part, and the others add the part's name in parentheses. A whole-body
    // selector added outside this range would print a part it does not use.
    if (m_nSelector >= IsAwake && m_nSelector <= GravityScale)
        AppendTextF(pBuffer, ".RigidBodyController.%s", "???");
    else
        AppendTextF(pBuffer, ".RigidBodyController.%s( %s )", "???", m_part.Get());
}
