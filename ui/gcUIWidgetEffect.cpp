// Moving a widget in its cell's draw order, which scripts use beside the
// scale and opacity effects to bring a widget to the front or send it back.
#include "ui/gcUIWidget.h"
#include "ui/gcUIWidgetGroup.h"

bool gcUIWidget::PushPull(bool bPush)
{
    gcUIWidgetGroup* const pGroup = GetParentGroup();
    gcUICell cell;
    if (!pGroup || !pGroup->FindWidgetCell(m_subHandle, &cell))
        return false;
    // Later widgets of the ring are drawn over earlier ones.
    gcUIWidget const* const pFirst = pGroup->GetCellWidget(cell);
    if (bPush) {
        if (pFirst == this)
            return false;
        pGroup->InsertInDrawOrder(cell, m_pPrevZ->GetHandle(), m_subHandle);
    } else {
        if (pFirst->m_pPrevZ == this)
            return false;
        pGroup->InsertInDrawOrder(cell, m_subHandle, m_pNextZ->GetHandle());
    }
    return true;
}
