#include "ui/gcUI.h"

#include "core/cHandle.h"
#include "platform/eInput.h"
#include "ui/gcUIDialog.h"

#include <algorithm>

C_TYPE_DEFINE(gcUI, cBase, .m_nTypeId = 237);

gcUI* gcUI::s_pCurUI = nullptr;
gcUI gcUI::s_fullscreenUI(nullptr, 0);

namespace {

// Sets the current layer for the duration of a scope.
class gcCurUIScope {
public:
    explicit gcCurUIScope(gcUI* pUI) : m_pPrevious(gcUI::s_pCurUI) { gcUI::s_pCurUI = pUI; }
    ~gcCurUIScope() { gcUI::s_pCurUI = m_pPrevious; }
    gcCurUIScope(gcCurUIScope const&) = delete;
    gcCurUIScope& operator=(gcCurUIScope const&) = delete;

private:
    gcUI* m_pPrevious;
};

} // namespace

gcUI::gcUI(cBase* pOwner, unsigned int nFlags) : cBase(pOwner), m_nFlags(nFlags) {}

gcUI& gcUI::operator=(gcUI const& source)
{
    m_nFlags = source.m_nFlags;
    for (int i = 0; i < s_nMaxDialogs; ++i) {
        m_pDialogs[i] = source.m_pDialogs[i];
        m_pReleaseQueue[i] = source.m_pReleaseQueue[i];
    }
    m_nTopIndex = source.m_nTopIndex;
    m_nReleaseCount = source.m_nReleaseCount;
    return *this;
}

void gcUI::AssignCopy(cBase const* pSource)
{
    if (gcUI const* pUI = dcast<gcUI const*>(pSource))
        *this = *pUI;
}

gcUIDialog* gcUI::OpenDialog(gcUIDialog* pDialog, gcDoUIShowDialog const* pAction, cHandle const& participant1,
                             cHandle const& participant2, float fParam1, float fParam2, float fParam3)
{
    gcCurUIScope const scope(this);
    if (m_nTopIndex + 1 >= s_nMaxDialogs)
        return nullptr;
    // A shared dialog opens a live copy of itself, which is not built yet.
    if (pDialog->GetFlags() & gcUIDialog::s_nShared)
        return nullptr;
    gcUI* const pOldUI = pDialog->GetUI();
    if (pOldUI && pOldUI != this)
        pOldUI->CloseDialog(pDialog, nullptr, nullptr, false);
    if (pOldUI)
        pOldUI->Unqueue(pDialog);
    pDialog->SetUI(this);
    pDialog->OnOpened(pAction, participant1, participant2, fParam1, fParam2, fParam3);
    return pDialog;
}

void gcUI::CloseDialog(gcUIDialog* pDialog, gcDoUIShowDialog const* pAction, float* pResult, bool bTransition)
{
    gcCurUIScope const scope(this);
    if (pDialog->GetFlags() & gcUIDialog::s_nShared)
        pDialog = GetActiveSpawnedDialog(pDialog);
    pDialog->OnClosed(pAction, pResult, bTransition);
}

void gcUI::CloseAllDialogs()
{
    constexpr int nMaxPasses = 10;
    gcCurUIScope const scope(this);
    for (int nPass = 0; nPass < nMaxPasses && m_nTopIndex >= 0; ++nPass) {
        gcUIDialog* pOpen[s_nMaxDialogs] = {};
        int const nOpen = m_nTopIndex + 1;
        std::copy_n(m_pDialogs, nOpen, pOpen);
        for (int i = 0; i < nOpen; ++i)
            pOpen[i]->OnClosed(nullptr, nullptr, false);
    }
}

void gcUI::Unqueue(gcUIDialog* pDialog)
{
    if (!(pDialog->GetState() & gcUIDialog::s_nQueuedForRelease))
        return;
    for (int i = 0; i < m_nReleaseCount; ++i) {
        if (m_pReleaseQueue[i] == pDialog) {
            m_pReleaseQueue[i] = m_pReleaseQueue[--m_nReleaseCount];
            m_pReleaseQueue[m_nReleaseCount] = nullptr;
            break;
        }
    }
    pDialog->SetState(pDialog->GetState() & ~gcUIDialog::s_nQueuedForRelease);
}

int gcUI::FindDialog(gcUIDialog const* pDialog) const
{
    for (int i = m_nTopIndex; i >= 0; --i)
        if (m_pDialogs[i] == pDialog)
            return i;
    return -1;
}

void gcUI::RemoveAt(int nIndex)
{
    for (int i = nIndex; i < m_nTopIndex; ++i)
        m_pDialogs[i] = m_pDialogs[i + 1];
    m_pDialogs[m_nTopIndex--] = nullptr;
}

bool gcUI::ActualOpenDialog(gcUIDialog* pDialog)
{
    int const nIndex = FindDialog(pDialog);
    if (nIndex < 0) {
        gcUIDialog* const pPrevious = GetFocusedDialog();
        ++m_nTopIndex;
        if (m_nTopIndex == 0) {
            m_pDialogs[0] = pDialog;
        } else if (pDialog->TakesFocus()) {
            int nSlot = m_nTopIndex;
            if (!(pDialog->GetFlags() & gcUIDialog::s_nAlwaysOnTop)) {
                // Below the run of always-on-top dialogs at the top.
                while (nSlot > 0 && (m_pDialogs[nSlot - 1]->GetFlags() & gcUIDialog::s_nAlwaysOnTop)) {
                    m_pDialogs[nSlot] = m_pDialogs[nSlot - 1];
                    --nSlot;
                }
            }
            m_pDialogs[nSlot] = pDialog;
        } else {
            for (int i = m_nTopIndex; i > 0; --i)
                m_pDialogs[i] = m_pDialogs[i - 1];
            m_pDialogs[0] = pDialog;
        }
        // Told even when the new dialog lands below an always-on-top dialog
        // that keeps the focus.
        if (pPrevious && pDialog->TakesFocus())
            pPrevious->OnFocused(false);
        if (!(m_nFlags & s_nWorldLayer))
            eInput::Update(0, false, true);
        return true;
    }
    gcUIDialog* const pFocused = GetFocusedDialog();
    if (pFocused == pDialog)
        return false;
    RemoveAt(nIndex);
    m_pDialogs[++m_nTopIndex] = pDialog;
    if (pDialog->TakesFocus()) {
        if (pFocused)
            pFocused->OnFocused(false);
        pDialog->OnFocused(true);
    }
    Unqueue(pDialog);
    return false;
}

bool gcUI::ActualCloseDialog(gcUIDialog* pDialog, bool bNotify)
{
    if (m_nTopIndex < 0)
        return false;
    int const nIndex = FindDialog(pDialog);
    bool const bRemoved = nIndex >= 0;
    bool bHadFocus = false;
    if (bRemoved) {
        bHadFocus = GetFocusedDialog() == pDialog;
        RemoveAt(nIndex);
        uint32_t const nState = pDialog->GetState();
        if ((nState & gcUIDialog::s_nDynamicInstance) && !(nState & gcUIDialog::s_nQueuedForRelease)) {
            m_pReleaseQueue[m_nReleaseCount++] = pDialog;
            pDialog->SetState(nState | gcUIDialog::s_nQueuedForRelease);
        }
        if (bNotify && !(m_nFlags & s_nWorldLayer))
            eInput::Update(0, false, true);
    }
    gcUIDialog* const pFocused = GetFocusedDialog();
    if (bRemoved) {
        if (bNotify)
            pDialog->OnShown(false);
        else
            pDialog->ClearEvents();
        // The hide events may have opened it again.
        if (FindDialog(pDialog) < 0)
            pDialog->SetUI(nullptr);
    }
    if (bNotify && bHadFocus) {
        gcUIDialog* const pNow = GetFocusedDialog();
        if (pNow && pNow == pFocused)
            pNow->OnFocused(true);
    }
    return bRemoved;
}

gcUIDialog* gcUI::GetFocusedDialog() const
{
    for (int i = m_nTopIndex; i >= 0; --i)
        if (m_pDialogs[i] && m_pDialogs[i]->TakesFocus())
            return m_pDialogs[i];
    return nullptr;
}

gcUIDialog* gcUI::GetPausingDialog() const
{
    for (int i = m_nTopIndex; i >= 0; --i)
        if (m_pDialogs[i] && m_pDialogs[i]->PausesGame())
            return m_pDialogs[i];
    return nullptr;
}

gcUIDialog* gcUI::GetActiveSpawnedDialog(gcUIDialog const* pDialog)
{
    gcUIDialog* const pGiven = const_cast<gcUIDialog*>(pDialog);
    gcUI const* const pUI = s_pCurUI;
    if (!pUI || !pDialog)
        return pGiven;
    if (gcUIDialog::s_pCurDialog && gcUIDialog::s_pCurDialog->GetOwner() == pDialog)
        return gcUIDialog::s_pCurDialog;
    for (int i = pUI->m_nTopIndex; i >= 0; --i)
        if (pUI->m_pDialogs[i] && pUI->m_pDialogs[i]->GetOwner() == pDialog)
            return pUI->m_pDialogs[i];
    return pGiven;
}
