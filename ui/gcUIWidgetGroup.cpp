#include "ui/gcUIWidgetGroup.h"

#include "core/cAssert.h"

C_TYPE_DEFINE(gcUIWidgetGroup, gcUIWidget, .m_nTypeId = 133);

bool gcUIWidgetGroup::s_bInteractiveCopy = false;

gcUIWidgetGroup::gcUIWidgetGroup(cBase* pOwner) : gcUIWidget(pOwner) {}

gcUIWidgetGroup::~gcUIWidgetGroup() { cAssert(m_ppCells == nullptr); }

gcUIWidgetGroup& gcUIWidgetGroup::operator=(gcUIWidgetGroup const&)
{
    cAssert(!"gcUIWidgetGroup::operator= is not built yet");
    return *this;
}
void gcUIWidgetGroup::AssignCopy(cBase const*) { cAssert(!"gcUIWidgetGroup::AssignCopy is not built yet"); }
void gcUIWidgetGroup::Write(cFile&) const { cAssert(!"gcUIWidgetGroup::Write is not built yet"); }
bool gcUIWidgetGroup::Read(cFile&, cMemPool*)
{
    cAssert(!"gcUIWidgetGroup::Read is not built yet");
    return false;
}
void gcUIWidgetGroup::VisitReferences(unsigned int, cBase*, void (*)(cBase*, cBase*, void*), void*, unsigned int)
{
    cAssert(!"gcUIWidgetGroup::VisitReferences is not built yet");
}
void gcUIWidgetGroup::InsertIntoDialog(gcUIDialog*) { cAssert(!"gcUIWidgetGroup::InsertIntoDialog is not built yet"); }
cArray<cHandleT<eSprite>> const* gcUIWidgetGroup::GetResizableSprites()
{
    cAssert(!"gcUIWidgetGroup::GetResizableSprites is not built yet");
    return nullptr;
}
bool gcUIWidgetGroup::NeedsEffectUpdate() const
{
    return (m_nGroupFlags & s_nChildEffectsPending) || gcUIWidget::NeedsEffectUpdate();
}
void gcUIWidgetGroup::InitialUpdate() { cAssert(!"gcUIWidgetGroup::InitialUpdate is not built yet"); }
void gcUIWidgetGroup::InitialUpdateUI() { cAssert(!"gcUIWidgetGroup::InitialUpdateUI is not built yet"); }
void gcUIWidgetGroup::Update(cTimeValue, gcEventStackData const&)
{
    cAssert(!"gcUIWidgetGroup::Update is not built yet");
}
void gcUIWidgetGroup::UpdateUI(cTimeValue, gcEventStackData const&)
{
    cAssert(!"gcUIWidgetGroup::UpdateUI is not built yet");
}
float gcUIWidgetGroup::OnConfirm(gcEventStackData const&)
{
    cAssert(!"gcUIWidgetGroup::OnConfirm is not built yet");
    return 0.0f;
}
float gcUIWidgetGroup::OnBack(gcEventStackData const&)
{
    cAssert(!"gcUIWidgetGroup::OnBack is not built yet");
    return 0.0f;
}
void gcUIWidgetGroup::Focus(bool, bool) { cAssert(!"gcUIWidgetGroup::Focus is not built yet"); }
bool gcUIWidgetGroup::HandleEnable(bool)
{
    cAssert(!"gcUIWidgetGroup::HandleEnable is not built yet");
    return false;
}
bool gcUIWidgetGroup::HandleShow(bool)
{
    cAssert(!"gcUIWidgetGroup::HandleShow is not built yet");
    return false;
}
void gcUIWidgetGroup::OnGetSize(mVec2*, mVec2*, unsigned int) const
{
    cAssert(!"gcUIWidgetGroup::OnGetSize is not built yet");
}
void gcUIWidgetGroup::Draw(eCamera const&, mOCS const&, eRect const&, eRect const&, float, float, float, unsigned int)
{
    cAssert(!"gcUIWidgetGroup::Draw is not built yet");
}
bool gcUIWidgetGroup::IsUpdateEmpty(bool, bool) const
{
    cAssert(!"gcUIWidgetGroup::IsUpdateEmpty is not built yet");
    return true;
}
void gcUIWidgetGroup::SetDimensions(int, int) { cAssert(!"gcUIWidgetGroup::SetDimensions is not built yet"); }
gcUIWidget* gcUIWidgetGroup::GetCellWidget(gcUICell) const
{
    cAssert(!"gcUIWidgetGroup::GetCellWidget is not built yet");
    return nullptr;
}
bool gcUIWidgetGroup::FindWidgetCell(cSubHandleT<gcUIWidget>, gcUICell*) const
{
    cAssert(!"gcUIWidgetGroup::FindWidgetCell is not built yet");
    return false;
}
void gcUIWidgetGroup::InsertInDrawOrder(int, gcUIWidget*, gcUIWidget*)
{
    cAssert(!"gcUIWidgetGroup::InsertInDrawOrder is not built yet");
}
void gcUIWidgetGroup::InsertInDrawOrder(gcUICell, cSubHandleT<gcUIWidget>, cSubHandleT<gcUIWidget>)
{
    cAssert(!"gcUIWidgetGroup::InsertInDrawOrder is not built yet");
}
void gcUIWidgetGroup::RemoveCellWidget(gcUICell, gcUIWidget*)
{
    cAssert(!"gcUIWidgetGroup::RemoveCellWidget is not built yet");
}
void gcUIWidgetGroup::DeleteCellWidgets(gcUICell, bool)
{
    cAssert(!"gcUIWidgetGroup::DeleteCellWidgets is not built yet");
}
void gcUIWidgetGroup::DeleteAllWidgets(bool) { cAssert(!"gcUIWidgetGroup::DeleteAllWidgets is not built yet"); }
void gcUIWidgetGroup::ComputeChildSize(unsigned int) const
{
    cAssert(!"gcUIWidgetGroup::ComputeChildSize is not built yet");
}
void gcUIWidgetGroup::ResizeCellsEvenly(eRect const&, unsigned int) const
{
    cAssert(!"gcUIWidgetGroup::ResizeCellsEvenly is not built yet");
}
mVec2 gcUIWidgetGroup::GetCellPos(gcUICell) const
{
    cAssert(!"gcUIWidgetGroup::GetCellPos is not built yet");
    return {0.0f, 0.0f};
}
void gcUIWidgetGroup::UpdateChildEffects(cTimeValue)
{
    cAssert(!"gcUIWidgetGroup::UpdateChildEffects is not built yet");
}
