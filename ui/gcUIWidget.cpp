#include "ui/gcUIWidget.h"

#include "core/cAssert.h"
#include "script/gcMessageHandler.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

C_TYPE_DEFINE(gcUIWidget, cNamed, .m_nTypeId = 132);

mVec2 gcUIWidget::s_extraCellPadLeftTop{0.0f, 0.0f};
mVec2 gcUIWidget::s_extraCellPadRightBottom{0.0f, 0.0f};

gcUIWidget::gcUIWidget(cBase* pOwner) : cNamed(pOwner), m_pParentDialog(GetParentDialog())
{
    for (gcUIWidgetPair& neighbor : m_neighbors)
        neighbor.m_handle = cHandleT<gcUIDialog>(m_pParentDialog);
}

gcUIWidget::~gcUIWidget() { m_messageHandlers.RemoveAll(); }

gcUIWidget& gcUIWidget::operator=(gcUIWidget const&)
{
    cAssert(!"gcUIWidget::operator= is not built yet");
    return *this;
}

void gcUIWidget::Write(cFile&) const { cAssert(!"gcUIWidget::Write is not built yet"); }
bool gcUIWidget::Read(cFile&, cMemPool*)
{
    cAssert(!"gcUIWidget::Read is not built yet");
    return false;
}
void gcUIWidget::VisitReferences(unsigned int, cBase*, void (*)(cBase*, cBase*, void*), void*, unsigned int)
{
    cAssert(!"gcUIWidget::VisitReferences is not built yet");
}
void gcUIWidget::InsertIntoDialog(gcUIDialog*) { cAssert(!"gcUIWidget::InsertIntoDialog is not built yet"); }
cArray<cHandleT<eSprite>> const* gcUIWidget::GetResizableSprites()
{
    cAssert(!"gcUIWidget::GetResizableSprites is not built yet");
    return nullptr;
}
bool gcUIWidget::NeedsEffectUpdate() const { return (m_nFlags & s_nEffectRunning) != 0; }
void gcUIWidget::PlayEffect(gcUIEffect) { cAssert(!"gcUIWidget::PlayEffect is not built yet"); }
void gcUIWidget::InitialUpdate() { cAssert(!"gcUIWidget::InitialUpdate is not built yet"); }
void gcUIWidget::InitialUpdateUI() { cAssert(!"gcUIWidget::InitialUpdateUI is not built yet"); }
void gcUIWidget::Update(cTimeValue, gcEventStackData const&) { cAssert(!"gcUIWidget::Update is not built yet"); }
void gcUIWidget::UpdateUI(cTimeValue, gcEventStackData const&) { cAssert(!"gcUIWidget::UpdateUI is not built yet"); }
float gcUIWidget::OnConfirm(gcEventStackData const&)
{
    cAssert(!"gcUIWidget::OnConfirm is not built yet");
    return 0.0f;
}
float gcUIWidget::OnBack(gcEventStackData const&)
{
    cAssert(!"gcUIWidget::OnBack is not built yet");
    return 0.0f;
}
void gcUIWidget::Enable(bool) { cAssert(!"gcUIWidget::Enable is not built yet"); }
void gcUIWidget::Focus(bool, bool) { cAssert(!"gcUIWidget::Focus is not built yet"); }
bool gcUIWidget::HandleEnable(bool)
{
    cAssert(!"gcUIWidget::HandleEnable is not built yet");
    return false;
}
bool gcUIWidget::HandleShow(bool)
{
    cAssert(!"gcUIWidget::HandleShow is not built yet");
    return false;
}
void gcUIWidget::Show(bool) { cAssert(!"gcUIWidget::Show is not built yet"); }
void gcUIWidget::OnGetSize(mVec2*, mVec2*, unsigned int) const { cAssert(!"gcUIWidget::OnGetSize is not built yet"); }
void gcUIWidget::GetScreenPos(eCamera const*, eRect const&, unsigned int, mVec2*, mVec2*, mVec2*, mVec2*) const
{
    cAssert(!"gcUIWidget::GetScreenPos is not built yet");
}
bool gcUIWidget::IsUpdateEmpty(bool, bool) const
{
    cAssert(!"gcUIWidget::IsUpdateEmpty is not built yet");
    return true;
}
float gcUIWidget::Send(gcEnumerationKey const&, gcEventParams const&, gcEventStackData const&) const
{
    cAssert(!"gcUIWidget::Send is not built yet");
    return 0.0f;
}
float gcUIWidget::SendRecursive(gcEnumerationKey const&, gcEventStackData const&)
{
    cAssert(!"gcUIWidget::SendRecursive is not built yet");
    return 0.0f;
}
void gcUIWidget::CaptureFocus(bool) { cAssert(!"gcUIWidget::CaptureFocus is not built yet"); }

gcUIWidgetGroup* gcUIWidget::GetParentGroup() const { return dcast<gcUIWidgetGroup*>(GetOwner()); }

gcUIDialog* gcUIWidget::GetParentDialog() const
{
    if (gcUIWidgetGroup const* pGroup = GetParentGroup())
        return pGroup->GetParentDialog();
    return dcast<gcUIDialog*>(GetOwner());
}

gcUIWidget* gcUIWidget::GetOuterMostFocusable(gcUIWidget*) const
{
    cAssert(!"gcUIWidget::GetOuterMostFocusable is not built yet");
    return nullptr;
}
void gcUIWidget::SetNeighbor(gcUINeighbor nDirection, cSubHandleT<gcUIWidget> widget)
{
    m_neighbors[nDirection].m_subHandle = widget;
}
cSubHandleT<gcUIWidget> gcUIWidget::GetNeighbor(gcUINeighbor nDirection) const
{
    return m_neighbors[nDirection].m_subHandle;
}
gcUIWidget* gcUIWidget::GetNeighborWidget(gcUINeighbor) const
{
    cAssert(!"gcUIWidget::GetNeighborWidget is not built yet");
    return nullptr;
}
void gcUIWidget::SetWidgetFlag(int nMask, bool bOn)
{
    if (bOn)
        m_nFlags |= static_cast<uint32_t>(nMask);
    else
        m_nFlags &= ~static_cast<uint32_t>(nMask);
}
void gcUIWidget::Detach() { cAssert(!"gcUIWidget::Detach is not built yet"); }
void gcUIWidget::SetSizeDirty()
{
    for (gcUIWidget* pWidget = this; pWidget; pWidget = pWidget->GetParentGroup())
        pWidget->m_nFlags |= s_nSizeDirty;
}
void gcUIWidget::UpdateEffect(cTimeValue) { cAssert(!"gcUIWidget::UpdateEffect is not built yet"); }
