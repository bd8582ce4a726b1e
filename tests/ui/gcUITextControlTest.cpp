// The text control: setting and cutting its text, measuring in layout
// passes only, what it hands the printer to draw (colour, box, password
// mask), copies and its block of both versions against spelled-out bytes.
#include "ui/gcUITextControl.h"

#include "core/cStr.h"
#include "math/mOCS.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/ui/ControlFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A text control that counts its text changes.
class CountingText : public gcUITextControl {
public:
    C_TYPE(CountingText)
    explicit CountingText(cBase* pOwner) : gcUITextControl(pOwner) {}
    // Counts the call and then passes it on to the base class, so the control still reacts to the
    // change as an uncounted one would.
    void OnTextChanged() override
    {
        ++m_nChanges;
        gcUITextControl::OnTextChanged();
    }
    int m_nChanges = 0;
};

} // namespace

C_TYPE_DEFINE(CountingText, gcUITextControl, .m_nTypeId = 967);

namespace {

class gcUITextControlTest : public ControlTest {
protected:
    // A counting control in the dialog with the test font and an own text
    // buffer of nCapacity characters.
    CountingText* Text(int nCapacity)
    {
        auto* p = Control<CountingText>();
        p->m_font = cHandleT<eFont>(m_pFont);
        p->m_text.SetSize(nCapacity, u'\0');
        return p;
    }
    // The layout pass's measure.
    static mVec2 Measure(gcUITextControl const& control, unsigned int nDrawFlags = 0x4)
    {
        mVec2 size;
        control.GetAdditionalDrawSize(&size, nDrawFlags);
        return size;
    }
    // The colours of the glyph quads drawn (0xRRGGBBAA), one per quad.
    static std::vector<uint32_t> QuadColours()
    {
        std::vector<uint32_t> colours;
        for (GXHostDraw const& draw : GXHostGetDraws())
            for (size_t i = 0; i + 3 < draw.vertices.size(); i += 4) {
                // The first corner stands for the whole quad; the other three are not looked at.
                uint8_t const* c = draw.vertices[i].clr;
                // Packs red, green, blue and alpha from the high byte down: 0x10, 0x20, 0x30, 0xFF
                // become 0x102030FF.
                colours.push_back(uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | c[3]);
            }
        return colours;
    }
    // Clears the record first, so that the quads counted afterwards come from this draw alone.
    // Area and clip are the same 640 x 480 rectangle centred on the origin, which keeps clipping
    // out of these tests.
    void DrawIt(gcUITextControl& control)
    {
        GXHostClearRecord();
        control.Draw(m_view.m_camera, mOCS::Identity(), eRect(-320, -240, 640, 480), eRect(-320, -240, 640, 480), 1.0f,
                     1.0f, 0.0f, 0);
    }
};

} // namespace

TEST_F(gcUITextControlTest, TheBufferKeepsOneLessThanItsCapacityAndAChangeIsReportedOnce)
{
    CountingText* p = Text(8);
    // Index -1 addresses the control's own text; 0 and up address its entries. Ten characters meet
    // a buffer of eight, so seven stay in front of the terminator.
    p->SetText(u"abcdefghij", -1);
    EXPECT_EQ(std::u16string(p->GetText()), u"abcdefg");
    EXPECT_EQ(p->m_nChanges, 1);
    p->SetText(u"same", -1);
    p->SetText(u"same", -1);
    // One change for the cut text and one for the first "same"; setting an equal text again is not
    // reported.
    EXPECT_EQ(p->m_nChanges, 2);
    // Markup sets the tags flag, its removal clears it.
    p->SetText(u"{number0}", -1);
    EXPECT_NE(p->m_nTextFlags & gcUITextControl::s_nHasTags, 0);
    p->SetText(u"plain", -1);
    EXPECT_EQ(p->m_nTextFlags & gcUITextControl::s_nHasTags, 0);
    // A source whose table does not resolve: the buffer shows.
    p->m_textSource.m_handle.m_nHandle = 0x00123457u;
    EXPECT_EQ(std::u16string(p->GetText()), u"plain");
    // No buffer: no text, and setting one does nothing.
    CountingText* pReference = Text(0);
    pReference->SetText(u"x", -1);
    EXPECT_EQ(pReference->GetText(), nullptr);
    EXPECT_EQ(pReference->m_nChanges, 0);
    delete pReference;
    delete p;
}

TEST_F(gcUITextControlTest, TheTextIsMeasuredOnlyInALayoutPassWhenDirtyOrForced)
{
    // Sixteen characters leave room for the eight written straight into the buffer below.
    CountingText* p = Text(16);
    p->SetText(u"AAAA", -1);
    mVec2 const four = Measure(*p);
    EXPECT_GT(four.x, 0.0f);
    EXPECT_FLOAT_EQ(four.y, 16.0f) << "one line";
    // Cleared by hand, because SetText has marked the size dirty and the next checks need a
    // control with nothing to measure.
    p->m_nFlags &= ~gcUIWidget::s_nSizeDirty;
    // Longer text behind the control's back: no pass with nothing dirty
    // runs the printer again, and no query outside a layout pass does.
    cStrCopy(p->m_text.GetData(), u"AAAAAAAA", 16);
    EXPECT_FLOAT_EQ(Measure(*p).x, four.x);
    // Without 0x4 the force flag has no effect: the cached width comes back.
    EXPECT_FLOAT_EQ(Measure(*p, 0x2).x, four.x);
    EXPECT_GT(Measure(*p, 0x4 | 0x2).x, four.x) << "0x2 forces the measure";
    p->SetText(u"A", -1);
    EXPECT_LT(Measure(*p).x, four.x) << "a change marks the size dirty";

    // Empty text or no font: (0, 0), the cache cleared.
    p->SetText(u"", -1);
    EXPECT_FLOAT_EQ(Measure(*p).x, 0.0f);
    p->SetText(u"AAAA", -1);
    // The text is not empty this time, so the zero size has to come from the missing font.
    p->m_font = cHandleT<eFont>();
    EXPECT_FLOAT_EQ(Measure(*p).x, 0.0f);
    EXPECT_FLOAT_EQ(p->m_textSize.y, 0.0f);
    delete p;
}

TEST_F(gcUITextControlTest, APasswordIsMeasuredAndDrawnAsMaskCharacters)
{
    // Five asterisks are the reference: "hello" has five characters too, so its masked width must
    // match exactly.
    CountingText* pMask = Text(16);
    pMask->SetText(u"*****", -1);
    CountingText* p = Text(16);
    p->SetText(u"hello", -1);
    p->SetPassword(true);
    EXPECT_FLOAT_EQ(Measure(*p).x, Measure(*pMask).x);
    DrawIt(*p);
    // One quad for each mask character, as for ordinary glyphs.
    EXPECT_EQ(QuadColours().size(), 5u);
    delete p;
    delete pMask;
}

TEST_F(gcUITextControlTest, TheColourFollowsEnablingAndTheFocusedLook)
{
    CountingText* p = Text(16);
    p->SetText(u"Hi", -1);
    Measure(*p);
    // eColor takes alpha in the top byte while QuadColours puts it in the lowest, so 0xFF102030 is
    // expected as 0x102030FF.
    p->m_normalColor = eColor(0xFF102030u);
    p->m_focusedColor = eColor(0xFF405060u);
    p->m_disabledColor = eColor(0xFF708090u);
    struct Case {
        // Flags to add to and remove from the control's own for one draw, and the colour that must
        // result.
        uint32_t nSet, nClear, nExpected;
    } const cases[] = {
        {0, 0, 0x102030FFu},
        {gcUIWidget::s_nFocusable | gcUIWidget::s_nFocused, 0, 0x405060FFu},
        {0, gcUIWidget::s_nEffectivelyEnabled, 0x708090FFu},
    };
    for (Case const& c : cases) {
        // Restored after the draw, so that no case inherits the focus or the disabled state of the
        // one before.
        uint32_t const nSaved = p->m_nFlags;
        p->m_nFlags = (p->m_nFlags | c.nSet) & ~c.nClear;
        DrawIt(*p);
        std::vector<uint32_t> const colours = QuadColours();
        // "Hi" gives two glyph quads. The assertion also guards the index below against an empty
        // record.
        ASSERT_EQ(colours.size(), 2u);
        EXPECT_EQ(colours[0], c.nExpected);
        p->m_nFlags = nSaved;
    }
    // Nothing is printed for an empty text without a cursor.
    p->SetText(u"", -1);
    DrawIt(*p);
    EXPECT_TRUE(QuadColours().empty());
    delete p;
}

TEST_F(gcUITextControlTest, TextFlagsGiveThePrinterFlags)
{
    CountingText* p = Text(4);
    // The first five rows map one bit each. 0x8078 is those five together, giving 0x1 + 0x2 + 0x4
    // + 0x8 + 0x20 = 0x2F, and 0x7F87 is every other bit of the 16, which must give nothing.
    struct Case {
        uint16_t nText;
        uint32_t nPrinter;
    } const cases[] = {{0x8, 0x1}, {0x10, 0x4}, {0x20, 0x8}, {0x40, 0x20}, {0x8000, 0x2}, {0x7F87, 0}, {0x8078, 0x2F}};
    for (Case const& c : cases) {
        p->m_nTextFlags = c.nText;
        EXPECT_EQ(p->GetPrinterFlags(), c.nPrinter) << c.nText;
    }
    delete p;
}

TEST_F(gcUITextControlTest, ScriptSettersMarkTheSizeDirtyOnlyForAChange)
{
    CountingText* p = Text(4);
    // Valid parameter indices are 0 and 1 and the one inline sprite is 0, so the cases that go
    // past the end use 2 and 1.
    p->m_parameters.SetSize(2, 0.0f);
    p->m_inlineSprites.SetSize(1, cHandleT<eSprite>());
    cHandleT<eSprite> const sprite(Sprite(4, 4));
    // The cases run in order on one control and build on each other: "the same value" is no change
    // only because the case before it stored 2.5. The lambdas capture nothing, so they convert to
    // the plain function pointer, and they share one signature whether or not they use the sprite
    // and the font.
    struct Case {
        char const* pName;
        void (*set)(gcUITextControl&, cHandleT<eSprite>, cHandleT<eFont>);
        bool bDirty;
    } const cases[] = {
        {"the same font", [](gcUITextControl& c, cHandleT<eSprite>, cHandleT<eFont> f) { c.SetFont(f); }, false},
        {"no font", [](gcUITextControl& c, cHandleT<eSprite>, cHandleT<eFont>) { c.SetFont({}); }, true},
        {"a sprite", [](gcUITextControl& c, cHandleT<eSprite> s, cHandleT<eFont>) { c.SetInlineSprite(0, s); }, true},
        {"past the sprites", [](gcUITextControl& c, cHandleT<eSprite> s, cHandleT<eFont>) { c.SetInlineSprite(1, s); },
         false},
        {"a parameter", [](gcUITextControl& c, cHandleT<eSprite>, cHandleT<eFont>) { c.SetParameter(1, 2.5f); }, true},
        {"the same value", [](gcUITextControl& c, cHandleT<eSprite>, cHandleT<eFont>) { c.SetParameter(1, 2.5f); },
         false},
        {"past the parameters", [](gcUITextControl& c, cHandleT<eSprite>, cHandleT<eFont>) { c.SetParameter(2, 1.0f); },
         false},
        {"a colour", [](gcUITextControl& c, cHandleT<eSprite>, cHandleT<eFont>) { c.SetColor(3, 0xFF112233u); }, false},
    };
    for (Case const& c : cases) {
        // Cleared before each setter, so the flag afterwards tells about that call alone.
        p->m_nFlags &= ~gcUIWidget::s_nSizeDirty;
        c.set(*p, sprite, cHandleT<eFont>(m_pFont));
        EXPECT_EQ(p->GetWidgetFlag(gcUIWidget::s_nSizeDirty), c.bDirty) << c.pName;
    }
    EXPECT_EQ(p->GetParameter(1), 2.5f);
    EXPECT_EQ(p->GetParameter(-1), 0.0f);
    // The 1.0 set past the end was dropped, and reading there gives 0.0, as reading at -1 does.
    EXPECT_EQ(p->GetParameter(2), 0.0f);
    // Colour index 3 is the shadow colour. It was stored although the size stayed clean, since a
    // colour does not alter the measure.
    EXPECT_EQ(p->m_shadowColor.GetValue(), 0xFF112233u);
    EXPECT_EQ(p->m_inlineSprites[0], sprite);
    delete p;
}

TEST_F(gcUITextControlTest, ACopyDuplicatesTheTextsAndTheCache)
{
    CountingText* p = Text(8);
    p->SetText(u"copy", -1);
    p->m_entries.SetSize(1, cArray<char16_t>());
    p->m_entries[0].SetSize(4, u'\0');
    p->SetText(u"ab", 0);
    Measure(*p);
    auto* pCopy = Control<gcUITextControl>();
    pCopy->AssignCopy(p);
    // Changing the source after the copy shows that the buffers are separate: a shared one would
    // now read "gone" in the copy.
    p->SetText(u"gone", -1);
    EXPECT_EQ(std::u16string(pCopy->GetText()), u"copy");
    EXPECT_EQ(std::u16string(pCopy->m_entries[0].GetData()), u"ab");
    EXPECT_EQ(pCopy->m_font, p->m_font);
    // Read from the field without measuring the copy, so the size must have come across with the
    // assignment.
    EXPECT_GT(pCopy->m_textSize.x, 0.0f);
    delete pCopy;
    delete p;
}

namespace {

std::vector<uint8_t> TextBytes(uint32_t nVersion, int nCapacity, uint16_t nTextFlags, int nParameters,
                               std::vector<int> const& entries)
{
    SpelledFile f;
    SpellText(f, nVersion, nCapacity, nTextFlags, nParameters, entries);
    return f.Done();
}

} // namespace

TEST_F(gcUITextControlTest, TheBlockStoresCapacitiesAndCountsButNoText)
{
    auto* p = static_cast<gcUITextControl*>(gcUITextControl::New(&m_pool, nullptr));
    p->m_text.SetSize(6, u'\0');
    p->SetText(u"never", -1);
    p->m_parameters.SetSize(2, 1.5f);
    p->m_entries.SetSize(2, cArray<char16_t>());
    p->m_entries[0].SetSize(3, u'\0');
    p->m_entries[1].SetSize(5, u'\0');
    p->SetText(u"no", 1);
    // Both flag words are overwritten after the SetText calls, which alter them themselves (tags
    // and dirty size). Set earlier, they would not match the spelled-out bytes.
    p->m_nTextFlags = 0x18;
    p->m_nFlags = 0x3;
    // Just the capacities 6, 3 and 5 and the parameter count 2 are given here; "never", "no" and
    // 1.5 have no place in the block.
    std::vector<uint8_t> const bytes = TextBytes(2, 6, 0x18, 2, {3, 5});
    EXPECT_EQ(WriteRecordFile(m_disc, *p), bytes);

    // Read into a control that holds text: everything loads empty and
    // terminated, the parameters 0.0.
    ASSERT_TRUE(ReadRecordFile(m_disc, bytes, *p, nullptr, &m_pool));
    EXPECT_EQ(p->m_text.GetSize(), 6);
    EXPECT_EQ(std::u16string(p->GetText()), u"");
    ASSERT_EQ(p->m_entries.GetSize(), 2);
    EXPECT_EQ(p->m_entries[1].GetSize(), 5);
    EXPECT_EQ(std::u16string(p->m_entries[1].GetData()), u"");
    ASSERT_EQ(p->m_parameters.GetSize(), 2);
    // It was 1.5 when written: the count survives, the value does not.
    EXPECT_EQ(p->m_parameters[0], 0.0f);
    EXPECT_EQ(p->m_nTextFlags, 0x18);

    // Version 1: four retired values, no inline sprites.
    ASSERT_TRUE(ReadRecordFile(m_disc, TextBytes(1, 9, 0x40, 0, {}), *p, nullptr, &m_pool));
    EXPECT_EQ(p->m_text.GetSize(), 9);
    EXPECT_TRUE(p->IsPassword());
    // Reading replaces what the control held, so the two entries of the previous read are gone.
    EXPECT_EQ(p->m_entries.GetSize(), 0);
    // The versions on either side of the two supported ones are refused.
    for (uint32_t nVersion : {0u, 3u})
        EXPECT_FALSE(ReadRecordFile(m_disc, TextBytes(nVersion, 4, 0, 0, {}), *p, nullptr, &m_pool));
    delete p;
}

TEST_F(gcUITextControlTest, CapacitiesAndCountsWithoutBytesBehindThemAreLimited)
{
    auto* p = static_cast<gcUITextControl*>(gcUITextControl::New(&m_pool, nullptr));
    struct Case {
        char const* pName;
        int nCapacity, nParameters;
        std::vector<int> entries;
        bool bRead;
    } const cases[] = {
        {"at the limits", gcUITextControl::s_nMaxTextCapacity, gcUITextControl::s_nMaxParameters, {4096}, true},
        {"negative capacity", -1, 0, {}, false},
        {"capacity above the limit", gcUITextControl::s_nMaxTextCapacity + 1, 0, {}, false},
        {"negative parameter count", 4, -2, {}, false},
        {"parameter count above the limit", 4, gcUITextControl::s_nMaxParameters + 1, {}, false},
        {"negative entry capacity", 4, 0, {8, -1}, false},
        {"entry capacity above the limit", 4, 0, {0x7FFFFFFF}, false},
    };
    // One control takes all the reads in turn, so a refused block must leave it fit for the next
    // read and for deletion.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        EXPECT_EQ(ReadRecordFile(m_disc, TextBytes(2, c.nCapacity, 0, c.nParameters, c.entries), *p, nullptr, &m_pool),
                  c.bRead);
    }
    // An entry count the block cannot hold.
    SpelledFile f;
    // Spelled out by hand, so that the block can end right after an entry count with no entries
    // behind it.
    f.Block(2, [](SpelledFile& t) {
        SpellControl(t, 7, 4, 32, 4, 3);
        t.NoHandle().U32(0).U32(4).NoHandle().U32(4).U32(0).U32(0).U32(0).U32(0).Raw({1, 0x40, 0, 0});
        // The last value is the count, 0x10000000 or 268,435,456 entries. The read has to fail on
        // it because the block has no bytes left to back it.
        t.U32(0).U32(0x10000000);
    });
    EXPECT_FALSE(ReadRecordFile(m_disc, f.Done(), *p, nullptr, &m_pool));
    delete p;
}
