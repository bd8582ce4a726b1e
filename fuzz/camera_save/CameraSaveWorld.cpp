/*
 * Sets up the static views with dialogs and camera states, writes them as save bytes and takes
 * them down again. The game must exist before a world is made, and callers get it from
 * CameraSaveGame first. A world then makes its dialogs, opens them on the layers and pushes camera
 * states, after which CameraSaveWrite can be called any number of times, since it takes everything
 * from the static views.
 */
#include "fuzz/camera_save/CameraSaveWorld.h"

#include "camera/gcViewport.h"
#include "core/cManager.h"
#include "core/cOutStream.h"
#include "game/gcGameGlobals.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/game/TestGame.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

#include <vector>

namespace {

constexpr unsigned int kDialogGroup = 139;

gcUIDialog* MakeDialog(TestFactory& factory, uint32_t nGuid, uint32_t nFlags)
{
    auto* pDialog =
        static_cast<gcUIDialog*>(factory.CreateObject(gcUIDialog::Type(), cGUID(nGuid, 11), false, 0, true));
    FuzzCheck(pDialog != nullptr, "a dialog cannot be made");
    pDialog->SetLoadResult(true);
    pDialog->SetFlags(nFlags);
    return pDialog;
}

} // namespace

gcGame& CameraSaveGame()
{
    // Function statics, built on the first call in this order and kept for later ones, so the
    // globals are made once however many inputs run.
    static TestGame s_game;
    static cDynamicMemPool s_globalsPool("Fuzz camera save globals", 64 * 1024, 0);
    static bool const s_bGlobals = gcGameGlobals::New(&s_globalsPool, nullptr) != nullptr;
    FuzzCheck(s_game.Get() != nullptr && s_bGlobals, "the game cannot be made");
    return *s_game.Get();
}

CameraSaveWorld::CameraSaveWorld(cMemPool& pool) : m_pFactory(TestFactory::Create(&pool, {kDialogGroup})), m_pDialogs()
{
    FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
    for (int i = 0; i < s_nDialogs; ++i) {
        uint32_t nFlags = gcUIDialog::s_nDefaultFlags;
        // Only the last dialog, index 3, is shared; the destructor finds the live copies by
        // comparing their owner with that entry.
        if (i == s_nDialogs - 1)
            nFlags |= gcUIDialog::s_nShared;
        m_pDialogs[i] = MakeDialog(*m_pFactory, 0x43530001u + i, nFlags);
    }
    FuzzCheck(gcViewport::Initialize(), "the views cannot be made");
    gcViewport::SetConfiguration(gcViewport::ConfigMainPlusThree);
    gcViewport::s_viewports[4].m_bActive = true;

    // Dialogs on the full-screen layer, views 1 and 2 (the second hidden)
    // and the shared dialog's live copy on view 3.
    gcUI* const pLayers[] = {&gcUI::s_fullscreenUI, &gcViewport::s_viewports[1].m_camera.m_ui,
                             &gcViewport::s_viewports[2].m_camera.m_ui, &gcViewport::s_viewports[3].m_camera.m_ui};
    // Hidden before the loop below opens it; index 2 in both arrays pairs this dialog with view
    // 2's layer.
    m_pDialogs[2]->SetFlags(m_pDialogs[2]->GetFlags() | gcUIDialog::s_nHidden);
    for (int i = 0; i < s_nDialogs; ++i)
        pLayers[i]->OpenDialog(m_pDialogs[i], nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);

    // Cameras: a fixed view, a blend in progress, a wait, a merged stack.
    for (int i = 0; i < gcViewport::s_nNumViewports; ++i) {
        gcCamera& camera = gcViewport::s_viewports[i].m_camera;
        camera.UpdateMotion(10);
        // View i gets i pushed states, so view 0 keeps what it had and view 4 gets four. Time
        // moves on by 100 * k after each push: view 3 advances by 0, 100 and 200, so its earlier
        // states are further along than its last.
        for (int k = 0; k < i; ++k) {
            gcCamera::gcState* const pState = camera.NewState(gcCamera::ModeLookFromPoint, 600, cHandleT<gcEntity>());
            pState->m_position.Set(float(i), float(k), 1.0f);
            pState->m_orientation.Set(30.0f * float(k), 0.0f, 0.0f);
            camera.UpdateMotion(100 * k);
        }
        // One bit per view, 0x100 for view 0 up to 0x1000 for view 4, so a record restored into
        // the wrong view would show.
        camera.m_nCollisionMask = 0x100u << i;
        camera.m_bOrtho = i == 4;
    }
}

CameraSaveWorld::~CameraSaveWorld()
{
    gcViewport::OnMapEnded();
    gcViewport::ResetAll();
    // A copy the dynamic pass made again but the stack record never opened
    // belongs to no layer: nothing closes it, so it goes with the world.
    std::vector<gcUIDialog*> unopened;
    // Collected first and freed afterwards, because freeing a dialog inside the walk could take
    // away the object GetNext steps from.
    for (cObject* p = cManager::GetFirst(); p; p = cManager::GetNext(p))
        if (auto* pDialog = dcast<gcUIDialog*>(p);
            pDialog && pDialog->GetOwner() == m_pDialogs[s_nDialogs - 1] && !pDialog->GetUI())
            unopened.push_back(pDialog);
    for (gcUIDialog* pDialog : unopened)
        gcUIDialog::FreeDynamicInstance(pDialog);
    m_pFactory->Clean(false);
    delete m_pFactory;
}

FuzzBytes CameraSaveWrite()
{
    FuzzBytes buffer(64 * 1024);
    cOutStream out(buffer.data(), static_cast<int>(buffer.size()));
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_SAVE_WRITE);
    visitor.SetMemCardStream(&out);
    // The dynamic pass comes first, as the reader makes the live copies there that the stack
    // records then open.
    gcViewport::MemoryCardReplicateDynamic(visitor);
    gcViewport::MemCardReplicate(visitor);
    FuzzCheck(!out.m_bOverflow, "the views' record does not fit");
    // Bits are rounded up to whole bytes: 17 bits written keep 3 bytes.
    buffer.resize(static_cast<size_t>((out.m_nBitPos + 7) / 8));
    return buffer;
}
