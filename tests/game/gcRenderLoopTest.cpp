// The frame loops over a map and over dialog screens, with stand-in maps
// and exit rules: how many passes update, which are drawn, and what every
// loop does when it ends.
#include "game/gcRenderLoop.h"

#include "core/cFileSystem.h"
#include "platform/eConfigBase.h"
#include "platform/eInput.h"
#include "tests/fixtures/game/FrameRecorder.h"
#include "ui/gcUI.h"
#include "sdk/dvd.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A map whose Update goes on for m_nPasses passes; it logs its calls, the
// flips log "flip".
struct FakeMap {
    Log* m_pLog;
    int m_nPasses;
    std::vector<int> m_steps;

    bool Update(cTimeValue dt)
    {
        m_steps.push_back(dt);
        // A step changed meanwhile does not reach the running loop.
        eConfigBase::s_updateTime = 7;
        m_pLog->push_back("update");
        return static_cast<int>(m_steps.size()) <= m_nPasses;
    }
    void HandleCinematicSkip() { m_pLog->push_back("skip"); }
    void Draw() { m_pLog->push_back("draw"); }
};

// An exit rule that holds from its m_nHoldsAt-th test on.
struct FakeCheck {
    Log* m_pLog;
    int m_nHoldsAt;
    int m_nTests = 0;

    bool ExitRenderLoop()
    {
        m_pLog->push_back("exit?");
        return ++m_nTests >= m_nHoldsAt;
    }
};

class RenderLoopTest : public FrameLoopTest {
protected:
    void SetUp() override
    {
        FrameLoopTest::SetUp();
        eConfigBase::s_updateTime = 20;
        m_frames.m_onFrame = [this](int) { m_log.push_back("flip"); };
    }
    void TearDown() override
    {
        m_frames.m_onFrame = nullptr;
        gcUI::s_fullscreenUI.CloseDialog(&m_dialog, nullptr, nullptr, false);
        DVDHostSetDriveStatus(DVD_STATE_END);
        cFileSystem::GetFileStatus();
        FrameLoopTest::TearDown();
    }
    // Input updates since the test began, by the step of 20 ticks.
    int InputPasses() const { return (eInput::s_curTime - m_inputStart) / 20; }

    Log m_log;
    int m_inputStart = eInput::s_curTime;
    struct TestDialog : gcUIDialog {
        TestDialog() : gcUIDialog(nullptr) {}
        void AssignCopy(cBase const*) override {}
    } m_dialog;
};

TEST_F(RenderLoopTest, TheMapLoopDrawsEveryPassItsUpdateGoesOnWithAtTheFirstStep)
{
    for (int nPasses : {0, 2}) {
        SCOPED_TRACE(nPasses);
        m_log.clear();
        eConfigBase::s_updateTime = 20;
        FakeMap map{&m_log, nPasses, {}};
        gcRenderLoopT(&map);
        Log expected;
        for (int i = 0; i < nPasses; ++i)
            expected.insert(expected.end(), {"update", "skip", "draw", "flip"});
        // The pass whose update ends the loop is not drawn; the flush
        // presents two frames, then the texture cache goes.
        expected.insert(expected.end(), {"update", "flip", "flip"});
        EXPECT_EQ(m_log, expected);
        EXPECT_EQ(map.m_steps, std::vector<int>(nPasses + 1, 20));
        EXPECT_EQ(LastCall(), "GXInvalidateTexAll");
    }
}

TEST_F(RenderLoopTest, ADialogScreenTestsItsRuleAfterEachUpdateAndDrawsOnlyPassesThatGoOn)
{
    struct Case {
        int nHoldsAt;
        int nDrawn;
    };
    // A rule that holds at once still has its one pass of updates.
    for (Case const c : {Case{1, 0}, Case{3, 2}}) {
        SCOPED_TRACE(c.nHoldsAt);
        m_log.clear();
        m_inputStart = eInput::s_curTime;
        FakeCheck check{&m_log, c.nHoldsAt};
        gcUIFullscreenRenderLoopT<FakeCheck> loop{&check, nullptr};
        gcRenderLoopT(&loop);
        Log expected;
        for (int i = 0; i < c.nDrawn; ++i)
            expected.insert(expected.end(), {"exit?", "flip"});
        expected.insert(expected.end(), {"exit?", "flip", "flip"});
        EXPECT_EQ(m_log, expected);
        EXPECT_EQ(InputPasses(), c.nDrawn + 1);
        EXPECT_EQ(LastCall(), "GXInvalidateTexAll");
    }
}

TEST_F(RenderLoopTest, ADialogScreenWithoutACheckRunsOnePassAndDrawsNothing)
{
    gcUIFullscreenRenderLoopT<FakeCheck> loop{nullptr, nullptr};
    gcRenderLoopT(&loop);
    EXPECT_EQ(m_log, (Log{"flip", "flip"}));
    EXPECT_EQ(InputPasses(), 1);
    EXPECT_EQ(LastCall(), "GXInvalidateTexAll");
}

TEST_F(RenderLoopTest, TheFrontEndEndsOnceTheFullScreenLayerHasNoFocusedDialog)
{
    gcUI::s_fullscreenUI.OpenDialog(&m_dialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
    int const nStart = m_frames.Frames();
    m_frames.m_onFrame = [this, nStart](int nFrame) {
        if (nFrame == nStart + 3)
            gcUI::s_fullscreenUI.CloseDialog(&m_dialog, nullptr, nullptr, false);
    };
    gcUIOpenDialogExitCheck check;
    gcUIFullscreenRenderLoopT<gcUIOpenDialogExitCheck> loop{&check, nullptr};
    gcRenderLoopT(&loop);
    // Three passes drawn, the fourth ends the loop, then the flush's two.
    EXPECT_EQ(m_frames.Frames() - nStart, 5);
    EXPECT_EQ(InputPasses(), 4);
}

TEST_F(RenderLoopTest, TheDriveErrorScreenRunsUntilTheDriveReadsAgain)
{
    DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
    int const nStart = m_frames.Frames();
    m_frames.m_onFrame = [nStart](int nFrame) {
        if (nFrame == nStart + 2)
            DVDHostSetDriveStatus(DVD_STATE_END);
    };
    int nShown = 0;
    fileSystemErrorLoop loop{&nShown, nullptr};
    gcRenderLoopT(&loop);
    EXPECT_EQ(m_frames.Frames() - nStart, 2 + 2);
    EXPECT_EQ(cFileSystem::GetFileStatus(), cFileSystem::cFileStatus_Ready);
}

} // namespace
