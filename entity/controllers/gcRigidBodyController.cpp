/*
 * Lets the physics simulation move an entity and carries the simulated state through a bit stream.
 * The activation and selection hooks put the rigid-body physics controller on the model and take
 * it off; the other methods look it up again through GetSimulatedController. In a frame, Move
 * passes gravity and root motion to the simulation, and PostPhysicsMove brings the simulated frame
 * back to the entity. WriteMovement and ReadMovement handle the same bits in the same order, so a
 * change to one needs the same change in the other.
 */
#include "entity/controllers/gcRigidBodyController.h"

#include "core/cEndian.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityAnimationConfig.h"
#include "game/gcSurface.h"
#include "math/mMath.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/dynamics/eRigidBodyController.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimulatedController.h"
#include "render/eNestedBlock.h"
#include "script/gcEvent.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

C_TYPE_DEFINE(gcRigidBodyControllerTemplate, gcEntityControllerTemplate, .m_nTypeId = 322);
C_TYPE_DEFINE(gcRigidBodyController, gcEntityController, .m_nTypeId = 323);

namespace {

// Shared by the template's block and the controller's, so raising it makes both refuse blocks
// saved before.
constexpr unsigned int kVersion = 1;
// Animation flags: the bodies ignore gravity; root motion steers them.
constexpr uint32_t kAnimationNoGravity = 0x1;
constexpr uint32_t kAnimationRootMotion = 0x10 | 0x20;

// Raw floats from a stream can hold NaN or infinity, which would spread through the simulation's
// sums; ReadMovement tests what it read with these.
bool IsFinite(mVec3 const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(mOCS const& frame)
{
    return IsFinite(frame.position) && IsFinite(frame.right) && IsFinite(frame.forward) && IsFinite(frame.up);
}

// One vector of the record: raw big-endian floats in full state, else each
// component as fixed point without the shortcut.
void WriteVector(cOutStream& stream, mVec3 const& v, bool bFull, int nIntBits, int nFracBits)
{
    if (bFull) {
        uint8_t bytes[12];
        cStoreBigEndian(bytes, v.x);
        cStoreBigEndian(bytes + 4, v.y);
        cStoreBigEndian(bytes + 8, v.z);
        stream.WriteRaw(sizeof bytes, bytes);
        return;
    }
    for (float const f : {v.x, v.y, v.z})
        gcWriteClampedFixed(stream, f, nIntBits, nFracBits, false);
}

mVec3 ReadVector(cInStream& stream, bool bFull, int nIntBits, int nFracBits)
{
    mVec3 v;
    if (bFull) {
        // Zeroed so that bytes a short read leaves unset load as 0.
        uint8_t bytes[12] = {};
        stream.ReadRaw(sizeof bytes, bytes);
        v.Set(cLoadBigEndian<float>(bytes), cLoadBigEndian<float>(bytes + 4), cLoadBigEndian<float>(bytes + 8));
        return v;
    }
    stream.Read(v.x, nIntBits, nFracBits, false);
    stream.Read(v.y, nIntBits, nFracBits, false);
    stream.Read(v.z, nIntBits, nFracBits, false);
    return v;
}

// Position first, then the three basis rows, as ReadFrame expects. With 11 fraction bits a
// position step is 1/2048, about 0.0005; the rows' components lie between -1 and 1, so they get
// few integer bits and 14 fraction bits, a step of 1/16384.
void WriteFrame(cOutStream& stream, mOCS const& frame, bool bFull)
{
    WriteVector(stream, frame.position, bFull, 14, 11);
    for (mVec3 const* pRow : {&frame.right, &frame.forward, &frame.up})
        WriteVector(stream, *pRow, bFull, gcRigidBodyController::s_nRowIntBits, gcRigidBodyController::s_nRowFracBits);
}

mOCS ReadFrame(cInStream& stream, bool bFull)
{
    mOCS frame;
    frame.position = ReadVector(stream, bFull, 14, 11);
    for (mVec3* pRow : {&frame.right, &frame.forward, &frame.up})
        *pRow = ReadVector(stream, bFull, gcRigidBodyController::s_nRowIntBits, gcRigidBodyController::s_nRowFracBits);
    return frame;
}

} // namespace

void gcRigidBodyControllerTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcEntityControllerTemplate::Write(file); });
}

bool gcRigidBodyControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcEntityControllerTemplate::Read(file, pPool); });
}

void gcRigidBodyControllerTemplate::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcRigidBodyControllerTemplate const*>(pSource); pOther && pOther != this)
        CopyTemplate(*pOther);
}

cType const* gcRigidBodyControllerTemplate::GetInstanceType() const { return gcRigidBodyController::Type(); }

void gcRigidBodyController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcEntityController::Write(file); });
}

bool gcRigidBodyController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcEntityController::Read(file, pPool); });
}

void gcRigidBodyController::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcRigidBodyController const*>(pSource))
        gcEntityController::operator=(*pOther);
}

// Looked up at each call and not kept, since the hooks below exchange the model's physics
// controller. Null without an entity or when the current controller is of another kind, which the
// callers test for.
eSimulatedController* gcRigidBodyController::GetSimulatedController() const
{
    gcEntity* const pEntity = GetEntity();
    return pEntity ? dcast<eSimulatedController*>(pEntity->GetModel().GetCurrentPhysicsController()) : nullptr;
}

void gcRigidBodyController::OnActivated()
{
    // Requested before the base runs and, in OnDeactivated, withdrawn after it, so the base's part
    // runs with the request in place both times.
    SetPhysicsController(eRigidBodyController::Type());
    gcEntityController::OnActivated();
}

void gcRigidBodyController::OnDeactivated()
{
    gcEntityController::OnDeactivated();
    SetPhysicsController(nullptr);
}

void gcRigidBodyController::OnSelected()
{
    // An entity selected while inactive gets its physics controller later, from OnActivated.
    if (gcEntity const* const pEntity = GetEntity(); pEntity && pEntity->IsActive())
        SetPhysicsController(eRigidBodyController::Type());
    gcEntityController::OnSelected();
}

void gcRigidBodyController::OnDeselected()
{
    gcEntityController::OnDeselected();
    SetPhysicsController(nullptr);
}

void gcRigidBodyController::Move(cTimeValue s)
{
    HandleNextAnimation(s);
    gcEntity* const pEntity = GetEntity();
    if (!pEntity || pEntity->GetParent())
        return;
    eSimulatedController* const pSimulated = GetSimulatedController();
    if (!pSimulated)
        return;
    gcEntityAnimationConfig const* const pConfig = m_pAnimationConfig;
    uint32_t const nFlags = pConfig ? pConfig->m_nAnimationFlags : 0;
    // Set ahead of the root motion test, so gravity returns once an animation without the flag, or
    // none, is playing.
    pSimulated->m_bGravityDisabled = (nFlags & kAnimationNoGravity) != 0;
    // A step of no time asks for no velocity.
    if (!(nFlags & kAnimationRootMotion) || s.m_nTicks <= 0)
        return;
    mOCS frame;
    mVec3 orientation;
    UpdateLocalToWorld(s, &frame, &orientation);
    eDynamicModel& model = pEntity->GetModel();
    gcBringFrameUpToDate(model);
    mOCS const& current = model.GetLocalToWorld();
    float const fSeconds = static_cast<float>(s.m_nTicks) * cTimeValue::SECONDS_PER_TICK;
    // The target is the velocity that reaches the animated frame in this step: 0.1 units away with
    // 0.02 s gives 5 units per second. The division is valid because steps of no time returned
    // above.
    mVec3 linear;
    linear.Sub(frame.position, current.position);
    linear.Scale(1.0f / fSeconds);
    // The turn still to make, as half its angle per frame.
    mBasis turn;
    turn.XformInv(frame, current);
    mVec3 axis;
    float fDegrees = 0.0f;
    turn.GetAxisAngle(&axis, &fDegrees);
    mVec3 angular = axis;
    angular.Scale(0.5f * fDegrees * mDEG_TO_RAD);
    mVec3 currentLinear;
    mVec3 currentAngular;
    pSimulated->GetVelocity(0, &currentLinear, &currentAngular);
    // Only the difference to the present velocity is applied, so the impulses of successive frames
    // do not pile up: 5 wanted with 4 already there leaves 1.
    linear.Sub(linear, currentLinear);
    angular.Sub(angular, currentAngular);
    pSimulated->ApplyImpulse(0, linear, angular);
}

void gcRigidBodyController::PostPhysicsMove(cTimeValue s)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    eDynamicModel& model = pEntity->GetModel();
    gcBringFrameUpToDate(model);
    // A copy, which the physics controller's PostUpdate can change and ApplyMovement then gives to
    // the entity. Without a physics controller the model's present frame goes through as it is.
    mOCS frame = model.GetLocalToWorld();
    if (ePhysicsController const* const pPhysics = model.GetCurrentPhysicsController())
        pPhysics->PostUpdate(&frame, &model);
    ApplyMovement(s, &frame);
    eSimulatedController* const pSimulated = GetSimulatedController();
    if (!pSimulated || !pEntity->IsLocallyControlled())
        return;
    for (int i = 0; i < pSimulated->GetContactCount(); ++i) {
        eSimulatedController::Contact const& contact = pSimulated->GetContact(i);
        auto* const pSurface = dcast<gcSurface*>(contact.surface.Get());
        if (!pSurface)
            continue;
        mOCS location;
        location.SetDir(contact.normal);
        location.position = contact.point;
        gcEventParams params;
        params.m_pInitiator = pEntity;
        params.m_pParticipants[0] = contact.pOther;
        params.m_pLocation = &location;
        params.m_bHandled = true;
        gcEventStackData stackData;
        stackData.m_fParams[0] = contact.fSpeed;
        stackData.m_fParams[1] = contact.fNormalFactor;
        pSurface->m_onTouchedRigidBody.Run(&params, stackData);
    }
}

void gcRigidBodyController::WriteMovement(cOutStream& stream, bool bFull) const
{
    gcEntity* const pEntity = GetEntity();
    eSimulatedController const* const pSimulated = GetSimulatedController();
    stream.Write(pSimulated ? 1u : 0u, 1, false);
    if (!pSimulated)
        return;
    // pEntity needs no test here: GetSimulatedController returns null without an entity, and that
    // case returned above.
    eDynamicModel& model = pEntity->GetModel();
    gcBringFrameUpToDate(model);
    WriteFrame(stream, model.GetLocalToWorld(), bFull);
    // More than 255 sub-bodies are not replicated completely.
    unsigned int const nCount = static_cast<unsigned int>(pSimulated->GetSubBodyCount()) % 256u;
    // 300 sub-bodies give 44, and just the first 44 follow; the loop uses the reduced count so
    // that the reader takes as many entries as were written.
    stream.Write(nCount, 8, true);
    for (unsigned int i = 0; i < nCount; ++i) {
        eSimulatedState const& state = pSimulated->GetState(static_cast<int>(i));
        stream.Write(state.IsUsable() ? 1u : 0u, 1, false);
        if (!state.IsUsable())
            continue;
        eRigidBodyState const& body = *state.m_pBody;
        WriteFrame(stream, body.m_localToWorld, bFull);
        WriteVector(stream, body.m_linearVelocity, bFull, 12, 10);
        WriteVector(stream, body.m_angularVelocity, bFull, 12, 10);
        stream.Write(body.HasFlags(eRigidBodyState::FLAG_ASLEEP) ? 1u : 0u, 1, false);
    }
}

void gcRigidBodyController::ReadMovement(cInStream& stream, bool bFull)
{
    unsigned int nPresent = 0;
    stream.Read(nPresent, 1, false);
    if (!nPresent)
        return;
    // The record carries no lengths, so each part is read in full before any test of whether it
    // can be applied; skipping a read would put the ones that follow at the wrong bits.
    mOCS const frame = ReadFrame(stream, bFull);
    gcEntity* const pEntity = GetEntity();
    // The snap comes before the sub-bodies are set, so the values read for them are the ones that
    // stand.
    if (pEntity && IsFinite(frame))
        pEntity->SnapTo(frame, false);
    eSimulatedController* const pSimulated = GetSimulatedController();
    unsigned int nCount = 0;
    stream.Read(nCount, 8, true);
    for (unsigned int i = 0; i < nCount; ++i) {
        unsigned int nUsable = 0;
        stream.Read(nUsable, 1, false);
        if (!nUsable)
            continue;
        mOCS const bodyFrame = ReadFrame(stream, bFull);
        mVec3 const linear = ReadVector(stream, bFull, 12, 10);
        mVec3 const angular = ReadVector(stream, bFull, 12, 10);
        unsigned int nAsleep = 0;
        stream.Read(nAsleep, 1, false);
        int const nBody = static_cast<int>(i);
        if (!pSimulated || nBody >= pSimulated->GetSubBodyCount() || !pSimulated->GetState(nBody).m_pBody)
            continue;
        if (!IsFinite(bodyFrame) || !IsFinite(linear) || !IsFinite(angular))
            continue;
        eSimulatedState& state = pSimulated->GetState(nBody);
        eRigidBodyState& body = *state.m_pBody;
        body.m_localToWorld = bodyFrame;
        body.m_linearVelocity = linear;
        body.m_angularVelocity = angular;
        if (nAsleep)
            state.Sleep();
        else
            state.WakeUp();
        // An inverted box is empty: growing it by x = 3 makes min.x and max.x both 3. Set so,
        // nothing of the extent at the old frame is left when Update runs.
        body.m_box.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
        body.m_box.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        body.Update();
        // The bit operations widen the flags to int, hence the cast back to 16 bits. This follows
        // Update, so the two bits end as set here whatever it did.
        body.m_nFlags =
            static_cast<uint16_t>((body.m_nFlags & ~eRigidBodyState::FLAG_UNPLACED) | eRigidBodyState::FLAG_REGISTERED);
    }
    // Done once per record, after the last sub-body, so the world sees them all in their new
    // places.
    if (pSimulated)
        if (ePhysics* const pWorld = ePhysics::Get())
            pWorld->UpdateController(pSimulated);
}
