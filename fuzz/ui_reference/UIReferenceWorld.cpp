/*
 * Builds the objects by hand instead of loading them: both dialogs come from one factory under
 * fixed GUIDs, and the widgets are then hung in the shared dialog's root group. Teardown goes
 * through the factory alone.
 */
#include "fuzz/ui_reference/UIReferenceWorld.h"

#include "tests/fixtures/ui/TestUIWidget.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

namespace {

constexpr unsigned int kDialogGroup = 139;

gcUIDialog* MakeDialog(TestFactory& factory, uint32_t nGuid, uint32_t nFlags)
{
    auto* pDialog = static_cast<gcUIDialog*>(factory.CreateObject(gcUIDialog::Type(), cGUID(nGuid, 9), false, 0, true));
    FuzzCheck(pDialog != nullptr, "a dialog cannot be made");
    // Nothing is read from a file here, so the load result is set by hand.
    pDialog->SetLoadResult(true);
    pDialog->SetFlags(nFlags);
    return pDialog;
}

} // namespace

UIReferenceWorld::UIReferenceWorld(cMemPool& pool)
    : m_pFactory(TestFactory::Create(&pool, {kDialogGroup})), m_pShared(nullptr), m_pPlain(nullptr), m_pWidgets()
{
    FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
    m_pShared = MakeDialog(*m_pFactory, 0x55520001u, gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared);
    m_pPlain = MakeDialog(*m_pFactory, 0x55520002u, gcUIDialog::s_nDefaultFlags);
    gcUIWidgetGroup& root = m_pShared->GetRootGroup();
    root.SetDimensions(1, s_nWidgets);
    for (int i = 0; i < s_nWidgets; ++i) {
        auto* pWidget = static_cast<TestUIWidget*>(TestUIWidget::New(&pool, &root));
        FuzzCheck(pWidget != nullptr, "a widget cannot be made");
        // OR keeps the flags the widget was made with.
        pWidget->m_nFlags |= gcUIWidget::s_nFocusable;
        pWidget->InsertIntoDialog(m_pShared);
        root.InsertInDrawOrder(i, pWidget, nullptr);
        m_pWidgets[i] = pWidget;
    }
}

UIReferenceWorld::~UIReferenceWorld()
{
    // The dialogs and widgets get no delete of their own here, so the member pointers must not be
    // used past this point.
    m_pFactory->Clean(false);
    delete m_pFactory;
}
