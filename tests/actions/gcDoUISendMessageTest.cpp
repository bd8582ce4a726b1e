// The widget actions: their stored forms through the family checks (the
// focus action's version 2), the widget target's modes outside and inside
// a frame and its texts, the message's addressee and arguments, the focus,
// and the loop over a group's cells.
#include "actions/gcDoUISendMessage.h"

#include "core/cManager.h"
#include "script/gcStateInfo.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Send = gcDoUISendMessage;
using Focus = gcDoUISetFocus;
using ForEach = gcDoUIWidgetForEach;
using Helper = gcDesiredUIWidgetHelper;

// A body statement of the tests: records the frame's iterator, leaves the
// pass number as the frame's result and sets the frame's flags it is given
// on the pass it is given.
class IteratorProbe : public gcAction {
    C_TYPE(IteratorProbe)

public:
    explicit IteratorProbe(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const*) override {}
    // Needs a current frame, which it uses without a null check, so a TestFrame must exist when
    // the loop runs.
    float Evaluate() const override
    {
        gcEventStackData* const pData = gcEvent::GetCurStackData();
        s_seen.push_back(pData->m_pIterator);
        // The size is taken after the push, so the first pass leaves 1, the second 2 and so on.
        pData->m_fResult = static_cast<float>(s_seen.size());
        // Compared for equality, so the flags are set on that one pass. The default 0 stops
        // nothing, as the size is at least 1 here.
        if (static_cast<int>(s_seen.size()) == m_nStopAt)
            pData->m_nFlags |= m_nStopFlags;
        // Differs from the frame's result on purpose: the loop's value of 6 over six widgets shows
        // that it reads m_fResult and not what the body returns.
        return 1.0f;
    }

    // Shared by all probes and kept between tests, so the fixture's constructor clears it, and a
    // test clears it again before a further run it counts.
    static inline std::vector<cBase*> s_seen;
    int m_nStopAt = 0;
    uint32_t m_nStopFlags = 0;
};

} // namespace

C_TYPE_DEFINE(IteratorProbe, gcAction, .m_nTypeId = 1002);

TEST_F(ActionFamilyTest, WidgetActions)
{
    // Sets a slot mode and a widget handle together. The handle plays no part in this mode and
    // does not show in the texts, which name just the slot.
    auto const target = [](Helper& helper) {
        helper.m_nPrimary = Helper::PrimaryTempObject3;
        helper.m_widget.m_nSubHandle = 0x10003;
    };
    CheckFamily({
        {"gcDoUISendMessage", 0, 10, "<Initiator>.SendMessage( <none> )",
         [&](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Send&>(base);
             target(a.m_target);
             a.m_message.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_1;
             a.SetChild(1, test.Literal(3.0f, a));
             a.m_pParams.Set(gcDesiredEventParams::New(test.Pool(), &a));
             // Has no trace in the text, which shows the message and the argument 3.000 but not
             // the addressee.
             a.m_bToDialog = true;
         },
         "<TempObject3>.SendMessage( ??? , 3.000 )", 1},
        {"gcDoUISetFocus", 0, 11, "<Initiator>.SetFocus( )",
         [&](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<Focus&>(base);
             target(a.m_target);
             // The text stays "SetFocus( )" with the flag set, so a text comparison alone would
             // miss its loss.
             a.m_bOpenFirst = true;
         },
         "<TempObject3>.SetFocus( )", 0},
        {"gcDoUIWidgetForEach", 0, 11, "ForEachWidgetIn( <Initiator> )",
         [&](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<ForEach&>(base);
             target(a.m_target);
             a.SetBranch(0, static_cast<gcExpression*>(gcTestStatement::New(test.Pool(), &a)));
         },
         "ForEachWidgetIn( <TempObject3> )", 0},
    });
}

TEST_F(ActionFamilyTest, AVersion2FocusBlockReadsWithoutOpenFirst)
{
    gcActionClass const* const pEntry = FindClass("gcDoUISetFocus");
    ASSERT_NE(pEntry, nullptr);
    Owned<Focus> const pSource(static_cast<Focus*>(New(*pEntry)));
    // Set to true, the opposite of a new action's value, so that the false after the read shows
    // version 2 does not bring the flag across.
    pSource->m_bOpenFirst = true;
    Owned<Focus> const pRead(static_cast<Focus*>(New(*pEntry)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 2), *pRead));
    EXPECT_FALSE(pRead->m_bOpenFirst) << "the default of a new action";
}

namespace {

class WidgetActionTest : public DialogTest {
protected:
    WidgetActionTest() { IteratorProbe::s_seen.clear(); }
    // Runs before the destructor of DialogTest, so the dialogs leave the manager while the fixture
    // they came from still stands.
    ~WidgetActionTest() override
    {
        for (gcUIDialog* pDialog : m_registered)
            cManager::Remove(pDialog);
    }

    static cName Name(char const* pText)
    {
        cName name;
        // Passes the text as an argument to "%s" and not as the format itself, so a percent sign
        // in a name would be taken literally.
        name.Set("%s", pText);
        return name;
    }
    // A dialog registered under a GUID, so that handles name it.
    gcUIDialog* Registered(char const* pName)
    {
        gcUIDialog* const pDialog = Dialog();
        // The count of dialogs registered so far goes into the GUID: the first gets 0xD1A10000,
        // the second 0xD1A10001. It is unique because the dialog joins m_registered further down,
        // after its GUID is set.
        pDialog->SetGUID(cGUID(0xD1A10000u + static_cast<uint32_t>(m_registered.size()), 0x73));
        pDialog->SetLoadResult(true);
        EXPECT_TRUE(cManager::Add(pDialog));
        pDialog->SetName(Name(pName));
        m_registered.push_back(pDialog);
        return pDialog;
    }

    template <class T>
    Owned<T> New()
    {
        return Owned<T>(static_cast<T*>(T::New(&m_pool, nullptr)));
    }
    // The modes 0 to 13 and two outside, each naming what the frame holds
    // there (the widget in every slot), and the fixed widget.
    static std::vector<int32_t> Modes() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1}; }
    // Puts one object in every slot, so a test sees whether a mode resolves, but not which slot it
    // read.
    void FillFrame(TestFrame& frame, cBase* pObject)
    {
        frame.m_params.m_pInitiator = pObject;
        for (cBase*& pParticipant : frame.m_params.m_pParticipants)
            pParticipant = pObject;
        frame.m_data.m_pIterator = pObject;
        for (cBase*& pTemp : frame.m_data.m_pTempObjects)
            pTemp = pObject;
    }

    std::vector<gcUIDialog*> m_registered;
};

} // namespace

TEST_F(WidgetActionTest, TheWidgetTargetsModesInsideAndOutsideAFrame)
{
    gcUIDialog* const pDialog = Registered("Pause");
    TestUIWidget* const pWidget = Widget(*pDialog);
    pWidget->SetName(Name("Resume"));
    Open(m_ui, pDialog);
    Owned<Focus> const pAction = New<Focus>();
    // The dialog and widget handles serve mode 7, the one that has to resolve without a frame too.
    pAction->m_target.m_dialog = cHandleT<gcUIDialog>(pDialog);
    pAction->m_target.m_widget = pWidget->GetHandle();
    for (bool bFrame : {false, true}) {
        // The frame lasts for one turn of the outer loop; in the first turn the pointer is null
        // and the modes run outside a frame.
        Owned<TestFrame> pFrame(bFrame ? new TestFrame : nullptr);
        if (pFrame)
            FillFrame(*pFrame, pWidget);
        for (int32_t nMode : Modes()) {
            SCOPED_TRACE(testing::Message() << (bFrame ? "in a frame, mode " : "outside, mode ") << nMode);
            pAction->m_target.m_nPrimary = nMode;
            // The focused and the pointed-at controls are the layer's, not
            // the frame's: this layer is not the current one.
            bool const bSlot = bFrame && nMode >= 1 && nMode <= 12 && nMode != 7 && nMode != 9;
            // Outside a frame mode 7 alone resolves. Inside one, 1 to 6, 8 and 10 to 12 join it,
            // while 0, 9, 13, 14 and -1 still find nothing.
            bool const bResolves = nMode == 7 || bSlot;
            EXPECT_EQ(pAction->m_target.GetWidget(gcUIWidget::Type(), true), bResolves ? pWidget : nullptr);
            EXPECT_EQ(pAction->Evaluate(), bResolves ? 1.0f : 0.0f);
        }
    }
}

TEST_F(WidgetActionTest, FixedTargetTexts)
{
    gcUIDialog* const pDialog = Registered("Pause");
    TestUIWidget* const pWidget = Widget(*pDialog);
    pWidget->SetName(Name("Resume"));
    Owned<Focus> const pAction = New<Focus>();
    pAction->m_target.m_nPrimary = Helper::PrimaryHandle;
    struct Case {
        cHandle dialog;
        uint32_t nWidget;
        char const* pText;
    };
    cHandle gone;
    gone.m_nHandle = 0x7FFF0001u;
    Case const cases[] = {
        {cHandle(pDialog), pWidget->GetHandle().m_nSubHandle, "Pause.Resume.SetFocus( )"},
        {cHandle(pDialog), pWidget->GetHandle().m_nSubHandle + 0x10000u, "Pause.???.SetFocus( )"},
        {cHandle(pDialog), 0, "Pause.SetFocus( )"},
        {cHandle(), 0, "<none>.SetFocus( )"},
        {gone, 0x10001u, "[???].???.SetFocus( )"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pText);
        pAction->m_target.m_dialog.m_nHandle = c.dialog.m_nHandle;
        pAction->m_target.m_widget.m_nSubHandle = c.nWidget;
        EXPECT_EQ(ExpressionText(*pAction), c.pText);
    }
    for (int32_t nMode : {14, -1}) {
        pAction->m_target.m_nPrimary = nMode;
        EXPECT_EQ(ExpressionText(*pAction), "???.SetFocus( )");
    }
}

TEST_F(WidgetActionTest, AGroupsWidgetsRunTheBodyRowsFirstEachCellsRingInOrder)
{
    gcUIDialog* const pDialog = Dialog();
    gcUIWidgetGroup& group = pDialog->GetRootGroup();
    group.SetDimensions(2, 3);
    std::vector<cBase*> expected;
    // Widgets per cell, six in all. Cell 1 is empty and must be passed over; cell 2 holds two, so
    // its ring has to be walked.
    int const counts[] = {1, 0, 2, 1, 1, 1};
    for (int nCell = 0; nCell < 6; ++nCell)
        for (int i = 0; i < counts[nCell]; ++i) {
            auto* const pWidget = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, &group));
            pWidget->InsertIntoDialog(pDialog);
            group.InsertInDrawOrder(nCell, pWidget, nullptr);
            expected.push_back(pWidget);
        }
    TestFrame frame;
    frame.m_data.m_pTempObjects[0] = &group;
    // A value that is none of the widgets, so the check after the loop can tell a restored
    // iterator from one left at the last pass.
    frame.m_data.m_pIterator = pDialog;
    Owned<ForEach> const pAction = New<ForEach>();
    pAction->m_target.m_nPrimary = Helper::PrimaryTempObject1;
    auto* const pProbe = static_cast<IteratorProbe*>(IteratorProbe::New(&m_pool, pAction.get()));
    pAction->SetBranch(0, pProbe);

    EXPECT_EQ(pAction->Evaluate(), 6.0f) << "the last pass's result";
    EXPECT_EQ(IteratorProbe::s_seen, expected);
    EXPECT_EQ(frame.m_data.m_pIterator, pDialog) << "the iterator put back";

    struct Case {
        uint32_t nFlags;
        uint32_t nAfter;
    };
    // A break ends the loop and is consumed; a return ends it and stays.
    for (Case const c :
         {Case{gcEventStackData::s_nBreak, 0}, Case{gcEventStackData::s_nReturn, gcEventStackData::s_nReturn}}) {
        SCOPED_TRACE(c.nFlags);
        // Must be emptied for each case: the probe counts passes by the size of this vector, and
        // with the earlier six entries still there it would not meet 3.
        IteratorProbe::s_seen.clear();
        frame.m_data.m_nFlags = 0;
        // The third pass is the second widget of cell 2, so stopping there leaves cells 3 to 5
        // unvisited and gives 3 as the last result.
        pProbe->m_nStopAt = 3;
        pProbe->m_nStopFlags = c.nFlags;
        EXPECT_EQ(pAction->Evaluate(), 3.0f);
        EXPECT_EQ(IteratorProbe::s_seen.size(), 3u);
        EXPECT_EQ(frame.m_data.m_nFlags, c.nAfter);
    }

    // A plain control is no group: no pass.
    IteratorProbe::s_seen.clear();
    // Pointed at a widget that is not a group, the loop has no cells to go through and gives 0.
    frame.m_data.m_pTempObjects[0] = expected[0];
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    EXPECT_TRUE(IteratorProbe::s_seen.empty());
    // Taken out of the action before it is deleted, so the action is not left with a pointer to a
    // destroyed body.
    pAction->SetBranch(0, nullptr);
    delete pProbe;
}

TEST_F(WidgetActionTest, AMessageGoesToTheWidgetOrItsDialogWithTheDialogsObjects)
{
    constexpr int kMessage = 20;
    gcUIDialog* const pDialog = Dialog();
    TestUIWidget* const pWidget = Widget(*pDialog);
    gcUIDialog* const pObject1 = Registered("Object");
    // The two handlers return different values, 4 for the dialog and 5 for the widget, so the
    // action's result tells which of them got the message.
    Handler(*pDialog, kMessage, "dialog", 4.0f);
    Handler(*pWidget, kMessage, "widget", 5.0f);
    Owned<Send> const pAction = New<Send>();
    pAction->m_message.m_source.m_key = gcStateInfo::GetSystemMessage(kMessage);
    auto* const pArgument = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, pAction.get()));
    pArgument->m_fValue = 8.0f;
    pAction->SetChild(2, pArgument);

    TestFrame frame;
    // Participants are numbered from 1 in the modes and from 0 in the array: index 1 is
    // PrimaryParticipant2.
    frame.m_params.m_pParticipants[1] = pDialog;
    pAction->m_target.m_nPrimary = Helper::PrimaryParticipant2;
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "a dialog that is not open";
    EXPECT_TRUE(Ran().empty());

    // Opened with a first object and no second one, which is what the participant checks below
    // tell apart.
    m_ui.OpenDialog(pDialog, nullptr, cHandle(pObject1), cHandle(), 0.0f, 0.0f, 0.0f);
    // Discards what the opening itself may have recorded, so the next comparison sees the message
    // alone.
    Ran();
    // A reference naming a dialog sends to it, the dialog as Initiator.
    EXPECT_EQ(pAction->Evaluate(), 4.0f);
    ASSERT_EQ(TestUIAction::s_params.size(), 1u);
    EXPECT_EQ(TestUIAction::s_params[0].m_pInitiator, pDialog);
    EXPECT_EQ(TestUIAction::s_params[0].m_pParticipants[0], pObject1);
    EXPECT_EQ(TestUIAction::s_params[0].m_pParticipants[1], pDialog) << "no second object: the running one stays";
    EXPECT_EQ(Ran(), (std::vector<std::string>{"dialog"}));

    // A widget, unless the message is for its dialog.
    frame.m_params.m_pParticipants[1] = pWidget;
    EXPECT_EQ(pAction->Evaluate(), 5.0f);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"widget"}));
    // The target is still the widget, but the message now goes to the dialog it sits in, and the
    // result changes from 5 to 4.
    pAction->m_bToDialog = true;
    EXPECT_EQ(pAction->Evaluate(), 4.0f);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"dialog"}));
    // Four sends were tried and three delivered. The one to the closed dialog did not evaluate its
    // argument.
    EXPECT_EQ(pArgument->m_nEvaluations, 3);
}
