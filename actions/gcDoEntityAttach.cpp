/*
 * Runs four script actions that attach, move, straighten or scale an entity, and writes their
 * descriptive text. Each Evaluate resolves its entity reference first; attaching, resetting and
 * scaling go through ControlledEntity and give up with 0.0 when another console controls the
 * entity, while the move resolves it directly because it may forward a gcMsgEntityMoveTo instead.
 * The move builds one target frame in stages: base frame by mode, offset angles, offsets and
 * raises, final angles, then a lerp or a snap. The stages overwrite the axes of the same frame, so
 * their order matters. The field tables tie the members to their places in a saved block and feed
 * the s_form objects.
 */
#include "actions/gcDoEntityAttach.h"

#include "camera/gcCamera.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "math/mOCS.h"
#include "net/messages/gcMsgEntityMoveTo.h"
#include "script/gcEvent.h"
#include "world/ePoint.h"

#include <algorithm>

C_TYPE_DEFINE(gcDoEntityAttach, gcAction, .m_nTypeId = 342);
C_TYPE_DEFINE(gcDoEntityMoveToPoint, gcAction, .m_nTypeId = 220);
C_TYPE_DEFINE(gcDoEntityResetOrientation, gcAction, .m_nTypeId = 619);
C_TYPE_DEFINE(gcDoEntitySetScale, gcAction, .m_nTypeId = 205);

namespace {

using Attach = gcDoEntityAttach;
using Move = gcDoEntityMoveToPoint;
using Reset = gcDoEntityResetOrientation;
using Scale = gcDoEntitySetScale;

// Row order is the order of the values in the block, so moving or inserting a row changes how
// existing blocks are read.
constexpr gcActionField<Attach> s_attachFields[] = {
    gcField<&Attach::m_nOperation>(), gcField<&Attach::m_entity>(),    gcField<&Attach::m_parent>(),
    gcField<&Attach::m_node>(),       gcField<&Attach::m_nodeIndex>(), gcField<&Attach::m_speed>(),
};
// A number after a field is the first block version that holds it. The flags have two rows side by
// side, one for version 5 alone and one from 6 on, so a block of either kind supplies them once
// and at the same place.
constexpr gcActionField<Move> s_moveFields[] = {
    gcField<&Move::m_entity>(),
    gcField<&Move::m_point>(),
    gcField<&Move::m_targetEntity>(),
    gcField<&Move::m_time>(),
    gcField<&Move::m_offsetHeading>(),
    gcField<&Move::m_offsetPitch>(),
    gcField<&Move::m_rightOffset>(),
    gcField<&Move::m_forwardOffset>(),
    gcField<&Move::m_upOffset>(),
    gcField<&Move::m_nMode>(),
    // Version 5 has no offset-frame source: keeping the entity's own
    // orientation meant its own offset frame too.
    {5, 5, [](Move const& action, cWriteBlock& block) { block.Write(action.m_nFlags); },
     [](Move& action, cReadBlock& block) {
         block.Read(action.m_nFlags);
         // Without this bit m_nOffsetSource is left as it is, which is SourceTarget on a newly
         // built action.
         if (action.m_nFlags & Move::s_nKeepOrientation)
             action.m_nOffsetSource = Move::SourceOwn;
     },
     nullptr, nullptr},
    gcField<&Move::m_nFlags>(6),
    gcField<&Move::m_node>(),
    gcField<&Move::m_nodeIndex>(),
    gcField<&Move::m_bNetwork>(),
    gcField<&Move::m_nOffsetSource>(6),
    gcField<&Move::m_nFinalSource>(6),
    gcField<&Move::m_offsetRoll>(6),
    gcField<&Move::m_finalHeading>(6),
    gcField<&Move::m_finalPitch>(6),
    gcField<&Move::m_finalRoll>(6),
    gcField<&Move::m_camera>(7),
};
constexpr gcActionField<Reset> s_resetFields[] = {gcField<&Reset::m_entity>()};
constexpr gcActionField<Scale> s_scaleFields[] = {
    gcField<&Scale::m_entity>(),
    gcField<&Scale::m_scale>(),
    gcField<&Scale::m_nAxes>(),
};

// The entity the reference gives when this console controls it.
gcEntity* ControlledEntity(gcDesiredEntity const& reference)
{
    gcEntity* const pEntity = reference.Get(true);
    // An entity that exists but is controlled elsewhere comes back as null too, so callers cannot
    // tell the two cases apart and answer 0.0 for both.
    return pEntity && pEntity->IsLocallyControlled() ? pEntity : nullptr;
}

// Heading, pitch and roll held as separate numbers, so that single angles can be replaced before a
// basis is built from them again.
struct HPR {
    float h = 0.0f, p = 0.0f, r = 0.0f;

    static HPR Of(mBasis const& basis)
    {
        HPR angles;
        basis.GetHPR(&angles.h, &angles.p, &angles.r);
        return angles;
    }
    // Each set parameter replaces its angle.
    void Override(gcDesiredValue const& heading, gcDesiredValue const& pitch, gcDesiredValue const& roll)
    {
        // The test is whether the parameter is set, not its value: an unset heading keeps the
        // angle, while one that evaluates to 0.0 turns it to zero.
        if (heading.Get())
            h = heading.Evaluate();
        if (pitch.Get())
            p = pitch.Evaluate();
        if (roll.Get())
            r = roll.Evaluate();
    }
};

} // namespace

gcActionForm<Attach> const gcDoEntityAttach::s_form{5, 5, 5, s_attachFields};
// The lower bound of 5 is what brings the version 5 row of s_moveFields into use.
gcActionForm<Move> const gcDoEntityMoveToPoint::s_form{7, 5, 7, s_moveFields};
gcActionForm<Reset> const gcDoEntityResetOrientation::s_form{1, 1, 1, s_resetFields};
gcActionForm<Scale> const gcDoEntitySetScale::s_form{4, 4, 4, s_scaleFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Attach>("gcDoEntityAttach"),
    gcActionClassOf<Move>("gcDoEntityMoveToPoint"),
    gcActionClassOf<Reset>("gcDoEntityResetOrientation"),
    gcActionClassOf<Scale>("gcDoEntitySetScale"),
};
// Nothing refers to this object by name; it exists so that its constructor receives s_classes
// during static initialisation.
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Attaching

float gcDoEntityAttach::Evaluate() const
{
    gcEntity* const pEntity = ControlledEntity(m_entity);
    if (!pEntity)
        return 0.0f;
    if (m_nOperation == OperationAttach) {
        gcEntity* const pParent = m_parent.Get(true);
        // A parent that does not resolve still counts as done: nothing is attached, yet the answer
        // is 1.0.
        if (!pParent)
            return 1.0f;
        cName node = gcNodeName(m_node, m_nodeIndex);
        // An entity whose template does not resolve has no default node:
        // the parent model's origin.
        if (node.IsEmpty())
            if (gcEntityTemplate const* const pTemplate = pEntity->GetTemplate().Get())
                node = pTemplate->m_attachNode;
        // The cast to a signed 16-bit value turns an index of 0xFFFF into -1, the same number that
        // is passed when there is no node name.
        int const nNode = node.IsEmpty() ? -1 : static_cast<int16_t>(pParent->GetModel().GetSubObjectIndex(node, 0));
        pEntity->AttachToParent(pParent, nNode, false);
    } else if (m_nOperation == OperationDetach) {
        float const fSpeed = m_speed.Evaluate();
        if (fSpeed != 0.0f)
            if (gcEntityControllerCommonState* const pState = pEntity->GetCommonControllerState()) {
                // The forward axis is read before Detach, while the entity still hangs on its
                // parent, so the launch follows the attached orientation. The old velocity is
                // replaced, not added to: forward (0, 1, 0) with speed 5 gives (0, 5, 0), and a
                // negative speed launches backwards.
                pState->m_velocity = pEntity->GetModel().GetLocalToWorld().forward;
                pState->m_velocity.Scale(fSpeed);
            }
        // Reached with a zero speed or without a common state as well; then the velocity is left
        // alone.
        pEntity->Detach(false, false);
    }
    return 1.0f;
}

void gcDoEntityAttach::GetText(char* pBuffer) const
{
    // Leaving here for an unknown operation keeps the shared closing bracket at the end from being
    // written without an opening one.
    if (m_nOperation != OperationAttach && m_nOperation != OperationDetach)
        return;
    gcAppendReferenceText(pBuffer, m_entity);
    if (m_nOperation == OperationAttach) {
        AppendText(pBuffer, ".AttachTo( ");
        gcAppendReferenceText(pBuffer, m_parent);
        gcAppendNodeText(pBuffer, m_node, m_nodeIndex);
    } else {
        // No space follows the bracket because both endings bring their own: the text becomes
        // ".Detach( )" or ".Detach( speed=" with the value and " )".
        AppendText(pBuffer, ".Detach(");
        if (m_speed.Get()) {
            AppendText(pBuffer, " speed=");
            gcAppendValueText(pBuffer, m_speed);
        }
    }
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Moving

gcDoEntityMoveToPoint::gcDoEntityMoveToPoint(cBase* pOwner)
    : gcActionT(pOwner), m_time(this), m_offsetHeading(this), m_offsetPitch(this), m_offsetRoll(this),
      m_rightOffset(this), m_forwardOffset(this), m_upOffset(this), m_finalHeading(this), m_finalPitch(this),
      m_finalRoll(this), m_nodeIndex(this)
{
}

// Answers 1.0 once a target frame is found, even if the entity is then neither moved nor
// forwarded, as when another console controls it and m_bNetwork is off. The result therefore does
// not prove that a move took place.
float gcDoEntityMoveToPoint::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity || pEntity->GetParent())
        return 0.0f;
    bool const bTimed = (m_nFlags & s_nTimed) != 0;
    int const nTicks = gcSecondsToTicks(m_time.Evaluate());
    // The fixed-frame bit counts in the entity-node mode alone. It makes a timed move take the
    // node's frame once, now, and go through the offset stages below instead of following the
    // target.
    bool const bFixed = m_nMode == ModeEntityNode && (m_nFlags & s_nFixedFrame);
    bool const bKeepOrientation = (m_nFlags & s_nKeepOrientation) != 0;
    eDynamicModel const& model = pEntity->GetModel();
    // Taken before any change, since both the offset frame and the final orientation may need the
    // entity's present angles.
    HPR const own = HPR::Of(model.GetLocalToWorld());

    mOCS target = mOCS::Identity();
    switch (m_nMode) {
    case ModePoint: {
        ePoint const* const pPoint = m_point.Get(true);
        if (!pPoint)
            return 0.0f;
        target = pPoint->m_frame;
        break;
    }
    case ModeEntityNode: {
        gcEntity* const pTarget = m_targetEntity.Get(true);
        if (!pTarget)
            return 0.0f;
        int nNode = -1;
        // With an empty name the node index is not consulted, and nNode stays -1 for the target's
        // own origin.
        if (m_node.IsEmpty()) {
            target = pTarget->GetModel().GetLocalToWorld();
        } else {
            nNode = static_cast<int16_t>(pTarget->GetModel().GetSubObjectIndex(gcNodeName(m_node, m_nodeIndex), 0));
            pTarget->GetModel().GetSubObjectToWorld(nNode, &target);
        }
        // This branch returns before the offset and final-angle stages, so offsets, angle
        // overrides and the raise bits have no effect on a following move; only the
        // keep-orientation choice is passed on.
        if (bTimed && !bFixed) {
            // Follows the target's node while the time runs.
            if (pEntity->IsLocallyControlled()) {
                pEntity->LerpTo(pTarget, static_cast<short>(nNode), nTicks, bKeepOrientation);
            } else if (m_bNetwork) {
                gcMsgEntityMoveTo message;
                message.m_nKind = gcMsgEntityMoveTo::s_nKindLerp;
                message.m_entity = cHandleT<gcEntity>(pEntity);
                message.m_target = cHandleT<gcEntity>(pTarget);
                // The message names the target and node rather than a frame, so the receiver has
                // what it needs to follow a target that keeps moving.
                message.m_nNode = nNode;
                message.m_duration = nTicks;
                message.m_bFlag = bKeepOrientation;
                pEntity->Deliver(message, 0);
            }
            return 1.0f;
        }
        break;
    }
    case ModeEventLocation: {
        // A location exists only while an event that carries one is current; run outside such an
        // event, the action answers 0.0.
        gcEventParams const* const pParams = gcEvent::GetCurParams();
        if (!pParams || !pParams->m_pLocation)
            return 0.0f;
        target = *pParams->m_pLocation;
        break;
    }
    case ModeCamera: {
        gcCamera const* const pCamera = m_camera.Get(true);
        if (!pCamera)
            return 0.0f;
        target.position = pCamera->m_eyePosition;
        target.SetHPR(pCamera->m_orientation.x, pCamera->m_orientation.y, pCamera->m_orientation.z);
        break;
    }
    default: return 0.0f;
    }

    // The offset frame.
    HPR const targetAngles = HPR::Of(target);
    // targetAngles stays untouched by the overrides, which go into this copy. With a target
    // heading of 90 and an offset heading of 45, the offset frame has 45 while SourceTarget below
    // still yields 90.
    HPR offset = m_nOffsetSource == SourceOwn ? own : targetAngles;
    offset.Override(m_offsetHeading, m_offsetPitch, m_offsetRoll);
    // Replaces the axes but keeps the position, so the distances below run along the offset frame
    // and not along the axes the target came with.
    target.SetHPR(offset.h, offset.p, offset.r);
    struct Offset {
        gcDesiredValue const& distance;
        mVec3 const& axis;
    };
    // The loop changes the position alone, so the axes it refers to stay fixed and the order of
    // the three does not matter. With world-aligned axes, right 1 and forward 2 take (10, 0, 0) to
    // (11, 2, 0).
    for (Offset const offsetAlong :
         {Offset{m_rightOffset, target.right}, Offset{m_forwardOffset, target.forward}, Offset{m_upOffset, target.up}})
        if (offsetAlong.distance.Get())
            target.position.AddScaled(offsetAlong.axis, offsetAlong.distance.Evaluate());
    // Uses the up axis of the offset frame, so it must come before the final SetHPR. This bit and
    // the next are independent; with both set the collider height is added twice, once along each
    // direction.
    if (m_nFlags & s_nRaiseUp)
        target.position.AddScaled(target.up, model.GetColliderHeight());
    if (m_nFlags & s_nRaiseWorld)
        target.position.z += model.GetColliderHeight();

    // The final orientation.
    HPR final = own;
    if (!bKeepOrientation) {
        // The offset angles already include their overrides, so the default source turns the
        // entity to the offset frame unless a final angle is set. Keeping the orientation skips
        // this block and with it the final overrides.
        final = m_nFinalSource == SourceOwn ? own : m_nFinalSource == SourceTarget ? targetAngles : offset;
        final.Override(m_finalHeading, m_finalPitch, m_finalRoll);
    }
    target.SetHPR(final.h, final.p, final.r);

    if (bTimed) {
        // A timed move to a frame is never forwarded.
        gcEntityControllerCommonState* const pState = pEntity->GetCommonControllerState();
        if (pEntity->IsLocallyControlled() && pState) {
            // Clears what an earlier lerp left behind. A leftover entity bit would compete with
            // the new frame, and a leftover position-only bit would survive a move that should
            // also turn the entity.
            pState->m_nFlags &= ~(gcEntityControllerCommonState::FLAG_LERP_TO_ENTITY |
                                  gcEntityControllerCommonState::FLAG_LERP_POSITION_ONLY |
                                  gcEntityControllerCommonState::FLAG_LERP_TO_FRAME);
            pState->m_lerpTarget = cHandle();
            pState->m_nLerpNode = -1;
            pState->m_lerpBasis = target;
            pState->m_lerpPosition = target.position;
            pState->m_nLerpTimeLeft = nTicks;
            pState->m_nFlags |= gcEntityControllerCommonState::FLAG_LERP_TO_FRAME;
            if (bKeepOrientation)
                pState->m_nFlags |= gcEntityControllerCommonState::FLAG_LERP_POSITION_ONLY;
        }
        return 1.0f;
    }
    if (pEntity->IsLocallyControlled()) {
        pEntity->SnapTo(target, true);
    } else if (m_bNetwork) {
        gcMsgEntityMoveTo message;
        message.m_nKind = gcMsgEntityMoveTo::s_nKindSnap;
        message.m_entity = cHandleT<gcEntity>(pEntity);
        // A forwarded snap carries the finished frame, offsets and angles included, so the
        // receiver need not resolve the target again.
        message.m_frame = target;
        pEntity->Deliver(message, 0);
    }
    return 1.0f;
}

void gcDoEntityMoveToPoint::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    bool const bTimed = (m_nFlags & s_nTimed) != 0;
    // The prefixes join with the mode's text, for example ".NetLerpToPoint( " or ".SnapToCamera(
    // ".
    AppendTextF(pBuffer, ".%s%s", m_bNetwork ? "Net" : "", bTimed ? "Lerp" : "Snap");
    switch (m_nMode) {
    case ModePoint:
        AppendText(pBuffer, "ToPoint( ");
        gcAppendReferenceText(pBuffer, m_point);
        AppendText(pBuffer, " )");
        break;
    case ModeEntityNode:
        AppendText(pBuffer, "ToEntityNode( ");
        gcAppendReferenceText(pBuffer, m_targetEntity);
        gcAppendNodeText(pBuffer, m_node, m_nodeIndex);
        AppendText(pBuffer, " )");
        break;
    case ModeEventLocation: AppendText(pBuffer, "ToEventLocation"); break;
    case ModeCamera: {
        AppendText(pBuffer, "ToCamera( ");
        char camera[gcExpression::s_nTextCapacity] = "";
        m_camera.GetText(camera);
        // The camera text is built in a full-size buffer and cut to s_nActionArgumentText - 1
        // characters before it is appended. The write stays inside the buffer as long as that
        // constant is not above s_nTextCapacity.
        camera[s_nActionArgumentText - 1] = '\0';
        AppendText(pBuffer, camera);
        AppendText(pBuffer, " )");
        break;
    }
    default: break;
    }
    if (bTimed) {
        AppendText(pBuffer, " over ");
        gcAppendValueText(pBuffer, m_time);
        AppendText(pBuffer, " seconds");
    }
}

// ---------------------------------------------------------------------------
// Orientation and scale

float gcDoEntityResetOrientation::Evaluate() const
{
    gcEntity* const pEntity = ControlledEntity(m_entity);
    if (!pEntity)
        return 0.0f;
    mOCS frame = mOCS::Identity();
    // Only the position is carried over; the identity axes then drop the entity's heading, pitch
    // and roll.
    frame.position = pEntity->GetModel().GetLocalToWorld().position;
    pEntity->SnapTo(frame, true);
    return 1.0f;
}

void gcDoEntityResetOrientation::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, ".ResetOrientation( )");
}

uint8_t gcDoEntitySetScale::AxisBits(int32_t nAxes)
{
    constexpr uint8_t X = eGeom::FLAG_SCALE_X, Y = eGeom::FLAG_SCALE_Y, Z = eGeom::FLAG_SCALE_Z;
    // Indexed by the axis code: code 5 gives Y and Z, 0x40 | 0x80 = 0xC0. A code outside 0 to 6,
    // such as -1 or 7, falls back to the three axes together.
    constexpr uint8_t s_bits[] = {X | Y | Z, X, Y, Z, X | Y, Y | Z, X | Z};
    return nAxes >= 0 && nAxes < static_cast<int32_t>(std::size(s_bits)) ? s_bits[nAxes] : X | Y | Z;
}

float gcDoEntitySetScale::Evaluate() const
{
    gcEntity* const pEntity = ControlledEntity(m_entity);
    if (!pEntity)
        return 0.0f;
    eDynamicModel& model = pEntity->GetModel();
    // A zero or negative scale is raised to s_fMinScale, so the model does not collapse to nothing
    // or turn inside out.
    model.m_fScale = std::max(m_scale.Evaluate(), s_fMinScale);
    constexpr uint8_t nAxisBits = eGeom::FLAG_SCALE_X | eGeom::FLAG_SCALE_Y | eGeom::FLAG_SCALE_Z;
    // The old axis bits go first, and the other flags of the byte are kept: 0x61 with axis code 3
    // becomes 0x01 | 0x80 = 0x81.
    model.m_nGeomFlags = static_cast<uint8_t>((model.m_nGeomFlags & ~nAxisBits) | AxisBits(m_nAxes));
    return 1.0f;
}

void gcDoEntitySetScale::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, ".SetScale\?\?\?( ");
    gcAppendValueText(pBuffer, m_scale);
    AppendText(pBuffer, " )");
}
