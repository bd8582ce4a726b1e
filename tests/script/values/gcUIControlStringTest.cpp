// Texts of text controls: which text a control shows (its table entry, "???"
// for a stale one, its own text), its text entries, the key of the shown
// entry, setting a text or a value in copy and reference mode, no control,
// the label, copies and the block.
#include "script/values/gcUIControlString.h"

#include "core/cWriteBlock.h"
#include "tests/fixtures/script/StringFixture.h"
#include "ui/gcUITextControl.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// A text control that draws nothing and counts its text changes.
class TestTextControl : public gcUITextControl {
public:
    explicit TestTextControl(cBase* pOwner) : gcUITextControl(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Draw(eCamera const&, mOCS const&, eRect const&, eRect const&, float, float, float, unsigned int) override {}
    // Counts first and then passes the call on, so what the base class does on a change still
    // happens.
    void OnTextChanged() override
    {
        ++m_nChanges;
        gcUITextControl::OnTextChanged();
    }
    int m_nChanges = 0;
};

// A test picks the control by making it the initiator of m_frame; a string from Text() names its
// widget as the initiator and so finds it at the moment of the call. m_pTable holds three strings,
// at indexes 0 to 2.
class UIControlStringTest : public StringTest {
protected:
    void SetUp() override
    {
        StringTest::SetUp();
        m_pTable = LoadedStrings(1, {u"Hello", u"World", u"Third"});
    }
    // A control with an own text buffer of nCapacity characters holding
    // pText, and text entries of these capacities, each empty.
    Owned<TestTextControl> Control(int nCapacity = 0, char16_t const* pText = u"",
                                   std::initializer_list<int> entries = {})
    {
        Owned<TestTextControl> p(new (&m_pool) TestTextControl(nullptr));
        // Capacity 0 leaves m_text without room. Such a control is in reference mode: it can show
        // a table entry but has no text of its own to write into.
        if (nCapacity > 0) {
            p->m_text.SetSize(nCapacity, u'\0');
            cStrCopy(p->m_text.GetData(), pText, nCapacity);
        }
        // The list gets its size first, then each entry its own. An entry of capacity 0 exists but
        // has no room even for a terminator.
        p->m_entries.SetSize(static_cast<int>(entries.size()), cArray<char16_t>());
        int i = 0;
        for (int nEntry : entries)
            p->m_entries[i++].SetSize(nEntry, u'\0');
        return p;
    }
    // A control string on the frame's initiator, on entry nEntry when it
    // is not negative.
    Owned<gcUIControlString> Text(int nEntry = -1)
    {
        Owned<gcUIControlString> p(static_cast<gcUIControlString*>(gcUIControlString::New(&m_pool, nullptr)));
        // A negative number leaves the source at its default, the shown text. An entry index of -1
        // therefore can't be asked for here and has to be set by hand.
        if (nEntry >= 0) {
            p->m_nTextSource = gcUIControlString::s_nSourceEntry;
            p->m_nEntry = nEntry;
        }
        return p;
    }
    // The table's key at nIndex with its magic changed: the table resolves,
    // the string does not.
    gcStringKey Stale(int nIndex) const
    {
        gcStringKey key = KeyOf(*m_pTable, nIndex);
        // The exclusive or flips just one bit, so the result differs from the live key whatever
        // the magic was, and the table's handle stays as it is.
        key.m_subHandle.m_nSubHandle ^= 0x00020000u;
        return key;
    }
    static std::u16string Entry(TestTextControl const& control, int nIndex)
    {
        return control.m_entries[nIndex].GetData();
    }

    gcStringTable* m_pTable = nullptr;
    TestFrame m_frame;
};

} // namespace

TEST_F(UIControlStringTest, ReadsTheShownTextOrAnEntry)
{
    Owned<TestTextControl> pEntry = Control();
    pEntry->m_textSource = KeyOf(*m_pTable, 1);
    Owned<TestTextControl> pStale = Control(8, u"own");
    pStale->m_textSource = Stale(0);
    Owned<TestTextControl> pOwn = Control(8, u"own");
    Owned<TestTextControl> pNone = Control();
    Owned<TestTextControl> pEntries = Control(8, u"own", {8, 8, 0});
    cStrCopy(pEntries->m_entries[1].GetData(), u"second", 8);

    // nEntry -2: the control's own text.
    struct Case {
        TestTextControl const* pControl;
        int nEntry;
        char16_t const* pExpected;
    } const cases[] = {
        {pEntry.get(), -2, u"World"},   {pStale.get(), -2, u"???"}, {pOwn.get(), -2, u"own"}, {pNone.get(), -2, u""},
        {pEntries.get(), 1, u"second"}, {pEntries.get(), 0, u""},   {pEntries.get(), 2, u""}, // an entry without room
        {pEntries.get(), 3, u""},                                                             // entry 3 of 3
        {pEntries.get(), -1, u""}, // a negative entry index, not the own text
        {pEntries.get(), 1000, u""},
    };
    for (Case const& c : cases) {
        m_frame.m_params.m_pInitiator = const_cast<TestTextControl*>(c.pControl);
        Owned<gcUIControlString> p = Text();
        if (c.nEntry != -2) {
            // Set directly, not through Text(c.nEntry), which would take -1 for no entry and read
            // the control's shown text.
            p->m_nTextSource = gcUIControlString::s_nSourceEntry;
            p->m_nEntry = c.nEntry;
        }
        EXPECT_EQ(Got(*p), c.pExpected) << c.nEntry;
    }

    m_frame.m_params.m_pInitiator = pEntry.get();
    EXPECT_EQ(Got(*Text(), 3), u"Wo") << "cut to the capacity";
}

TEST_F(UIControlStringTest, WithoutATextControlTheTextIsEmpty)
{
    Owned<TestTextControl> pControl = Control(8, u"own");
    // An object that is there but is no widget: the string has to look at what the initiator is,
    // not just whether there is one.
    Owned<gcTestStringLValue> pNotAWidget(TextValue(u"text"));
    m_frame.m_params.m_pInitiator = pNotAWidget.get();
    Owned<gcUIControlString> p = Text();
    EXPECT_EQ(Got(*p), u"");
    // Starts as a live key, so the empty key afterwards shows that Get cleared it and did not
    // merely leave it alone.
    gcStringKey key = KeyOf(*m_pTable, 0);
    p->Get(&key);
    EXPECT_EQ(key, gcStringKey{});
    p->Set(u"x");
    p->Set(pNotAWidget.get());

    // No widget at all, even with a control in the frame.
    m_frame.m_params.m_pInitiator = pControl.get();
    p->m_widget.m_nPrimary = gcDesiredUIWidgetHelper::PrimaryNone;
    EXPECT_EQ(Got(*p), u"");
    p->Set(u"x");
    EXPECT_EQ(std::u16string(pControl->m_text.GetData()), u"own");
    EXPECT_EQ(pControl->m_nChanges, 0);
}

TEST_F(UIControlStringTest, GivesTheKeyOfALiveEntryOnly)
{
    Owned<TestTextControl> pControl = Control(8, u"own");
    m_frame.m_params.m_pInitiator = pControl.get();
    Owned<gcUIControlString> p = Text(0); // the source is not consulted

    pControl->m_textSource = KeyOf(*m_pTable, 2);
    gcStringKey key;
    p->Get(&key);
    EXPECT_EQ(key, KeyOf(*m_pTable, 2));
    // key still holds the live key from the Get above, so a Get that left it alone would be
    // caught.
    pControl->m_textSource = Stale(2);
    p->Get(&key);
    EXPECT_EQ(key, gcStringKey{});
}

TEST_F(UIControlStringTest, SetsTheOwnTextOrAnEntry)
{
    Owned<TestTextControl> pControl = Control(4, u"old", {6, 6});
    m_frame.m_params.m_pInitiator = pControl.get();

    Text()->Set(u"newer");
    EXPECT_EQ(std::u16string(pControl->m_text.GetData()), u"new") << "cut to the buffer's room";
    EXPECT_EQ(pControl->m_nChanges, 1);
    EXPECT_NE(pControl->m_nFlags & gcUIWidget::s_nSizeDirty, 0u);
    Text()->Set(u"new");
    EXPECT_EQ(pControl->m_nChanges, 1) << "the same text is no change";

    Text(1)->Set(u"entry");
    EXPECT_EQ(Entry(*pControl, 1), u"entry");
    EXPECT_EQ(Entry(*pControl, 0), u"");
    // Two entries have the indexes 0 and 1, so 2 is one past the end and the count stays at 2.
    Text(2)->Set(u"none");
    EXPECT_EQ(pControl->m_nChanges, 2) << "no entry 2";
    // The cast picks the overload for characters; a bare nullptr would also fit the one that takes
    // a value.
    Text(1)->Set(static_cast<char16_t const*>(nullptr));
    EXPECT_EQ(Entry(*pControl, 1), u"") << "no text empties it";
    EXPECT_EQ(pControl->m_nChanges, 3);

    // The markup flag follows the text.
    Owned<TestTextControl> pMarked = Control(16, u"");
    m_frame.m_params.m_pInitiator = pMarked.get();
    // The flag has to go both ways: the marked-up text sets it, the plain one that follows clears
    // it.
    Text()->Set(u"a {nbsp} b");
    EXPECT_NE(pMarked->m_nTextFlags & gcUITextControl::s_nHasTags, 0);
    Text()->Set(u"plain");
    EXPECT_EQ(pMarked->m_nTextFlags & gcUITextControl::s_nHasTags, 0);

    // A control in reference mode has no own text to set.
    Owned<TestTextControl> pReference = Control();
    m_frame.m_params.m_pInitiator = pReference.get();
    Text()->Set(u"text");
    EXPECT_EQ(pReference->m_nChanges, 0);
}

TEST_F(UIControlStringTest, SettingAValueCopiesOrReferencesItsEntry)
{
    // The value: the text of another control that shows table string 1.
    Owned<TestTextControl> pShown = Control();
    pShown->m_textSource = KeyOf(*m_pTable, 1);
    Owned<gcUIControlString> pValue = Text();
    // The source has to be a different control from the target, which is the initiator, so pValue
    // reads its control from participant 1, element 0 of the array.
    pValue->m_widget.m_nPrimary = gcDesiredUIWidgetHelper::PrimaryParticipant1;
    m_frame.m_params.m_pParticipants[0] = pShown.get();

    Owned<TestTextControl> pReference = Control();
    Owned<TestTextControl> pCopy = Control(16, u"old", {8});
    m_frame.m_params.m_pInitiator = pReference.get();
    Text()->Set(pValue.get());
    EXPECT_EQ(pReference->m_textSource, KeyOf(*m_pTable, 1)) << "reference mode keeps the entry";
    EXPECT_EQ(std::u16string(pReference->GetText()), u"World");
    Text()->Set(pValue.get());
    EXPECT_EQ(pReference->m_nChanges, 1) << "the same entry is no change";

    // From here the target has room of its own, 16 characters, so the text World is written into
    // it and its key stays empty.
    m_frame.m_params.m_pInitiator = pCopy.get();
    Text()->Set(pValue.get());
    EXPECT_EQ(pCopy->m_textSource, gcStringKey{});
    EXPECT_EQ(std::u16string(pCopy->GetText()), u"World") << "copy mode copies the entry's text";
    Text(0)->Set(pValue.get());
    EXPECT_EQ(Entry(*pCopy, 0), u"World");

    // A value without an entry: copied, a change even when the text is the
    // same; in reference mode it clears the entry.
    Owned<gcTestStringLValue> pPlain(TextValue(u"plain"));
    int const nChanges = pCopy->m_nChanges;
    Text()->Set(pPlain.get());
    Text()->Set(pPlain.get());
    EXPECT_EQ(std::u16string(pCopy->GetText()), u"plain");
    EXPECT_EQ(pCopy->m_nChanges, nChanges + 2);
    m_frame.m_params.m_pInitiator = pReference.get();
    Text()->Set(pPlain.get());
    EXPECT_EQ(pReference->m_textSource, gcStringKey{});
    EXPECT_EQ(pReference->GetText(), nullptr);
    // One change from taking the entry, one from clearing it; setting the same entry again in
    // between did not count.
    EXPECT_EQ(pReference->m_nChanges, 2);
}

TEST_F(UIControlStringTest, SettingATableEntryMovesByTheOffset)
{
    Owned<TestTextControl> pReference = Control(0, u"", {8});
    // The arguments are a start key, an offset from it and a text entry, where -1 stands for the
    // control's shown text. 0 + 2 gives string 2.
    pReference->SetText(KeyOf(*m_pTable, 0), 2, -1);
    EXPECT_EQ(pReference->m_textSource, KeyOf(*m_pTable, 2));
    pReference->SetText(KeyOf(*m_pTable, 0), 1, 0);
    EXPECT_EQ(Entry(*pReference, 0), u"World");
    // 0 + 5 is past the last string, 2. Entry 0 keeps World, although the entry itself has room
    // for a text.
    pReference->SetText(KeyOf(*m_pTable, 0), 5, 0);
    EXPECT_EQ(Entry(*pReference, 0), u"World") << "no string there: reference mode sets nothing";
    pReference->SetText(Stale(0), 1, -1);
    EXPECT_EQ(pReference->m_textSource.m_handle, KeyOf(*m_pTable, 0).m_handle);
    EXPECT_EQ(std::u16string(pReference->GetText()), u"???") << "a stale start finds no string";

    Owned<TestTextControl> pCopy = Control(8, u"old");
    // The offset may be negative: 2 - 2 gives string 0.
    pCopy->SetText(KeyOf(*m_pTable, 2), -2, -1);
    EXPECT_EQ(std::u16string(pCopy->GetText()), u"Hello");
    // 2 + 1 is one past the end. pCopy held Hello until now, so the empty text shows that it was
    // overwritten; reference mode above kept the old text.
    pCopy->SetText(KeyOf(*m_pTable, 2), 1, -1);
    EXPECT_EQ(std::u16string(pCopy->GetText()), u"") << "no string there: copy mode empties the text";
}

TEST_F(UIControlStringTest, LabelsCopiesAndBlocks)
{
    Owned<gcUIControlString> p = Text();
    EXPECT_EQ(gcUIControlString::Type()->GetTypeId(), 378u);
    EXPECT_EQ(p->m_widget.m_nPrimary, gcDesiredUIWidgetHelper::PrimaryInitiator);
    EXPECT_EQ(p->m_nTextSource, 0);
    EXPECT_EQ(p->m_nEntry, 0);
    char buffer[gcExpression::s_nTextCapacity] = "replaced";
    p->GetName(buffer);
    EXPECT_STREQ(buffer, "<Initiator>.Text");
    p = Text(2);
    EXPECT_EQ(Name(*p), "<Initiator>.Text[2]");

    // With the entry and source from Text(2), all three fields now differ from those of pRead,
    // which can't match without reading them.
    p->m_widget.m_nPrimary = gcDesiredUIWidgetHelper::PrimaryFocusedControl;
    Owned<gcUIControlString> pRead = Text();
    ASSERT_TRUE(RoundTrip(*p, *pRead));
    EXPECT_EQ(pRead->m_widget.m_nPrimary, gcDesiredUIWidgetHelper::PrimaryFocusedControl);
    EXPECT_EQ(pRead->m_nTextSource, 1);
    EXPECT_EQ(pRead->m_nEntry, 2);

    // The block spelled out: a fixed widget, entry 5; the widget block's
    // version is not examined.
    FileBytes const bytes = Write([&](cFile& file) {
        // Order of the block, which starts with version 2: base class, widget, text source, entry.
        // The widget is a block of its own inside it.
        cWriteBlock block(file, 2);
        p->gcStringLValue::Write(file);
        {
            cWriteBlock widget(file, 9);
            // Read back as PrimaryHandle; the sub-handle written last picks the widget, while the
            // dialog handle is a default one.
            widget.Write(7);
            cHandleT<gcUIDialog>().Write(widget);
            widget.Write(0x00030005u);
        }
        block.Write(1);
        block.Write(5);
    });
    ASSERT_TRUE(Read(bytes, *pRead));
    EXPECT_EQ(pRead->m_widget.m_nPrimary, gcDesiredUIWidgetHelper::PrimaryHandle);
    EXPECT_EQ(pRead->m_widget.m_widget.m_nSubHandle, 0x00030005u);
    EXPECT_EQ(pRead->m_nEntry, 5);

    FileBytes const other = Write([&](cFile& file) { cWriteBlock block(file, 1); });
    EXPECT_FALSE(Read(other, *pRead));
    EXPECT_EQ(pRead->m_nEntry, 5) << "left as it was";

    Owned<gcUIControlString> pCopy = Text();
    pCopy->AssignCopy(pRead.get());
    EXPECT_EQ(pCopy->m_widget.m_nPrimary, gcDesiredUIWidgetHelper::PrimaryHandle);
    EXPECT_EQ(pCopy->m_widget.m_widget.m_nSubHandle, 0x00030005u);
    EXPECT_EQ(pCopy->m_nTextSource, 1);
    EXPECT_EQ(pCopy->m_nEntry, 5);
    Owned<gcTestStringLValue> pOther(TextValue(u"other"));
    pCopy->AssignCopy(pOther.get());
    EXPECT_EQ(pCopy->m_nEntry, 5) << "nothing from another class";
}
