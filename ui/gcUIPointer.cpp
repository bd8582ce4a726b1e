// Hit testing of the pointers while widgets draw, and keeping the dialog's
// pointer records clear of widgets that go away.
#include "platform/eColor.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputMouse.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidget.h"

// Keeps the corner of rect as the last drawn position even for a widget that does not use the
// mouse. A hit overwrites m_pNext in that pointer's record, so where widgets overlap, the last one
// tested with a hit stays there.
void gcUIWidget::MouseOver(eRect const& rect)
{
    m_lastDrawnPos = {rect.x, rect.y};
    if (!UsesMouse())
        return;
    gcUIDialog* const pDialog = m_pParentDialog;
    gcUI const* const pUI = pDialog ? pDialog->GetUI() : nullptr;
    if (!pUI)
        return;
    bool bOver = false;
    if ((pUI->GetFlags() & gcUI::s_nMouseAvailable) && pDialog->UsesMouse()) {
        // A pointer at (110, 45) over a rect at (100, 40) stores the relative position (10, 5).
        auto const hit = [&](int nPointer) {
            mVec2 const& pos = pUI->GetPointerPos(nPointer);
            if (!rect.Contains(pos))
                return;
            gcUIDialog::gcPointerRecord& record = pDialog->GetPointerRecord(nPointer);
            record.m_pNext = this;
            record.m_relative = {pos.x - rect.x, pos.y - rect.y};
            bOver = true;
        };
        if (eInputMouse::s_state.m_bPresent)
            hit(-1);
        int const nController = pDialog->GetController();
        // Controller -1 accepts every remote; otherwise just the dialog's own one counts.
        for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
            eInputJoystick::eInputState const& remote = eInputJoystick::s_state[i];
            if (remote.m_bPresent && remote.m_bPointerEnabled && (nController == -1 || nController == i))
                hit(i);
        }
    }
    SetWidgetFlag(s_nPointerOver, bOver);
}

// Compares addresses without touching the widget, so the widget's destructor can call it.
void gcUIDialog::ForgetPointerWidget(gcUIWidget const* pWidget)
{
    for (gcPointerRecord& record : m_pointers) {
        for (gcUIWidget** ppField : {&record.m_pCurrent, &record.m_pNext, &record.m_pPressed}) {
            if (*ppField == pWidget)
                *ppField = nullptr;
        }
    }
}
