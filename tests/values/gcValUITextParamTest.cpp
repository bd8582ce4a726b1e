// The widget text-parameter, dialog-variable and list values: their stored
// forms through the family checks (the version-2 integer index as a number
// child, spelled out), then on an open dialog: parameters indexed by
// truncation and never grown, the dialog's numbers and its life (shown,
// first update, open, focused), the text control's properties, and a
// list's view state and item keys carried as bits.
#include "values/gcValUITextParam.h"

#include "core/cManager.h"
#include "script/values/gcGenericSubscriber.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/script/ScriptFixtures.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/TestListSource.h"
#include "tests/fixtures/values/ValueFamily.h"
#include "ui/gcUITextControl.h"
#include "ui/gcUIWidgetGroup.h"
#include "ui/gcUIWidgetList.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace {

using Helper = gcDesiredUIWidgetHelper;
using TextParam = gcValUITextParam;
using Var = gcValUIVar;
using ListInfo = gcValUIListInfo;

} // namespace

TEST_F(ValueFamilyTest, WidgetTextVariableAndListValues)
{
    // An unset index prints as a plain 0, while a number child prints with three decimals. The
    // last column is 1 in the two rows whose fill adds a child value and 0 in the row that adds
    // none.
    CheckFamily({
        {"gcValUITextParam", "<Initiator>.TextParam[0]",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<TextParam&>(base);
             v.m_widget.m_nPrimary = Helper::PrimaryFocusedControl;
             // The value is passed to Literal as the owner, and the new number is then set as its
             // index child.
             v.m_index.Set(test.Literal(3.0f, v));
         },
         "<FocusedControl>.TextParam[3.000]", 1},
        {"gcValUIVar", "<Initiator>.???",
         [](cBase& base, ActionFamilyTest&) {
             auto& v = static_cast<Var&>(base);
             v.m_widget.m_nPrimary = Helper::PrimaryTempObject2;
             v.m_nSelector = Var::Password;
         },
         "<TempObject2>.???", 0},
        {"gcValUIListInfo", "<Initiator>.???",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<ListInfo&>(base);
             v.m_widget.m_nPrimary = Helper::PrimaryIterator;
             v.m_nSelector = ListInfo::IndexOf;
             // The argument appears in brackets once it is set; the default form has no brackets
             // at all.
             v.m_argument.Set(test.Literal(2.0f, v));
         },
         "<Iterator>.???[2.000]", 1},
    });
}

namespace {

// A version-2 text-parameter block: the three settable-value blocks, the
// widget reference (initiator, no dialog, widget 0), the integer index;
// the marker block after it.
std::vector<uint8_t> TextParamV2(int32_t nIndex)
{
    SpelledFile f;
    f.Block(2, [&](SpelledFile& v) {
        // Three blocks, each inside the one before. The nesting has to match the reader's levels
        // exactly, or all fields after it would be read from the wrong place.
        v.Block(1, [](SpelledFile& l) { l.Block(1, [](SpelledFile& e) { e.Block(1, [](SpelledFile&) {}); }); });
        v.Block(1, [](SpelledFile& w) { w.U32(1).NoHandle().U32(0); });
        // The cast keeps the bit pattern, so a negative index such as -2 can be spelled and comes
        // back as -2.
        v.U32(static_cast<uint32_t>(nIndex));
    });
    f.Block(9, [](SpelledFile&) {});
    return f.Done();
}

} // namespace

TEST_F(ValueFamilyTest, AVersionTwoIndexBecomesANumberChild)
{
    Owned<TextParam> const pValue(static_cast<TextParam*>(TextParam::New(&m_pool, nullptr)));
    // The helper's index is the one thing that varies between the reads below, so a difference in
    // the result comes from it alone.
    ASSERT_TRUE(ReadBytes(TextParamV2(3), *pValue));
    // A checked cast: the child must really be a number value, not just something that evaluates
    // to 3. The assertion stops the test before a null pointer is used.
    auto const* const pNumber = dcast<gcValNumber const*>(pValue->m_index.Get());
    ASSERT_NE(pNumber, nullptr);
    EXPECT_EQ(pNumber->Evaluate(), 3.0f);
    // The child made while reading belongs to the value, just as one set by hand would.
    EXPECT_EQ(pNumber->GetOwner(), pValue.get());
    EXPECT_EQ(Text(*pValue), "<Initiator>.TextParam[3.000]");
    // Written back at version 2, the number child turns into the integer again and the bytes match
    // the input, so the conversion loses nothing for whole numbers.
    EXPECT_EQ(WrittenAt(*FindValueClass("gcValUITextParam"), *pValue, 2), TextParamV2(3));
    // Index 0 leaves the index unset, deleting the child read before.
    ASSERT_TRUE(ReadBytes(TextParamV2(0), *pValue));
    EXPECT_EQ(pValue->m_index.Get(), nullptr);
    EXPECT_EQ(Text(*pValue), "<Initiator>.TextParam[0]");
    // Only 0 means unset: a negative index is kept as a child, although it names no parameter.
    ASSERT_TRUE(ReadBytes(TextParamV2(-2), *pValue));
    EXPECT_EQ(pValue->m_index.Evaluate(), -2.0f);
}

namespace {

// An open dialog registered under a GUID, its root group holding a text
// control with three parameters, a list of four items and a test widget.
class DialogStateTest : public DialogTest {
protected:
    // Builds from the outside in: the dialog is registered first, then filled with its three
    // widgets, and opened last, so that opening sees the complete dialog.
    DialogStateTest()
    {
        m_pDialog = Dialog();
        m_pDialog->SetGUID(cGUID(0x5A790000u, 2));
        m_pDialog->SetLoadResult(true);
        // EXPECT rather than ASSERT, because the fatal form returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(cManager::Add(m_pDialog));
        gcUIWidgetGroup& root = m_pDialog->GetRootGroup();
        root.SetDimensions(1, 3);
        m_pText = Insert<gcUITextControl>(0);
        // The parameters are 10, 11 and 12, so each reading tells which index was used, and none
        // of them can be mistaken for the 0.0 of a failed read.
        m_pText->m_parameters.SetSize(3, 0.0f);
        for (int i = 0; i < 3; ++i)
            m_pText->m_parameters[i] = 10.0f + static_cast<float>(i);
        m_pList = Insert<gcUIWidgetList>(1);
        m_pSource = static_cast<TestListSource*>(TestListSource::New(&m_pool, m_pList));
        // Item count and visible count are in place before the list gets the source and before the
        // dialog opens.
        m_pSource->m_nItems = 4;
        m_pSource->SetNumVisible(2);
        m_pList->SetSource(m_pSource);
        m_pWidget = Insert<TestUIWidget>(2);
        Open(m_ui, m_pDialog);
        // Attaches by hand only if opening the dialog has not already done it, so the source is
        // not attached twice.
        if (!m_pSource->m_bAttached)
            m_pSource->Attach();
    }
    // The dialog is closed and the UI updated once with no time passing before the dialog leaves
    // the manager. Unregistering comes last, so the handles made by OnDialog() can still find it
    // during the close.
    ~DialogStateTest() override
    {
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
        cManager::Remove(m_pDialog);
    }

    // The root group is the owner, and the widget has to be entered twice: into the dialog and
    // into the group's draw order at the given cell.
    template <class W>
    W* Insert(int nCell)
    {
        gcUIWidgetGroup& root = m_pDialog->GetRootGroup();
        auto* const p = static_cast<W*>(W::New(&m_pool, &root));
        p->InsertIntoDialog(m_pDialog);
        root.InsertInDrawOrder(nCell, p, nullptr);
        return p;
    }
    // A value of class V on temporary object 1, which names pWidget.
    template <class V>
    Owned<V> On(gcUIWidget* pWidget, int32_t nSelector)
    {
        // This slot is shared by all values made here: a later call of On() also moves the earlier
        // ones to its widget. Finish with the values of one widget before asking for another.
        m_frame.m_data.m_pTempObjects[0] = pWidget;
        Owned<V> p(static_cast<V*>(V::New(&m_pool, nullptr)));
        p->m_widget.m_nPrimary = Helper::PrimaryTempObject1;
        // TextParam has no selector member, so the assignment is compiled out for it and the
        // selector argument is ignored.
        if constexpr (requires { p->m_nSelector; })
            p->m_nSelector = nSelector;
        return p;
    }
    // A dialog variable on the fixed dialog (widget id 0: the dialog only).
    Owned<Var> OnDialog(int32_t nSelector)
    {
        // Names the dialog through its handle instead of the shared temporary object, so later
        // calls of On() do not disturb these values.
        Owned<Var> p(static_cast<Var*>(Var::New(&m_pool, nullptr)));
        p->m_widget.m_nPrimary = Helper::PrimaryHandle;
        p->m_widget.m_dialog = cHandleT<gcUIDialog>(m_pDialog);
        p->m_nSelector = nSelector;
        return p;
    }
    // Makes a number child for an index or argument. It belongs to the given value, so the caller
    // has to pass it on to a Set on that same value.
    gcValNumber* Index(cBase& owner, float fIndex)
    {
        auto* const p = static_cast<gcValNumber*>(gcValNumber::New(&m_pool, &owner));
        p->SetValue(fIndex);
        return p;
    }
    static bool SizeDirty(gcUIWidget const& w) { return (w.m_nFlags & gcUIWidget::s_nSizeDirty) != 0; }
    static void ClearSizeDirty(gcUIWidget& w) { w.m_nFlags &= ~gcUIWidget::s_nSizeDirty; }

    gcUIDialog* m_pDialog = nullptr;
    gcUITextControl* m_pText = nullptr;
    gcUIWidgetList* m_pList = nullptr;
    TestListSource* m_pSource = nullptr;
    TestUIWidget* m_pWidget = nullptr;
    TestFrame m_frame;
};

} // namespace

TEST_F(DialogStateTest, TextParametersByTruncatedIndex)
{
    Owned<TextParam> const pValue = On<TextParam>(m_pText, 0);
    struct Case {
        float fIndex;
        float fRead;
    };
    // Truncation goes toward zero: 2.9 reads parameter 2, and -0.5 becomes 0 and reads parameter
    // 0, while -1.5 becomes -1 and is outside. 3 is one past the end. NaN and 1e20 fit no integer
    // and must end outside the range as well.
    Case const cases[] = {
        {2.9f, 12.0f}, {-0.5f, 10.0f}, {-1.5f, 0.0f}, {3.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {1e20f, 0.0f},
    };
    EXPECT_EQ(pValue->Evaluate(), 10.0f) << "unset reads parameter 0";
    for (Case const c : cases) {
        SCOPED_TRACE(c.fIndex);
        pValue->m_index.Set(Index(*pValue, c.fIndex));
        EXPECT_EQ(pValue->Evaluate(), c.fRead);
    }

    // Outside the parameters Set neither grows them nor dirties.
    ClearSizeDirty(*m_pText);
    // The index is still the 1e20 of the last case.
    pValue->Set(5.0f);
    EXPECT_EQ(m_pText->m_parameters.GetSize(), 3);
    EXPECT_FALSE(SizeDirty(*m_pText));

    pValue->m_index.Set(Index(*pValue, 1.0f));
    // Parameter 1 already holds 11 from the fixture, so this write compares equal and is skipped;
    // -4 then differs and marks the size.
    pValue->Set(11.0f);
    EXPECT_FALSE(SizeDirty(*m_pText)) << "the same number: no refresh";
    pValue->Set(-4.0f);
    EXPECT_EQ(m_pText->m_parameters[1], -4.0f);
    EXPECT_TRUE(SizeDirty(*m_pText));

    // Not a text control.
    Owned<TextParam> const pOnWidget = On<TextParam>(m_pWidget, 0);
    EXPECT_EQ(pOnWidget->Evaluate(), 0.0f);
    // Nothing to check afterwards: the call has to return without treating the test widget as a
    // text control.
    pOnWidget->Set(1.0f);
}

TEST_F(DialogStateTest, DialogNumbersKeepTheirStoredCodes)
{
    // Each settable code and the dialog's number it stands for.
    struct Case {
        int32_t nSelector;
        // Reads the dialog directly, past the value under test. If Set and Evaluate shared the
        // same wrong slot, they would agree with each other but not with this.
        float (*pRead)(gcUIDialog const&);
    };
    Case const cases[] = {
        {Var::Param1, [](gcUIDialog const& d) { return d.GetShowParam(0); }},
        {Var::Param2, [](gcUIDialog const& d) { return d.GetShowParam(1); }},
        {Var::Param3, [](gcUIDialog const& d) { return d.GetShowParam(2); }},
        {Var::Return, [](gcUIDialog const& d) { return d.GetReturnValue(); }},
        {Var::Var1, [](gcUIDialog const& d) { return d.GetVariable(0); }},
        {Var::Var2, [](gcUIDialog const& d) { return d.GetVariable(1); }},
        {Var::Var3, [](gcUIDialog const& d) { return d.GetVariable(2); }},
    };
    // Each case writes a new number, 1 to 7, so a number found in another slot can only have come
    // from the current write.
    float fNext = 1.0f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nSelector);
        Owned<Var> const pValue = OnDialog(c.nSelector);
        pValue->Set(fNext);
        EXPECT_EQ(c.pRead(*m_pDialog), fNext);
        EXPECT_EQ(pValue->Evaluate(), fNext);
        // No other slot may hold the number just written, which rules out two codes that lead to
        // the same place.
        for (Case const& other : cases) {
            if (other.nSelector != c.nSelector) {
                EXPECT_NE(other.pRead(*m_pDialog), fNext) << other.nSelector;
            }
        }
        fNext += 1.0f;
    }

    // The script flag is bit 0x8 of the dialog's flags word.
    Owned<Var> const pFlag = OnDialog(Var::UserFlag);
    // The whole word is saved so that the checks below also show the other bits unchanged.
    uint32_t const nFlags = m_pDialog->GetFlags();
    // Any number other than zero sets the flag, negative ones too. It reads back as 1.0, since a
    // single bit cannot keep the -2.
    pFlag->Set(-2.0f);
    EXPECT_EQ(m_pDialog->GetFlags(), nFlags | 0x8u);
    EXPECT_EQ(pFlag->Evaluate(), 1.0f);
    pFlag->Set(0.0f);
    EXPECT_EQ(m_pDialog->GetFlags(), nFlags & ~0x8u);

    // Read-only and unlisted codes write nothing.
    for (int32_t nSelector : {int32_t{Var::TimeShown}, int32_t{Var::Initialized}, int32_t{Var::IsOpen},
                              int32_t{Var::HasFocus}, int32_t{17}, int32_t{-1}}) {
        SCOPED_TRACE(nSelector);
        OnDialog(nSelector)->Set(123.0f);
    }
    EXPECT_EQ(OnDialog(17)->Evaluate(), 0.0f);
    // The flags word must still be as the last write to the flag left it: none of the six codes
    // may have written 123 into it.
    EXPECT_EQ(m_pDialog->GetFlags(), nFlags & ~0x8u);
    // The fixed dialog names no widget: the widget codes give 0.0.
    for (int32_t nSelector : {Var::TextLength, Var::Focusable, Var::MouseOver, Var::LayoutWidth, Var::Password})
        EXPECT_EQ(OnDialog(nSelector)->Evaluate(), 0.0f) << nSelector;
}

TEST_F(DialogStateTest, TheDialogsLifeShownInitializedOpenAndFocused)
{
    // The four values are made once and read at each stage, so every change below comes from the
    // dialog and not from a new value.
    Owned<Var> const pTime = OnDialog(Var::TimeShown);
    Owned<Var> const pInitialized = OnDialog(Var::Initialized);
    Owned<Var> const pOpen = OnDialog(Var::IsOpen);
    Owned<Var> const pFocus = OnDialog(Var::HasFocus);
    EXPECT_EQ(pInitialized->Evaluate(), 0.0f);
    EXPECT_EQ(pOpen->Evaluate(), 1.0f);
    EXPECT_EQ(pFocus->Evaluate(), 1.0f);

    // The first-update message's handlers still read 0.0.
    static float s_fInHandler = -1.0f;
    gcMessageHandler* const pHandler = Handler(*m_pDialog, 12, "first");
    auto* const pAction = static_cast<TestUIAction*>(pHandler->m_pActions.Get()->GetActions().GetFirst());
    pAction->m_pRunData = pInitialized.get();
    pAction->m_pRun = [](void* p) { s_fInHandler = static_cast<Var*>(p)->Evaluate(); };
    // 90 updates of 10 make 900 units of time, which read as 1.5 below: 600 units count as 1.0.
    for (int i = 0; i < 90; ++i)
        m_ui.Update(10);
    // A single entry after 90 updates: the message is sent on the first one and not again.
    EXPECT_EQ(Ran(), std::vector<std::string>{"first"});
    EXPECT_EQ(s_fInHandler, 0.0f);
    EXPECT_EQ(pInitialized->Evaluate(), 1.0f);
    EXPECT_FLOAT_EQ(pTime->Evaluate(), 1.5f);

    // Another dialog on top takes the focus.
    gcUIDialog* const pOther = Dialog();
    // Being open and having the focus are separate: the covered dialog loses the second and keeps
    // the first.
    Open(m_ui, pOther);
    EXPECT_EQ(pFocus->Evaluate(), 0.0f);
    EXPECT_EQ(pOpen->Evaluate(), 1.0f);

    m_ui.CloseAllDialogs();
    // The close is followed by an update with no time passing before the values are read. The
    // dialog is still registered at this point, so both zeros describe a closed dialog, not a
    // missing one.
    m_ui.Update(0);
    EXPECT_EQ(pOpen->Evaluate(), 0.0f);
    EXPECT_EQ(pFocus->Evaluate(), 0.0f);
}

TEST_F(DialogStateTest, TextControlAndWidgetProperties)
{
    Owned<Var> const pLength = On<Var>(m_pText, Var::TextLength);
    EXPECT_EQ(pLength->Evaluate(), 0.0f) << "no text";
    // Room for 16 characters, of which the text uses five. The length read below is 5, so it is
    // counted from the text and not from the buffer.
    m_pText->m_text.SetSize(16, u'\0');
    m_pText->SetText(u"hello", -1);
    EXPECT_EQ(pLength->Evaluate(), 5.0f);
    // A string table handle that does not resolve: the own text still.
    m_pText->m_textSource.m_handle.m_nHandle = 0x00123457u;
    EXPECT_EQ(pLength->Evaluate(), 5.0f);

    Owned<Var> const pWidth = On<Var>(m_pText, Var::LayoutWidth);
    EXPECT_EQ(pWidth->Evaluate(), 320.0f);
    ClearSizeDirty(*m_pText);
    // 320 + 65536 has the same low 16 bits as 320. The comparison is made on the number as it
    // would be stored, so this counts as no change.
    pWidth->Set(320.0f + 65536.0f);
    EXPECT_FALSE(SizeDirty(*m_pText)) << "the same low 16 bits";
    // Cut off to 199, not rounded to 200: widths truncate where the positions of a widget round.
    pWidth->Set(199.9f);
    EXPECT_EQ(m_pText->m_nWrapWidth, 199);
    EXPECT_TRUE(SizeDirty(*m_pText));
    pWidth->Set(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_pText->m_nWrapWidth, 0) << "the most negative integer's low bits";

    Owned<Var> const pPassword = On<Var>(m_pText, Var::Password);
    ClearSizeDirty(*m_pText);
    pPassword->Set(0.0f);
    EXPECT_FALSE(SizeDirty(*m_pText)) << "no change";
    // 0.5 counts as true because it is compared with zero; cut to an integer first, it would have
    // been false.
    pPassword->Set(0.5f);
    EXPECT_TRUE(m_pText->IsPassword());
    EXPECT_EQ(pPassword->Evaluate(), 1.0f);
    EXPECT_TRUE(SizeDirty(*m_pText));

    // Focusable and pointer-over on any widget; text codes need a text
    // control.
    m_pWidget->m_nFlags |= gcUIWidget::s_nFocusable | gcUIWidget::s_nPointerOver;
    EXPECT_EQ(On<Var>(m_pWidget, Var::Focusable)->Evaluate(), 1.0f);
    EXPECT_EQ(On<Var>(m_pWidget, Var::MouseOver)->Evaluate(), 1.0f);
    m_pWidget->m_nFlags &= ~gcUIWidget::s_nPointerOver;
    EXPECT_EQ(On<Var>(m_pWidget, Var::MouseOver)->Evaluate(), 0.0f);
    Owned<Var> const pWidgetWidth = On<Var>(m_pWidget, Var::LayoutWidth);
    EXPECT_EQ(pWidgetWidth->Evaluate(), 0.0f);
    // A text code on a widget without text: the write has to be dropped, as the read gave 0.0.
    pWidgetWidth->Set(5.0f);
    // A widget slot's dialog serves the dialog codes.
    m_pDialog->SetVariable(0, 7.0f);
    EXPECT_EQ(On<Var>(m_pWidget, Var::Var1)->Evaluate(), 7.0f);
}

TEST_F(DialogStateTest, ListViewStateAndItemKeys)
{
    // One value is used for several codes by changing its selector, which is looked up anew on
    // each read.
    Owned<ListInfo> const pValue = On<ListInfo>(m_pList, ListInfo::ItemCount);
    struct Case {
        int32_t nSelector;
        float fRead;
    };
    m_pSource->Select(2);
    // 2 is both the selection and the visible count. Code 6 is not listed and gives 0.0.
    for (Case const c : {Case{ListInfo::ItemCount, 4.0f}, Case{ListInfo::Selection, 2.0f},
                         Case{ListInfo::NumVisible, 2.0f}, Case{6, 0.0f}}) {
        SCOPED_TRACE(c.nSelector);
        pValue->m_nSelector = c.nSelector;
        EXPECT_EQ(pValue->Evaluate(), c.fRead);
    }
    pValue->m_nSelector = ListInfo::FirstVisible;
    // Compared with the source's own field, because which item comes first is for the source to
    // decide after the selection.
    EXPECT_EQ(pValue->Evaluate(), static_cast<float>(m_pSource->m_nFirstVisible));

    // Item: the key's bits (item i is the number i + 1); IndexOf the
    // reverse.
    pValue->m_nSelector = ListInfo::Item;
    // 1.7 is cut to item 1, whose key is the number 2. The result is a float with the bit pattern
    // 2, not the number 2.0, so it has to be compared as bits.
    pValue->m_argument.Set(Index(*pValue, 1.7f));
    float const fKey = pValue->Evaluate();
    EXPECT_EQ(std::bit_cast<uint32_t>(fKey), 2u);
    Owned<ListInfo> const pIndexOf = On<ListInfo>(m_pList, ListInfo::IndexOf);
    // The key goes back in as a float. Any conversion or flushing of such tiny numbers on the way
    // would change the bits and lose the item.
    pIndexOf->m_argument.Set(Index(*pIndexOf, fKey));
    EXPECT_EQ(pIndexOf->Evaluate(), 1.0f);
    // The keys are 1 to 4, so 77 matches none and gives -1, which no item has as its index. As a
    // float this pattern is almost zero, which is why the text below shows 0.000.
    pIndexOf->m_argument.Set(Index(*pIndexOf, std::bit_cast<float>(77u)));
    EXPECT_EQ(pIndexOf->Evaluate(), -1.0f);
    EXPECT_EQ(ExpressionText(*pIndexOf), "<TempObject1>.???[0.000]");

    // Not a list, or a list without a source.
    EXPECT_EQ(On<ListInfo>(m_pText, ListInfo::ItemCount)->Evaluate(), 0.0f);
    // With the source gone, even the selection reads 0.0, not the -1 an empty source gives.
    m_pList->SetSource(nullptr);
    EXPECT_EQ(On<ListInfo>(m_pList, ListInfo::Selection)->Evaluate(), 0.0f);
}

TEST_F(DialogStateTest, AnEmptyListCountsNothingAndSelectsNone)
{
    m_pSource->m_nItems = 0;
    // Detached and attached again so that the source takes up the new count of 0; it was attached
    // with four items.
    m_pSource->Detach();
    m_pSource->Attach();
    struct Case {
        int32_t nSelector;
        float fRead;
    };
    // Selection and first visible item give -1, because 0 would name the first item.
    for (Case const c :
         {Case{ListInfo::ItemCount, 0.0f}, Case{ListInfo::Selection, -1.0f}, Case{ListInfo::FirstVisible, -1.0f}})
        EXPECT_EQ(On<ListInfo>(m_pList, c.nSelector)->Evaluate(), c.fRead) << c.nSelector;
}

TEST_F(DialogStateTest, ItemsOfANumberListAreTheNumbersThemselves)
{
    auto* const pNumbers = static_cast<gcGenericSubscriber*>(gcGenericSubscriber::New(&m_pool, m_pList));
    // Makes room for three numbers before any is added. The reads below find the added numbers at
    // 0 to 2, so these zeros are space and not items.
    ASSERT_TRUE(pNumbers->m_values.SetSize(3, 0.0f));
    m_pList->SetSource(pNumbers);
    if (!pNumbers->m_bAttached)
        pNumbers->Attach();
    float const numbers[] = {1.5f, -2.25f, 1e-3f};
    for (float fNumber : numbers)
        pNumbers->OnAdded(reinterpret_cast<void*>(uintptr_t{std::bit_cast<uint32_t>(fNumber)}));
    Owned<ListInfo> const pItem = On<ListInfo>(m_pList, ListInfo::Item);
    Owned<ListInfo> const pIndexOf = On<ListInfo>(m_pList, ListInfo::IndexOf);
    // Both directions for each number: the index gives the number and the number gives its index.
    // Because the bits are carried unchanged, even 1e-3f, which has no exact binary form, compares
    // equal.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        pItem->m_argument.Set(Index(*pItem, static_cast<float>(i)));
        EXPECT_EQ(pItem->Evaluate(), numbers[i]);
        pIndexOf->m_argument.Set(Index(*pIndexOf, numbers[i]));
        EXPECT_EQ(pIndexOf->Evaluate(), static_cast<float>(i));
    }
    pIndexOf->m_argument.Set(Index(*pIndexOf, 9.0f));
    EXPECT_EQ(pIndexOf->Evaluate(), -1.0f);
}
