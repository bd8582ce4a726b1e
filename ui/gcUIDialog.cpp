#include "ui/gcUIDialog.h"

#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "ui/gcUI.h"

C_TYPE_DEFINE(gcUIDialog, cObject, .m_nTypeId = 129, .m_pDataDir = "Dialogs", .m_pFileExt = "dlg", .m_nFlags = 5);

gcUIDialog* gcUIDialog::s_pCurDialog = nullptr;

namespace {

// Sets the current layer and dialog for the duration of a scope.
class gcCurDialogScope {
public:
    explicit gcCurDialogScope(gcUIDialog* pDialog) : m_pUI(gcUI::s_pCurUI), m_pDialog(gcUIDialog::s_pCurDialog)
    {
        gcUI::s_pCurUI = pDialog->GetUI();
        gcUIDialog::s_pCurDialog = pDialog;
    }
    ~gcCurDialogScope()
    {
        gcUI::s_pCurUI = m_pUI;
        gcUIDialog::s_pCurDialog = m_pDialog;
    }
    gcCurDialogScope(gcCurDialogScope const&) = delete;
    gcCurDialogScope& operator=(gcCurDialogScope const&) = delete;

private:
    gcUI* m_pUI;
    gcUIDialog* m_pDialog;
};

} // namespace

gcUIDialog::gcUIDialog(cBase* pOwner) : cObject(pOwner) {}

gcUIDialog::~gcUIDialog()
{
    if (m_pUI && !(m_nState & s_nDynamicInstance))
        m_pUI->CloseDialog(this, nullptr, nullptr, false);
}

void gcUIDialog::FreeDynamicInstance(gcUIDialog* pDialog) { delete pDialog; }

void gcUIDialog::Update(cTimeValue dt)
{
    gcCurDialogScope const scope(this);
    if (!m_pUI || (m_nState & s_nClosing))
        return;
    m_timeShown += dt;
}

void gcUIDialog::Draw(unsigned int) {}

bool gcUIDialog::PausesGame() const
{
    if (!(m_nFlags & s_nPausesGame))
        return false;
    if (!(m_nFlags & s_nPausesSinglePlayer))
        return true;
    if ((gcNetGame::s_nFlags & gcNetGame::s_nRunning) && gcNetGame::s_nMaxConnections > 0)
        return false;
    int nLocal = 0;
    for (int32_t const nController : gcPlayer::s_nLocalControllerId)
        nLocal += nController >= 0;
    return nLocal <= 1;
}

bool gcUIDialog::TakesFocus() const { return !(m_nFlags & s_nNeverFocus) && !(m_nState & s_nOpenedWithoutFocus); }

void gcUIDialog::OnOpened(gcDoUIShowDialog const* pAction, cHandle participant1, cHandle participant2, float fParam1,
                          float fParam2, float fParam3)
{
    m_participant1 = participant1;
    m_participant2 = participant2;
    m_fShowParams[0] = fParam1;
    m_fShowParams[1] = fParam2;
    m_fShowParams[2] = fParam3;
    if (m_pUI->GetFocusedDialog() == this && !(m_nState & s_nClosing))
        return;
    m_nState &= ~s_nClosing;
    bool const bWasInStack = m_pUI->FindDialog(this) >= 0;
    m_pOpenAction = pAction;
    m_nState &= ~s_nOpenedWithoutFocus;
    m_pUI->ActualOpenDialog(this);
    if (!bWasInStack) {
        m_fReturnValue = 0.0f;
        m_fVariables[0] = m_fVariables[1] = m_fVariables[2] = 0.0f;
    }
    if (m_nState & s_nClosing)
        return;
    // No transition runs: the dialog is uncovered at once.
    m_nFlags &= ~s_nHidden;
    if (!bWasInStack)
        OnShown(true);
}

void gcUIDialog::OnClosed(gcDoUIShowDialog const* pAction, float* pResult, bool bTransition)
{
    if (!m_pUI || m_pUI->FindDialog(this) < 0)
        return;
    m_pCloseAction = pAction;
    if (pResult)
        m_fReturnValue = *pResult;
    m_nState |= s_nClosing;
    m_pUI->ActualCloseDialog(this, bTransition);
    m_nState &= ~s_nClosing;
}

void gcUIDialog::OnShown(bool bShown)
{
    if (!bShown) {
        ClearEvents();
        OnFocused(false);
        return;
    }
    m_timeShown = 0;
    m_nState = (m_nState | s_nFirstUpdatePending) & ~s_nFocusedWhilePending;
    if (m_pUI && m_pUI->GetFocusedDialog() == this)
        OnFocused(true);
}

void gcUIDialog::OnFocused(bool) {}

void gcUIDialog::ClearEvents()
{
    m_pOpenAction = nullptr;
    m_pCloseAction = nullptr;
}
