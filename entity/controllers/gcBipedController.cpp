/*
 * Drives walking characters from animation root motion. Each step, Move advances the animation and
 * has UpdateLocalToWorld build a target frame. The player's controller turns that frame into a
 * desired velocity and orientation for the physics controller, and PostPhysicsMove then takes the
 * frame physics reached; the computer-driven one keeps just the target orientation and blend
 * state. Both phases share m_targetOrientation and the entity's common state, so Move has to come
 * before PostPhysicsMove. WriteMovement and ReadMovement replicate the same state, and a received
 * position feeds the blend that UpdateLocalToWorld carries out over later steps.
 */
#include "entity/controllers/gcBipedController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityAnimationConfig.h"
#include "game/gcSurface.h"
#include "math/mQuat.h"
#include "models/eDynamicModel.h"
#include "physics/dynamics/eBipedController.h"
#include "render/eNestedBlock.h"
#include "script/gcEvent.h"

#include <algorithm>
#include <cmath>

C_TYPE_DEFINE(gcBipedControllerTemplate, gcCreatureControllerTemplate, .m_nTypeId = 186);
C_TYPE_DEFINE(gcBipedController, gcCreatureController, .m_nTypeId = 187);
C_TYPE_DEFINE(gcPCBipedControllerTemplate, gcBipedControllerTemplate, .m_nTypeId = 188);
C_TYPE_DEFINE(gcPCBipedController, gcBipedController, .m_nTypeId = 189);
C_TYPE_DEFINE(gcNPCBipedControllerTemplate, gcBipedControllerTemplate, .m_nTypeId = 256);
C_TYPE_DEFINE(gcNPCBipedController, gcBipedController, .m_nTypeId = 257);

namespace {

// Shared by the player template and by the biped, player and computer-driven controller blocks:
// raising it for one changes what all of them write and accept.
constexpr unsigned int kVersion = 1;
constexpr unsigned int kTemplateVersion = 2;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
// A received position this close (but not on it) or this far is snapped to.
constexpr float kSnapBelow = 0.0009765625f;
constexpr float kSnapBeyond = 1.5f;
// UpdateLocalToWorld spells the same number out as 3.0f when it advances the received position, so
// the two must change together.
constexpr int8_t kBlendFrames = 3;

// An angle back into [-180, 180] by one turn.
float Wrap180(float f)
{
    // 190 becomes -170, while 180 and -180 both stay as they are. One turn is enough for the sum
    // of two angles that each lie within [-180, 180].
    if (f > 180.0f)
        return f - 360.0f;
    if (f < -180.0f)
        return f + 360.0f;
    return f;
}

} // namespace

// Templates.

void gcBipedControllerTemplate::Write(cFile& file) const
{
    // The flag comes after the parent's block, and Read takes them in the same order.
    eWriteNestedBlock(file, kTemplateVersion, [&](cWriteBlock& block) {
        gcCreatureControllerTemplate::Write(file);
        block.Write(m_bFreeOrientation);
    });
}

bool gcBipedControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the parent's Read never runs on an unknown layout. On either
    // failure the flag keeps its former value.
    if ((nVersion != 1 && nVersion != 2) || !gcCreatureControllerTemplate::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Version 1 carries no flag. Clearing it first keeps a template that is read again from
    // holding on to an earlier true.
    m_bFreeOrientation = false;
    if (nVersion == 2)
        block.Read(m_bFreeOrientation);
    return true;
}

void gcBipedControllerTemplate::CopyBipedTemplate(gcBipedControllerTemplate const& source)
{
    CopyTemplate(source);
    m_bFreeOrientation = source.m_bFreeOrientation;
}

void gcPCBipedControllerTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcBipedControllerTemplate::Write(file); });
}

bool gcPCBipedControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcBipedControllerTemplate::Read(file, pPool); });
}

void gcPCBipedControllerTemplate::AssignCopy(cBase const* pSource)
{
    // A source of another type gives null from the cast and leaves this template unchanged, as
    // does copying a template onto itself.
    if (auto const* pOther = dcast<gcPCBipedControllerTemplate const*>(pSource); pOther && pOther != this)
        CopyBipedTemplate(*pOther);
}

cType const* gcPCBipedControllerTemplate::GetInstanceType() const { return gcPCBipedController::Type(); }

void gcNPCBipedControllerTemplate::Write(cFile& file) const
{
    gcWriteReservedTemplate(file, m_nReservedValue, [&] { gcBipedControllerTemplate::Write(file); });
}

bool gcNPCBipedControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return gcReadReservedTemplate(file, m_nReservedValue, [&] { return gcBipedControllerTemplate::Read(file, pPool); });
}

void gcNPCBipedControllerTemplate::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcNPCBipedControllerTemplate const*>(pSource); pOther && pOther != this) {
        CopyBipedTemplate(*pOther);
        m_nReservedValue = pOther->m_nReservedValue;
    }
}

cType const* gcNPCBipedControllerTemplate::GetInstanceType() const { return gcNPCBipedController::Type(); }

// The biped base.

gcBipedController& gcBipedController::operator=(gcBipedController const& source)
{
    gcEntityController::operator=(source);
    m_targetOrientation = source.m_targetOrientation;
    m_nAirTime = source.m_nAirTime;
    m_fPrevVerticalSpeed = source.m_fPrevVerticalSpeed;
    m_fVerticalRootMotionScale = source.m_fVerticalRootMotionScale;
    return *this;
}

void gcBipedController::Write(cFile& file) const
{
    // None of this class's own fields are saved. Air time, previous vertical speed, target
    // orientation and vertical scale keep whatever the object held before a load.
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcCreatureController::Write(file); });
}

bool gcBipedController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcCreatureController::Read(file, pPool); });
}

eBipedController* gcBipedController::GetBipedPhysicsController() const
{
    gcEntity* const pEntity = GetEntity();
    // Looked up at each call rather than stored, because activation and selection replace the
    // model's controller. Callers have to handle null.
    return pEntity ? dcast<eBipedController*>(pEntity->GetModel().GetCurrentPhysicsController()) : nullptr;
}

bool gcBipedController::IsWallWalkEnabled() const
{
    eBipedController const* const pBiped = GetBipedPhysicsController();
    return pBiped && pBiped->m_bWallWalk;
}

bool gcBipedController::IsFreeOrientation() const
{
    // Without a template, or with one of another type, the character counts as not free and is
    // kept upright.
    auto const* const pTemplate = dcast<gcBipedControllerTemplate const*>(m_pControllerTemplate);
    return pTemplate && pTemplate->m_bFreeOrientation;
}

void gcBipedController::KeepVerticalSpeed()
{
    // Has to run before ApplyMovement in the post-physics step, so that the speed kept is the one
    // from before this step's movement.
    gcEntityControllerCommonState const* const pCommon = GetCommonState();
    m_fPrevVerticalSpeed = pCommon ? pCommon->m_velocity.z : 0.0f;
}

void gcBipedController::Update(cTimeValue s)
{
    gcEntityController::Update(s);
    eBipedController const* const pBiped = GetBipedPhysicsController();
    // A character without a physics controller counts as airborne. Three steps of 10 ticks off the
    // ground give 30, and the first step on the ground returns it to 0.
    if (pBiped && pBiped->IsOnGround())
        m_nAirTime = 0;
    else
        m_nAirTime += s.m_nTicks;
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    // Done after the base's update, so pitch and roll set there do not survive. Index 0, the
    // heading, is left alone.
    if (pCommon && !IsWallWalkEnabled() && !IsFreeOrientation()) {
        pCommon->m_desiredHPR[1] = 0.0f;
        pCommon->m_desiredHPR[2] = 0.0f;
    }
}

void gcBipedController::OnActivated()
{
    // The controller is asked for before the base's activation and given up after the base's
    // deactivation, so the two methods mirror each other.
    SetPhysicsController(eBipedController::Type());
    gcEntityController::OnActivated();
}

void gcBipedController::OnDeactivated()
{
    gcEntityController::OnDeactivated();
    SetPhysicsController(nullptr);
}

void gcBipedController::OnSelected()
{
    gcEntity* const pEntity = GetEntity();
    // An inactive entity is passed over here, since OnActivated makes the same request itself.
    if (pEntity && pEntity->IsActive())
        SetPhysicsController(eBipedController::Type());
    gcEntityController::OnSelected();
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    if (pCommon && !IsWallWalkEnabled()) {
        pCommon->m_desiredHPR[1] = 0.0f;
        pCommon->m_desiredHPR[2] = 0.0f;
    }
}

void gcBipedController::OnDeselected()
{
    gcEntityController::OnDeselected();
    gcEntity* const pEntity = GetEntity();
    if (pEntity && pEntity->IsActive())
        SetPhysicsController(nullptr);
}

void gcBipedController::OnSnappedTo(mOCS const& frame, bool bResetVelocity)
{
    gcEntityController::OnSnappedTo(frame, bResetVelocity);
    if (bResetVelocity)
        m_fPrevVerticalSpeed = 0.0f;
}

// Works in a fixed order: root motion in the model's own axes, re-aiming and scaling, conversion
// to world axes, the remote blend, then the turn. Without an entity neither output is written, so
// callers check for one first.
void gcBipedController::UpdateLocalToWorld(cTimeValue s, mOCS* pFrame, mVec3* pOrientation)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    eDynamicModel& model = pEntity->GetModel();
    *pFrame = UpToDateFrame(model);
    gcEntityControllerCommonState* const pCommon = pEntity->GetCommonControllerState();
    // The scaled step drives both the root motion and the damped turn. The player's Move divides
    // by the unscaled step, so a change in the entity's time rate shows up in the desired
    // velocity.
    cTimeValue const t = pEntity->ScaledStep(s);
    mVec3 d{0.0f, 0.0f, 0.0f};
    mQuat q{0.0f, 0.0f, 0.0f, 1.0f};
    model.CalcNodeDelta(t, 0, &d, &q);
    // No configuration means no flags: the travel is re-aimed and scaled, and the turn is the
    // damped one.
    uint32_t const nAnimationFlags = m_pAnimationConfig ? m_pAnimationConfig->m_nAnimationFlags : 0;

    if (!(nAnimationFlags & gcEntityAnimationConfig::ANIMATION_KEEP_HEADING)) {
        // The animation's horizontal travel goes along the desired move
        // heading, whatever way the animation itself moves.
        if (pCommon) {
            // Just the length of the horizontal travel is kept. An animation that steps sideways
            // by 2 still moves the character 2 units along the desired heading.
            float const h = std::sqrt(d.x * d.x + d.y * d.y);
            // Heading 0 looks along +y and grows toward -x: a forward of (-1, 0) gives atan2(1,
            // 0), which is 90 degrees. The fold below turns -180 into 180.
            float fHeading = std::atan2(-pFrame->forward.x, pFrame->forward.y) * kDegreesPerRadian;
            if (fHeading <= -180.0f)
                fHeading += 360.0f;
            // The turn from the current heading to the desired one, the short way round: desired
            // 170 with heading -170 gives 340, which becomes -20.
            float delta = pCommon->m_fDesiredMoveHeading - fHeading;
            if (delta > 180.0f)
                delta -= 360.0f;
            else if (delta < -180.0f)
                delta += 360.0f;
            delta *= kRadiansPerDegree;
            // Still relative to the character's forward, because XformVec below adds the frame's
            // own rotation. With h = 2 and a delta of 90 degrees, d becomes (-2, 0).
            d.x = -std::sin(delta) * h;
            d.y = std::cos(delta) * h;
        }
        // A factor within 0.00001 of 1 is skipped, leaving the travel's bits untouched. The
        // scaling also applies when there is no common state.
        if (std::fabs(m_fSpeedFactor - 1.0f) > 0.00001f) {
            d.x *= m_fSpeedFactor;
            d.y *= m_fSpeedFactor;
        }
        if (std::fabs(m_fVerticalRootMotionScale - 1.0f) > 0.00001f)
            d.z *= m_fVerticalRootMotionScale;
    }
    mVec3 w;
    w.XformVec(d, *pFrame);

    bool const bLocal = pEntity->IsLocallyControlled();
    if (!bLocal && pCommon && pCommon->m_nRemoteBlendCountdown >= 1) {
        // A remote character closes on the received position, advanced by
        // three frames of its own motion, over three frames.
        int8_t const k = pCommon->m_nRemoteBlendCountdown;
        // Applied on the first blend frame alone. With a gap of 1.0 and a motion of 0.1 per frame,
        // the goal moves to 1.3 away and the first step is about 0.43.
        if (k == kBlendFrames)
            for (int i = 0; i < 3; ++i)
                pCommon->m_snapPosition[i] += 3.0f * w[i];
        // Replaces the animation's motion with the remaining gap divided by the frames left. If
        // the model follows each step, a gap of 0.9 closes as 0.9/3, 0.6/2 and 0.3/1, and the last
        // step lands on the goal.
        for (int i = 0; i < 3; ++i)
            w[i] = (pCommon->m_snapPosition[i] - pFrame->position[i]) / static_cast<float>(k);
        pCommon->m_nRemoteBlendCountdown = static_cast<int8_t>(k - 1);
    }
    pFrame->position.AddScaled(w, 1.0f);

    mVec3 orientation;
    if (!bLocal || !m_pAnimationConfig || !(nAnimationFlags & gcEntityAnimationConfig::ANIMATION_SKIP_ORIENTATION)) {
        HandleHPRChange(&orientation, t);
    } else {
        // The animation turns the character.
        mVec3 turn;
        // The animation's turn is added angle by angle to the current ones. The sum also goes into
        // the desired angles, so a later damped turn starts from here instead of swinging back to
        // an old goal.
        q.GetHPR(&turn);
        pFrame->GetHPR(&orientation.x, &orientation.y, &orientation.z);
        orientation.AddScaled(turn, 1.0f);
        // Heading and roll can pass half a turn, as 170 + 20 = 190 becomes -170. Pitch is not
        // wrapped.
        orientation.x = Wrap180(orientation.x);
        orientation.z = Wrap180(orientation.z);
        if (pCommon)
            for (int i = 0; i < 3; ++i)
                pCommon->m_desiredHPR[i] = orientation[i];
    }
    // Turned last: the travel above was converted through the old basis, and turning first would
    // send this step along the new one.
    pFrame->SetHPR(orientation.x, orientation.y, orientation.z);
    if (pOrientation)
        *pOrientation = orientation;
}

void gcBipedController::WriteMovement(cOutStream& stream, bool bFull) const
{
    WriteCreatureMovement(stream, bFull);
    eBipedController const* const pBiped = GetBipedPhysicsController();
    stream.Write(pBiped ? 1u : 0u, 1, false);
    // The single 0 bit ends the section, and ReadMovement stops at the same point. The fields
    // below must keep the reader's order and widths.
    if (!pBiped)
        return;
    stream.Write(pBiped->m_bWallWalk ? 1u : 0u, 1, false);
    stream.Write(static_cast<int>(pBiped->m_nCurrentState), 4, true);
    stream.Write(pBiped->GetCollisionMask(), 32, true);
    mVec3 const& g = pBiped->m_gravityDir;
    // The clamp keeps a component such as 1.0000001 from making asin return NaN. gcSentAngle gives
    // the value the reader will get, in quarter degrees, which makes the comparison with 90 below
    // exact. Gravity (0, 0, -1) gives -90.
    float const fPitch = gcSentAngle(std::asin(std::clamp(g.z, -1.0f, 1.0f)) * kDegreesPerRadian);
    // Straight up or down the heading is read from float noise (the gravity
    // rebuilt from a heading of 0 or 180 leans by 4e-8 either way): it is
    // sent as 0 so that a gravity read back writes the same bits.
    float const fHeading = std::fabs(fPitch) == 90.0f ? 0.0f : gcSentAngle(std::atan2(-g.x, g.y) * kDegreesPerRadian);
    gcWriteClampedFixed(stream, fHeading, 9, 2, true);
    gcWriteClampedFixed(stream, fPitch, 9, 2, true);
}

void gcBipedController::ReadMovement(cInStream& stream, bool bFull)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    mOCS frame = UpToDateFrame(pEntity->GetModel());
    mVec3 snap;
    mVec3 hpr;
    ReadCreatureMovement(stream, &snap, &hpr);
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    // A full state turns the model at once. Otherwise the received angles wait in m_desiredHPR,
    // and HandleHPRChange turns the character toward them.
    if (bFull)
        frame.SetHPR(hpr.x, hpr.y, hpr.z);
    mVec3 gap;
    gap.Sub(frame.position, snap);
    // A gap of 0.0005 or 2 snaps, and 0.5 blends. A gap of exactly 0 takes the blend too, where
    // the first step is 3w / 3 = w, the character's own motion.
    float const e = std::sqrt(gap.Dot(gap));
    // Without a common state there is nowhere to keep a blend: it snaps.
    if (bFull || (e > 0.0f && e < kSnapBelow) || e > kSnapBeyond || !pCommon) {
        frame.position = snap;
        pEntity->SnapTo(frame, bFull);
        // Ends a blend still under way, which would otherwise pull the character back toward an
        // older position.
        if (pCommon)
            pCommon->m_nRemoteBlendCountdown = 0;
    } else {
        // A position that arrives during a blend replaces the old goal, and the count starts again
        // at three.
        for (int i = 0; i < 3; ++i)
            pCommon->m_snapPosition[i] = snap[i];
        pCommon->m_nRemoteBlendCountdown = kBlendFrames;
    }
    // Stored after SnapTo, so the received angles stand whatever the snap does to the desired
    // ones.
    if (pCommon)
        for (int i = 0; i < 3; ++i)
            pCommon->m_desiredHPR[i] = hpr[i];

    unsigned int nBit = 0;
    stream.Read(nBit, 1, false);
    if (!nBit)
        return;
    unsigned int nWallWalk = 0;
    int nShape = 0;
    unsigned int nMask = 0;
    float h = 0.0f;
    float p = 0.0f;
    stream.Read(nWallWalk, 1, false);
    stream.Read(nShape, 4, true);
    stream.Read(nMask, 32, true);
    stream.Read(h, 9, 2, true);
    stream.Read(p, 9, 2, true);
    // Looked up after the whole section has been read, so the stream stays aligned for what
    // follows even when there is no controller to apply it to.
    eBipedController* const pBiped = GetBipedPhysicsController();
    if (!pBiped)
        return;
    h *= kRadiansPerDegree;
    p *= kRadiansPerDegree;
    pBiped->EnableWallWalk(nWallWalk != 0);
    pBiped->ChangeShape(nShape, mVec3(0.0f, 0.0f, 0.0f));
    pBiped->SetCollisionMask(nMask);
    // The inverse of the writer's angles: heading 90 and pitch 0 give (-1, 0, 0), which the writer
    // turns back into atan2(1, 0) = 90.
    pBiped->m_gravityDir.Set(-std::sin(h) * std::cos(p), std::cos(h) * std::cos(p), std::sin(p));
}

// The player's biped.

void gcPCBipedController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcBipedController::Write(file); });
}

bool gcPCBipedController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcBipedController::Read(file, pPool); });
}

void gcPCBipedController::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcPCBipedController const*>(pSource)) {
        gcBipedController::operator=(*pOther);
        m_auxiliary = pOther->m_auxiliary;
    }
}

void gcPCBipedController::OnSnappedTo(mOCS const& frame, bool bResetVelocity)
{
    gcBipedController::OnSnappedTo(frame, bResetVelocity);
    if (bResetVelocity)
        m_auxiliary.Set(0.0f, 0.0f, 0.0f);
}

void gcPCBipedController::Move(cTimeValue s)
{
    // Comes first, so that the root motion and the flags below belong to the animation now
    // playing. It also runs for an attached entity, which then skips the rest.
    HandleNextAnimation(s);
    gcEntity* const pEntity = GetEntity();
    if (!pEntity || pEntity->GetParent())
        return;
    mOCS frame;
    // The frame is just a goal here. The model stays where it is until PostPhysicsMove applies
    // what physics reached.
    UpdateLocalToWorld(s, &frame, &m_targetOrientation);
    eBipedController* const pBiped = GetBipedPhysicsController();
    if (!pBiped)
        return;
    uint32_t const nFlags = m_pAnimationConfig ? m_pAnimationConfig->m_nAnimationFlags : 0;
    // Both switches are set again on each move, so they fall back to false once an animation
    // without the flags, or no configuration, takes over.
    pBiped->m_bNoGravity = (nFlags & 0x1) != 0;
    pBiped->m_bNoCollision = (nFlags & 0x2) != 0;
    mVec3 const& position = UpToDateFrame(pEntity->GetModel()).position;
    // A frame without time asks for no motion, where the division would
    // give the character an infinite or undefined velocity.
    if (s.m_nTicks > 0) {
        // A target 0.1 units away over a step of 0.05 seconds asks for 2 units per second.
        float const fSeconds = static_cast<float>(s.m_nTicks) * cTimeValue::SECONDS_PER_TICK;
        for (int i = 0; i < 3; ++i)
            pBiped->m_desiredVelocity[i] = (frame.position[i] - position[i]) / fSeconds;
    } else {
        pBiped->m_desiredVelocity.Set(0.0f, 0.0f, 0.0f);
    }
    pBiped->m_desiredOrientation.SetHPR(m_targetOrientation.x, m_targetOrientation.y, m_targetOrientation.z);
}

void gcPCBipedController::PostPhysicsMove(cTimeValue s)
{
    KeepVerticalSpeed();
    gcEntity* const pEntity = GetEntity();
    eBipedController* const pBiped = GetBipedPhysicsController();
    // Without a controller the entity is not moved here at all, though the previous vertical speed
    // has already been kept.
    if (!pEntity || !pBiped)
        return;
    mOCS frame = UpToDateFrame(pEntity->GetModel());
    pBiped->PostUpdate(&frame, &pEntity->GetModel());
    if (IsFreeOrientation())
        frame.SetHPR(m_targetOrientation.x, m_targetOrientation.y, m_targetOrientation.z);
    // Scripts run before ApplyMovement hands the new frame to the entity.
    if (pEntity->IsLocallyControlled())
        RunTouchEvents(*pBiped);
    ApplyMovement(s, &frame);
    MarkNavPositionKnown();
}

void gcPCBipedController::RunTouchEvents(eBipedController const& biped)
{
    gcEntity* const pEntity = GetEntity();
    eSavedContactList const& contacts = biped.m_contacts;
    // Bounds the stored count to the array, so a negative count runs no events and an oversized
    // one stops at the last entry.
    int const nCount = std::clamp(contacts.m_nCount, 0, static_cast<int>(eSavedContactList::kMaxContacts));
    for (int i = 0; i < nCount; ++i) {
        eSavedContactList::Entry const& contact = contacts.m_entries[i];
        gcSurface const* const pSurface = dcast<gcSurface const*>(contact.pSurface);
        if (!pSurface)
            continue;
        // Location, parameters and stack data are built anew for each contact, so one handler's
        // changes do not reach the next. They live on the stack and are valid just for the
        // duration of Run. A surface with several contacts gets one event for each.
        mOCS location;
        location.SetDir(contact.normal);
        location.position = contact.point;
        gcEventParams params;
        params.m_pInitiator = pEntity;
        // The event may act on what was touched, which the contact holds
        // read-only.
        params.m_pParticipants[0] = const_cast<cBase*>(contact.pOwner);
        params.m_pLocation = &location;
        params.m_bHandled = true;
        gcEventStackData stackData;
        pSurface->m_onTouched.Run(&params, stackData);
    }
}

// The computer-driven biped.

void gcNPCBipedController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcBipedController::Write(file); });
}

bool gcNPCBipedController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcBipedController::Read(file, pPool); });
}

void gcNPCBipedController::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcNPCBipedController const*>(pSource))
        gcBipedController::operator=(*pOther);
}

void gcNPCBipedController::Move(cTimeValue s)
{
    HandleNextAnimation(s);
    gcEntity* const pEntity = GetEntity();
    if (!pEntity || pEntity->GetParent())
        return;
    mOCS frame;
    // Called for what it changes besides the frame: the target orientation, the damped turn and
    // the blend countdown. The local frame is then dropped.
    UpdateLocalToWorld(s, &frame, &m_targetOrientation);
}

void gcNPCBipedController::PostPhysicsMove(cTimeValue s)
{
    KeepVerticalSpeed();
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    // Needs no physics controller, unlike the player's version: the model's current frame is the
    // starting point for ApplyMovement.
    mOCS frame = UpToDateFrame(pEntity->GetModel());
    ApplyMovement(s, &frame);
    MarkNavPositionKnown();
}
