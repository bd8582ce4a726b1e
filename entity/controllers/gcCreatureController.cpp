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
    if (model.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
        model.UpdateLocalToWorld();
    return model.GetLocalToWorld();
}

void gcCreatureController::WriteCreatureMovement(cOutStream& stream, bool bFull) const
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    mOCS const& frame = UpToDateFrame(pEntity->GetModel());
    for (float const f : {frame.position.x, frame.position.y, frame.position.z})
        gcWriteClampedFixed(stream, f, 14, 11, false);
    gcEntityControllerCommonState const* const pCommon = GetCommonState();
    float hpr[3] = {};
    if (bFull)
        frame.GetHPR(&hpr[0], &hpr[1], &hpr[2]);
    else if (pCommon)
        std::copy(pCommon->m_desiredHPR, pCommon->m_desiredHPR + 3, hpr);
    for (float const fAngle : hpr)
        gcWriteClampedFixed(stream, fAngle, 9, 2, true);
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
    stream.Read(pPosition->x, 14, 11, false);
    stream.Read(pPosition->y, 14, 11, false);
    stream.Read(pPosition->z, 14, 11, false);
    stream.Read(pHPR->x, 9, 2, true);
    stream.Read(pHPR->y, 9, 2, true);
    stream.Read(pHPR->z, 9, 2, true);
    float fSpeed = 0.0f;
    float fMoveHeading = 0.0f;
    float fMovePitch = 0.0f;
    stream.Read(fSpeed, 3, 8, true);
    if (fSpeed != 0.0f) {
        stream.Read(fMoveHeading, 9, 2, true);
        stream.Read(fMovePitch, 9, 2, true);
    }
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    if (!pCommon)
        return;
    pCommon->m_fMoveSpeedScale = fSpeed;
    if (fSpeed != 0.0f) {
        pCommon->m_fDesiredMoveHeading = fMoveHeading;
        pCommon->m_fDesiredMovePitch = fMovePitch;
    }
}

void gcCreatureController::MarkNavPositionKnown()
{
    using cs = gcEntityControllerCommonState;
    gcEntityControllerCommonState* const pCommon = GetCommonState();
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
