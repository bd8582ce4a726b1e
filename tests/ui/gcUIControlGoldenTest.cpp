// Golden frames of the controls: a button, a check box, an edit box with
// its cursor and a marquee clipped to its content, in a dialog drawn full
// screen, in a second split view and on a tilted panel in the world.
#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/ui/ControlFixture.h"
#include "ui/gcUI.h"
#include "ui/gcUIButton.h"
#include "ui/gcUICheckBox.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIEditBox.h"
#include "ui/gcUIGeom.h"
#include "ui/gcUIMarqueeControl.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

namespace {

class gcUIControlGolden : public ControlTest {
protected:
    // Puts one control in each cell of a two by two root group, gives them a fixed look and opens
    // the dialog last, when its contents are complete. The three tests share this scene, so a
    // change here alters all three pictures.
    void SetUp() override
    {
        ControlTest::SetUp();
        // These tests compare the frame buffer and never read recorded draws.
        GXHostSetRecording(false);
        m_pMaterial->m_colour = eColor(0xFFFFFFFFu);
        gcUIWidgetGroup& root = m_pDialog->GetRootGroup();
        root.SetDimensions(2, 2);
        eSprite* const pBack = Sprite(140, 40);
        // Gives a control its cell and a common look. Control flags of 0 make the size come from
        // m_controlSize, 140 by 40, and not from the sprite. The text buffer gets 64 characters
        // before SetText; the longest text used here has 32.
        auto place = [&](gcUITextControl* p, int nCell, char16_t const* pText) {
            p->InsertIntoDialog(m_pDialog);
            root.InsertInDrawOrder(nCell, p, nullptr);
            p->m_font = cHandleT<eFont>(m_pFont);
            p->m_nControlFlags = 0;
            p->m_controlSize = mVec2(140, 40);
            p->m_stateSprites[0] = cHandleT<eSprite>(pBack);
            p->m_text.SetSize(64, u'\0');
            p->SetText(pText, -1);
            p->m_normalColor = eColor(0xFF2040C0u);
        };
        auto* pButton = static_cast<gcUIButton*>(gcUIButton::New(&m_pool, &root));
        place(pButton, 0, u"Button");
        auto* pCheck = static_cast<gcUICheckBox*>(gcUICheckBox::New(&m_pool, &root));
        place(pCheck, 1, u"Checked");
        pCheck->m_checkedSprites[0] = cHandleT<eSprite>(Sprite(40, 40));
        // Set after place, which cleared the flags. The box now takes its size from its sprite,
        // which is the 40 by 40 checked one once Check(true) has run.
        pCheck->m_nControlFlags = gcUIControl::s_nSpriteSize;
        pCheck->Check(true);
        auto* pEdit = static_cast<gcUIEditBox*>(gcUIEditBox::New(&m_pool, &root));
        place(pEdit, 2, u"Edit me");
        // No box behind it, so that the white cursor shows.
        pEdit->m_stateSprites[0] = cHandleT<eSprite>();
        pEdit->m_cursorSprite = cHandleT<eSprite>(Sprite(2, 16));
        // Position 4 puts the cursor after "Edit", in front of the space.
        pEdit->SetCursorPos(4);
        auto* pMarquee = static_cast<gcUIMarqueeControl*>(gcUIMarqueeControl::New(&m_pool, &root));
        place(pMarquee, 3, u"A marquee far wider than its box");
        // A fixed offset, set by hand, shows the text part-way through its scroll without
        // depending on elapsed time.
        pMarquee->m_fScrollOffset = -30.0f;
        // Shown and enabled, as the dialog's showing leaves them.
        root.HandleEnable(false);
        root.HandleShow(false);
        for (gcUIWidget* p : {static_cast<gcUIWidget*>(pButton), static_cast<gcUIWidget*>(pCheck),
                              static_cast<gcUIWidget*>(pEdit), static_cast<gcUIWidget*>(pMarquee)}) {
            p->HandleEnable(false);
            p->HandleShow(false);
        }
        m_ui.OpenDialog(m_pDialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        // The layer lets go of the dialog before the base class tears down the fixture that holds
        // it. Update(0) gives the layer one more pass without any time going by.
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
        ControlTest::TearDown();
    }
    // Starts a picture from a known background. The viewport is reset before the clear, because
    // the split view test sets one that covers just a quarter of the screen.
    void Frame()
    {
        eVideo::SetViewport(nullptr);
        ClearFrameBuffer(GXColor{24, 32, 48, 255});
        eDisplayList::Flip();
    }

    gcUI m_ui{nullptr, 0};
};

} // namespace

TEST_F(gcUIControlGolden, FullScreen)
{
    Frame();
    m_view.Set(eViewport(0, 0, 640, 480));
    eVideo::SetCamera(m_view.m_camera);
    // The layout rectangle is centred on the origin: 640 by 480 starting at (-320, -240), which
    // matches the viewport set above.
    m_ui.Draw(m_view.m_camera, mOCS::Identity(), eRect(-320, -240, 640, 480));
    eMaterial::Flip();
    EXPECT_GOLDEN_FRAME("controls_full_screen");
}

TEST_F(gcUIControlGolden, InASecondSplitView)
{
    Frame();
    // The top-right view of four.
    eViewport const view(320, 0, 320, 240);
    // Viewport and scissor get the same 320 by 240 rectangle, so that what is drawn stays inside
    // this view and the rest of the frame keeps the background.
    eVideo::SetViewport(&view);
    eVideo::SetScissor(&view);
    m_view.Set(view);
    eVideo::SetCamera(m_view.m_camera);
    // The layer of a view lays out over the view's own screen rectangle.
    eRect screen;
    m_view.m_camera.GetOrthoRect(&screen);
    m_ui.Draw(m_view.m_camera, mOCS::Identity(), screen);
    eMaterial::Flip();
    EXPECT_GOLDEN_FRAME("controls_split_view");
}

TEST_F(gcUIControlGolden, OnATiltedPanelInTheWorld)
{
    Frame();
    eCamera camera;
    eViewport const screen(0, 0, 640, 480);
    camera.SetViewport(&screen, false);
    // The near and far distances are 0.1 and 100, and the panel is placed 2 units along y, well
    // between them.
    camera.SetFOV(70.0f, 0.1f, 100.0f);
    camera.SetCameraToWorld(mOCS::Identity(), true);
    eVideo::SetCamera(camera);
    auto* pTemplate = static_cast<gcUIGeomTemplate*>(gcUIGeomTemplate::New(&m_pool, nullptr));
    pTemplate->m_fPanelSize = 2.0f;
    eGeom* pInstance = nullptr;
    eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, pTemplate, &pInstance);
    auto* pGeom = static_cast<gcUIGeom*>(pInstance);
    // SetUp opened the dialog on m_ui. It is closed there first, so that it is not on two layers
    // when the panel's own layer opens it.
    m_ui.CloseAllDialogs();
    m_ui.Update(0);
    pGeom->GetUI().OpenDialog(m_pDialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
    pGeom->Update(1);
    mOCS frame;
    frame.SetHPR(25.0f, -20.0f, 0.0f);
    frame.position = mVec3(0.0f, 2.0f, 0.0f);
    // The placement must be applied before Cull, which tests the panel against the camera's world
    // frustum.
    pGeom->ApplyLocalToWorld(frame);
    eCameraBins bins(0x01, nullptr);
    pGeom->Cull(1, camera, camera.m_worldFrustum, &bins, 0, 0, nullptr, 1.0f);
    // The draw below takes entry 0, so the test stops here if culling dropped the panel.
    ASSERT_EQ(bins.GetNumDrawInfos(), 1);
    pGeom->Draw(bins.GetDrawInfo(0));
    eMaterial::Flip();
    EXPECT_GOLDEN_FRAME("controls_on_a_panel");
    // The instance goes before the template it was created from.
    delete pGeom;
    delete pTemplate;
}
