// Golden frames of the views' drawing over the world: four split-screen
// views of the three-room world, each with a dialog on its own UI layer,
// then the full-screen layer's dialog over them. The world's test geometry
// draws nothing, so the frames show where each layer lands: every view's
// dialog centred in its own rectangle, the full-screen dialog in the
// screen's centre over them.
#include "camera/gcViewport.h"

#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "render/eMaterial.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/ui/ControlFixture.h"
#include "ui/gcUI.h"
#include "ui/gcUIButton.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kViews = 4;

class ViewportGolden : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        GXHostSetRecording(false);
        ASSERT_TRUE(gcViewport::Initialize());
        m_pMaterial->m_colour = eColor(0xFFFFFFFFu);
        m_rooms.AddToWorld();
        gcViewport::AddToWorld(&m_rooms.m_world);
        // Each view looks from another room: A, B, C and A's far corner.
        mVec3 const eyes[kViews] = {{1.0f, 1.0f, 5.0f}, {15.0f, 5.0f, 5.0f}, {3.0f, 3.0f, 3.0f}, {9.0f, 9.0f, 5.0f}};
        eRoom* const rooms[kViews] = {m_rooms.m_pA, m_rooms.m_pB, m_rooms.m_pC, m_rooms.m_pA};
        for (int i = 0; i < kViews; ++i) {
            mOCS frame = mOCS::Identity();
            frame.position = eyes[i];
            eCamera& render = gcViewport::s_viewports[i].m_camera.m_renderCamera;
            render.SetCameraToWorld(frame, true);
            render.m_pRoom = rooms[i];
        }
    }
    void TearDown() override
    {
        for (auto& [pUI, pDialog] : m_open) {
            pUI->ActualCloseDialog(pDialog, false);
            delete pDialog;
        }
        for (int i = 0; i < gcViewport::s_nNumViewports; ++i) {
            eCamera& render = gcViewport::s_viewports[i].m_camera.m_renderCamera;
            render.Reset();
            render.m_pWorld = nullptr;
            render.m_pRoom = nullptr;
        }
        gcViewport::ResetAll();
        ControlTest::TearDown();
    }

    // A dialog holding one button of the size with the text, open on ui.
    void OpenButton(gcUI& ui, float w, float h, char16_t const* pText, uint32_t nColor)
    {
        WidgetTestDialog* const pDialog = Dialog();
        gcUIWidgetGroup& root = pDialog->GetRootGroup();
        root.SetDimensions(1, 1);
        auto* pButton = static_cast<gcUIButton*>(gcUIButton::New(&m_pool, &root));
        pButton->InsertIntoDialog(pDialog);
        root.InsertInDrawOrder(0, pButton, nullptr);
        pButton->m_font = cHandleT<eFont>(m_pFont);
        pButton->m_nControlFlags = 0;
        pButton->m_controlSize = mVec2(w, h);
        pButton->m_stateSprites[0] = cHandleT<eSprite>(Sprite(w, h));
        pButton->m_text.SetSize(32, u'\0');
        pButton->SetText(pText, -1);
        pButton->m_normalColor = eColor(nColor);
        for (gcUIWidget* p : {static_cast<gcUIWidget*>(&root), static_cast<gcUIWidget*>(pButton)}) {
            p->HandleEnable(false);
            p->HandleShow(false);
        }
        pDialog->SetUI(&ui);
        ASSERT_TRUE(ui.ActualOpenDialog(pDialog));
        m_open.push_back({&ui, pDialog});
    }

    // The world's frame, then the views' layers drawn over it.
    void DrawFrame()
    {
        eVideo::SetViewport(nullptr);
        ClearFrameBuffer(GXColor{24, 32, 48, 255});
        eDisplayList::Flip();
        gcViewport::Draw();
        eMaterial::Flip();
    }

    ThreeRoomWorld m_rooms;
    std::vector<std::pair<gcUI*, gcUIDialog*>> m_open;
};

struct GoldenCase {
    gcViewport::gcConfig nConfig;
    bool bFullscreenLayer;
    char const* pName;
};

class ViewportGoldenFrames : public ViewportGolden, public testing::WithParamInterface<GoldenCase> {};

TEST_P(ViewportGoldenFrames, EachLayerLandsInItsView)
{
    GoldenCase const& c = GetParam();
    gcViewport::SetConfiguration(c.nConfig);
    uint32_t const colors[kViews] = {0xFFC02020u, 0xFF20A020u, 0xFF2040C0u, 0xFFA020A0u};
    char16_t const* const texts[kViews] = {u"View 1", u"View 2", u"View 3", u"View 4"};
    for (int i = 0; i < kViews; ++i)
        OpenButton(gcViewport::s_viewports[i].m_camera.m_ui, 120, 40, texts[i], colors[i]);
    if (c.bFullscreenLayer)
        OpenButton(gcUI::s_fullscreenUI, 200, 60, u"Full screen", 0xFF000000u);
    DrawFrame();
    EXPECT_GOLDEN_FRAME(c.pName);
}

INSTANTIATE_TEST_SUITE_P(
    Views, ViewportGoldenFrames,
    testing::Values(GoldenCase{gcViewport::ConfigQuadrants, false, "viewports_quadrants"},
                    GoldenCase{gcViewport::ConfigQuadrants, true, "viewports_quadrants_fullscreen"},
                    GoldenCase{gcViewport::ConfigMainPlusThree, true, "viewports_main_plus_three_fullscreen"}),
    [](testing::TestParamInfo<GoldenCase> const& info) { return std::string(info.param.pName); });

} // namespace
