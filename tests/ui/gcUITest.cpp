#include "ui/gcUI.h"

#include "core/cHandle.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

class TestDialog : public gcUIDialog {
public:
    explicit TestDialog(uint32_t nFlags = s_nDefaultFlags) : gcUIDialog(nullptr) { SetFlags(nFlags); }
    void AssignCopy(cBase const*) override {}
};

gcUIDialog* Open(gcUI& ui, gcUIDialog& dialog)
{
    return ui.OpenDialog(&dialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
}

// The stack from the bottom.
std::vector<gcUIDialog*> Stack(gcUI const& ui, std::vector<gcUIDialog*> const& all)
{
    std::vector<gcUIDialog*> stack(all.size(), nullptr);
    for (gcUIDialog* p : all)
        if (int const n = ui.FindDialog(p); n >= 0)
            stack[n] = p;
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
    EXPECT_EQ(Stack(ui, all), (std::vector<gcUIDialog*>{&plain1, &plain2, &onTop}));
    EXPECT_EQ(ui.GetFocusedDialog(), &onTop);
    // Never focused: under all others.
    Open(ui, noFocus);
    EXPECT_EQ(Stack(ui, all), (std::vector<gcUIDialog*>{&noFocus, &plain1, &plain2, &onTop}));
    // Opened again: on the very top, above the always-on-top dialog too.
    Open(ui, plain1);
    EXPECT_EQ(Stack(ui, all), (std::vector<gcUIDialog*>{&noFocus, &plain2, &onTop, &plain1}));
    EXPECT_EQ(ui.GetFocusedDialog(), &plain1);
    // The focused dialog opened again changes nothing.
    EXPECT_FALSE(ui.ActualOpenDialog(&plain1));
    EXPECT_EQ(Stack(ui, all), (std::vector<gcUIDialog*>{&noFocus, &plain2, &onTop, &plain1}));

    ui.CloseDialog(&plain1, nullptr, nullptr, false);
    EXPECT_EQ(plain1.GetUI(), nullptr);
    EXPECT_EQ(ui.FindDialog(&plain1), -1);
    EXPECT_EQ(ui.GetFocusedDialog(), &onTop);
    EXPECT_FALSE(ui.ActualCloseDialog(&plain1, true));
}

TEST(gcUI, OnlyFocusableDialogsAreFocusedAndOnlyPausingOnesPause)
{
    gcUI ui(nullptr, gcUI::s_nWorldLayer);
    EXPECT_EQ(ui.GetFocusedDialog(), nullptr);
    EXPECT_EQ(ui.GetPausingDialog(), nullptr);
    TestDialog pausing, still(0),
        singlePlayer(gcUIDialog::s_nPausesGame | gcUIDialog::s_nPausesSinglePlayer | gcUIDialog::s_nNeverFocus);
    Open(ui, pausing);
    Open(ui, still);
    Open(ui, singlePlayer);
    EXPECT_EQ(ui.GetFocusedDialog(), &still);
    // The never-focused single-player dialog sits at the bottom.
    EXPECT_EQ(ui.GetPausingDialog(), &pausing);
    ui.CloseDialog(&pausing, nullptr, nullptr, false);
    EXPECT_EQ(ui.GetPausingDialog(), &singlePlayer);
}

TEST(gcUI, ASinglePlayerPauseHoldsOnlyForOneLocalPlayerOffline)
{
    TestDialog dialog(gcUIDialog::s_nPausesGame | gcUIDialog::s_nPausesSinglePlayer);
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
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            gcPlayer::s_nLocalControllerId[i] = i < c.nLocalPlayers ? 3 - i : -1;
        EXPECT_EQ(dialog.PausesGame(), c.bPauses);
    }
    gcNetGame::s_nFlags = nFlags;
    gcNetGame::s_nMaxConnections = nMax;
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
    EXPECT_EQ(first.FindDialog(&moved), -1);
    EXPECT_EQ(second.FindDialog(&moved), 0);
    EXPECT_EQ(moved.GetUI(), &second);
    second.CloseDialog(&moved, nullptr, &fResult, true);
    EXPECT_EQ(moved.GetUI(), nullptr);

    std::vector<TestDialog> dialogs(gcUI::s_nMaxDialogs + 1);
    for (int i = 0; i < gcUI::s_nMaxDialogs; ++i)
        EXPECT_EQ(Open(first, dialogs[i]), &dialogs[i]);
    EXPECT_EQ(Open(first, dialogs.back()), nullptr);
    EXPECT_EQ(dialogs.back().GetUI(), nullptr);
    EXPECT_EQ(first.GetFocusedDialog(), &dialogs[gcUI::s_nMaxDialogs - 1]);
}

TEST(gcUI, ClosingAllDialogsEmptiesOnlyThatLayer)
{
    gcUI ui(nullptr, gcUI::s_nWorldLayer), other(nullptr, gcUI::s_nWorldLayer);
    TestDialog plain, onTop(gcUIDialog::s_nAlwaysOnTop), noFocus(gcUIDialog::s_nNeverFocus), elsewhere;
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

} // namespace
