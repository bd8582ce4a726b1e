// Script references to widgets and dialogs: the widget primaries, fixed
// widgets of shared dialogs in their live copies, the focused control and
// the control under the pointer, the dialog reference's own rules, texts,
// copies and the blocks against spelled-out bytes.
#include "ui/gcDesiredUIWidget.h"

#include "core/cManager.h"
#include "script/gcEvent.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "ui/gcDesiredUIDialog.h"
#include "ui/gcUIHandlers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Primary = gcDesiredUIWidgetHelper::gcPrimary;

// A running frame for as long as the object lives.
class Frame {
public:
    // Puts m_item on top of the event stack and keeps the old top in m_pPrev. The item stores only
    // the addresses of m_params and m_data, so a slot that a test fills after construction is seen
    // by the next lookup.
    Frame()
    {
        m_item.m_pPrev = gcEvent::gcStack::s_pCurStackItem;
        m_item.m_pParams = &m_params;
        m_item.m_pStackData = &m_data;
        gcEvent::gcStack::s_pCurStackItem = &m_item;
    }
    // Restores the top saved by the constructor, so nested frames must end in the reverse order of
    // their construction, as scoped locals do.
    ~Frame() { gcEvent::gcStack::s_pCurStackItem = m_item.m_pPrev; }
    // A copy's m_item would still point at the original's parameters and data, and its destructor
    // would put back the stack top a second time.
    Frame(Frame const&) = delete;
    Frame& operator=(Frame const&) = delete;

    gcEventParams m_params;
    gcEventStackData m_data;

private:
    gcEvent::gcStack m_item;
};

template <class T>
struct Deleter {
    void operator()(T* p) const { delete p; }
};
template <class T>
using Owned = std::unique_ptr<T, Deleter<T>>;

// Fixture for both kinds of reference. Dialogs go through the manager because a reference keeps a
// handle and not a pointer; m_registered tracks those still registered, and the tests set a
// reference's fields directly instead of loading them.
class gcDesiredUIReference : public DialogTest {
protected:
    // A dialog registered under a GUID, so that handles name it.
    gcUIDialog* Dialog(uint32_t nFlags = gcUIDialog::s_nDefaultFlags)
    {
        // The qualified name is needed: this Dialog hides the base's, and an unqualified call
        // would recurse.
        gcUIDialog* p = DialogTest::Dialog(nFlags);
        // The number comes from the count of registered dialogs: the first gets 0x5A200000, the
        // second 0x5A200001. Destroy lowers the count, so destroy the newest dialog first;
        // otherwise the next one made would take a number still in use.
        p->SetGUID(cGUID(0x5A200000u + static_cast<uint32_t>(m_registered.size()), 0));
        p->SetLoadResult(true);
        EXPECT_TRUE(cManager::Add(p));
        m_registered.push_back(p);
        return p;
    }
    // Unregisters and deletes a dialog made by Dialog.
    void Destroy(gcUIDialog* pDialog)
    {
        // The dialog leaves the manager and the list before it is deleted, so that neither the
        // manager nor the loop in TearDown is left with a pointer to freed memory.
        cManager::Remove(pDialog);
        std::erase(m_registered, pDialog);
        delete pDialog;
    }
    void TearDown() override
    {
        // Closing and one update come first, while the dialogs are still registered; only then do
        // the registrations go. Dialogs given to Destroy have already left the list.
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
        for (gcUIDialog* p : m_registered)
            cManager::Remove(p);
    }

    // Makes a reference through the class's own New and then overwrites the helper's fields.
    // nPrimary is a plain integer so that tests can pass values outside the known range, such as
    // 14 or -1.
    Owned<gcDesiredUIWidget> WidgetRef(int32_t nPrimary, gcUIDialog* pDialog = nullptr, gcUIWidget* pWidget = nullptr)
    {
        Owned<gcDesiredUIWidget> p(static_cast<gcDesiredUIWidget*>(gcDesiredUIWidget::New(&m_pool, nullptr)));
        p->m_helper.m_nPrimary = nPrimary;
        p->m_helper.m_dialog = cHandleT<gcUIDialog>(pDialog);
        // Without a widget the sub-handle keeps the 0 that New gives it. A reference with a dialog
        // but no widget is a case of its own: its text is the dialog's name alone.
        if (pWidget)
            p->m_helper.m_widget = pWidget->GetHandle();
        return p;
    }
    // The counterpart for dialog references, which hold the primary and the handle themselves and
    // not in a helper.
    Owned<gcDesiredUIDialog> DialogRef(int32_t nPrimary, gcUIDialog* pDialog = nullptr)
    {
        Owned<gcDesiredUIDialog> p(static_cast<gcDesiredUIDialog*>(gcDesiredUIDialog::New(&m_pool, nullptr)));
        p->m_nPrimary = nPrimary;
        p->m_handle = cHandleT<gcUIDialog>(pDialog);
        return p;
    }
    // The name goes through "%s" so that a percent sign in it is not read as a format. The dialog
    // is returned so that the call can wrap Dialog().
    gcUIDialog* Named(gcUIDialog* pDialog, char const* pName)
    {
        cName name;
        name.Set("%s", pName);
        pDialog->SetName(name);
        return pDialog;
    }
    TestUIWidget* NamedWidget(gcUIDialog& dialog, char const* pName)
    {
        TestUIWidget* pWidget = Widget(dialog);
        cName name;
        name.Set("%s", pName);
        pWidget->SetName(name);
        return pWidget;
    }
    static std::string Text(gcDesiredObject const& reference)
    {
        // Starts as an empty string, so a reference that writes nothing gives "" and not stray
        // stack bytes.
        char buffer[gcExpression::s_nTextCapacity] = "";
        reference.GetText(buffer);
        return buffer;
    }

    // Returns the whole file and not just the object's block: the expected bytes therefore also
    // spell out the header, the marker block after the object and the trailer.
    Bytes Write(cBase const& object)
    {
        WriteMarkedFile(s_pFile, [&](cFile& file) { object.Write(file); });
        return m_disc.GetFile(s_pFile);
    }
    // Replaces the file under the same name with the given bytes and reads the object from it. The
    // result is false when the object rejects its block, which the version checks rely on.
    bool Read(Bytes const& bytes, cBase& object)
    {
        m_disc.PutFile(s_pFile, bytes);
        return ReadBeforeMarker(s_pFile, object, &m_pool);
    }

    static constexpr char const* s_pFile = "reference.bin";
    TestDisc m_disc;
    // Dialogs made by Dialog and not yet destroyed. The size also supplies the next GUID, so don't
    // add entries by hand.
    std::vector<gcUIDialog*> m_registered;
};

} // namespace

TEST_F(gcDesiredUIReference, NewReferencesNameTheInitiator)
{
    EXPECT_EQ(gcDesiredUIWidget::Type()->GetTypeId(), 489u);
    EXPECT_EQ(gcDesiredUIDialog::Type()->GetTypeId(), 365u);
    EXPECT_EQ(gcDesiredUIWidget::Type()->GetParentType(), gcDesiredObject::Type());
    EXPECT_EQ(gcDesiredUIDialog::Type()->GetParentType(), gcDesiredObject::Type());
    Owned<gcDesiredUIWidget> pWidget(static_cast<gcDesiredUIWidget*>(gcDesiredUIWidget::New(&m_pool, nullptr)));
    EXPECT_EQ(pWidget->m_helper.m_nPrimary, gcDesiredUIWidgetHelper::PrimaryInitiator);
    EXPECT_EQ(pWidget->m_helper.m_dialog.m_nHandle, 0u);
    EXPECT_EQ(pWidget->m_helper.m_widget.m_nSubHandle, 0u);
    // The class that the reference looks for, not its own: 132 here against the reference's own id
    // 489.
    EXPECT_EQ(pWidget->GetDesiredType()->GetTypeId(), 132u);
    Owned<gcDesiredUIDialog> pDialog(static_cast<gcDesiredUIDialog*>(gcDesiredUIDialog::New(&m_pool, nullptr)));
    EXPECT_EQ(pDialog->m_nPrimary, gcDesiredObjectHelper::PrimaryInitiator);
    EXPECT_EQ(pDialog->m_handle.m_nHandle, 0u);
    EXPECT_EQ(pDialog->GetDesiredType()->GetTypeId(), 129u);
}

TEST_F(gcDesiredUIReference, WidgetPrimariesNameTheFrameSlotsInTheirOwnOrder)
{
    // Ten different widgets fill one initiator, three participants, one iterator and five
    // temporary objects, so a primary that reads the wrong slot returns a visibly wrong widget.
    gcUIDialog* pDialog = Dialog();
    std::vector<gcUIWidget*> slots;
    for (int i = 0; i < 10; ++i)
        slots.push_back(Widget(*pDialog));
    Frame frame;
    frame.m_params.m_pInitiator = slots[0];
    for (int i = 0; i < 3; ++i)
        frame.m_params.m_pParticipants[i] = slots[1 + i];
    frame.m_data.m_pIterator = slots[4];
    for (int i = 0; i < 5; ++i)
        frame.m_data.m_pTempObjects[i] = slots[5 + i];

    // Primary 8 must give slots[6], which is m_pTempObjects[1], while 10 gives slots[7], which is
    // m_pTempObjects[2]; 9 lies between them. 7 is absent because it names a fixed widget by
    // handle and reads no slot. 0, 14 and -1 name nothing.
    struct Case {
        int32_t nPrimary;
        gcUIWidget* pExpected;
    };
    // 9 and 13 are the focused and pointed controls (no layer here); the
    // third to fifth temporary objects sit one above the generic ones.
    Case const cases[] = {
        {0, nullptr},   {1, slots[0]},  {2, slots[1]}, {3, slots[2]}, {4, slots[3]},
        {5, slots[4]},  {6, slots[5]},  {8, slots[6]}, {9, nullptr},  {10, slots[7]},
        {11, slots[8]}, {12, slots[9]}, {13, nullptr}, {14, nullptr}, {-1, nullptr},
    };
    for (Case const& c : cases) {
        Owned<gcDesiredUIWidget> pRef = WidgetRef(c.nPrimary);
        EXPECT_EQ(pRef->Get(false), c.pExpected) << c.nPrimary;
        EXPECT_EQ(pRef->GetObject(true), c.pExpected) << c.nPrimary;
        // The references carry no dialog handle, so the dialog can only come from the widget found
        // in the slot; where there is no widget there is no dialog.
        EXPECT_EQ(pRef->m_helper.GetDialog(false), c.pExpected ? pDialog : nullptr) << c.nPrimary;
    }
}

TEST_F(gcDesiredUIReference, SlotsResolveByClassAndNothingOutsideAFrame)
{
    gcUIDialog* pDialog = Dialog();
    TestUIWidget* pWidget = Widget(*pDialog);
    // Both references are made before the frame and used again after it. They store only a
    // primary, and the slot is looked up anew at each call.
    Owned<gcDesiredUIWidget> pInitiator = WidgetRef(1);
    Owned<gcDesiredUIWidget> pParticipant = WidgetRef(2);
    {
        Frame frame;
        frame.m_params.m_pInitiator = pDialog;
        frame.m_params.m_pParticipants[0] = pWidget;
        // A dialog in the slot: no widget, but the dialog.
        EXPECT_EQ(pInitiator->Get(false), nullptr);
        // The same slot answers differently by question: Get wants a widget and finds none,
        // GetDialog takes the dialog directly, and GetEventObject returns the object as it is.
        EXPECT_EQ(pInitiator->m_helper.GetDialog(false), pDialog);
        EXPECT_EQ(pInitiator->m_helper.GetEventObject(), pDialog);
        // The widget only as its own class or a base of it.
        gcDesiredUIWidgetHelper const& helper = pParticipant->m_helper;
        // The type passed in decides: the widget's own class matches, a class it does not derive
        // from gives null, and so does a null type.
        EXPECT_EQ(helper.GetWidget(TestUIWidget::Type(), false), pWidget);
        EXPECT_EQ(helper.GetWidget(gcUIWidgetGroup::Type(), false), nullptr);
        EXPECT_EQ(helper.GetWidget(nullptr, false), nullptr);
        // Another class in a slot gives neither.
        Owned<gcDesiredUIDialog> pOther = DialogRef(0);
        // A reference object is neither a widget nor a dialog, so both lookups must check the
        // class before they cast.
        frame.m_params.m_pParticipants[0] = pOther.get();
        EXPECT_EQ(helper.GetWidget(gcUIWidget::Type(), false), nullptr);
        EXPECT_EQ(helper.GetDialog(false), nullptr);
    }
    // The frame's destructor has put back the earlier stack top, so the slots are out of reach
    // although the widget and the dialog still exist.
    EXPECT_EQ(pParticipant->Get(false), nullptr);
    EXPECT_EQ(pInitiator->m_helper.GetDialog(false), nullptr);
}

TEST_F(gcDesiredUIReference, AFixedWidgetOfASharedDialogResolvesInItsLiveCopy)
{
    // The shared flag is what makes Open return a copy below; without it the opened dialog is the
    // resource itself, as in the focus test.
    gcUIDialog* pShared = Named(Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared), "Score");
    TestUIWidget* pWidget = NamedWidget(*pShared, "Total");
    // The reference stores the resource's handle and the widget's handle within it. It is not
    // changed again, so the different results before and after opening come from the lookup alone.
    Owned<gcDesiredUIWidget> pRef = WidgetRef(gcDesiredUIWidgetHelper::PrimaryHandle, pShared, pWidget);
    // No frame is needed for a fixed widget; with no live copy, the
    // resource's.
    EXPECT_EQ(pRef->Get(false), pWidget);
    EXPECT_EQ(pRef->m_helper.GetDialog(false), pShared);

    gcUIDialog* pCopy = Open(m_ui, pShared);
    ASSERT_NE(pCopy, nullptr);
    ASSERT_NE(pCopy, pShared);
    // A widget keeps its handle in the copy, so the resource's widget handle also finds its
    // counterpart there.
    gcUIWidget* pCopied = pCopy->GetControl(pWidget->GetHandle(), 0);
    ASSERT_NE(pCopied, nullptr);
    ASSERT_NE(pCopied, pWidget);
    {
        // Makes m_ui the current UI for this block, in which the reference is expected to find the
        // open copy.
        gcUICurrentScope const scope(&m_ui, nullptr);
        EXPECT_EQ(pRef->Get(false), pCopied);
        EXPECT_EQ(pRef->m_helper.GetDialog(false), pCopy);
        EXPECT_EQ(Text(*pRef), "Score.Total");

        // A dialog reference names the resource, in a frame only.
        Owned<gcDesiredUIDialog> pDialogRef = DialogRef(gcDesiredObjectHelper::PrimaryHandle, pShared);
        // No frame is running yet, so even a fixed dialog gives null. The same reference resolves
        // two lines later, once a frame exists; a fixed widget has no such condition.
        EXPECT_EQ(pDialogRef->Get(false), nullptr);
        Frame frame;
        EXPECT_EQ(pDialogRef->Get(false), pShared);
        // A widget of the copy in a slot gives the copy.
        frame.m_params.m_pInitiator = pCopied;
        // The slot holds the copy's widget, and the dialog is reached from that widget, so the
        // result is the copy and not the resource.
        EXPECT_EQ(WidgetRef(1)->m_helper.GetDialog(false), pCopy);
    }
}

TEST_F(gcDesiredUIReference, TheFocusedAndPointedControlsComeFromTheFocusedDialog)
{
    gcUIDialog* pDialog = Dialog();
    TestUIWidget* pFirst = Widget(*pDialog);
    TestUIWidget* pSecond = Widget(*pDialog);
    Owned<gcDesiredUIWidget> pFocused = WidgetRef(gcDesiredUIWidgetHelper::PrimaryFocusedControl);
    Owned<gcDesiredUIWidget> pPointed = WidgetRef(gcDesiredUIWidgetHelper::PrimaryMouseOverControl);
    Frame frame;
    gcUICurrentScope const scope(&m_ui, nullptr);
    // No focused dialog on the layer.
    EXPECT_EQ(pFocused->Get(false), nullptr);
    EXPECT_EQ(pPointed->Get(false), nullptr);

    // This dialog is not shared, so it is opened itself and no copy is made; the widgets created
    // above are the live ones.
    Open(m_ui, pDialog);
    ASSERT_EQ(m_ui.GetFocusedDialog(), pDialog);
    ASSERT_TRUE(pDialog->FocusControl(pSecond->GetHandle()));
    // Record -1 is the mouse's. The focus is on the second widget and the pointer on the first, so
    // neither reference can pass by returning the other's control.
    pDialog->GetPointerRecord(-1).m_pCurrent = pFirst;
    EXPECT_EQ(pFocused->Get(false), pSecond);
    EXPECT_EQ(pPointed->Get(false), pFirst);
    EXPECT_EQ(pFocused->m_helper.GetDialog(false), pDialog);
    // A remote's pointer is not the mouse's.
    pDialog->GetPointerRecord(-1).m_pCurrent = nullptr;
    pDialog->GetPointerRecord(0).m_pCurrent = pFirst;
    EXPECT_EQ(pPointed->Get(false), nullptr);
    // An empty handle takes the focus away from the dialog's controls; the dialog stays open, yet
    // the reference gives null.
    pDialog->FocusControl({});
    EXPECT_EQ(pFocused->Get(false), nullptr);
    m_ui.CloseAllDialogs();
}

TEST_F(gcDesiredUIReference, TheDialogReferenceTakesAWidgetInitiatorsDialog)
{
    gcUIDialog* pDialog = Named(Dialog(), "Pause");
    TestUIWidget* pWidget = Widget(*pDialog);
    Frame frame;
    frame.m_params.m_pInitiator = pWidget;
    // The array counts from 0 and the primaries from 1: index 1 is Participant2 and index 2 is
    // Participant3.
    frame.m_params.m_pParticipants[1] = pWidget;
    frame.m_params.m_pParticipants[2] = pDialog;
    EXPECT_EQ(DialogRef(gcDesiredObjectHelper::PrimaryInitiator)->Get(false), pDialog);
    // Only the initiator steps from a widget to its dialog.
    EXPECT_EQ(DialogRef(gcDesiredObjectHelper::PrimaryParticipant2)->Get(false), nullptr);
    EXPECT_EQ(DialogRef(gcDesiredObjectHelper::PrimaryParticipant3)->Get(false), pDialog);
    Owned<gcDesiredUIDialog> pOther = DialogRef(0);
    // An initiator that is neither a widget nor a dialog gives null.
    frame.m_params.m_pInitiator = pOther.get();
    EXPECT_EQ(DialogRef(gcDesiredObjectHelper::PrimaryInitiator)->Get(false), nullptr);

    EXPECT_EQ(Text(*DialogRef(gcDesiredObjectHelper::PrimaryParticipant2)), "???");
    EXPECT_EQ(Text(*DialogRef(gcDesiredObjectHelper::PrimaryHandle, pDialog)), "Pause");
    EXPECT_EQ(Text(*DialogRef(gcDesiredObjectHelper::PrimaryHandle)), "<none>");
}

TEST_F(gcDesiredUIReference, WidgetTexts)
{
    gcUIDialog* pDialog = Named(Dialog(), "Menu");
    TestUIWidget* pButton = NamedWidget(*pDialog, "Start");
    gcUIDialog* pUnnamed = Dialog();
    gcUIDialog* pGone = Dialog();
    Owned<gcDesiredUIWidget> pStale = WidgetRef(7, pGone);
    Destroy(pGone);
    Owned<gcDesiredUIWidget> pMissing = WidgetRef(7, pDialog);
    pMissing->m_helper.m_widget.m_nSubHandle = 0x30009;

    struct Case {
        gcDesiredUIWidget const* pRef;
        char const* pText;
    };
    // The index here is not the primary: refs[3] has primary 5, and refs[10] to refs[13] all have
    // primary 7 with different handles.
    Owned<gcDesiredUIWidget> const refs[] = {
        WidgetRef(0),          WidgetRef(1),          WidgetRef(2),  WidgetRef(5),
        WidgetRef(8),          WidgetRef(9),          WidgetRef(10), WidgetRef(12),
        WidgetRef(13),         WidgetRef(14),         WidgetRef(7),  WidgetRef(7, pDialog, pButton),
        WidgetRef(7, pDialog), WidgetRef(7, pUnnamed)};
    Case const cases[] = {
        {refs[0].get(), "<none>"},        {refs[1].get(), "<Initiator>"},   {refs[2].get(), "<Participant1>"},
        {refs[3].get(), "<Iterator>"},    {refs[4].get(), "<TempObject2>"}, {refs[5].get(), "<FocusedControl>"},
        {refs[6].get(), "<TempObject3>"}, {refs[7].get(), "<TempObject5>"}, {refs[8].get(), "<MouseOverControl>"},
        {refs[9].get(), "???"},           {refs[10].get(), "<none>"},       {refs[11].get(), "Menu.Start"},
        {refs[12].get(), "Menu"},         {refs[13].get(), "( Unnamed )"},  {pMissing.get(), "Menu.???"},
        {pStale.get(), "[???]"},
    };
    // No frame is running, so the texts of slot primaries come from the primary alone and never
    // from what a slot holds.
    for (Case const& c : cases)
        EXPECT_EQ(Text(*c.pRef), c.pText) << c.pText;
    // The static form has no reference to look into, so it has no text for a fixed widget; GetText
    // builds that from the dialog's and the widget's names.
    EXPECT_STREQ(gcDesiredUIWidgetHelper::GetPrimaryText(gcDesiredUIWidgetHelper::PrimaryHandle), "???");

    // The list form: a separator when asked, nothing for no widget.
    char buffer[gcExpression::s_nTextCapacity] = "A";
    // GetTextEx appends to what the buffer holds: "A" becomes "A, <Participant1>".
    EXPECT_TRUE(refs[2]->m_helper.GetTextEx(buffer, true));
    EXPECT_STREQ(buffer, "A, <Participant1>");
    // Each of these returns false and leaves the buffer as it was, without even a separator. The
    // last names a dialog but no widget: GetText gives "Menu" for it, the list form nothing.
    EXPECT_FALSE(refs[0]->m_helper.GetTextEx(buffer, true));
    EXPECT_FALSE(pMissing->m_helper.GetTextEx(buffer, true));
    EXPECT_FALSE(refs[12]->m_helper.GetTextEx(buffer, false));
    EXPECT_STREQ(buffer, "A, <Participant1>");
    // Without the separator the text follows directly on what is there, so the caller decides
    // where the commas go.
    EXPECT_TRUE(refs[11]->m_helper.GetTextEx(buffer, false));
    EXPECT_STREQ(buffer, "A, <Participant1>Menu.Start");
}

TEST_F(gcDesiredUIReference, CopiesTakeOnlyWidgetReferences)
{
    gcUIDialog* pDialog = Dialog();
    TestUIWidget* pWidget = Widget(*pDialog);
    Owned<gcDesiredUIWidget> pSource = WidgetRef(7, pDialog, pWidget);
    // Starts with another primary and no handles, so the checks below fail if any of the three
    // fields is not copied.
    Owned<gcDesiredUIWidget> pCopy = WidgetRef(3);
    pCopy->AssignCopy(pSource.get());
    EXPECT_EQ(pCopy->m_helper.m_nPrimary, 7);
    EXPECT_EQ(pCopy->m_helper.m_dialog, pSource->m_helper.m_dialog);
    EXPECT_EQ(pCopy->m_helper.m_widget, pWidget->GetHandle());
    EXPECT_EQ(pCopy->Get(false), pWidget);
    // A dialog reference is of another class, so AssignCopy must leave the target as it was: the
    // primary stays 7 and does not become 9.
    Owned<gcDesiredUIDialog> pOther = DialogRef(9, pDialog);
    pCopy->AssignCopy(pOther.get());
    EXPECT_EQ(pCopy->m_helper.m_nPrimary, 7);
}

TEST_F(gcDesiredUIReference, TheWidgetBlockHoldsTheBaseThenPrimaryDialogAndWidget)
{
    Owned<gcDesiredUIWidget> pRef = WidgetRef(13);
    // A value in the widget field while the dialog stays null shows that both are written as
    // stored, although primary 13 needs neither.
    pRef->m_helper.m_widget.m_nSubHandle = 0x50003;
    BigEndianBytes expected;
    // The base's block comes first, nested in the outer one. In the widget's block, a null dialog
    // handle is written as 0xFFFFFFFF, while the sub-handle is written as it is.
    expected.FileHeader().BlockBegin(68, 1).BlockBegin(36, 1).U32(0xFFFFFFFFu).BlockEnd();
    expected.BlockBegin(64, 1).U32(13).U32(0xFFFFFFFFu).U32(0x50003).BlockEnd().BlockEnd();
    expected.BlockBegin(84, 9).BlockEnd().FileTrailer();
    Bytes const bytes = Write(*pRef);
    EXPECT_EQ(bytes, expected.Get());

    // The widget block's version is not tested; the dialog handle is
    // cleared before it is read.
    Bytes other = bytes;
    // Byte 51 is the low byte of the widget block's big-endian version, so the version becomes 5
    // and the read still succeeds.
    other[51] = 5;
    // Starts with primary 7 and a real dialog, so the null handle after reading proves that the
    // old one was dropped and not kept.
    Owned<gcDesiredUIWidget> pBack = WidgetRef(7, Dialog());
    ASSERT_TRUE(Read(other, *pBack));
    EXPECT_EQ(pBack->m_helper.m_nPrimary, 13);
    EXPECT_EQ(pBack->m_helper.m_dialog.m_nHandle, 0u);
    EXPECT_EQ(pBack->m_helper.m_widget.m_nSubHandle, 0x50003u);

    // Another outer or base version fails, at the block's end.
    for (size_t at : {19u, 31u}) {
        // A fresh copy each time, so only one version is wrong per read: byte 19 belongs to the
        // outer block, byte 31 to the base's.
        Bytes wrong = bytes;
        wrong[at] = 2;
        EXPECT_FALSE(Read(wrong, *pBack)) << at;
    }
}

TEST_F(gcDesiredUIReference, TheDialogBlockIsTheGenericReferenceBlock)
{
    // The constant is written as 8, the same number that the widget primaries use for the second
    // temporary object; the two numberings part only after it.
    Owned<gcDesiredUIDialog> pRef = DialogRef(gcDesiredObjectHelper::PrimaryTempObject2);
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(64, 1).BlockBegin(36, 1).U32(0xFFFFFFFFu).BlockEnd();
    // Only the primary and the handle are stored, without the widget's word, and the block has
    // version 3 where the widget's has 1.
    expected.BlockBegin(60, 3).U32(8).U32(0xFFFFFFFFu).BlockEnd().BlockEnd();
    expected.BlockBegin(80, 9).BlockEnd().FileTrailer();
    Bytes const bytes = Write(*pRef);
    EXPECT_EQ(bytes, expected.Get());
    // Starts from primary 0, so the 8 found afterwards can only have come from the file.
    Owned<gcDesiredUIDialog> pBack = DialogRef(0);
    ASSERT_TRUE(Read(bytes, *pBack));
    EXPECT_EQ(pBack->m_nPrimary, gcDesiredObjectHelper::PrimaryTempObject2);
}
