/*
 * Evaluate reads the flag word and either closes all dialogs of one or more layers, opens one
 * dialog on the layer ChooseLayer picks, or closes one dialog on its own layer. Opening and
 * closing hand the layer this action itself, so the action has to outlive the dialog's use of it.
 * The field table serves storing, loading, copying and visiting alike, and its order is the order
 * of the stored block. GetText describes the same choices for display and leans on GetName for the
 * dialog's part.
 */
#include "actions/gcDoUIShowDialog.h"

#include "camera/gcCamera.h"
#include "camera/gcViewport.h"
#include "core/cMemPool.h"
#include "render/eMaterial.h"
#include "script/gcStateHandler.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

C_TYPE_DEFINE(gcDoUIShowDialog, gcAction, .m_nTypeId = 138);

namespace {

using A = gcDoUIShowDialog;

// An offset: x, then y.
template <mVec2 A::*M>
constexpr gcActionField<A> OffsetField()
{
    // The range 0 to ~0u covers every block version. The last slot is null because an offset holds
    // no reference to visit.
    return {0,
            ~0u,
            [](A const& action, cWriteBlock& block) {
                block.Write((action.*M).x);
                block.Write((action.*M).y);
            },
            [](A& action, cReadBlock& block) {
                block.Read((action.*M).x);
                block.Read((action.*M).y);
            },
            [](A& action, A const& source) { action.*M = source.*M; },
            nullptr};
}

// An event, written as none when it has no actions; read into a candidate
// that carries the event's name, so that a stored event keeps it; copied as
// the same stored event.
template <cBasePtrT<gcEvent> A::*M, char const* pName>
constexpr gcActionField<A> EventField()
{
    return {0,
            ~0u,
            [](A const& action, cWriteBlock& block) { gcWriteActions(block, action.*M); },
            [](A& action, cReadBlock& block) {
                // The event is allocated in the pool that owns the action, so both share one
                // lifetime.
                cMemPool* const pPool = gcOwningPool(&action);
                (action.*M).Set(new (pPool) gcEvent(&action, pName));
                (void)(action.*M).Read(block, pPool);
            },
            [](A& action, A const& source) {
                action.*M = source.*M;
                // A copy exists only when the source had an event, so the source pointer can be
                // dereferenced here.
                if (gcEvent* const pCopy = (action.*M).Get())
                    pCopy->CopyGUID(*(source.*M).Get());
            },
            [](A& action, unsigned int nMask, gcVisitor pVisitor, void* pData, unsigned int nFlags) {
                cVisitReference(nMask, &action, (action.*M).Get(), pVisitor, pData, nFlags);
            }};
}

// Named arrays, because a string literal cannot be a template argument.
constexpr char s_onShown[] = "OnShown";
constexpr char s_onHidden[] = "OnHidden";

// Reordering entries changes the block layout. The flags must also come before the version 9 and
// 10 entry, which adds a bit to them: flags 0x51 with transition kind 2 load as 0x151, and reading
// the flags afterwards would lose that bit.
constexpr gcActionField<A> s_fields[] = {
    gcField<&A::m_camera>(),
    gcField<&A::m_dialog>(),
    gcField<&A::m_nFlags>(),
    // Versions 9 and 10 have no own-transition flag: a transition kind
    // means the action's own transition.
    {9, 10, [](A const& action, cWriteBlock& block) { block.Write(action.m_nTransitionKind); },
     [](A& action, cReadBlock& block) {
         block.Read(action.m_nTransitionKind);
         if (action.m_nTransitionKind != 0)
             action.m_nFlags |= A::s_nOwnTransition;
     },
     nullptr, nullptr},
    gcField<&A::m_nTransitionKind>(11),
    gcField<&A::m_transitionTime>(),
    gcField<&A::m_transitionMaterial>(),
    OffsetField<&A::m_slideStart>(),
    OffsetField<&A::m_slideEnd>(),
    gcField<&A::m_param1>(),
    gcField<&A::m_param2>(),
    gcField<&A::m_param3>(),
    EventField<&A::m_pOnShown, s_onShown>(),
    EventField<&A::m_pOnHidden, s_onHidden>(),
    gcField<&A::m_pObject1>(),
    gcField<&A::m_pObject2>(12),
    gcField<&A::m_bStoreResult>(10),
    gcField<&A::m_nResultSlot>(10),
};

// The handle of the object a reference gives, when it is a cObject.
cHandle ObjectHandle(cBasePtrT<gcDesiredObject> const& reference)
{
    // An absent reference, or one to something other than a cObject, gives the null handle.
    gcDesiredObject const* const pReference = reference.Get();
    return cHandle(pReference ? dcast<cObject*>(pReference->GetObject(false)) : nullptr);
}

// Whether the event has actions to run.
bool HasActions(cBasePtrT<gcEvent> const& event) { return event && event->GetActions().GetFirst(); }

} // namespace

// Writes version 12 and reads 9 to 12.
gcActionForm<A> const gcDoUIShowDialog::s_form{12, 9, 12, s_fields};

namespace {
gcActionClass const s_classes[] = {gcActionClassOf<A>("gcDoUIShowDialog")};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcDoUIShowDialog::gcDoUIShowDialog(cBase* pOwner)
    : gcActionT(pOwner), m_transitionTime(this), m_param1(this), m_param2(this), m_param3(this), m_pObject1(this),
      m_pObject2(this), m_pOnShown(this), m_pOnHidden(this)
{
}

// Never returns null, so callers use the result untested. Flag 0x40 outranks 0x20, and the camera
// is resolved only when neither is set: 0x51 gives the current layer, 0x21 the full-screen one,
// 0x01 the camera's.
gcUI* gcDoUIShowDialog::ChooseLayer() const
{
    gcUI* pLayer = nullptr;
    if (m_nFlags & s_nCurrentLayer)
        pLayer = gcUI::s_pCurUI;
    else if (!(m_nFlags & s_nFullscreen))
        if (gcCamera* const pCamera = m_camera.Get(true))
            pLayer = &pCamera->GetUI();
    return pLayer ? pLayer : &gcUI::s_fullscreenUI;
}

float gcDoUIShowDialog::Evaluate() const
{
    // Closing all runs no transition, passes no action and runs no event.
    if (m_nFlags & s_nHideAll) {
        // Flags 0xA0 close the dialogs of each active viewport's camera and then the full-screen
        // layer; 0x80 alone closes those of the camera's layer. The loop runs zero times while no
        // viewports exist.
        if (m_nFlags & s_nFullscreen) {
            for (int i = 0; gcViewport::s_viewports && i < gcViewport::s_nNumViewports; ++i)
                if (gcViewport* const pViewport = gcViewport::Get(i); pViewport->m_bActive)
                    pViewport->m_camera.GetUI().CloseAllDialogs();
            gcUI::s_fullscreenUI.CloseAllDialogs();
        } else {
            ChooseLayer()->CloseAllDialogs();
        }
        return 1.0f;
    }
    bool const bShow = (m_nFlags & s_nShow) != 0;
    gcUIDialog* const pDialog = m_dialog.Get(true);
    // This test comes before the split into show and hide, so a hide with transition kind 1 and no
    // loaded material is refused too. It looks at the kind alone, not at s_nOwnTransition.
    if (!pDialog || (m_nTransitionKind == 1 && !m_transitionMaterial.Get())) {
        // Clears the slot on failure, so that later actions do not take an object left there
        // earlier for the dialog.
        if (bShow && m_bStoreResult)
            gcStoreTempObject(m_nResultSlot, nullptr);
        return 0.0f;
    }
    if (bShow) {
        gcUI* const pLayer = ChooseLayer();
        cHandle const object1 = ObjectHandle(m_pObject1);
        cHandle const object2 = ObjectHandle(m_pObject2);
        // Named locals fix the evaluation order at 3, 2, 1; C++ leaves the order of call arguments
        // open, and an expression may have side effects.
        float const fParam3 = m_param3.Evaluate();
        float const fParam2 = m_param2.Evaluate();
        float const fParam1 = m_param1.Evaluate();
        // The layer's returned dialog is what gets stored, since it need not be the one passed in.
        // The action gives 1.0 whatever comes back.
        gcUIDialog* const pOpened = pLayer->OpenDialog(pDialog, this, object1, object2, fParam1, fParam2, fParam3);
        if (m_bStoreResult)
            gcStoreTempObject(m_nResultSlot, pOpened);
        return 1.0f;
    }
    // A shared dialog is hidden from the current layer, as its live copy
    // there; any other from the layer it is open on.
    gcUI* const pLayer = (pDialog->GetFlags() & gcUIDialog::s_nShared) ? gcUI::s_pCurUI : pDialog->GetUI();
    // With no layer there is nothing to hide, which still counts as success.
    if (!pLayer)
        return 1.0f;
    // The null pointer tells the layer that no return value was given, which differs from a given
    // 0.0. The pointer is to a local, so it is good only during the call.
    float fReturn = 0.0f;
    if (m_param1.Get())
        fReturn = m_param1.Evaluate();
    pLayer->CloseDialog(pDialog, this, m_param1.Get() ? &fReturn : nullptr, true);
    return 1.0f;
}

void gcDoUIShowDialog::GetName(char* pBuffer) const
{
    pBuffer[0] = '\0';
    if (m_dialog.m_pRelationship.Get())
        return;
    AppendText(pBuffer,
               m_dialog.m_nPrimary == gcDesiredObjectHelper::PrimaryHandle ? m_dialog.m_handle.GetName() : "???");
}

void gcDoUIShowDialog::GetText(char* pBuffer) const
{
    char layer[s_nActionArgumentText] = "";
    if (m_nFlags & s_nFullscreen)
        AppendText(layer, "FullscreenUI");
    else if (m_nFlags & s_nCurrentLayer)
        AppendText(layer, "CurrentUI");
    else {
        // The camera's text may need the larger expression capacity, so it is made in its own
        // array and then cut to s_nActionArgumentText - 1 characters to fit the layer text.
        char camera[gcExpression::s_nTextCapacity] = "";
        m_camera.GetText(camera);
        camera[s_nActionArgumentText - 1] = '\0';
        AppendText(layer, camera);
    }
    // Shared by the hide-all text, which returns early, and the ordinary ending.
    auto const appendEvents = [&] {
        if (HasActions(m_pOnShown))
            AppendText(pBuffer, ", onShown");
        if (HasActions(m_pOnHidden))
            AppendText(pBuffer, ", onHidden");
    };
    if (m_nFlags & s_nHideAll) {
        AppendTextF(pBuffer, "%s.HideAll(", layer);
        appendEvents();
        AppendText(pBuffer, " )");
        return;
    }
    bool const bShow = (m_nFlags & s_nShow) != 0;
    if (m_bStoreResult)
        AppendText(pBuffer, "??? = ");
    // Hide names no layer, because Evaluate then takes it from the dialog and not from the
    // action's flags.
    if (bShow)
        AppendTextF(pBuffer, "%s.Show( ", layer);
    else
        AppendText(pBuffer, "Hide( ");
    // GetName starts by emptying its buffer, so handing it pBuffer would erase the text built so
    // far.
    char dialog[s_nActionArgumentText] = "";
    GetName(dialog);
    AppendText(pBuffer, dialog);
    if (m_nFlags & s_nOwnTransition)
        AppendText(pBuffer, ", Trans=???");
    for (cBasePtrT<gcDesiredObject> const* pObject : {&m_pObject1, &m_pObject2})
        if (gcDesiredObject const* pReference = pObject->Get()) {
            AppendText(pBuffer, ", ");
            gcAppendReferenceText(pBuffer, *pReference);
        }
    // Holds a reference, so listing the three parameters copies no value expression.
    struct Param {
        gcDesiredValue const& value;
        char const* pLabel;
    };
    // Parameter 1 changes its label because Evaluate passes it as the return value when hiding.
    // Parameters without an expression are left out.
    for (Param const param : {Param{m_param1, bShow ? ", Param1=" : ", Return="}, Param{m_param2, ", Param2="},
                              Param{m_param3, ", Param3="}})
        if (param.value.Get()) {
            AppendText(pBuffer, param.pLabel);
            gcAppendValueText(pBuffer, param.value);
        }
    appendEvents();
    AppendText(pBuffer, " )");
}
