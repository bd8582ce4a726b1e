/*
 * Measures an entity in space for scripts, either as an offset to a target or as its velocity. The
 * distance value resolves its source, then either hands over to MeasureHeight, which compares
 * against the navigation mesh, or builds a world offset from the source node to the target, turns
 * it into the entity's frame if asked and reduces it to one number. References that do not resolve
 * end the work early with 0.0. MeasureHeight may update the navigation position kept in the
 * entity's controller state; the velocity value just projects or measures the vector the entity
 * reports.
 */
#include "values/gcValEntityDistance.h"

#include "actions/gcDoEntityCastRay.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "world/eNavMesh.h"
#include "world/ePoint.h"

#include <algorithm>
#include <cmath>

C_TYPE_DEFINE(gcValEntityDistance, gcValue, .m_nTypeId = 229);
C_TYPE_DEFINE(gcValEntityVelocity, gcValue, .m_nTypeId = 311);

namespace {

using D = gcValEntityDistance;
using V = gcValEntityVelocity;

constexpr gcActionField<D> s_distanceFields[] = {
    gcField<&D::m_source>(),          gcField<&D::m_targetEntity>(),    gcField<&D::m_targetPoint>(),
    gcField<&D::m_nTargetKind>(),     gcField<&D::m_sourceNode>(),      gcField<&D::m_targetNode>(),
    gcField<&D::m_bSquared>(),        gcField<&D::m_nComponent>(),      gcField<&D::m_bRelative>(),
    gcField<&D::m_sourceNodeIndex>(), gcField<&D::m_targetNodeIndex>(),
};
constexpr gcActionField<V> s_velocityFields[] = {gcField<&V::m_entity>(), gcField<&V::m_nSelector>()};

// Takes the z of a unit vector, which is the sine of the pitch. The clamp keeps a rounding excess
// such as 1.0000001 from making asin return NaN.
float PitchOf(float z) { return std::asin(std::clamp(z, -1.0f, 1.0f)) * mRAD_TO_DEG; }

// The current navigation position the entity's controller state keeps:
// only under a current primary controller, and only while its mesh lives.
eNavMeshPos* StoredNavPosition(gcEntity const& entity)
{
    gcEntityControllerCommonState* const pCommon = entity.GetCommonControllerState();
    int const nController = entity.GetCurrentPrimaryController();
    // The controller index must lie in [0, count), the flag must mark the position as known and
    // the mesh reference must still resolve; if one fails, the caller has to search for a mesh
    // itself.
    if (!pCommon || nController < 0 || nController >= entity.GetNumPrimaryControllers() ||
        !(pCommon->m_nFlags & gcEntityControllerCommonState::FLAG_NAV_POSITION_KNOWN) ||
        !pCommon->m_navPosition.m_mesh.Get())
        return nullptr;
    // Points into the controller state rather than to a copy, so what the caller changes through
    // it stays there.
    return &pCommon->m_navPosition;
}

} // namespace

gcActionForm<gcValEntityDistance> const gcValEntityDistance::s_form{7, 7, 7, s_distanceFields};
gcActionForm<gcValEntityVelocity> const gcValEntityVelocity::s_form{1, 1, 1, s_velocityFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<D>("gcValEntityDistance"),
    gcValueClassOf<V>("gcValEntityVelocity"),
};
// Takes the table above, which must stay before it because objects in one file are initialized
// from top to bottom.
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcValEntityDistance::gcValEntityDistance(cBase* pOwner)
    : gcValueT(pOwner), m_source(this), m_targetEntity(this), m_targetPoint(this), m_sourceNodeIndex(this),
      m_targetNodeIndex(this)
{
}

void gcValEntityDistance::GetNodeName(cName* pName, bool bSource) const
{
    *pName = bSource ? gcNodeName(m_sourceNode, m_sourceNodeIndex) : gcNodeName(m_targetNode, m_targetNodeIndex);
}

void gcValEntityDistance::GetNodeText(char* pBuffer, bool bSource) const
{
    if (bSource)
        gcAppendNodeText(pBuffer, m_sourceNode, m_sourceNodeIndex);
    else
        gcAppendNodeText(pBuffer, m_targetNode, m_targetNodeIndex);
}

// The sign is the mesh height minus the entity's height: standing at 12 over a surface at 10 gives
// -2, or 4 when squared. The component and relative settings play no part.
float gcValEntityDistance::MeasureHeight(gcEntity& source) const
{
    // An empty name selects the entity's own frame.
    mVec3 const position = gcNodeFrame(source, cName()).position;
    eNavMeshPos* const pStored = StoredNavPosition(source);
    // The stored position is clamped where it is kept: the controller state
    // takes the surface height too.
    if (pStored && m_sourceNode.IsEmpty()) {
        pStored->m_mesh.Get()->ClampPoint(pStored, true, nullptr);
        float const fHeight = pStored->m_position.z - position.z;
        return m_bSquared ? fHeight * fHeight : fHeight;
    }
    mVec3 from = position;
    if (!m_sourceNode.IsEmpty()) {
        cName node;
        GetNodeName(&node, true);
        from = gcNodeFrame(source, node).position;
    }
    // The mesh is found under the entity, whichever node is measured.
    eNavMeshPos pos;
    pos.m_position = position;
    // The -1.0 is returned as it is even with m_bSquared, where a measured square cannot be
    // negative.
    if (!eNavMesh::ClampToClosest(&pos))
        return -1.0f;
    // The same clamp as the stored position gets, so both paths read the surface height in the
    // same way.
    if (eNavMesh const* const pMesh = pos.m_mesh.Get())
        pMesh->ClampPoint(&pos, true, nullptr);
    // With the entity at 10, its node at 12 and the surface at 9.5, the result is -2.5.
    float const fHeight = pos.m_position.z - from.z;
    return m_bSquared ? fHeight * fHeight : fHeight;
}

float gcValEntityDistance::Evaluate() const
{
    gcEntity* const pSource = m_source.Get(true);
    if (!pSource)
        return 0.0f;
    // Leaves before the target references are touched, since this kind has no target.
    if (m_nTargetKind == HeightOverNavMesh)
        return MeasureHeight(*pSource);

    cName node;
    GetNodeName(&node, true);
    mVec3 const from = gcNodeFrame(*pSource, node).position;
    mVec3 offset;
    switch (m_nTargetKind) {
    case Entity: {
        gcEntity* const pTarget = m_targetEntity.Get(true);
        if (!pTarget)
            return 0.0f;
        // Reusing the variable is fine because the source node's position has already been taken.
        GetNodeName(&node, false);
        offset.Sub(gcNodeFrame(*pTarget, node).position, from);
        break;
    }
    case Point: {
        ePoint const* const pPoint = dcast<ePoint const*>(m_targetPoint.GetObject(true));
        if (!pPoint)
            return 0.0f;
        offset.Sub(pPoint->m_frame.position, from);
        break;
    }
    case EventLocation: {
        gcEventParams const* const pParams = gcEvent::GetCurParams();
        // No current event, or one without a location, gives 0.0.
        if (!pParams || !pParams->m_pLocation)
            return 0.0f;
        offset.Sub(pParams->m_pLocation->position, from);
        break;
    }
    default: return 0.0f;
    }

    if (m_bRelative) {
        // The axes are the entity's own even when the offset starts at a node, unlike
        // gcValEntityDirection, which uses the node's frame.
        mOCS const& frame = gcNodeFrame(*pSource, cName());
        // The three products are computed before Set overwrites the offset. For an entity facing
        // along world x, (3, 0, 0) becomes (0, 3, 0): three units ahead.
        offset.Set(offset.Dot(frame.right), offset.Dot(frame.forward), offset.Dot(frame.up));
    }
    float fAxis = 0.0f;
    // For an offset of (3, 4, 12) Length gives 13 and XY gives 5, or 169 and 25 when squared. The
    // root is taken only when the square is not what was asked for.
    switch (m_nComponent) {
    case X: fAxis = offset.x; break;
    case Y: fAxis = offset.y; break;
    case Z: fAxis = offset.z; break;
    case Length: {
        float const fSquare = offset.Dot(offset);
        return m_bSquared ? fSquare : std::sqrt(fSquare);
    }
    case XY: {
        float const fSquare = offset.x * offset.x + offset.y * offset.y;
        return m_bSquared ? fSquare : std::sqrt(fSquare);
    }
    default: return 0.0f;
    }
    // A single axis keeps its sign, so -3 means behind, left or below in the relative case;
    // squaring gives 9 and drops it.
    return m_bSquared ? fAxis * fAxis : fAxis;
}

void gcValEntityDistance::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_source);
    GetNodeText(pBuffer, true);
    // The longest label, RelativeSquaredDistanceTo, takes 25 characters and the terminator, which
    // fits in 32.
    char label[32] = "";
    gcExpression::AppendTextF(label, m_bSquared ? "%sSquaredDistanceTo" : "%sDistanceTo",
                              m_bRelative ? "Relative" : "");
    // Indexed by gcComponent, so the entries must follow the enumeration; Length has the empty
    // one. The range check below relies on XY being the last.
    static char const* const kAxes[] = {"X", "Y", "Z", "", "XY"};
    // A component outside the table prints as the length: no axis.
    char const* const pAxis = m_nComponent >= X && m_nComponent <= XY ? kAxes[m_nComponent] : "";
    gcExpression::AppendTextF(pBuffer, ".%s%s( ", label, pAxis);
    switch (m_nTargetKind) {
    case Entity:
        gcAppendReferenceText(pBuffer, m_targetEntity);
        GetNodeText(pBuffer, false);
        break;
    case Point: gcAppendReferenceText(pBuffer, m_targetPoint); break;
    case EventLocation: gcExpression::AppendText(pBuffer, "EventLocation"); break;
    case HeightOverNavMesh: gcExpression::AppendText(pBuffer, "HeightOverNavMesh"); break;
    default: break;
    }
    gcExpression::AppendText(pBuffer, " )");
}

float gcValEntityVelocity::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return 0.0f;
    mVec3 v;
    pEntity->GetVelocity(&v);
    mOCS const& frame = gcNodeFrame(*pEntity, cName());
    switch (m_nSelector) {
    case X: return v.x;
    case Y: return v.y;
    case Z: return v.z;
    case Heading: return v.GetH();
    case Pitch: {
        // Normalizes a copy because PitchOf expects a sine: (0, 3, 4) becomes (0, 0.6, 0.8), a
        // pitch of about 53.1.
        mVec3 d = v;
        d.Normalize();
        return PitchOf(d.z);
    }
    // Projections on the entity's axes: moving at (5, 0, 0) while facing along world x gives 0 for
    // RelativeX and 5 for RelativeY.
    case RelativeX: return v.Dot(frame.right);
    case RelativeY: return v.Dot(frame.forward);
    case RelativeZ: return v.Dot(frame.up);
    // For (0, 3, 4) this is 5, while the horizontal speed leaves z out and gives 3.
    case Speed: return std::sqrt(v.Dot(v));
    case HorizontalSpeed: return std::sqrt(v.x * v.x + v.y * v.y);
    default: return 0.0f;
    }
}

void gcValEntityVelocity::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    gcExpression::AppendText(pBuffer, ".???");
}
