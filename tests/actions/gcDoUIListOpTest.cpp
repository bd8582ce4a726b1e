// The control operations and fading: their stored forms through the family
// checks (the effect's version 2, the fade's version 3), the edit-box
// operations, the list operations on a number source (the refill, removals
// of items the source does not hold, the selection of a disabled list), the
// draw-order moves and the fades (the material first, a fader forgetting an
// OnCompleted whose pool goes).
#include "actions/gcDoUIListOp.h"

#include "camera/gcViewport.h"
#include "render/eStandardSpriteMtl.h"
#include "script/values/gcGenericSubscriber.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/TestListSource.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIEditBox.h"
#include "ui/gcUIWidgetList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EditBoxOp = gcDoUIEditBoxOp;
using ListOp = gcDoUIListOp;
using Effect = gcDoUIEffect;
using Fade = gcDoUIFade;
using Helper = gcDesiredUIWidgetHelper;

// A source that scripts may change and that, as the core's does, lowers
// its count for any item it is told of.
class ModifiableSource : public TestListSource {
    C_TYPE(ModifiableSource)

public:
    explicit ModifiableSource(cBase* pOwner) : TestListSource(pOwner) {}
    // Tells the list operations that scripts may change this source. The plain TestListSource
    // gives a clear no effect and keeps its 3 items in
    // ASelectionForcesTheListEnabledForItsCallOnly, so the removals below need this override to
    // reach the source.
    bool IsModifiable() const override { return true; }
    // Its items arrive once, as a real source's do.
    void Attach() override
    {
        // Once attached, a further call does nothing, so it leaves m_nCount as a removal left it.
        if (!m_bAttached)
            TestListSource::Attach();
    }
};

} // namespace

C_TYPE_DEFINE(ModifiableSource, TestListSource, .m_nTypeId = 1003);

TEST_F(ActionFamilyTest, ControlOperations)
{
    CheckFamily({
        {"gcDoUIEditBoxOp", 0, 11, "<Initiator>.?\?\?(  )",
         [](cBase& base, ActionFamilyTest& test) {
             // The downcast is unchecked: the class named in the row must be the one cast to here.
             // The other rows rely on the same pairing.
             auto& a = static_cast<EditBoxOp&>(base);
             a.m_target.m_nPrimary = Helper::PrimaryIterator;
             a.m_nOperation = EditBoxOp::OperationInsert;
             // The number 4 is set beside the text, yet the filled row's text shows the string
             // operand alone: an insertion prints no number.
             a.m_pText.Set(gcTestStringLValue::New(test.Pool(), &a));
             a.m_number.Set(test.Literal(4.0f, a));
         },
         "<Iterator>.?\?\?( text )", 1},
        {"gcDoUIListOp", 0, 11, "<Initiator>.?\?\?( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<ListOp&>(base);
             a.m_target.m_nPrimary = Helper::PrimaryFocusedControl;
             // A set number prints with three decimals, 2 as 2.000, where the fresh action without
             // a number prints a bare 0.
             a.m_number.Set(test.Literal(2.0f, a));
             a.m_nOperation = ListOp::OperationFill;
         },
         "<FocusedControl>.?\?\?( 2.000 )", 1},
        {"gcDoUIEffect", 0, 11, "<Initiator>.Effect( ??? )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<Effect&>(base);
             a.m_target.m_nPrimary = Helper::PrimaryMouseOverControl;
             a.m_nOperation = Effect::OperationToEnd;
             // Effect 2 does not show in the filled text, since a move to the end prints empty
             // brackets. The default operation is the one whose text has a place for the effect.
             a.m_nEffect = 2;
         },
         "<MouseOverControl>.?\?\?( )", 0},
    });
}

TEST_F(ActionFamilyTest, AVersion2EffectBlockPlaysItsEffect)
{
    gcActionClass const* const pEntry = FindClass("gcDoUIEffect");
    ASSERT_NE(pEntry, nullptr);
    Owned<Effect> const pSource(static_cast<Effect*>(New(*pEntry)));
    // ToStart is chosen because it differs from the Play expected after the read. A version 2
    // round trip keeps the effect number, 3, but not the operation, which comes back as Play.
    pSource->m_nOperation = Effect::OperationToStart;
    pSource->m_nEffect = 3;
    Owned<Effect> const pRead(static_cast<Effect*>(New(*pEntry)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 2), *pRead));
    EXPECT_EQ(pRead->m_nEffect, 3);
    EXPECT_EQ(pRead->m_nOperation, Effect::OperationPlay);
}

// The fade embeds an event, whose GUID is its own in every new action, so
// two new fades never write alike: its stored form is checked here, a round
// trip of each version, and the copy, which writes what its source writes.
TEST_F(ActionFamilyTest, TheFadeReadsVersions3And4)
{
    gcActionClass const* const pEntry = FindClass("gcDoUIFade");
    ASSERT_NE(pEntry, nullptr);
    Owned<Fade> const pFilled(static_cast<Fade*>(New(*pEntry)));
    EXPECT_EQ(Text(*pFilled), "FadeIn?\?\?( <none> )");
    EXPECT_EQ(pFilled->GetExprFlags(), 10u);
    pFilled->m_nFader = Fade::FaderBand;
    // Assigned rather than or-ed in, so the default s_nFullscreen and s_nFadeIn are both cleared.
    // That is why the text turns from FadeIn to FadeOut below, and why the refused reads can tell
    // default flags from these.
    pFilled->m_nFlags = Fade::s_nRestart;
    pFilled->m_camera.m_nMode = gcDesiredCamera::ModeMain;
    pFilled->m_pObject.Set(gcDesiredUIDialog::New(Pool(), pFilled.get()));
    pFilled->SetChild(0, Literal(3.0f, *pFilled));
    for (unsigned int nVersion : {3u, 4u}) {
        SCOPED_TRACE(nVersion);
        std::vector<uint8_t> const bytes = WrittenAt(*pEntry, *pFilled, nVersion);
        Owned<Fade> const pRead(static_cast<Fade*>(New(*pEntry)));
        ASSERT_TRUE(ReadBytes(bytes, *pRead));
        // A fresh fade starts with another event GUID, so equal bytes also show that the read
        // replaced that GUID with the stored one.
        EXPECT_EQ(WrittenAt(*pEntry, *pRead, nVersion), bytes);
        EXPECT_EQ(Text(*pRead), "FadeOut?\?\?( <none>, 3.000 )");
    }
    // The versions just outside the accepted pair, one on either side. A refused read has to leave
    // the new action as it was: its flags are still the defaults, not the s_nRestart of the action
    // written.
    for (unsigned int nVersion : {2u, 5u}) {
        Owned<Fade> const pRefused(static_cast<Fade*>(New(*pEntry)));
        EXPECT_FALSE(ReadBytes(WrittenAt(*pEntry, *pFilled, nVersion), *pRefused));
        EXPECT_EQ(pRefused->m_nFlags, Fade::s_nFullscreen | Fade::s_nFadeIn);
    }
    // The copy: every field, the children its own.
    Owned<Fade> const pCopy(static_cast<Fade*>(New(*pEntry)));
    pCopy->AssignCopy(pFilled.get());
    EXPECT_EQ(Text(*pCopy), Text(*pFilled));
    EXPECT_EQ(Written(*pCopy), Written(*pFilled));
    // Checked before the comparison, because a missing child would differ from the source's child
    // as well and let that check pass.
    EXPECT_NE(pCopy->GetChild(0), nullptr);
    // Compares addresses, since a child shared with the source would satisfy both the text and the
    // byte comparison above.
    EXPECT_NE(pCopy->GetChild(0), pFilled->GetChild(0));
}

TEST_F(ActionFamilyTest, AVersion3FadeBlockHasNoSize)
{
    gcActionClass const* const pEntry = FindClass("gcDoUIFade");
    ASSERT_NE(pEntry, nullptr);
    Owned<Fade> const pSource(static_cast<Fade*>(New(*pEntry)));
    pSource->m_size.Set(Literal(0.25f, *pSource));
    pSource->m_duration.Set(Literal(2.0f, *pSource));
    Owned<Fade> const pRead(static_cast<Fade*>(New(*pEntry)));
    // The source has a size of 0.25 and a duration of 2. At version 3 the size is dropped and the
    // duration still arrives, so the reader must not take one operand for the other.
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 3), *pRead));
    EXPECT_EQ(pRead->m_size.Get(), nullptr);
    EXPECT_NE(pRead->m_duration.Get(), nullptr);
    EXPECT_STREQ(pRead->m_onCompleted.GetEventName(), "OnCompleted");
}

namespace {

class ControlOperationTest : public DialogTest {
protected:
    // A 3 x 1 list in an open dialog, with source pSource.
    gcUIWidgetList* List(cListSubscriber* pSource)
    {
        gcUIDialog* const pDialog = Dialog();
        gcUIWidgetGroup& root = pDialog->GetRootGroup();
        root.SetDimensions(1, 1);
        auto* const pList = static_cast<gcUIWidgetList*>(gcUIWidgetList::New(&m_pool, &root));
        pList->InsertIntoDialog(pDialog);
        root.InsertInDrawOrder(0, pList, nullptr);
        pList->SetDimensions(3, 1);
        for (int i = 0; i < 3; ++i) {
            auto* const pCell = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, pList));
            pCell->InsertIntoDialog(pDialog);
            pList->InsertInDrawOrder(i, pCell, nullptr);
        }
        // The cells were put in by hand, so the filled flag is set by hand too, provided
        // ValidateCells accepts them. The assignment replaces whatever list flags were there.
        pList->m_nListFlags = pList->ValidateCells() ? gcUIWidgetList::s_nCellsFilled : 0;
        // Matches the three cells made above.
        pSource->SetNumVisible(3);
        pList->SetSource(pSource);
        Open(m_ui, pDialog);
        // Slot 0 is what PrimaryTempObject1 names, so this line is what lets Run find the list.
        // Tests that call Run must call List first.
        m_frame.m_data.m_pTempObjects[0] = pList;
        return pList;
    }
    // Makes a source with room for nSlots numbers but no items yet: the slots are capacity, while
    // m_nCount says how many of them are in use.
    gcGenericSubscriber* Numbers(int nSlots)
    {
        auto* const pSource = static_cast<gcGenericSubscriber*>(gcGenericSubscriber::New(&m_pool, nullptr));
        // EXPECT rather than ASSERT, because a fatal assertion can stand only in a function that
        // returns void.
        EXPECT_TRUE(pSource->m_values.SetSize(nSlots, 0.0f));
        return pSource;
    }
    // Runs the operation with the number on the list of temporary object 1.
    float Run(int32_t nOperation, float fNumber)
    {
        // A new action for each call, so no operand or mode carries over from one operation to the
        // next. What lasts between calls is the list and its source.
        Owned<ListOp> const pAction(static_cast<ListOp*>(ListOp::New(&m_pool, nullptr)));
        pAction->m_target.m_nPrimary = Helper::PrimaryTempObject1;
        pAction->m_nOperation = nOperation;
        auto* const pNumber = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, pAction.get()));
        pNumber->m_fValue = fNumber;
        pAction->m_number.Set(pNumber);
        // The operations run through here give 0 whether or not they changed something, so the
        // tests judge the outcome by the source.
        return pAction->Evaluate();
    }
    static std::vector<float> Values(gcGenericSubscriber const& source)
    {
        std::vector<float> values;
        // Stops at m_nCount, not at the array's size: after five additions to eight slots, the
        // three spare zeros stay out of the result.
        for (int i = 0; i < source.m_nCount; ++i)
            values.push_back(source.m_values[i]);
        return values;
    }

    // As a member it stays in place for the whole test, so the actions resolve their targets
    // against its slots.
    TestFrame m_frame;
};

} // namespace

TEST_F(ControlOperationTest, ARefillReplacesTheItemsOnlyWhenTheCountDiffers)
{
    gcGenericSubscriber* const pSource = Numbers(8);
    List(pSource);
    for (float f : {10.0f, 11.0f, 12.0f, 13.0f, 14.0f})
        EXPECT_EQ(Run(ListOp::OperationAdd, f), 0.0f);
    EXPECT_EQ(Values(*pSource), (std::vector<float>{10, 11, 12, 13, 14}));
    // Five items against the 3 asked for: the counts differ, so the old items go and the numbers
    // from 0 up take their place.
    EXPECT_EQ(Run(ListOp::OperationFill, 3.0f), 0.0f);
    EXPECT_EQ(Values(*pSource), (std::vector<float>{0, 1, 2}));
    // Removing 1 and adding 7 turns 0, 1, 2 into 0, 2, 7: three items again, but not those a
    // refill would write. A second refill that replaced them would show as 0, 1, 2.
    Run(ListOp::OperationRemoveValue, 1.0f);
    Run(ListOp::OperationAdd, 7.0f);
    Run(ListOp::OperationFill, 3.0f);
    EXPECT_EQ(Values(*pSource), (std::vector<float>{0, 2, 7})) << "three items already: kept";
    Run(ListOp::OperationClear, 0.0f);
    EXPECT_TRUE(Values(*pSource).empty());
}

TEST_F(ControlOperationTest, RemovalsOfItemsTheSourceDoesNotHoldLeaveTheCount)
{
    auto* const pSource = static_cast<ModifiableSource*>(ModifiableSource::New(&m_pool, nullptr));
    // Set before List, which leaves the source attached with its count taken from this.
    pSource->m_nItems = 3;
    List(pSource);
    ASSERT_EQ(pSource->m_nCount, 3);
    struct Case {
        int32_t nOperation;
        float fNumber;
        // The count expected after the case. The cases share one source, so the removal that
        // succeeds comes last; placed earlier, it would lower the count for those after it.
        int nCount;
    };
    // Items of the test source are i + 1: value 2 is item 1.
    for (Case const c : {Case{ListOp::OperationRemoveAt, 3.0f, 3}, Case{ListOp::OperationRemoveAt, -1.0f, 3},
                         Case{ListOp::OperationRemoveValue, 9.0f, 3}, Case{ListOp::OperationRemoveAt, 0.0f, 2}}) {
        SCOPED_TRACE(testing::Message() << c.nOperation << " " << c.fNumber);
        EXPECT_EQ(Run(c.nOperation, c.fNumber), 0.0f);
        // The source lowers its count for whatever it is told of, so an unchanged 3 shows that the
        // operation checked first and did not tell it. With indexes 0 to 2 and values 1 to 3,
        // index 3, index -1 and value 9 all miss; index 0 hits and leaves 2.
        EXPECT_EQ(pSource->m_nCount, c.nCount);
    }
}

TEST_F(ControlOperationTest, ASelectionForcesTheListEnabledForItsCallOnly)
{
    auto* const pSource = static_cast<TestListSource*>(TestListSource::New(&m_pool, nullptr));
    pSource->m_nItems = 3;
    gcUIWidgetList* const pList = List(pSource);
    // Cleared after List has opened the dialog, so that the list is disabled when the selection
    // runs.
    pList->m_nFlags &= ~gcUIWidget::s_nEffectivelyEnabled;
    EXPECT_EQ(Run(ListOp::OperationSelect, 2.0f), 0.0f);
    EXPECT_EQ(pSource->m_nSelected, 2);
    // The selection above went through although the flag was clear, and the flag is clear again
    // now: an operation that forces it must put it back.
    EXPECT_FALSE(pList->m_nFlags & gcUIWidget::s_nEffectivelyEnabled);
    // The test source may not be changed by scripts.
    EXPECT_EQ(Run(ListOp::OperationClear, 0.0f), 0.0f);
    EXPECT_EQ(pSource->m_nCount, 3);
}

TEST_F(ControlOperationTest, DrawOrderMovesToTheEnds)
{
    gcUIDialog* const pDialog = Dialog();
    gcUIWidgetGroup& root = pDialog->GetRootGroup();
    root.SetDimensions(1, 1);
    std::vector<gcUIWidget*> widgets;
    for (int i = 0; i < 3; ++i) {
        auto* const pWidget = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, &root));
        pWidget->InsertIntoDialog(pDialog);
        // With null as the third argument the widgets line up in order of creation, so the ring
        // starts as 0, 1, 2.
        root.InsertInDrawOrder(0, pWidget, nullptr);
        widgets.push_back(pWidget);
    }
    Owned<Effect> const pAction(static_cast<Effect*>(Effect::New(&m_pool, nullptr)));
    pAction->m_target.m_nPrimary = Helper::PrimaryTempObject1;
    // Temporary object 1 is still empty here, and an action without a target gives 0. The moves
    // further down give 1.
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no widget";
    m_frame.m_data.m_pTempObjects[0] = widgets[0];
    // Reads the cell's draw order into a vector, which can be compared with the expected one. An
    // empty cell gives an empty vector.
    auto const order = [&] {
        std::vector<gcUIWidget*> ring;
        gcUIWidget* const pFirst = root.GetCellWidget(gcUICell(0, 0));
        for (gcUIWidget* p = pFirst; p;) {
            ring.push_back(p);
            // The widgets form a ring: the last one's next is the first. The walk therefore ends
            // on meeting pFirst again; waiting for a null would go round forever.
            p = p->GetNextZWidget() == pFirst ? nullptr : p->GetNextZWidget();
        }
        return ring;
    };
    pAction->m_nOperation = Effect::OperationToEnd;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    // Widget 0 leaves the front and goes behind 2, so 0, 1, 2 becomes 1, 2, 0. The move to the
    // start then undoes this.
    EXPECT_EQ(order(), (std::vector<gcUIWidget*>{widgets[1], widgets[2], widgets[0]}));
    pAction->m_nOperation = Effect::OperationToStart;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(order(), widgets);
}

TEST_F(ControlOperationTest, EditBoxOperationsOnTheTextAndTheCursor)
{
    auto* const pBox = static_cast<gcUIEditBox*>(gcUIEditBox::New(&m_pool, nullptr));
    m_frame.m_data.m_pTempObjects[0] = pBox;
    Owned<EditBoxOp> const pAction(static_cast<EditBoxOp*>(EditBoxOp::New(&m_pool, nullptr)));
    pAction->m_target.m_nPrimary = Helper::PrimaryTempObject1;
    // Made now but handed to the action only after the first Evaluate, which checks an append that
    // has no text.
    auto* const pText = static_cast<gcTestStringLValue*>(gcTestStringLValue::New(&m_pool, pAction.get()));
    pText->m_text = u"ab";
    auto* const pNumber = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, pAction.get()));
    pAction->m_number.Set(pNumber);
    // Builds the string up to the first zero character, so it may be called only once the box has
    // its zero-filled buffer.
    auto const text = [&] { return std::u16string(pBox->m_text.GetData()); };

    pAction->m_nOperation = EditBoxOp::OperationAppend;
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no text";
    pAction->m_pText.Set(pText);
    EXPECT_EQ(pAction->Evaluate(), 1.0f) << "no buffer: nothing, found all the same";
    // Sixteen zeroed characters hold the longest text below, the six of "ababab", with its
    // terminator.
    ASSERT_TRUE(pBox->m_text.SetSize(16, u'\0'));
    // The cases run on one box, and each starts from the text and cursor the one before it left,
    // so their order matters.
    struct Case {
        int32_t nOperation;
        float fNumber;
        char16_t const* pText;
        // The cursor expected afterwards. From "abab", 2.9 sets it to 2; inserting "ab" there
        // gives "ababab" and 4; -1.5 counts as -1 and gives 3. Delete takes the b at 3, leaving
        // "abaab"; backspace takes the a at 2, leaving "abab" and 2; 99 stops at the end, 4.
        int nCursor;
    };
    // The cursor starts at 0; an insertion at or before it moves it along,
    // positions are truncated and clamped.
    for (Case const c :
         {Case{EditBoxOp::OperationBackspace, 0, u"", 0}, Case{EditBoxOp::OperationAppend, 0, u"ab", 2},
          Case{EditBoxOp::OperationAppend, 0, u"abab", 4}, Case{EditBoxOp::OperationSetCursor, 2.9f, u"abab", 2},
          Case{EditBoxOp::OperationInsert, 0, u"ababab", 4}, Case{EditBoxOp::OperationMoveCursor, -1.5f, u"ababab", 3},
          Case{EditBoxOp::OperationDelete, 0, u"abaab", 3}, Case{EditBoxOp::OperationBackspace, 0, u"abab", 2},
          Case{EditBoxOp::OperationSetCursor, 99.0f, u"abab", 4}, Case{9, 0, u"abab", 4}}) {
        SCOPED_TRACE(testing::Message() << c.nOperation << " " << c.fNumber);
        pAction->m_nOperation = c.nOperation;
        pNumber->m_fValue = c.fNumber;
        // The result says that an edit box was found, not that it changed: the backspace at the
        // start and the unknown operation 9 give 1 too.
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
        EXPECT_EQ(text(), c.pText);
        EXPECT_EQ(pBox->GetCursorPos(), c.nCursor);
    }
    // A list is not an edit box.
    m_frame.m_data.m_pTempObjects[0] = gcUIWidgetList::New(&m_pool, nullptr);
    // The action still holds operation 9, which gave 1 on the edit box, so the 0 comes from the
    // target's type alone.
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    // The list and the box were made without an owner and put in no dialog, so the test deletes
    // both itself.
    delete m_frame.m_data.m_pTempObjects[0];
    delete pBox;
}

namespace {

class FadeTest : public ControlOperationTest {
protected:
    void SetUp() override
    {
        m_pMaterial = static_cast<eStandardSpriteMtl*>(eStandardSpriteMtl::New(&m_pool, nullptr));
        m_pMaterial->SetGUID(cGUID(0x5A68F0ADu, 1));
        m_pMaterial->SetLoadResult(true);
        // The fades refer to the material through a handle, so it has to be registered before Make
        // hands that handle out.
        ASSERT_TRUE(cManager::Add(m_pMaterial));
        // The full-screen layer is static and outlasts a test. Resetting it here and in TearDown
        // keeps one test's fade from showing up in the next.
        gcUI::s_fullscreenUI.Reset();
    }
    void TearDown() override
    {
        cManager::Remove(m_pMaterial);
        gcUI::s_fullscreenUI.Reset();
    }
    // The pool is the caller's choice because the last test needs a fade in a pool that goes away.
    // The material is filled in, as a fade without one does not start.
    Owned<Fade> Make(cMemPool* pPool)
    {
        Owned<Fade> pAction(static_cast<Fade*>(Fade::New(pPool, nullptr)));
        pAction->m_material = cHandleT<eMaterial>(m_pMaterial);
        return pAction;
    }
    // The owner comes first here, the reverse of the family fixture's Literal. The literal is
    // taken from m_pool even when its owner lives in another pool.
    gcTestLiteral* Literal(cBase& owner, float fValue)
    {
        auto* const pLiteral = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &owner));
        pLiteral->m_fValue = fValue;
        return pLiteral;
    }
    static std::string Text(gcExpression const& expression) { return ExpressionText(expression); }

    eStandardSpriteMtl* m_pMaterial = nullptr;
};

} // namespace

TEST_F(FadeTest, ADefaultFadeNeedsItsMaterialAndFadesTheFullScreenLayerIn)
{
    Owned<Fade> const pAction = Make(&m_pool);
    gcUIFader const& fader = gcUI::s_fullscreenUI.GetScreenFader();
    pAction->m_material = cHandleT<eMaterial>();
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    EXPECT_FALSE(fader.IsActive());
    // A handle of an object that is not a material counts as none.
    auto* const pOther = Dialog();
    pOther->SetGUID(cGUID(0x5A68F0ADu, 2));
    ASSERT_TRUE(cManager::Add(pOther));
    // Assigns through the untyped base, which lets a dialog's handle into a field meant for
    // materials. The action has to look at the object's type when it runs.
    static_cast<cHandle&>(pAction->m_material) = cHandle(pOther);
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    cManager::Remove(pOther);
    pAction->m_material = cHandleT<eMaterial>(m_pMaterial);
    // The material is valid again, so the 0 that follows comes from the fader number.
    pAction->m_nFader = 2;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    pAction->m_nFader = Fade::FaderScreen;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_TRUE(fader.IsActive());
    // Rising because the default flags, which this action still has, include s_nFadeIn.
    EXPECT_TRUE(fader.GetFlags() & gcUIFader::s_nRising);
    EXPECT_EQ(fader.GetMaterial().Get(), m_pMaterial);
    EXPECT_FALSE(gcUI::s_fullscreenUI.GetLetterboxFader().IsActive());
    // The material was given no name, and it prints as "( Unnamed )" inside the action's own
    // brackets.
    EXPECT_EQ(Text(*pAction), "FadeIn?\?\?( ( Unnamed ) )");
}

TEST_F(FadeTest, AFaderForgetsTheOnCompletedOfAnActionWhosePoolGoes)
{
    cDynamicMemPool mapPool{"FadeMap", 64 * 1024, 0};
    Owned<Fade> pAction = Make(&mapPool);
    React(pAction->m_onCompleted, "completed");
    pAction->m_duration.Set(Literal(*pAction, 1.0f));
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    gcUIFader& fader = gcUI::s_fullscreenUI.GetScreenFader();
    // The fader holds the address of the event inside the action, not a copy, so it must let go
    // before the action's memory does.
    ASSERT_EQ(fader.GetEndEvent(), &pAction->m_onCompleted);
    // Comes before the action is destroyed: the announcement that mapPool goes is what makes the
    // fader drop its pointer.
    gcViewport::OnMemPoolResetAll(&mapPool, 0);
    EXPECT_EQ(fader.GetEndEvent(), nullptr);
    pAction.reset();
    // Empties the record, so that the check after the update sees just what the update ran.
    Ran();
    fader.Update(1200);
    EXPECT_EQ(Ran(), std::vector<std::string>{});
}
