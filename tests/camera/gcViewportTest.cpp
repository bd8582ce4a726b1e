// The views' parts of the map's frame: the audio listeners they give, the
// world their render cameras look into and the rooms they forget, the
// render-target view's clear, and the dialogs closed at a map's end.
#include "camera/gcViewport.h"

#include "core/cMemPool.h"
#include "math/mOCS.h"
#include "render/eRenderTarget.h"
#include "tests/render/RenderTargetFixture.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "world/eRoom.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

eCamera& RenderCamera(int i) { return gcViewport::s_viewports[i].m_camera.m_renderCamera; }

// The five views as Initialize leaves them, and so again after the test.
class ViewportTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gcViewport::Initialize()); }
    void TearDown() override
    {
        for (int i = 0; i < gcViewport::s_nNumViewports; ++i)
            RenderCamera(i).Reset();
        gcViewport::ResetAll();
    }
};

TEST_F(ViewportTest, TheActiveViewsThatShowTheWorldGiveTheListenersInViewOrder)
{
    struct View {
        bool bActive;
        bool bWorldView;
    } const kViews[gcViewport::s_nNumViewports] = {
        {true, true}, {true, true}, {true, false}, {true, true}, {false, true},
    };
    for (int i = 0; i < gcViewport::s_nNumViewports; ++i) {
        gcViewport::s_viewports[i].m_bActive = kViews[i].bActive;
        gcViewport::s_viewports[i].m_bWorldView = kViews[i].bWorldView;
        mOCS frame = mOCS::Identity();
        frame.position = mVec3(float(i), 0.0f, 0.0f);
        RenderCamera(i).SetCameraToWorld(frame, true);
    }
    mOCS listeners[gcViewport::s_nNumViewports];
    ASSERT_EQ(gcViewport::GetListeners(listeners), 3);
    std::vector<float> xs;
    for (int i = 0; i < 3; ++i)
        xs.push_back(listeners[i].position.x);
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 1.0f, 3.0f}));
}

TEST_F(ViewportTest, EveryRenderCameraLooksIntoTheMapsWorldFromNoRoom)
{
    eWorld world;
    eRoom room(nullptr);
    RenderCamera(2).m_pRoom = &room;
    gcViewport::AddToWorld(&world);
    for (int i = 0; i < gcViewport::s_nNumViewports; ++i) {
        EXPECT_EQ(RenderCamera(i).m_pWorld, &world) << i;
        EXPECT_EQ(RenderCamera(i).m_pRoom, nullptr) << i;
    }
}

TEST_F(ViewportTest, ARenderCameraForgetsOnlyARoomThatGoesWithThePool)
{
    cStaticMemPool going("Going", 0x4000, 0);
    cStaticMemPool staying("Staying", 0x4000, 0);
    auto* pGoing = new (&going) eRoom(nullptr);
    auto* pStaying = new (&staying) eRoom(nullptr);
    ASSERT_NE(pGoing, nullptr);
    ASSERT_NE(pStaying, nullptr);
    RenderCamera(0).m_pRoom = pGoing;
    RenderCamera(1).m_pRoom = pStaying;
    gcViewport::OnMemPoolResetAll(&going, 0);
    EXPECT_EQ(RenderCamera(0).m_pRoom, nullptr);
    EXPECT_EQ(RenderCamera(1).m_pRoom, pStaying);
    RenderCamera(1).m_pRoom = nullptr;
    delete pGoing;
    delete pStaying;
}

TEST_F(ViewportTest, AMapsEndClosesTheOpenDialogs)
{
    gcUIDialog dialog(nullptr);
    dialog.SetUI(&gcUI::s_fullscreenUI);
    ASSERT_TRUE(gcUI::s_fullscreenUI.ActualOpenDialog(&dialog));
    gcViewport::OnMapEnded();
    EXPECT_EQ(gcUI::s_fullscreenUI.GetFocusedDialog(), nullptr);
    EXPECT_EQ(dialog.GetUI(), nullptr);
}

// The render-target view with a 64 x 32 target on the full-screen video.
class ViewportClearTest : public RenderTargetFixture {
protected:
    void SetUp() override
    {
        RenderTargetFixture::SetUp();
        ASSERT_TRUE(gcViewport::Initialize());
        ASSERT_NO_FATAL_FAILURE(Load(m_target, 64, 32));
        m_target.SetGUID(cGUID(0x7A6, 1));
        ASSERT_TRUE(cManager::Add(&m_target));
        Camera().m_renderTarget = cHandleT<eRenderTarget>(&m_target);
    }
    void TearDown() override
    {
        Camera().Reset();
        Camera().m_renderTarget = {};
        cManager::Remove(&m_target);
        gcViewport::ResetAll();
        RenderTargetFixture::TearDown();
    }
    static eCamera& Camera() { return RenderCamera(gcViewport::s_nRenderTargetViewport); }

    eRenderTarget m_target{nullptr};
};

// Cleared to 0 for a camera target, else opaque black; an inactive view is
// not cleared and keeps its viewport.
TEST_F(ViewportClearTest, AnActiveRenderTargetViewIsClearedAndTakesTheTargetsSize)
{
    struct Case {
        bool bActive;
        bool bCameraTarget;
        int nAlpha;
    } const kCases[] = {{true, true, 0}, {true, false, 0xFF}, {false, false, -1}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bActive << c.bCameraTarget);
        gcViewport::s_viewports[gcViewport::s_nRenderTargetViewport].m_bActive = c.bActive;
        m_target.m_bCameraTarget = c.bCameraTarget;
        eViewport const before(1, 2, 3, 4);
        Camera().SetViewport(&before, false);
        GXHostClearRecord();
        gcViewport::Clear();
        std::vector<GXHostCopy> const copies = GXHostGetCopies();
        eViewport const& after = Camera().m_viewport;
        if (c.nAlpha < 0) {
            EXPECT_TRUE(copies.empty());
            EXPECT_EQ(after, before);
            continue;
        }
        // The clear as the target is selected, then the copy back as it is
        // unselected.
        ASSERT_GE(copies.size(), 2u);
        EXPECT_TRUE(copies[1].clear);
        EXPECT_EQ((std::vector<int>{copies[1].clearColor.r, copies[1].clearColor.g, copies[1].clearColor.b,
                                    copies[1].clearColor.a}),
                  (std::vector<int>{0, 0, 0, c.nAlpha}));
        EXPECT_FALSE(m_target.m_bSelected);
        EXPECT_EQ(after, eViewport(0, 0, 64, 32));
    }
}

} // namespace
