// Widget lists over a test source: selection and the current cell, steps
// across and out of the grid, keys, filling the cells, focus, a grid
// without cells, copies and the block against spelled-out bytes.
#include "ui/gcUIWidgetList.h"

#include "platform/eInputKeyboard.h"
#include "script/gcEvent.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/TestListSource.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using L = gcUIWidgetList;

// The keys and their states, put back after each test.
class SavedKeyboard {
public:
    // The whole state is copied, not just the buttons, because Press also changes m_bPresent. The
    // object has to exist before the first Press, or it would put back a state that a test had
    // already changed.
    SavedKeyboard() : m_saved(eInputKeyboard::s_state) {}
    ~SavedKeyboard() { eInputKeyboard::s_state = m_saved; }
    // A copy would write its state back a second time when destroyed, so copying is ruled out.
    SavedKeyboard(SavedKeyboard const&) = delete;
    SavedKeyboard& operator=(SavedKeyboard const&) = delete;

    // Only nKey pressed this frame (none for -1).
    static void Press(int nKey)
    {
        eInputKeyboard::s_state.m_bPresent = true;
        // Each button is reset first, so a key pressed for an earlier case of the same test does
        // not stay down beside the new one.
        for (auto& key : eInputKeyboard::s_state.m_buttons)
            key = eInput::eButtonState();
        if (nKey >= 0)
            eInputKeyboard::s_state.m_buttons[nKey].m_bPressed = true;
    }

private:
    eInputKeyboard::eInputState m_saved;
};

// List builds the dialog, the list and its source and keeps the dialog and source in members;
// calling it again points those members at the new ones. RecordSelections hooks up the recorder,
// and Start sets the starting item and empties both logs, so that a test sees just what its own
// step causes.
class WidgetListTest : public DialogTest {
protected:
    // An open dialog whose root holds a list of nRows x nCols cells, one
    // focusable test widget in each, over nItems items; the list and its
    // source are shown, attached, with item 0 selected.
    L* List(int nRows, int nCols, int nItems, uint32_t nListFlags)
    {
        m_pDialog = Dialog();
        gcUIWidgetGroup& root = m_pDialog->GetRootGroup();
        root.SetDimensions(1, 1);
        auto* pList = static_cast<L*>(L::New(&m_pool, &root));
        pList->InsertIntoDialog(m_pDialog);
        root.InsertInDrawOrder(0, pList, nullptr);
        pList->SetDimensions(nRows, nCols);
        // With 0 rows or 0 columns this loop adds nothing and the list stays without cells, which
        // the test of a grid without cells relies on.
        for (int i = 0; i < nRows * nCols; ++i) {
            auto* pCell = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, pList));
            pCell->m_nFlags |= gcUIWidget::s_nFocusable;
            pCell->InsertIntoDialog(m_pDialog);
            pList->InsertInDrawOrder(i, pCell, nullptr);
        }
        // The flags are assigned, not added to what New left there. ValidateCells has to be asked
        // after the cells are in, as its answer decides whether s_nCellsFilled is set.
        pList->m_nListFlags = nListFlags | (pList->ValidateCells() ? L::s_nCellsFilled : 0);
        auto* pSource = static_cast<TestListSource*>(TestListSource::New(&m_pool, pList));
        pSource->m_nItems = nItems;
        // The window is as large as the grid: a 4 x 1 list over 10 items shows 4 of them at a
        // time, one for each cell.
        pSource->SetNumVisible(nRows * nCols);
        pList->SetSource(pSource);
        // Opening comes last, so that the list is shown with its cells and source already in
        // place. Showing is what attaches the source.
        Open(m_ui, m_pDialog);
        m_pSource = pSource;
        return pList;
    }
    // Records the first stack parameter of every message 29 the list gets.
    void RecordSelections(L& list)
    {
        gcMessageHandler* pHandler = Handler(list, 29, "29");
        auto* pAction = static_cast<TestUIAction*>(pHandler->m_pActions.Get()->GetActions().GetFirst());
        // The vector reaches the lambda through m_pRunData, so the lambda captures nothing. It is
        // a member of the fixture, so the handler may run only while the fixture is alive.
        pAction->m_pRunData = &m_selections;
        pAction->m_pRun = [](void* p) {
            // The parameter is the selected index as a float: a step to item 4 is recorded as 4.0.
            static_cast<std::vector<float>*>(p)->push_back(gcEvent::GetCurStackData()->m_fParams[0]);
        };
    }
    // Selects nIndex without reporting and forgets what ran.
    void Start(L& list, int nIndex)
    {
        list.SelectItem(nIndex, false);
        m_selections.clear();
        // Called for its side effect: Ran hands over the log of actions and leaves it empty.
        Ran();
    }

    gcUIDialog* m_pDialog = nullptr;
    TestListSource* m_pSource = nullptr;
    std::vector<float> m_selections;
    // googletest builds a new fixture for each test, so as a member this saves the keyboard before
    // the body and restores it afterwards, even when an ASSERT ends the body early.
    SavedKeyboard m_keyboard;
};

struct Cell {
    int nRow, nCol;
};

// A row and column of -1 mean that there is no current cell. The tests expect {-1, -1} after the
// list is hidden or loses focus, and in a grid without cells.
void ExpectCell(L const& list, Cell cell)
{
    EXPECT_EQ(list.m_currentCell.m_nRow, cell.nRow);
    EXPECT_EQ(list.m_currentCell.m_nCol, cell.nCol);
}

// The window starts on items 0 to 3, with item 3 in row 3. Item 4 lies just past it, so the window
// moves to items 1 to 4 and item 4 lands in row 3 again. The item changes and is reported, while
// the current cell stays the same.
TEST_F(WidgetListTest, AStepDownAVerticalListMovesTheWindowAndKeepsTheLastCell)
{
    L* pList = List(4, 1, 10, L::s_nNavigable);
    RecordSelections(*pList);
    Start(*pList, 3);
    ExpectCell(*pList, {3, 0});
    EXPECT_TRUE(pList->GetCellWidget(gcUICell(3, 0))->GetWidgetFlag(gcUIWidget::s_nFocused));

    EXPECT_TRUE(pList->Scroll(gcUIWidget::NEIGHBOR_DOWN));
    EXPECT_EQ(m_pSource->m_nSelected, 4);
    EXPECT_EQ(m_pSource->m_nFirstVisible, 1);
    ExpectCell(*pList, {3, 0});
    EXPECT_EQ(m_selections, std::vector<float>{4.0f});
    EXPECT_EQ(pList->GetItemFromCell(gcUICell(0, 0)), 1);
}

// Over 10 items, a step up from 0 wraps to 9 and a step down from 9 wraps to 0. Without the bit
// both steps leave the selection alone, Scroll returns false and no message 29 is sent.
TEST_F(WidgetListTest, StepsBeforeTheFirstItemWrapOnlyWithTheWrapBit)
{
    struct Case {
        uint32_t nFlags;
        gcUIWidget::gcUINeighbor nDirection;
        int nFrom;
        bool bChanged;
        int nSelected;
    } const cases[] = {
        {L::s_nWrap, gcUIWidget::NEIGHBOR_UP, 0, true, 9},
        {0, gcUIWidget::NEIGHBOR_UP, 0, false, 0},
        {L::s_nWrap, gcUIWidget::NEIGHBOR_DOWN, 9, true, 0},
        {0, gcUIWidget::NEIGHBOR_DOWN, 9, false, 9},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nFlags << " " << c.nDirection << " " << c.nFrom);
        L* pList = List(4, 1, 10, c.nFlags);
        RecordSelections(*pList);
        Start(*pList, c.nFrom);
        EXPECT_EQ(pList->Scroll(c.nDirection), c.bChanged);
        EXPECT_EQ(m_pSource->m_nSelected, c.nSelected);
        EXPECT_EQ(m_selections.size(), c.bChanged ? 1u : 0u);
        // Each case opens its own dialog, so the old one is closed and the UI updated once before
        // List builds the next.
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
    }
}

// A horizontal 2 x 3 list numbers its cells 0 1 2 / 3 4 5, so down from item 1 adds the three
// columns and gives 4. A vertical one fills columns first, so right from item 0 adds the two rows
// and gives 2. A step with no line left to go to keeps the selection and passes the focus to the
// neighbour.
TEST_F(WidgetListTest, StepsAcrossTheItemsMoveByALineAndLeaveAtTheGridsEdge)
{
    struct Case {
        int nRows, nCols;
        uint32_t nFlags;
        int nFrom;
        gcUIWidget::gcUINeighbor nDirection;
        bool bLeaves;
        int nSelected;
    } const cases[] = {
        {2, 3, L::s_nHorizontal, 1, gcUIWidget::NEIGHBOR_DOWN, false, 4},
        {2, 3, L::s_nHorizontal, 4, gcUIWidget::NEIGHBOR_UP, false, 1},
        {2, 3, L::s_nHorizontal, 4, gcUIWidget::NEIGHBOR_DOWN, true, 4},
        {2, 3, L::s_nHorizontal, 1, gcUIWidget::NEIGHBOR_UP, true, 1},
        {2, 3, L::s_nHorizontal, 1, gcUIWidget::NEIGHBOR_RIGHT, false, 2},
        {2, 3, 0, 0, gcUIWidget::NEIGHBOR_RIGHT, false, 2},
        {4, 1, 0, 2, gcUIWidget::NEIGHBOR_LEFT, true, 2},
        {4, 1, 0, 2, gcUIWidget::NEIGHBOR_RIGHT, true, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nRows << "x" << c.nCols << " " << c.nFlags << " " << c.nFrom << " "
                                        << c.nDirection);
        L* pList = List(c.nRows, c.nCols, 6, c.nFlags);
        // A neighbour for the step out of the list to reach.
        TestUIWidget* pOutside = Widget(*m_pDialog);
        // The false is not the state asked for: HandleShow(false) also makes widgets effectively
        // shown in the widget message tests. This widget joins after the dialog was opened, and
        // without the effective bits it could not take the focus.
        pOutside->HandleEnable(false);
        pOutside->HandleShow(false);
        // List makes just the cells focusable. Here the list itself must hold the focus, so that a
        // step out of it has a focus to move.
        pList->m_nFlags |= gcUIWidget::s_nFocusable;
        pList->SetNeighbor(c.nDirection, pOutside->GetHandle());
        m_pDialog->FocusControl(pList->GetHandle());
        Start(*pList, c.nFrom);
        // Scroll returns true for a changed selection only. A step that leaves the list returns
        // false, even though it moved the focus.
        EXPECT_EQ(pList->Scroll(c.nDirection), !c.bLeaves && c.nSelected != c.nFrom);
        EXPECT_EQ(m_pSource->m_nSelected, c.nSelected);
        // The cast gives both branches of the conditional a common pointer type, as neither class
        // derives from the other.
        EXPECT_EQ(m_pDialog->GetFocusedControl().m_nSubHandle,
                  (c.bLeaves ? static_cast<gcUIWidget*>(pOutside) : pList)->GetHandle().m_nSubHandle);
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
    }
}

// A page is six items although just four cells are visible. From 12, page up gives 6; from 4 it
// would give -2 and stops at 0. From 17, page down would give 23 and stops at the last item, 19.
// With s_nNoKeyboard even Home leaves item 12 selected.
TEST_F(WidgetListTest, KeysSelectTheEndsAndMoveByPagesOfSix)
{
    struct Case {
        int nKey;
        int nFrom;
        uint32_t nFlags;
        int nSelected;
    } const cases[] = {
        {eInputKeyboard::KEY_HOME, 12, 0, 0},
        {eInputKeyboard::KEY_PAGE_UP, 12, 0, 6},
        {eInputKeyboard::KEY_PAGE_UP, 4, 0, 0},
        {eInputKeyboard::KEY_END, 3, 0, 19},
        {eInputKeyboard::KEY_PAGE_DOWN, 3, 0, 9},
        {eInputKeyboard::KEY_PAGE_DOWN, 17, 0, 19},
        {eInputKeyboard::KEY_HOME, 12, L::s_nNoKeyboard, 12},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nKey << " " << c.nFrom << " " << c.nFlags);
        L* pList = List(4, 1, 20, L::s_nNavigable | c.nFlags);
        Start(*pList, c.nFrom);
        SavedKeyboard::Press(c.nKey);
        pList->HandleKeyboard();
        EXPECT_EQ(m_pSource->m_nSelected, c.nSelected);
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
    }
}

// The down key stays pressed through both updates, since nothing resets the keyboard between them.
// The first update after gaining focus ignores it and item 0 stays selected; the second one moves
// to item 1.
TEST_F(WidgetListTest, FocusingDropsTheNextStepOnly)
{
    L* pList = List(4, 1, 10, L::s_nNavigable);
    pList->m_nFlags |= gcUIWidget::s_nFocusable;
    m_pDialog->FocusControl(pList->GetHandle());
    ASSERT_TRUE(pList->GetWidgetFlag(gcUIWidget::s_nFocused));
    EXPECT_TRUE(pList->GetWidgetFlag(gcUIWidget::s_nCapturesFocus));
    Start(*pList, 0);
    SavedKeyboard::Press(eInputKeyboard::KEY_DOWN);
    pList->Update(0, gcEventStackData());
    EXPECT_EQ(m_pSource->m_nSelected, 0);
    pList->Update(0, gcEventStackData());
    EXPECT_EQ(m_pSource->m_nSelected, 1);

    // A plain widget keeps its capture bit when it loses the focus. The list gives it up, and with
    // it the current cell and the focused bit of the widget in row 1, where item 1 was shown.
    pList->Focus(false, false);
    EXPECT_FALSE(pList->GetWidgetFlag(gcUIWidget::s_nCapturesFocus));
    ExpectCell(*pList, {-1, -1});
    EXPECT_FALSE(pList->GetCellWidget(gcUICell(1, 0))->GetWidgetFlag(gcUIWidget::s_nFocused));
}

TEST_F(WidgetListTest, TheFrameUpdateReportsAnotherItemAtTheSelectedIndex)
{
    L* pList = List(4, 1, 10, 0);
    RecordSelections(*pList);
    Start(*pList, 2);
    pList->Update(0, gcEventStackData());
    EXPECT_TRUE(m_selections.empty());
    // Selecting the item already selected reports nothing.
    EXPECT_FALSE(pList->SelectItem(2, true));
    EXPECT_TRUE(m_selections.empty());

    // The offset makes the source hand out other items at the same indices. Index 2 is still
    // selected, but it no longer stands for the item the list remembers, so the update reports
    // index 2 again.
    m_pSource->m_nOffset = 100;
    pList->Update(0, gcEventStackData());
    EXPECT_EQ(m_selections, std::vector<float>{2.0f});
    // The list must not count as having nothing to do each frame, or a change like the one above
    // would go unnoticed.
    EXPECT_FALSE(pList->IsUpdateEmpty(false, true));
}

// Hiding clears the source's selection, so the list has to remember item 5 itself. Once shown
// again it selects 5, which lies in the last row of a four-row window over items 2 to 5, hence
// cell {3, 0}.
TEST_F(WidgetListTest, ShowingReattachesTheSourceAndSelectsTheRememberedItem)
{
    L* pList = List(4, 1, 10, 0);
    Start(*pList, 5);
    pList->Show(false);
    EXPECT_FALSE(m_pSource->m_bAttached);
    EXPECT_EQ(m_pSource->m_nSelected, -1);
    ExpectCell(*pList, {-1, -1});

    pList->Show(true);
    EXPECT_TRUE(m_pSource->m_bAttached);
    EXPECT_EQ(m_pSource->m_nSelected, 5);
    ExpectCell(*pList, {3, 0});
}

TEST_F(WidgetListTest, CellsPastTheEndOfTheItemsAreFilledWithMinusOne)
{
    // Three rows, two columns, vertical: column 0 shows items 0 to 2,
    // column 1 items 3 to 5.
    L* pList = List(3, 2, 4, 0);
    std::vector<std::pair<std::string, float>> filled;
    // The action's name is already the last entry of s_ran when this runs, so each record pairs
    // the cell, named by row and column, with the item index it was sent.
    auto record = [](void* p) {
        static_cast<std::vector<std::pair<std::string, float>>*>(p)->emplace_back(
            TestUIAction::s_ran.back(), gcEvent::GetCurStackData()->m_fParams[0]);
    };
    for (int nRow = 0; nRow < 3; ++nRow) {
        for (int nCol = 0; nCol < 2; ++nCol) {
            gcUIWidget* pCell = pList->GetCellWidget(gcUICell(nRow, nCol));
            gcMessageHandler* pHandler = Handler(*pCell, 26, std::to_string(nRow) + std::to_string(nCol));
            auto* pAction = static_cast<TestUIAction*>(pHandler->m_pActions.Get()->GetActions().GetFirst());
            pAction->m_pRun = record;
            pAction->m_pRunData = &filled;
            // The cells were opened before they had a handler for message 26. The pending bit has
            // the next UI update decide afresh whether the cell has any work.
            pCell->m_nFlags |= gcUIWidget::s_nUIUpdatePending;
        }
    }
    pList->FillCurVisibleItems();
    // The order shows that cells are filled column by column. Four items reach as far as cell 01;
    // cells 11 and 21 would show items 4 and 5, which don't exist, so they get -1.
    std::vector<std::pair<std::string, float>> const expected = {{"00", 0.0f}, {"10", 1.0f},  {"20", 2.0f},
                                                                 {"01", 3.0f}, {"11", -1.0f}, {"21", -1.0f}};
    EXPECT_EQ(filled, expected);

    // A list with an empty cell never fills its cells.
    filled.clear();
    pList->m_nListFlags &= ~L::s_nCellsFilled;
    pList->FillCurVisibleItems();
    EXPECT_TRUE(filled.empty());
}

TEST_F(WidgetListTest, AGridWithoutCellsKeepsAndReportsTheSelection)
{
    // Rows times columns is 0 in all three shapes, so the window is empty as well, even where one
    // of the two dimensions is not 0.
    for (auto [nRows, nCols] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{2, 0}}) {
        SCOPED_TRACE(testing::Message() << nRows << "x" << nCols);
        L* pList = List(nRows, nCols, 5, L::s_nNavigable);
        RecordSelections(*pList);
        m_selections.clear();
        EXPECT_TRUE(pList->SelectItem(3, true));
        EXPECT_EQ(m_pSource->m_nSelected, 3);
        ExpectCell(*pList, {-1, -1});
        EXPECT_EQ(m_selections, std::vector<float>{3.0f});
        // Nothing is expected of these calls beyond getting through a frame with no cells to fill
        // or focus.
        pList->Update(0, gcEventStackData());
        pList->UpdateUI(0, gcEventStackData());
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
    }
}

TEST_F(WidgetListTest, WithoutASourceOrWhenDisabledNothingIsSelected)
{
    L* pList = List(4, 1, 10, L::s_nNavigable);
    pList->Enable(false);
    EXPECT_FALSE(pList->SelectItem(4, true));
    EXPECT_EQ(m_pSource->m_nSelected, 0);

    // The source is taken away while the list is still disabled and the list enabled afterwards,
    // so the checks below fail for want of a source alone. m_pSource is not read from here on.
    pList->SetSource(nullptr);
    pList->Enable(true);
    EXPECT_FALSE(pList->SelectItem(4, true));
    EXPECT_FALSE(pList->Scroll(gcUIWidget::NEIGHBOR_DOWN));
    EXPECT_EQ(pList->GetItemFromCell(gcUICell(1, 0)), -1);
}

TEST_F(WidgetListTest, PlayingAnEffectOnAListChangesNothing)
{
    L* pList = List(2, 1, 3, 0);
    pList->PlayEffect(gcUIWidget::EFFECT_POP);
    EXPECT_FALSE(pList->GetWidgetFlag(gcUIWidget::s_nEffectRunning));
    EXPECT_EQ(pList->m_nGroupFlags & gcUIWidgetGroup::s_nChildEffectsPending, 0u);
}

// A list block: the group part (an empty group of version 9 around an
// unnamed version-7 widget part), the flags, then the source member.
std::vector<uint8_t> ListBytes(uint32_t nVersion, uint32_t nFlags, bool bSource)
{
    SpelledFile f;
    f.Block(nVersion, [&](SpelledFile& l) {
        l.Block(9, [&](SpelledFile& g) {
            g.Block(7, [&](SpelledFile& w) {
                w.Block(1, [](SpelledFile& n) { n.U32(20).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0); });
                w.U32(0x3).U32(0);
                for (int i = 0; i < 4; ++i)
                    w.NoHandle().U32(0);
                w.U32(5).U32(0).U32(0).U32(0);
                w.U32(0).U32(0).U32(2).NoHandle().NoHandle();
            });
            g.U32(0x21).U32(0).U32(0);
            g.Raw({0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
            g.U32(0).U32(0);
        });
        l.U32(nFlags);
        // A source is stored as its type id followed by its own block, which is empty for the test
        // source. Without one, 0xFFFFFFFF takes the place of the id and no block follows.
        if (bSource)
            l.U32(TestListSource::s_nTypeId).Block(1, [](SpelledFile&) {});
        else
            l.U32(0xFFFFFFFF);
    });
    return f.Done();
}

TEST_F(WidgetListTest, TheBlockHoldsTheGroupTheFlagsAndTheSource)
{
    TestDisc disc;
    auto* pList = static_cast<L*>(L::New(&m_pool, nullptr));
    pList->m_nFlags = 0x3;
    // Whether the cells are filled (0x80000000) is state, not stored.
    pList->m_nListFlags = 0x80000025;
    EXPECT_EQ(WriteRecordFile(disc, *pList), ListBytes(3, 0x25, false));
    pList->SetSource(static_cast<TestListSource*>(TestListSource::New(&m_pool, pList)));
    EXPECT_EQ(WriteRecordFile(disc, *pList), ListBytes(3, 0x25, true));

    // Read back: an empty grid counts as filled; the window is rows x
    // columns (0 here).
    auto* pRead = static_cast<L*>(L::New(&m_pool, nullptr));
    ASSERT_TRUE(ReadRecordFile(disc, ListBytes(3, 0x25, true), *pRead, nullptr, &m_pool));
    EXPECT_EQ(pRead->m_nListFlags, 0x80000025u);
    ASSERT_NE(dcast<TestListSource*>(pRead->GetSource()), nullptr);
    EXPECT_EQ(pRead->GetSource()->GetOwner(), pRead);
    // The same object is read into again, so this also shows that the source from the read before
    // is dropped when the new block has none.
    ASSERT_TRUE(ReadRecordFile(disc, ListBytes(3, 0x80000001, false), *pRead, nullptr, &m_pool));
    EXPECT_EQ(pRead->GetSource(), nullptr);

    // Only version 3 is read.
    for (uint32_t nVersion : {2u, 4u}) {
        EXPECT_FALSE(ReadRecordFile(disc, ListBytes(nVersion, 0x1, true), *pRead, nullptr, &m_pool));
        EXPECT_EQ(pRead->GetSource(), nullptr);
    }
    // Both lists were made without a group or dialog to hold them, so the test deletes them
    // itself.
    delete pRead;
    delete pList;
}

TEST_F(WidgetListTest, ACopyTakesItsOwnCopyOfTheSource)
{
    L* pList = List(2, 1, 4, L::s_nWrap);
    Start(*pList, 1);
    auto* pCopy = static_cast<L*>(L::New(&m_pool, nullptr));
    pCopy->AssignCopy(pList);
    ASSERT_NE(pCopy->GetSource(), nullptr);
    // The copy needs a source of its own because a source knows its owner. The selected index
    // comes along with it, and the remembered item is the same pointer in both lists.
    EXPECT_NE(pCopy->GetSource(), pList->GetSource());
    EXPECT_EQ(pCopy->GetSource()->GetOwner(), pCopy);
    EXPECT_EQ(pCopy->GetSource()->m_nSelected, 1);
    EXPECT_EQ(pCopy->m_nListFlags, pList->m_nListFlags);
    EXPECT_EQ(pCopy->m_pSelectedItem, pList->m_pSelectedItem);
    EXPECT_EQ(pCopy->GetNumRows(), 2);
    delete pCopy;
}

} // namespace
