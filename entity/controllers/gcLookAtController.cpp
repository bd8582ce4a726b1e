/*
 * Steers one look-at slot of the entity's model from a mode and its matching target. The slot is
 * looked up through the controller's template, the entity's template and the model, and every
 * method that touches it first copes with its absence. Update turns the current mode into either a
 * world point or a pair of angles in the slot, while activation and deactivation switch its flags.
 * Replicate carries the mode and its fields; for the modes with a node or a handle the reader only
 * stores them, and a later Update on an active controller sets the slot.
 */
#include "entity/controllers/gcLookAtController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "models/eDynamicModelTemplate.h"
#include "net/gcReplicationVisitor.h"
#include "render/eNestedBlock.h"
#include "world/ePoint.h"

C_TYPE_DEFINE(gcLookAtControllerTemplate, gcPartialEntityControllerTemplate, .m_nTypeId = 269);
C_TYPE_DEFINE(gcLookAtController, gcPartialEntityController, .m_nTypeId = 270);

namespace {

constexpr unsigned int kVersion = 1;
using Slot = eModelLookAtController;

// Switching a slot on or off needs a new pose.
void MarkPoseStale(eDynamicModel& model) { model.SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_NEEDS_UPDATE, 0); }

} // namespace

void gcLookAtControllerTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock& block) {
        gcPartialEntityControllerTemplate::Write(file);
        // The index follows the parent's nested block within this one, so Read must take the
        // parent first.
        block.Write(static_cast<char>(m_nLookAtIndex));
    });
}

bool gcLookAtControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        // A parent failure returns before the index is touched, so the index keeps its earlier
        // value.
        if (!gcPartialEntityControllerTemplate::Read(file, pPool))
            return false;
        // Taken after the parent's read, so the comparison below judges the index byte alone.
        uint32_t const nFailures = file.GetFailureCount();
        char nIndex = -1;
        block.Read(nIndex);
        // The cast restores the sign even where plain char is unsigned: -1 is stored as byte 255,
        // and 255 becomes -1 again as int8_t.
        m_nLookAtIndex = static_cast<int8_t>(nIndex);
        return file.GetFailureCount() == nFailures;
    });
}

void gcLookAtControllerTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcLookAtControllerTemplate const*>(pSource);
    if (!pOther || pOther == this)
        return;
    m_key = pOther->m_key;
    m_stateMachine = pOther->m_stateMachine;
    m_nLookAtIndex = pOther->m_nLookAtIndex;
}

cType const* gcLookAtControllerTemplate::GetInstanceType() const { return gcLookAtController::Type(); }

void gcLookAtController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcPartialEntityController::Write(file); });
}

bool gcLookAtController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcPartialEntityController::Read(file, pPool); });
}

void gcLookAtController::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcLookAtController const*>(pSource);
    if (!pOther || pOther == this)
        return;
    gcPartialEntityController::AssignCopy(pOther);
    m_lookAtTarget = pOther->m_lookAtTarget;
    m_lookAtEntity = pOther->m_lookAtEntity;
    m_nLookAtMode = pOther->m_nLookAtMode;
    m_nLookAtNode = pOther->m_nLookAtNode;
    m_lookAtReplicationGroup = pOther->m_lookAtReplicationGroup;
}

eModelLookAtController* gcLookAtController::GetSlot() const
{
    auto const* const pTemplate = dcast<gcLookAtControllerTemplate const*>(m_pPartialTemplate);
    gcEntity* const pEntity = GetEntity();
    gcEntityTemplate const* const pEntityTemplate = pEntity ? pEntity->GetTemplate().Get() : nullptr;
    auto const* const pModelTemplate =
        pEntityTemplate ? dcast<eDynamicModelTemplate const*>(pEntityTemplate->m_model.Get()) : nullptr;
    // A model template can only have been found through an entity, so passing this check also
    // proves that pEntity is not null.
    if (!pTemplate || !pModelTemplate || pTemplate->m_nLookAtIndex < 0)
        return nullptr;
    int const nIndex = pTemplate->m_nLookAtIndex;
    eDynamicModel& model = pEntity->GetModel();
    // The model's slots follow its template's look-at templates; one the
    // model has not sized yet is not there.
    if (nIndex >= pModelTemplate->m_lookAtTemplates.GetSize() || !pModelTemplate->m_lookAtTemplates[nIndex] ||
        nIndex >= model.m_lookAtControllers.GetSize())
        return nullptr;
    // Points into the model's own array. The callers here look it up afresh in each call and do
    // not store it. As an example of the check above, index 2 with three look-at templates but
    // only two slots in the model gives null, because 2 >= 2.
    return &model.m_lookAtControllers[nIndex];
}

void gcLookAtController::OnActivated()
{
    if (Slot* const pSlot = GetSlot()) {
        pSlot->m_nFlags |= Slot::FLAG_LOOK | Slot::FLAG_ACTIVE;
        // GetEntity needs no check here, because GetSlot returns a slot only when there is an
        // entity.
        MarkPoseStale(GetEntity()->GetModel());
    }
}

void gcLookAtController::OnDeactivated()
{
    if (Slot* const pSlot = GetSlot()) {
        // FLAG_ACTIVE is left set; only the request to look is withdrawn.
        pSlot->m_nFlags &= ~Slot::FLAG_LOOK;
        MarkPoseStale(GetEntity()->GetModel());
    }
}

void gcLookAtController::SetAngles(Slot& slot, float h, float p)
{
    // Changing the mode here makes the fallback from a lost target last: the next Update takes the
    // default case, and with both handles cleared a target that reappears is not picked up again.
    m_nLookAtMode = MODE_ANGLES;
    m_lookAtTarget = cHandle();
    m_lookAtEntity = cHandle();
    slot.m_target.Set(h, p, 0.0f);
    // The flag decides how m_target is understood: without it x is heading and y is pitch, with it
    // the vector is a world position. Target and flag therefore have to change together, as they
    // do here and in SetPoint.
    slot.m_nFlags &= ~Slot::FLAG_WORLD_TARGET;
}

void gcLookAtController::SetPoint(Slot& slot, mVec3 const& p)
{
    slot.m_target = p;
    // A position row's fourth component.
    slot.m_fTargetW = 1.0f;
    // Unlike SetAngles, this leaves the mode and handles alone, so Update can work out the point
    // again in the next frame.
    slot.m_nFlags |= Slot::FLAG_WORLD_TARGET;
}

void gcLookAtController::Update(cTimeValue s)
{
    if (!IsActive())
        return;
    // Runs before the slot lookup, so the partial base is updated even when the slot is missing,
    // and a mode set during this call is used in the same frame.
    gcPartialEntityController::Update(s);
    Slot* const pSlot = GetSlot();
    if (!pSlot)
        return;
    Slot& slot = *pSlot;
    switch (m_nLookAtMode) {
    case MODE_POINT:
        // The handle is resolved anew in each update, so the slot follows a point that moves.
        if (ePoint const* const pPoint = dcast<ePoint const*>(m_lookAtTarget.Get()))
            SetPoint(slot, pPoint->m_frame.position);
        else
            SetAngles(slot, 0.0f, 0.0f);
        break;
    case MODE_ENTITY_NODE:
        if (gcEntity const* const pTarget = dcast<gcEntity const*>(m_lookAtEntity.Get())) {
            mOCS frame;
            pTarget->GetModel().GetSubObjectToWorld(m_nLookAtNode, &frame);
            SetPoint(slot, frame.position);
        } else {
            SetAngles(slot, 0.0f, 0.0f);
        }
        break;
    case MODE_OWN_NODE: {
        mOCS frame;
        // The entity is known to exist, since a slot was found above.
        GetEntity()->GetModel().GetSubObjectToWorld(m_nLookAtNode, &frame);
        mVec3 target = frame.position;
        // The slot takes a point or angles but no direction, so a very distant point stands in for
        // one. From a node at (0, 0, 0) with forward (0, 0, 1) the target is (0, 0, 1000000), and
        // a small distance between the node and the looking part hardly alters the angle.
        target.AddScaled(frame.forward, s_fOwnNodeReach);
        SetPoint(slot, target);
        break;
    }
    // In angle mode the slot keeps what SetAngles last gave it, so there is nothing to refresh.
    default: break;
    }
}

void gcLookAtController::Replicate(gcReplicationVisitor* pVisitor)
{
    gcPartialEntityController::Replicate(pVisitor);
    // The base's group has already been handled; without a slot, this class's group is neither
    // written nor read.
    Slot* const pSlot = GetSlot();
    if (!pSlot)
        return;
    uint32_t const nMode = pVisitor->GetMode();
    bool const bFull = pVisitor->IsForced();
    if (nMode & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* const pStream = pVisitor->BeginWrite(&m_lookAtReplicationGroup, 1);
        // No stream means the group is not written this time, and EndWrite is called only after a
        // BeginWrite that gave one.
        if (!pStream)
            return;
        cOutStream& stream = *pStream;
        // A forced write sends the target even for an inactive controller. Otherwise an inactive
        // one sends a single 0 bit, and the reader then leaves its mode and target unchanged.
        bool const bLook = bFull || IsActive();
        stream.Write(bLook ? 1u : 0u, 1, false);
        if (bLook) {
            // Two bits hold exactly the four modes, 0 to 3. A fifth mode would need a wider field
            // here and in the read below.
            stream.Write(static_cast<unsigned int>(m_nLookAtMode) & 3u, 2, false);
            switch (m_nLookAtMode) {
            case MODE_ENTITY_NODE:
                // Eight signed bits carry -128 to 127, so the default node -1 arrives intact.
                stream.Write(static_cast<int>(m_nLookAtNode), 8, true);
                m_lookAtEntity.Write(stream);
                break;
            case MODE_POINT: m_lookAtTarget.Write(stream); break;
            case MODE_OWN_NODE: stream.Write(static_cast<int>(m_nLookAtNode), 8, true); break;
            default:
                // The angles come from the slot, because the controller has no fields of its own
                // for them. The widths must match those in the read below.
                gcWriteClampedFixed(stream, pSlot->m_target.x, 9, 2, true);
                gcWriteClampedFixed(stream, pSlot->m_target.y, 8, 2, true);
                break;
            }
        }
        pVisitor->EndWrite();
    } else if (nMode & gcReplicationVisitor::MODE_READ) {
        cInStream* const pStream = pVisitor->BeginRead(&m_lookAtReplicationGroup);
        if (!pStream)
            return;
        cInStream& stream = *pStream;
        unsigned int nLook = 0;
        stream.Read(nLook, 1, false);
        if (nLook) {
            unsigned int nLookAtMode = 0;
            stream.Read(nLookAtMode, 2, false);
            // Only the fields of the received mode are replaced below. In the node and handle
            // modes, a handle left from another mode stays but is not used while this mode lasts.
            m_nLookAtMode = static_cast<uint16_t>(nLookAtMode);
            int nNode = 0;
            switch (m_nLookAtMode) {
            case MODE_ENTITY_NODE:
                stream.Read(nNode, 8, true);
                m_nLookAtNode = static_cast<int16_t>(nNode);
                m_lookAtEntity.Read(stream);
                break;
            case MODE_POINT: m_lookAtTarget.Read(stream); break;
            case MODE_OWN_NODE:
                stream.Read(nNode, 8, true);
                m_nLookAtNode = static_cast<int16_t>(nNode);
                break;
            default: {
                float h = 0.0f;
                float p = 0.0f;
                stream.Read(h, 9, 2, true);
                stream.Read(p, 8, 2, true);
                // Goes through SetAngles so that old handles are dropped and the slot stops
                // treating its target as a world point.
                SetAngles(*pSlot, h, p);
                // A restored slot does not turn from its previous pose.
                if (nMode & gcReplicationVisitor::MODE_SAVE_MASK) {
                    pSlot->m_fHeading = h;
                    pSlot->m_fPitch = p;
                }
                break;
            }
            }
        }
        pVisitor->EndRead();
    }
}
