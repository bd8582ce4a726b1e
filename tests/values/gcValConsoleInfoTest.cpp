// The machine values: their stored forms through the family checks and
// against spelled bytes (the console value's version 3 with its bare object
// argument, and version 1), then the console facts, the keyboard's and the
// mouse's records, the device codes and what lies outside the records.
#include "values/gcValConsoleInfo.h"

#include "core/cCommandLine.h"
#include "core/cLanguage.h"
#include "core/cUpdateOS.h"
#include "platform/eInputKeyboard.h"
#include "platform/eInputMouse.h"
#include "platform/eVideo.h"
#include "sdk/sc.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

namespace {

using Console = gcValConsoleInfo;
using Keyboard = gcValKeyboardState;
using Mouse = gcValMouseState;

// Makes the named object in pPool with owner as its owner, then names it. The name goes through
// "%s", so a percent sign inside pName is copied and not taken as a format.
cNamed* Named(cBase& owner, cMemPool* pPool, char const* pName)
{
    auto* const p = static_cast<cNamed*>(cNamed::New(pPool, &owner));
    cName name;
    name.Set("%s", pName);
    p->SetName(name);
    return p;
}

} // namespace

TEST_F(ValueFamilyTest, MachineValues)
{
    // The expected texts with parentheses are split into two literals. Joined up, two question
    // marks followed by an opening parenthesis form a trigraph, which older C++ modes replace with
    // a square bracket, and the comparison would then fail.
    CheckFamily({
        {"gcValConsoleInfo",
         "ConsoleInfo.???"
         "(  )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<Console&>(base);
             // The kind, both arguments and the two integers all get something other than the
             // defaults that ConsoleInfoBlocksAsSpelled finds after reading version 1 (0, empty,
             // empty, 0), so a field lost in storing can be noticed.
             v.m_nSelector = Console::ScreenHeight;
             v.m_nArgumentKind = 1;
             v.m_value.Set(test.Literal(2.0f, v));
             // The value is made the owner of its object argument, the same relation the read test
             // checks through GetOwner.
             v.m_object.Set(Named(v, test.Pool(), "Thing"));
             v.m_nExtra1 = -3;
             v.m_nExtra2 = 9;
         },
         "ConsoleInfo.???"
         "( Thing )",
         1},
        {"gcValKeyboardState", "Keyboard.???.???",
         [](cBase& base, ActionFamilyTest&) {
             auto& v = static_cast<Keyboard&>(base);
             // With this selector the text has one part fewer than the fresh value's, so the two
             // expected texts also prove that the selector was taken up.
             v.m_nSelector = gcInputAnalogValue;
             v.m_nKey = 5;
         },
         "Keyboard.???", 0},
        {"gcValMouseState", "Mouse.???.???",
         [](cBase& base, ActionFamilyTest&) {
             auto& v = static_cast<Mouse&>(base);
             v.m_nSelector = Mouse::MoveY;
             v.m_nButton = 3;
         },
         "Mouse.???", 0},
    });
}

namespace {

// The console value's block around the value block: version, then what
// content appends; the marker block after it.
template <class Content>
std::vector<uint8_t> ConsoleBlock(uint32_t nVersion, Content content)
{
    SpelledFile f;
    f.Block(nVersion, [&](SpelledFile& v) {
        // The nested part comes first in the value's block and is the same for each version
        // spelled here. The callers therefore spell just the fields that follow it, and content
        // has to run after this step because the bytes are compared in order.
        v.Block(1, [](SpelledFile& e) { e.Block(1, [](SpelledFile&) {}); });
        content(v);
    });
    f.Block(9, [](SpelledFile&) {});
    return f.Done();
}

// Version 3: selector 35, kind 1, the value argument a number 2.0 (type
// 114) in its nested block, the object argument an unnamed named object
// (type 2) straight in the block, then -3 and 9.
std::vector<uint8_t> ConsoleV3()
{
    return ConsoleBlock(3, [](SpelledFile& v) {
        // Selector and argument kind stand side by side ahead of both arguments. Version 1 stops
        // after the first of the two numbers, and version 2 has both.
        v.U32(35).U32(1);
        v.Block(1, [](SpelledFile& slot) {
            // The value argument's type number and body lie inside a slot block of their own, one
            // level deeper than those of the object argument that follows.
            slot.U32(114).Block(1, [](SpelledFile& n) {
                n.Block(1, [](SpelledFile& e) { e.Block(1, [](SpelledFile&) {}); });
                // 0x40000000 is the bit pattern of 2.0 as a 32-bit IEEE float. Spelling it as an
                // integer fixes the stored bytes without relying on the code under test.
                n.U32(0x40000000u);
            });
        });
        v.U32(2).Block(1, [](SpelledFile& named) { named.U32(20).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0); });
        // 0xFFFFFFFD is -3 in 32-bit two's complement (2^32 - 3), so reading it back as -3 shows
        // that the field is signed.
        v.U32(0xFFFFFFFDu).U32(9);
    });
}

} // namespace

TEST_F(ValueFamilyTest, ConsoleInfoBlocksAsSpelled)
{
    gcValueClass const* const pEntry = FindValueClass("gcValConsoleInfo");
    // The entry is dereferenced on the next line, so a missing class has to end the test here.
    ASSERT_NE(pEntry, nullptr);
    Owned<Console> const pValue(static_cast<Console*>(New(*pEntry)));
    ASSERT_TRUE(ReadBytes(ConsoleV3(), *pValue));
    EXPECT_EQ(pValue->m_nSelector, 35);
    EXPECT_EQ(pValue->m_nArgumentKind, 1);
    EXPECT_EQ(pValue->m_value.Evaluate(), 2.0f);
    ASSERT_NE(pValue->m_object.Get(), nullptr);
    // Reading must make the value the owner of the object it creates, as Named does for one built
    // by hand.
    EXPECT_EQ(pValue->m_object.Get()->GetOwner(), pValue.get());
    EXPECT_EQ(pValue->m_nExtra1, -3);
    EXPECT_EQ(pValue->m_nExtra2, 9);
    // Writing the value back has to give the same bytes. This catches a wrong order, width or
    // block version on the writing side, which the field checks above can't see.
    EXPECT_EQ(Written(*pValue), ConsoleV3());

    // Version 1 holds the selector only: the rest keeps its defaults.
    std::vector<uint8_t> const v1 = ConsoleBlock(1, [](SpelledFile& v) { v.U32(26); });
    // A fresh value is needed here. The one above already holds the version 3 fields, and the
    // checks below are about fields that the read leaves alone.
    Owned<Console> const pOld(static_cast<Console*>(New(*pEntry)));
    ASSERT_TRUE(ReadBytes(v1, *pOld));
    EXPECT_EQ(pOld->m_nSelector, 26);
    EXPECT_EQ(pOld->m_nArgumentKind, 0);
    EXPECT_EQ(pOld->m_value.Get(), nullptr);
    EXPECT_EQ(pOld->m_object.Get(), nullptr);
    EXPECT_EQ(pOld->m_nExtra1, 0);
    // Writing at version 1 has to stop after the selector again, although the value in memory has
    // the later fields too.
    EXPECT_EQ(WrittenAt(*pEntry, *pOld, 1), v1);
    // Version 2 adds the argument kind and both arguments, not the integers.
    std::vector<uint8_t> const v2 = ConsoleBlock(2, [](SpelledFile& v) {
        v.U32(21).U32(0);
        // Where ConsoleV3 has a type number, 0xFFFFFFFF stands for an empty argument. The value
        // argument keeps its slot block around that number, while the object argument is the bare
        // number.
        v.Block(1, [](SpelledFile& slot) { slot.U32(0xFFFFFFFFu); });
        v.U32(0xFFFFFFFFu);
    });
    // The value from the version 1 read is used again. Its integers are still 0, and version 2
    // doesn't store them.
    ASSERT_TRUE(ReadBytes(v2, *pOld));
    EXPECT_EQ(ExpressionText(*pOld),
              "ConsoleInfo.???"
              "( 0 )");
    EXPECT_EQ(WrittenAt(*pEntry, *pOld, 2), v2);
}

TEST(ConsoleInfoText, ArgumentsAndTheTrailingName)
{
    // The pool is declared before the value, so the value is destroyed first and its memory is
    // still there when that happens.
    cDynamicMemPool pool("ConsoleInfoText", 64 * 1024, 0);
    Owned<Console> const pValue(static_cast<Console*>(Console::New(&pool, nullptr)));
    struct Case {
        int32_t nSelector;
        int32_t nKind;
        char const* pText;
    };
    Case const cases[] = {
        {0, 0,
         "ConsoleInfo.???"
         "(  )"},
        {21, 0,
         "ConsoleInfo.???"
         "( 0 )"},
        {37, 0,
         "ConsoleInfo.???"
         "( 0 )"},
        {22, 4,
         "ConsoleInfo.???"
         "( <none> )"},
        {27, 0,
         "ConsoleInfo.???"
         "( ??? )"},
        {32, 1,
         "ConsoleInfo.???"
         "( ??? )"},
        {24, 0,
         "ConsoleInfo.???"
         "(  )"},
    };
    for (Case const c : cases) {
        SCOPED_TRACE(c.nSelector);
        pValue->m_nSelector = c.nSelector;
        pValue->m_nArgumentKind = c.nKind;
        EXPECT_EQ(ExpressionText(*pValue), c.pText);
    }
}

namespace {

// The facts under test come from global state: the command line, the aspect ratio, the restart
// mark, the two languages and the input records. One console value is shared by the calls within a
// test.
class MachineTest : public testing::Test {
protected:
    // Puts the globals back to fixed starting values and not to saved ones, so a test may change
    // them freely without the next one seeing it.
    void TearDown() override
    {
        s_sCommandLine = nullptr;
        SCHostSetAspectRatio(SC_ASPECT_RATIO_4x3);
        cRestartApp(false);
        cLanguage::s_languages[0] = cLanguage::s_languages[1] = cLanguage::cLanguages{};
        eInputKeyboard::Reset();
        eInputMouse::Reset();
    }
    // Sets the selector on the shared value and evaluates it. Inside the fixture this name hides
    // the alias Console, so the tests have to spell out gcValConsoleInfo to reach its selectors.
    float Console(int32_t nSelector)
    {
        m_console.m_nSelector = nSelector;
        return m_console.Evaluate();
    }

    gcValConsoleInfo m_console{nullptr};
};

} // namespace

TEST_F(MachineTest, ScreenSizeFollowsTheAspectRatio)
{
    // The height is 480 in both ratios and the width follows from it. 480 * 16 / 9 is 853.3 and
    // reads as 854, while 480 * 4 / 3 is exactly 640.
    SCHostSetAspectRatio(SC_ASPECT_RATIO_16x9);
    EXPECT_EQ(Console(gcValConsoleInfo::ScreenWidth), 854.0f);
    EXPECT_EQ(Console(gcValConsoleInfo::ScreenHeight), 480.0f);
    EXPECT_EQ(Console(gcValConsoleInfo::IsWidescreen), 1.0f);
    SCHostSetAspectRatio(SC_ASPECT_RATIO_4x3);
    EXPECT_EQ(Console(gcValConsoleInfo::ScreenWidth), 640.0f);
    EXPECT_EQ(Console(gcValConsoleInfo::ScreenHeight), 480.0f);
    EXPECT_EQ(Console(gcValConsoleInfo::IsWidescreen), 0.0f);
    // The shared facts leave the screen size to Evaluate.
    m_console.m_nSelector = gcValConsoleInfo::ScreenWidth;
    EXPECT_EQ(m_console.EvaluateCommon(), 0.0f);
}

TEST_F(MachineTest, ConsoleFacts)
{
    struct Case {
        int32_t nSelector;
        float fRead;
    };
    s_sCommandLine = "game /DEMO";
    // The casts take two different numbers, 3 and 5, so that selectors 8 and 9 can be told apart:
    // each reads its own entry of the array.
    cLanguage::s_languages[0] = static_cast<cLanguage::cLanguages>(3);
    cLanguage::s_languages[1] = static_cast<cLanguage::cLanguages>(5);
    cRestartApp(true);
    Case const cases[] = {
        {0, 1.0f}, {1, 0.0f}, {2, 0.0f},  {3, 1.0f},  {4, 1.0f},  {5, 1.0f},  {6, 1.0f},  {7, 0.0f},
        {8, 3.0f}, {9, 5.0f}, {15, 1.0f}, {16, 0.0f}, {39, 0.0f}, {10, 0.0f}, {40, 0.0f}, {-1, 0.0f},
    };
    for (Case const c : cases)
        EXPECT_EQ(Console(c.nSelector), c.fRead) << c.nSelector;
    // The new string counts at the next Evaluate with no parsing call between, so the demo fact
    // goes away with the old one.
    s_sCommandLine = "game /europe";
    EXPECT_EQ(Console(gcValConsoleInfo::IsDemo), 0.0f);
    EXPECT_EQ(Console(gcValConsoleInfo::IsEurope), 1.0f);
}

TEST_F(MachineTest, KeyAndButtonRecords)
{
    // Key 72 and button 1 are filled with different numbers, so a value that read the other
    // device's record would fail. The flags differ too: the key is pressed, the button released.
    eInput::eButtonState& key = eInputKeyboard::s_state.m_buttons[72];
    key.m_bPressed = true;
    key.m_fValue = 0.75f;
    key.m_bDoubleTap = true;
    // Held times count 600 to one unit of the reading: 90 / 600 gives 0.15 for the key and 300 /
    // 600 gives 0.5 for the button.
    key.m_heldTime = 90;
    eInput::eButtonState& button = eInputMouse::s_state.m_buttons[1];
    button.m_bReleased = true;
    button.m_fValue = 0.5f;
    button.m_heldTime = 300;
    struct Case {
        int32_t nSelector;
        float fKey;
        float fButton;
    };
    // The Down row expects the record's m_fValue (0.75 and 0.5), not 1.0, although the pressed and
    // released rows read as plain flags.
    Case const cases[] = {
        {gcInputPressed, 1.0f, 0.0f},      {gcInputDown, 0.75f, 0.5f},        {gcInputReleased, 0.0f, 1.0f},
        {gcInputDoubleTapped, 1.0f, 0.0f}, {gcInputAnalogValue, 0.75f, 0.5f}, {gcInputHeldTime, 0.15f, 0.5f},
    };
    // The default key and button name these records.
    Keyboard keyboard(nullptr);
    Mouse mouse(nullptr);
    for (Case const c : cases) {
        SCOPED_TRACE(c.nSelector);
        keyboard.m_nSelector = mouse.m_nSelector = c.nSelector;
        EXPECT_FLOAT_EQ(keyboard.Evaluate(), c.fKey);
        EXPECT_FLOAT_EQ(mouse.Evaluate(), c.fButton);
    }
    // Outside the records nothing is read.
    keyboard.m_nSelector = mouse.m_nSelector = gcInputDown;
    for (int32_t nIndex : {-1, 107, 1 << 30}) {
        keyboard.m_nKey = mouse.m_nButton = nIndex;
        EXPECT_EQ(keyboard.Evaluate(), 0.0f) << nIndex;
        EXPECT_EQ(mouse.Evaluate(), 0.0f) << nIndex;
    }
    // Button 5 is far below the 107 tried for both devices, and it must read 0.0 as well.
    mouse.m_nButton = 5;
    EXPECT_EQ(mouse.Evaluate(), 0.0f);
    // The indices go back to the filled records, so the 0.0 now has to come from the selector: 9
    // for the keyboard and 17 for the mouse select nothing.
    keyboard.m_nSelector = 9;
    mouse.m_nSelector = 17;
    keyboard.m_nKey = 72;
    mouse.m_nButton = 1;
    EXPECT_EQ(keyboard.Evaluate(), 0.0f);
    EXPECT_EQ(mouse.Evaluate(), 0.0f);
}

TEST_F(MachineTest, DevicesAreAbsentAndTheMouseCodes)
{
    // The devices count as present until the first update, which finds them absent. That one step
    // makes the presence read 0.0 and its change read 1.0 below.
    eInputKeyboard::Update(10, true, true);
    eInputMouse::Update(10, true, true);
    Keyboard keyboard(nullptr);
    Mouse mouse(nullptr);
    // A record outside the device does not matter to the device codes.
    keyboard.m_nKey = -5;
    mouse.m_nButton = 99;
    keyboard.m_nSelector = mouse.m_nSelector = gcInputIsPresent;
    EXPECT_EQ(keyboard.Evaluate(), 0.0f);
    EXPECT_EQ(mouse.Evaluate(), 0.0f);
    keyboard.m_nSelector = mouse.m_nSelector = gcInputPresenceChanged;
    EXPECT_EQ(keyboard.Evaluate(), 1.0f) << "present until the first read";
    EXPECT_EQ(mouse.Evaluate(), 1.0f);
    // Idle time uses the same scale as held time: 1200 / 600 is 2.0 and 60 / 600 is 0.1. It is set
    // after Update so that the update can't alter it.
    eInputKeyboard::s_state.m_idleTime = 1200;
    eInputMouse::s_state.m_idleTime = 60;
    keyboard.m_nSelector = mouse.m_nSelector = gcInputIdleTime;
    EXPECT_FLOAT_EQ(keyboard.Evaluate(), 2.0f);
    EXPECT_FLOAT_EQ(mouse.Evaluate(), 0.1f);

    // This is a reference to the live record, so changes made through it later in the test are
    // seen by the same mouse value.
    eInputMouse::eInputState& s = eInputMouse::s_state;
    s.m_nX = -12;
    s.m_nY = 30;
    s.m_nDeltaX = 4;
    s.m_nDeltaY = -2;
    s.m_bMoved = true;
    s.m_bDragging = true;
    s.m_dragStart = mVec2(0.0f, 0.0f);
    s.m_dragEnd = mVec2(5.0f, 0.5f);
    s.m_nReserved = 1;
    struct Case {
        int32_t nSelector;
        float fRead;
    };
    for (Case const c : {Case{Mouse::CursorX, -12.0f}, Case{Mouse::CursorY, 30.0f}, Case{Mouse::IsDragging, 1.0f},
                         Case{Mouse::IsDragEmpty, 0.0f}, Case{Mouse::HasMoved, 1.0f}, Case{Mouse::MoveX, 4.0f},
                         Case{Mouse::MoveY, -2.0f}, Case{Mouse::CounterPositive, 1.0f}}) {
        mouse.m_nSelector = c.nSelector;
        EXPECT_EQ(mouse.Evaluate(), c.fRead) << c.nSelector;
    }
    // From (0, 0) to (1, -1) the drag counts as empty. The earlier end (5, 0.5) did not, although
    // it moved just half a unit along y.
    s.m_dragEnd = mVec2(1.0f, -1.0f);
    // CounterPositive tests the sign of this field: 1 read as 1.0 above, and -4 reads as 0.0.
    s.m_nReserved = -4;
    mouse.m_nSelector = Mouse::IsDragEmpty;
    EXPECT_EQ(mouse.Evaluate(), 1.0f);
    mouse.m_nSelector = Mouse::CounterPositive;
    EXPECT_EQ(mouse.Evaluate(), 0.0f);
}

TEST(InputStateText, RecordAndDeviceCodes)
{
    Keyboard keyboard(nullptr);
    Mouse mouse(nullptr);
    // Selector 9 names no keyboard state and evaluates to 0.0 in KeyAndButtonRecords, yet its text
    // still has both parts. The mouse does the same with 17 and -1.
    for (int32_t nSelector : {0, 5, 9}) {
        keyboard.m_nSelector = nSelector;
        EXPECT_EQ(ExpressionText(keyboard), "Keyboard.???.???") << nSelector;
    }
    for (int32_t nSelector : {4, 6, 7, 8}) {
        keyboard.m_nSelector = nSelector;
        EXPECT_EQ(ExpressionText(keyboard), "Keyboard.???") << nSelector;
    }
    for (int32_t nSelector : {0, 3, 17, -1}) {
        mouse.m_nSelector = nSelector;
        EXPECT_EQ(ExpressionText(mouse), "Mouse.???.???") << nSelector;
    }
    for (int32_t nSelector : {4, 6, 11, 16}) {
        mouse.m_nSelector = nSelector;
        EXPECT_EQ(ExpressionText(mouse), "Mouse.???") << nSelector;
    }
}
