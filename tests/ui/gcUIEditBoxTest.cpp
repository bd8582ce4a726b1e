// The edit box: inserting and deleting at the cursor, the cursor's moves
// and blink, the keys a keyboard sends it, and its block against
// spelled-out bytes.
#include "ui/gcUIEditBox.h"

#include "platform/eInputKeyboard.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/ui/ControlFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives an edit box both directly, through its insert, delete and cursor calls, and through
// simulated key presses. A key press travels from a static list of held keys through a fill hook
// into the static keyboard state, which the box reads in its own update. The hook must be
// installed before the first simulated frame, and the box must have the focus flag for keys to
// reach its text. Since the keyboard and the input clock are static, setup and teardown put them
// back around each test. Tests delete the boxes they make.
class gcUIEditBoxTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        eInputKeyboard::Reset();
        eInputKeyboard::s_pPlatformFill = Fill;
        eInput::s_curTime = 1000;
    }
    void TearDown() override
    {
        // The hook and the keyboard state are static and outlive the fixture, so both are cleared
        // here, or the next test to run would start with this one's keys.
        eInputKeyboard::s_pPlatformFill = nullptr;
        eInputKeyboard::Reset();
        eInput::s_curTime = 0;
        ControlTest::TearDown();
    }
    // A focused box of nCapacity characters holding pText, cursor at the
    // end.
    gcUIEditBox* Box(int nCapacity, char16_t const* pText)
    {
        auto* p = Control<gcUIEditBox>();
        p->m_nFlags |= gcUIWidget::s_nFocusable | gcUIWidget::s_nFocused;
        // The buffer is sized before the text is set, because its size limits what SetText can
        // keep: one element goes to the terminator, so 8 holds 7 characters.
        p->m_text.SetSize(nCapacity, u'\0');
        p->SetText(pText, -1);
        return p;
    }
    static std::u16string Text(gcUIEditBox const& box) { return box.m_text.GetData(); }
    // One keyboard frame with the keys held (after a frame with none, so
    // that each counts as pressed), then the box's update.
    void Keys(gcUIEditBox& box, std::vector<int> const& keys)
    {
        Frame({});
        Frame(keys);
        box.Update(20, m_data);
    }
    static void Frame(std::vector<int> const& keys)
    {
        // Set before the keyboard's update, which reads the list through Fill.
        s_held = keys;
        // The clock advances by the same 20 ticks that the keyboard's update is given.
        eInput::s_curTime += 20;
        eInputKeyboard::Update(20, true, true);
        // As a host with a keyboard reports it (this console's half says
        // there is none).
        eInputKeyboard::s_state.m_bPresent = true;
    }
    static void Fill(eInputKeyboard::eInputState& state)
    {
        // Marks the held keys and leaves the other buttons as they were handed in.
        for (int k : s_held)
            state.m_buttons[k].m_nRaw = 0xFF;
    }

    // Static because Fill is called through a plain function pointer and has no fixture to look
    // in.
    static inline std::vector<int> s_held;
    gcEventStackData m_data;
};

} // namespace

TEST_F(gcUIEditBoxTest, AnInsertGoesInWholeOrNotAtAll)
{
    gcUIEditBox* p = Box(6, u"abc");
    p->InsertString(u"xyz", -1);
    EXPECT_EQ(Text(*p), u"abc") << "3 + 3 + 1 is over 6";
    // 3 + 2 + 1 for the terminator is exactly 6, the largest insert that still fits.
    p->InsertString(u"de", -1);
    EXPECT_EQ(Text(*p), u"abcde");
    EXPECT_EQ(p->GetCursorPos(), 5);
    delete p;
}

TEST_F(gcUIEditBoxTest, TheCursorMovesWithInsertsAtOrBeforeIt)
{
    struct Case {
        int nPos;
        char16_t const* pExpected;
        // The cursor starts at 3. Inserting two characters at 1 or 3 pushes it to 5, inserting at
        // 4 leaves it, and position 9 is cut to the end of the text, also behind the cursor.
        int nCursor;
    } const cases[] = {{1, u"a12bcde", 5}, {3, u"abc12de", 5}, {4, u"abcd12e", 3}, {9, u"abcde12", 3}};
    for (Case const& c : cases) {
        gcUIEditBox* p = Box(16, u"abcde");
        p->SetCursorPos(3);
        p->InsertString(u"12", c.nPos);
        EXPECT_EQ(Text(*p), c.pExpected) << c.nPos;
        EXPECT_EQ(p->GetCursorPos(), c.nCursor) << c.nPos;
        delete p;
    }
}

TEST_F(gcUIEditBoxTest, BackspaceAndDeleteWorkAroundTheCursor)
{
    struct Case {
        char const* pName;
        int nCursor;
        int nKey;
        char16_t const* pExpected;
        int nAfter;
    } const cases[] = {
        {"backspace", 3, eInputKeyboard::KEY_BACKSPACE, u"abde", 2},
        {"delete", 3, eInputKeyboard::KEY_DELETE, u"abce", 3},
        {"delete at the end", 5, eInputKeyboard::KEY_DELETE, u"abcde", 5},
        {"backspace at 0", 0, eInputKeyboard::KEY_BACKSPACE, u"abcde", 0},
        {"home", 3, eInputKeyboard::KEY_HOME, u"abcde", 0},
        {"end", 1, eInputKeyboard::KEY_END, u"abcde", 5},
        {"a typed character", 2, eInputKeyboard::KEY_A, u"abacde", 3},
        // The dialog's navigation: left and right move the cursor once on
        // their first press, up and down move the focus instead.
        {"left", 3, eInputKeyboard::KEY_LEFT, u"abcde", 2},
        {"right", 3, eInputKeyboard::KEY_RIGHT, u"abcde", 4},
        {"up", 3, eInputKeyboard::KEY_UP, u"abcde", 3},
        {"down", 3, eInputKeyboard::KEY_DOWN, u"abcde", 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        gcUIEditBox* p = Box(16, u"abcde");
        p->SetCursorPos(c.nCursor);
        Keys(*p, {c.nKey});
        EXPECT_EQ(Text(*p), c.pExpected);
        EXPECT_EQ(p->GetCursorPos(), c.nAfter);
        delete p;
    }
    // Deleting runs past the end are cut; before the cursor it moves back.
    gcUIEditBox* p = Box(16, u"abcde");
    p->SetCursorPos(4);
    // The count comes first, then the position: 10 from position 2 is cut to the three characters
    // "cde", and the cursor goes from 4 back to 2.
    p->DeleteString(10, 2);
    EXPECT_EQ(Text(*p), u"ab");
    EXPECT_EQ(p->GetCursorPos(), 2);
    // Position 5 is past the end of "ab", so nothing is deleted.
    p->DeleteString(1, 5);
    EXPECT_EQ(Text(*p), u"ab");
    delete p;
}

TEST_F(gcUIEditBoxTest, TabAndBackspaceAreNeverInsertedAndAnUnfocusedBoxIgnoresKeys)
{
    gcUIEditBox* p = Box(16, u"ab");
    for (int nKey : {eInputKeyboard::KEY_TAB, eInputKeyboard::KEY_BACKSPACE}) {
        p->SetText(u"ab", -1);
        // At 0 a backspace has nothing to delete, so a changed text could only come from the key
        // being inserted as a character.
        p->SetCursorPos(0);
        Keys(*p, {nKey});
        EXPECT_EQ(Text(*p), u"ab") << nKey;
    }
    p->m_nFlags &= ~gcUIWidget::s_nFocused;
    Keys(*p, {eInputKeyboard::KEY_A});
    EXPECT_EQ(Text(*p), u"ab");
    delete p;
}

TEST_F(gcUIEditBoxTest, TextFromOutsidePutsTheCursorAtItsEnd)
{
    gcUIEditBox* p = Box(8, u"");
    p->SetText(u"hello", -1);
    EXPECT_EQ(p->GetCursorPos(), 5);
    p->SetText(u"much too long", -1);
    // Of the 13 characters, 7 fit beside the terminator, and the cursor stands after the last one
    // kept.
    EXPECT_EQ(p->GetCursorPos(), 7);
    // Positions outside the text are clamped to its ends, here 0 and 7, not refused.
    p->SetCursorPos(-4);
    EXPECT_EQ(p->GetCursorPos(), 0);
    p->SetCursorPos(40);
    EXPECT_EQ(p->GetCursorPos(), 7);
    delete p;
}

TEST_F(gcUIEditBoxTest, TheCursorBlinksAndAMoveShowsItAgain)
{
    gcUIEditBox* p = Box(8, u"abc");
    cHandleT<eSprite> sprite;
    p->m_cursorSprite = cHandleT<eSprite>(Sprite(2, 16));
    // The move to the end restarted the phase: visible for 600 ticks.
    EXPECT_EQ(p->GetCursor(&sprite), 3);
    EXPECT_EQ(sprite, p->m_cursorSprite);
    p->UpdateUI(599, m_data);
    EXPECT_EQ(p->GetCursor(&sprite), 3);
    p->UpdateUI(1, m_data);
    EXPECT_EQ(p->GetCursor(&sprite), -1);
    // In the hidden phase the caller's handle is emptied too, so it doesn't keep the sprite from
    // the previous call.
    EXPECT_EQ(sprite, cHandleT<eSprite>());
    p->UpdateUI(600, m_data);
    EXPECT_EQ(p->GetCursor(&sprite), 3);
    // 1800 ticks have now passed since the phase began, which is a hidden stretch again, so the
    // cursor seen next is due to the move alone.
    p->UpdateUI(600, m_data);
    p->SetCursorPos(1);
    EXPECT_EQ(p->GetCursor(&sprite), 1);
    // No blinking without a period, and no UI update wanted then.
    EXPECT_FALSE(p->IsUpdateEmpty(true, false));
    p->m_nBlinkPeriod = 0;
    p->UpdateUI(5000, m_data);
    EXPECT_EQ(p->GetCursor(&sprite), -1) << "stopped in the phase it was in";
    EXPECT_TRUE(p->IsUpdateEmpty(true, false));
    delete p;
}

TEST_F(gcUIEditBoxTest, AFocusedBoxCapturesTheFocus)
{
    // Made without Box, which would set the focused flag itself; here Focus has to do it.
    auto* p = Control<gcUIEditBox>();
    p->m_nFlags |= gcUIWidget::s_nFocusable;
    p->Focus(true, false);
    EXPECT_TRUE(p->GetWidgetFlag(gcUIWidget::s_nCapturesFocus));
    p->Focus(false, false);
    EXPECT_FALSE(p->GetWidgetFlag(gcUIWidget::s_nFocused));
    delete p;
}

TEST_F(gcUIEditBoxTest, TheBlockHoldsFlagsPeriodAndTheCursorSprite)
{
    // Spells the expected block: the text part, then flags, period and sprite count, then one
    // empty handle per sprite. A count of -1 is written as 0xFFFFFFFF with no handles after it.
    auto const bytes = [](uint32_t nVersion, int nSprites) {
        SpelledFile f;
        f.Block(nVersion, [&](SpelledFile& b) {
            SpellText(b, 2, 0, 0, 0, {});
            b.U32(0x80000001).U32(300).U32(static_cast<uint32_t>(nSprites));
            for (int i = 0; i < nSprites; ++i)
                b.NoHandle();
        });
        return f.Done();
    };
    auto* p = static_cast<gcUIEditBox*>(gcUIEditBox::New(&m_pool, nullptr));
    p->m_nFlags = 0x3;
    p->m_nBlinkPeriod = 300;
    p->m_nCursorPos = 4;
    EXPECT_EQ(WriteRecordFile(m_disc, *p), bytes(4, 1));
    // Changed after writing, so that the 300 found below must have come from the file. The cursor,
    // left at 4, likewise shows that reading returns it to 0.
    p->m_nBlinkPeriod = 1;
    ASSERT_TRUE(ReadRecordFile(m_disc, bytes(4, 1), *p, nullptr, &m_pool));
    EXPECT_EQ(p->m_nBlinkPeriod, 300);
    EXPECT_EQ(p->GetCursorPos(), 0);
    // More sprites than the one the box writes are accepted, while a negative count or version 3
    // makes the read fail.
    EXPECT_TRUE(ReadRecordFile(m_disc, bytes(4, 3), *p, nullptr, &m_pool));
    EXPECT_FALSE(ReadRecordFile(m_disc, bytes(4, -1), *p, nullptr, &m_pool));
    EXPECT_FALSE(ReadRecordFile(m_disc, bytes(3, 1), *p, nullptr, &m_pool));
    delete p;
}
