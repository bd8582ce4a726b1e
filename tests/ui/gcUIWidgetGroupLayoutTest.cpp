// Group layout and drawing: measuring the cells (an empty cell takes the
// group's padding), spreading spare room once per measuring, cell
// positions, the group's size with and without a fixed size, and drawing:
// rows from the bottom up, opacity, scale and angle handed down, culling,
// and a fixed-size group's scissor and scroll.
#include "ui/gcUIWidgetGroup.h"

#include "math/mOCS.h"
#include "platform/eVideoPlatform.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/ScreenView.h"
#include "tests/fixtures/ui/SizedUIWidget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class gcUIWidgetGroupLayout : public DialogTest {
protected:
    // A shown group of rows x columns, owned by pOwner (a dialog or none).
    gcUIWidgetGroup* Group(int nRows, int nCols, cBase* pOwner = nullptr)
    {
        auto* p = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, pOwner));
        p->SetDimensions(nRows, nCols);
        p->m_nFlags |= gcUIWidget::s_nEffectivelyShown;
        return p;
    }
    SizedUIWidget* Child(gcUIWidgetGroup& group, int nRow, int nCol, float w, float h)
    {
        auto* p = new (&m_pool) SizedUIWidget(&group, mVec2(w, h));
        p->m_nFlags |= gcUIWidget::s_nEffectivelyShown;
        group.InsertInDrawOrder(nRow * group.GetNumCols() + nCol, p, nullptr);
        return p;
    }
    static mVec2 Measure(gcUIWidget const& widget, unsigned int nFlags, mVec2* pContent = nullptr)
    {
        mVec2 size, content;
        widget.GetSize(&size, &content, nFlags);
        if (pContent)
            *pContent = content;
        return size;
    }
    void Draw(gcUIWidgetGroup& group, eRect const& area, unsigned int nFlags = 0, float fOpacity = 1.0f,
              float fScale = 1.0f, float fAngle = 0.0f, eRect const& clip = eRect(-320, -240, 640, 480))
    {
        group.Draw(m_camera, mOCS::Identity(), area, clip, fOpacity, fScale, fAngle, nFlags);
    }
    static std::vector<float> Widths(gcUIWidgetGroup const& group)
    {
        std::vector<float> widths;
        for (int c = 0; c < group.GetNumCols(); ++c)
            widths.push_back(group.m_colWidths[c]);
        return widths;
    }

    ScreenView m_view;
    eCamera& m_camera = m_view.m_camera;
};

bool Same(eRect const& a, eRect const& b)
{
    return std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f && std::fabs(a.width - b.width) < 0.001f &&
        std::fabs(a.height - b.height) < 0.001f;
}

} // namespace

TEST_F(gcUIWidgetGroupLayout, MeasuringTakesTheLargestChildAndThePaddingOfAnEmptyCell)
{
    gcUIWidgetGroup* pGroup = Group(2, 2);
    pGroup->m_nCellPadLeft = 2;
    pGroup->m_nCellPadRight = 4;
    pGroup->m_nCellPadTop = 1;
    pGroup->m_nCellPadBottom = 2;
    Child(*pGroup, 0, 0, 10, 5);
    Child(*pGroup, 0, 0, 12, 3);
    Child(*pGroup, 1, 1, 30, 1);
    // Cell (0, 1) and (1, 0) are empty: the group's bare size (6, 3).
    mVec2 content;
    mVec2 const size = Measure(*pGroup, gcUIWidget::s_nDrawLayout, &content);
    EXPECT_EQ(Widths(*pGroup), (std::vector<float>{12, 30}));
    EXPECT_EQ(pGroup->m_rowHeights[0], 5.0f);
    EXPECT_EQ(pGroup->m_rowHeights[1], 3.0f);
    EXPECT_EQ(content.x, 42.0f);
    EXPECT_EQ(content.y, 8.0f);
    EXPECT_EQ(size.x, 48.0f);
    EXPECT_EQ(size.y, 11.0f);
    EXPECT_TRUE(pGroup->m_nGroupFlags & gcUIWidgetGroup::s_nCellsMeasured);
}

TEST_F(gcUIWidgetGroupLayout, TheStoredSizeIsAMinimumOrTheFixedSize)
{
    gcUIWidgetGroup* pGroup = Group(1, 1);
    pGroup->m_nCellPadLeft = pGroup->m_nCellPadRight = 2;
    Child(*pGroup, 0, 0, 200, 10);
    pGroup->m_size = mVec2(100, 50);
    mVec2 content;
    mVec2 size = Measure(*pGroup, gcUIWidget::s_nDrawLayout, &content);
    EXPECT_EQ(content.x, 200.0f);
    EXPECT_EQ(content.y, 50.0f);
    EXPECT_EQ(size.x, 204.0f);
    // Fixed: the stored size and the padding, whatever the cells hold.
    pGroup->m_nGroupFlags |= gcUIWidgetGroup::s_nFixedSize;
    pGroup->SetSizeDirty();
    size = Measure(*pGroup, gcUIWidget::s_nDrawLayout, &content);
    EXPECT_EQ(size.x, 104.0f);
    EXPECT_EQ(size.y, 50.0f);
    EXPECT_EQ(content.x, 200.0f);
    EXPECT_EQ(content.y, 10.0f);
    // Hidden, it adds nothing.
    pGroup->m_nFlags &= ~gcUIWidget::s_nEffectivelyShown;
    pGroup->SetSizeDirty();
    size = Measure(*pGroup, gcUIWidget::s_nDrawLayout);
    EXPECT_EQ(size.x, 0.0f);
}

TEST_F(gcUIWidgetGroupLayout, SpareRoomIsSpreadOncePerMeasuring)
{
    gcUIWidgetGroup* pGroup = Group(1, 3);
    pGroup->m_nGroupFlags = gcUIWidgetGroup::s_nFixedRows;
    SizedUIWidget* pLeft = Child(*pGroup, 0, 0, 10, 5);
    Child(*pGroup, 0, 1, 50, 5);
    Child(*pGroup, 0, 2, 10, 5);
    Measure(*pGroup, gcUIWidget::s_nDrawLayout);
    // Share 40: the 50 column keeps its width; the 70 left go to the two
    // others.
    Draw(*pGroup, eRect(0, 0, 120, 40));
    EXPECT_EQ(Widths(*pGroup), (std::vector<float>{35, 50, 35}));
    EXPECT_EQ(pGroup->m_rowHeights[0], 5.0f) << "rows are fixed";
    EXPECT_FALSE(pGroup->m_nGroupFlags & gcUIWidgetGroup::s_nCellsMeasured);
    // The spread sizes are the group's cached size; the centred group sits
    // at (0, 17.5) and its first cell is the spread one.
    EXPECT_EQ(Measure(*pGroup, 0).x, 120.0f);
    ASSERT_EQ(pLeft->m_draws.size(), 1u);
    EXPECT_TRUE(Same(pLeft->m_draws[0].area, eRect(0, 17.5f, 35, 5)));
    // Not again until measured again.
    pGroup->m_colWidths[0] = 1.0f;
    Draw(*pGroup, eRect(0, 0, 120, 40));
    EXPECT_EQ(pGroup->m_colWidths[0], 1.0f);

    // With both directions fixed (the default) nothing is spread.
    pGroup->m_nGroupFlags = gcUIWidgetGroup::s_nDefaultGroupFlags;
    pGroup->SetSizeDirty();
    Measure(*pGroup, gcUIWidget::s_nDrawLayout);
    Draw(*pGroup, eRect(0, 0, 120, 40));
    EXPECT_EQ(Widths(*pGroup), (std::vector<float>{10, 50, 10}));
}

TEST_F(gcUIWidgetGroupLayout, CellPositionsCountFromTheLowerLeft)
{
    gcUIWidgetGroup* pGroup = Group(3, 2);
    float const heights[] = {10, 20, 30};
    for (int r = 0; r < 3; ++r)
        pGroup->m_rowHeights[r] = heights[r];
    pGroup->m_colWidths[0] = 7;
    pGroup->m_colWidths[1] = 9;
    struct Case {
        gcUICell cell;
        float x, y;
    } const cases[] = {
        {{0, 0}, 0, 50}, {{2, 0}, 0, 0}, {{1, 1}, 7, 30}, {{3, 0}, 0, 0}, {{0, 2}, 0, 0}, {{-1, 0}, 0, 0},
    };
    for (Case const& c : cases) {
        mVec2 const pos = pGroup->GetCellPos(c.cell);
        EXPECT_EQ(pos.x, c.x) << c.cell.m_nRow << "," << c.cell.m_nCol;
        EXPECT_EQ(pos.y, c.y) << c.cell.m_nRow << "," << c.cell.m_nCol;
    }
}

TEST_F(gcUIWidgetGroupLayout, RowsDrawFromTheBottomUpWithOpacityScaleAndAngleHandedDown)
{
    gcUIWidgetGroup* pGroup = Group(3, 1);
    pGroup->m_nOrigin = eSprite::ORIGIN_BOTTOM_LEFT;
    std::vector<SizedUIWidget*> order;
    SizedUIWidget* pRows[3];
    for (int r = 0; r < 3; ++r) {
        pRows[r] = Child(*pGroup, r, 0, 10, 4);
        pRows[r]->m_pDrawOrder = &order;
    }
    Measure(*pGroup, gcUIWidget::s_nDrawLayout);
    pGroup->m_nOpacity = 51;
    pGroup->m_fAngle = 20.0f;
    pGroup->m_nScale = 1024;
    Draw(*pGroup, eRect(0, 0, 100, 100), 0, 0.5f, 2.0f, 170.0f);
    ASSERT_EQ(order, (std::vector<SizedUIWidget*>{pRows[2], pRows[1], pRows[0]}));
    for (int r = 0; r < 3; ++r) {
        SizedUIWidget::DrawCall const& call = pRows[r]->m_draws[0];
        EXPECT_TRUE(Same(call.area, eRect(0, 4.0f * (2 - r), 10, 4))) << r;
        EXPECT_FLOAT_EQ(call.fOpacity, 0.1f);
        EXPECT_FLOAT_EQ(call.fScale, 1.0f);
        EXPECT_FLOAT_EQ(call.fAngle, -170.0f);
    }
    // A group that ignores its parent's scale starts from 1.
    pGroup->m_nFlags |= gcUIWidget::s_nIgnoresParentScale;
    Draw(*pGroup, eRect(0, 0, 100, 100), 0, 1.0f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(pRows[0]->m_draws.back().fScale, 0.5f);

    // Opacity or scale 0 draws nothing, and a hidden group neither unless
    // drawn as shown.
    struct Case {
        char const* pName;
        uint8_t nOpacity;
        uint8_t nEffectOpacity;
        uint16_t nScale;
        bool bShown;
        unsigned int nFlags;
        bool bDrawn;
    } const cases[] = {
        {"opacity 0", 0, 255, 2048, true, 0, false},
        {"effect opacity 0", 255, 0, 2048, true, 0, false},
        {"scale 0", 255, 255, 0, true, 0, false},
        {"hidden", 255, 255, 2048, false, 0, false},
        {"hidden, drawn as shown", 255, 255, 2048, false, gcUIWidget::s_nDrawAsShown, true},
    };
    for (Case const& c : cases) {
        pGroup->m_nOpacity = c.nOpacity;
        pGroup->m_nEffectOpacity = c.nEffectOpacity;
        pGroup->m_nScale = c.nScale;
        pGroup->SetWidgetFlag(gcUIWidget::s_nEffectivelyShown, c.bShown);
        order.clear();
        Draw(*pGroup, eRect(0, 0, 100, 100), c.nFlags);
        EXPECT_EQ(order.size(), c.bDrawn ? 3u : 0u) << c.pName;
    }
}

TEST_F(gcUIWidgetGroupLayout, CellsOutsideTheGroupOrTheClipAreCulledOnScreenLayersOnly)
{
    gcUIDialog* pDialog = Dialog();
    gcUIWidgetGroup* pGroup = Group(1, 2, pDialog);
    pGroup->m_nOrigin = eSprite::ORIGIN_BOTTOM_LEFT;
    SizedUIWidget* pInside = Child(*pGroup, 0, 0, 50, 10);
    SizedUIWidget* pOutside = Child(*pGroup, 0, 1, 50, 10);
    Measure(*pGroup, gcUIWidget::s_nDrawLayout);
    struct Case {
        char const* pName;
        gcUI* pLayer;
        unsigned int nFlags;
        size_t nOutsideDraws;
    };
    gcUI screen(nullptr, 0);
    Case const cases[] = {
        {"screen layer", &screen, 0, 0},
        {"no layer", nullptr, 0, 0},
        {"drawn as shown", &screen, gcUIWidget::s_nDrawAsShown, 1},
        {"world layer", &m_ui, 0, 1},
    };
    for (Case const& c : cases) {
        pDialog->SetUI(c.pLayer);
        pInside->m_draws.clear();
        pOutside->m_draws.clear();
        // The clip ends between the cells; the second lies past it.
        Draw(*pGroup, eRect(0, 0, 100, 10), c.nFlags, 1.0f, 1.0f, 0.0f, eRect(0, 0, 49, 10));
        EXPECT_EQ(pInside->m_draws.size(), 1u) << c.pName;
        EXPECT_EQ(pOutside->m_draws.size(), c.nOutsideDraws) << c.pName;
    }
    pDialog->SetUI(nullptr);
}

TEST_F(gcUIWidgetGroupLayout, AFixedSizeGroupClipsAndScrollsInQuarterUnits)
{
    gcUIWidgetGroup* pGroup = Group(1, 2);
    pGroup->m_nOrigin = eSprite::ORIGIN_BOTTOM_LEFT;
    pGroup->m_nGroupFlags |= gcUIWidgetGroup::s_nFixedSize;
    pGroup->m_size = mVec2(100.5f, 50);
    pGroup->m_nScrollX = 40;
    SizedUIWidget* pShown = Child(*pGroup, 0, 0, 150, 50);
    SizedUIWidget* pPast = Child(*pGroup, 0, 1, 20, 50);
    Measure(*pGroup, gcUIWidget::s_nDrawLayout);
    eViewport const before(1, 2, 3, 4);
    eVideoPlatform::s_scissor = before;
    Draw(*pGroup, eRect(-50, 0, 200, 100));
    // Content starts 10 units left of the group; the children are clipped
    // to the group's rectangle, the second (past x 150.5) culled.
    ASSERT_EQ(pShown->m_draws.size(), 1u);
    EXPECT_TRUE(Same(pShown->m_draws[0].area, eRect(-60, 0, 150, 50)));
    EXPECT_TRUE(Same(pShown->m_draws[0].clip, eRect(-50, 0, 100.5f, 50)));
    EXPECT_EQ(pPast->m_draws.size(), 0u);
    // The scissor while drawing: the group's screen rectangle, each value
    // truncated; the one before comes back.
    EXPECT_EQ(pShown->m_draws[0].scissor, eViewport(270, 190, 100, 50));
    eViewport after;
    eVideo::GetScissor(&after);
    EXPECT_EQ(after, before);
}
