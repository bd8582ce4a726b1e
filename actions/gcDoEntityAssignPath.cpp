/*
 * Puts entities on paths and answers questions about the navigation mesh. The path action either
 * hands a path with its options to the entity's controller or clears the path state kept in the
 * common controller state. The query action resolves its two object references, turns them into
 * mesh positions and branches on the query number. It returns a distance for a ray and 1.0 or 0.0
 * for the other queries. A random position that is found goes into the same common state that
 * later queries read first.
 */
#include "actions/gcDoEntityAssignPath.h"

#include "actions/gcDoEntityCastRay.h"
#include "core/cObject.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "math/mOCS.h"
#include "world/eNavMesh.h"
#include "world/ePath.h"
#include "world/ePoint.h"

C_TYPE_DEFINE(gcDoEntityAssignPath, gcAction, .m_nTypeId = 125);
C_TYPE_DEFINE(gcDoQueryNavMesh, gcAction, .m_nTypeId = 413, .m_nFlags = 128);

namespace {

using Path = gcDoEntityAssignPath;
using Query = gcDoQueryNavMesh;
using cs = gcEntityControllerCommonState;

constexpr gcActionField<Path> s_pathFields[] = {
    gcField<&Path::m_nOptions>(), gcField<&Path::m_entity>(), gcField<&Path::m_path>(),
    gcField<&Path::m_start>(),    gcField<&Path::m_end>(),    gcField<&Path::m_onCompleted>(),
};
constexpr gcActionField<Query> s_queryFields[] = {
    gcField<&Query::m_pSubject>(), gcField<&Query::m_pOther>(),      gcField<&Query::m_headingOffset>(),
    gcField<&Query::m_distance>(), gcField<&Query::m_subjectNode>(), gcField<&Query::m_otherNode>(),
    gcField<&Query::m_nQuery>(),
};

// What an object reference gives when it is a cObject; none otherwise.
cObject* ObjectOf(cBasePtrT<gcDesiredObject> const& reference)
{
    // A reference that isn't set and an object of another type both end as null, so callers need
    // only one test.
    return reference.Get() ? dcast<cObject*>(reference->GetObject(false)) : nullptr;
}

// dir turned to its heading plus fOffset (horizontal, unit length), when
// the offset is not about zero.
void TurnBy(mVec3& dir, float fOffset)
{
    // Heading 30 with offset 60 gives heading 90. Without a turn dir is left alone, so it keeps
    // any slope it had.
    if (!mApproxZero(fOffset, 0.00001f))
        dir.SetH(dir.GetH() + fOffset);
}

// The reference's text in the form "type( text )": its desired type's
// short name, "???" when the record has none.
void AppendTypedReference(char* pBuffer, gcDesiredObject const& reference)
{
    // Both the type and its short name can be missing, so each is tested before the name is used.
    cType const* const pType = reference.GetDesiredType();
    char const* const pName = pType && pType->GetShortName() ? pType->GetShortName() : "???";
    gcExpression::AppendTextF(pBuffer, "%s( ", pName);
    gcAppendReferenceText(pBuffer, reference);
    gcExpression::AppendText(pBuffer, " )");
}

} // namespace

gcActionForm<Path> const gcDoEntityAssignPath::s_form{2, 2, 2, s_pathFields};
gcActionForm<Query> const gcDoQueryNavMesh::s_form{1, 1, 1, s_queryFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Path>("gcDoEntityAssignPath"),
    gcActionClassOf<Query>("gcDoQueryNavMesh"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Paths

gcDoEntityAssignPath::gcDoEntityAssignPath(cBase* pOwner)
    : gcActionT(pOwner), m_entity(this), m_path(this), m_start(this), m_end(this), m_onCompleted(this, "OnCompleted")
{
}

// Hands the path to the current controller, or cancels the one in progress. Both need a locally
// controlled entity with a current controller.
float gcDoEntityAssignPath::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity || !pEntity->IsLocallyControlled())
        return 0.0f;
    gcEntityController* const pController = pEntity->GetCurrentController();
    if (!pController)
        return 0.0f;
    // Cancel is tested before the path is looked up, so it works with no path set and overrides
    // the other options. It reports 1.0 even when there was nothing to clear.
    if (m_nOptions & s_nCancel) {
        if (cs* const pCommon = pEntity->GetCommonControllerState()) {
            pCommon->m_nFlags &= ~(cs::FLAG_FOLLOWING_PATH | cs::FLAG_NAV_DESTINATION);
            pCommon->m_pathFollower.m_path = cHandleT<ePath>();
            // A constrained entity may have left its stored mesh position while following the
            // path. The position and its known flag are dropped first, so that the controller's
            // check, called last, starts without the old values.
            if (pCommon->m_nFlags & cs::FLAG_NAV_CONSTRAINED) {
                pCommon->m_navPosition = eNavMeshPos();
                pCommon->m_nFlags &= ~cs::FLAG_NAV_POSITION_KNOWN;
                pController->ValidateNavMeshPos();
            }
        }
        return 1.0f;
    }
    // A missing path ends the action before FollowPath, so a path already being followed goes on.
    ePath const* const pPath = m_path.Get(true);
    if (!pPath)
        return 0.0f;
    float const fStart = m_start.Evaluate();
    // An end that isn't set counts as 1.0; the start is evaluated in either case.
    float const fEnd = m_end.Get() ? m_end.Evaluate() : 1.0f;
    // The five options are passed as look-alike flags, so a swapped pair would compile without
    // complaint; keep them in FollowPath's order. The completion event goes by address and remains
    // a member of this action.
    pController->FollowPath(pPath, fStart, fEnd, m_nOptions & s_nClosest, m_nOptions & s_nSnap,
                            m_nOptions & s_nPathHeight, m_nOptions & s_nOverMesh, m_nOptions & s_nEndless,
                            &m_onCompleted);
    return 1.0f;
}

void gcDoEntityAssignPath::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    if (m_nOptions & s_nCancel) {
        AppendText(pBuffer, ".CancelActivePath");
        return;
    }
    AppendText(pBuffer, ".AssignPath( ");
    gcAppendReferenceText(pBuffer, m_path);
    // The event is mentioned only when it holds at least one action.
    if (m_onCompleted.GetActions().GetFirst())
        AppendText(pBuffer, ", onCompleted");
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Navigation queries

bool gcDoQueryNavMesh::GetObjectPosAndDir(cObject* pObject, cName const& node, mVec3* pPos, mVec3* pDir) const
{
    // Writes the outputs only on success. The direction may be null when the caller needs just the
    // position, and the null test on the object must come before it is dereferenced.
    mOCS frame;
    if (!pObject || !gcObjectFrame(*pObject, node, &frame))
        return false;
    *pPos = frame.position;
    if (pDir)
        *pDir = frame.forward;
    return true;
}

// Prefers the mesh position the entity already keeps and searches from its location only when that
// can't be used. On failure the position in pos may already have been written, so callers must not
// use it.
bool gcDoQueryNavMesh::FindCurrentNavMesh(cObject* pObject, eNavMeshPos& pos, cName const& node) const
{
    if (auto const* const pEntity = dcast<gcEntity const*>(pObject))
        if (cs const* const pCommon = pEntity->GetCommonControllerState()) {
            uint32_t const nFlags = pCommon->m_nFlags;
            // The stored position counts when the entity is held to the mesh and is either off any
            // path or on one toward a mesh destination. On an assigned path without a destination
            // the search below runs instead. The node matters only for that search.
            if ((nFlags & cs::FLAG_NAV_CONSTRAINED) &&
                (!(nFlags & cs::FLAG_FOLLOWING_PATH) || (nFlags & cs::FLAG_NAV_DESTINATION)) &&
                pCommon->m_navPosition.IsValid()) {
                pos = pCommon->m_navPosition;
                return true;
            }
        }
    if (!GetObjectPosAndDir(pObject, node, &pos.m_position, nullptr))
        return false;
    return eNavMesh::FindNavMeshFromPoint(&pos);
}

float gcDoQueryNavMesh::Evaluate() const
{
    cObject* const pSubject = ObjectOf(m_pSubject);
    cObject* const pOther = ObjectOf(m_pOther);
    // Each query needs a subject, while the other object is optional except for the same mesh
    // query.
    if (!pSubject)
        return 0.0f;
    switch (m_nQuery) {
    case QueryCastRay: return CastRay(pSubject, pOther);
    case QueryRandomPos:
    case QueryRandomPosLinked: return FindRandomPos(pSubject, pOther);
    case QuerySameMesh: {
        eNavMeshPos subject;
        eNavMeshPos other;
        if (!pOther || !FindCurrentNavMesh(pSubject, subject, m_subjectNode) ||
            !FindCurrentNavMesh(pOther, other, m_otherNode))
            return 0.0f;
        // Compares the identity of the meshes: two different meshes give 0.0 even if they are
        // linked.
        return subject.m_mesh.Get() == other.m_mesh.Get() ? 1.0f : 0.0f;
    }
    default: return 0.0f;
    }
}

// Measures how far a straight move over the mesh gets. With no other object, a distance of 5 and
// an edge after 3, the result is 3; with nothing in the way it is 5.
float gcDoQueryNavMesh::CastRay(cObject* pSubject, cObject* pOther) const
{
    float const fDistance = m_distance.Evaluate();
    float const fHeadingOffset = m_headingOffset.Evaluate();
    // A distance of 0 or less becomes 1.0, so the ray has a length.
    float const fLength = fDistance <= 0.0f ? 1.0f : fDistance;
    eNavMeshPos pos;
    mVec3 dir(0.0f, 0.0f, 0.0f);
    bool bFound = false;
    auto* const pEntity = dcast<gcEntity*>(pSubject);
    // An entity without a node name can use its stored mesh position. A named node, or an object
    // that isn't an entity, starts from its frame, with the mesh still to be found.
    if (m_subjectNode.IsEmpty() && pEntity) {
        if (!FindCurrentNavMesh(pSubject, pos, cName()))
            return 0.0f;
        bFound = true;
        dir = pEntity->GetModel().GetLocalToWorld().forward;
    } else if (!GetObjectPosAndDir(pSubject, m_subjectNode, &pos.m_position, &dir))
        return 0.0f;
    mVec3 target;
    if (pOther) {
        // With another object the ray ends at that object, and the heading offset plays no part.
        if (!GetObjectPosAndDir(pOther, m_otherNode, &target, nullptr))
            return 0.0f;
    } else {
        TurnBy(dir, fHeadingOffset);
        // From (0, 0, 0) along (0, 1, 0) with length 5, the target is (0, 5, 0).
        target.AddScaled(pos.m_position, dir, fLength);
    }
    // Only a start whose mesh is still unknown is clamped onto the closest.
    if (!bFound && !eNavMesh::ClampToClosest(&pos))
        return 0.0f;
    // Copied after any clamping and before ClampMovement, which moves pos. The distance is
    // therefore measured from the point on the mesh where the ray really began.
    mVec3 const start = pos.m_position;
    eNavMesh* const pMesh = pos.m_mesh.Get();
    if (pMesh && pMesh->ClampMovement(&pos, &target, false))
        return start.Distance(pos.m_position);
    return fLength;
}

// Picks a random mesh position around a centre and stores it in the subject's common state. That
// state is touched only at the very end, so a failed search leaves it as it was.
float gcDoQueryNavMesh::FindRandomPos(cObject* pSubject, cObject* pOther) const
{
    float const fDistance = m_distance.Evaluate();
    float const fHeadingOffset = m_headingOffset.Evaluate();
    auto* const pEntity = dcast<gcEntity*>(pSubject);
    if (!pEntity)
        return 0.0f;
    // Where the random destination is stored: an entity without controllers
    // has nowhere to keep one.
    cs* const pCommon = pEntity->GetCommonControllerState();
    if (!pCommon)
        return 0.0f;
    eNavMeshPos pos;
    // The centre is the other object if that is a point or an entity; in any other case, including
    // none, it is the subject itself.
    if (auto const* const pPoint = dcast<ePoint const*>(pOther))
        pos.m_position = pPoint->m_frame.position;
    else if (auto const* const pCentre = dcast<gcEntity const*>(pOther))
        pos.m_position = pCentre->GetModel().GetLocalToWorld().position;
    else
        pos.m_position = pEntity->GetModel().GetLocalToWorld().position;
    if (!eNavMesh::ClampToClosest(&pos))
        return 0.0f;
    mVec3 dir = pEntity->GetModel().GetLocalToWorld().forward;
    // Uses the same threshold as TurnBy, so a direction is passed on exactly when it was turned.
    // Change both together. A null direction leaves the search without one.
    bool const bTurned = !mApproxZero(fHeadingOffset, 0.00001f);
    TurnBy(dir, fHeadingOffset);
    eNavMesh* const pMesh = pos.m_mesh.Get();
    if (!pMesh || !pMesh->FindRandomPos(&pos, fDistance, bTurned ? &dir : nullptr, m_nQuery == QueryRandomPosLinked))
        return 0.0f;
    // By now pos holds the position found, no longer the centre.
    pCommon->SetNavMeshPos(&pos, false);
    return 1.0f;
}

void gcDoQueryNavMesh::GetText(char* pBuffer) const
{
    char subject[s_nActionArgumentText] = "<none>";
    if (m_pSubject.Get()) {
        // The helper appends to what is there, so the default text has to be emptied first.
        subject[0] = '\0';
        gcAppendReferenceText(subject, *m_pSubject.Get());
    }
    switch (m_nQuery) {
    case QueryCastRay:
        AppendTextF(pBuffer, "%s.CastNavMeshRay( ", subject);
        if (m_pOther.Get()) {
            AppendText(pBuffer, "Towards [");
            AppendTypedReference(pBuffer, *m_pOther.Get());
            AppendText(pBuffer, "] ");
        }
        if (m_headingOffset.Get()) {
            AppendText(pBuffer, "Offset heading ");
            gcAppendValueText(pBuffer, m_headingOffset);
            AppendText(pBuffer, " ");
        }
        if (m_distance.Get()) {
            AppendText(pBuffer, "dist ");
            gcAppendValueText(pBuffer, m_distance);
            AppendText(pBuffer, "m ");
        }
        AppendText(pBuffer, " )");
        break;
    case QueryRandomPos:
    case QueryRandomPosLinked:
        AppendTextF(pBuffer, "%s.FindRandomNavMeshPos( ", subject);
        // This piece ends with a blank, which is why the closing bracket below needs its own blank
        // only after the other object's text.
        gcAppendValueText(pBuffer, m_distance);
        AppendText(pBuffer, " m ");
        if (m_pOther.Get()) {
            AppendText(pBuffer, "away from ");
            gcAppendReferenceText(pBuffer, *m_pOther.Get());
            AppendText(pBuffer, " )");
        } else
            AppendText(pBuffer, ")");
        break;
    case QuerySameMesh:
        AppendTextF(pBuffer, "%s.VerifySameNavMeshAs( ", subject);
        if (m_pOther.Get())
            gcAppendReferenceText(pBuffer, *m_pOther.Get());
        else
            AppendText(pBuffer, "<none>");
        AppendText(pBuffer, " )");
        break;
    default: AppendText(pBuffer, "???"); break;
    }
}
