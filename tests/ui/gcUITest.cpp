/*
 * Builds dialog layers in memory and checks how each one keeps its stack: where an opened dialog
 * lands, which one has the focus or pauses the game, and what closing does to it. Dialogs carry a
 * flags word that steers placement and a back pointer to their layer, while copies marked as
 * dynamic instances pass through a release queue that a later update or a pool reset empties. The
 * closing tests cover the pointer state, its projection onto a layer's plane and the layer's file
 * block. Several tests write static state shared by the whole program (network flags, controller
 * ids, input states, the current layer) and put it back before they end.
 */
#include "ui/gcUI.h"

#include "core/cFile.h"
#include "core/cHandle.h"
#include "game/gcPlayer.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputMouse.h"
#include "net/gcNetGame.h"
#include "render/eCamera.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// A dialog whose behaviour in a test comes from its flags word alone. The default flags give one
// that takes the focus and pauses the game; passing 0 gives one that still takes the focus but
// does not pause.
class TestDialog : public gcUIDialog {
public:
    explicit TestDialog(uint32_t nFlags = s_nDefaultFlags) : gcUIDialog(nullptr) { SetFlags(nFlags); }
    void AssignCopy(cBase const*) override {}
};

// A closed dynamic instance made in the record pool; counts its destruction.
class CountedInstance : public TestDialog {
public:
    // The state bit is what makes closing queue the object for release; a plain TestDialog lacks
    // it and so can live on the C++ stack. The counter is written from the destructor, so it must
    // outlive the last update that frees a copy.
    explicit CountedInstance(int* pFreed) : m_pFreed(pFreed) { SetState(s_nDynamicInstance); }
    ~CountedInstance() override { ++*m_pFreed; }

private:
    int* m_pFreed;
};

// Opens with no second dialog, empty handles and zero show parameters. The result is the dialog
// itself, or null when the layer's stack is full.
gcUIDialog* Open(gcUI& ui, gcUIDialog& dialog)
{
    return ui.OpenDialog(&dialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
}

// The stack from the bottom.
std::vector<gcUIDialog*> Stack(gcUI const& ui, std::vector<gcUIDialog*> const& all)
{
    // Each dialog is stored at the index the layer reports for it, so the vector mirrors the
    // stack. The list must name every dialog open on the layer: with one left out, an index could
    // reach past the last slot.
    std::vector<gcUIDialog*> stack(all.size(), nullptr);
    for (gcUIDialog* p : all)
        if (int const n = ui.FindDialog(p); n >= 0)
            stack[n] = p;
    // Dialogs that are not open leave empty slots at the end, which are cut off. A null below an
    // open dialog stays, so a gap in the indices makes the comparison fail instead of being
    // hidden.
    while (!stack.empty() && !stack.back())
        stack.pop_back();
    return stack;
}

TEST(gcUI, OpeningPlacesDialogsByTheirFocusAndOnTopFlags)
{
    gcUI ui(nullptr, gcUI::s_nWorldLayer);
    TestDialog plain1, plain2, onTop(gcUIDialog::s_nAlwaysOnTop), noFocus(gcUIDialog::s_nNeverFocus);
    std::vector<gcUIDialog*> const all{&plain1, &plain2, &onTop, &noFocus};

    EXPECT_EQ(Open(ui, plain1), &plain1);
    Open(ui, onTop);
    // Below the always-on-top run, which keeps the focus.
    Open(ui, plain2);
    // The stack was plain1, onTop; plain2 goes in at index 1 and pushes onTop up to 2. The focus
    // follows the topmost focusable dialog, not the one opened last.
    EXPECT_EQ(Stack(ui, all), (std::vector<gcUIDialog*>{&plain1, &plain2, &onTop}));
    EXPECT_EQ(ui.GetFocusedDialog(), &onTop);
    // Never focused: under all others.
    Open(ui, noFocus);
    EXPECT_EQ(Stack(ui, all), (std::vector<gcUIDialog*>{&noFocus, &plain1, &plain2, &onTop}));
    // Opened again: on the very top, above the always-on-top dialog too.
    Open(ui, plain1);
    // Reopening moves the entry instead of adding a second one: plain1 goes from index 1 to 3, and
    // plain2 and onTop each drop by one.
    EXPECT_EQ(Stack(ui, all), (std::vector<gcUIDialog*>{&noFocus, &plain2, &onTop, &plain1}));
    EXPECT_EQ(ui.GetFocusedDialog(), &plain1);
    // The focused dialog opened again changes nothing.
    EXPECT_FALSE(ui.ActualOpenDialog(&plain1));
    EXPECT_EQ(Stack(ui, all), (std::vector<gcUIDialog*>{&noFocus, &plain2, &onTop, &plain1}));

    ui.CloseDialog(&plain1, nullptr, nullptr, false);
    EXPECT_EQ(plain1.GetUI(), nullptr);
    EXPECT_EQ(ui.FindDialog(&plain1), -1);
    EXPECT_EQ(ui.GetFocusedDialog(), &onTop);
    // Closing a dialog that is no longer in the stack reports false, so a repeated close is
    // harmless to the dialogs that remain.
    EXPECT_FALSE(ui.ActualCloseDialog(&plain1, true));
}

TEST(gcUI, OnlyFocusableDialogsAreFocusedAndOnlyPausingOnesPause)
{
    gcUI ui(nullptr, gcUI::s_nWorldLayer);
    EXPECT_EQ(ui.GetFocusedDialog(), nullptr);
    EXPECT_EQ(ui.GetPausingDialog(), nullptr);
    // Opened in this order they stack as singlePlayer, pausing, still. The search for a pausing
    // dialog passes over still, which is on top and has the focus, and stops at pausing; once that
    // closes it reaches singlePlayer at the bottom.
    TestDialog pausing, still(0),
        singlePlayer(gcUIDialog::s_nPausesGame | gcUIDialog::s_nPausesSinglePlayer | gcUIDialog::s_nNeverFocus);
    Open(ui, pausing);
    Open(ui, still);
    Open(ui, singlePlayer);
    EXPECT_EQ(ui.GetFocusedDialog(), &still);
    // The never-focused single-player dialog sits at the bottom.
    EXPECT_EQ(ui.GetPausingDialog(), &pausing);
    ui.CloseDialog(&pausing, nullptr, nullptr, false);
    // This also depends on the static player and network state: singlePlayer pauses here because
    // no network game runs and no second local player is set. A test that leaves those statics
    // changed would break it.
    EXPECT_EQ(ui.GetPausingDialog(), &singlePlayer);
}

TEST(gcUI, ASinglePlayerPauseHoldsOnlyForOneLocalPlayerOffline)
{
    TestDialog dialog(gcUIDialog::s_nPausesGame | gcUIDialog::s_nPausesSinglePlayer);
    // The rows separate the two conditions. Two local players cancel the pause even offline. A
    // network game cancels it only if it is running and its connection limit is above 0, so either
    // value alone leaves the pause in force.
    struct Case {
        char const* pName;
        uint32_t nNetFlags;
        int32_t nMaxConnections;
        int nLocalPlayers;
        bool bPauses;
    } const kCases[] = {
        {"no local player", 0, 1, 0, true},
        {"one local player", 0, 1, 1, true},
        {"split screen", 0, 1, 2, false},
        {"a network game", gcNetGame::s_nRunning, 1, 1, false},
        {"a network game without connections", gcNetGame::s_nRunning, 0, 1, true},
        {"the limit without a network game", 0, 4, 1, true},
    };
    uint32_t const nFlags = gcNetGame::s_nFlags;
    int32_t const nMax = gcNetGame::s_nMaxConnections;
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        gcNetGame::s_nFlags = c.nNetFlags;
        gcNetGame::s_nMaxConnections = c.nMaxConnections;
        // An id of -1 marks a slot without a local player. For split screen the ids become 3, 2
        // and then -1, so the count has to come from the ids that are set and not from an id
        // matching its slot.
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            gcPlayer::s_nLocalControllerId[i] = i < c.nLocalPlayers ? 3 - i : -1;
        EXPECT_EQ(dialog.PausesGame(), c.bPauses);
    }
    gcNetGame::s_nFlags = nFlags;
    gcNetGame::s_nMaxConnections = nMax;
    // The controller ids were not saved above, so they are left at -1, which means no local player
    // for the tests that follow.
    std::fill(std::begin(gcPlayer::s_nLocalControllerId), std::end(gcPlayer::s_nLocalControllerId), -1);
    // Without flag 0x2 nothing pauses.
    dialog.SetFlags(gcUIDialog::s_nPausesSinglePlayer);
    EXPECT_FALSE(dialog.PausesGame());
}

TEST(gcUI, ADialogOpenElsewhereLeavesThatLayerAndAFullStackOpensNothing)
{
    gcUI first(nullptr, gcUI::s_nWorldLayer), second(nullptr, gcUI::s_nWorldLayer);
    TestDialog moved;
    Open(first, moved);
    float fResult = 0.0f;
    Open(second, moved);
    // Opening on the second layer takes the dialog out of the first without an explicit close,
    // since a dialog has one back pointer and can belong to one layer at a time.
    EXPECT_EQ(first.FindDialog(&moved), -1);
    EXPECT_EQ(second.FindDialog(&moved), 0);
    EXPECT_EQ(moved.GetUI(), &second);
    second.CloseDialog(&moved, nullptr, &fResult, true);
    EXPECT_EQ(moved.GetUI(), nullptr);

    // Sized once and never grown: the layer holds pointers to the elements, and a reallocation
    // would leave them dangling. The extra element is the one that finds the stack full.
    std::vector<TestDialog> dialogs(gcUI::s_nMaxDialogs + 1);
    for (int i = 0; i < gcUI::s_nMaxDialogs; ++i)
        EXPECT_EQ(Open(first, dialogs[i]), &dialogs[i]);
    // The refusal leaves no trace: the dialog gets no layer, and the focus stays with the last one
    // that fitted.
    EXPECT_EQ(Open(first, dialogs.back()), nullptr);
    EXPECT_EQ(dialogs.back().GetUI(), nullptr);
    EXPECT_EQ(first.GetFocusedDialog(), &dialogs[gcUI::s_nMaxDialogs - 1]);
}

TEST(gcUI, ClosingAllDialogsEmptiesOnlyThatLayer)
{
    gcUI ui(nullptr, gcUI::s_nWorldLayer), other(nullptr, gcUI::s_nWorldLayer);
    TestDialog plain, onTop(gcUIDialog::s_nAlwaysOnTop), noFocus(gcUIDialog::s_nNeverFocus), elsewhere;
    // One dialog for each kind of placement, so the stack is noFocus, plain, onTop and closing has
    // to empty all three regions.
    for (TestDialog* p : {&plain, &onTop, &noFocus})
        Open(ui, *p);
    Open(other, elsewhere);
    ui.CloseAllDialogs();
    for (TestDialog* p : {&plain, &onTop, &noFocus}) {
        EXPECT_EQ(ui.FindDialog(p), -1);
        EXPECT_EQ(p->GetUI(), nullptr);
    }
    EXPECT_EQ(ui.GetFocusedDialog(), nullptr);
    EXPECT_EQ(other.FindDialog(&elsewhere), 0);
    // An empty layer stays empty.
    ui.CloseAllDialogs();
    EXPECT_EQ(ui.GetFocusedDialog(), nullptr);
}

TEST(gcUI, ClosedDynamicInstancesAreFreedAtTheNextUpdateUnlessReopened)
{
    gcUI ui(nullptr, gcUI::s_nWorldLayer);
    int nFreed = 0;
    // More copies close in one frame than the stack holds: the release queue
    // takes them all.
    constexpr int kCopies = 40;
    std::vector<gcUIDialog*> copies;
    // The copies live in the record pool and are destroyed by the layer, so the test must not
    // delete them or touch one after the update that frees it.
    for (int i = 0; i < kCopies; ++i)
        copies.push_back(new (TestRecordPool()) CountedInstance(&nFreed));
    for (gcUIDialog* p : copies) {
        Open(ui, *p);
        ui.CloseDialog(p, nullptr, nullptr, false);
        // Closing only marks and queues the copy. The pointer stays valid until the next update,
        // which is what allows the reopening below.
        EXPECT_TRUE(p->GetState() & gcUIDialog::s_nQueuedForRelease);
    }
    // Re-opened in its frame (once on the top, once under a second dialog):
    // it leaves the queue and lives on.
    gcUIDialog* const pKept = copies[3];
    gcUIDialog* const pMoved = copies[kCopies - 1];
    Open(ui, *pKept);
    Open(ui, *pMoved);
    EXPECT_EQ(nFreed, 0);
    ui.Update(0);
    // 40 copies were queued and two left the queue again, so 38 are destroyed. The two kept ones
    // hold indices 0 and 1, in the order they were reopened.
    EXPECT_EQ(nFreed, kCopies - 2);
    EXPECT_EQ(ui.FindDialog(pKept), 0);
    EXPECT_EQ(ui.FindDialog(pMoved), 1);
    EXPECT_FALSE(pKept->GetState() & gcUIDialog::s_nQueuedForRelease);
    // A later update frees nothing twice; closing them queues them again.
    ui.Update(0);
    EXPECT_EQ(nFreed, kCopies - 2);
    ui.CloseAllDialogs();
    ui.Update(0);
    EXPECT_EQ(nFreed, kCopies);
}

TEST(gcUI, ACopyClosedOnOneLayerAndOpenedOnAnotherLivesThere)
{
    gcUI first(nullptr, gcUI::s_nWorldLayer), second(nullptr, gcUI::s_nWorldLayer);
    int nFreed = 0;
    auto* pCopy = new (TestRecordPool()) CountedInstance(&nFreed);
    Open(first, *pCopy);
    first.CloseDialog(pCopy, nullptr, nullptr, false);
    Open(second, *pCopy);
    // The copy was queued on the first layer. Had opening it on the second not removed it from
    // that queue, this update would destroy a dialog that is open elsewhere.
    first.Update(0);
    EXPECT_EQ(nFreed, 0);
    EXPECT_EQ(second.FindDialog(pCopy), 0);
    // Closed there, it is queued there and freed by that layer.
    second.CloseDialog(pCopy, nullptr, nullptr, false);
    first.Update(0);
    EXPECT_EQ(nFreed, 0);
    second.Update(0);
    EXPECT_EQ(nFreed, 1);
}

TEST(gcUI, UpdatePassesOverTheStackAsItWasAndCountsLiveCopies)
{
    gcUI ui(nullptr, gcUI::s_nWorldLayer);
    TestDialog source(gcUIDialog::s_nShared);
    int nFreed = 0;
    auto* pCopy1 = new (TestRecordPool()) CountedInstance(&nFreed);
    auto* pCopy2 = new (TestRecordPool()) CountedInstance(&nFreed);
    TestDialog plain;
    // The count is a static search through the current layer, so with none set it must return 0
    // and not follow a null pointer.
    EXPECT_EQ(gcUI::GetActiveSpawnedDialogCount(&source), 0) << "no current layer";
    // Copies named by their owner, as the layer's searches see them.
    pCopy1->SetOwner(&source);
    pCopy2->SetOwner(&source);
    Open(ui, *pCopy1);
    Open(ui, plain);
    Open(ui, *pCopy2);
    gcUI* const pSaved = gcUI::s_pCurUI;
    // The searches look only at the current layer, so it is set by hand here and put back before
    // the update, which must in turn leave it as it found it.
    gcUI::s_pCurUI = &ui;
    EXPECT_EQ(gcUI::GetActiveSpawnedDialogCount(&source), 2);
    EXPECT_EQ(gcUI::GetActiveSpawnedDialogCount(&plain), 0);
    EXPECT_EQ(gcUI::GetActiveSpawnedDialogCount(nullptr), 0);
    // The stack is pCopy1, plain, pCopy2. The search returns the copy nearest the top, and the
    // unrelated dialog between them does not stop the count at one.
    EXPECT_EQ(gcUI::GetActiveSpawnedDialog(&source), pCopy2);
    gcUI::s_pCurUI = pSaved;
    ui.Update(0);
    EXPECT_EQ(gcUI::s_pCurUI, pSaved);
    EXPECT_EQ(nFreed, 0);
    ui.CloseAllDialogs();
    ui.Update(0);
    EXPECT_EQ(nFreed, 2);
}

TEST(gcUI, APoolResetClosesTheDialogsThatGoWithThePool)
{
    gcUI ui(nullptr, gcUI::s_nWorldLayer);
    int nFreed = 0;
    TestDialog kept;
    auto* pGoing = new (TestRecordPool()) CountedInstance(&nFreed);
    auto* pQueued = new (TestRecordPool()) CountedInstance(&nFreed);
    Open(ui, kept);
    Open(ui, *pGoing);
    Open(ui, *pQueued);
    ui.CloseDialog(pQueued, nullptr, nullptr, false);
    // No update follows. The reset itself has to destroy both the open copy and the one already
    // queued, because a pointer kept in the stack or the queue would outlive the pool's memory.
    ui.OnMemPoolReset(TestRecordPool(), 0);
    // The dialog of the pool is closed and freed with the queue; the dialog
    // outside it stays open.
    EXPECT_EQ(nFreed, 2);
    EXPECT_EQ(ui.FindDialog(&kept), 0);
    EXPECT_EQ(ui.GetFocusedDialog(), &kept);
    ui.CloseAllDialogs();
}

TEST(gcUI, APointerIsAvailableFromTheMouseOrARemoteWithItsPointerOn)
{
    struct Case {
        char const* pName;
        bool bMouse;
        bool bDragging;
        int nRemote; // the remote with its pointer on, -1 for none
        bool bRemotePresent;
        bool bAvailable;
    } const kCases[] = {
        {"nothing", false, false, -1, true, false},
        {"the mouse", true, false, -1, true, true},
        {"the mouse dragging a box", true, true, -1, true, false},
        {"the last remote's pointer", false, false, 3, true, true},
        {"the pointer of a missing remote", false, false, 2, false, false},
    };
    eInputMouse::eInputState const mouse = eInputMouse::s_state;
    eInputJoystick::eInputState remotes[eInputJoystick::s_nNumControllers];
    std::copy_n(eInputJoystick::s_state, eInputJoystick::s_nNumControllers, remotes);
    gcUI ui(nullptr, gcUI::s_nWorldLayer);
    // One layer runs through all the rows, so the flag has to be cleared as well as set: the
    // dragging row follows one in which the mouse was available.
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        eInputMouse::s_state.m_bPresent = c.bMouse;
        eInputMouse::s_state.m_bDragging = c.bDragging;
        for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
            // Remotes other than the chosen one are present with their pointers off, which shows
            // that presence alone does not count. In the last row the pointer is on but its remote
            // is missing, so both are needed.
            eInputJoystick::s_state[i].m_bPresent = i != c.nRemote || c.bRemotePresent;
            eInputJoystick::s_state[i].m_bPointerEnabled = i == c.nRemote;
        }
        ui.Update(0);
        EXPECT_EQ((ui.GetFlags() & gcUI::s_nMouseAvailable) != 0, c.bAvailable);
        EXPECT_EQ(ui.GetFlags() & ~gcUI::s_nMouseAvailable, gcUI::s_nWorldLayer);
    }
    eInputMouse::s_state = mouse;
    std::copy_n(remotes, eInputJoystick::s_nNumControllers, eInputJoystick::s_state);
}

// Positions are screen positions on a layer of the screen and points of the
// layer's plane on a layer in the world; a ray that misses the plane keeps
// the screen position, and nothing is refreshed without a pointer.
TEST(gcUI, PointerPositionsAreProjectedOntoAWorldLayersPlane)
{
    eInputMouse::eInputState const mouse = eInputMouse::s_state;
    eInputJoystick::eInputState remotes[eInputJoystick::s_nNumControllers];
    std::copy_n(eInputJoystick::s_state, eInputJoystick::s_nNumControllers, remotes);
    // With the mouse absent and the other remotes' pointers off, remote 2 is the sole source of a
    // position.
    eInputMouse::s_state.m_bPresent = false;
    for (eInputJoystick::eInputState& remote : eInputJoystick::s_state) {
        remote.m_bPresent = true;
        remote.m_bPointerEnabled = false;
    }
    eInputJoystick::s_state[2].m_bPointerEnabled = true;
    eInputJoystick::s_state[2].m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_X].m_fValue = 12.0f;
    eInputJoystick::s_state[2].m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_Y].m_fValue = -7.0f;
    // A camera 10 units before the plane y = 0, looking at it along +Y, and
    // one looking away.
    eCamera facing, away;
    mOCS eye = mOCS::Identity();
    eye.position = {0.0f, -10.0f, 0.0f};
    facing.SetCameraToWorld(eye, true);
    // Right and forward are both reversed, a half turn about the up axis that keeps the axes'
    // handedness. From y = -10 the view now runs towards lower y and never meets the plane y = 0.
    eye.right = {-1.0f, 0.0f, 0.0f};
    eye.forward = {0.0f, -1.0f, 0.0f};
    away.SetCameraToWorld(eye, true);
    mOCS placed = mOCS::Identity();
    placed.position = {3.0f, 0.0f, 5.0f};

    gcUI screen(nullptr, 0);
    // Availability has to be refreshed before the positions, which are read only while the layer's
    // pointer flag is set.
    screen.GetMouseAvailable();
    screen.GetMousePositions(facing, placed);
    EXPECT_EQ(screen.GetPointerPos(2).x, 12.0f);
    EXPECT_EQ(screen.GetPointerPos(2).y, -7.0f);
    EXPECT_EQ(screen.GetPointerPos(1).x, 0.0f) << "a remote without its pointer";

    mVec2 centre{0.0f, 0.0f};
    gcUI::CalcMousePos({0.0f, 0.0f}, facing, placed, &centre);
    // The central ray runs from (0, -10, 0) along +Y and meets the plane at the origin. Relative
    // to the layer's position (3, 0, 5) that is 0 - 3 = -3 across and 0 - 5 = -5 up.
    EXPECT_NEAR(centre.x, -3.0f, 1e-4f);
    EXPECT_NEAR(centre.y, -5.0f, 1e-4f);
    gcUI world(nullptr, gcUI::s_nWorldLayer);
    world.GetMouseAvailable();
    world.GetMousePositions(away, placed);
    EXPECT_EQ(world.GetPointerPos(2).x, 12.0f) << "the ray misses: the screen position stays";

    eInputJoystick::s_state[2].m_bPointerEnabled = false;
    // This call clears the flag now that the last pointer is off. The new value 40 is set
    // afterwards and must not arrive: the position stays at 12 from the earlier refresh.
    screen.GetMouseAvailable();
    eInputJoystick::s_state[2].m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_X].m_fValue = 40.0f;
    screen.GetMousePositions(facing, placed);
    EXPECT_EQ(screen.GetPointerPos(2).x, 12.0f) << "no pointer available: nothing refreshed";
    eInputMouse::s_state = mouse;
    std::copy_n(remotes, eInputJoystick::s_nNumControllers, eInputJoystick::s_state);
}

// An empty block of version 1; any other version fails at the block's end.
TEST(gcUIFile, WritesAndReadsAnEmptyBlock)
{
    TestDisc disc;
    gcUI ui(nullptr, 0);
    {
        cFile file;
        ASSERT_TRUE(file.Create("ui.bin"));
        ui.Write(file);
        // A second block directly after the layer's own shows later whether reading stopped at the
        // right place.
        WriteMarkerBlock(file);
        file.Close(false);
    }
    std::vector<uint8_t> const bytes = disc.GetFile("ui.bin");
    // Guards the slice below, which would otherwise run past the end of a file that came out too
    // short.
    ASSERT_GE(bytes.size(), 24u);
    std::vector<uint8_t> const block(bytes.begin() + 8, bytes.begin() + 24);
    EXPECT_EQ(block, (std::vector<uint8_t>{0xBB, 0xBB, 0xBB, 0xBB, 0, 0, 0, 20, 0, 0, 0, 1, 0xBE, 0xBE, 0xBE, 0xBE}));
    for (uint8_t nVersion : {1, 2, 0}) {
        SCOPED_TRACE(int(nVersion));
        std::vector<uint8_t> changed = bytes;
        // Byte 19 of the file is byte 11 of the slice taken from offset 8, the low byte of the
        // version. Writing 1 leaves the file unchanged and is the case that must succeed.
        changed[19] = nVersion;
        disc.PutFile("c.bin", changed);
        cFile file;
        ASSERT_TRUE(file.Open("c.bin"));
        gcUI read(nullptr, 0);
        EXPECT_EQ(read.Read(file, nullptr), nVersion == 1);
        // Checked for the rejected versions too: a failed read must still leave the file at the
        // end of the block, so that the next block can be read.
        ExpectMarkerBlock(file);
        file.Close(false);
    }
    // Created by type id with no flags.
    cBase* const pMade = cType::s_types[237].GetNewFunc()(TestRecordPool(), nullptr);
    EXPECT_NE(dcast<gcUI*>(pMade), nullptr);
    delete pMade;
}

} // namespace
