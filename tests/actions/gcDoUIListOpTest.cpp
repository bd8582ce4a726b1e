// The control operations: their stored forms through the family checks
// (the effect's version 2), the list operations on a number source (the
// refill, removals of items the source does not hold, the selection of a
// disabled list) and the draw-order moves.
#include "actions/gcDoUIListOp.h"

#include "script/values/gcGenericSubscriber.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/TestListSource.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ListOp = gcDoUIListOp;
using Effect = gcDoUIEffect;
using Helper = gcDesiredUIWidgetHelper;

// A source that scripts may change and that, as the core's does, lowers
// its count for any item it is told of.
class ModifiableSource : public TestListSource {
    C_TYPE(ModifiableSource)

public:
    explicit ModifiableSource(cBase* pOwner) : TestListSource(pOwner) {}
    bool IsModifiable() const override { return true; }
    // Its items arrive once, as a real source's do.
    void Attach() override
    {
        if (!m_bAttached)
            TestListSource::Attach();
    }
};

} // namespace

C_TYPE_DEFINE(ModifiableSource, TestListSource, .m_nTypeId = 1003);

TEST_F(ActionFamilyTest, ControlOperations)
{
    CheckFamily({
        {"gcDoUIListOp", 0, 11, "<Initiator>.?\?\?( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<ListOp&>(base);
             a.m_target.m_nPrimary = Helper::PrimaryFocusedControl;
             a.m_number.Set(test.Literal(2.0f, a));
             a.m_nOperation = ListOp::OperationFill;
         },
         "<FocusedControl>.?\?\?( 2.000 )", 1},
        {"gcDoUIEffect", 0, 11, "<Initiator>.Effect( ??? )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<Effect&>(base);
             a.m_target.m_nPrimary = Helper::PrimaryMouseOverControl;
             a.m_nOperation = Effect::OperationToEnd;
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
    pSource->m_nOperation = Effect::OperationToStart;
    pSource->m_nEffect = 3;
    Owned<Effect> const pRead(static_cast<Effect*>(New(*pEntry)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 2), *pRead));
    EXPECT_EQ(pRead->m_nEffect, 3);
    EXPECT_EQ(pRead->m_nOperation, Effect::OperationPlay);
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
        pList->m_nListFlags = pList->ValidateCells() ? gcUIWidgetList::s_nCellsFilled : 0;
        pSource->SetNumVisible(3);
        pList->SetSource(pSource);
        Open(m_ui, pDialog);
        m_frame.m_data.m_pTempObjects[0] = pList;
        return pList;
    }
    gcGenericSubscriber* Numbers(int nSlots)
    {
        auto* const pSource = static_cast<gcGenericSubscriber*>(gcGenericSubscriber::New(&m_pool, nullptr));
        EXPECT_TRUE(pSource->m_values.SetSize(nSlots, 0.0f));
        return pSource;
    }
    // Runs the operation with the number on the list of temporary object 1.
    float Run(int32_t nOperation, float fNumber)
    {
        Owned<ListOp> const pAction(static_cast<ListOp*>(ListOp::New(&m_pool, nullptr)));
        pAction->m_target.m_nPrimary = Helper::PrimaryTempObject1;
        pAction->m_nOperation = nOperation;
        auto* const pNumber = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, pAction.get()));
        pNumber->m_fValue = fNumber;
        pAction->m_number.Set(pNumber);
        return pAction->Evaluate();
    }
    static std::vector<float> Values(gcGenericSubscriber const& source)
    {
        std::vector<float> values;
        for (int i = 0; i < source.m_nCount; ++i)
            values.push_back(source.m_values[i]);
        return values;
    }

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
    EXPECT_EQ(Run(ListOp::OperationFill, 3.0f), 0.0f);
    EXPECT_EQ(Values(*pSource), (std::vector<float>{0, 1, 2}));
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
    pSource->m_nItems = 3;
    List(pSource);
    ASSERT_EQ(pSource->m_nCount, 3);
    struct Case {
        int32_t nOperation;
        float fNumber;
        int nCount;
    };
    // Items of the test source are i + 1: value 2 is item 1.
    for (Case const c : {Case{ListOp::OperationRemoveAt, 3.0f, 3}, Case{ListOp::OperationRemoveAt, -1.0f, 3},
                         Case{ListOp::OperationRemoveValue, 9.0f, 3}, Case{ListOp::OperationRemoveAt, 0.0f, 2}}) {
        SCOPED_TRACE(testing::Message() << c.nOperation << " " << c.fNumber);
        EXPECT_EQ(Run(c.nOperation, c.fNumber), 0.0f);
        EXPECT_EQ(pSource->m_nCount, c.nCount);
    }
}

TEST_F(ControlOperationTest, ASelectionForcesTheListEnabledForItsCallOnly)
{
    auto* const pSource = static_cast<TestListSource*>(TestListSource::New(&m_pool, nullptr));
    pSource->m_nItems = 3;
    gcUIWidgetList* const pList = List(pSource);
    pList->m_nFlags &= ~gcUIWidget::s_nEffectivelyEnabled;
    EXPECT_EQ(Run(ListOp::OperationSelect, 2.0f), 0.0f);
    EXPECT_EQ(pSource->m_nSelected, 2);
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
        root.InsertInDrawOrder(0, pWidget, nullptr);
        widgets.push_back(pWidget);
    }
    Owned<Effect> const pAction(static_cast<Effect*>(Effect::New(&m_pool, nullptr)));
    pAction->m_target.m_nPrimary = Helper::PrimaryTempObject1;
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no widget";
    m_frame.m_data.m_pTempObjects[0] = widgets[0];
    auto const order = [&] {
        std::vector<gcUIWidget*> ring;
        gcUIWidget* const pFirst = root.GetCellWidget(gcUICell(0, 0));
        for (gcUIWidget* p = pFirst; p;) {
            ring.push_back(p);
            p = p->GetNextZWidget() == pFirst ? nullptr : p->GetNextZWidget();
        }
        return ring;
    };
    pAction->m_nOperation = Effect::OperationToEnd;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(order(), (std::vector<gcUIWidget*>{widgets[1], widgets[2], widgets[0]}));
    pAction->m_nOperation = Effect::OperationToStart;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(order(), widgets);
}
