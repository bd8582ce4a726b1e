// Whole frames of a screen layer as the display shows them, against golden
// images kept beside the test: a dialog's background panel, resizable frame
// and a scrolled fixed-size group under the letterbox bars and the screen
// fader with a dialog above the fade; a dialog halfway through its slide and
// its scale.
#include "ui/gcUI.h"

#include "core/cManager.h"
#include "math/mOCS.h"
#include "platform/eConfigBase.h"
#include "platform/eVideo.h"
#include "render/eCamera.h"
#include "render/eStandardSpriteMtl.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/ScreenView.h"
#include "tests/fixtures/ui/SizedUIWidget.h"
#include "tests/platform/VideoFixture.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Updates of 50 ticks: a transition of one second moves a tenth a step.
constexpr int kStep = 50;

class gcUIGoldenFrame : public DialogTest {
protected:
    void SetUp() override { ASSERT_TRUE(StartVideoOnTestClock()); }
    void TearDown() override
    {
        m_layer.CloseAllDialogs();
        m_layer.Update(0);
        eMaterial::s_pLastMaterial = nullptr;
        for (eStandardSpriteMtl* p : m_materials)
            cManager::Remove(p);
        eVideoPlatform::Uninitialize();
        ResetVideoStatics();
    }

    // A sprite material of one colour (0xAARRGGBB) and no texture.
    eStandardSpriteMtl* Colour(uint32_t nArgb)
    {
        auto* p = static_cast<eStandardSpriteMtl*>(eStandardSpriteMtl::New(&m_pool, nullptr));
        p->m_colour = eColor(nArgb);
        p->SetGUID(cGUID(0x5A4F0000u + static_cast<uint32_t>(m_materials.size()), 1));
        p->SetLoadResult(true);
        EXPECT_TRUE(cManager::Add(p));
        m_materials.push_back(p);
        return p;
    }
    cHandleT<eSprite> Sprite(uint32_t nArgb, float w = 1, float h = 1)
    {
        eSprite* p = m_sprites.Sprite(&m_pool, w, h);
        p->m_material = cHandleT<eSpriteMtl>(Colour(nArgb));
        return cHandleT<eSprite>(p);
    }
    // A widget of the size drawing a sprite of the colour, in a new cell
    // (one more column) of the group, registered in the dialog.
    SizedUIWidget* Picture(gcUIDialog& dialog, gcUIWidgetGroup& group, float w, float h, uint32_t nArgb)
    {
        int const nCell = group.GetNumCols();
        group.SetDimensions(1, nCell + 1);
        auto* p = new (&m_pool) SizedUIWidget(&group, mVec2(w, h));
        p->m_pSprite = Sprite(nArgb).Get();
        p->InsertIntoDialog(&dialog);
        group.InsertInDrawOrder(nCell, p, nullptr);
        return p;
    }
    // A fixed-size group 100 x 40 scrolled 10 left, holding a row of five
    // 40 x 40 squares of red, green, blue, yellow and cyan (200 wide,
    // centred on it), registered in the dialog.
    gcUIWidgetGroup* ScrolledGroup(gcUIDialog& dialog, gcUIWidgetGroup& parent)
    {
        auto* pGroup = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, &parent));
        pGroup->m_nGroupFlags |= gcUIWidgetGroup::s_nFixedSize;
        pGroup->m_size = mVec2(100, 40);
        pGroup->m_nScrollX = 40; // quarter units: 10
        pGroup->SetDimensions(1, 0);
        pGroup->InsertIntoDialog(&dialog);
        for (uint32_t nArgb : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu})
            Picture(dialog, *pGroup, 40, 40, nArgb);
        return pGroup;
    }
    // A dialog that ignores the safe area, its root group not shown yet.
    gcUIDialog* Plain(uint32_t nExtraFlags = 0)
    {
        return Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nIgnoresSafeArea | nExtraFlags);
    }

    // Two whole frames of the layer with the frame, as the game's
    // dialog-only loops draw them: the second is what the display shows.
    void Frames(gcUI const& layer, mOCS const& frame)
    {
        for (int i = 0; i < 2; ++i) {
            eVideo::PreFlip();
            eVideo::BeginFrame();
            eVideo::SetViewport(nullptr);
            eVideo::Clear(true, true, 0, 1.0f, nullptr);
            eCamera camera;
            camera.MakeOrtho(nullptr, false);
            eVideo::SetCamera(camera);
            eRect screen;
            camera.GetOrthoRect(&screen);
            layer.Draw(camera, frame, screen);
            eVideo::EndFrame();
            eVideo::Flip();
        }
    }

    SpriteRegistry m_sprites{0x5A400000u};
    std::vector<eStandardSpriteMtl*> m_materials;
    gcUI m_layer{nullptr, 0};
};

TEST_F(gcUIGoldenFrame, APanelAFrameAndAScrolledGroupUnderTheFadersWithADialogAboveTheFade)
{
    // A 2 x 2 panel of four colours behind a frame of grey corners and
    // light edges around the scrolled group, whose squares are clipped to it.
    // The screen fader covers all that at half strength.
    gcUIDialog* pDialog = Plain(gcUIDialog::s_nResizableFrame);
    pDialog->SetBackgroundGrid(2, 2);
    pDialog->m_backgroundTiles.SetSize(4, cHandleT<eSprite>());
    uint32_t const panel[4] = {0xFF803030u, 0xFF308030u, 0xFF303080u, 0xFF808030u};
    for (int i = 0; i < 4; ++i)
        pDialog->m_backgroundTiles[i] = Sprite(panel[i]);
    pDialog->m_frameSprites.SetSize(9, cHandleT<eSprite>());
    for (int i = 0; i < 9; ++i) {
        bool const bCorner = i == 0 || i == 2 || i == 6 || i == 8;
        pDialog->m_frameSprites[i] = i == 4 ? cHandleT<eSprite>() : Sprite(bCorner ? 0xFF909090u : 0xFFD0D0D0u, 12, 12);
    }
    gcUIWidgetGroup& root = pDialog->GetRootGroup();
    root.SetDimensions(1, 1);
    root.InsertInDrawOrder(0, ScrolledGroup(*pDialog, root), nullptr);
    // Beside it, an empty widget of 60 x 80: the panel shows there and
    // above and below the group.
    auto* pSpacer = new (&m_pool) SizedUIWidget(&root, mVec2(60, 80));
    pSpacer->InsertIntoDialog(pDialog);
    root.SetDimensions(1, 2);
    root.InsertInDrawOrder(1, pSpacer, nullptr);
    Open(m_layer, pDialog);

    // Above the fade: a white square, over the group's middle.
    gcUIDialog* pAbove = Plain(gcUIDialog::s_nAboveScreenFader);
    Picture(*pAbove, pAbove->GetRootGroup(), 30, 30, 0xFFFFFFFFu);
    Open(m_layer, pAbove);

    // Letterbox bars of 40 in dark blue; the screen half covered in black.
    m_layer.GetLetterboxFader().Fade(true, true, cHandleT<eMaterial>(Colour(0xFF102040u)), 40.0f, 0, nullptr, cHandle(),
                                     0.0f);
    m_layer.GetScreenFader().Fade(true, true, cHandleT<eMaterial>(Colour(0xFF000000u)), 0.0f,
                                  10 * kStep + 2 * eConfigBase::s_updateTime, nullptr, cHandle(), 0.0f);
    for (int i = 0; i < 5; ++i)
        m_layer.Update(kStep);
    ASSERT_NEAR(m_layer.GetScreenFader().GetAlpha(), 0.5f, 1e-5f);
    Frames(m_layer, mOCS::Identity());
    EXPECT_GOLDEN_SHOWN_FRAME("dialog_panel_frame_group_faders");
}

TEST_F(gcUIGoldenFrame, ADialogHalfwayThroughItsSlideAndItsScale)
{
    struct Case {
        char const* pName;
        uint8_t nKind;
    } const kCases[] = {
        {"dialog_slide_half", gcUIDialog::s_nTransitionSlide},
        {"dialog_scale_half", gcUIDialog::s_nTransitionScale},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        gcUIDialog* pDialog = Plain();
        pDialog->SetBackgroundGrid(1, 1);
        pDialog->m_backgroundTiles.SetSize(1, Sprite(0xFF406080u));
        gcUIWidgetGroup& root = pDialog->GetRootGroup();
        Picture(*pDialog, root, 120, 80, 0xFFE0A020u);
        Picture(*pDialog, root, 60, 80, 0xFF20A0E0u);
        // The slide runs from 200 right to its place.
        TestShowAction* pAction = Action(gcDoUIShowDialog::s_nDefaultFlags);
        Transition(*pAction, c.nKind, 1.0f);
        pAction->m_slideStart = mVec2(200, 100);
        pAction->m_slideEnd = mVec2(0, 0);
        m_layer.OpenDialog(pDialog, pAction, cHandle(), cHandle(), 0, 0, 0);
        for (int i = 0; i < 5; ++i)
            m_layer.Update(kStep);
        ASSERT_NEAR(pDialog->GetTransitionProgress(), 0.5f, 1e-5f);
        Frames(m_layer, mOCS::Identity());
        EXPECT_GOLDEN_SHOWN_FRAME(c.pName);
        m_layer.CloseAllDialogs();
    }
}

// The layer's frame turned 30 degrees about the view axis and moved: the
// group's squares turn with it, clipped to the upright bound of its turned
// rectangle.
TEST_F(gcUIGoldenFrame, AFixedSizeGroupOnATiltedWorldLayer)
{
    gcUI world(nullptr, gcUI::s_nWorldLayer);
    gcUIDialog* pDialog = Plain();
    gcUIWidgetGroup& root = pDialog->GetRootGroup();
    root.SetDimensions(1, 1);
    root.InsertInDrawOrder(0, ScrolledGroup(*pDialog, root), nullptr);
    Open(world, pDialog);
    float const c = std::cos(30.0f * 3.14159265f / 180.0f), s = std::sin(30.0f * 3.14159265f / 180.0f);
    mOCS frame = mOCS::Identity();
    frame.right = mVec3(c, 0, s);
    frame.up = mVec3(-s, 0, c);
    frame.position = mVec3(60, 0, 40);
    Frames(world, frame);
    EXPECT_GOLDEN_SHOWN_FRAME("fixed_group_tilted_world_layer");
    world.CloseAllDialogs();
    world.Update(0);
}

} // namespace
