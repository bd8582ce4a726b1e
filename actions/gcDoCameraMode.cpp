/*
 * Starts camera states from script actions and stores the settings those actions share. An
 * Evaluate first passes gcStartCameraAction, then resolves its point or entity, and finally asks
 * the camera for a new state; the looks may find the newest state already fits and leave it. The
 * field tables drive storage, copying and reference walks: the mode table serves the shared inner
 * block, and each class's own table is reached through its s_form. Table order is stored order, so
 * reordering entries changes the format.
 */
#include "actions/gcDoCameraMode.h"

#include "camera/gcCamera.h"
#include "entity/gcEntity.h"

#include <cstring>

C_TYPE_DEFINE(gcDoCameraMode, gcAction, .m_nTypeId = 591);
C_TYPE_DEFINE(gcDoCameraLookFromPoint, gcDoCameraMode, .m_nTypeId = 592);
C_TYPE_DEFINE(gcDoCameraFollowEntity, gcDoCameraMode, .m_nTypeId = 593);
C_TYPE_DEFINE(gcDoCameraLookFromEntityNode, gcDoCameraMode, .m_nTypeId = 594);

namespace {

using Mode = gcDoCameraMode;
using LookFromPoint = gcDoCameraLookFromPoint;
using Follow = gcDoCameraFollowEntity;
using LookFromNode = gcDoCameraLookFromEntityNode;

// The mode block's functions ignore the version range of these entries, and CopyMode calls m_pCopy
// without a null test, so each entry here needs a real copy function and is present in every
// block.
constexpr gcActionField<Mode> s_modeFields[] = {
    gcField<&Mode::m_camera>(),
    gcField<&Mode::m_blendTime>(),
    gcField<&Mode::m_bOverride>(),
};
constexpr gcActionField<LookFromPoint> s_pointFields[] = {
    gcField<&LookFromPoint::m_point>(),
    gcField<&LookFromPoint::m_entity>(),
};
// The version 1 entry consumes no bytes. It sets the kind because the default, KindFollow, would
// otherwise remain after reading an old block. Its range ends at 1, so version 2 blocks take the
// kind from the entry after it.
constexpr gcActionField<Follow> s_followFields[] = {
    gcField<&Follow::m_entity>(),
    // Version 1 knew only the avoiding follow.
    {1, 1, [](Follow const&, cWriteBlock&) {},
     [](Follow& action, cReadBlock&) { action.m_nFollowKind = Follow::KindFollowWithAvoidance; }, nullptr, nullptr},
    gcField<&Follow::m_nFollowKind>(2),
};
constexpr gcActionField<LookFromNode> s_nodeFields[] = {
    gcField<&LookFromNode::m_entity>(),
    gcField<&LookFromNode::m_nodeName>(),
    gcField<&LookFromNode::m_bPullBack>(2),
    gcField<&LookFromNode::m_nodeNumber>(3),
};

// The entry of camera-mode class A: its blocks hold the camera-mode block.
template <class A>
constexpr gcActionClass CameraModeClass(char const* pName)
{
    gcActionClass entry = gcActionClassOf<A>(pName);
    // The writer from gcActionClassOf would put only the statement block ahead of the fields,
    // without the camera, blend time and override. This one writes the whole camera-mode block, as
    // Write does.
    entry.m_pWriteAt = [](cBase const& action, cFile& file, unsigned int nVersion) {
        gcWriteCameraMode(static_cast<A const&>(action), file, nVersion);
    };
    return entry;
}

// The handle of the entity, null when there is none or it is no longer
// live.
cHandleT<gcEntity> LiveHandle(gcEntity const* pEntity)
{
    // Callers test m_nHandle against 0 to learn whether there is an entity, so a handle that no
    // longer resolves is replaced by an empty one.
    cHandleT<gcEntity> const handle(pEntity);
    return pEntity && handle.Get() ? handle : cHandleT<gcEntity>();
}

} // namespace

// The forms come before s_classes because its entries copy their version numbers from them.
gcActionForm<LookFromPoint> const gcDoCameraLookFromPoint::s_form{1, 1, 1, s_pointFields};
gcActionForm<Follow> const gcDoCameraFollowEntity::s_form{2, 1, 2, s_followFields};
gcActionForm<LookFromNode> const gcDoCameraLookFromEntityNode::s_form{3, 1, 3, s_nodeFields};

namespace {
gcActionClass const s_classes[] = {
    CameraModeClass<LookFromPoint>("gcDoCameraLookFromPoint"),
    CameraModeClass<Follow>("gcDoCameraFollowEntity"),
    CameraModeClass<LookFromNode>("gcDoCameraLookFromEntityNode"),
};
// The class list keeps pointers to these entries, not copies, so s_classes must have static
// storage.
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcCamera* gcStartCameraAction(gcDesiredCamera const& camera, bool bOverride)
{
    gcCamera* const pCamera = camera.Get(true);
    // The match works both ways: an override action is also turned away by a camera whose
    // alternate control is off.
    return pCamera && pCamera->m_bAlternateControl == bOverride ? pCamera : nullptr;
}

void gcAppendCameraText(char* pBuffer, gcDesiredCamera const& camera)
{
    char text[gcExpression::s_nTextCapacity] = "";
    camera.GetText(text);
    if (std::strlen(text) >= s_nActionArgumentText)
        text[s_nActionArgumentText - 1] = '\0';
    gcExpression::AppendText(pBuffer, text);
}

// ---------------------------------------------------------------------------
// The camera-mode block

void gcDoCameraMode::WriteModeBlock(cFile& file) const
{
    cWriteBlock block(file, s_nModeVersion);
    gcAction::Write(file);
    for (gcActionField<Mode> const& field : s_modeFields)
        field.m_pWrite(*this, block);
}

bool gcDoCameraMode::ReadModeBlock(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nModeVersion, true);
    // The version is tested first, so gcAction::Read never runs on an unknown layout. On failure
    // no mode field has been touched, and the calling Read skips its outer block too.
    if (block.GetVersion() != s_nModeVersion || !gcAction::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    for (gcActionField<Mode> const& field : s_modeFields)
        field.m_pRead(*this, block);
    return true;
}

// Covers only the camera, blend time and override. The statement's flag bits and the class's own
// fields follow from gcActionT's AssignCopy, which gcCameraModeT calls next.
void gcDoCameraMode::CopyMode(gcDoCameraMode const& source)
{
    for (gcActionField<Mode> const& field : s_modeFields)
        field.m_pCopy(*this, source);
}

void gcDoCameraMode::VisitMode(unsigned int nMask, gcVisitor pVisitor, void* pData, unsigned int nFlags)
{
    for (gcActionField<Mode> const& field : s_modeFields)
        if (field.m_pVisit)
            field.m_pVisit(*this, nMask, pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// Look from a point

float gcDoCameraLookFromPoint::Evaluate() const
{
    gcCamera* const pCamera = gcStartCameraAction(m_camera, m_bOverride);
    if (!pCamera)
        return 0.0f;
    ePoint const* const pPoint = m_point.Get(true);
    mVec3 const position = pPoint ? pPoint->m_frame.position : pCamera->m_eyePosition;
    // An entity that is missing or no longer live does not end the action: control falls through
    // to the fixed look below.
    if (cHandleT<gcEntity> const entity = LiveHandle(m_entity.Get(false)); entity.m_nHandle != 0) {
        pCamera->LookFromPointAtEntity(gcBlendTicks(m_blendTime), position, entity);
        return 1.0f;
    }
    mVec3 orientation = pCamera->m_orientation;
    if (pPoint)
        pPoint->m_frame.GetHPR(&orientation.x, &orientation.y, &orientation.z);
    cTimeValue const blendTicks = gcBlendTicks(m_blendTime);
    gcCamera::gcState const& newest = pCamera->GetTopState();
    // Keeps a repeated action from stacking equal states. If the newest blend is 300 ticks, asking
    // for 1 second (600 ticks) changes nothing, while 0.25 seconds (150 ticks) starts a new,
    // faster state. Coordinates are compared exactly, so the slightest difference also starts one.
    bool const bSame = blendTicks >= newest.m_blendTime && newest.m_nMode == gcCamera::ModeLookFromPoint &&
        newest.m_position.x == position.x && newest.m_position.y == position.y && newest.m_position.z == position.z &&
        newest.m_orientation.x == orientation.x && newest.m_orientation.y == orientation.y &&
        newest.m_orientation.z == orientation.z;
    if (!bSame) {
        gcCamera::gcState* const pState =
            pCamera->NewState(gcCamera::ModeLookFromPoint, blendTicks, cHandleT<gcEntity>());
        pState->m_position = position;
        pState->m_orientation = orientation;
    }
    return 1.0f;
}

void gcDoCameraLookFromPoint::GetText(char* pBuffer) const
{
    // The wording depends on the selector alone, so the text stays the same whether or not the
    // entity currently exists.
    bool const bAtEntity = m_entity.m_entity.m_nPrimary != gcDesiredEntityHelper::EntityNone;
    gcAppendCameraText(pBuffer, m_camera);
    AppendText(pBuffer, bAtEntity ? ".LookFromPointAtEntity( " : ".LookFromPoint( ");
    gcAppendReferenceText(pBuffer, m_point);
    if (bAtEntity) {
        AppendText(pBuffer, ", ");
        gcAppendReferenceText(pBuffer, m_entity);
    }
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Follow an entity

float gcDoCameraFollowEntity::Evaluate() const
{
    gcCamera* const pCamera = gcStartCameraAction(m_camera, m_bOverride);
    if (!pCamera)
        return 0.0f;
    cHandleT<gcEntity> const entity = LiveHandle(m_entity.Get(true));
    if (entity.m_nHandle == 0)
        return 0.0f;
    // The blend time is evaluated only for a known kind. An unknown kind starts no state but still
    // returns 1.0.
    switch (m_nFollowKind) {
    case KindFollow: pCamera->Follow(gcBlendTicks(m_blendTime), entity); break;
    case KindFollowWithAvoidance: pCamera->FollowWithAvoidance(gcBlendTicks(m_blendTime), entity); break;
    default: break;
    }
    return 1.0f;
}

void gcDoCameraFollowEntity::GetText(char* pBuffer) const
{
    gcAppendCameraText(pBuffer, m_camera);
    AppendText(pBuffer, ".FollowEntity\?\?\?( ");
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Look from an entity's node

float gcDoCameraLookFromEntityNode::Evaluate() const
{
    gcCamera* const pCamera = gcStartCameraAction(m_camera, m_bOverride);
    if (!pCamera)
        return 0.0f;
    gcEntity* const pEntity = m_entity.Get(true);
    cHandleT<gcEntity> const entity = LiveHandle(pEntity);
    if (entity.m_nHandle == 0)
        return 0.0f;
    cName node = m_nodeName;
    // Name "hand" with number 3.7 becomes "hand3". The test is for a set parameter, not a non-zero
    // result: an empty one would convert to 0 and wrongly turn "hand" into "hand0".
    if (m_nodeNumber.Get())
        node.Set("%s%i", m_nodeName.Get(), gcValueToInt(m_nodeNumber));
    // Evaluated before the handle is checked again, so no script expression runs between that
    // check and the use of pEntity. If the entity has gone, nNode is -1.
    cTimeValue const blendTicks = gcBlendTicks(m_blendTime);
    // The number's expression may have removed the entity.
    int const nNode = entity.Get() ? pEntity->GetModel().GetSubObjectIndex(node, 0) : -1;
    gcCamera::gcState const& newest = pCamera->GetTopState();
    // The node is compared by index, after the name has been resolved on the model. A match
    // returns 1.0 although no state was started.
    if (blendTicks >= newest.m_blendTime && newest.m_nMode == gcCamera::ModeLookFromEntityNode &&
        newest.m_follow.m_entity == entity && newest.m_follow.m_nNode == nNode)
        return 1.0f;
    gcCamera::gcState* const pState = pCamera->NewState(gcCamera::ModeLookFromEntityNode, blendTicks, entity);
    pState->m_bNearPullBack = m_bPullBack;
    pState->m_follow.m_nNode = nNode;
    return 1.0f;
}

void gcDoCameraLookFromEntityNode::GetText(char* pBuffer) const
{
    gcAppendCameraText(pBuffer, m_camera);
    AppendText(pBuffer, ".LookFromEntityNode( ");
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, ", '");
    AppendText(pBuffer, m_nodeName.Get());
    // Shows the number's own expression text rather than its value, so GetText evaluates nothing.
    if (m_nodeNumber.Get())
        gcAppendValueText(pBuffer, m_nodeNumber);
    AppendText(pBuffer, "' )");
}
