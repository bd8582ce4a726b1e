// Widget effects step by step (fade, pulse, settle, the focus pulse's
// condition) and the moves in a cell's draw order.
#include "ui/gcUIWidget.h"

#include "tests/fixtures/ui/TestUIWidget.h"
#include "tests/fixtures/ui/WidgetFixture.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using W = gcUIWidget;

class WidgetEffectTest : public WidgetTest {
protected:
    // The position x of each widget of cell 0's ring from its head, which
    // names the widgets of these tests.
    std::vector<int> Order() const
    {
        std::vector<int> xs;
        W const* pHead = m_pRoot->GetCellWidget(gcUICell(0, 0));
        for (W const* p = pHead; p; p = p->GetNextZWidget() == pHead ? nullptr : p->GetNextZWidget())
            xs.push_back(p->m_nPosX);
        return xs;
    }
    // nCount widgets in cell 0, named 1 to nCount by their position x.
    std::vector<TestUIWidget*> Widgets(int nCount)
    {
        std::vector<TestUIWidget*> widgets;
        for (int i = 1; i <= nCount; ++i) {
            widgets.push_back(Widget(*m_pRoot));
            widgets.back()->m_nPosX = static_cast<int16_t>(i);
        }
        return widgets;
    }
};

TEST_F(WidgetEffectTest, AFadeOutEndsOnItsNineteenthStepAtZero)
{
    TestUIWidget* pWidget = Widget(*m_pRoot);
    pWidget->m_nOpacity = 40;
    pWidget->PlayEffect(W::EFFECT_FADE_OUT);
    EXPECT_EQ(pWidget->m_nOpacity, 255);
    std::vector<int> opacities;
    for (int i = 0; i < 19; ++i) {
        pWidget->UpdateEffect(1);
        opacities.push_back(pWidget->m_nOpacity);
        EXPECT_EQ(pWidget->m_nEffect, i < 18 ? W::EFFECT_FADE_OUT : W::EFFECT_SETTLE) << i;
    }
    EXPECT_EQ((std::vector<int>(opacities.begin(), opacities.begin() + 3)), (std::vector<int>{204, 163, 130}));
    EXPECT_NE(opacities[17], 0);
    EXPECT_EQ(opacities[18], 0);
    EXPECT_EQ(pWidget->m_nScale, W::s_nScaleOne);
}

TEST_F(WidgetEffectTest, APulseAQuarterSecondInAimsAtOnePointOneFive)
{
    TestUIWidget* pWidget = Widget(*m_pRoot);
    pWidget->m_nScale = 2355; // 1.15
    pWidget->PlayEffect(W::EFFECT_PULSE);
    EXPECT_EQ(pWidget->m_nScale, 2355);
    pWidget->m_nFlags &= ~W::s_nSizeDirty;
    pWidget->UpdateEffect(150);
    EXPECT_EQ(pWidget->m_nEffectTime, 150);
    EXPECT_EQ(pWidget->m_nScale, 2355);
    EXPECT_TRUE(pWidget->GetWidgetFlag(W::s_nSizeDirty));
    // Half a second on, the phase is three quarters: the aim is 0.85.
    pWidget->UpdateEffect(300);
    EXPECT_EQ(pWidget->m_nEffectTime, 450);
    EXPECT_EQ(pWidget->m_nScale, 2232); // 0.8 x 1.15 + 0.2 x 0.85
    pWidget->UpdateEffect(300);
    EXPECT_EQ(pWidget->m_nEffectTime, 150);
}

TEST_F(WidgetEffectTest, SettlingChangesOneThingAStepAndStopsOnlyAtExactRest)
{
    struct Case {
        int nScale;
        int nEffectOpacity;
        int nScaleAfter;
        int nEffectOpacityAfter;
        bool bRunning;
    } const cases[] = {
        // The effect opacity first, the scale untouched.
        {2458, 204, 2458, 214, true},
        {2458, 255, 2376, 255, true},
        {2048, 255, 2048, 255, false},
        // Rounded to whole units these map to themselves: they settle on.
        {2049, 255, 2049, 255, true},
        {2050, 255, 2050, 255, true},
        {2047, 255, 2047, 255, true},
        {2046, 255, 2046, 255, true},
        {2051, 255, 2050, 255, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nScale << " " << c.nEffectOpacity);
        TestUIWidget* pWidget = Widget(*m_pRoot);
        pWidget->m_nScale = static_cast<uint16_t>(c.nScale);
        pWidget->m_nEffectOpacity = static_cast<uint8_t>(c.nEffectOpacity);
        pWidget->m_nFlags |= W::s_nEffectRunning;
        pWidget->m_nFlags &= ~W::s_nSizeDirty;
        pWidget->PlayEffect(W::EFFECT_SETTLE);
        EXPECT_EQ(pWidget->m_nScale, c.nScaleAfter);
        EXPECT_EQ(pWidget->m_nEffectOpacity, c.nEffectOpacityAfter);
        EXPECT_EQ(pWidget->GetWidgetFlag(W::s_nEffectRunning), c.bRunning);
        // A scale step dirties the size even when the scale stays.
        EXPECT_EQ(pWidget->GetWidgetFlag(W::s_nSizeDirty), c.nEffectOpacity == 255 && c.nScale != 2048);
    }
}

TEST_F(WidgetEffectTest, AFocusPulseStandsStillWithoutTheFocusedLookInTheFocusedDialog)
{
    // The test dialog is on no layer, so it is never the focused dialog:
    // even a focused widget's scale stays where it is.
    TestUIWidget* pWidget = Widget(*m_pRoot, 0, W::s_nFocusable | W::s_nFocused);
    pWidget->m_nScale = 2200;
    pWidget->PlayEffect(W::EFFECT_FOCUS_PULSE);
    pWidget->UpdateEffect(150);
    EXPECT_EQ(pWidget->m_nScale, 2200);
    EXPECT_EQ(pWidget->m_nEffectTime, 0);
    EXPECT_TRUE(pWidget->GetWidgetFlag(W::s_nEffectRunning));
}

TEST_F(WidgetEffectTest, PushAndPullMoveOnePlaceAndStopAtTheEnds)
{
    struct Case {
        int nWho;
        bool bPush;
        bool bMoved;
        std::vector<int> order;
    } const cases[] = {
        {2, true, true, {2, 1, 3}},   {2, false, true, {1, 3, 2}}, {1, true, false, {1, 2, 3}},
        {3, false, false, {1, 2, 3}}, {1, false, true, {2, 1, 3}}, {3, true, true, {1, 3, 2}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nWho << " " << c.bPush);
        m_pRoot->DeleteAllWidgets(true);
        std::vector<TestUIWidget*> const w = Widgets(3);
        EXPECT_EQ(w[c.nWho - 1]->PushPull(c.bPush), c.bMoved);
        EXPECT_EQ(Order(), c.order);
    }
    m_pRoot->DeleteAllWidgets(true);
    TestUIWidget* pAlone = Widgets(1)[0];
    EXPECT_FALSE(pAlone->PushPull(true));
    EXPECT_FALSE(pAlone->PushPull(false));
    // Outside any group nothing moves.
    auto* pLoose = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, m_pDialog));
    EXPECT_FALSE(pLoose->PushPull(true));
    delete pLoose;
}

TEST_F(WidgetEffectTest, AMoveCutsTheLinksToTheWidgetThatWasReinserted)
{
    std::vector<TestUIWidget*> const w = Widgets(3);
    // Widget 3 links right to widgets 1 and, down, to 2.
    w[2]->SetNeighbor(W::NEIGHBOR_RIGHT, w[0]->GetHandle());
    w[2]->SetNeighbor(W::NEIGHBOR_DOWN, w[1]->GetHandle());
    // Pushing 2 re-inserts 1 after it: the links to 1 go.
    ASSERT_TRUE(w[1]->PushPull(true));
    EXPECT_EQ(w[2]->GetNeighborWidget(W::NEIGHBOR_RIGHT), nullptr);
    EXPECT_EQ(w[2]->GetNeighborWidget(W::NEIGHBOR_DOWN), w[1]);
    // Pulling 2 re-inserts 2 itself: the links to 2 go.
    ASSERT_TRUE(w[1]->PushPull(false));
    EXPECT_EQ(w[2]->GetNeighborWidget(W::NEIGHBOR_DOWN), nullptr);
}

} // namespace
