/*
 * Sets up two UI layers over three registered dialogs and runs the save and restore passes over
 * them. The constructor registers the dialogs before it opens them, under constant GUIDs, so a
 * stream saved from one world can name the dialogs of another made later. Saving and restoring
 * share the layer order and the pass order, which must change together. The destructor works
 * backwards: layers, then leftover copies, then the dialogs themselves.
 */
#include "fuzz/ui_save/UISaveWorld.h"

#include "core/cHandle.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cOutStream.h"
#include "fuzz/support/FuzzSupport.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

#include <vector>

namespace {

gcUIDialog* MakeDialog(cMemPool* pPool, uint32_t nFlags, uint32_t nGuid)
{
    auto* pDialog = static_cast<gcUIDialog*>(gcUIDialog::New(pPool, nullptr));
    FuzzCheck(pDialog != nullptr, "a dialog cannot be made");
    pDialog->SetFlags(nFlags);
    gcUIWidgetGroup& root = pDialog->GetRootGroup();
    root.SetWidgetFlag(gcUIWidget::s_nShown, false);
    BuildTestWidgetTree(root, pPool, 1, 2, 1, 0);
    pDialog->SetGUID(cGUID(nGuid, 0));
    pDialog->SetLoadResult(true);
    // Registered last, so the manager never holds the dialog without its GUID and load result.
    FuzzCheck(cManager::Add(pDialog), "a dialog cannot be registered");
    return pDialog;
}

// Both passes of one layer, saving.
void SaveLayer(gcUI& ui, cOutStream& out)
{
    gcReplicationVisitor save(gcReplicationVisitor::MODE_SAVE_WRITE);
    save.SetMemCardStream(&out);
    ui.MemoryCardReplicateDynamic(save);
    ui.Write(out);
}

// Both passes of one layer, restoring.
void RestoreLayer(gcUI& ui, cInStream& in)
{
    // The dynamic pass is the same call as in SaveLayer; the visitor's mode and stream decide its
    // direction.
    gcReplicationVisitor load(gcReplicationVisitor::MODE_SAVE_READ);
    load.SetMemCardStream(&in);
    ui.MemoryCardReplicateDynamic(load);
    ui.Read(in);
}

} // namespace

UISaveWorld::UISaveWorld(cMemPool* pPool)
{
    m_pPlain[0] = MakeDialog(pPool, gcUIDialog::s_nDefaultFlags, 0x5A5E0001u);
    m_pPlain[1] = MakeDialog(pPool, gcUIDialog::s_nDefaultFlags, 0x5A5E0002u);
    m_pShared = MakeDialog(pPool, gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared, 0x5A5E0003u);
    // The copy opened below takes one of the two, leaving room for one more.
    m_pShared->SetMaxLiveCopies(2);
    m_screen.OpenDialog(m_pPlain[0], nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
    m_world.OpenDialog(m_pShared, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
    m_world.OpenDialog(m_pPlain[1], nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
}

UISaveWorld::~UISaveWorld()
{
    for (gcUI* pUI : {&m_screen, &m_world}) {
        pUI->CloseAllDialogs();
        pUI->Update(0);
    }
    // Copies a restore made that no stack took are open nowhere: freed here.
    // Their source may be any of the dialogs: a stack record holds any flags
    // word, the shared flag too.
    std::vector<gcUIDialog*> orphans;
    // Copies are gathered first and freed after the walk, so GetNext is never handed a freed
    // dialog.
    for (cObject* p = cManager::GetFirst(); p; p = cManager::GetNext(p)) {
        auto* pDialog = dcast<gcUIDialog*>(p);
        if (pDialog && (pDialog->GetState() & gcUIDialog::s_nDynamicInstance))
            orphans.push_back(pDialog);
    }
    for (gcUIDialog* p : orphans) {
        FuzzCheck(!p->GetUI(), "a copy is open on a layer that was emptied");
        gcUIDialog::FreeDynamicInstance(p);
    }
    // Unregistered before deletion, so the manager keeps no pointer to freed memory; the copies
    // are gone before their sources.
    for (gcUIDialog* p : {m_pPlain[0], m_pPlain[1], m_pShared}) {
        cManager::Remove(p);
        delete p;
    }
}

void UISaveWorld::Save(cOutStream& out)
{
    for (gcUI* pUI : {&m_screen, &m_world})
        SaveLayer(*pUI, out);
}

void UISaveWorld::Restore(cInStream& in)
{
    for (gcUI* pUI : {&m_screen, &m_world})
        RestoreLayer(*pUI, in);
}
