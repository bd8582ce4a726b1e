/*
 * Changes how a locally controlled entity looks: the skin and sets of its model, the opacity of
 * its current controller, or the fade, attractor or scale of one sub-geometry. Each Evaluate
 * resolves the entity first, gives 0.0 without it, then evaluates its child expressions and writes
 * to the model or controller. Timed opacity changes go through gcSetFade, which stores a target
 * and a step per update instead of running the fade itself. gcNodeIndex turns node names into
 * model indices, and the aiming actions use it as well. The tables and forms describe the stored
 * blocks, including the older skin layout.
 */
#include "actions/gcDoEntitySetSkin.h"

#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcSubGeomController.h"
#include "entity/gcEntity.h"
#include "models/eDynamicModel.h"
#include "platform/eConfigBase.h"
#include "world/eGeom.h"

#include <algorithm>

C_TYPE_DEFINE(gcDoEntitySetSkin, gcAction, .m_nTypeId = 308);
C_TYPE_DEFINE(gcDoEntitySetOpacity, gcAction, .m_nTypeId = 614);
C_TYPE_DEFINE(gcDoEntitySubGeomOp, gcAction, .m_nTypeId = 448);

namespace {

using Skin = gcDoEntitySetSkin;
using Opacity = gcDoEntitySetOpacity;
using SubGeom = gcDoEntitySubGeomOp;

// The skin of version 6: a bare handle, read as a fixed reference.
constexpr gcActionField<Skin> s_skinHandleField{
    6,
    6,
    [](Skin const& action, cWriteBlock& block) { action.m_skin.m_handle.Write(block); },
    [](Skin& action, cReadBlock& block) {
        // The old handle is dropped before the read. Marking the primary as a handle afterwards
        // makes m_skin resolve to what was just read, as if a fixed skin had been chosen.
        action.m_skin.m_handle = cHandleT<eSkin>();
        action.m_skin.m_handle.Read(block, gcOwningPool(&action));
        action.m_skin.m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
    },
    nullptr,
    nullptr,
};

// The bare handle and m_skin share one place in the block: the first applies to version 6 alone,
// the second from version 7 on, so a block holds one of them.
constexpr gcActionField<Skin> s_skinFields[] = {
    gcField<&Skin::m_entity>(),     gcField<&Skin::m_skinIndex>(),    gcField<&Skin::m_materialSet>(),
    gcField<&Skin::m_surfaceSet>(), gcField<&Skin::m_sourceEntity>(), s_skinHandleField,
    gcField<&Skin::m_skin>(7),      gcField<&Skin::m_nSource>(),      gcField<&Skin::m_blendTime>(),
};
constexpr gcActionField<Opacity> s_opacityFields[] = {
    gcField<&Opacity::m_entity>(),
    gcField<&Opacity::m_opacity>(),
    gcField<&Opacity::m_duration>(),
};
constexpr gcActionField<SubGeom> s_subGeomFields[] = {
    gcField<&SubGeom::m_entity>(),       gcField<&SubGeom::m_index>(),    gcField<&SubGeom::m_point>(),
    gcField<&SubGeom::m_secondEntity>(), gcField<&SubGeom::m_node>(),     gcField<&SubGeom::m_nOperation>(),
    gcField<&SubGeom::m_value>(),        gcField<&SubGeom::m_duration>(),
};

} // namespace

// Writes version 7 and reads 6 to 7; the version limits on the fields above decide which entries
// an older block contains.
gcActionForm<Skin> const gcDoEntitySetSkin::s_form{7, 6, 7, s_skinFields};
gcActionForm<Opacity> const gcDoEntitySetOpacity::s_form{4, 4, 4, s_opacityFields};
gcActionForm<SubGeom> const gcDoEntitySubGeomOp::s_form{2, 2, 2, s_subGeomFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Skin>("gcDoEntitySetSkin"),
    gcActionClassOf<Opacity>("gcDoEntitySetOpacity"),
    gcActionClassOf<SubGeom>("gcDoEntitySubGeomOp"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);

// The parameter's index, or nCurrent when it is empty.
int IndexOr(gcDesiredValue const& value, int nCurrent) { return value.Get() ? gcValueToInt(value) : nCurrent; }

// Appends the value's text, or "<unchanged>" when it is empty.
void AppendIndexText(char* pBuffer, gcDesiredValue const& value)
{
    // The test is whether an expression exists, not what it yields, so an expression giving 0 is
    // shown as a value.
    if (value.Get())
        gcAppendValueText(pBuffer, value);
    else
        gcExpression::AppendText(pBuffer, "<unchanged>");
}

} // namespace

int16_t gcNodeIndex(gcEntity const* pEntity, cName const& node)
{
    return static_cast<int16_t>(pEntity ? pEntity->GetModel().GetSubObjectIndex(node, 0) : -1);
}

void gcSetFade(float& fCurrent, float& fTarget, float& fStep, float fValue, float fSeconds)
{
    // Testing ticks rather than seconds also sends a time too short for one tick down the
    // immediate path, and it keeps a zero time out of the division below.
    if (gcSecondsToTicks(fSeconds) > 0) {
        float const fUpdateSeconds =
            static_cast<float>(static_cast<int>(eConfigBase::s_updateTime)) * cTimeValue::SECONDS_PER_TICK;
        fTarget = fValue;
        // The step is the whole change divided by the number of updates in the time. If an update
        // lasts 0.05 seconds, going from 1.0 to 0.5 over 1 second gives -0.5 / 20 = -0.025 per
        // update. fCurrent is left where it is.
        fStep = (fValue - fCurrent) / (fSeconds / fUpdateSeconds);
        return;
    }
    fCurrent = fTarget = fValue;
    // Clearing the step ends a fade that was still under way.
    fStep = 0.0f;
}

// ---------------------------------------------------------------------------
// Skins

float gcDoEntitySetSkin::Evaluate() const
{
    gcEntity* const pEntity = gcLocalEntity(m_entity);
    if (!pEntity)
        return 0.0f;
    eDynamicModel& model = pEntity->GetModel();
    // The three indices and the blend time are evaluated before the source is looked at, so a skin
    // index expression runs even when another source ignores its result.
    int const nSkin = IndexOr(m_skinIndex, model.GetSkinIndex());
    int const nMaterialSet = IndexOr(m_materialSet, model.GetMaterialSetIndex());
    int const nSurfaceSet = IndexOr(m_surfaceSet, model.GetSurfaceSetIndex());
    cTimeValue const blend(m_blendTime.Get() ? gcSecondsToTicks(m_blendTime.Evaluate()) : 0);
    switch (m_nSource) {
    case SourceIndex:
        // A negative index, whether given or the model's own, can't pick a skin from the template.
        // The skin the model already holds is passed back in, so the sets still change.
        if (nSkin >= 0)
            model.SetSkin(nSkin, nMaterialSet, nSurfaceSet, blend);
        else
            model.SetSkin(model.m_skin, nMaterialSet, nSurfaceSet, blend);
        break;
    case SourceEntity: {
        gcEntity const* const pSource = gcLocalEntity(m_sourceEntity);
        // Nothing has been written to the model yet, so this failure leaves its look as it was.
        if (!pSource)
            return 0.0f;
        model.SetSkin(pSource->GetModel().m_skin, nMaterialSet, nSurfaceSet, blend);
        break;
    }
    case SourceReference: model.SetSkin(cHandleT<eSkin>(m_skin.Get(true)), nMaterialSet, nSurfaceSet, blend); break;
    default: break;
    }
    return 1.0f;
}

void gcDoEntitySetSkin::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, ".SetSkin( ");
    switch (m_nSource) {
    case SourceIndex: AppendIndexText(pBuffer, m_skinIndex); break;
    case SourceEntity: gcAppendReferenceText(pBuffer, m_sourceEntity); break;
    case SourceReference: gcAppendReferenceText(pBuffer, m_skin); break;
    default: break;
    }
    AppendText(pBuffer, ", ");
    AppendIndexText(pBuffer, m_materialSet);
    AppendText(pBuffer, ", ");
    AppendIndexText(pBuffer, m_surfaceSet);
    // The blend part is shown when an expression is present, even one that yields 0.
    if (m_blendTime.Get()) {
        AppendText(pBuffer, ", over ");
        gcAppendValueText(pBuffer, m_blendTime);
        AppendText(pBuffer, " seconds");
    }
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Opacity

float gcDoEntitySetOpacity::Evaluate() const
{
    gcEntity* const pEntity = gcLocalEntity(m_entity);
    if (!pEntity)
        return 0.0f;
    // Both expressions are evaluated, duration first, before the controller is looked up, so they
    // run even when there turns out to be none.
    float const fSeconds = m_duration.Evaluate();
    float const fOpacity = m_opacity.Evaluate();
    gcEntityController* const pController = pEntity->GetCurrentController();
    if (!pController)
        return 0.0f;
    gcSetFade(pController->m_fOpacity, pController->m_fTargetOpacity, pController->m_fOpacityStep, fOpacity, fSeconds);
    return 1.0f;
}

void gcDoEntitySetOpacity::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, ".SetOpacity( ");
    gcAppendValueText(pBuffer, m_opacity);
    AppendText(pBuffer, ", over ");
    gcAppendValueText(pBuffer, m_duration);
    AppendText(pBuffer, " sec)");
}

// ---------------------------------------------------------------------------
// Sub-geometries

float gcDoEntitySubGeomOp::Evaluate() const
{
    gcEntity* const pEntity = gcLocalEntity(m_entity);
    if (!pEntity)
        return 0.0f;
    int const nIndex = gcValueToInt(m_index);
    if (nIndex < 0 || nIndex >= pEntity->m_subGeomControllers.GetSize())
        return 0.0f;
    gcSubGeomController* const pController = pEntity->m_subGeomControllers[nIndex];
    // An index within the list whose entry is empty counts as done, unlike an index outside it.
    if (!pController)
        return 1.0f;
    // IsA also accepts derived classes. For other controllers the pointer stays null, which turns
    // both attract operations into no-ops.
    auto* const pParticles = pController->IsA(gcParticleSystemController::Type())
        ? static_cast<gcParticleSystemController*>(pController)
        : nullptr;
    switch (m_nOperation) {
    case OperationFade: {
        // Read into a local first because C++ doesn't fix the order in which call arguments are
        // evaluated; this way the duration always comes before the value.
        float const fSeconds = m_duration.Evaluate();
        gcSetFade(pController->m_fOpacity, pController->m_fOpacityTarget, pController->m_fOpacityStep,
                  m_value.Evaluate(), fSeconds);
        break;
    }
    case OperationAttractToPoint:
        if (pParticles) {
            pParticles->m_nTargetMode = gcSubGeomTarget::MODE_POINT;
            pParticles->m_targetPoint = cHandleT<ePoint>(m_point.Get(true));
            // Just one of the two targets is kept, the one that fits the mode.
            pParticles->m_targetEntity = cHandleT<gcEntity>();
        }
        break;
    case OperationAttractToNode:
        if (pParticles) {
            gcEntity const* const pSecond = m_secondEntity.Get(true);
            pParticles->m_nTargetMode = gcSubGeomTarget::MODE_NODE;
            pParticles->m_targetEntity = cHandleT<gcEntity>(pSecond);
            // Without a second entity or a matching node the index is -1, yet the mode still
            // changes to the node mode.
            pParticles->m_nTargetNode = gcNodeIndex(pSecond, m_node);
            pParticles->m_targetPoint = cHandleT<ePoint>();
        }
        break;
    case OperationScale:
    case OperationScaleX:
    case OperationScaleY:
    case OperationScaleZ:
        // When this test fails the value isn't evaluated at all.
        if (pController->IsA(gcDynamicModelController::Type()) && pController->m_pGeom) {
            // Indexed by the operation's distance from OperationScale, so the four scale
            // operations must keep consecutive values in this order. OperationScaleY is 5, and 5 -
            // 3 = 2 selects FLAG_SCALE_Y. Entry 0 doubles as the mask of all axes.
            static constexpr uint8_t s_axes[] = {
                eGeom::FLAG_SCALE_X | eGeom::FLAG_SCALE_Y | eGeom::FLAG_SCALE_Z,
                eGeom::FLAG_SCALE_X,
                eGeom::FLAG_SCALE_Y,
                eGeom::FLAG_SCALE_Z,
            };
            eGeom& geom = *pController->m_pGeom;
            // The geometry has one scale shared by its flagged axes, and zero or negative values
            // are raised to the minimum: -2 is stored as 0.00001.
            geom.m_fScale = std::max(m_value.Evaluate(), s_fMinScale);
            // All axis flags are cleared before the new ones are set, so scaling X and then Y
            // leaves Y alone scaled.
            geom.m_nGeomFlags =
                static_cast<uint8_t>((geom.m_nGeomFlags & ~s_axes[0]) | s_axes[m_nOperation - OperationScale]);
        }
        break;
    default: break;
    }
    return 1.0f;
}

void gcDoEntitySubGeomOp::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, "[SubGeom(");
    gcAppendValueText(pBuffer, m_index);
    AppendText(pBuffer, ")].\?\?\?");
    switch (m_nOperation) {
    case OperationFade:
        AppendText(pBuffer, "( ");
        gcAppendValueText(pBuffer, m_value);
        AppendText(pBuffer, ", over ");
        gcAppendValueText(pBuffer, m_duration);
        AppendText(pBuffer, " sec )");
        break;
    case OperationAttractToPoint:
        AppendText(pBuffer, "( ");
        gcAppendReferenceText(pBuffer, m_point);
        AppendText(pBuffer, " )");
        break;
    case OperationAttractToNode:
        AppendText(pBuffer, "( ");
        gcAppendReferenceText(pBuffer, m_secondEntity);
        AppendTextF(pBuffer, " node %s )", m_node.Get());
        break;
    case OperationScale:
    case OperationScaleX:
    case OperationScaleY:
    case OperationScaleZ:
        AppendText(pBuffer, "( ");
        gcAppendValueText(pBuffer, m_value);
        AppendText(pBuffer, " )");
        break;
    default: break;
    }
}
