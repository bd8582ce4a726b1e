// The widget text actions: their stored forms through the family checks,
// then on a text control of a dialog: the three text sources (entry and
// offset, string value, table and index, with its refusals), the indexed
// entry, the colour slots, the font compared by handle and the inline
// sprites that never grow; all four refuse a widget that is no text
// control.
#include "actions/gcDoUISetText.h"

#include "core/cManager.h"
#include "core/cStr.h"
#include "script/gcStringTable.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionWidgets.h"
#include "ui/gcUITextControl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SetText = gcDoUISetText;
using Colour = gcDoUISetTextColor;
using Font = gcDoUISetFont;
using TextSprite = gcDoUISetTextSprite;
using Helper = gcDesiredUIWidgetHelper;

// A string value of a fixed text.
class FixedString : public gcStringValue {
    C_TYPE(FixedString)

public:
    explicit FixedString(cBase* pOwner) : gcStringValue(pOwner) {}
    // The capacity is passed on to the copy, so the length of the text is bounded by the caller's
    // buffer.
    void Get(char16_t* pBuffer, int nCapacity) const override { cStrCopy(pBuffer, u"fixed", nCapacity); }
    void GetName(char* pBuffer) const override { gcExpression::AppendText(pBuffer, "Fixed"); }
    // The class has no fields of its own and its text is a constant, so there is nothing to copy.
    void AssignCopy(cBase const*) override {}
};

} // namespace

C_TYPE_DEFINE(FixedString, gcStringValue, .m_nTypeId = 973);

// The number closing a row again equals the count of Literal values in its lambda: 1 for the
// text's number, 0 for the colour and the font, 1 for the sprite's index.
TEST_F(ActionFamilyTest, WidgetText)
{
    CheckFamily({
        {"gcDoUISetText", 0, 11, "<Initiator>.SetText( [<none>] )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<SetText&>(base);
             // The source picks what the text shows in the brackets: here the table reference and
             // the index 3.000. The string value filled below is part of the action but does not
             // appear.
             a.m_nSource = SetText::SourceTable;
             // This target makes the entry index show up behind the widget's name, as [2] in the
             // expected text.
             a.m_nTargetEntry = SetText::s_nTargetIndexedEntry;
             a.m_target.m_nPrimary = Helper::PrimaryFocusedControl;
             a.m_pStringValue.Set(FixedString::New(test.Pool(), &a));
             a.m_pStringTable.Set(gcDesiredStringTable::New(test.Pool(), &a));
             a.m_number.Set(test.Literal(3.0f, a));
             a.m_nEntryIndex = 2;
         },
         "<FocusedControl>[2].SetText( [( ??? )[3.000]] )", 1},
        {"gcDoUISetTextColor", 0, 11, "<Initiator>.SetTextColor( ???, 0xFFFFFFFF )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<Colour&>(base);
             a.m_target.m_nPrimary = Helper::PrimaryTempObject2;
             a.m_nSlot = 3;
             // The colour is printed eight places wide and padded with blanks, not zeros, so
             // 0x0000FF00 reads as "0x    FF00".
             a.m_nColor = 0x0000FF00u;
         },
         "<TempObject2>.SetTextColor( ???, 0x    FF00 )", 0},
        {"gcDoUISetFont", 0, 11, "<Initiator>.SetFont( <none> )",
         [](cBase& base, ActionFamilyTest&) { static_cast<Font&>(base).m_target.m_nPrimary = Helper::PrimaryIterator; },
         "<Iterator>.SetFont( <none> )", 0},
        {"gcDoUISetTextSprite", 0, 11, "<Initiator>.SetTextSprite( 0, <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<TextSprite&>(base);
             a.m_target.m_nPrimary = Helper::PrimaryTempObject3;
             a.m_index.Set(test.Literal(1.0f, a));
             a.m_sprite.m_nPrimary = gcDesiredObjectHelper::PrimaryInitiator;
         },
         "<TempObject3>.SetTextSprite( 1.000, ??? )", 1},
    });
}

namespace {

// The target is a text control with a main text and three indexed entries, all empty at first. The
// string table is made only by the tests that ask for one through Table.
class WidgetTextTest : public ActionWidgetTest {
protected:
    void SetUp() override
    {
        ActionWidgetTest::SetUp();
        m_pText = Control<gcUITextControl>();
        // The buffers are filled with zeros because the tests read them as terminated strings: an
        // untouched text then compares equal to an empty one.
        m_pText->m_text.SetSize(32, u'\0');
        // A failure must stop here, since the loop below writes into the three entries by index.
        ASSERT_TRUE(m_pText->m_entries.SetSize(3, cArray<char16_t>()));
        for (int i = 0; i < 3; ++i)
            m_pText->m_entries[i].SetSize(32, u'\0');
        m_frame.m_data.m_pTempObjects[0] = m_pText;
    }
    void TearDown() override
    {
        // The table was allocated from the fixture's pool, so it is released before the base takes
        // the fixture down.
        m_pTable.reset();
        ActionWidgetTest::TearDown();
    }

    // A registered string table of "s0" to "s5".
    gcStringTable& Table()
    {
        // The fixture keeps the table; callers get a reference that is good until the teardown or
        // until the next call, which replaces the table.
        m_pTable.reset(new (&m_pool) gcStringTable(nullptr));
        // The identifier is set before the table is added to the manager, so that the table is
        // registered under it and handles can name it.
        m_pTable->SetGUID(cGUID{0x57750001u, 0x79});
        EXPECT_TRUE(cManager::Add(m_pTable.get()));
        m_pTable->m_strings.SetSize(6);
        for (int i = 0; i < 6; ++i) {
            // One letter, one digit and the terminator. A single digit is enough because the index
            // stops at 5.
            char16_t text[4] = {u's', static_cast<char16_t>(u'0' + i), 0};
            m_pTable->Set(i, text);
        }
        return *m_pTable;
    }
    // A table-source action (index fIndex, or empty) on table.
    Owned<SetText> FromTable(gcStringTable* pTable, float const* pIndex)
    {
        Owned<SetText> p = Make<SetText>();
        p->m_nSource = SetText::SourceTable;
        auto* pReference = static_cast<gcDesiredStringTable*>(gcDesiredStringTable::New(&m_pool, p.get()));
        // With this primary the reference is resolved through the handle set on the next line. A
        // null table therefore gives a reference that exists but names nothing.
        pReference->m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
        pReference->m_handle = cHandleT<gcStringTable>(pTable);
        p->m_pStringTable.Set(pReference);
        // A null pointer leaves the number unset, which is a different state from a literal 0,
        // although the action reads both as index 0.
        if (pIndex)
            p->m_number.Set(Literal(*p, *pIndex));
        return p;
    }
    static std::u16string Shown(gcUITextControl const& control)
    {
        char16_t const* p = control.GetText();
        // A null text becomes an empty string, because constructing a std::u16string from a null
        // pointer is undefined.
        return p ? p : u"";
    }
    std::u16string Entry(int i) const { return m_pText->m_entries[i].GetData(); }
    gcUITextControl* m_pText = nullptr;
    Owned<gcStringTable> m_pTable;
};

} // namespace

TEST_F(WidgetTextTest, AnEntryAndAnOffsetShowTheStringThatManyPlacesOn)
{
    gcStringTable& table = Table();
    Owned<SetText> const pAction = Make<SetText>();
    // The key names the string by handles, not by its place. The offset is then counted from where
    // that string stands: s2 is at 2, and 2 more gives s4.
    pAction->m_entry = gcStringKey{cHandleT<gcStringTable>(&table), table.m_strings[2]->GetHandle()};
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Shown(*m_pText), u"s2") << "an empty number: the string itself";
    pAction->m_number.Set(Literal(*pAction, 2.0f));
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Shown(*m_pText), u"s4");
    char text[gcExpression::s_nTextCapacity] = "";
    pAction->GetText(text);
    EXPECT_STREQ(text, "<TempObject1>.SetText( [( Unnamed ).s2 + 2] )");
}

TEST_F(WidgetTextTest, ATableAndAnIndexShowOnlyAStringOfTheTable)
{
    gcStringTable& table = Table();
    // Emptying a string in the middle makes index 3 lie within the range and still have nothing to
    // show.
    table.Set(3, u"");
    float const fZero = 0.0f;
    EXPECT_EQ(FromTable(&table, &fZero)->Evaluate(), 1.0f);
    EXPECT_EQ(Shown(*m_pText), u"s0");
    EXPECT_EQ(FromTable(&table, nullptr)->Evaluate(), 1.0f) << "an empty index is 0";
    // Index -1, the count, an empty slot, NaN; no table; a reference to an
    // object of another class.
    for (float fIndex : {-1.0f, 6.0f, 3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(fIndex);
        // A bad index returns 0 here, unlike a bad colour slot or inline sprite index, which those
        // actions ignore while returning 1.
        EXPECT_EQ(FromTable(&table, &fIndex)->Evaluate(), 0.0f);
    }
    EXPECT_EQ(FromTable(nullptr, &fZero)->Evaluate(), 0.0f);
    // This action has no reference object at all, while the one before had a reference whose
    // handle names nothing. Both are refused.
    Owned<SetText> const pNoReference = Make<SetText>();
    pNoReference->m_nSource = SetText::SourceTable;
    EXPECT_EQ(pNoReference->Evaluate(), 0.0f);
    Owned<SetText> const pOtherClass = FromTable(nullptr, &fZero);
    // The reference now resolves through temporary object 2, where a dialog is put: a live object
    // that is found but is no string table.
    pOtherClass->m_pStringTable->m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject2;
    m_frame.m_data.m_pTempObjects[1] = m_pDialog;
    EXPECT_EQ(pOtherClass->Evaluate(), 0.0f);
    EXPECT_EQ(Shown(*m_pText), u"s0") << "the refusals changed nothing";

    float const fFive = 5.0f;
    Owned<SetText> const pIndexed = FromTable(&table, &fFive);
    pIndexed->m_nTargetEntry = SetText::s_nTargetIndexedEntry;
    pIndexed->m_nEntryIndex = 2;
    EXPECT_EQ(pIndexed->Evaluate(), 1.0f);
    EXPECT_EQ(Entry(2), u"s5");
    // The neighbouring entry stays blank, so only the entry that was asked for is written.
    EXPECT_EQ(Entry(1), u"");
    EXPECT_EQ(Shown(*m_pText), u"s0") << "the main text is left alone";
}

TEST_F(WidgetTextTest, AStringValueFillsTheChosenTextAndOtherSourcesNothing)
{
    Owned<SetText> const pAction = Make<SetText>();
    pAction->m_nSource = SetText::SourceStringValue;
    // The entry index is set early on purpose: until the target entry is switched, it must have no
    // influence.
    pAction->m_nEntryIndex = 1;
    pAction->m_pStringValue.Set(FixedString::New(&m_pool, pAction.get()));
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Shown(*m_pText), u"fixed") << "target entry 0: the main text, whatever the entry index";
    pAction->m_nTargetEntry = SetText::s_nTargetIndexedEntry;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Entry(1), u"fixed");
    char text[gcExpression::s_nTextCapacity] = "";
    pAction->GetText(text);
    EXPECT_STREQ(text, "<TempObject1>[1].SetText( [Fixed] )");

    pAction->m_pStringValue.Set(nullptr);
    // Back to the main text, which still holds "fixed" from the first evaluation, so that the
    // clearing can be seen.
    pAction->m_nTargetEntry = 0;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Shown(*m_pText), u"") << "no value clears the text";
    // The buffer is emptied before each reuse, because the text is appended to what it already
    // holds.
    text[0] = '\0';
    pAction->GetText(text);
    EXPECT_STREQ(text, "<TempObject1>.SetText( [???] )");

    m_pText->SetText(u"kept", -1);
    // An unknown source counts as success and leaves the text as it is, whereas a string source
    // without a value clears it. In the printed form the brackets stay empty.
    pAction->m_nSource = 3;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Shown(*m_pText), u"kept");
    text[0] = '\0';
    pAction->GetText(text);
    EXPECT_STREQ(text, "<TempObject1>.SetText( [] )");
}

TEST_F(WidgetTextTest, AColourGoesIntoItsSlotOnly)
{
    Owned<Colour> const pAction = Make<Colour>();
    // Slot 1 is the focused colour. The remaining three are compared at the end with the values
    // they have had since the control was made.
    pAction->m_nSlot = 1;
    pAction->m_nColor = 0xFF00FF00u;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pText->m_focusedColor.GetValue(), 0xFF00FF00u);
    for (int32_t nSlot : {4, -1}) {
        pAction->m_nSlot = nSlot;
        // A colour found nowhere else in the test, so that a write through slot 4 or -1 into one
        // of the four colours would be noticed.
        pAction->m_nColor = 0xFF123456u;
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
    }
    EXPECT_EQ(m_pText->m_normalColor.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(m_pText->m_focusedColor.GetValue(), 0xFF00FF00u);
    EXPECT_EQ(m_pText->m_disabledColor.GetValue(), 0xFF808080u);
    EXPECT_EQ(m_pText->m_shadowColor.GetValue(), 0xFF000000u);
}

TEST_F(WidgetTextTest, AFontRefreshesTheSizeOnlyWhenItsHandleChanges)
{
    Owned<Font> const pAction = Make<Font>();
    // The action starts with the font the control already has, so the first evaluation must find
    // no difference and leave the size alone.
    pAction->m_font = m_pText->m_font;
    ClearSizeDirty(*m_pText);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_FALSE(SizeDirty(*m_pText));
    pAction->m_font = cHandleT<eFont>(m_pFont);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pText->m_font, cHandleT<eFont>(m_pFont));
    EXPECT_TRUE(SizeDirty(*m_pText));
    char text[gcExpression::s_nTextCapacity] = "";
    pAction->GetText(text);
    // The expected text is built from the handle's own name, so it does not depend on how that
    // name is formed.
    EXPECT_EQ(std::string(text), std::string("<TempObject1>.SetFont( ") + cHandleT<eFont>(m_pFont).GetName() + " )");
}

TEST_F(WidgetTextTest, AnInlineSpriteGoesOnlyIntoAnEntryTheListHolds)
{
    eSprite* const pSprite = Sprite(8, 8);
    // The test sizes the list itself, as the action does not. It must stop on failure because
    // entry 1 is read below.
    ASSERT_TRUE(m_pText->m_inlineSprites.SetSize(2, cHandleT<eSprite>()));
    Owned<TextSprite> const pAction = Make<TextSprite>();
    pAction->m_sprite.m_handle = cHandleT<eSprite>(pSprite);
    // 1.9 is cut to entry 1. Rounded to 2 it would fall outside the list of two and store nothing.
    auto* const pIndex = Literal(*pAction, 1.9f);
    pAction->m_index.Set(pIndex);
    ClearSizeDirty(*m_pText);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pText->m_inlineSprites[1], cHandleT<eSprite>(pSprite));
    EXPECT_TRUE(SizeDirty(*m_pText));
    for (float fIndex : {2.0f, -1.0f}) {
        // 2 equals the size of the list and -1 lies below it. Both are passed over with a result
        // of 1.
        pIndex->m_fValue = fIndex;
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
    }
    EXPECT_EQ(m_pText->m_inlineSprites.GetSize(), 2) << "never grown";
    EXPECT_EQ(m_pText->m_inlineSprites[0], cHandleT<eSprite>());

    // A reference naming nothing clears the entry.
    pIndex->m_fValue = 1.0f;
    pAction->m_sprite.m_handle = cHandleT<eSprite>();
    // Cleared again, because taking a sprite out has to mark the size just as putting one in does.
    ClearSizeDirty(*m_pText);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pText->m_inlineSprites[1], cHandleT<eSprite>());
    EXPECT_TRUE(SizeDirty(*m_pText));
}

TEST_F(WidgetTextTest, AWidgetThatIsNoTextControlIsRefused)
{
    gcUIControl* const pControl = Control<gcUIControl>();
    m_frame.m_data.m_pTempObjects[0] = pControl;
    EXPECT_EQ(Make<SetText>()->Evaluate(), 0.0f);
    EXPECT_EQ(Make<Colour>()->Evaluate(), 0.0f);
    EXPECT_EQ(Make<Font>()->Evaluate(), 0.0f);
    EXPECT_EQ(Make<TextSprite>()->Evaluate(), 0.0f);
    // With no widget at all the colour action returns 0 as well, unlike the origin action, which
    // returns 1 when nothing is found.
    m_frame.m_data.m_pTempObjects[0] = nullptr;
    EXPECT_EQ(Make<Colour>()->Evaluate(), 0.0f);
}
