// Widget messages: the handler scan and bubbling to groups and the dialog,
// confirm and back, the per-frame messages and the decision to skip them,
// enabling, showing and focus with what they send, and the group's routing
// of these to its children.
#include "ui/gcUIWidget.h"

#include "script/gcEvent.h"
#include "script/gcStateInfo.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "tests/fixtures/ui/WidgetFixture.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using W = gcUIWidget;
using G = gcUIWidgetGroup;

// Effectively enabled and shown, as a dialog's opening leaves its widgets.
constexpr uint32_t kLive = W::s_nEffectivelyEnabled | W::s_nEffectivelyShown;

class WidgetMessagesTest : public WidgetTest {
protected:
    // Default stack data handed to every message; the tests judge by return values and the log of
    // handlers run, not by parameters.
    gcEventStackData m_data;
};

// A test handler logs its number and returns it as the result, so 1.0 means that handler 1
// answered. The handler for message 21 sits between the two for 20 to show that the scan passes
// over other keys. SendRecursive returns the result of the last handler run: 5.0, from the dialog.
TEST_F(WidgetMessagesTest, TheFirstHandlerEndsADirectSendWhileBubblingRunsEveryOne)
{
    gcUIWidgetGroup* pGroup = Group(*m_pRoot, 0, 1, 1);
    TestUIWidget* pWidget = Widget(*pGroup);
    Handler(pWidget->m_messageHandlers, 20, 1);
    Handler(pWidget->m_messageHandlers, 21, 9);
    Handler(pWidget->m_messageHandlers, 20, 2);
    Handler(pGroup->m_messageHandlers, 20, 3);
    Handler(m_pRoot->m_messageHandlers, 20, 4);
    Handler(m_pDialog->m_messageHandlers, 20, 5);

    EXPECT_EQ(pWidget->OnConfirm(m_data), 1.0f);
    EXPECT_EQ(Ran(), std::vector<int>{1});
    // Bubbling: both of the widget's, then each group's, then the dialog's.
    gcEnumerationKey const confirm = gcStateInfo::GetSystemMessage(20);
    EXPECT_EQ(pWidget->SendRecursive(confirm, m_data), 5.0f);
    EXPECT_EQ(Ran(), (std::vector<int>{1, 2, 3, 4, 5}));

    // A handler that marks the message handled ends the bubbling there.
    Handler(pGroup->m_messageHandlers, 20, 6, true);
    EXPECT_EQ(pWidget->SendRecursive(confirm, m_data), 6.0f);
    EXPECT_EQ(Ran(), (std::vector<int>{1, 2, 3, 6}));

    // Nothing runs while events are off.
    gcEvent::s_nEnableEvents = 0;
    EXPECT_EQ(pWidget->SendRecursive(confirm, m_data), 0.0f);
    EXPECT_EQ(pWidget->OnConfirm(m_data), 0.0f);
    // The switch is static and outlives the test, so it has to be on again before the next one
    // runs.
    gcEvent::s_nEnableEvents = 1;
    EXPECT_TRUE(Ran().empty());
}

TEST_F(WidgetMessagesTest, SendRunsWithTheWidgetsDialogCurrentAndRestoresThePrevious)
{
    gcUI ui(nullptr, 0);
    m_pDialog->SetUI(&ui);
    TestUIWidget* pWidget = Widget(*m_pRoot);
    struct Seen {
        gcUI* pUI;
        gcUIDialog* pDialog;
    };
    // Static, so that the lambda can reach it without a capture. It also outlives a run of the
    // test, hence the clear.
    static std::vector<Seen> s_seen;
    s_seen.clear();
    gcMessageHandler* pHandler = Handler(pWidget->m_messageHandlers, 21, 1);
    auto* pAction = static_cast<TestUIAction*>(pHandler->m_pActions->GetActions().GetFirst());
    pAction->m_pRun = [](void*) { s_seen.push_back({gcUI::s_pCurUI, gcUIDialog::s_pCurDialog}); };

    WidgetTestDialog* pOuter = Dialog();
    // The current dialog and UI are set to values that differ from the widget's own, so that both
    // the switch during the send and the return to the old values can be seen.
    gcUIDialog::s_pCurDialog = pOuter;
    gcUI::s_pCurUI = nullptr;
    pWidget->OnBack(m_data);
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].pUI, &ui);
    EXPECT_EQ(s_seen[0].pDialog, m_pDialog);
    EXPECT_EQ(gcUIDialog::s_pCurDialog, pOuter);
    EXPECT_EQ(gcUI::s_pCurUI, nullptr);
    // The static pointer is cleared before pOuter is deleted, or it would be left dangling. The
    // dialog likewise lets go of ui, a local that the fixture's dialog outlives.
    gcUIDialog::s_pCurDialog = nullptr;
    m_pDialog->SetUI(nullptr);
    delete pOuter;
}

// OnConfirm returns 1.0 as if a handler had answered, yet handler 1 is missing from the log.
// OnBack is not affected by the flag and runs handler 2 as usual.
TEST_F(WidgetMessagesTest, IgnoringConfirmTakesTheButtonWithoutAMessage)
{
    TestUIWidget* pWidget = Widget(*m_pRoot, 0, W::s_nIgnoresConfirm);
    Handler(pWidget->m_messageHandlers, 20, 1);
    Handler(pWidget->m_messageHandlers, 21, 2);
    EXPECT_EQ(pWidget->OnConfirm(m_data), 1.0f);
    EXPECT_EQ(pWidget->OnBack(m_data), 2.0f);
    EXPECT_EQ(Ran(), std::vector<int>{2});
}

TEST_F(WidgetMessagesTest, PerFrameMessagesGoOnlyWhereAHandlerReacts)
{
    TestUIWidget* pListening = Widget(*m_pRoot, 0, W::s_nUpdatePending | W::s_nUIUpdatePending);
    Handler(pListening->m_messageHandlers, 26, 26);
    Handler(pListening->m_messageHandlers, 27, 27);
    TestUIWidget* pDeaf = Widget(*m_pRoot, 0, W::s_nUpdatePending | W::s_nUIUpdatePending);
    // A handler keyed to 27 that would do nothing does not count.
    auto* pEmpty = static_cast<gcMessageHandler*>(gcMessageHandler::New(&m_pool, pDeaf));
    pEmpty->m_key = gcStateInfo::GetSystemMessage(27);
    pDeaf->m_messageHandlers.Add(pEmpty);

    for (TestUIWidget* p : {pListening, pDeaf}) {
        p->Update(1, m_data);
        p->UpdateUI(1, m_data);
    }
    // Message 27 waits for focus; 26 goes every UI update.
    EXPECT_EQ(Ran(), std::vector<int>{26});
    EXPECT_EQ(pListening->m_nFlags & (W::s_nUpdateEmpty | W::s_nUIUpdateEmpty), 0u);
    // The first update of each kind clears its pending bit and stores its decision in the matching
    // empty bit. Later updates go by that stored bit.
    EXPECT_EQ(pDeaf->m_nFlags & (W::s_nUpdateEmpty | W::s_nUIUpdateEmpty), W::s_nUpdateEmpty | W::s_nUIUpdateEmpty);
    EXPECT_EQ(pDeaf->m_nFlags & (W::s_nUpdatePending | W::s_nUIUpdatePending), 0u);

    // The bit is set directly rather than through Focus, so the widgets need not be focusable or
    // live.
    pListening->m_nFlags |= W::s_nFocused;
    pDeaf->m_nFlags |= W::s_nFocused;
    // A handler added after the decision is not noticed until the next read.
    Handler(pDeaf->m_messageHandlers, 27, 99);
    for (TestUIWidget* p : {pListening, pDeaf})
        p->Update(1, m_data);
    EXPECT_EQ(Ran(), std::vector<int>{27});
    // With true the stored decision is returned, which still says empty. With false the handlers
    // are looked at again, and the one added late now counts.
    EXPECT_TRUE(pDeaf->IsUpdateEmpty(true, false));
    EXPECT_FALSE(pDeaf->IsUpdateEmpty(false, false));

    // Never read: no decision is made, so the handler is heard.
    TestUIWidget* pFresh = Widget(*m_pRoot, 0, W::s_nFocused);
    Handler(pFresh->m_messageHandlers, 27, 7);
    pFresh->Update(1, m_data);
    EXPECT_EQ(Ran(), std::vector<int>{7});
}

// The widget's own bit and its effective bit are kept apart: the effective one also needs the
// groups above to be shown. Messages 22 and 23 follow the effective bit, so a change of the own
// bit inside a hidden group sends nothing.
TEST_F(WidgetMessagesTest, ShowingSendsOnlyWhenTheEffectiveBitChanges)
{
    m_pRoot->m_nFlags |= kLive;
    gcUIWidgetGroup* pGroup = Group(*m_pRoot, 0, 1, 1);
    TestUIWidget* pWidget = Widget(*pGroup);
    Handler(pWidget->m_messageHandlers, 22, 22);
    Handler(pWidget->m_messageHandlers, 23, 23);
    // The argument does not mean hide. The call brings the effective bits below the group up to
    // date and returns whether anything changed; here the widget becomes shown and gets message
    // 22.
    EXPECT_TRUE(pGroup->HandleShow(false));
    EXPECT_EQ(Ran(), std::vector<int>{22});
    EXPECT_EQ(pGroup->m_nShownCount, 1);
    EXPECT_EQ(m_pRoot->m_nShownCount, 1);

    pWidget->Show(false);
    EXPECT_EQ(Ran(), std::vector<int>{23});
    EXPECT_EQ(pWidget->m_nFlags & (W::s_nShown | W::s_nEffectivelyShown), 0u);
    // The count covers a group's direct children. The widget was the group's only one, so that
    // count falls to 0, while the root still counts the group, which is itself shown.
    EXPECT_EQ(pGroup->m_nShownCount, 0);
    EXPECT_EQ(m_pRoot->m_nShownCount, 1); // nothing further up changes
    pWidget->Show(false);
    EXPECT_TRUE(Ran().empty());

    // In a hidden group the own setting is kept but nothing is shown.
    pGroup->Show(false);
    pWidget->Show(true);
    EXPECT_TRUE(Ran().empty());
    EXPECT_EQ(pWidget->m_nFlags & (W::s_nShown | W::s_nEffectivelyShown), W::s_nShown);
    // The group shown again shows the widget with it.
    pGroup->Show(true);
    EXPECT_EQ(Ran(), std::vector<int>{22});
    EXPECT_NE(pWidget->m_nFlags & W::s_nEffectivelyShown, 0u);
}

TEST_F(WidgetMessagesTest, EnablingFollowsTheGroupsAbove)
{
    m_pRoot->m_nFlags |= kLive;
    gcUIWidgetGroup* pGroup = Group(*m_pRoot, 0, 1, 1);
    TestUIWidget* pWidget = Widget(*pGroup);
    // The result tells whether the effective state changed, so the same call made a second time
    // returns false.
    EXPECT_TRUE(pGroup->HandleEnable(true));
    EXPECT_NE(pWidget->m_nFlags & W::s_nEffectivelyEnabled, 0u);
    EXPECT_FALSE(pGroup->HandleEnable(true));

    pGroup->Enable(false);
    EXPECT_EQ(pWidget->m_nFlags & W::s_nEffectivelyEnabled, 0u);
    EXPECT_NE(pWidget->m_nFlags & W::s_nEnabled, 0u);
    // The widget is disabled while its group already is, so nothing changes yet. It matters once
    // the group is enabled again: the widget stays off until its own setting is turned back on.
    pWidget->Enable(false);
    pGroup->Enable(true);
    EXPECT_EQ(pWidget->m_nFlags & W::s_nEffectivelyEnabled, 0u);
    pWidget->Enable(true);
    EXPECT_NE(pWidget->m_nFlags & W::s_nEffectivelyEnabled, 0u);
}

// Each refused case lacks exactly one of the three bits needed: focusable, effectively enabled or
// effectively shown.
TEST_F(WidgetMessagesTest, FocusIsTakenOnlyByAFocusableLiveWidget)
{
    struct Case {
        uint32_t nFlags;
        bool bTakes;
    } const cases[] = {
        {W::s_nFocusable | kLive, true},
        {kLive, false},
        {W::s_nFocusable | W::s_nEffectivelyShown, false},
        {W::s_nFocusable | W::s_nEffectivelyEnabled, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nFlags);
        TestUIWidget* pWidget = Widget(*m_pRoot, 0, c.nFlags);
        Handler(pWidget->m_messageHandlers, 24, 24);
        Handler(pWidget->m_messageHandlers, 25, 25);
        pWidget->Focus(true, false);
        EXPECT_EQ((pWidget->m_nFlags & W::s_nFocused) != 0, c.bTakes);
        EXPECT_EQ(Ran(), c.bTakes ? std::vector<int>{24} : std::vector<int>{});
        // Asking again for a focus already held sends nothing. Giving it up sends message 25 only
        // to a widget that had taken it, so a refused widget stays silent throughout.
        pWidget->Focus(true, false);
        EXPECT_TRUE(Ran().empty());
        pWidget->Focus(false, false);
        EXPECT_EQ(Ran(), c.bTakes ? std::vector<int>{25} : std::vector<int>{});
    }
}

// Capturing without the focus is ignored. Once set, the bit survives the loss of focus, and it can
// be released without having the focus back.
TEST_F(WidgetMessagesTest, CapturingFocusNeedsFocusAndOutlivesIt)
{
    TestUIWidget* pWidget = Widget(*m_pRoot, 0, W::s_nFocusable | kLive);
    pWidget->CaptureFocus(true);
    EXPECT_EQ(pWidget->m_nFlags & W::s_nCapturesFocus, 0u);
    pWidget->Focus(true, false);
    pWidget->CaptureFocus(true);
    EXPECT_NE(pWidget->m_nFlags & W::s_nCapturesFocus, 0u);
    pWidget->Focus(false, false);
    EXPECT_NE(pWidget->m_nFlags & W::s_nCapturesFocus, 0u);
    pWidget->CaptureFocus(false);
    EXPECT_EQ(pWidget->m_nFlags & W::s_nCapturesFocus, 0u);
}

TEST_F(WidgetMessagesTest, GroupsRouteConfirmBackAndFocusToTheirChildren)
{
    gcUIWidgetGroup* pGroup = Group(*m_pRoot, 0, 1, 2, W::s_nFocusable | kLive);
    TestUIWidget* pA = Widget(*pGroup, 0, W::s_nFocusable | kLive);
    TestUIWidget* pB = Widget(*pGroup, 1, W::s_nIgnoresConfirm);
    Handler(pA->m_messageHandlers, 20, 1);
    Handler(pGroup->m_messageHandlers, 20, 10);
    Handler(pA->m_messageHandlers, 21, 2);
    Handler(pB->m_messageHandlers, 21, 3);
    // The children's results summed, then the group's own.
    EXPECT_EQ(pGroup->OnConfirm(m_data), 1.0f + 1.0f + 10.0f);
    EXPECT_EQ(Ran(), (std::vector<int>{1, 10}));
    // The children give 2 and 3. The group has no handler for message 21, so it adds nothing.
    EXPECT_EQ(pGroup->OnBack(m_data), 5.0f);
    EXPECT_EQ(Ran(), (std::vector<int>{2, 3}));
    pGroup->m_nFlags |= W::s_nIgnoresConfirm;
    // The group's ignore flag replaces only its own handler: its 10 becomes 1, while the children
    // are still asked, giving 1 + 1 + 1.
    EXPECT_EQ(pGroup->OnConfirm(m_data), 3.0f);
    EXPECT_EQ(Ran(), std::vector<int>{1});

    pGroup->Focus(true, false);
    EXPECT_NE(pA->m_nFlags & W::s_nFocused, 0u);
    // The second child was made without the focusable bit, so it is passed over while the group
    // and the first child take the focus.
    EXPECT_EQ(pB->m_nFlags & W::s_nFocused, 0u);
    EXPECT_NE(pGroup->m_nFlags & W::s_nFocused, 0u);
}

TEST_F(WidgetMessagesTest, GroupsSkipSubtreesWithoutPerFrameWork)
{
    uint32_t const nPending = W::s_nUpdatePending | W::s_nUIUpdatePending;
    m_pRoot->m_nFlags |= kLive | nPending;
    gcUIWidgetGroup* pQuiet = Group(*m_pRoot, 0, 1, 1, kLive | nPending);
    // This child is focused like the busy one, so a lack of focus is not what keeps it from
    // running. The difference is that it has no handlers.
    TestUIWidget* pQuietChild = Widget(*pQuiet, 0, nPending | W::s_nFocused);
    gcUIWidgetGroup* pBusy = Group(*m_pRoot, 0, 1, 1, kLive | nPending);
    TestUIWidget* pBusyChild = Widget(*pBusy, 0, nPending | W::s_nFocused);
    Handler(pBusyChild->m_messageHandlers, 26, 26);
    Handler(pBusyChild->m_messageHandlers, 27, 27);

    m_pRoot->Update(1, m_data);
    m_pRoot->UpdateUI(1, m_data);
    EXPECT_EQ(Ran(), (std::vector<int>{27, 26}));
    EXPECT_NE(pQuiet->m_nGroupFlags & G::s_nUpdateSubtreeEmpty, 0u);
    EXPECT_NE(pQuiet->m_nGroupFlags & G::s_nUIUpdateSubtreeEmpty, 0u);
    EXPECT_EQ(pBusy->m_nGroupFlags & (G::s_nUpdateSubtreeEmpty | G::s_nUIUpdateSubtreeEmpty), 0u);
    // One child with work is enough to keep the whole way down to it open, so the root is not
    // marked empty although one of its two groups is.
    EXPECT_EQ(m_pRoot->m_nGroupFlags & (G::s_nUpdateSubtreeEmpty | G::s_nUIUpdateSubtreeEmpty), 0u);
    // The quiet group's child never ran its first updates: it was skipped.
    EXPECT_EQ(pQuietChild->m_nFlags & nPending, nPending);

    // A hidden group stops the UI update below it, not the update.
    pBusy->Show(false);
    m_pRoot->Update(1, m_data);
    m_pRoot->UpdateUI(1, m_data);
    // Message 26 is gone with the UI update of the hidden group. Message 27 still arrives, as the
    // child keeps its focused bit.
    EXPECT_EQ(Ran(), std::vector<int>{27});
}

// Starting an effect marks every group above the widget, so that UI updates from the root keep
// reaching it. When the effect stops, the marks are cleared again and NeedsEffectUpdate turns
// false.
TEST_F(WidgetMessagesTest, ARunningEffectKeepsItsGroupsStepping)
{
    m_pRoot->m_nFlags |= kLive;
    gcUIWidgetGroup* pGroup = Group(*m_pRoot, 0, 1, 1, kLive);
    TestUIWidget* pWidget = Widget(*pGroup, 0, kLive);
    pWidget->PlayEffect(W::EFFECT_FADE_OUT);
    EXPECT_NE(pGroup->m_nGroupFlags & G::s_nChildEffectsPending, 0u);
    EXPECT_NE(m_pRoot->m_nGroupFlags & G::s_nChildEffectsPending, 0u);
    EXPECT_TRUE(m_pRoot->NeedsEffectUpdate());
    // Each UI update fades by a fifth; at the end the effect settles.
    std::vector<int> opacities;
    for (int i = 0; i < 3; ++i) {
        m_pRoot->UpdateUI(1, m_data);
        opacities.push_back(pWidget->m_nOpacity);
    }
    // Four fifths of 255 is 204; then 163.2 is cut to 163 and 130.4 to 130. Because fractions are
    // dropped, the fade does reach 0 instead of creeping towards it, and 30 more updates are ample
    // for that.
    EXPECT_EQ(opacities, (std::vector<int>{204, 163, 130}));
    for (int i = 0; i < 30; ++i)
        m_pRoot->UpdateUI(1, m_data);
    EXPECT_EQ(pWidget->m_nOpacity, 0);
    EXPECT_EQ(pWidget->m_nFlags & W::s_nEffectRunning, 0u);
    EXPECT_EQ(pGroup->m_nGroupFlags & G::s_nChildEffectsPending, 0u);
    EXPECT_FALSE(m_pRoot->NeedsEffectUpdate());
}

TEST_F(WidgetMessagesTest, APopGrowsAndFadesUntilTheScaleNearsTwoThenRests)
{
    TestUIWidget* pWidget = Widget(*m_pRoot, 0, kLive);
    pWidget->PlayEffect(W::EFFECT_POP);
    std::vector<std::pair<int, int>> steps;
    for (int i = 0; i < 21; ++i) {
        pWidget->UpdateEffect(1);
        steps.emplace_back(pWidget->m_nScale, pWidget->m_nOpacity);
    }
    // The distance from the scale to 4096, twice the resting 2048, shrinks by a fifth per step.
    // From 2048 it falls to 1638, which puts the scale at 2458, then to 1310, which puts it at
    // 2786. The opacity falls as in a fade out.
    EXPECT_EQ(steps[0], std::make_pair(2458, 204));
    EXPECT_EQ(steps[1], std::make_pair(2786, 163));
    EXPECT_NE(steps[19].second, 0);
    // The last step jumps back to the resting scale with the opacity at 0, so the widget does not
    // stay enlarged. The running bit is not cleared here but by the settle that follows.
    EXPECT_EQ(steps[20], std::make_pair(2048, 0));
    EXPECT_EQ(pWidget->m_nEffect, W::EFFECT_SETTLE);
    // The settle finds everything at rest and stops.
    pWidget->UpdateEffect(1);
    EXPECT_EQ(pWidget->m_nFlags & W::s_nEffectRunning, 0u);
}

} // namespace
