/*
 * Implements the flying controllers, mostly by wrapping the creature classes' storage in further
 * versioned blocks and by choosing the plain entity controller's behaviour for updates and
 * selection. The computer-driven flyer moves in a fixed order: next animation, root motion into a
 * frame, path height correction, then applying that frame. Replicated movement takes another path,
 * in which ReadMovement snaps the entity to the received position and leaves a partial update's
 * angles as the desired ones.
 */
#include "entity/controllers/gcFlyingController.h"

#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "models/eDynamicModel.h"
#include "render/eNestedBlock.h"

C_TYPE_DEFINE(gcFlyingControllerTemplate, gcCreatureControllerTemplate, .m_nTypeId = 428);
C_TYPE_DEFINE(gcFlyingController, gcCreatureController, .m_nTypeId = 429);
C_TYPE_DEFINE(gcNPCFlyingControllerTemplate, gcFlyingControllerTemplate, .m_nTypeId = 430);
C_TYPE_DEFINE(gcNPCFlyingController, gcFlyingController, .m_nTypeId = 431);

namespace {
constexpr unsigned int kVersion = 1;
} // namespace

void gcFlyingControllerTemplate::Write(cFile& file) const
{
    // The lambda ignores its block and passes the file on, so the parent's block is nested whole
    // inside this one. Read has to open the blocks in the same order, outermost first.
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcCreatureControllerTemplate::Write(file); });
}

bool gcFlyingControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion,
                            [&](cReadBlock&) { return gcCreatureControllerTemplate::Read(file, pPool); });
}

void gcNPCFlyingControllerTemplate::Write(cFile& file) const
{
    // The shared helper stores the reserved value together with whatever the lambda writes, here
    // the flying template's complete block.
    gcWriteReservedTemplate(file, m_nReservedValue, [&] { gcFlyingControllerTemplate::Write(file); });
}

bool gcNPCFlyingControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return gcReadReservedTemplate(file, m_nReservedValue,
                                  [&] { return gcFlyingControllerTemplate::Read(file, pPool); });
}

void gcNPCFlyingControllerTemplate::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcNPCFlyingControllerTemplate const*>(pSource); pOther && pOther != this) {
        // CopyTemplate brings the inherited fields and the flying template declares none, so only
        // the reserved value is left to copy by hand.
        CopyTemplate(*pOther);
        m_nReservedValue = pOther->m_nReservedValue;
    }
}

cType const* gcNPCFlyingControllerTemplate::GetInstanceType() const { return gcNPCFlyingController::Type(); }

gcFlyingController& gcFlyingController::operator=(gcFlyingController const& source)
{
    gcEntityController::operator=(source);
    m_nFlyingState = source.m_nFlyingState;
    return *this;
}

void gcFlyingController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcCreatureController::Write(file); });
}

bool gcFlyingController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcCreatureController::Read(file, pPool); });
}

// Names gcEntityController outright, so an update in the creature class between them is bypassed.
// The selection methods below do the same.
void gcFlyingController::Update(cTimeValue s) { gcEntityController::Update(s); }

void gcFlyingController::OnSelected() { gcEntityController::OnSelected(); }

void gcFlyingController::OnDeselected() { gcEntityController::OnDeselected(); }

void gcFlyingController::WriteMovement(cOutStream& stream, bool bFull) const { WriteCreatureMovement(stream, bFull); }

void gcFlyingController::ReadMovement(cInStream& stream, bool bFull)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    // Starts from the model's current frame because a partial update replaces only the position
    // and needs the present basis to stay.
    mOCS frame = UpToDateFrame(pEntity->GetModel());
    mVec3 hpr;
    ReadCreatureMovement(stream, &frame.position, &hpr);
    if (bFull)
        frame.SetHPR(hpr.x, hpr.y, hpr.z);
    pEntity->SnapTo(frame, bFull);
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    // Done after the snap, so the received angles are what remains stored whatever the snap did to
    // the desired ones.
    if (!bFull && pCommon)
        for (int i = 0; i < 3; ++i)
            pCommon->m_desiredHPR[i] = hpr[i];
}

void gcNPCFlyingController::Write(cFile& file) const
{
    // Three blocks or more end up inside each other: this class's, the flying controller's and the
    // creature controller's.
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcFlyingController::Write(file); });
}

bool gcNPCFlyingController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcFlyingController::Read(file, pPool); });
}

void gcNPCFlyingController::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcNPCFlyingController const*>(pSource)) {
        gcFlyingController::operator=(*pOther);
        // The assignment above stops at the flying class, so this class's own field is copied
        // separately.
        m_targetOrientation = pOther->m_targetOrientation;
    }
}

void gcNPCFlyingController::Move(cTimeValue s)
{
    // Comes before the checks below, so a flyer attached to a parent still goes on to its next
    // animation although it is not moved here.
    HandleNextAnimation(s);
    gcEntity* const pEntity = GetEntity();
    if (!pEntity || pEntity->GetParent())
        return;
    mOCS frame;
    // Fills the frame and also keeps the resulting angles in the member, where they outlast this
    // call.
    UpdateLocalToWorld(s, &frame, &m_targetOrientation);
    // Adjusts only the local frame, so it has to sit between the root motion that fills the frame
    // and ApplyMovement, which uses it.
    gcApproachPathHeight(GetCommonState(), pEntity->GetModel(), &frame);
    ApplyMovement(s, &frame);
}

void gcNPCFlyingController::PostPhysicsMove(cTimeValue s)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    mOCS frame = UpToDateFrame(pEntity->GetModel());
    // The frame is the model's own, so no root motion or path height is added here, unlike in
    // Move.
    ApplyMovement(s, &frame);
    MarkNavPositionKnown();
}
