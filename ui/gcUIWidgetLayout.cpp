// How a widget measures itself, how it is placed in its parent's
// rectangle, the nine-piece resizable frame and the screen scissor of an
// interface rectangle. Interface units: x to the right, y upwards, a
// position names a box's lower-left corner.
#include "ui/gcUIWidget.h"

#include "math/mOCS.h"
#include "platform/eVideo.h"
#include "render/eCamera.h"
#include "ui/gcUIWidgetGroup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The pieces are stored row by row from the top left: the index modulo 3 is the column and the
// index divided by 3 is the row, so entry 5 is the right piece of the middle row.
constexpr int kFramePieces = 9;

// The live sprite of frame entry nIndex; null for an entry the array does
// not hold (a file may store any count) or a handle that does not resolve.
eSprite const* FrameSprite(cArray<cHandleT<eSprite>> const& sprites, int nIndex)
{
    return nIndex < sprites.GetSize() ? sprites[nIndex].Get() : nullptr;
}

// rpSprites is written only when the widget has the frame flag, so callers must use it only after
// a true result.
bool HasFrame(gcUIWidget const& widget, cArray<cHandleT<eSprite>> const*& rpSprites)
{
    if (!widget.GetWidgetFlag(gcUIWidget::s_nResizableFrame))
        return false;
    rpSprites = const_cast<gcUIWidget&>(widget).GetResizableSprites();
    return rpSprites && rpSprites->GetSize() > 0;
}

} // namespace

void gcUIWidget::OnGetSize(mVec2*, mVec2*, unsigned int) const {}

mVec2 gcUIWidget::GetCellPadLeftTop() const { return mVec2(m_nCellPadLeft, m_nCellPadTop); }

mVec2 gcUIWidget::GetCellPadRightBottom() const { return mVec2(m_nCellPadRight, m_nCellPadBottom); }

// The search starts at the widget itself and climbs through its parent groups; one flagged
// ancestor is enough to keep the size of everything below it.
bool gcUIWidget::KeepsVisibleSize() const
{
    for (gcUIWidget const* p = this; p; p = p->GetParentGroup())
        if (p->GetWidgetFlag(s_nKeepsSizeWhenHidden))
            return true;
    return false;
}

// Builds the size from the inside padding, the frame borders, what OnGetSize adds and last the
// rotation, then caches it. Overrides of OnGetSize must therefore add to pSize rather than assign
// it, or the padding and frame are lost.
void gcUIWidget::GetSize(mVec2* pSize, mVec2* pContentSize, unsigned int nDrawFlags) const
{
    // A clean widget answers from the cache whatever the remaining flags say. An as-shown query is
    // always measured anew, and its result also replaces the cached one.
    if (!(m_nFlags & s_nSizeDirty) && !(nDrawFlags & s_nDrawAsShown)) {
        *pSize = m_cachedSize;
        *pContentSize = m_cachedContentSize;
        return;
    }
    *pContentSize = mVec2(0.0f, 0.0f);
    bool const bCounted = (nDrawFlags & s_nDrawAsShown) || (m_nFlags & s_nEffectivelyShown) || KeepsVisibleSize();
    if (nDrawFlags & s_nDrawNoPadding) {
        *pSize = mVec2(0.0f, 0.0f);
    } else {
        mVec2 const leftTop = GetCellPadLeftTop();
        mVec2 const rightBottom = GetCellPadRightBottom();
        *pSize = bCounted ? mVec2(leftTop.x + rightBottom.x, leftTop.y + rightBottom.y) : mVec2(0.0f, 0.0f);
        pSize->x += s_extraCellPadLeftTop.x + s_extraCellPadRightBottom.x;
        pSize->y += s_extraCellPadLeftTop.y + s_extraCellPadRightBottom.y;
    }
    cArray<cHandleT<eSprite>> const* pSprites = nullptr;
    if (bCounted && !(nDrawFlags & s_nDrawBare) && HasFrame(*this, pSprites)) {
        float widths[3];
        float heights[3];
        // The middle is passed as zero because the content supplies it; only the outer columns and
        // rows are added. Borders 8 wide on each side add 16 to the width.
        GetResizableSizes(*pSprites, mVec2(0.0f, 0.0f), widths, heights);
        pSize->x += widths[0] + widths[2];
        pSize->y += heights[0] + heights[2];
    }
    if (!(nDrawFlags & s_nDrawBare))
        OnGetSize(pSize, pContentSize, nDrawFlags);
    RotateSize(pSize, pContentSize, m_fAngle);
    // The cache is written at the very end, so a bare query that ComputeChildSize makes on the
    // same group while it is being measured is overwritten by the full result.
    m_cachedSize = *pSize;
    m_cachedContentSize = *pContentSize;
    // Measuring is a query; the dirty bit belongs to the cache it fills.
    const_cast<gcUIWidget*>(this)->m_nFlags &= ~s_nSizeDirty;
}

// Replaces each size by that of the upright box around it after turning; either pointer may be
// null. At 90 degrees a box of 40 by 20 has half extents 20 and 10, its turned corners reach 10
// across and 20 up, and the result is 20 by 40.
void gcUIWidget::RotateSize(mVec2* pA, mVec2* pB, float fAngle)
{
    if (fAngle == 0.0f)
        return;
    float const fRadians = fAngle * (std::numbers::pi_v<float> / 180.0f);
    float const c = std::cos(fRadians);
    float const s = std::sin(fRadians);
    for (mVec2* p : {pA, pB}) {
        if (!p)
            continue;
        // The corners (w/2, h/2) and (w/2, -h/2) turned about the centre.
        float const hw = 0.5f * p->x;
        float const hh = 0.5f * p->y;
        // Two corners are enough, since the other two are their mirror images through the centre
        // and have the same absolute values.
        float const x1 = hw * c - hh * s;
        float const y1 = hw * s + hh * c;
        float const x2 = hw * c + hh * s;
        float const y2 = hw * s - hh * c;
        *p = mVec2(2.0f * std::max(std::fabs(x1), std::fabs(x2)), 2.0f * std::max(std::fabs(y1), std::fabs(y2)));
    }
}

void gcUIWidget::GetScreenPos(eCamera const* pCamera, eRect const& area, unsigned int nDrawFlags, mVec2* pPos,
                              mVec2* pSize, mVec2* pContentPos, mVec2* pContentSize) const
{
    GetSize(pSize, pContentSize, nDrawFlags);
    // Positions are stored in steps of 1/32 unit: an m_nPosX of 48 is 1.5 units.
    mVec2 const offset(m_nPosX / 32.0f, m_nPosY / 32.0f);
    // The box is aligned in the area with its padding included; afterwards the position moves
    // inwards past the left and bottom padding.
    eSprite::GetScreenPos(pCamera, m_nOrigin, offset, *pSize, *pPos, &area);
    if (!(nDrawFlags & s_nDrawNoPadding)) {
        // y grows upwards: the content starts above the bottom padding.
        pPos->x += m_nCellPadLeft + s_extraCellPadLeftTop.x;
        pPos->y += m_nCellPadBottom + s_extraCellPadRightBottom.y;
    }
    *pContentPos = *pPos;
    cArray<cHandleT<eSprite>> const* pSprites = nullptr;
    if (HasFrame(*this, pSprites)) {
        float widths[3];
        float heights[3];
        GetResizableSizes(*pSprites, mVec2(0.0f, 0.0f), widths, heights);
        pContentPos->x += widths[0];
        // Index 2 is the bottom row of the frame, and the content begins above it.
        pContentPos->y += heights[2];
    }
}

// Both outputs must have room for three floats. An outer column is as wide as the widest of its
// pieces and an outer row as high as the highest: left pieces of 8, 6 and 8 give 8. Missing pieces
// count as zero.
void gcUIWidget::GetResizableSizes(cArray<cHandleT<eSprite>> const& sprites, mVec2 const& middle, float* pWidths,
                                   float* pHeights)
{
    std::fill_n(pWidths, 3, 0.0f);
    std::fill_n(pHeights, 3, 0.0f);
    for (int i = 0; i < kFramePieces; ++i)
        if (eSprite const* pSprite = FrameSprite(sprites, i)) {
            pWidths[i % 3] = std::max(pWidths[i % 3], pSprite->m_size.x);
            pHeights[i / 3] = std::max(pHeights[i / 3], pSprite->m_size.y);
        }
    // Set after the loop so that the caller's middle replaces whatever the middle sprites
    // measured.
    pWidths[1] = middle.x;
    pHeights[1] = middle.y;
}

void gcUIWidget::DrawResizable(eCamera const& camera, mOCS const& frame, eRect const& frameRect,
                               eRect const& contentRect, cArray<cHandleT<eSprite>> const& sprites, float fOpacity,
                               float fScale, float fAngle, bool bTiled)
{
    if (sprites.GetSize() == 0)
        return;
    mVec2 const centre(frameRect.x + 0.5f * frameRect.width, frameRect.y + 0.5f * frameRect.height);
    float widths[3];
    float heights[3];
    // The borders keep their sprites' sizes while the middle column and row take the content's,
    // which makes the frame fit around it.
    GetResizableSizes(sprites, mVec2(contentRect.width, contentRect.height), widths, heights);
    bool const bPivot = fAngle != 0.0f || fScale != 1.0f;
    float y = frameRect.y;
    // Drawing starts with the bottom row, as y begins at the frame's lower edge and grows upwards.
    for (int r = 2; r >= 0; --r) {
        float x = frameRect.x;
        for (int c = 0; c < 3; ++c) {
            if (eSprite const* pSprite = FrameSprite(sprites, 3 * r + c)) {
                mVec2 const size(widths[c], heights[r]);
                mVec2 pivot(0.0f, 0.0f);
                // The pivot is the frame's centre seen from the piece's own centre, so that all
                // pieces turn and scale as one body. In a frame 100 wide at x 0, a left piece 10
                // wide has its centre at 5 and gets a pivot x of 45.
                if (bPivot)
                    pivot = mVec2(centre.x - (x + 0.5f * size.x), centre.y - (y + 0.5f * size.y));
                mOCS local;
                eSprite::CalcPivotTransform(mVec2(x, y), size, fAngle, fScale, &pivot, local);
                mOCS world;
                world.Xform(local, frame);
                // Only pieces in the middle row or column are stretched to the content and can
                // repeat their image; the four corners are drawn plainly.
                if (bTiled && (r == 1 || c == 1))
                    pSprite->DrawTiled(camera, world, &size, nullptr, fOpacity);
                else
                    pSprite->Draw(camera, world, &size, nullptr, fOpacity);
            }
            // A missing piece still takes up its column, so the others stay in place.
            x += widths[c];
        }
        y += heights[r];
    }
}

void gcUIWidget::GetScissor(eCamera const& camera, eRect const& rect, eRect* pOut, mOCS const* pLayerFrame)
{
    eViewport viewport;
    eVideo::GetViewport(&viewport);
    float const fWidth = static_cast<float>(viewport.width);
    float const fHeight = static_cast<float>(viewport.height);
    // Screen points from the viewport's centre, y up.
    auto const project = [&](float x, float y) {
        // The interface lies in the plane where the world's second coordinate is zero: interface y
        // becomes the third one.
        mVec3 point(x, 0.0f, y);
        if (pLayerFrame)
            point.Xform(mVec3(x, 0.0f, y), *pLayerFrame);
        mVec3 screen;
        camera.XformWorldToScreen(point, &screen, viewport.width, viewport.height);
        return screen;
    };
    // Without a layer frame the rectangle stays upright on the screen, so two opposite corners
    // describe it.
    mVec3 const s0 = project(rect.x, rect.y);
    mVec3 const s1 = project(rect.x + rect.width, rect.y + rect.height);
    float fLeft = s0.x;
    float fRight = s1.x;
    float fBottom = s0.y;
    float fTop = s1.y;
    if (pLayerFrame) {
        // A turned plane: the bound of all four corners.
        mVec3 const s2 = project(rect.x + rect.width, rect.y);
        mVec3 const s3 = project(rect.x, rect.y + rect.height);
        fLeft = std::min({s0.x, s1.x, s2.x, s3.x});
        fRight = std::max({s0.x, s1.x, s2.x, s3.x});
        fBottom = std::min({s0.y, s1.y, s2.y, s3.y});
        fTop = std::max({s0.y, s1.y, s2.y, s3.y});
    }
    // Pixels with y down, in full-screen coordinates: the viewport's corner
    // is added, so that a view of a split screen clips in its own area.
    float const fX = static_cast<float>(viewport.x);
    float const fY = static_cast<float>(viewport.y);
    // Moves the origin from the viewport's centre to its top-left corner and flips y. In a 640 by
    // 480 viewport at 0, 0, a left of -100 becomes 220 and a top of 50 becomes 190.
    float left = fX + fLeft + 0.5f * fWidth;
    float top = fY + 0.5f * fHeight - fTop;
    // The far edges are derived before the near ones are clamped; otherwise cutting off the left
    // side would push the right edge outwards.
    float right = left + (fRight - fLeft);
    float bottom = top + (fTop - fBottom);
    // Each edge is clamped by itself, so a rectangle wholly outside the viewport collapses to zero
    // width or height instead of a negative one.
    left = std::clamp(left, fX, fX + fWidth);
    right = std::clamp(right, fX, fX + fWidth);
    top = std::clamp(top, fY, fY + fHeight);
    bottom = std::clamp(bottom, fY, fY + fHeight);
    *pOut = eRect(left, top, right - left, bottom - top);
}
