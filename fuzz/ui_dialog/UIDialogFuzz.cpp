/*
 * Builds a factory and a sample dialog, and checks dialogs in two layers. The tree check compares
 * two views of the same widgets, the control table and the rings below the root group, by counting
 * both. The pointer check runs the tree check first, because its own search has no step limit and
 * needs closed rings. The sample looks its sprites up by the ids the factory function gave them,
 * so it has to be passed a factory made there.
 */
#include "fuzz/ui_dialog/UIDialogFuzz.h"

#include "effects/eSprite.h"
#include "script/gcMessageHandler.h"
#include "script/gcStateInfo.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

namespace {

constexpr unsigned int kSpriteGroup = 62;
constexpr unsigned int kMaterialGroup = 17;
constexpr unsigned int kDialogGroup = 139;

gcMessageHandler* Handled(cMemPool* pPool, cBase* pOwner, int nMessage)
{
    auto* pHandler = static_cast<gcMessageHandler*>(gcMessageHandler::New(pPool, pOwner));
    FuzzCheck(pHandler != nullptr, "a seed handler cannot be made");
    pHandler->m_key = gcStateInfo::GetSystemMessage(nMessage);
    pHandler->m_nKind = gcMessageHandler::KIND_HANDLED;
    return pHandler;
}

// The group must already have its dimensions, since nCell names one of its cells. The sample asks
// for a widget's handle only after this has put it into the dialog.
TestUIWidget* AddWidget(cMemPool* pPool, gcUIDialog* pDialog, gcUIWidgetGroup& group, int nCell)
{
    auto* pWidget = static_cast<TestUIWidget*>(TestUIWidget::New(pPool, &group));
    FuzzCheck(pWidget != nullptr, "a seed widget cannot be made");
    pWidget->m_nFlags |= gcUIWidget::s_nFocusable;
    pWidget->InsertIntoDialog(pDialog);
    group.InsertInDrawOrder(nCell, pWidget, nullptr);
    return pWidget;
}

// Walks the group's rings and, below it, every nested group's; the number
// of the table's widgets met.
int CheckGroup(gcUIDialog const& dialog, gcUIWidgetGroup const& group)
{
    int nWidgets = 0;
    for (int r = 0; r < group.GetNumRows(); ++r)
        for (int c = 0; c < group.GetNumCols(); ++c) {
            // An empty cell has no head, so the loop is skipped and the cell adds nothing.
            gcUIWidget const* const pHead = group.GetCellWidget(gcUICell(r, c));
            gcUIWidget const* pWidget = pHead;
            int nSteps = 0;
            while (pWidget) {
                // More widgets than the largest table holds, with those the
                // table does not hold, is a ring that never comes back.
                FuzzCheck(++nSteps <= 2 * gcUIDialog::s_nMaxControls, "a ring does not close");
                FuzzCheck(pWidget->GetOwner() == &group, "a ring holds a widget of another group");
                // A widget whose stored slot the table cannot give it stays
                // in its ring unregistered; only those the table holds count.
                if (dialog.GetControl(pWidget->GetHandle(), 0) == pWidget)
                    ++nWidgets;
                // A nested group counts once for itself and again for what it holds, because it
                // can have a slot of its own in the table.
                if (auto const* pInner = dcast<gcUIWidgetGroup const*>(pWidget))
                    nWidgets += CheckGroup(dialog, *pInner);
                // The step comes before the comparison with the head, so a ring of one, whose next
                // is itself, is still visited once.
                pWidget = pWidget->GetNextZWidget();
                if (pWidget == pHead)
                    break;
            }
        }
    return nWidgets;
}

// Whether the widget is the group or in a ring below it (the rings are
// closed: FuzzCheckDialogTree checks it first).
bool InTree(gcUIWidgetGroup const& group, gcUIWidget const* pWanted)
{
    // The wanted pointer is only compared, never followed, so a record left naming a destroyed
    // widget can be tested without reading freed memory.
    if (pWanted == &group)
        return true;
    for (int r = 0; r < group.GetNumRows(); ++r)
        for (int c = 0; c < group.GetNumCols(); ++c) {
            gcUIWidget const* const pHead = group.GetCellWidget(gcUICell(r, c));
            // The next pointer becomes null on return to the head: a ring A, B, C gives A, B, C
            // and then ends.
            for (gcUIWidget const* p = pHead; p; p = p->GetNextZWidget() == pHead ? nullptr : p->GetNextZWidget()) {
                if (p == pWanted)
                    return true;
                if (auto const* pInner = dcast<gcUIWidgetGroup const*>(p); pInner && InTree(*pInner, pWanted))
                    return true;
            }
        }
    return false;
}

} // namespace

TestFactory* FuzzUIDialogFactory(cMemPool* pPool)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {kSpriteGroup, kMaterialGroup, kDialogGroup});
    FuzzCheck(pFactory != nullptr, "the factory cannot be made");
    // The ids made are 0x53505201 and 0x53505202, the two that FuzzUIDialogSample looks up.
    for (uint32_t i = 1; i <= 2; ++i) {
        cObject* pSprite = pFactory->CreateObject(eSprite::Type(), cGUID(0x53505200u + i, 7), false, 0, true);
        FuzzCheck(pSprite != nullptr, "a sprite cannot be made");
        pSprite->SetLoadResult(true);
    }
    return pFactory;
}

gcUIDialog* FuzzUIDialogSample(TestFactory* pFactory, cMemPool* pPool)
{
    auto* pDialog = static_cast<gcUIDialog*>(gcUIDialog::New(pPool, nullptr));
    FuzzCheck(pDialog != nullptr, "the seed dialog cannot be made");
    pDialog->SetFlags(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared | gcUIDialog::s_nResizableFrame);
    pDialog->SetMaxLiveCopies(2);
    gcUIWidgetGroup& root = pDialog->GetRootGroup();
    root.SetDimensions(1, 2);
    TestUIWidget* pFirst = AddWidget(pPool, pDialog, root, 0);
    auto* pInner = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(pPool, &root));
    FuzzCheck(pInner != nullptr, "the seed group cannot be made");
    pInner->InsertIntoDialog(pDialog);
    root.InsertInDrawOrder(1, pInner, nullptr);
    // The inner group gets its single cell before the loop below adds widgets to cell 0.
    pInner->SetDimensions(1, 1);
    TestUIWidget* pLast = nullptr;
    for (int i = 0; i < 3; ++i)
        pLast = AddWidget(pPool, pDialog, *pInner, 0);
    // The neighbours are the root's widget and the third one of the nested group, so the links
    // cross from one group to another.
    pFirst->SetNeighbor(gcUIWidget::NEIGHBOR_RIGHT, pLast->GetHandle());
    pLast->SetNeighbor(gcUIWidget::NEIGHBOR_LEFT, pFirst->GetHandle());
    pDialog->SetInitialFocus(pFirst->GetHandle());
    pDialog->GetMessageHandlers().Add(Handled(pPool, pDialog, 20));
    pDialog->GetMessageHandlers().Add(Handled(pPool, pDialog, 27));
    pFirst->m_messageHandlers.Add(Handled(pPool, pFirst, 26));
    // A 1 x 2 panel, two frame pieces and one widget frame piece, naming the
    // factory's sprites.
    cHandleT<eSprite> const first(
        static_cast<eSprite*>(pFactory->FindObject(eSprite::Type(), cGUID(0x53505201u, 7), false)));
    cHandleT<eSprite> const second(
        static_cast<eSprite*>(pFactory->FindObject(eSprite::Type(), cGUID(0x53505202u, 7), false)));
    pDialog->SetBackgroundGrid(1, 2);
    pDialog->m_backgroundTiles.SetSize(2, first);
    // Replacing the second tile makes the two cells of the panel name different sprites.
    pDialog->m_backgroundTiles[1] = second;
    pDialog->m_frameSprites.SetSize(2, second);
    pDialog->m_widgetFrameSprites.SetSize(1, first);
    pDialog->SetInstanceSize(0x800);
    return pDialog;
}

// For the sample both counts are 5: the first widget, the nested group and its three widgets. The
// root is not counted by the ring walk, so it must not hold a slot either.
void FuzzCheckDialogTree(gcUIDialog const& dialog)
{
    int nInTable = 0;
    for (int i = 0; i < dialog.GetNumControls(); ++i) {
        gcUIWidget const* const pWidget = dialog.GetControlAt(i);
        if (!pWidget)
            continue;
        ++nInTable;
        // The low 16 bits of the sub-handle are the slot: 0x30007 belongs in slot 7.
        FuzzCheck(static_cast<int>(pWidget->GetHandle().m_nSubHandle & 0xFFFFu) == i,
                  "a control sits outside its own slot");
        FuzzCheck(pWidget->GetParentDialog() == &dialog, "a control belongs to another dialog");
    }
    FuzzCheck(CheckGroup(dialog, dialog.GetRootGroup()) == nInTable, "a control is in no ring");
}

void FuzzCheckPointerRecords(gcUIDialog& dialog)
{
    FuzzCheckDialogTree(dialog);
    // Record numbers start at -1, so the last is two below the number of pointers; with 4 they
    // would be -1, 0, 1 and 2.
    for (int i = -1; i < gcUIDialog::s_nNumPointers - 1; ++i) {
        gcUIDialog::gcPointerRecord const& record = dialog.GetPointerRecord(i);
        for (gcUIWidget const* p : {record.m_pCurrent, record.m_pNext, record.m_pPressed})
            FuzzCheck(!p || InTree(dialog.GetRootGroup(), p), "a pointer record names a widget not in the tree");
    }
}
