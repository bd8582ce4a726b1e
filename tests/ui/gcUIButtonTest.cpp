// The button: its pressed look, which pointers press it, its UI updates
// and its block against spelled-out bytes.
#include "ui/gcUIButton.h"

#include "platform/eInputJoystick.h"
#include "platform/eInputMouse.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/ui/ControlFixture.h"

#include <gtest/gtest.h>

namespace {

// Fixture for tests that write to the static mouse and remote states. Both are saved before each
// test and put back after it, so a held button cannot leak into the next test.
class gcUIButtonTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        m_savedMouse = eInputMouse::s_state;
        for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
            m_savedRemotes[i] = eInputJoystick::s_state[i];
    }
    void TearDown() override
    {
        // The input state is restored before the base's TearDown, the reverse of the order in
        // SetUp.
        eInputMouse::s_state = m_savedMouse;
        for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
            eInputJoystick::s_state[i] = m_savedRemotes[i];
        ControlTest::TearDown();
    }
    // Holds the mouse's primary button (or not) and begins its press on
    // pPressed.
    void Mouse(bool bHeld, gcUIWidget* pPressed)
    {
        // A press needs two things that this sets together: the button's raw state, and the widget
        // on which the press began, kept in the dialog's pointer record -1, the mouse's.
        eInputMouse::s_state.m_bPresent = true;
        eInputMouse::s_state.m_buttons[0].m_nRaw = bHeld ? 1 : 0;
        m_pDialog->GetPointerRecord(-1).m_pPressed = pPressed;
    }

    eInputMouse::eInputState m_savedMouse;
    eInputJoystick::eInputState m_savedRemotes[eInputJoystick::s_nNumControllers];
    gcEventStackData m_data;
};

} // namespace

TEST_F(gcUIButtonTest, APressedButtonShowsItsPressedSprites)
{
    eSprite* const pNormal = Sprite(10, 10);
    eSprite* const pFocused = Sprite(11, 11);
    eSprite* const pPressed = Sprite(12, 12);
    eSprite* const pPressedFocused = Sprite(13, 13);
    uint32_t const kFocusLook = gcUIWidget::s_nFocusable | gcUIWidget::s_nFocused;
    // The rows trace the fallback of a pressed button: the pressed focused sprite, then the
    // pressed one, then the ordinary state sprite. With control flag 2 set next to 4, a focused
    // button shows the pressed sprite even though it has a pressed focused one, since that one is
    // then the overlay. A disabled button ignores the press.
    struct Case {
        char const* pName;
        bool bPressed;
        uint32_t nFlags;
        uint32_t nControl;
        bool bEnabled, bPressedSprite, bPressedFocusedSprite;
        eSprite* pExpected;
    } const cases[] = {
        {"not pressed", false, kFocusLook, 4, true, true, true, pFocused},
        {"pressed", true, 0, 4, true, true, true, pPressed},
        {"pressed, focused", true, kFocusLook, 4, true, true, true, pPressedFocused},
        {"pressed, focused, no pressed focused sprite", true, kFocusLook, 4, true, true, false, pPressed},
        {"pressed, focused, the overlay", true, kFocusLook, 4 | 2, true, true, true, pPressed},
        {"pressed, neither sprite", true, kFocusLook, 4, true, false, false, pFocused},
        {"pressed, disabled", true, 0, 4, false, true, true, pNormal},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        auto* p = Control<gcUIButton>();
        // Added to the flags a new button already has, so the row for a disabled button must clear
        // its bit explicitly.
        p->m_nFlags |= c.nFlags;
        if (!c.bEnabled)
            p->m_nFlags &= ~gcUIWidget::s_nEffectivelyEnabled;
        p->m_nControlFlags = c.nControl;
        p->m_nButtonState = c.bPressed ? gcUIButton::s_nPressed : 0;
        // State sprite 0 is the normal look and 2 the focused one; these are what the button falls
        // back to when it has no suitable pressed sprite.
        p->m_stateSprites[0] = cHandleT<eSprite>(pNormal);
        p->m_stateSprites[2] = cHandleT<eSprite>(pFocused);
        // A sprite that is left out keeps the new button's empty handle, which is what starts the
        // fallback.
        if (c.bPressedSprite)
            p->m_pressedSprite = cHandleT<eSprite>(pPressed);
        if (c.bPressedFocusedSprite)
            p->m_pressedFocusedSprite = cHandleT<eSprite>(pPressedFocused);
        EXPECT_EQ(p->GetSpriteToDraw(0), c.pExpected);
        delete p;
    }
    // The overlay is the pressed focused sprite, pressed or not.
    auto* p = Control<gcUIButton>();
    // Without a pressed focused sprite the overlay falls back to the focused state sprite; once
    // the handle is set, it takes over.
    p->m_stateSprites[2] = cHandleT<eSprite>(pFocused);
    EXPECT_EQ(p->GetFocusedSpriteToDraw(), pFocused);
    p->m_pressedFocusedSprite = cHandleT<eSprite>(pPressedFocused);
    EXPECT_EQ(p->GetFocusedSpriteToDraw(), pPressedFocused);
    delete p;
}

TEST_F(gcUIButtonTest, OnlyAPressBegunOnAFocusableButtonUnderThePointerPressesIt)
{
    auto* p = Control<gcUIButton>();
    p->m_nFlags |= gcUIWidget::s_nFocusable | gcUIWidget::s_nPointerOver;
    auto* pOther = Control<gcUIButton>();
    // nClear names the flag that one row takes away. The first row meets every condition, and each
    // later row breaks just one of them.
    struct Case {
        char const* pName;
        bool bHeld;
        gcUIWidget* pPressedOn;
        uint32_t nClear;
        bool bPressed;
    } const cases[] = {
        {"held, begun on it", true, p, 0, true},
        {"released", false, p, 0, false},
        {"begun on another", true, pOther, 0, false},
        {"slid off", true, p, gcUIWidget::s_nPointerOver, false},
        {"not focusable", true, p, gcUIWidget::s_nFocusable, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // The flags are put back after each row, so a cleared bit does not carry over. The pressed
        // state is not reset: UpdateUI has to work it out anew, and "released" starts from the
        // pressed button of the row before.
        uint32_t const nSaved = p->m_nFlags;
        p->m_nFlags &= ~c.nClear;
        Mouse(c.bHeld, c.pPressedOn);
        p->UpdateUI(1, m_data);
        EXPECT_EQ(p->IsPressed(), c.bPressed);
        p->m_nFlags = nSaved;
    }
    // A present remote with its pointer on is looked at after the mouse and
    // decides; one with its pointer off does not count.
    Mouse(true, p);
    // The remote is present and its A button is up, but its pointer is off, so the mouse's press
    // still stands.
    eInputJoystick::s_state[2].m_bPresent = true;
    eInputJoystick::s_state[2].m_buttons[eInputJoystick::BUTTON_A].m_nRaw = 0;
    p->UpdateUI(1, m_data);
    EXPECT_TRUE(p->IsPressed());
    // With its pointer on, the remote now counts; its A button is up, and that overrides the
    // mouse, which is still held on the button.
    eInputJoystick::s_state[2].m_bPointerEnabled = true;
    p->UpdateUI(1, m_data);
    EXPECT_FALSE(p->IsPressed());
    eInputJoystick::s_state[2].m_buttons[eInputJoystick::BUTTON_A].m_nRaw = 1;
    // The remote needs the same pair as the mouse: its button held, and a press begun on this
    // button in its own record, here number 2.
    m_pDialog->GetPointerRecord(2).m_pPressed = p;
    p->UpdateUI(1, m_data);
    EXPECT_TRUE(p->IsPressed());
    // The dialog's pointer records hold plain pointers to these buttons and the dialog outlives
    // them, so it must forget both before they are deleted.
    m_pDialog->ForgetPointerWidget(p);
    m_pDialog->ForgetPointerWidget(pOther);
    delete pOther;
    delete p;
}

TEST_F(gcUIButtonTest, AFocusableButtonAlwaysGetsItsUIUpdate)
{
    auto* p = Control<gcUIButton>();
    EXPECT_TRUE(p->IsUpdateEmpty(true, false)) << "no handler reacts";
    p->m_nFlags |= gcUIWidget::s_nFocusable;
    // Being focusable is enough to need the update asked for with true, because the pressed state
    // is worked out there; the answer for false does not change.
    EXPECT_FALSE(p->IsUpdateEmpty(true, false));
    EXPECT_TRUE(p->IsUpdateEmpty(false, false));
    delete p;
}

TEST_F(gcUIButtonTest, TheBlockHoldsTwoSpritesAndNotThePressedState)
{
    // Spells the expected file: the text control's part, the sprite count, then that many empty
    // handles. A count of -1 is written as 0xFFFFFFFF with no handle after it.
    auto const bytes = [](uint32_t nVersion, int nSprites) {
        SpelledFile f;
        f.Block(nVersion, [&](SpelledFile& b) {
            SpellText(b, 2, 0, 0, 0, {});
            b.U32(static_cast<uint32_t>(nSprites));
            for (int i = 0; i < nSprites; ++i)
                b.NoHandle();
        });
        return f.Done();
    };
    auto* p = static_cast<gcUIButton*>(gcUIButton::New(&m_pool, nullptr));
    p->m_nFlags = 0x3;
    // Set before writing, yet the expected bytes have no place for it: the pressed state is not
    // saved.
    p->m_nButtonState = gcUIButton::s_nPressed;
    EXPECT_EQ(WriteRecordFile(m_disc, *p), bytes(1, 2));
    // A real sprite is set first, so the null after reading shows that the file's empty handle
    // replaced it. The file has four handles where the button writes two, and is still accepted.
    p->m_pressedSprite = cHandleT<eSprite>(Sprite(4, 4));
    EXPECT_TRUE(ReadRecordFile(m_disc, bytes(1, 4), *p, nullptr, &m_pool));
    EXPECT_EQ(p->m_pressedSprite.Get(), nullptr);
    // A negative count is refused, and so is a block version other than 1 on the next line.
    EXPECT_FALSE(ReadRecordFile(m_disc, bytes(1, -1), *p, nullptr, &m_pool));
    EXPECT_FALSE(ReadRecordFile(m_disc, bytes(2, 2), *p, nullptr, &m_pool));
    delete p;
}
