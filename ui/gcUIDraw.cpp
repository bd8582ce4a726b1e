// Drawing a layer and its dialogs: where a dialog sits in its screen
// rectangle (safe margins, its frame, a running slide), its background
// material, panel and frame, its widget tree, and the layer's letterbox
// bars and screen fader around the dialogs in their four draw layers.
#include "core/cHandle.h"
#include "effects/eSprite.h"
#include "math/mOCS.h"
#include "platform/eConfigBase.h"
#include "platform/eVideo.h"
#include "render/eCamera.h"
#include "render/eStandardSpriteMtl.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

#include <algorithm>

namespace {

// Draws a quad of the material, showing its whole texture, of the size
// centred at (x, y) of the frame, at the alpha.
void DrawMaterialQuad(eCamera const& camera, mOCS const& frame, cHandleT<eMaterial> const& material, mVec2 const& size,
                      float x, float y, float fAlpha)
{
    // A handle that does not hold an eSpriteMtl draws nothing.
    auto* pMaterial = dcast<eSpriteMtl*>(material.Get());
    if (!pMaterial)
        return;
    eSprite sprite(nullptr);
    sprite.m_material = cHandleT<eSpriteMtl>(pMaterial);
    sprite.m_size = size;
    mVec2 texels;
    if (sprite.GetTextureSize(texels)) {
        // The coordinates run from zero to the texture's size in texels, which shows all of it.
        // Without a known size the sprite keeps the coordinates it was constructed with.
        sprite.SetTexCoord1(mVec2(0.0f, 0.0f));
        sprite.SetTexCoord2(texels);
    }
    mOCS at = frame;
    // Screen x and y lie along the frame's x and z axes, so the middle component, the depth, stays
    // zero.
    at.position.Xform(mVec3(x, 0.0f, y), frame);
    sprite.Draw(camera, at, &size, nullptr, fAlpha);
}

mVec2 Centre(eRect const& rect) { return mVec2(rect.x + 0.5f * rect.width, rect.y + 0.5f * rect.height); }

} // namespace

// ---------------------------------------------------------------------------
// Dialogs

void gcUIDialog::GetScreenPosAndSize(eCamera const* pCamera, eRect const& screen, unsigned int nDrawFlags,
                                     eRect* pDialog, eRect* pContent) const
{
    // There are two layouts. A resizable frame is built outwards from the content and uses neither
    // m_size nor the safe margins. Other dialogs have a size of their own, which the content can
    // only enlarge.
    mVec2 content, rootContent;
    m_rootGroup.GetSize(&content, &rootContent, nDrawFlags);
    mVec2 dialogSize, dialogPos, contentSize, contentPos;
    if (m_nFlags & s_nResizableFrame) {
        float widths[3];
        float heights[3];
        gcUIWidget::GetResizableSizes(m_frameSprites, content, widths, heights);
        // The outer columns and rows surround the middle one. Widths of 8, 200 and 8 give a dialog
        // 216 wide whose content starts 8 to the right of its left edge.
        dialogSize = mVec2(widths[0] + widths[1] + widths[2], heights[0] + heights[1] + heights[2]);
        eSprite::GetScreenPos(pCamera, m_nOrigin, m_position, dialogSize, dialogPos, &screen);
        // y grows upwards: the content starts above the frame's bottom row,
        // where the frame's middle row is drawn.
        contentSize = content;
        contentPos = mVec2(dialogPos.x + widths[0], dialogPos.y + heights[2]);
    } else {
        eRect area = screen;
        bool const bWorld = m_pUI && (m_pUI->GetFlags() & gcUI::s_nWorldLayer);
        eConfigBase const* pConfig = eConfigBase::s_pInstance;
        // Layers in the world and dialogs that opt out use the full rectangle. Otherwise the
        // margin comes off both sides: 1280x720 with margins of 64 and 36 leaves 1152x648,
        // starting 64 and 36 further in.
        if (pConfig && !(m_nFlags & s_nIgnoresSafeArea) && !bWorld) {
            float const fMarginX = static_cast<float>(pConfig->m_nSafeAreaX);
            float const fMarginY = static_cast<float>(pConfig->m_nSafeAreaY);
            area = eRect(area.x + fMarginX, area.y + fMarginY, area.width - 2.0f * fMarginX,
                         area.height - 2.0f * fMarginY);
        }
        // Fullscreen takes the size of the whole screen, not of the area inside the margins, so
        // the panel can reach the edges while the content below is held inside.
        dialogSize = (m_nFlags & s_nFullscreen) ? mVec2(screen.width, screen.height) : m_size;
        dialogSize = mVec2(std::max(dialogSize.x, content.x), std::max(dialogSize.y, content.y));
        eSprite::GetScreenPos(pCamera, m_nOrigin, m_position, dialogSize, dialogPos, &area);
        // The content is cut to the safe area but never below the size it needs. For a dialog 1280
        // wide in an area of 1152, content needing 300 gets 1152, and content needing 1200 gets
        // 1200.
        contentSize = mVec2(std::max(content.x, std::min(dialogSize.x, area.width)),
                            std::max(content.y, std::min(dialogSize.y, area.height)));
        eSprite::GetScreenPos(pCamera, m_nOrigin, m_position, contentSize, contentPos, &area);
    }
    if (m_nCurTransitionKind == s_nTransitionSlide) {
        // Dialog and content move by the same offset, so the layout inside stays fixed during the
        // slide. From -400 to 0 at progress 0.25 the x offset is -300.
        gcTransitionSettings const settings = GetTransitionSettings((m_nState & s_nTransitionOpening) != 0);
        mVec2 const offset(
            settings.m_slideStart.x + m_fTransitionProgress * (settings.m_slideEnd.x - settings.m_slideStart.x),
            settings.m_slideStart.y + m_fTransitionProgress * (settings.m_slideEnd.y - settings.m_slideStart.y));
        dialogPos = mVec2(dialogPos.x + offset.x, dialogPos.y + offset.y);
        contentPos = mVec2(contentPos.x + offset.x, contentPos.y + offset.y);
    }
    *pDialog = eRect(dialogPos.x, dialogPos.y, dialogSize.x, dialogSize.y);
    *pContent = eRect(contentPos.x, contentPos.y, contentSize.x, contentSize.y);
}

// Spreads the tiles as an even grid over the rectangle, stretching each to the size of its cell.
void gcUIDialog::DrawBackground(eCamera const& camera, mOCS const& frame, eRect const& rect, float fAlpha,
                                float fScale) const
{
    int const nRows = m_nBackgroundRows;
    int const nCols = m_nBackgroundColumns;
    // Besides skipping an empty grid, this keeps the divisions below from dividing by zero.
    if (m_backgroundTiles.GetSize() == 0 || nRows == 0 || nCols == 0)
        return;
    mVec2 const cell(rect.width / static_cast<float>(nCols), rect.height / static_cast<float>(nRows));
    mOCS at = frame;
    // Only the axes of the tiles are scaled. Their centres come from the unscaled frame, so the
    // spacing of the grid does not change with the scale.
    at.right = mVec3(frame.right.x * fScale, frame.right.y * fScale, frame.right.z * fScale);
    at.forward = mVec3(frame.forward.x * fScale, frame.forward.y * fScale, frame.forward.z * fScale);
    at.up = mVec3(frame.up.x * fScale, frame.up.y * fScale, frame.up.z * fScale);
    float y = rect.y;
    // Tiles are stored top row first while y grows upwards from the bottom of the rectangle, so
    // the last row is drawn first. With 2 rows of 3, tiles 3 to 5 go at the bottom and 0 to 2
    // above them.
    for (int r = nRows - 1; r >= 0; --r) {
        float x = rect.x;
        for (int c = 0; c < nCols; ++c) {
            // The array may hold fewer tiles than the grid has cells.
            int const nIndex = r * nCols + c;
            eSprite const* pTile = nIndex < m_backgroundTiles.GetSize() ? m_backgroundTiles[nIndex].Get() : nullptr;
            if (pTile) {
                at.position.Xform(mVec3(x + 0.5f * cell.x, 0.0f, y + 0.5f * cell.y), frame);
                pTile->Draw(camera, at, &cell, nullptr, fAlpha);
            }
            x += cell.x;
        }
        y += cell.y;
    }
}

// A cheap test that gcUI::Draw uses to leave dialogs out of its draw layers. It ignores opacity
// and transitions, so true does not promise visible output; Draw makes those checks itself.
bool gcUIDialog::HasSomethingToDraw() const
{
    if (m_nFlags & s_nHidden)
        return false;
    return m_rootGroup.m_nShownCount > 0 || ((m_nFlags & s_nBackgroundMaterial) && m_backgroundMaterial.Get()) ||
        m_nBackgroundRows != 0 || m_nBackgroundColumns != 0 || (m_nFlags & s_nResizableFrame);
}

void gcUIDialog::Draw(eCamera const& camera, mOCS const& frame, eRect const& screen, unsigned int nDrawFlags)
{
    if (m_nFlags & s_nHidden)
        return;
    float const fProgress = m_fTransitionProgress;
    // Progress affects the alpha or the scale according to the transition kind, never both. An
    // opacity of 0.8 halfway through an opacity transition draws at 0.4.
    float const fAlpha = m_fOpacity * (m_nCurTransitionKind == s_nTransitionOpacity ? fProgress : 1.0f);
    if (fAlpha <= 0.0f)
        return;
    float const fScale = m_nCurTransitionKind == s_nTransitionScale ? fProgress : 1.0f;
    if (fScale <= 0.0f)
        return;
    if (m_nFlags & s_nBackgroundMaterial) {
        // The background material fades with the progress of every transition kind, slides and
        // scales included, and covers the screen rather than the dialog. Background alpha 0.6 at
        // full opacity and progress 0.5 gives 0.3.
        float const fCover =
            (m_nCurTransitionKind != s_nTransitionNone ? fProgress : 1.0f) * m_fOpacity * m_fBackgroundAlpha;
        mVec2 const centre = Centre(screen);
        if (fCover != 0.0f)
            DrawMaterialQuad(camera, frame, m_backgroundMaterial, mVec2(screen.width, screen.height), centre.x,
                             centre.y, fCover);
    }
    eRect dialog, content;
    // The layout flag is added for measuring only; the root group below is drawn with the caller's
    // flags. Tiles, frame and widgets follow in this order so that each lies over the one before.
    GetScreenPosAndSize(&camera, screen, nDrawFlags | gcUIWidget::s_nDrawLayout, &dialog, &content);
    if (m_nBackgroundRows != 0 || m_nBackgroundColumns != 0)
        DrawBackground(camera, frame, dialog, fAlpha, fScale);
    if (m_nFlags & s_nResizableFrame)
        gcUIWidget::DrawResizable(camera, frame, dialog, content, m_frameSprites, fAlpha, fScale, 0.0f,
                                  (m_nFlags & s_nTiledFrame) != 0);
    // This tests the content rectangle and skips only the widget tree, as the panel or frame may
    // still reach onto the screen.
    bool const bOffScreen = screen.x >= content.x + content.width || screen.y >= content.y + content.height ||
        screen.x + screen.width < content.x || screen.y + screen.height < content.y;
    if (!bOffScreen)
        m_rootGroup.Draw(camera, frame, content, screen, fAlpha, fScale, 0.0f, nDrawFlags);
}

void gcUIDialog::Draw(unsigned int nDrawFlags)
{
    // Draws the dialog on its own, outside a layer: an orthographic camera is made current and its
    // rectangle serves as the screen.
    eCamera camera;
    camera.MakeOrtho(nullptr, false);
    eVideo::SetViewport(nullptr);
    eVideo::SetCamera(camera);
    eRect screen;
    camera.GetOrthoRect(&screen);
    Draw(camera, mOCS::Identity(), screen, nDrawFlags);
}

// ---------------------------------------------------------------------------
// The layer

void gcUI::Draw(eCamera const& camera, mOCS const& frame, eRect const& screen) const
{
    constexpr int kDrawLayers = 4;
    bool const bCovered = m_screenFader.IsActive();
    // Stack indices by draw layer, bottom first.
    int layers[kDrawLayers][s_nMaxDialogs];
    int counts[kDrawLayers] = {};
    for (int i = 0; i <= m_nTopIndex; ++i) {
        gcUIDialog const* pDialog = m_pDialogs[i];
        if (!pDialog || !pDialog->HasSomethingToDraw())
            continue;
        uint32_t const nFlags = pDialog->GetFlags();
        // The fader is drawn after layer 1, so layers 0 and 1 lie under it and 2 and 3 over it.
        // Within each pair the upper-layer flag picks the second. While the fader is inactive,
        // layers 2 and 3 stay empty.
        int const nLayer = (bCovered && (nFlags & gcUIDialog::s_nAboveScreenFader) ? 2 : 0) +
            ((nFlags & gcUIDialog::s_nUpperLayer) ? 1 : 0);
        layers[nLayer][counts[nLayer]++] = i;
    }
    // An active letterbox or fader has to be drawn even when no dialog is.
    bool const bAny = std::any_of(counts, counts + kDrawLayers, [](int n) { return n > 0; });
    if (!bAny && !m_letterboxFader.IsActive() && !bCovered)
        return;

    mVec2 const centre = Centre(screen);
    if (m_letterboxFader.IsActive()) {
        // A height of zero or less means a tenth of the screen. On a screen 720 high starting at 0
        // the bar is 72 and the offset 324, so the bars are centred at 36 and 684 and touch both
        // edges.
        float const fBar = m_letterboxFader.GetBarHeight() > 0.0f
            ? std::min(m_letterboxFader.GetBarHeight(), screen.height)
            : 0.1f * screen.height;
        float const fOffset = 0.5f * (screen.height - fBar);
        for (float fSide : {-1.0f, 1.0f})
            DrawMaterialQuad(camera, frame, m_letterboxFader.GetMaterial(), mVec2(screen.width, fBar), centre.x,
                             centre.y + fSide * fOffset, m_letterboxFader.GetAlpha());
    }
    GetMousePositions(camera, frame);
    for (int nLayer = 0; nLayer < kDrawLayers; ++nLayer) {
        for (int k = 0; k < counts[nLayer]; ++k) {
            // The position in the whole stack, not in this draw layer, so i + 1 below is the next
            // dialog up even if it is drawn in another layer.
            int const i = layers[nLayer][k];
            gcUIDialog* const pDialog = m_pDialogs[i];
            // A dialog right below one that covers it is not drawn, unless
            // it is in the upper layer.
            bool const bHidden = !(pDialog->GetFlags() & gcUIDialog::s_nUpperLayer) && i < m_nTopIndex &&
                m_pDialogs[i + 1] && (m_pDialogs[i + 1]->GetFlags() & gcUIDialog::s_nCoversBelow);
            // Only the dialog directly above counts. With A, B and C stacked and only C covering,
            // B is skipped but A is still drawn.
            if (!bHidden)
                pDialog->Draw(camera, frame, screen, 0);
        }
        if (nLayer == 1 && bCovered)
            DrawMaterialQuad(camera, frame, m_screenFader.GetMaterial(), mVec2(screen.width, screen.height), centre.x,
                             centre.y, m_screenFader.GetAlpha());
    }
}
