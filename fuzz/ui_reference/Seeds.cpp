// Seeds of the UI reference target, written by the references' own
// writers: dialog references of every generic primary naming the shared
// and the plain dialog, widget references of every widget primary naming a
// widget of the shared dialog, one naming an id that is no control, and
// one whose dialog names nothing.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/ui_reference/UIReferenceWorld.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "ui/gcDesiredUIDialog.h"
#include "ui/gcDesiredUIWidget.h"

#include <string>

namespace {

FuzzBytes Member(uint8_t nChoice, cBase const* pObject)
{
    return FuzzPrefixed(nChoice, FuzzSeeds::WriteFile([&](cFile& file) {
                            cWriteBlock block(file, kUIReferenceVersion);
                            block.WriteBase(pObject);
                        }));
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz UI reference seeds", 1024 * 1024, 0);
    UIReferenceWorld world(pool);
    for (int nPrimary = 0; nPrimary <= 12; ++nPrimary) {
        auto* pRef = static_cast<gcDesiredUIDialog*>(gcDesiredUIDialog::New(&pool, nullptr));
        pRef->m_nPrimary = nPrimary;
        pRef->m_handle = cHandleT<gcUIDialog>(nPrimary % 2 ? world.m_pShared : world.m_pPlain);
        seeds.Add("dialog" + std::to_string(nPrimary), Member(0, pRef));
        delete pRef;
    }
    for (int nPrimary = 0; nPrimary <= 14; ++nPrimary) {
        auto* pRef = static_cast<gcDesiredUIWidget*>(gcDesiredUIWidget::New(&pool, nullptr));
        pRef->m_helper.m_nPrimary = nPrimary;
        pRef->m_helper.m_dialog = cHandleT<gcUIDialog>(world.m_pShared);
        pRef->m_helper.m_widget = world.m_pWidgets[nPrimary % UIReferenceWorld::s_nWidgets]->GetHandle();
        seeds.Add("widget" + std::to_string(nPrimary), Member(1, pRef));
        delete pRef;
    }
    auto* pMissing = static_cast<gcDesiredUIWidget*>(gcDesiredUIWidget::New(&pool, nullptr));
    pMissing->m_helper.m_nPrimary = gcDesiredUIWidgetHelper::PrimaryHandle;
    pMissing->m_helper.m_dialog = cHandleT<gcUIDialog>(world.m_pPlain);
    pMissing->m_helper.m_widget.m_nSubHandle = 0x30007u;
    seeds.Add("widget_no_control", Member(1, pMissing));
    pMissing->m_helper.m_dialog = cHandleT<gcUIDialog>();
    seeds.Add("widget_no_dialog", Member(1, pMissing));
    delete pMissing;
}
