/*
 * Moves an entity by the frame its animation gives and saves nothing beyond the base classes'
 * data: Move advances the animation, asks UpdateLocalToWorld for the frame, lets
 * gcApproachPathHeight adjust it and hands it to ApplyMovement, in that order.
 */
#include "entity/controllers/gcSimpleController.h"

#include "entity/controllers/gcControllerSteps.h"
#include "entity/gcEntity.h"
#include "render/eNestedBlock.h"

C_TYPE_DEFINE(gcSimpleControllerTemplate, gcEntityControllerTemplate, .m_nTypeId = 243);
C_TYPE_DEFINE(gcSimpleController, gcEntityController, .m_nTypeId = 244);

namespace {
// Used by both blocks, the template's and the controller's.
constexpr unsigned int kVersion = 1;
} // namespace

void gcSimpleControllerTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcEntityControllerTemplate::Write(file); });
}

bool gcSimpleControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcEntityControllerTemplate::Read(file, pPool); });
}

void gcSimpleControllerTemplate::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcSimpleControllerTemplate const*>(pSource); pOther && pOther != this)
        CopyTemplate(*pOther);
}

cType const* gcSimpleControllerTemplate::GetInstanceType() const { return gcSimpleController::Type(); }

void gcSimpleController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcEntityController::Write(file); });
}

bool gcSimpleController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcEntityController::Read(file, pPool); });
}

void gcSimpleController::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcSimpleController const*>(pSource))
        gcEntityController::operator=(*pOther);
}

void gcSimpleController::Move(cTimeValue s)
{
    // Ahead of the parent test, so an attached entity still animates.
    HandleNextAnimation(s);
    gcEntity* const pEntity = GetEntity();
    if (!pEntity || pEntity->GetParent())
        return;
    mOCS frame;
    UpdateLocalToWorld(s, &frame, nullptr);
    eDynamicModel& model = pEntity->GetModel();
    // Comes before the comparison below, so a change of height counts as movement.
    gcApproachPathHeight(GetCommonState(), model, &frame);
    // A frame within 1e-5 of the entity keeps its exact position.
    mVec3 const& current = model.GetLocalToWorld().position;
    mVec3 d;
    d.Sub(frame.position, current);
    // Lengths are compared squared, which needs no root: a distance of 0.01 gives 0.0001. Only the
    // position is reset; a turn in frame is still applied.
    if (d.Dot(d) <= s_fStillSquared)
        frame.position = current;
    ApplyMovement(s, &frame);
}
