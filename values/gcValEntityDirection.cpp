/*
 * Gives one angle in degrees for a node of a source entity, worked out in Evaluate as a chain
 * whose order matters. The node's frame comes first, and the roll returns from it before a target
 * is looked at. Otherwise the target kind yields an offset vector, which is moved by the height or
 * circle adjustment, normalized into a copy, given a new pitch for a lob and turned into the
 * node's frame before the selector reads it. The offset keeps its length because the adjustments
 * and the lob work on real distances.
 */
#include "values/gcValEntityDirection.h"

#include "actions/gcDoEntityCastRay.h"
#include "camera/gcCamera.h"
#include "entity/gcEntity.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "physics/dynamics/eBipedController.h"
#include "physics/dynamics/eSimulatedController.h"
#include "world/ePoint.h"

#include <algorithm>
#include <cmath>

C_TYPE_DEFINE(gcValEntityDirection, gcValue, .m_nTypeId = 240);

namespace {

using V = gcValEntityDirection;

// The order here is that of the stored block, not of the declarations, so a moved entry would
// shift what is read after it. The number on the last two is the first version that holds them: a
// version 9 block ends with m_angle.
constexpr gcActionField<V> s_fields[] = {
    gcField<&V::m_nSelector>(),
    gcField<&V::m_source>(),
    gcField<&V::m_targetEntity>(),
    gcField<&V::m_sourceNode>(),
    gcField<&V::m_targetNode>(),
    gcField<&V::m_targetNodeIndex>(),
    gcField<&V::m_nLead>(),
    gcField<&V::m_speed>(),
    gcField<&V::m_gravityScale>(),
    gcField<&V::m_nTargetKind>(),
    gcField<&V::m_targetPoint>(),
    gcField<&V::m_bRelative>(),
    gcField<&V::m_offset>(),
    gcField<&V::m_bHighArc>(),
    gcField<&V::m_bArcCorrection>(),
    gcField<&V::m_nAdjustment>(),
    gcField<&V::m_angle>(),
    gcField<&V::m_targetCamera>(10),
    gcField<&V::m_sourceNodeIndex>(11),
};

// Degrees back to radians, as the value converts them.
constexpr float kRadians = 0.0174533f;

// Needs a unit vector, whose z is the sine of the pitch: 0.5 gives 30. Rounding can push z
// slightly past 1, where asin would return NaN, hence the clamp.
float PitchOf(mVec3 const& d) { return std::asin(std::clamp(d.z, -1.0f, 1.0f)) * mRAD_TO_DEG; }

// d along the frame's right, forward and up axes.
mVec3 InFrame(mVec3 const& d, mOCS const& frame)
{
    return mVec3(d.Dot(frame.right), d.Dot(frame.forward), d.Dot(frame.up));
}

// Works on its own copy, so the caller's vector keeps its length.
mVec3 Normalized(mVec3 v)
{
    v.Normalize();
    return v;
}

// The gravity direction the entity's physics controller holds; false
// without a simulated or biped controller.
bool GravityDirection(gcEntity const& entity, mVec3* pDirection)
{
    // *pDirection is written only when the result is true; the caller must not read it otherwise.
    ePhysicsController const* const pController = entity.GetModel().GetCurrentPhysicsController();
    if (auto const* const pSimulated = dcast<eSimulatedController const*>(pController))
        *pDirection = pSimulated->m_gravityDirection;
    else if (auto const* const pBiped = dcast<eBipedController const*>(pController))
        *pDirection = pBiped->m_gravityDir;
    else
        return false;
    return true;
}

} // namespace

gcActionForm<gcValEntityDirection> const gcValEntityDirection::s_form{11, 9, 11, s_fields};

namespace {
gcValueClass const s_classes[] = {gcValueClassOf<V>("gcValEntityDirection")};
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcValEntityDirection::gcValEntityDirection(cBase* pOwner)
    : gcValueT(pOwner), m_source(this), m_targetEntity(this), m_targetPoint(this), m_targetCamera(this),
      m_sourceNodeIndex(this), m_targetNodeIndex(this), m_speed(this), m_gravityScale(this), m_offset(this),
      m_angle(this)
{
}

void gcValEntityDirection::GetNodeName(cName const& name, gcDesiredValue const& index, cName* pName) const
{
    *pName = gcNodeName(name, index);
}

void gcValEntityDirection::GetSourceNodeText(char* pBuffer) const
{
    gcAppendNodeText(pBuffer, m_sourceNode, m_sourceNodeIndex);
}

void gcValEntityDirection::GetTargetNodeText(char* pBuffer) const
{
    gcAppendNodeText(pBuffer, m_targetNode, m_targetNodeIndex);
}

float gcValEntityDirection::Evaluate() const
{
    gcEntity* const pSource = m_source.Get(true);
    if (!pSource)
        return 0.0f;
    cName sourceNode;
    GetNodeName(m_sourceNode, m_sourceNodeIndex, &sourceNode);
    mOCS const frame = gcNodeFrame(*pSource, sourceNode);

    // Roll needs no target, so it is answered before an unresolved target could turn the result
    // into 0.0.
    if (m_nSelector == Roll) {
        float const p = PitchOf(frame.forward);
        // Pointing straight up or down the right axis has no z to read.
        if (std::fabs(std::fabs(p) - 90.0f) <= 0.00001f)
            return std::atan2(frame.up.x, frame.right.x) * mRAD_TO_DEG;
        // A right axis dipping by 30 degrees has z -0.5 while up.z is 0.866, and atan2(0.5, 0.866)
        // gives 30. Pitch scales both by its cosine, which cancels out until both reach zero at
        // 90.
        return std::atan2(-frame.right.z, frame.up.z) * mRAD_TO_DEG;
    }

    // An offset in world units from here on, except for Facing, where it is an axis of length 1. A
    // height of 1 added to a level facing axis therefore already gives a pitch of 45.
    mVec3 aim(0.0f, 0.0f, 0.0f);
    // Evaluated once, up front, because both the lead and the lob use it.
    float const fSpeed = m_speed.Evaluate();
    switch (m_nTargetKind) {
    case Facing: aim = frame.forward; break;
    case Entity: {
        gcEntity* const pTarget = m_targetEntity.Get(true);
        if (!pTarget)
            return 0.0f;
        cName targetNode;
        GetNodeName(m_targetNode, m_targetNodeIndex, &targetNode);
        if (m_nLead != 0)
            pSource->GetLeadingVecToEntity(sourceNode, pTarget, targetNode, fSpeed, &aim);
        else
            aim.Sub(gcNodeFrame(*pTarget, targetNode).position, frame.position);
        break;
    }
    case Point: {
        ePoint const* const pPoint = dcast<ePoint const*>(m_targetPoint.GetObject(true));
        if (!pPoint)
            return 0.0f;
        aim.Sub(pPoint->m_frame.position, frame.position);
        break;
    }
    case EventLocation: {
        gcEventParams const* const pParams = gcEvent::GetCurParams();
        // Both the parameters and their location can be absent, and either case gives 0.0.
        if (!pParams || !pParams->m_pLocation)
            return 0.0f;
        aim.Sub(pParams->m_pLocation->position, frame.position);
        break;
    }
    case Camera: {
        gcCamera const* const pCamera = m_targetCamera.Get(true);
        if (!pCamera)
            return 0.0f;
        aim.Sub(pCamera->m_eyePosition, frame.position);
        break;
    }
    default: break;
    }

    if (m_nAdjustment == AddHeight) {
        // Added before normalizing, so it is a real height: 10 units on a level offset of length
        // 10 give a pitch of 45.
        aim.z += m_offset.Evaluate();
    } else if (m_nAdjustment == AroundTarget) {
        // The target entity is needed here for every target kind, even when the aim is a point or
        // a camera and the offset supplies the radius.
        gcEntity* const pTarget = m_targetEntity.Get(true);
        if (!pTarget)
            return 0.0f;
        // An offset that is set wins even when it evaluates to 0, which then moves nothing; only
        // an unset one falls back to the model's radius.
        float const fRadius = m_offset.Get() ? m_offset.Evaluate() : pTarget->GetModel().GetRadius();
        if (fRadius > 0.0f) {
            float const fAngle = m_angle.Evaluate() * kRadians;
            mVec3 const d = Normalized(aim);
            mVec3 side;
            // Side points to the right of the aim and up is square to both. For an aim of (0, 10,
            // 0) they are (1, 0, 0) and (0, 0, 1), so radius 2 at 90 degrees moves the aim to (-2,
            // 10, 0); the negated sine makes positive angles go left.
            side.Cross(d, mVec3(0.0f, 0.0f, 1.0f));
            side.Normalize();
            mVec3 up;
            up.Cross(side, d);
            aim.AddScaled(up, fRadius * std::cos(fAngle));
            aim.AddScaled(side, fRadius * std::sin(-fAngle));
        }
    }

    mVec3 d = Normalized(aim);
    float const fGravityScale = m_gravityScale.Evaluate();
    if (fGravityScale != 0.0f) {
        // The lob is aimed at the adjusted point, rebuilt from the full offset; the normalized
        // copy would put it one unit away.
        mVec3 to = frame.position;
        to.AddScaled(aim, 1.0f);
        float const fLob =
            gcEntity::CalcLobAngle(frame.position, to, fSpeed, fGravityScale, m_bHighArc, m_bArcCorrection);
        // Only the pitch is replaced; the heading towards the aim point stays.
        d.SetHP(d.GetH(), fLob);
    }
    // Comes after the lob, whose angle is computed from world positions.
    if (m_bRelative)
        d = InFrame(d, frame);

    switch (m_nSelector) {
    case Heading: return d.GetH();
    case Pitch: return PitchOf(d);
    case GravityHeading:
    case GravityPitch: {
        // The aim direction is not used here, yet a target that failed to resolve above has
        // already returned 0.0 for these selectors too.
        mVec3 gravity;
        if (!GravityDirection(*pSource, &gravity))
            return m_nSelector == GravityHeading ? 0.0f : -90.0f;
        if (m_bRelative)
            gravity = InFrame(gravity, frame);
        // Gravity is not normalized here, so the pitch relies on the controller holding a unit
        // vector.
        return m_nSelector == GravityHeading ? gravity.GetH() : PitchOf(gravity);
    }
    default: return 0.0f;
    }
}

void gcValEntityDirection::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_source);
    GetSourceNodeText(pBuffer);
    gcExpression::AppendTextF(pBuffer, ".%s%s%s", m_bRelative ? "Relative" : "", "???",
                              m_nTargetKind != Facing ? "To" : "");
    // Facing has no target, so its text ends without the parentheses.
    if (m_nTargetKind == Facing)
        return;
    gcExpression::AppendText(pBuffer, "( ");
    switch (m_nTargetKind) {
    case Entity:
        gcAppendReferenceText(pBuffer, m_targetEntity);
        GetTargetNodeText(pBuffer);
        break;
    case Point: gcAppendReferenceText(pBuffer, m_targetPoint); break;
    case EventLocation: gcExpression::AppendText(pBuffer, "EventLocation"); break;
    case Camera: {
        gcExpression::AppendText(pBuffer, "Camera[ ");
        char text[gcExpression::s_nTextCapacity] = "";
        m_targetCamera.GetText(text);
        gcExpression::AppendText(pBuffer, text);
        gcExpression::AppendText(pBuffer, " ]");
        break;
    }
    default: break;
    }
    gcExpression::AppendText(pBuffer, " )");
}
