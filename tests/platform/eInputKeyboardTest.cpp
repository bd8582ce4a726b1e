/*
 * Feeds eInputKeyboard a scripted set of held keys and checks the typed character, the keys
 * derived from others, auto-repeat and idle time. A test hands key indices to Frame, which stores
 * them in s_held and moves the clock on before calling Update; Fill, installed as s_pPlatformFill,
 * writes them as raw values into the record. Results are read back from the static s_state, so the
 * fixture resets it on both sides of each test. The character table is checked on its own, without
 * the fixture.
 */
#include "platform/eInputKeyboard.h"

#include "platform/eInput.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using K = eInputKeyboard;

// Keys held as a keyboard's console half would fill them.
class KeyboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        K::Reset();
        K::s_pPlatformFill = Fill;
        eInput::s_curTime = 1000;
    }
    void TearDown() override
    {
        K::s_pPlatformFill = nullptr;
        K::Reset();
        eInput::s_curTime = 0;
    }

    // Not cleared in SetUp: Frame replaces the whole list before its Update, so keys left by an
    // earlier test are not seen.
    static inline std::vector<int> s_held;
    static void Fill(K::eInputState& state)
    {
        for (int k : s_held)
            state.m_buttons[k].m_nRaw = 0xFF;
    }
    static void Frame(std::vector<int> const& keys)
    {
        s_held = keys;
        eInput::s_curTime += 20;
        K::Update(20, true, true);
    }
};

TEST_F(KeyboardTest, TheTypedCharacter)
{
    struct Case {
        std::initializer_list<int> m_held;
        int m_nPressed;
        char m_char;
    };
    Case const cases[] = {
        {{}, K::KEY_A, 'a'},
        {{K::KEY_LEFT_SHIFT}, K::KEY_A, 'A'},
        {{K::KEY_CAPS_LOCK}, K::KEY_A, 'A'},
        {{K::KEY_RIGHT_SHIFT, K::KEY_CAPS_LOCK}, K::KEY_A, 'a'},
        {{K::KEY_CAPS_LOCK}, 15, '1'}, // caps lock leaves the digits alone
        {{K::KEY_LEFT_SHIFT}, 15, '!'},
        {{K::KEY_LEFT_SHIFT}, 66, '?'},
        {{}, K::KEY_SPACE, ' '},
        {{}, 102, 0}, // keypad 7 without num lock
        {{K::KEY_NUM_LOCK}, 102, '7'},
        {{K::KEY_NUM_LOCK, K::KEY_LEFT_SHIFT}, 102, '7'},
        {{}, K::KEY_HOME, 0}, // no character
    };
    for (Case const& c : cases) {
        K::Reset();
        // The modifiers go down a frame ahead, so the key under test is the only new press when
        // the character is read.
        Frame(c.m_held);
        std::vector<int> keys(c.m_held);
        keys.push_back(c.m_nPressed);
        Frame(keys);
        EXPECT_EQ(K::s_state.m_nChar, static_cast<uint8_t>(c.m_char)) << "key " << c.m_nPressed;
    }
}

TEST_F(KeyboardTest, KeypadKeysPressTheirNavigationKeysWithoutNumLock)
{
    Frame({102});
    EXPECT_TRUE(K::s_state.m_buttons[K::KEY_HOME].m_bPressed);
    EXPECT_EQ(K::s_state.m_nChar, 0);
    // This frame also lets go of 102. Were it still held, the next frame would bring no new press
    // and so no '7'.
    Frame({K::KEY_NUM_LOCK});
    Frame({K::KEY_NUM_LOCK, 102});
    EXPECT_FALSE(K::s_state.m_buttons[K::KEY_HOME].m_bPressed);
    EXPECT_EQ(K::s_state.m_nChar, '7');
}

TEST_F(KeyboardTest, CombinedKeys)
{
    Frame({K::KEY_PAD_ENTER, K::KEY_SPACE});
    EXPECT_EQ(K::s_state.m_buttons[K::KEY_ACCEPT].m_nRaw, 0xFF);
    EXPECT_EQ(K::s_state.m_buttons[K::KEY_ACCEPT2].m_nRaw, 0xFF);
    EXPECT_TRUE(K::s_state.m_buttons[K::KEY_ACCEPT].m_bPressed);
    // Leaving out keypad Enter and Space is what gives KEY_ACCEPT its release below.
    Frame({K::KEY_RIGHT_SHIFT, 70, 73});
    EXPECT_TRUE(K::s_state.m_buttons[K::KEY_SHIFT].m_bPressed);
    EXPECT_TRUE(K::s_state.m_buttons[68].m_bPressed);
    EXPECT_TRUE(K::s_state.m_buttons[69].m_bPressed);
    EXPECT_TRUE(K::s_state.m_buttons[K::KEY_ACCEPT].m_bReleased);
}

TEST_F(KeyboardTest, ALaterKeyOverwritesTheCharacterAndHeldKeysRepeat)
{
    Frame({K::KEY_A, K::KEY_A + 1});
    EXPECT_EQ(K::s_state.m_nChar, 'b');
    // Held: no character until the auto-repeat.
    int nRepeats = 0;
    // The bounds only ask that some of the 20 held frames repeat and some do not, so the test does
    // not depend on the exact delay.
    for (int f = 0; f < 20; ++f) {
        Frame({K::KEY_A + 1});
        nRepeats += K::s_state.m_nChar == 'b';
    }
    EXPECT_GT(nRepeats, 0);
    EXPECT_LT(nRepeats, 20);
}

TEST_F(KeyboardTest, NoKeyboardOnThisConsoleAndIdleTime)
{
    K::s_pPlatformFill = nullptr;
    K::Update(20, true, true);
    EXPECT_FALSE(K::s_state.m_bPresent);
    EXPECT_TRUE(K::s_state.m_bChanged);
    EXPECT_EQ(K::s_state.m_idleTime, 20);
    K::Update(20, true, false);
    EXPECT_EQ(K::s_state.m_idleTime, 20) << "not counted";
    K::s_pPlatformFill = Fill;
    Frame({K::KEY_Z});
    EXPECT_EQ(K::s_state.m_idleTime, 0);
}

TEST_F(KeyboardTest, AnUpdateWithoutReadingKeepsKeysDownWithoutEdges)
{
    Frame({K::KEY_A});
    // With reading off the key keeps its value but has no press edge, hence no second 'a'.
    K::Update(0, false, true);
    EXPECT_EQ(K::s_state.m_buttons[K::KEY_A].m_fValue, 1.0f);
    EXPECT_FALSE(K::s_state.m_buttons[K::KEY_A].m_bPressed);
    EXPECT_EQ(K::s_state.m_buttons[K::KEY_A].m_heldTime, 0);
    EXPECT_EQ(K::s_state.m_nChar, 0);
}

TEST(KeyboardCharMap, PairsOfTheTable)
{
    struct Pair {
        int m_nKey;
        char m_unshifted, m_shifted;
    };
    // Rows are key index, plain character, shifted character. Digits start at 14, so '1' is 14 + 1
    // = 15, the index used in the typing test.
    Pair const pairs[] = {{14, '0', ')'},  {23, '9', '('},  {24, 'a', 'A'},   {49, 'z', 'Z'},   {50, '`', '~'},
                          {57, '\\', '|'}, {60, '\'', '"'}, {53, '\b', '\b'}, {54, '\t', '\t'}, {95, '0', '0'},
                          {93, '+', '+'},  {58, 0, 0},      {61, 0, 0},       {105, 0, 0}};
    for (Pair const& p : pairs) {
        EXPECT_EQ(K::s_keyToCharMap[p.m_nKey][0], static_cast<uint8_t>(p.m_unshifted)) << p.m_nKey;
        EXPECT_EQ(K::s_keyToCharMap[p.m_nKey][1], static_cast<uint8_t>(p.m_shifted)) << p.m_nKey;
    }
}

} // namespace
