// Dialog placement and layer drawing: safe margins unless the dialog or its
// layer says otherwise, each axis at least the content, the resizable
// frame around the content, and the layer's draw layers: covering, the
// upper layer, and dialogs above the screen fader drawn after it.
#include "ui/gcUIDialog.h"

#include "math/mOCS.h"
#include "platform/eConfigBase.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/ScreenView.h"
#include "tests/fixtures/ui/SizedUIWidget.h"
#include "ui/gcUI.h"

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
