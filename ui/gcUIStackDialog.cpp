/*
 * Shows one dialog by itself: the constructor opens it on the full-screen layer, Draw presents
 * whole frames around the video calls, and the destructor closes it with that layer made current.
 */
#include "ui/gcUIStackDialog.h"

#include "core/cHandle.h"
#include "platform/eVideo.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

gcUIStackDialog::gcUIStackDialog(gcUIDialog* pDialog)
{
    if (pDialog)
        m_pDialog = gcUI::s_fullscreenUI.OpenDialog(pDialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
    Draw();
    Draw();
}

gcUIStackDialog::~gcUIStackDialog()
{
    if (m_pDialog) {
        gcUI* const pSavedUI = gcUI::s_pCurUI;
        gcUI::s_pCurUI = &gcUI::s_fullscreenUI;
        // The pointer kept for a shared dialog is not the open instance, so its live copy is
        // looked up; it may be gone by now.
        gcUIDialog* const pDialog =
            (m_pDialog->GetFlags() & gcUIDialog::s_nShared) ? gcUI::GetActiveSpawnedDialog(m_pDialog) : m_pDialog;
        gcUI* const pUI = pDialog ? pDialog->GetUI() : nullptr;
        if (pUI && pUI->FindDialog(pDialog) >= 0) {
            // Cleared before the close, so that no close action is left to run.
            pDialog->SetCloseAction(nullptr);
            pDialog->SetState(pDialog->GetState() | gcUIDialog::s_nClosing);
            pUI->ActualCloseDialog(pDialog, false);
            pDialog->SetState(pDialog->GetState() & ~gcUIDialog::s_nClosing);
        }
        gcUI::s_pCurUI = pSavedUI;
    }
    eVideo::Flush();
}

void gcUIStackDialog::Draw()
{
    eVideo::PreFlip();
    eVideo::BeginFrame();
    eVideo::SetViewport(nullptr);
    eVideo::Clear(true, true, 0, 1.0f, nullptr);
    if (m_pDialog)
        m_pDialog->Draw(0);
    eVideo::EndFrame();
    eVideo::Flip();
}
