// The views' parts of the map's frame: the audio listeners they give, the
// world their render cameras look into and the rooms they forget, the
// render-target view's clear, and the dialogs closed at a map's end.
#include "camera/gcViewport.h"

#include "core/cMemPool.h"
#include "math/mOCS.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cOutStream.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "render/eRenderTarget.h"
#include "sdk/sc.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/camera/CameraProbe.h"
#include "tests/render/RenderTargetFixture.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "world/eRoom.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// This hands out a reference into the static view array, so a write through it outlasts the
// calling test's locals and is seen by whatever uses that view next.
eCamera& RenderCamera(int i) { return gcViewport::s_viewports[i].m_camera.m_renderCamera; }

// The five views as Initialize leaves them, and so again after the test.
class ViewportTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can count on
    // initialized views.
    void SetUp() override { ASSERT_TRUE(gcViewport::Initialize()); }
    void TearDown() override
    {
        // The render cameras are reset one by one in addition to ResetAll, because the tests write
        // to them directly.
        for (int i = 0; i < gcViewport::s_nNumViewports; ++i)
            RenderCamera(i).Reset();
        gcViewport::ResetAll();
    }
};

TEST_F(ViewportTest, TheActiveViewsThatShowTheWorldGiveTheListenersInViewOrder)
{
    // Views 2 and 4 each fail just one of the two conditions: view 2 is active but shows no world,
    // view 4 shows the world but is inactive. Either flag alone is therefore shown not to be
    // enough.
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
        // The view's index becomes its x, so a listener's position tells which view it came from.
        frame.position = mVec3(float(i), 0.0f, 0.0f);
        RenderCamera(i).SetCameraToWorld(frame, true);
    }
    mOCS listeners[gcViewport::s_nNumViewports];
    // The array has room for a listener from each view, while the return value counts the entries
    // filled. Those are packed from the front: with view 2 skipped, listeners[2] holds view 3's
    // frame, hence x = 3.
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
    // One camera starts with a room, so the null expected below shows that AddToWorld cleared it
    // and not merely that it was never set.
    RenderCamera(2).m_pRoom = &room;
    gcViewport::AddToWorld(&world);
    for (int i = 0; i < gcViewport::s_nNumViewports; ++i) {
        EXPECT_EQ(RenderCamera(i).m_pWorld, &world) << i;
        EXPECT_EQ(RenderCamera(i).m_pRoom, nullptr) << i;
    }
}

TEST_F(ViewportTest, ARenderCameraForgetsOnlyARoomThatGoesWithThePool)
{
    // The two rooms differ just in the pool they were allocated from, which is what decides
    // whether a camera has to let go of its room.
    cStaticMemPool going("Going", 0x4000, 0);
    cStaticMemPool staying("Staying", 0x4000, 0);
    auto* pGoing = new (&going) eRoom(nullptr);
    auto* pStaying = new (&staying) eRoom(nullptr);
    ASSERT_NE(pGoing, nullptr);
    ASSERT_NE(pStaying, nullptr);
    RenderCamera(0).m_pRoom = pGoing;
    RenderCamera(1).m_pRoom = pStaying;
    // The handler is called directly with the first pool. Camera 0 must drop its room, while
    // camera 1's room lies in the other pool and must stay.
    gcViewport::OnMemPoolResetAll(&going, 0);
    EXPECT_EQ(RenderCamera(0).m_pRoom, nullptr);
    EXPECT_EQ(RenderCamera(1).m_pRoom, pStaying);
    // Camera 1 still points at the staying room. The pointer is cleared before the room is
    // deleted, so that the camera reset in TearDown does not find a dead room.
    RenderCamera(1).m_pRoom = nullptr;
    delete pGoing;
    delete pStaying;
}

TEST_F(ViewportTest, AMapsEndClosesTheOpenDialogs)
{
    // The dialog lives on the stack while the full-screen layer is static. OnMapEnded has to break
    // the link in both directions: the layer loses its focused dialog and the dialog loses its
    // layer.
    gcUIDialog dialog(nullptr);
    dialog.SetUI(&gcUI::s_fullscreenUI);
    ASSERT_TRUE(gcUI::s_fullscreenUI.ActualOpenDialog(&dialog));
    gcViewport::OnMapEnded();
    EXPECT_EQ(gcUI::s_fullscreenUI.GetFocusedDialog(), nullptr);
    EXPECT_EQ(dialog.GetUI(), nullptr);
}

struct Rect {
    int x, y, w, h;
    // EXPECT_EQ needs this comparison, and the stream operator below lets a failure print the four
    // numbers.
    bool operator==(Rect const&) const = default;
};
std::ostream& operator<<(std::ostream& os, Rect const& r)
{
    return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
Rect ViewRect(int i)
{
    eViewport const& v = RenderCamera(i).m_viewport;
    return {v.x, v.y, v.width, v.height};
}

TEST_F(ViewportTest, TheConfigurationsLayTheViewsOutInWholePixels)
{
    // The rectangles are x, y, width and height for the four split views, and nActive says how
    // many of them, counted from view 0, are switched on. In the two-view layouts views 2 and 3
    // are inactive yet still get rectangles, equal to those of views 0 and 1.
    struct Case {
        bool bWide;
        gcViewport::gcConfig nConfig;
        int nActive;
        Rect rects[4];
    } const kCases[] = {
        {false,
         gcViewport::ConfigMainPlusThree,
         4,
         {{0, 0, 427, 480}, {427, 0, 213, 160}, {427, 160, 213, 160}, {427, 320, 213, 160}}},
        {true,
         gcViewport::ConfigMainPlusThree,
         4,
         {{0, 0, 570, 480}, {570, 0, 284, 160}, {570, 160, 284, 160}, {570, 320, 284, 160}}},
        {false,
         gcViewport::ConfigTopBottom,
         2,
         {{0, 0, 640, 240}, {0, 240, 640, 240}, {0, 0, 640, 240}, {0, 240, 640, 240}}},
        {true,
         gcViewport::ConfigSideBySide,
         2,
         {{0, 0, 427, 480}, {427, 0, 427, 480}, {0, 0, 427, 480}, {427, 0, 427, 480}}},
        {false,
         gcViewport::ConfigQuadrants,
         4,
         {{0, 0, 320, 240}, {320, 0, 320, 240}, {0, 240, 320, 240}, {320, 240, 320, 240}}},
    };
    for (Case const& c : kCases) {
        // The aspect ratio must be set before the configuration, since the layout is worked out
        // from the screen width: 640 for 4:3 and 854 for 16:9. With one main view and three small
        // ones, the small column is a third rounded down and the main view takes the rest: 640
        // gives 213 and 427, 854 gives 284 and 570.
        ASSERT_TRUE(SCHostSetAspectRatio(c.bWide ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3));
        gcViewport::SetConfiguration(c.nConfig);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(ViewRect(i), c.rects[i]) << c.nConfig << " view " << i;
            EXPECT_EQ(gcViewport::s_viewports[i].m_bActive, i < c.nActive) << c.nConfig << " view " << i;
        }
        // Each case in the table has at least two active views, so the flag is expected to be
        // false throughout; the next test covers true.
        EXPECT_EQ(gcViewport::s_bFullscreen, c.nActive <= 1);
    }
    // The aspect ratio is global to the host, so it is put back to 4:3 for the tests that follow.
    ASSERT_TRUE(SCHostSetAspectRatio(SC_ASPECT_RATIO_4x3));
}

TEST_F(ViewportTest, AnUnknownConfigurationDeactivatesTheSplitViewsAndKeepsTheirRectangles)
{
    gcViewport::SetConfiguration(gcViewport::ConfigQuadrants);
    // View 4 is switched on by hand to show that SetConfiguration touches the activity of the four
    // split views and leaves this one alone.
    gcViewport::s_viewports[4].m_bActive = true;
    Rect const before = ViewRect(3);
    for (int nConfig : {5, -1}) {
        gcViewport::SetConfiguration(static_cast<gcViewport::gcConfig>(nConfig));
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(gcViewport::s_viewports[i].m_bActive) << i;
        EXPECT_TRUE(gcViewport::s_viewports[4].m_bActive);
        EXPECT_EQ(ViewRect(3), before);
        // The flag follows the split views: none of them is active, so it is true even though view
        // 4 still is.
        EXPECT_TRUE(gcViewport::s_bFullscreen);
    }
    // ResetAll goes further than an unknown configuration does: it also switches view 4 off and
    // sets the previous configuration to -1.
    gcViewport::ResetAll();
    EXPECT_FALSE(gcViewport::s_viewports[4].m_bActive);
    EXPECT_EQ(gcViewport::s_prevConfig, -1);
    EXPECT_EQ(gcViewport::s_curConfig, gcViewport::ConfigFull);
}

TEST_F(ViewportTest, QuadrantsWithoutViewTwosWorldGiveThreeListeners)
{
    gcViewport::SetConfiguration(gcViewport::ConfigQuadrants);
    // View 2 stays active in the quadrant layout and loses just its world, so four active split
    // views give 4 - 1 = 3 listeners.
    gcViewport::s_viewports[2].m_bWorldView = false;
    mOCS listeners[gcViewport::s_nNumViewports];
    EXPECT_EQ(gcViewport::GetListeners(listeners), 3);
}

TEST_F(ViewportTest, TheViewsAreNamedOneToFiveAndAreFoundByTheEntityTheyFollow)
{
    char name[32] = "";
    // The name counts from one while the array counts from zero, so index 2 gives "Viewport3".
    gcViewport::s_viewports[2].GetName(name);
    EXPECT_STREQ(name, "Viewport3");

    CameraProbeEntity entity(7);
    gcViewport::SetConfiguration(gcViewport::ConfigQuadrants);
    EXPECT_EQ(gcViewport::Get(&entity), nullptr);
    // Looking at the entity from a point does not count as following it. View 1 comes before view
    // 3, yet the lookup below must return view 3.
    gcViewport::s_viewports[1].m_camera.NewState(gcCamera::ModeLookFromPointAtEntity, 0, entity.Handle());
    gcViewport::s_viewports[3].m_camera.Follow(0, entity.Handle());
    EXPECT_EQ(gcViewport::Get(&entity), &gcViewport::s_viewports[3]);
    // Following with avoidance does count, and view 2 is now returned although view 3 still
    // follows the same entity.
    gcViewport::s_viewports[2].m_camera.FollowWithAvoidance(0, entity.Handle());
    EXPECT_EQ(gcViewport::Get(&entity), &gcViewport::s_viewports[2]);
    // An inactive view is passed over even while its camera follows the entity, so the answer
    // falls back to view 3.
    gcViewport::s_viewports[2].m_bActive = false;
    EXPECT_EQ(gcViewport::Get(&entity), &gcViewport::s_viewports[3]);
    // The views are reset here, while the entity still exists; TearDown runs after this local has
    // been destroyed.
    gcViewport::ResetAll();
}

TEST_F(ViewportTest, AnEntitySnappedMovesTheCameraThatFollowsIt)
{
    CameraProbeEntity entity(8, mVec3(1.0f, 2.0f, 0.0f));
    gcCamera& camera = gcViewport::s_viewports[0].m_camera;
    camera.Follow(0, entity.Handle());
    camera.UpdateMotion(10);
    // The second Follow is given 600 and just 10 is run, so the snap arrives while that change is
    // still under way.
    camera.Follow(600, entity.Handle());
    camera.UpdateMotion(10);
    mOCS frame = mOCS::Identity();
    frame.position.Set(30.0f, 40.0f, 0.0f);
    entity.SnapTo(frame, true);
    // After the snap a single state is left, already at its new place: the entity's y is 40 and
    // the camera is expected 5 short of it, at 35, without a further UpdateMotion.
    EXPECT_EQ(camera.m_nStateCount, 1);
    EXPECT_NEAR(camera.m_states[0].m_position.y, 35.0f, 1e-3f) << camera.m_states[0].m_position;
}

// A dialog open on a layer; flags as given.
class OpenDialog {
public:
    // The flags and the layer are set before the dialog is opened. A constructor cannot use the
    // ASSERT macros, which return from the function, so a failed open is reported and the test
    // goes on.
    OpenDialog(gcUI& ui, uint32_t nFlags) : m_ui(ui)
    {
        m_dialog.SetFlags(nFlags);
        m_dialog.SetUI(&ui);
        EXPECT_TRUE(ui.ActualOpenDialog(&m_dialog));
    }
    // The body runs before m_dialog is destroyed, so the layer closes a dialog that still exists.
    // It closes on the layer given at construction.
    ~OpenDialog() { m_ui.ActualCloseDialog(&m_dialog, false); }
    // The layer is given the address of m_dialog, so a copy would hold a different dialog that was
    // never opened.
    OpenDialog(OpenDialog const&) = delete;
    OpenDialog& operator=(OpenDialog const&) = delete;
    gcUIDialog m_dialog{nullptr};

private:
    gcUI& m_ui;
};

TEST_F(ViewportTest, ThePausingDialogIsLookedForOnTheFullscreenLayerFirst)
{
    EXPECT_EQ(gcViewport::GetPausingDialog(), nullptr);
    OpenDialog onView(gcViewport::s_viewports[1].m_camera.m_ui, gcUIDialog::s_nPausesGame);
    EXPECT_EQ(gcViewport::GetPausingDialog(), &onView.m_dialog);
    {
        // The inner scope closes this dialog again, so the next one opened is alone on the
        // full-screen layer.
        OpenDialog fullscreen(gcUI::s_fullscreenUI, gcUIDialog::s_nPausesGame);
        EXPECT_EQ(gcViewport::GetPausingDialog(), &fullscreen.m_dialog);
    }
    // Single-player pause: with two local players it does not pause.
    OpenDialog single(gcUI::s_fullscreenUI, gcUIDialog::s_nPausesGame | gcUIDialog::s_nPausesSinglePlayer);
    EXPECT_EQ(gcViewport::GetPausingDialog(), &single.m_dialog);
    // Two controller ids make two local players. The search then passes over the single-player
    // dialog and goes on to the view's layer, where it finds the one that still pauses.
    gcPlayer::s_nLocalControllerId[0] = 0;
    gcPlayer::s_nLocalControllerId[1] = 1;
    EXPECT_EQ(gcViewport::GetPausingDialog(), &onView.m_dialog);
    // The ids are static, so they are set to -1 again for later tests.
    gcPlayer::s_nLocalControllerId[0] = gcPlayer::s_nLocalControllerId[1] = -1;
}

TEST_F(ViewportTest, ARecordNamingADialogRestoredOnAnotherViewsLayerMovesItThere)
{
    gcUI& first = gcViewport::s_viewports[1].m_camera.m_ui;
    gcUI& second = gcViewport::s_viewports[2].m_camera.m_ui;
    std::vector<uint8_t> buffer(1024);
    cOutStream out(buffer.data(), static_cast<int>(buffer.size()));
    {
        OpenDialog open(first, gcUIDialog::s_nDefaultFlags);
        // The record of a layer holding the dialog, read into both layers.
        open.m_dialog.SetGUID(cGUID(0x44470002u, 1));
        open.m_dialog.SetLoadResult(true);
        ASSERT_TRUE(cManager::Add(&open.m_dialog));
        // The record is written while the dialog is open, so it names the dialog. The dialog is
        // then closed and taken off its layer, so that what follows comes from the reads alone.
        first.Write(out);
        first.ActualCloseDialog(&open.m_dialog, false);
        open.m_dialog.SetUI(nullptr);
        // The stream counts bits, so the length is rounded up to whole bytes: 17 bits would give
        // (17 + 7) / 8 = 3.
        cInStream in(buffer.data(), (out.m_nBitPos + 7) / 8);
        first.Read(in);
        // A second stream over the same bytes starts again at the first bit. Reading it into the
        // other layer must take the dialog away from the first, where it is no longer found (-1),
        // and put it at index 0 of the second.
        cInStream again(buffer.data(), (out.m_nBitPos + 7) / 8);
        second.Read(again);
        EXPECT_EQ(again.m_nBitPos, out.m_nBitPos);
        EXPECT_EQ(first.FindDialog(&open.m_dialog), -1);
        EXPECT_EQ(second.FindDialog(&open.m_dialog), 0);
        EXPECT_EQ(open.m_dialog.GetUI(), &second);
    }
}

TEST_F(ViewportTest, FreeLookOnViewZeroSkipsItsLayerAndTheFullscreenLayer)
{
    gcUI& viewUI = gcViewport::s_viewports[0].m_camera.m_ui;
    // The pass without free look comes first and shows that the fades do run, which gives the zero
    // alpha of the second pass its meaning.
    for (bool bFreeLook : {false, true}) {
        gcViewport::s_viewports[0].m_camera.m_bFreeLook = bFreeLook;
        gcCamera::s_bPauseModeEnabled = bFreeLook;
        // Both fades are started anew in each pass with a length of 600. After an update of 60 a
        // layer that ran has an alpha above 0, and a skipped one is still at exactly 0.
        for (gcUI* pUI : {&viewUI, &gcUI::s_fullscreenUI})
            pUI->GetScreenFader().Fade(true, true, cHandleT<eMaterial>(), 0.0f, 600, nullptr, cHandle(), 0.0f);
        gcViewport::UpdateAll(60);
        for (gcUI* pUI : {&viewUI, &gcUI::s_fullscreenUI})
            EXPECT_EQ(pUI->GetScreenFader().GetAlpha() == 0.0f, bFreeLook) << bFreeLook;
    }
    gcCamera::s_bPauseModeEnabled = false;
    gcViewport::s_viewports[0].m_camera.m_bFreeLook = false;
}

// The comparison is exact on purpose: a held value must not change at all, and the slightest move
// counts as motion.
bool Same(mVec3 const& a, mVec3 const& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// While the map is paused a view's camera neither moves nor glides its
// environment; its layer still runs. Unpaused, both go on.
TEST_F(ViewportTest, APausedMapHoldsTheCameraAndItsEnvironmentButNotTheLayer)
{
    cDynamicMemPool pool("ViewportTest map", 1024 * 1024, 0);
    // The current map pointer is saved before the new map is made and stored back after that map
    // is deleted, so later tests find it as it was.
    gcMap* const pSaved = gcMap::s_pMap.load();
    auto* pMap = static_cast<gcMap*>(gcMap::New(&pool, nullptr));
    ASSERT_NE(pMap, nullptr);
    gcCamera& camera = gcViewport::s_viewports[0].m_camera;
    gcUI& viewUI = camera.m_ui;
    // The camera state, the ambient colour and the fade are all given somewhere to go before the
    // loop. Without pending motion, standing still while paused would prove nothing.
    gcCamera::InitializeFixedState(camera.NewState(gcCamera::ModeLookFromPoint, 600, cHandleT<gcEntity>()),
                                   mVec3(10.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f));
    camera.m_ambientColorMotion.m_target.Set(1.0f, 1.0f, 1.0f);
    viewUI.GetScreenFader().Fade(true, true, cHandleT<eMaterial>(), 0.0f, 600, nullptr, cHandle(), 0.0f);
    for (bool bPaused : {true, false}) {
        if (bPaused)
            pMap->SetStateBits(gcMap::STATE_PAUSED);
        else
            pMap->ClearStateBits(gcMap::STATE_PAUSED);
        // The starting values are taken again in each pass, so each update of 60 is judged on its
        // own.
        mVec3 const eye = camera.m_eyePosition;
        mVec3 const ambient = camera.m_ambientColorMotion.m_value;
        float const fAlpha = viewUI.GetScreenFader().GetAlpha();
        gcViewport::UpdateAll(60);
        EXPECT_EQ(Same(camera.m_eyePosition, eye), bPaused) << bPaused << " " << camera.m_eyePosition;
        EXPECT_EQ(Same(camera.m_ambientColorMotion.m_value, ambient), bPaused) << bPaused;
        // The alpha must change in both passes, since the layer runs whether or not the map is
        // paused.
        EXPECT_NE(viewUI.GetScreenFader().GetAlpha(), fAlpha) << bPaused;
    }
    delete pMap;
    gcMap::s_pMap.store(pSaved);
}

// The render-target view with a 64 x 32 target on the full-screen video.
class ViewportClearTest : public RenderTargetFixture {
protected:
    void SetUp() override
    {
        RenderTargetFixture::SetUp();
        ASSERT_TRUE(gcViewport::Initialize());
        // Load can fail fatally inside itself, which by default ends just Load; the wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(Load(m_target, 64, 32));
        // The id is set before the target is added to the manager, and the camera's handle is made
        // last. TearDown goes the other way and drops the handle before removing the target.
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
    // An nAlpha of -1 marks the case where no clear is expected; otherwise it is the alpha the
    // clear colour must have.
    struct Case {
        bool bActive;
        bool bCameraTarget;
        int nAlpha;
    } const kCases[] = {{true, true, 0}, {true, false, 0xFF}, {false, false, -1}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bActive << c.bCameraTarget);
        gcViewport::s_viewports[gcViewport::s_nRenderTargetViewport].m_bActive = c.bActive;
        m_target.m_bCameraTarget = c.bCameraTarget;
        // These odd numbers match neither the target's size nor an origin of 0, so both a kept and
        // a replaced viewport can be told apart.
        eViewport const before(1, 2, 3, 4);
        Camera().SetViewport(&before, false);
        // The host's record is emptied first, so the copies read back come from Clear alone.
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
        // The channels are compared as ints in one vector, so a failure prints all four as
        // numbers.
        EXPECT_EQ((std::vector<int>{copies[1].clearColor.r, copies[1].clearColor.g, copies[1].clearColor.b,
                                    copies[1].clearColor.a}),
                  (std::vector<int>{0, 0, 0, c.nAlpha}));
        EXPECT_FALSE(m_target.m_bSelected);
        // The viewport goes from (1, 2, 3, 4) to the whole 64 x 32 target.
        EXPECT_EQ(after, eViewport(0, 0, 64, 32));
    }
}

} // namespace
