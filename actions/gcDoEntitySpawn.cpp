/*
 * Creates an entity from a template, places it at an event location, a point or another entity's
 * node, and can aim and launch it. Evaluate creates the instance and picks the source frame;
 * SpawnFromPos works out the angles, snaps the entity into place, sets its velocity and activates
 * it. An attached spawn skips SpawnFromPos and hangs on its parent instead. When placement fails,
 * Evaluate frees the new instance, so nothing half-made remains. If asked to, it also records the
 * result in a temporary object of the current event frame, or clears that object on failure.
 */
#include "actions/gcDoEntitySpawn.h"

#include "core/cRand.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "math/mOCS.h"
#include "script/gcEvent.h"
#include "world/ePoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

C_TYPE_DEFINE(gcDoEntitySpawn, gcAction, .m_nTypeId = 224);

namespace {

using A = gcDoEntitySpawn;

// The order is that of the stored block. A number marks the first version holding the field, so a
// version 15 block lacks four of them, three of which sit in the middle.
constexpr gcActionField<A> s_fields[] = {
    gcField<&A::m_template>(),        gcField<&A::m_nSourceMode>(),       gcField<&A::m_sourcePoint>(),
    gcField<&A::m_sourceEntity>(),    gcField<&A::m_sourceNode>(),        gcField<&A::m_sourceNodeIndex>(),
    gcField<&A::m_speed>(),           gcField<&A::m_targetEntity>(),      gcField<&A::m_targetNode>(),
    gcField<&A::m_targetNodeIndex>(), gcField<&A::m_maxHeadingChange>(),  gcField<&A::m_maxPitchChange>(),
    gcField<&A::m_bLimitAim>(),       gcField<&A::m_bActivate>(),         gcField<&A::m_bStoreResult>(),
    gcField<&A::m_nResultSlot>(),     gcField<&A::m_headingSpread>(),     gcField<&A::m_pitchSpread>(),
    gcField<&A::m_nLeadTarget>(),     gcField<&A::m_lobGravityFactor>(),  gcField<&A::m_headingOffset>(),
    gcField<&A::m_pitchOffset>(),     gcField<&A::m_rollOffset>(),        gcField<&A::m_nTargetMode>(),
    gcField<&A::m_targetPoint>(),     gcField<&A::m_bHighLob>(),          gcField<&A::m_bAdjustedLob>(),
    gcField<&A::m_controllerSlot>(),  gcField<&A::m_facingHeading>(),     gcField<&A::m_facingPitch>(),
    gcField<&A::m_facingRoll>(17),    gcField<&A::m_absoluteHeading>(17), gcField<&A::m_absolutePitch>(17),
    gcField<&A::m_fadeInTime>(),      gcField<&A::m_forwardOffset>(),     gcField<&A::m_bRaiseByColliderHeight>(16),
};

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

// A heading difference brought into -180 to 180 by one turn at most.
float WrapOnce(float fDegrees)
{
    // One turn suffices for inputs from -540 to 540: 270 becomes -90, and -340 becomes 20. Exactly
    // 180 and -180 stay as they are.
    if (fDegrees > 180.0f)
        return fDegrees - 360.0f;
    if (fDegrees < -180.0f)
        return fDegrees + 360.0f;
    return fDegrees;
}

// A draw of this console's own source as s = 1 - 2u, u in [0, 1).
float SpreadDraw() { return 1.0f - 2.0f * static_cast<float>(static_cast<double>(cIRand()) / 4294967296.0); }

// Stores pEntity (null clears) in temporary object nSlot of the frame; a
// slot outside 0 to 4 names none of them.
void StoreResult(int nSlot, gcEntity* pEntity)
{
    // Outside an event there may be no frame, and then nothing is stored.
    gcEventStackData* const pData = gcEvent::GetCurStackData();
    if (pData && nSlot >= 0 && nSlot < 5)
        pData->m_pTempObjects[nSlot] = pEntity;
}

} // namespace

gcActionForm<gcDoEntitySpawn> const gcDoEntitySpawn::s_form{17, 15, 17, s_fields};

namespace {
gcActionClass const s_classes[] = {gcActionClassOf<A>("gcDoEntitySpawn")};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcDoEntitySpawn::gcDoEntitySpawn(cBase* pOwner)
    : gcActionT(pOwner), m_template(this), m_sourcePoint(this), m_sourceEntity(this), m_speed(this),
      m_targetEntity(this, gcDesiredEntityHelper::EntityNone), m_targetNodeIndex(this), m_maxHeadingChange(this),
      m_maxPitchChange(this), m_sourceNodeIndex(this), m_headingSpread(this), m_pitchSpread(this),
      m_lobGravityFactor(this), m_headingOffset(this), m_pitchOffset(this), m_rollOffset(this), m_targetPoint(this),
      m_controllerSlot(this), m_facingHeading(this), m_facingPitch(this), m_facingRoll(this), m_absoluteHeading(this),
      m_absolutePitch(this), m_fadeInTime(this), m_forwardOffset(this)
{
}

cName gcDoEntitySpawn::GetNode(cName const& name, gcDesiredValue const& index)
{
    // With an index the number is appended to the name: "gun" and 3 give "gun3". An empty name
    // with an index gives "3", which is no longer an empty node name.
    if (!index.Get())
        return name;
    cName node;
    node.Set("%s%i", name.Get(), gcValueToInt(index));
    return node;
}

void gcDoEntitySpawn::AppendNodeText(char* pBuffer, cName const& name, gcDesiredValue const& index)
{
    // Built separately so that the dot is written just when there is a name or an index to follow
    // it.
    char text[gcExpression::s_nTextCapacity] = "";
    gcExpression::AppendText(text, name.Get());
    if (index.Get())
        gcAppendValueText(text, index);
    if (text[0] != '\0')
        gcExpression::AppendTextF(pBuffer, ".%s", text);
}

float gcDoEntitySpawn::Evaluate() const
{
    gcEntityTemplate* const pTemplate = m_template.Get(true);
    if (!pTemplate) {
        // Clearing the slot keeps later actions from taking an object stored there earlier for
        // this spawn's result.
        if (m_bStoreResult)
            StoreResult(m_nResultSlot, nullptr);
        return 0.0f;
    }
    int const nController = m_controllerSlot.Get() ? gcValueToInt(m_controllerSlot) : -1;
    // Only a player's entity hands its owner on, and only to a template
    // that asks for it.
    gcEntity* const pOwnerSource = m_sourceEntity.Get(true);
    // The source entity is consulted whatever the source mode, so a spawn at a point can still
    // inherit a player's owner. -1 is passed when there is none to hand on.
    int nClient = -1;
    if (pOwnerSource && pOwnerSource->GetPlayerIndex() >= 0 &&
        (pTemplate->m_nNetworkFlags & gcEntityTemplate::NETWORK_KEEP_OWNER) != 0)
        nClient = pOwnerSource->GetNetClientId();
    // From here on the instance exists, and a path that doesn't place it has to reach
    // FreeDynamicInstance below.
    gcEntity* const pEntity = pTemplate->CreateDynamicInstance(cGUID(), nController, nClient);
    if (!pEntity) {
        if (m_bStoreResult)
            StoreResult(m_nResultSlot, nullptr);
        return 0.0f;
    }
    pEntity->FadeIn(cTimeValue(gcSecondsToTicks(m_fadeInTime.Evaluate())), true);

    bool bPlaced = false;
    // Points and event locations don't move; this velocity matters just for leading a target.
    mVec3 const still(0.0f, 0.0f, 0.0f);
    switch (m_nSourceMode) {
    case SourceEventLocation: {
        gcEventParams const* const pParams = gcEvent::GetCurParams();
        if (pParams && pParams->m_pLocation)
            bPlaced = SpawnFromPos(pEntity, *pParams->m_pLocation, still);
        break;
    }
    case SourcePoint:
        if (ePoint const* const pPoint = m_sourcePoint.Get(true))
            bPlaced = SpawnFromPos(pEntity, pPoint->m_frame, still);
        break;
    // Speed, target, offsets, facing and spread have no effect in this mode, since they are
    // applied in SpawnFromPos.
    case SourceAttached:
        if (gcEntity* const pSource = m_sourceEntity.Get(true)) {
            pEntity->SetOriginator(pSource);
            pEntity->AttachToParent(pSource, GetNode(m_sourceNode, m_sourceNodeIndex), m_bActivate);
            bPlaced = true;
        }
        break;
    case SourceLaunched: {
        gcEntity* const pSource = m_sourceEntity.Get(true);
        // An inactive source can't launch, although the attached mode accepts one.
        if (!pSource || !pSource->IsActive())
            break;
        cName node = GetNode(m_sourceNode, m_sourceNodeIndex);
        // Without a node of its own the action uses the spawn node named by the new entity's
        // template, looked up in the source's model.
        if (node.IsEmpty())
            if (gcEntityTemplate const* pOwnTemplate = pEntity->GetTemplate().Get())
                node = pOwnTemplate->m_spawnNode;
        eDynamicModel const& model = pSource->GetModel();
        int const nNode = node.IsEmpty() ? -1 : model.GetSubObjectIndex(node, 0);
        // A node that is named but missing fails the spawn, while no name at all goes on with
        // index -1.
        if (!node.IsEmpty() && nNode < 0)
            break;
        mOCS frame;
        model.GetSubObjectToWorld(nNode, &frame);
        // The angles and the forward offset are taken from this frame, so its axes must be
        // perpendicular and of unit length even if the node is scaled.
        frame.Orthonormalize();
        mVec3 velocity;
        pSource->GetVelocity(&velocity);
        bPlaced = SpawnFromPos(pEntity, frame, velocity);
        // Set after placement because a failed launch frees the entity.
        if (bPlaced)
            pEntity->SetOriginator(pSource);
        break;
    }
    default: break;
    }

    if (!bPlaced) {
        // pEntity must not be used after this call.
        gcEntityTemplate::FreeDynamicInstance(pEntity);
        if (m_bStoreResult)
            StoreResult(m_nResultSlot, nullptr);
        return 0.0f;
    }
    if (m_bStoreResult)
        StoreResult(m_nResultSlot, pEntity);
    return 1.0f;
}

// Keeps two frames apart: launch gives the direction of flight, placement the way the entity
// faces. The false returns all come before the entity is moved, so the caller can simply free it.
// The source velocity serves to lead the target and isn't added to the launch velocity.
bool gcDoEntitySpawn::SpawnFromPos(gcEntity* pEntity, mOCS const& frame, mVec3 const& velocity) const
{
    mOCS launch = frame;
    float const speed = m_speed.Evaluate();
    float h = 0.0f;
    float p = 0.0f;
    float r = 0.0f;
    frame.GetHPR(&h, &p, &r);
    // An absolute angle replaces the frame's before aiming, so the limits on heading and pitch
    // change are measured from it.
    if (m_absoluteHeading.Get())
        h = m_absoluteHeading.Evaluate();
    if (m_absolutePitch.Get())
        p = m_absolutePitch.Evaluate();
    mVec3 position = frame.position;
    // The offset follows the source frame's own forward axis, even when absolute angles are given.
    position.AddScaled(frame.forward, m_forwardOffset.Evaluate());
    r += m_rollOffset.Evaluate();

    bool bAim = true;
    mVec3 aim(0.0f, 0.0f, 0.0f);
    switch (m_nTargetMode) {
    case TargetEntity: {
        gcEntity const* const pTarget = m_targetEntity.Get(true);
        if (!pTarget || !pTarget->IsActive())
            return false;
        mOCS node;
        pTarget->GetNodeToWorld(GetNode(m_targetNode, m_targetNodeIndex), false, &node);
        mVec3 target = node.position;
        // The lead is computed from the offset start position and the launch speed, so both must
        // be known by now.
        if (m_nLeadTarget != 0) {
            mVec3 targetVelocity;
            pTarget->GetVelocity(&targetVelocity);
            target = gcEntity::LeadPosition(position, velocity, target, targetVelocity, speed);
        }
        aim.Sub(target, position);
        break;
    }
    case TargetPoint: {
        ePoint const* const pPoint = m_targetPoint.Get(true);
        if (!pPoint)
            return false;
        aim.Sub(pPoint->m_frame.position, position);
        break;
    }
    case TargetEventLocation: {
        gcEventParams const* const pParams = gcEvent::GetCurParams();
        if (!pParams || !pParams->m_pLocation)
            return false;
        aim.Sub(pParams->m_pLocation->position, position);
        break;
    }
    default: bAim = false; break;
    }

    if (bAim) {
        mVec3 direction = aim;
        direction.Normalize();
        // Heading 0 points along +y and grows toward -x: a direction of (-1, 0) gives 90 degrees.
        float ha = std::atan2(-direction.x, direction.y) * kDegrees;
        // Keeps the heading above -180. Straight behind, x is 0 and atan2 of -0 and -1 gives -180,
        // which becomes 180.
        if (ha <= -180.0f)
            ha += 360.0f;
        // Rounding in Normalize can push z slightly past 1, where asin would return NaN.
        float pa = std::asin(std::clamp(direction.z, -1.0f, 1.0f)) * kDegrees;
        float const lob = m_lobGravityFactor.Evaluate();
        // A factor of 0 means a straight shot. Otherwise the lob angle replaces the pitch and the
        // heading stays.
        if (lob != 0.0f) {
            mVec3 to = position;
            to.AddScaled(aim, 1.0f);
            pa = gcEntity::CalcLobAngle(position, to, speed, lob, m_bHighLob, m_bAdjustedLob);
        }
        // The wrap picks the shorter turn: from heading 170 to -170 the difference of -340 becomes
        // 20. The offsets are part of the differences and so count toward the limits.
        float const dh = WrapOnce(ha + m_headingOffset.Evaluate() - h);
        float const dp = pa - p + m_pitchOffset.Evaluate();
        float const mh = m_maxHeadingChange.Evaluate();
        float const mp = m_maxPitchChange.Evaluate();
        // With limits of 30 and a needed turn of 50, the spawn fails if m_bLimitAim is set;
        // otherwise it turns 30 and launches off target. std::clamp needs limits of zero or more.
        if (m_bLimitAim && (std::fabs(dh) > mh || std::fabs(dp) > mp))
            return false;
        h += std::clamp(dh, -mh, mh);
        p += std::clamp(dp, -mp, mp);
    } else {
        // Without a target the offsets apply in full and the maximum changes are not consulted.
        h += WrapOnce(m_headingOffset.Evaluate());
        p += m_pitchOffset.Evaluate();
    }
    launch.SetHPR(h, p, r);
    launch.position = position;

    mOCS placement = launch;
    // Each facing angle overrides its launch angle for the entity's orientation alone; the flight
    // direction is unaffected.
    placement.SetHPR(m_facingHeading.Get() ? m_facingHeading.Evaluate() : h,
                     m_facingPitch.Get() ? m_facingPitch.Evaluate() : p,
                     m_facingRoll.Get() ? m_facingRoll.Evaluate() : r);
    // Raises the placed entity but not the start position used for aiming above.
    if (m_bRaiseByColliderHeight)
        placement.position.z += pEntity->GetModel().GetColliderHeight();
    pEntity->SnapTo(placement, false);

    // Both draws always, heading first: the spread is this console's own.
    float const sHeading = SpreadDraw();
    float const sPitch = SpreadDraw();
    // A draw of 0.5 with a spread of 10 turns the heading by 5 degrees. The spread comes after the
    // limits and the placement, so it can exceed the maximum change and doesn't alter how the
    // entity faces.
    h += sHeading * m_headingSpread.Evaluate();
    p += sPitch * m_pitchSpread.Evaluate();
    launch.SetHP(h, p);
    // An entity without common state is still placed and activated, just without a velocity.
    if (gcEntityControllerCommonState* const pCommon = pEntity->GetCommonControllerState()) {
        pCommon->m_velocity = launch.forward;
        pCommon->m_velocity.Scale(speed);
    }
    // Comes last so that the entity already has its place and velocity when it becomes active.
    pEntity->Activate(m_bActivate);
    return true;
}

void gcDoEntitySpawn::GetText(char* pBuffer) const
{
    if (m_bStoreResult)
        AppendText(pBuffer, "??? = ");
    AppendText(pBuffer, "SpawnEntity( ");
    gcAppendReferenceText(pBuffer, m_template);
    if (m_controllerSlot.Get()) {
        AppendText(pBuffer, "[Controller slot ");
        gcAppendValueText(pBuffer, m_controllerSlot);
        AppendText(pBuffer, "]");
    }
    AppendText(pBuffer, " ");
    // A speed expression turns "at" into "from" for points and event locations; the entity modes
    // choose their own word.
    char const* const pHow = m_speed.Get() ? "from" : "at";
    switch (m_nSourceMode) {
    case SourceEventLocation: AppendTextF(pBuffer, "%s EventLocation", pHow); break;
    case SourcePoint:
        AppendTextF(pBuffer, "%s ", pHow);
        gcAppendReferenceText(pBuffer, m_sourcePoint);
        break;
    case SourceAttached:
    case SourceLaunched:
        AppendText(pBuffer, m_nSourceMode == SourceAttached ? "on " : "from ");
        gcAppendReferenceText(pBuffer, m_sourceEntity);
        AppendNodeText(pBuffer, m_sourceNode, m_sourceNodeIndex);
        break;
    default: break;
    }
    if (m_nTargetMode != TargetNone) {
        AppendText(pBuffer, " to ");
        if (m_nTargetMode == TargetEntity) {
            if (m_targetEntity.m_entity.m_nPrimary != gcDesiredEntityHelper::EntityNone) {
                gcAppendReferenceText(pBuffer, m_targetEntity);
                AppendNodeText(pBuffer, m_targetNode, m_targetNodeIndex);
            } else
                AppendText(pBuffer, "<none>");
        } else if (m_nTargetMode == TargetPoint)
            gcAppendReferenceText(pBuffer, m_targetPoint);
        else if (m_nTargetMode == TargetEventLocation)
            AppendText(pBuffer, "EventLocation");
    }
    if (m_fadeInTime.Get()) {
        AppendText(pBuffer, ", over ");
        gcAppendValueText(pBuffer, m_fadeInTime);
        AppendText(pBuffer, " seconds");
    }
    AppendText(pBuffer, " )");
}
