/*
 * Saves and loads the creature and vehicle controller levels and packs a creature's movement into
 * a compact bit record. Each level's Write and Read wrap the parent's in a nested block with its
 * own version and add no fields, so a file holds one block inside another. The movement pair
 * depends on both sides using the same field order and bit widths, with the speed scale deciding
 * whether move angles follow. Apart from position and orientation, what is read lands in the
 * entity's common state, which is also where the navigation flag is kept.
 */
#include "entity/controllers/gcCreatureController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "models/eDynamicModel.h"
#include "render/eNestedBlock.h"

C_TYPE_DEFINE(gcCreatureControllerTemplate, gcEntityControllerTemplate, .m_nTypeId = 184);
C_TYPE_DEFINE(gcCreatureController, gcEntityController, .m_nTypeId = 185);
C_TYPE_DEFINE(gcVehicleControllerTemplate, gcCreatureControllerTemplate, .m_nTypeId = 571);
C_TYPE_DEFINE(gcVehicleController, gcCreatureController, .m_nTypeId = 572);

namespace {
// Covers the creature template alone. The creature controller, vehicle template and vehicle
// controller share kVersion, so raising that one changes three block formats at once.
constexpr unsigned int kTemplateVersion = 2;
constexpr unsigned int kVersion = 1;
} // namespace

void gcCreatureControllerTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kTemplateVersion, [&](cWriteBlock&) { gcEntityControllerTemplate::Write(file); });
}

bool gcCreatureControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kTemplateVersion,
                            [&](cReadBlock&) { return gcEntityControllerTemplate::Read(file, pPool); });
}

void gcCreatureController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcEntityController::Write(file); });
}

bool gcCreatureController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcEntityController::Read(file, pPool); });
}

mOCS const& gcCreatureController::UpToDateFrame(eDynamicModel& model)
{
    // The refresh has to come first: the caller gets a reference to the model's own frame and
    // would otherwise read stale values through it.
    gcBringFrameUpToDate(model);
    return model.GetLocalToWorld();
}

void gcCreatureController::WriteCreatureMovement(cOutStream& stream, bool bFull) const
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    mOCS const& frame = UpToDateFrame(pEntity->GetModel());
    gcEntityControllerCommonState const* const pCommon = GetCommonState();
    // These zeros are what goes out when the state is not full and the entity has no common state.
    mVec3 hpr{0.0f, 0.0f, 0.0f};
    if (bFull)
        hpr = gcSentHPR(frame);
    else if (pCommon)
        hpr.Set(pCommon->m_desiredHPR[0], pCommon->m_desiredHPR[1], pCommon->m_desiredHPR[2]);
    gcWritePositionAndAngles(stream, frame.position, hpr);
    // The move angles follow exactly when the speed scale reads back as not
    // 0: a scale below half a 256th goes as 0 and carries none.
    float const fSpeed = gcWriteClampedFixed(stream, pCommon ? pCommon->m_fMoveSpeedScale : 1.0f, 3, 8, true);
    if (fSpeed == 0.0f)
        return;
    gcWriteClampedFixed(stream, pCommon ? pCommon->m_fDesiredMoveHeading : 0.0f, 9, 2, true);
    gcWriteClampedFixed(stream, pCommon ? pCommon->m_fDesiredMovePitch : 0.0f, 9, 2, true);
}

void gcCreatureController::ReadCreatureMovement(cInStream& stream, mVec3* pPosition, mVec3* pHPR)
{
    gcReadPositionAndAngles(stream, pPosition, pHPR);
    float fSpeed = 0.0f;
    float fMoveHeading = 0.0f;
    float fMovePitch = 0.0f;
    // The test below uses the value as read, which matches the writer's test on its rounded value,
    // so both sides agree on whether two more angles are in the stream.
    stream.Read(fSpeed, 3, 8, true);
    if (fSpeed != 0.0f) {
        stream.Read(fMoveHeading, 9, 2, true);
        stream.Read(fMovePitch, 9, 2, true);
    }
    // The whole record has been consumed by this point, so leaving early does not shift whatever
    // is read next.
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    if (!pCommon)
        return;
    pCommon->m_fMoveSpeedScale = fSpeed;
    // With a scale of 0 no angles were sent, and the previous move angles stay instead of being
    // overwritten by the zeros above.
    if (fSpeed != 0.0f) {
        pCommon->m_fDesiredMoveHeading = fMoveHeading;
        pCommon->m_fDesiredMovePitch = fMovePitch;
    }
}

void gcCreatureController::MarkNavPositionKnown()
{
    using cs = gcEntityControllerCommonState;
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    // The one constrained case left out is following a path without a navigation destination, the
    // same case that KeepOnNavMesh exempts from the mesh.
    if (pCommon && (pCommon->m_nFlags & cs::FLAG_NAV_CONSTRAINED) &&
        (!(pCommon->m_nFlags & cs::FLAG_FOLLOWING_PATH) || (pCommon->m_nFlags & cs::FLAG_NAV_DESTINATION)))
        pCommon->m_nFlags |= cs::FLAG_NAV_POSITION_KNOWN;
}

void gcVehicleControllerTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcCreatureControllerTemplate::Write(file); });
}

bool gcVehicleControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    // The outer block has version 1 and the creature template's block inside it version 2; each is
    // checked against its own number.
    return eReadNestedBlock(file, kVersion,
                            [&](cReadBlock&) { return gcCreatureControllerTemplate::Read(file, pPool); });
}

void gcVehicleController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcCreatureController::Write(file); });
}

bool gcVehicleController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcCreatureController::Read(file, pPool); });
}

void gcVehicleController::Update(cTimeValue s) { gcEntityController::Update(s); }
