// Dialog transitions over updates: the ramp is the duration less two
// updates, a reversed transition runs only the share still to go, and an
// eased opening approaches its end before the last step sets it.
#include "ui/gcUIDialog.h"

#include "tests/fixtures/ui/DialogFixture.h"
#include "ui/gcUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class gcUIDialogTransition : public DialogTest {
protected:
    // Updates of 50 ticks: a transition of one second (600 ticks) ramps
    // over 500, a tenth a step.
    static constexpr int kStep = 50;

    // Updates the layer until the dialog's progress is 1 (at most 100
    // updates); the progress after each.
    std::vector<float> Run(gcUIDialog const& dialog)
    {
        std::vector<float> progress;
        while (progress.size() < 100 && (progress.empty() || progress.back() < 1.0f)) {
            m_ui.Update(kStep);
            progress.push_back(dialog.GetTransitionProgress());
        }
        return progress;
    }
    // Updates the layer until the dialog leaves it (at most 100 updates):
    // how many it took.
    int UpdatesUntilClosed(gcUIDialog const& dialog)
    {
        int nUpdates = 0;
        while (nUpdates < 100 && m_ui.FindDialog(&dialog) >= 0) {
            m_ui.Update(kStep);
            ++nUpdates;
        }
        return nUpdates;
    }
};

TEST_F(gcUIDialogTransition, AZeroOrMissingDurationEndsAtTheNextUpdate)
{
    for (bool bValue : {true, false}) {
        SCOPED_TRACE(bValue ? "0 s" : "no value");
        gcUIDialog* pDialog = Dialog();
        TestShowAction* pAction = Action(gcDoUIShowDialog::s_nDefaultFlags);
        Transition(*pAction, gcUIDialog::s_nTransitionOpacity, 0.0f);
        if (!bValue)
            pAction->m_transitionTime.Set(nullptr);
        m_ui.OpenDialog(pDialog, pAction, cHandle(), cHandle(), 0, 0, 0);
        EXPECT_EQ(pDialog->GetTransitionProgress(), 0.0f) << "running, not ended at once";
        m_ui.Update(kStep);
        EXPECT_EQ(pDialog->GetTransitionProgress(), 1.0f);
        m_ui.CloseAllDialogs();
    }
}

TEST_F(gcUIDialogTransition, ClosingPartWayThroughAnOpeningTakesOnlyTheShareGone)
{
    gcUIDialog* pDialog = Dialog();
    TestShowAction* pOpen = Action(gcDoUIShowDialog::s_nDefaultFlags);
    Transition(*pOpen, gcUIDialog::s_nTransitionOpacity, 1.0f);
    m_ui.OpenDialog(pDialog, pOpen, cHandle(), cHandle(), 0, 0, 0);
    for (int i = 0; i < 4; ++i)
        m_ui.Update(kStep);
    EXPECT_NEAR(pDialog->GetTransitionProgress(), 0.4f, 1e-5f);

    // 0.4 of 600 ticks: 240, five updates of 50; a full close takes twelve.
    TestShowAction* pClose = Action(0);
    Transition(*pClose, gcUIDialog::s_nTransitionOpacity, 1.0f);
    m_ui.CloseDialog(pDialog, pClose, nullptr, true);
    int const nUpdates = UpdatesUntilClosed(*pDialog);
    EXPECT_EQ(nUpdates, 5);
    EXPECT_EQ(pDialog->GetTransitionProgress(), 0.0f);
}

TEST_F(gcUIDialogTransition, AnEasedOpeningReachesOneLessTheBaseBeforeItsEnd)
{
    gcUIDialog* pDialog = Dialog();
    TestShowAction* pOpen = Action(gcDoUIShowDialog::s_nDefaultFlags | gcDoUIShowDialog::s_nEased);
    Transition(*pOpen, gcUIDialog::s_nTransitionScale, 1.0f);
    m_ui.OpenDialog(pDialog, pOpen, cHandle(), cHandle(), 0, 0, 0);
    std::vector<float> const progress = Run(*pDialog);
    // Twelve updates: the tenth and eleventh stand at 1 - 0.00087, the
    // twelfth ends the transition.
    ASSERT_EQ(progress.size(), 12u);
    EXPECT_NEAR(progress[0], 1.0f - std::pow(0.00087f, 0.1f), 1e-5f);
    EXPECT_NEAR(progress[9], 0.99913f, 1e-5f);
    EXPECT_NEAR(progress[10], 0.99913f, 1e-5f);
    EXPECT_EQ(progress[11], 1.0f);
}

// A screen fade hides an opening dialog until the screen is covered, then
// shows it while the fader falls; a closing one goes at full cover.
TEST_F(gcUIDialogTransition, AScreenFadeSwitchesTheDialogAtFullCover)
{
    gcUIDialog* pDialog = Dialog();
    TestShowAction* pOpen = Action(gcDoUIShowDialog::s_nDefaultFlags);
    Transition(*pOpen, gcUIDialog::s_nTransitionScreenFade, 1.0f);
    m_ui.OpenDialog(pDialog, pOpen, cHandle(), cHandle(), 0, 0, 0);
    gcUIFader const& fader = m_ui.GetScreenFader();
    int nHiddenUpdates = 0;
    while (nHiddenUpdates < 100 && (pDialog->GetFlags() & gcUIDialog::s_nHidden)) {
        EXPECT_LT(fader.GetAlpha(), 1.0f);
        m_ui.Update(kStep);
        ++nHiddenUpdates;
    }
    EXPECT_EQ(nHiddenUpdates, 12);
    EXPECT_EQ(fader.GetAlpha(), 1.0f) << "shown at full cover";
    EXPECT_FALSE(fader.GetFlags() & gcUIFader::s_nRising) << "and the fader falls";
    for (int i = 0; i < 13; ++i)
        m_ui.Update(kStep);
    EXPECT_FALSE(fader.IsActive());

    TestShowAction* pClose = Action(0);
    Transition(*pClose, gcUIDialog::s_nTransitionScreenFade, 1.0f);
    m_ui.CloseDialog(pDialog, pClose, nullptr, true);
    int const nUpdates = UpdatesUntilClosed(*pDialog);
    EXPECT_EQ(nUpdates, 12);
    EXPECT_EQ(fader.GetAlpha(), 1.0f);
}

} // namespace
