// Dialog placement and layer drawing: safe margins unless the dialog or its
// layer says otherwise, each axis at least the content, the resizable
// frame around the content, and the layer's draw layers: covering, the
// upper layer, and dialogs above the screen fader drawn after it.
#include "ui/gcUIDialog.h"

#include "core/cManager.h"
#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eStandardSpriteMtl.h"
#include "platform/eConfigBase.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/ScreenView.h"
#include "tests/fixtures/ui/SizedUIWidget.h"
#include "tests/platform/VideoFixture.h"
#include "ui/gcUI.h"
#include "ui/gcUIStackDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class gcUIDraw : public DialogTest {
protected:
    void TearDown() override
    {
        m_screenLayer.CloseAllDialogs();
        m_screenLayer.Update(0);
    }

    // A widget of the size in its own cell of the dialog's root group.
    SizedUIWidget* Sized(gcUIDialog& dialog, float w, float h)
    {
        gcUIWidgetGroup& root = dialog.GetRootGroup();
        int const nCell = root.GetNumCols();
        root.SetDimensions(1, nCell + 1);
        auto* p = new (&m_pool) SizedUIWidget(&root, mVec2(w, h));
        p->InsertIntoDialog(&dialog);
        root.InsertInDrawOrder(nCell, p, nullptr);
        p->m_pDrawOrder = &m_order;
        return p;
    }
    eSprite* Sprite(float w, float h) { return m_sprites.Sprite(&m_pool, w, h); }
    void Place(gcUIDialog const& dialog, eRect* pDialog, eRect* pContent)
    {
        dialog.GetScreenPosAndSize(&m_camera, m_screen, gcUIWidget::s_nDrawLayout, pDialog, pContent);
    }

    ScreenView m_view;
    eCamera& m_camera = m_view.m_camera;
    SpriteRegistry m_sprites{0x5A300000u};
    eRect const m_screen{-320, -240, 640, 480};
    gcUI m_screenLayer{nullptr, 0};
    std::vector<SizedUIWidget*> m_order;
};

::testing::AssertionResult Is(eRect const& r, float x, float y, float w, float h)
{
    if (std::fabs(r.x - x) < 0.01f && std::fabs(r.y - y) < 0.01f && std::fabs(r.width - w) < 0.01f &&
        std::fabs(r.height - h) < 0.01f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

} // namespace

TEST_F(gcUIDraw, DialogsKeepInsideTheSafeAreaUnlessTheyOrTheirLayerSayOtherwise)
{
    eConfigBase config(nullptr);
    config.m_nSafeAreaX = 20;
    config.m_nSafeAreaY = 10;
    struct Case {
        char const* pName;
        uint32_t nFlags;
        gcUI* pLayer;
        eRect dialog;
        eRect content;
    };
    gcUI* const pScreen = &m_screenLayer;
    Case const cases[] = {
        // 640 x 480 centred in the area (-300, -230, 600, 460); the content
        // fills the area.
        {"safe area", 0, pScreen, {-320, -240, 640, 480}, {-300, -230, 600, 460}},
        {"flag 0x1000", gcUIDialog::s_nIgnoresSafeArea, pScreen, {-320, -240, 640, 480}, {-320, -240, 640, 480}},
        {"world layer", 0, &m_ui, {-320, -240, 640, 480}, {-320, -240, 640, 480}},
    };
    for (Case const& c : cases) {
        gcUIDialog* pDialog = Dialog(c.nFlags);
        pDialog->SetUI(c.pLayer);
        eRect dialog, content;
        Place(*pDialog, &dialog, &content);
        EXPECT_TRUE(Is(dialog, c.dialog.x, c.dialog.y, c.dialog.width, c.dialog.height)) << c.pName;
        EXPECT_TRUE(Is(content, c.content.x, c.content.y, c.content.width, c.content.height)) << c.pName;
        pDialog->SetUI(nullptr);
    }
    // Each axis at least the content: a root group 700 wide.
    gcUIDialog* pWide = Dialog(gcUIDialog::s_nIgnoresSafeArea);
    pWide->GetRootGroup().m_nFlags |= gcUIWidget::s_nEffectivelyShown;
    pWide->GetRootGroup().m_size = mVec2(700, 10);
    eRect dialog, content;
    Place(*pWide, &dialog, &content);
    EXPECT_TRUE(Is(dialog, -350, -240, 700, 480));
    EXPECT_TRUE(Is(content, -350, -240, 700, 480));
}

TEST_F(gcUIDraw, AResizableFrameSitsAroundTheContent)
{
    gcUIDialog* pDialog = Dialog(gcUIDialog::s_nResizableFrame);
    pDialog->GetRootGroup().m_nFlags |= gcUIWidget::s_nEffectivelyShown;
    pDialog->GetRootGroup().m_size = mVec2(100, 50);
    pDialog->m_frameSprites.SetSize(9, cHandleT<eSprite>());
    // Left 8, right 10; top row 6 high, bottom row 4.
    pDialog->m_frameSprites[0] = cHandleT<eSprite>(Sprite(8, 6));
    pDialog->m_frameSprites[2] = cHandleT<eSprite>(Sprite(10, 6));
    pDialog->m_frameSprites[6] = cHandleT<eSprite>(Sprite(8, 4));
    pDialog->m_frameSprites[8] = cHandleT<eSprite>(Sprite(10, 4));
    eRect dialog, content;
    Place(*pDialog, &dialog, &content);
    EXPECT_TRUE(Is(dialog, -59, -30, 118, 60));
    // y grows upwards: the content starts above the bottom row, so that the
    // frame's middle row is beside it.
    EXPECT_TRUE(Is(content, -51, -26, 100, 50));
}

TEST_F(gcUIDraw, TheLayerDrawsCoveredUpperAndAboveTheFaderDialogsInOrder)
{
    gcUIDialog* pBottom = Dialog();
    SizedUIWidget* pBottomWidget = Sized(*pBottom, 10, 10);
    gcUIDialog* pUpper = Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nUpperLayer);
    SizedUIWidget* pUpperWidget = Sized(*pUpper, 10, 10);
    gcUIDialog* pAbove = Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nAboveScreenFader);
    SizedUIWidget* pAboveWidget = Sized(*pAbove, 10, 10);
    gcUIDialog* pTop = Dialog();
    SizedUIWidget* pTopWidget = Sized(*pTop, 10, 10);
    for (gcUIDialog* p : {pBottom, pUpper, pAbove, pTop})
        Open(m_screenLayer, p);
    m_screenLayer.Draw(m_camera, mOCS::Identity(), m_screen);
    // Stack order, with the upper layer after the others.
    EXPECT_EQ(m_order, (std::vector<SizedUIWidget*>{pBottomWidget, pAboveWidget, pTopWidget, pUpperWidget}));

    // With the screen fader up, the dialog above it comes last.
    m_order.clear();
    m_screenLayer.GetScreenFader().Fade(true, true, cHandleT<eMaterial>(), 0.0f, 600, nullptr, cHandle(), 0.0f);
    m_screenLayer.Draw(m_camera, mOCS::Identity(), m_screen);
    EXPECT_EQ(m_order, (std::vector<SizedUIWidget*>{pBottomWidget, pTopWidget, pUpperWidget, pAboveWidget}));
    m_screenLayer.GetScreenFader().Reset();

    // A dialog right below one that covers it is not drawn, unless in the
    // upper layer; a hidden dialog neither.
    pAbove->SetFlags(pAbove->GetFlags() | gcUIDialog::s_nCoversBelow);
    pTop->SetFlags(pTop->GetFlags() | gcUIDialog::s_nCoversBelow);
    m_order.clear();
    m_screenLayer.Draw(m_camera, mOCS::Identity(), m_screen);
    EXPECT_EQ(m_order, (std::vector<SizedUIWidget*>{pBottomWidget, pTopWidget, pUpperWidget}));
    pTop->SetFlags(pTop->GetFlags() | gcUIDialog::s_nHidden);
    m_order.clear();
    m_screenLayer.Draw(m_camera, mOCS::Identity(), m_screen);
    EXPECT_EQ(m_order, (std::vector<SizedUIWidget*>{pBottomWidget, pUpperWidget}));
}

namespace {

// Updates of 50 ticks: a transition of one second moves a tenth a step.
constexpr int kStep = 50;

TEST_F(gcUIDraw, ASlideMovesTheDialogAndItsContentByTheProgressShareOfTheOffset)
{
    gcUIDialog* pDialog = Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nIgnoresSafeArea);
    SizedUIWidget* pWidget = Sized(*pDialog, 10, 10);
    Open(m_screenLayer, pDialog);
    eRect restDialog, restContent;
    Place(*pDialog, &restDialog, &restContent);
    m_screenLayer.Draw(m_camera, mOCS::Identity(), m_screen);
    ASSERT_EQ(pWidget->m_draws.size(), 1u);
    eRect const rest = pWidget->m_draws.back().area;
    m_screenLayer.CloseAllDialogs();
    // A silent close leaves the progress at 1: a fresh dialog of the same
    // make slides in.
    pDialog = Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nIgnoresSafeArea);
    pWidget = Sized(*pDialog, 10, 10);

    TestShowAction* pAction = Action(gcDoUIShowDialog::s_nDefaultFlags);
    Transition(*pAction, gcUIDialog::s_nTransitionSlide, 1.0f);
    pAction->m_slideStart = mVec2(20, 10);
    pAction->m_slideEnd = mVec2(120, -30);
    m_screenLayer.OpenDialog(pDialog, pAction, cHandle(), cHandle(), 0, 0, 0);
    for (int i = 0; i < 5; ++i)
        m_screenLayer.Update(kStep);
    ASSERT_NEAR(pDialog->GetTransitionProgress(), 0.5f, 1e-5f);
    // Halfway: (20, 10) + 0.5 x (100, -40) = (70, -10), on both rectangles
    // and so on the widgets.
    eRect dialog, content;
    Place(*pDialog, &dialog, &content);
    EXPECT_TRUE(Is(dialog, restDialog.x + 70, restDialog.y - 10, restDialog.width, restDialog.height));
    EXPECT_TRUE(Is(content, restContent.x + 70, restContent.y - 10, restContent.width, restContent.height));
    pWidget->m_draws.clear();
    m_screenLayer.Draw(m_camera, mOCS::Identity(), m_screen);
    ASSERT_EQ(pWidget->m_draws.size(), 1u);
    EXPECT_TRUE(Is(pWidget->m_draws.back().area, rest.x + 70, rest.y - 10, rest.width, rest.height));
}

TEST_F(gcUIDraw, ScaleAndOpacityTransitionsHandTheProgressToTheWidgets)
{
    struct Case {
        char const* pName;
        uint8_t nKind;
        int nSteps;
        size_t nDraws;
        float fOpacity;
        float fScale;
    } const kCases[] = {
        {"scale halfway", gcUIDialog::s_nTransitionScale, 5, 1, 1.0f, 0.5f},
        {"opacity halfway", gcUIDialog::s_nTransitionOpacity, 5, 1, 0.5f, 1.0f},
        {"scale 0", gcUIDialog::s_nTransitionScale, 0, 0, 0, 0},
        {"opacity 0", gcUIDialog::s_nTransitionOpacity, 0, 0, 0, 0},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        gcUIDialog* pDialog = Dialog();
        SizedUIWidget* pWidget = Sized(*pDialog, 10, 10);
        TestShowAction* pAction = Action(gcDoUIShowDialog::s_nDefaultFlags);
        Transition(*pAction, c.nKind, 1.0f);
        m_screenLayer.OpenDialog(pDialog, pAction, cHandle(), cHandle(), 0, 0, 0);
        for (int i = 0; i < c.nSteps; ++i)
            m_screenLayer.Update(kStep);
        m_screenLayer.Draw(m_camera, mOCS::Identity(), m_screen);
        ASSERT_EQ(pWidget->m_draws.size(), c.nDraws);
        if (c.nDraws) {
            EXPECT_NEAR(pWidget->m_draws.back().fOpacity, c.fOpacity, 1e-5f);
            EXPECT_NEAR(pWidget->m_draws.back().fScale, c.fScale, 1e-5f);
        }
        m_screenLayer.CloseAllDialogs();
    }
}

// Drawing as the video kit records it: sprites of one registered sprite
// material, each a recorded draw whose first vertex, taken through the
// draw's position matrix, is its lower-left corner.
class gcUIDrawRecorded : public gcUIDraw {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartVideoOnTestClock());
        m_view.Set(eViewport(0, 0, 640, 480));
        m_pMaterial = static_cast<eStandardSpriteMtl*>(eStandardSpriteMtl::New(&m_pool, nullptr));
        m_pMaterial->SetGUID(cGUID(0x5A3F0000u, 1));
        m_pMaterial->SetLoadResult(true);
        ASSERT_TRUE(cManager::Add(m_pMaterial));
        GXHostSetRecording(true);
        GXHostClearRecord();
    }
    void TearDown() override
    {
        gcUIDraw::TearDown();
        eMaterial::s_pLastMaterial = nullptr;
        cManager::Remove(m_pMaterial);
        eVideoPlatform::Uninitialize();
        ResetVideoStatics();
    }
    eSprite* Tile()
    {
        eSprite* p = Sprite(1, 1);
        p->m_material = cHandleT<eSpriteMtl>(m_pMaterial);
        return p;
    }
    // The lower-left corner of every draw recorded since the last clear.
    static std::vector<mVec2> Corners()
    {
        std::vector<mVec2> corners;
        for (GXHostDraw const& draw : GXHostGetDraws()) {
            if (draw.vertices.empty() || !draw.pState)
                continue;
            float const(&m)[3][4] = draw.pState->posMtx[draw.pState->currentMtx / 3];
            float const* v = draw.vertices[0].pos;
            corners.emplace_back(m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2] + m[0][3],
                                 m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2] + m[1][3]);
        }
        return corners;
    }

    eStandardSpriteMtl* m_pMaterial = nullptr;
};

// Rows x columns cells of the dialog rectangle, a tile in each whose entry
// the array holds; drawn whether or not the content is on the screen.
TEST_F(gcUIDrawRecorded, TheBackgroundPanelFillsTheCellsItHasTilesForEvenOffScreen)
{
    for (bool bOffScreen : {false, true}) {
        SCOPED_TRACE(bOffScreen ? "content off the screen" : "on the screen");
        gcUIDialog* pDialog = Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nIgnoresSafeArea);
        SizedUIWidget* pWidget = Sized(*pDialog, 10, 10);
        pDialog->SetBackgroundGrid(2, 3);
        pDialog->m_backgroundTiles.SetSize(5, cHandleT<eSprite>());
        for (int i = 0; i < 5; ++i)
            pDialog->m_backgroundTiles[i] = cHandleT<eSprite>(Tile());
        // A slide standing still beyond the screen's right edge.
        TestShowAction* pAction = Action(gcDoUIShowDialog::s_nDefaultFlags);
        Transition(*pAction, bOffScreen ? gcUIDialog::s_nTransitionSlide : 0, 1.0f);
        pAction->m_slideStart = pAction->m_slideEnd = mVec2(2000, 0);
        m_screenLayer.OpenDialog(pDialog, pAction, cHandle(), cHandle(), 0, 0, 0);
        GXHostClearRecord();
        m_screenLayer.Draw(m_camera, mOCS::Identity(), m_screen);
        // Five tiles for six cells of 640 / 3 x 480 / 2.
        auto const& draws = GXHostGetDraws();
        ASSERT_EQ(draws.size(), 5u);
        for (GXHostDraw const& draw : draws) {
            ASSERT_EQ(draw.vertices.size(), 4u);
            EXPECT_NEAR(draw.vertices[2].pos[0] - draw.vertices[0].pos[0], 640.0f / 3, 1e-3f);
            EXPECT_NEAR(draw.vertices[2].pos[2] - draw.vertices[0].pos[2], 240.0f, 1e-3f);
        }
        EXPECT_EQ(pWidget->m_draws.size(), bOffScreen ? 0u : 1u);
        m_screenLayer.CloseAllDialogs();
    }
}

TEST_F(gcUIDrawRecorded, AStackDialogWithoutADialogOnlyClearsItsFrames)
{
    {
        gcUIStackDialog stack(nullptr);
        stack.Draw();
    }
    EXPECT_TRUE(GXHostGetDraws().empty());
    // Three frames, then the two cleared frames of the flush.
    auto const& copies = GXHostGetCopies();
    ASSERT_GE(copies.size(), 3u);
    for (GXHostCopy const& copy : copies) {
        EXPECT_TRUE(copy.toDisplay);
        EXPECT_EQ(copy.clearColor.r + copy.clearColor.g + copy.clearColor.b, 0);
    }

    // With one, its frames draw it and it leaves the layer at the end.
    GXHostClearRecord();
    gcUIDialog* pDialog = Dialog(gcUIDialog::s_nDefaultFlags);
    pDialog->SetBackgroundGrid(1, 1);
    pDialog->m_backgroundTiles.SetSize(1, cHandleT<eSprite>(Tile()));
    {
        gcUIStackDialog stack(pDialog);
        EXPECT_EQ(gcUI::s_fullscreenUI.FindDialog(pDialog), 0);
        EXPECT_EQ(GXHostGetDraws().size(), 2u);
    }
    EXPECT_EQ(gcUI::s_fullscreenUI.FindDialog(pDialog), -1);
}

} // namespace
