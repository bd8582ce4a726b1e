/*
 * Aims parts of a locally controlled entity at something: its look-at controllers, or one of its
 * curve sub-geometries. Both Evaluate methods resolve the entity through gcLocalEntity, find the
 * controller, then write a mode together with the handle and node index that mode uses, clearing
 * the handles it doesn't use. Nothing is turned or drawn here; the values just rest in the
 * controllers. Node names become indices through gcNodeIndex, shared with the skin and
 * sub-geometry actions. The field tables and forms describe the stored blocks, and GetText builds
 * the display line for the same kinds.
 */
#include "actions/gcDoEntitySetLookAtTarget.h"

#include "actions/gcDoEntitySetSkin.h"
#include "effects/eGeomCurve.h"
#include "entity/controllers/gcLookAtController.h"
#include "entity/controllers/gcSubGeomController.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "models/eDynamicModel.h"
#include "models/eDynamicModelTemplate.h"

C_TYPE_DEFINE(gcDoEntitySetLookAtTarget, gcAction, .m_nTypeId = 283);
C_TYPE_DEFINE(gcDoEntitySetGeomCurveTarget, gcAction, .m_nTypeId = 472);

namespace {

using LookAt = gcDoEntitySetLookAtTarget;
using Curve = gcDoEntitySetGeomCurveTarget;

// The order of the entries is the order of the values in the stored block, so moving one changes
// the format.
constexpr gcActionField<LookAt> s_lookAtFields[] = {
    gcField<&LookAt::m_entity>(), gcField<&LookAt::m_controller>(),   gcField<&LookAt::m_nKind>(),
    gcField<&LookAt::m_point>(),  gcField<&LookAt::m_targetEntity>(), gcField<&LookAt::m_node>(),
};
// The entity comes first in the block although the class declares it after the index, the kind and
// the point; the table decides, not the member order.
constexpr gcActionField<Curve> s_curveFields[] = {
    gcField<&Curve::m_entity>(), gcField<&Curve::m_nSubGeom>(),     gcField<&Curve::m_nKind>(),
    gcField<&Curve::m_point>(),  gcField<&Curve::m_targetEntity>(), gcField<&Curve::m_node>(),
};

} // namespace

// The numbers are the block version written, then the oldest and newest versions read.
gcActionForm<LookAt> const gcDoEntitySetLookAtTarget::s_form{2, 2, 2, s_lookAtFields};
gcActionForm<Curve> const gcDoEntitySetGeomCurveTarget::s_form{3, 3, 3, s_curveFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<LookAt>("gcDoEntitySetLookAtTarget"),
    gcActionClassOf<Curve>("gcDoEntitySetGeomCurveTarget"),
};
// The table has to stand above the registrar, since objects of one file are initialised in the
// order they are defined.
gcActionClass::gcRegistrar const s_registrar(s_classes);

// Whether the controller's look-at slot index lies within its model
// template's look-at list (false when that cannot be reached).
bool SlotInList(gcLookAtController const& controller, gcEntity const& entity)
{
    auto const* const pTemplate = dcast<gcLookAtControllerTemplate const*>(controller.m_pPartialTemplate);
    gcEntityTemplate const* const pEntityTemplate = entity.GetTemplate().Get();
    auto const* const pModelTemplate =
        pEntityTemplate ? dcast<eDynamicModelTemplate const*>(pEntityTemplate->m_model.Get()) : nullptr;
    // A list of 3 slots accepts index 2 and refuses 3. A partial template of another class, or a
    // model that isn't a dynamic model, also gives false.
    return pTemplate && pModelTemplate && pTemplate->m_nLookAtIndex < pModelTemplate->m_lookAtTemplates.GetSize();
}

} // namespace

// ---------------------------------------------------------------------------
// Look-at targets

float gcDoEntitySetLookAtTarget::Evaluate() const
{
    gcEntity* const pEntity = gcLocalEntity(m_entity);
    if (!pEntity)
        return 0.0f;
    gcEnumerationKey key;
    m_controller.Get(&key);
    // Passing null starts the search and passing the last controller found resumes it after that
    // one. The type argument limits the search to look-at controllers, which the static_cast below
    // relies on.
    for (gcPartialEntityController* p = pEntity->GetPartialController(key, nullptr, gcLookAtController::Type(), true);
         p; p = pEntity->GetPartialController(key, p, gcLookAtController::Type(), true)) {
        auto& controller = static_cast<gcLookAtController&>(*p);
        // This leaves the loop, not just the current step: controllers set earlier keep their new
        // target, later ones stay as they were, and the result is still 1.0.
        if (!SlotInList(controller, *pEntity))
            break;
        switch (m_nKind) {
        case KindEntityNode: {
            // The target comes from Get, without the local-control test applied to the entity
            // being aimed. With no target the mode is still set, and gcNodeIndex gives -1.
            gcEntity const* const pTarget = m_targetEntity.Get(true);
            controller.m_lookAtEntity = cHandle(pTarget);
            controller.m_nLookAtMode = gcLookAtController::MODE_ENTITY_NODE;
            controller.m_nLookAtNode = gcNodeIndex(pTarget, m_node);
            controller.m_lookAtTarget = cHandle();
            break;
        }
        case KindPoint:
            controller.m_nLookAtMode = gcLookAtController::MODE_POINT;
            controller.m_lookAtTarget = m_point;
            controller.m_lookAtEntity = cHandle();
            break;
        case KindOwnNode:
            controller.m_nLookAtMode = gcLookAtController::MODE_OWN_NODE;
            controller.m_lookAtTarget = cHandle();
            controller.m_lookAtEntity = cHandle();
            // The node is looked up in the entity's own model, so both target handles are cleared.
            controller.m_nLookAtNode = gcNodeIndex(pEntity, m_node);
            break;
        default: break;
        }
    }
    return 1.0f;
}

void gcDoEntitySetLookAtTarget::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    char key[s_nTextCapacity] = "";
    m_controller.GetText(key, true);
    switch (m_nKind) {
    case KindEntityNode: {
        // Must start as an empty string because the helper appends to what is already there.
        char target[s_nActionArgumentText] = "";
        gcAppendReferenceText(target, m_targetEntity);
        AppendTextF(pBuffer, "[%s].LookAtEntityNode( %s.%s )", key, target, m_node.Get());
        break;
    }
    case KindPoint: AppendTextF(pBuffer, "[%s].LookAtPoint( %s )", key, m_point.GetName()); break;
    case KindOwnNode: AppendTextF(pBuffer, "[%s].AlignToEntityNode( %s )", key, m_node.Get()); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Curve targets

float gcDoEntitySetGeomCurveTarget::Evaluate() const
{
    gcEntity* const pEntity = gcLocalEntity(m_entity);
    if (!pEntity)
        return 0.0f;
    // An index out of range counts as done here, while gcDoEntitySubGeomOp::Evaluate answers 0.0
    // for it.
    if (m_nSubGeom < 0 || m_nSubGeom >= pEntity->m_subGeomControllers.GetSize())
        return 1.0f;
    gcSubGeomController* const pController = pEntity->m_subGeomControllers[m_nSubGeom];
    // The types are compared for equality, so a class derived from the curve controller is refused
    // too.
    if (!pController || pController->GetType() != gcGeomCurveController::Type())
        return 0.0f;
    auto& curve = static_cast<gcGeomCurveController&>(*pController);
    switch (m_nKind) {
    case KindEntityNode: {
        gcEntity const* const pTarget = m_targetEntity.Get(true);
        curve.m_targetEntity = cHandleT<gcEntity>(pTarget);
        curve.m_nTargetMode = gcSubGeomTarget::MODE_NODE;
        curve.m_nTargetNode = gcNodeIndex(pTarget, m_node);
        curve.m_targetPoint = cHandleT<ePoint>();
        // The target is stored even when the controller has no curve geometry. The point case
        // leaves these two flags alone.
        if (auto* pGeom = dcast<eGeomCurve*>(curve.m_pGeom)) {
            pGeom->m_bTarget = false;
            pGeom->m_bDrawable = false;
        }
        break;
    }
    case KindPoint:
        curve.m_targetPoint = cHandleT<ePoint>(m_point.Get(true));
        curve.m_nTargetMode = gcSubGeomTarget::MODE_POINT;
        curve.m_targetEntity = cHandleT<gcEntity>();
        break;
    default: break;
    }
    return 1.0f;
}

void gcDoEntitySetGeomCurveTarget::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    switch (m_nKind) {
    case KindEntityNode: {
        char target[s_nActionArgumentText] = "";
        gcAppendReferenceText(target, m_targetEntity);
        AppendTextF(pBuffer, "[SubGeom%i].SetTargetEntityNode( %s.%s )", m_nSubGeom, target, m_node.Get());
        break;
    }
    case KindPoint: {
        char point[s_nActionArgumentText] = "";
        gcAppendReferenceText(point, m_point);
        AppendTextF(pBuffer, "[SubGeom%i].SetTargetPoint( %s )", m_nSubGeom, point);
        break;
    }
    default: break;
    }
}
