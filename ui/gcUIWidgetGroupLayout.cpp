// How a group measures its grid, spreads spare room over its rows and
// columns, reports its size and draws its children cell by cell: culled to
// the group and the clip, and for a fixed-size group clipped by a scissor
// and scrolled. Row 0 is the top row; y grows upwards.
#include "ui/gcUIWidgetGroup.h"

#include "core/cSaturate.h"
#include "math/mOCS.h"
#include "platform/eVideo.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

#include <algorithm>

namespace {

// Whether rect overlaps the cell rectangle: its right and top edges
// touching the cell count.
bool Overlaps(eRect const& rect, eRect const& cell)
{
    // The far sides are compared strictly and the near sides are not: a rect from 0 to 10 overlaps
    // a cell that starts at 10, but not one that ends at 0.
    return rect.x < cell.x + cell.width && rect.y < cell.y + cell.height && rect.x + rect.width >= cell.x &&
        rect.y + rect.height >= cell.y;
}

// Spreads the room left after the overhead over the lines (rows or
// columns): lines at least an even share keep their extent, the others
// grow to an even part of what is left. Their sum.
float SpreadEvenly(cArray<float>& lines, float fAvailable)
{
    // There must be at least one line, as the count divides the room; ResizeCellsEvenly returns
    // early for a grid without rows or columns. Example: 100 units over lines of 60, 10 and 20
    // give a share of 33.3. The 60 stays and leaves 40 for two lines, so the result is 60, 20, 20.
    int const nLines = lines.GetSize();
    float const fShare = fAvailable / static_cast<float>(nLines);
    int nGrowable = 0;
    for (int i = 0; i < nLines; ++i) {
        if (lines[i] >= fShare)
            fAvailable -= lines[i];
        else
            ++nGrowable;
    }
    // With every line at or above the share there is nothing to grow, and the division below would
    // be by zero.
    if (nGrowable > 0) {
        float const fTarget = fAvailable / static_cast<float>(nGrowable);
        // The maximum keeps a line from shrinking below its measured extent, so the sum can exceed
        // the room: 50, 30 and 10 in 100 units give a target of 25 and end as 50, 30, 25, which is
        // 105.
        for (int i = 0; i < nLines; ++i)
            lines[i] = std::max(lines[i], fTarget);
    }
    float fSum = 0.0f;
    for (int i = 0; i < nLines; ++i)
        fSum += lines[i];
    return fSum;
}

// Adds the half-open range from nFrom up to but not including nTo; an empty range gives 0, which
// GetCellPos relies on for the bottom row.
float Sum(cArray<float> const& lines, int nFrom, int nTo)
{
    float fSum = 0.0f;
    for (int i = nFrom; i < nTo; ++i)
        fSum += lines[i];
    return fSum;
}

} // namespace

// Each row takes the height of its tallest widget and each column the width of its widest,
// counting all widgets stacked in a cell. The two arrays are written without being resized, so
// they must already hold an entry for each row and column.
void gcUIWidgetGroup::ComputeChildSize(unsigned int nDrawFlags) const
{
    int const nRows = GetNumRows();
    int const nCols = GetNumCols();
    // The extents restart at zero because the code below only raises them; otherwise the sizes
    // left by an earlier spread would stay and the grid could never get smaller.
    for (int r = 0; r < nRows; ++r)
        m_rowHeights[r] = 0.0f;
    for (int c = 0; c < nCols; ++c)
        m_colWidths[c] = 0.0f;
    for (int r = 0; m_ppCells && r < nRows; ++r)
        for (int c = 0; c < nCols; ++c) {
            auto const take = [&](mVec2 const& size) {
                m_rowHeights[r] = std::max(m_rowHeights[r], size.y);
                m_colWidths[c] = std::max(m_colWidths[c], size.x);
            };
            mVec2 size, content;
            gcUIWidget* const pHead = m_ppCells[r * nCols + c];
            if (!pHead) {
                // An empty cell takes the group's padding alone.
                GetSize(&size, &content, nDrawFlags | s_nDrawBare);
                take(size);
                continue;
            }
            gcUIWidget* pChild = pHead;
            // The widgets of a cell are linked through m_pNextZ. The walk ends at a null link or
            // on coming back to the head, so an open chain and a ring both work.
            do {
                pChild->GetSize(&size, &content, nDrawFlags);
                take(size);
                pChild = pChild->m_pNextZ;
            } while (pChild && pChild != pHead);
        }
    // Measuring is part of a size query; the bit asks the next draw to
    // spread the room once.
    const_cast<gcUIWidgetGroup*>(this)->m_nGroupFlags |= s_nCellsMeasured;
}

void gcUIWidgetGroup::OnGetSize(mVec2* pSize, mVec2* pContentSize, unsigned int nDrawFlags) const
{
    // A hidden group that does not keep its size adds nothing to the padding GetSize has put into
    // the result, and its content size stays zero.
    if (!(nDrawFlags & s_nDrawAsShown) && !GetWidgetFlag(s_nEffectivelyShown) && !KeepsVisibleSize())
        return;
    // Without the layout flag the row and column extents of the last measuring or spreading are
    // used as they are.
    if (nDrawFlags & s_nDrawLayout)
        ComputeChildSize(nDrawFlags);
    *pContentSize = mVec2(Sum(m_colWidths, 0, GetNumCols()), Sum(m_rowHeights, 0, GetNumRows()));
    // m_size is the exact size of a fixed-size group but only a minimum for others. With m_size
    // 200 wide and columns adding up to 300, a fixed group grows by 200 and reports 300 of content
    // to scroll, while another group uses 300 for both.
    bool const bFixed = (m_nGroupFlags & s_nFixedSize) != 0;
    if (!bFixed)
        *pContentSize = mVec2(std::max(pContentSize->x, m_size.x), std::max(pContentSize->y, m_size.y));
    mVec2 const& grow = bFixed ? m_size : *pContentSize;
    pSize->x += grow.x;
    pSize->y += grow.y;
}

void gcUIWidgetGroup::ResizeCellsEvenly(eRect const& area, unsigned int nDrawFlags) const
{
    if (GetNumRows() == 0 || GetNumCols() == 0)
        return;
    mVec2 outer, content;
    // The difference between outer and content size is the room taken by padding and frame, which
    // the cells cannot use. An outer width of 120 around 100 of content leaves 180 for the columns
    // in an area of 200.
    GetSize(&outer, &content, nDrawFlags);
    mVec2 const overhead(outer.x - content.x, outer.y - content.y);
    if (!(m_nGroupFlags & s_nFixedRows)) {
        float const fSum = SpreadEvenly(m_rowHeights, area.height - overhead.y);
        // The new sums go straight into the cached sizes, because the GetScreenPos call that
        // follows in Draw reads its size from there.
        m_cachedContentSize.y = fSum;
        m_cachedSize.y = fSum + overhead.y;
    }
    if (!(m_nGroupFlags & s_nFixedCols)) {
        float const fSum = SpreadEvenly(m_colWidths, area.width - overhead.x);
        m_cachedContentSize.x = fSum;
        m_cachedSize.x = fSum + overhead.x;
    }
    const_cast<gcUIWidgetGroup*>(this)->m_nGroupFlags &= ~s_nCellsMeasured;
}

// The offset is from the content's lower-left corner, so y adds up the rows below the cell: with
// heights 10, 20 and 30, row 0 starts at 50 and row 2 at 0.
mVec2 gcUIWidgetGroup::GetCellPos(gcUICell cell) const
{
    if (!cell.IsValid(GetNumRows(), GetNumCols()))
        return mVec2(0.0f, 0.0f);
    return mVec2(Sum(m_colWidths, 0, cell.m_nCol), Sum(m_rowHeights, cell.m_nRow + 1, GetNumRows()));
}

void gcUIWidgetGroup::Draw(eCamera const& camera, mOCS const& frame, eRect const& area, eRect const& clip,
                           float fOpacity, float fScale, float fAngle, unsigned int nDrawFlags)
{
    bool const bAsShown = (nDrawFlags & s_nDrawAsShown) != 0;
    if (!bAsShown && !GetWidgetFlag(s_nEffectivelyShown))
        return;
    float const fOwnOpacity =
        fOpacity * (static_cast<float>(m_nOpacity) / 255.0f) * (static_cast<float>(m_nEffectOpacity) / 255.0f);
    // This return and the one for scale come before the spreading, so a group that is not drawn
    // keeps its request for a later draw.
    if (fOwnOpacity == 0.0f)
        return;
    float const fOwnScale =
        (GetWidgetFlag(s_nIgnoresParentScale) ? 1.0f : fScale) * (static_cast<float>(m_nScale) / s_nScaleOne);
    if (fOwnScale == 0.0f)
        return;
    bool const bFixedSize = (m_nGroupFlags & s_nFixedSize) != 0;
    // A layer of UI geometry in the world: nothing is culled, and a
    // scissor goes through the layer's frame.
    gcUIDialog const* pDialog = m_pParentDialog;
    bool const bWorld = pDialog && pDialog->GetUI() && (pDialog->GetUI()->GetFlags() & gcUI::s_nWorldLayer);
    uint32_t const nFixedBoth = s_nFixedCols | s_nFixedRows;
    // Spreading must come before GetScreenPos, which places the group by the size set here.
    if ((m_nGroupFlags & s_nCellsMeasured) && !bFixedSize && (m_nGroupFlags & nFixedBoth) != nFixedBoth)
        ResizeCellsEvenly(area, nDrawFlags);

    mVec2 pos, size, contentPos, contentSize;
    GetScreenPos(&camera, area, nDrawFlags, &pos, &size, &contentPos, &contentSize);
    float fOwnAngle = fAngle + m_fAngle;
    // One correction is enough while both angles lie within half a turn: 170 plus 30 gives 200,
    // which becomes -160.
    if (fOwnAngle > 180.0f)
        fOwnAngle -= 360.0f;
    else if (fOwnAngle < -180.0f)
        fOwnAngle += 360.0f;

    if (GetWidgetFlag(s_nResizableFrame)) {
        bool const bFocusedOnly = GetWidgetFlag(s_nFrameWhenFocused);
        bool const bPointerOnly = GetWidgetFlag(s_nFrameUnderPointer);
        bool const bFramed = (GetWidgetFlag(s_nFocused) && bFocusedOnly) ||
            (GetWidgetFlag(s_nPointerOver) && bPointerOnly) || (!bFocusedOnly && !bPointerOnly);
        cArray<cHandleT<eSprite>> const* pSprites = GetResizableSprites();
        if (bFramed && pSprites)
            DrawResizable(camera, frame, eRect(pos.x, pos.y, size.x, size.y),
                          eRect(contentPos.x, contentPos.y, contentSize.x, contentSize.y), *pSprites, fOwnOpacity,
                          fOwnScale, fOwnAngle, GetWidgetFlag(s_nTiledFrame));
    }
    if (bAsShown) {
        mVec2 unpaddedContent;
        GetSize(&size, &unpaddedContent, nDrawFlags | s_nDrawNoPadding);
    }
    eRect const groupRect(pos.x, pos.y, size.x, size.y);
    eRect childClip = clip;
    eViewport savedScissor;
    if (bFixedSize) {
        eRect screen;
        GetScissor(camera, groupRect, &screen, bWorld ? &frame : nullptr);
        eViewport const scissor(cFloatToInt(screen.x), cFloatToInt(screen.y), cFloatToInt(screen.width),
                                cFloatToInt(screen.height));
        // The previous scissor is saved before it is replaced and restored at the end, so that
        // nested fixed-size groups can each set their own. A return added in between would leave
        // this group's scissor active.
        eVideo::GetScissor(&savedScissor);
        eVideo::SetScissor(&scissor);
        // Scrolled in quarter units.
        mVec2 const scroll(-m_nScrollX / 4.0f, -m_nScrollY / 4.0f);
        // The content is placed anew inside the group's rectangle, moved by the scroll: an
        // m_nScrollX of 10 shifts it by -2.5 units.
        eSprite::GetScreenPos(&camera, m_nOrigin, scroll, contentSize, contentPos, &groupRect);
        childClip = groupRect;
    }

    bool const bCull = !bAsShown && !bWorld;
    int const nRows = GetNumRows();
    int const nCols = GetNumCols();
    float y = contentPos.y;
    // Rows run from the last to the first because y starts at the bottom of the content and grows
    // by each row's height.
    for (int r = nRows - 1; m_ppCells && r >= 0; --r) {
        float x = contentPos.x;
        for (int c = 0; c < nCols; ++c) {
            if (gcUIWidget* const pHead = m_ppCells[r * nCols + c]) {
                eRect const cellRect(x, y, m_colWidths[c], m_rowHeights[r]);
                if (!bCull || (Overlaps(groupRect, cellRect) && Overlaps(clip, cellRect))) {
                    gcUIWidget* pChild = pHead;
                    do {
                        // The link is read before the child draws, so the walk does not depend on
                        // what drawing does to it.
                        gcUIWidget* const pNext = pChild->m_pNextZ;
                        pChild->Draw(camera, frame, cellRect, childClip, fOwnOpacity, fOwnScale, fOwnAngle, nDrawFlags);
                        pChild = pNext;
                    } while (pChild && pChild != pHead);
                }
            }
            // The position advances for empty and culled cells too, or the later columns would
            // slide into their place.
            x += m_colWidths[c];
        }
        y += m_rowHeights[r];
    }
    if (bFixedSize)
        eVideo::SetScissor(&savedScissor);
}
