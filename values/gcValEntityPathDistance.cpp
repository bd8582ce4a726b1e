/*
 * Turns followed paths and navigation meshes into numbers for scripts: a distance, a place on a
 * path or a direction. The two path values start from FindFollowed, which goes from the entity to
 * its controller state and on to the live path. The mesh value needs no path: it settles a start
 * and a destination on the mesh and takes the heading of the route FindPath finds between them. It
 * also has effects, since evaluating it can write an event temporary, send a message or store mesh
 * positions in controller states.
 */
#include "values/gcValEntityPathDistance.h"

#include "actions/gcDoEntityCastRay.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcStationaryController.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "game/gcStateMessages.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "world/eNavMesh.h"
#include "world/ePath.h"
#include "world/ePoint.h"

#include <algorithm>
#include <cmath>

C_TYPE_DEFINE(gcValEntityPathDistance, gcValue, .m_nTypeId = 227);
C_TYPE_DEFINE(gcValEntityPathDirection, gcValue, .m_nTypeId = 164);
C_TYPE_DEFINE(gcValNavMeshDirection, gcValue, .m_nTypeId = 250);

namespace {

using PD = gcValEntityPathDistance;
using PH = gcValEntityPathDirection;
using N = gcValNavMeshDirection;
using cs = gcEntityControllerCommonState;

// m_nReserved has to stay in both path tables: it has its place in the stored order, and without
// it the fields after it would be read from the wrong spot.
constexpr gcActionField<PD> s_distanceFields[] = {
    gcField<&PD::m_entity>(), gcField<&PD::m_nReserved>(), gcField<&PD::m_nMeasure>(),
    gcField<&PD::m_nPoint>(), gcField<&PD::m_parameter>(),
};
constexpr gcActionField<PH> s_directionFields[] = {
    gcField<&PH::m_entity>(),
    gcField<&PH::m_nDirection>(),
    gcField<&PH::m_nReserved>(),
    gcField<&PH::m_nPoint>(),
};
constexpr gcActionField<N> s_navFields[] = {
    gcField<&N::m_mover>(),    gcField<&N::m_pTarget>(),    gcField<&N::m_nLookAheadSteps>(),
    gcField<&N::m_nOptions>(), gcField<&N::m_targetNode>(), gcField<&N::m_nTempIndex>(),
};

// The look-ahead steps and width of the path values' search toward the
// stored destination.
constexpr int kPathSearchSteps = 5;
constexpr float kPathSearchWidth = 0.25f;
// The height the dropped targets fall from onto the start's mesh.
constexpr float kDropHeight = 10000.0f;

// The path an entity follows: its controller state and the live path.
struct Followed {
    // FindFollowed fills these from the top and stops at the first missing link, so they are
    // usable together only after it has returned true. Nothing here is owned.
    gcEntity* pEntity = nullptr;
    cs* pCommon = nullptr;
    ePath const* pPath = nullptr;
};

// The entity's controller state under a current primary controller; null
// without either.
cs* PrimaryCommonState(gcEntity const& entity)
{
    return entity.GetCurrentController() ? entity.GetCommonControllerState() : nullptr;
}

// False without an entity, a loaded map, a current primary controller and
// its state, or a live path.
bool FindFollowed(gcDesiredEntity const& reference, Followed* pOut)
{
    pOut->pEntity = reference.Get(true);
    if (!pOut->pEntity || !gcMap::Get())
        return false;
    pOut->pCommon = PrimaryCommonState(*pOut->pEntity);
    if (!pOut->pCommon)
        return false;
    pOut->pPath = pOut->pCommon->m_pathFollower.m_path.Get();
    return pOut->pPath != nullptr;
}

mVec3 PositionOf(gcEntity& entity) { return gcNodeFrame(entity, cName()).position; }

// Rounding can leave the z of a unit vector slightly above 1, where asin returns NaN; the clamp
// prevents that. A z of 0.5 gives 30 degrees.
float PitchOf(float z) { return std::asin(std::clamp(z, -1.0f, 1.0f)) * mRAD_TO_DEG; }

// Whether the state holds a current navigation position that counts.
bool HasNavPosition(cs const* pCommon) { return pCommon && (pCommon->m_nFlags & cs::FLAG_NAV_POSITION_KNOWN); }

// Appends a typed reference: its desired type's short name (empty when it
// has none) and the reference's text.
void AppendTargetText(char* pBuffer, gcDesiredObject const& reference)
{
    cType const* const pType = reference.GetDesiredType();
    char const* const pName = pType && pType->GetShortName() ? pType->GetShortName() : "";
    gcExpression::AppendTextF(pBuffer, "%s( ", pName);
    gcAppendReferenceText(pBuffer, reference);
    gcExpression::AppendText(pBuffer, " )");
}

} // namespace

gcActionForm<gcValEntityPathDistance> const gcValEntityPathDistance::s_form{1, 1, 1, s_distanceFields};
gcActionForm<gcValEntityPathDirection> const gcValEntityPathDirection::s_form{2, 2, 2, s_directionFields};
gcActionForm<gcValNavMeshDirection> const gcValNavMeshDirection::s_form{10, 10, 10, s_navFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<PD>("gcValEntityPathDistance"),
    gcValueClassOf<PH>("gcValEntityPathDirection"),
    gcValueClassOf<N>("gcValNavMeshDirection"),
};
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

float gcValEntityPathDistance::Evaluate() const
{
    Followed followed;
    if (!FindFollowed(m_entity, &followed))
        return -1.0f;
    ePathController const& follower = followed.pCommon->m_pathFollower;
    float const fLast = static_cast<float>(followed.pPath->GetNumPoints() - 1);
    float t = 0.0f;
    // t counts path points, with 0 the first and GetNumPoints() - 1 the last. An unknown selector
    // leaves it at 0, whereas an unknown measure below gives -1.0.
    switch (m_nPoint) {
    case LeadPoint: t = follower.m_fLead; break;
    case CurrentPoint: t = follower.m_fCurrent; break;
    case LastPoint: t = fLast; break;
    case ValuePoint: {
        // A NaN is the first point, as 0 or less is.
        float const fValue = m_parameter.Evaluate();
        // On a path of 6 points fLast is 5, so 7.2 becomes 5, 2.5 stays 2.5 and -1 becomes 0.
        t = fValue > 0.0f ? std::min(fValue, fLast) : 0.0f;
        break;
    }
    default: break;
    }
    switch (m_nMeasure) {
    case Distance:
    case HorizontalDistance: {
        mVec3 at;
        followed.pPath->GetPosAt(t, &at);
        mVec3 offset;
        offset.Sub(at, PositionOf(*followed.pEntity));
        // Both distances are straight lines from the entity to the point, not lengths along the
        // path. An offset of (3, 4, 12) gives 13, or 5 once z is cleared.
        if (m_nMeasure == HorizontalDistance)
            offset.z = 0.0f;
        return std::sqrt(offset.Dot(offset));
    }
    case PathT: return t;
    case PathUnits: return followed.pPath->PathT2Units(t);
    default: return -1.0f;
    }
}

void gcValEntityPathDistance::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    gcExpression::AppendText(pBuffer, ".Path???To???");
}

float gcValEntityPathDirection::Evaluate() const
{
    Followed followed;
    if (!FindFollowed(m_entity, &followed))
        return 0.0f;
    ePathController const& follower = followed.pCommon->m_pathFollower;
    // The selector values are those of gcValEntityPathDistance, but only the lead and current
    // points are told apart; anything else means the first point.
    float const t = m_nPoint == PD::LeadPoint ? follower.m_fLead
        : m_nPoint == PD::CurrentPoint        ? follower.m_fCurrent
                                              : 0.0f;
    switch (m_nDirection) {
    case PathRoll:
    case PathHeading:
    case PathPitch: {
        mBasis basis;
        // A follower whose end lies behind it runs toward the first point.
        followed.pPath->GetBasisAt(t, &basis, follower.m_fEnd < follower.m_fCurrent);
        float h = 0.0f;
        float p = 0.0f;
        float r = 0.0f;
        basis.GetHPR(&h, &p, &r);
        return m_nDirection == PathRoll ? r : m_nDirection == PathHeading ? h : p;
    }
    case HeadingToPoint:
    case PitchToPoint: break;
    default: return 0.0f;
    }

    gcEntity& entity = *followed.pEntity;
    cs const& common = *followed.pCommon;
    mVec3 const position = PositionOf(entity);
    // A heading prefers the mesh route to the stored destination, in which case the chosen point t
    // plays no part. If the clamp or the search fails, or for a pitch, the straight line to the
    // point is used.
    if (m_nDirection == HeadingToPoint && (common.m_nFlags & (cs::FLAG_NAV_CONSTRAINED | cs::FLAG_NAV_DESTINATION))) {
        eNavMeshPos from;
        from.m_position = position;
        mVec3 way;
        if (eNavMesh::ClampToClosest(&from) &&
            eNavMesh::FindPath(&way, &from, &common.m_navDestination, kPathSearchSteps, kPathSearchWidth))
            return way.GetH();
    }
    mVec3 d;
    followed.pPath->GetPosAt(t, &d);
    d.Sub(d, position);
    // PitchOf expects the z of a unit vector. An offset of (3, 0, 4) normalizes to a z of 0.8,
    // about 53 degrees up.
    d.Normalize();
    return m_nDirection == HeadingToPoint ? d.GetH() : PitchOf(d.z);
}

void gcValEntityPathDirection::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    gcExpression::AppendText(pBuffer, ".Path??????");
}

void gcValNavMeshDirection::StoreTemporary(float fValue) const
{
    // The number goes into the data of the current event stack item, not into this value, so the
    // method can be const. Without an item, without its data or with an index out of range it is
    // dropped.
    gcEvent::gcStack const* const pItem = gcEvent::gcStack::s_pCurStackItem;
    if (pItem && pItem->m_pStackData && m_nTempIndex >= 0 && m_nTempIndex < s_nTemporaries)
        pItem->m_pStackData->m_fTemps[m_nTempIndex] = fValue;
}

// Ends a failed mesh evaluation: stores -1.0 as the distance if one was asked for, sends the
// off-mesh message and returns the mover's own heading, so that a mover steered by the result does
// not swing round to 0. The caller picks the order of store and message, which matters if handling
// the message uses the same temporary.
float gcValNavMeshDirection::Fail(gcEntity& mover, bool bMessageFirst) const
{
    auto const store = [&] {
        if (m_nOptions & StoreDistance)
            StoreTemporary(-1.0f);
    };
    if (!bMessageFirst)
        store();
    gcEventParams const params;
    gcEventStackData const data;
    mover.Send(true, gcEntity::DesiredStateMachineSecond, gcStateMessages::gcSystemMessage_OffNavMesh, params, data);
    if (bMessageFirst)
        store();
    // Without a controller state the mover's heading is its frame's.
    if (cs const* const pCommon = mover.GetCommonControllerState())
        return pCommon->m_desiredHPR[0];
    return gcNodeFrame(mover, cName()).forward.GetH();
}

float gcValNavMeshDirection::Evaluate() const
{
    gcEntity* const pMover = m_mover.Get(true);
    if (!pMover || !gcMap::Get())
        return 0.0f;
    cBase* const pTarget = m_pTarget.Get() ? m_pTarget.Get()->GetObject(true) : nullptr;
    bool const bToStored = (m_nOptions & ToStoredDestination) != 0;
    if (!pTarget && !bToStored)
        return 0.0f;
    // A radius of 0.6 is searched with 0.25, and one of 0 with 0.01, so a mover without extent
    // still gets a positive width.
    float const fWidth = std::clamp(pMover->GetModel().GetRadius(), 0.01f, 0.25f);
    bool const bDrop = (m_nOptions & DropOntoStartMesh) != 0;

    // Taken without asking for a current controller, unlike pPrimary below, so the stored
    // destination can be read and saved even when no primary controller is current.
    cs* const pCommon = pMover->GetCommonControllerState();
    eNavMeshPos start;
    // Whether the start was placed on a mesh by this evaluation.
    bool bPlaced = false;
    if (cs const* const pPrimary = PrimaryCommonState(*pMover); HasNavPosition(pPrimary)) {
        start = pPrimary->m_navPosition;
    } else {
        start.m_position = PositionOf(*pMover);
        if (!eNavMesh::ClampToClosest(&start))
            return Fail(*pMover, true);
        bPlaced = true;
    }

    eNavMeshPos destination;
    bool bDestination = false;
    // Clamps destination from above onto the start's mesh, or to the
    // closest mesh at its own height.
    auto const clamp = [&](bool bOntoStart) {
        if (!bOntoStart)
            return eNavMesh::ClampToClosest(&destination);
        destination.m_position.z = kDropHeight;
        // The start holds its mesh by handle, which may no longer resolve; the closest mesh is
        // then used, still from the drop height.
        if (eNavMesh const* const pMesh = start.m_mesh.Get())
            return pMesh->ClampPoint(&destination, true, nullptr);
        return eNavMesh::ClampToClosest(&destination);
    };
    if (bToStored) {
        if (pCommon) {
            destination = pCommon->m_navDestination;
            bDestination = true;
        }
    } else if (auto* const pEntity = dcast<gcEntity*>(pTarget)) {
        cs* const pTargetCommon = PrimaryCommonState(*pEntity);
        // A named node or a drop asks for another point than the target's own mesh position. Such
        // a request can neither use the known position nor store its clamped one, which would
        // record the wrong place for the target.
        bool const bOwnPosition = m_targetNode.IsEmpty() && !bDrop;
        if (bOwnPosition && HasNavPosition(pTargetCommon)) {
            destination = pTargetCommon->m_navPosition;
            bDestination = true;
        } else {
            destination.m_position = gcNodeFrame(*pEntity, m_targetNode).position;
            bDestination = clamp(bDrop);
            // A stationary target keeps its clamp: later evaluations take it
            // as it is.
            if (bDestination && bOwnPosition && pTargetCommon &&
                dcast<gcStationaryController*>(pEntity->GetCurrentController()))
                pTargetCommon->SetNavMeshPos(&destination, true);
        }
    } else if (auto const* const pPoint = dcast<ePoint const*>(pTarget)) {
        destination.m_position = pPoint->m_frame.position;
        // A point is dropped onto the start's mesh only if the start was placed just now; with a
        // start taken from the controller state the closest mesh is used.
        bDestination = clamp(bDrop && bPlaced);
    } else {
        if (m_nOptions & StoreDistance)
            StoreTemporary(-1.0f);
        return 0.0f;
    }

    mVec3 way;
    // Without a destination FindPath is not run at all, and a look-ahead of 0 or less counts as 1.
    if (!bDestination || !eNavMesh::FindPath(&way, &start, &destination, std::max(1, m_nLookAheadSteps), fWidth))
        return Fail(*pMover, false);
    // The distance is the straight horizontal line from start to destination, not the length of
    // the route: differences of 3 in x and 4 in y give 5.
    if (m_nOptions & StoreDistance) {
        float const dx = destination.m_position.x - start.m_position.x;
        float const dy = destination.m_position.y - start.m_position.y;
        StoreTemporary(std::sqrt(dx * dx + dy * dy));
    }
    // Reached only after a successful search, so a failed one leaves the earlier destination in
    // place. The flag is cleared before the new position is set.
    if ((m_nOptions & SaveDestination) && pCommon) {
        pCommon->m_nFlags &= ~cs::FLAG_NAV_DESTINATION;
        pCommon->SetNavMeshPos(&destination, false);
    }
    return way.GetH();
}

void gcValNavMeshDirection::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_mover);
    gcExpression::AppendText(pBuffer, ".NavMeshHeading");
    // The stored destination is tested first because Evaluate also prefers it to a target.
    if (m_nOptions & ToStoredDestination) {
        gcExpression::AppendText(pBuffer, "( To Stored NavMesh Dest )");
    } else if (!m_pTarget.Get()) {
        gcExpression::AppendText(pBuffer, "[<none>]");
    } else {
        gcExpression::AppendText(pBuffer, "[");
        AppendTargetText(pBuffer, *m_pTarget.Get());
        gcExpression::AppendText(pBuffer, "]");
        if (!m_targetNode.IsEmpty())
            gcExpression::AppendTextF(pBuffer, " ( node: %s )", m_targetNode.Get());
    }
    // Temporaries are counted from 1 in the text, so index 0 reads Temp1. Widening before the
    // addition keeps the largest index from overflowing.
    if (m_nOptions & StoreDistance)
        gcExpression::AppendTextF(pBuffer, "( store dist in Temp%lld )", static_cast<long long>(m_nTempIndex) + 1);
    if (m_nOptions & SaveDestination)
        gcExpression::AppendText(pBuffer, "( save dest )");
}
