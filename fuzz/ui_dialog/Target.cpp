// A dialog file (gcUIDialog::Read, versions 7 to 10: the root group with
// nested groups and test widgets, handlers, the sprite arrays) read in a
// factory holding sprites, materials and dialogs.
//
// Input: the dialog's file. Checks: the reads stay inside the bytes; what
// read has every control in its own slot of the table and in a closed ring
// of its group; as a shared dialog it opens a live copy (the same tree) on
// a screen layer drawn in a split-screen view and on a tilted world layer,
// each updated and drawn a few frames with two remotes pointing, pressing
// and stepping (one control destroyed between a draw and its update),
// every scissor inside the view's viewport and the pointer records naming
// only widgets of the tree, then closed and freed; what read is written and
// read back as the same bytes. Everything is deleted: the pools must be as
// they were.
#include "fuzz/ui_dialog/UIDialogFuzz.h"

#include "core/cHandle.h"
#include "core/cMemPool.h"
#include "fuzz/support/FuzzUIGame.h"
#include "math/mOCS.h"
#include "platform/eInputJoystick.h"
#include "platform/eVideoPlatform.h"
#include "tests/fixtures/ui/ScreenView.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

namespace {

constexpr char const* kInputPath = "Dialogs/fuzz_ui_dialog.dlg";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz dialogs", 16u << 20, 0);
    return s_pool;
}

// The viewport of the view being drawn: every scissor a group sets lies
// inside it.
void CheckScissor()
{
    eViewport const& v = eVideoPlatform::s_viewport;
    eViewport const& s = eVideoPlatform::s_scissor;
    FuzzCheck(s.x >= v.x && s.y >= v.y && s.x + s.width <= v.x + v.width && s.y + s.height <= v.y + v.height,
              "a scissor reaches outside the viewport");
}

// Even frames: remote 0 points at the view's middle (A down from frame 2
// on) and remote 1 at its corner. Odd frames: no pointer (which would stop
// the directions), remote 0 pressing a menu direction that changes.
void Remotes(eViewport const& view, int nFrame)
{
    eInputJoystick::eButton const directions[] = {eInputJoystick::BUTTON_MENU_DOWN, eInputJoystick::BUTTON_MENU_RIGHT,
                                                  eInputJoystick::BUTTON_MENU_UP, eInputJoystick::BUTTON_MENU_LEFT};
    bool const bPointing = (nFrame & 1) == 0;
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
        eInputJoystick::eInputState& remote = eInputJoystick::s_state[i];
        remote.m_bPresent = i < 2;
        remote.m_bPointerEnabled = bPointing && i < 2;
        remote.m_bPointerMoved = true;
        for (auto& button : remote.m_buttons)
            button.m_bPressed = false;
        float const fShare = i == 0 ? 0.5f : 0.0f;
        remote.m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_X].m_fValue =
            static_cast<float>(view.x) + fShare * static_cast<float>(view.width) + static_cast<float>(nFrame);
        remote.m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_Y].m_fValue =
            static_cast<float>(view.y) + fShare * static_cast<float>(view.height);
    }
    eInputJoystick::eInputState& first = eInputJoystick::s_state[0];
    if (bPointing)
        first.m_buttons[eInputJoystick::BUTTON_A].m_bPressed = nFrame >= 2;
    else
        first.m_buttons[directions[(nFrame / 2) % 4]].m_bPressed = true;
}

// Frames of the layer in the view with the layer's frame: drawn (the
// pointers' hits and the scissors), then updated (the hits handled, the
// lists stepped); one control of the opened copy destroyed between a draw
// and its update. The pointer records name only widgets of the tree.
void DrawFrames(gcUI& ui, gcUIDialog& opened, eViewport const& view, mOCS const& frame)
{
    ScreenView screen;
    screen.Set(view);
    eRect area;
    screen.m_camera.GetOrthoRect(&area);
    TestUIWidget::s_pOnDraw = CheckScissor;
    for (int nFrame = 0; nFrame < 8; ++nFrame) {
        Remotes(view, nFrame);
        ui.Draw(screen.m_camera, frame, area);
        if (nFrame == 4) {
            for (int i = opened.GetNumControls() - 1; i >= 0; --i) {
                if (gcUIWidget* const pWidget = opened.GetControlAt(i)) {
                    opened.DestroyControl(pWidget->GetHandle());
                    break;
                }
            }
        }
        FuzzCheckPointerRecords(opened);
        ui.Update(60);
        FuzzCheckPointerRecords(opened);
        FuzzCheckDialogTree(opened);
    }
    TestUIWidget::s_pOnDraw = nullptr;
}

// Opened as a shared dialog (a live copy, the same tree) on a screen layer
// drawn in the lower right view of a split screen, and on a world layer
// whose frame is tilted; each updated, drawn, closed and freed.
void Exercise(gcUIDialog& dialog)
{
    uint32_t const nFlags = dialog.GetFlags();
    int const nMaxCopies = dialog.GetMaxLiveCopies();
    dialog.SetFlags(nFlags | gcUIDialog::s_nShared);
    dialog.SetMaxLiveCopies(1);
    mOCS tilted = mOCS::Identity();
    tilted.right = mVec3(0.8f, 0.0f, 0.6f);
    tilted.up = mVec3(-0.6f, 0.0f, 0.8f);
    tilted.position = mVec3(30.0f, 0.0f, -20.0f);
    struct View {
        uint32_t nLayerFlags;
        eViewport viewport;
        mOCS frame;
    } const views[] = {
        {0, eViewport(320, 240, 320, 240), mOCS::Identity()},
        {gcUI::s_nWorldLayer, eViewport(0, 0, 640, 480), tilted},
    };
    for (View const& view : views) {
        gcUI ui(nullptr, view.nLayerFlags);
        gcUIDialog* const pOpened = ui.OpenDialog(&dialog, nullptr, cHandle(), cHandle(), 1.0f, 2.0f, 3.0f);
        if (pOpened) {
            FuzzCheck(pOpened != &dialog, "a shared dialog opens itself");
            FuzzCheckDialogTree(*pOpened);
            for (int i = 0; i < 3; ++i)
                ui.Update(60);
            FuzzCheckDialogTree(*pOpened);
            DrawFrames(ui, *pOpened, view.viewport, view.frame);
            ui.CloseDialog(&dialog, nullptr, nullptr, true);
            ui.Update(60);
        }
        ui.CloseAllDialogs();
        ui.Update(0);
    }
    dialog.SetFlags(nFlags);
    dialog.SetMaxLiveCopies(nMaxCopies);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    gcGame& game = FuzzUIGame();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        FuzzPoolCheck instances(game.m_dynamicInstancesPool);
        TestFactory* pFactory = FuzzUIDialogFactory(&pool);
        auto* pDialog = static_cast<gcUIDialog*>(gcUIDialog::New(&pool, nullptr));
        FuzzCheck(pDialog != nullptr, "the dialog cannot be made");
        if (FuzzDisc::Read(kInputPath, *pDialog, &pool)) {
            FuzzCheckDialogTree(*pDialog);
            Exercise(*pDialog);
            FuzzCheckReadsBackAsNew(*pDialog, &pool);
        }
        delete pDialog;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
