// Widget measuring, its cache, rotation, placement by anchor and padding,
// the nine-piece frame's measure and the screen scissor of an interface
// rectangle, a split-screen view and a world layer's frame included.
#include "ui/gcUIWidget.h"

#include "math/mOCS.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/ScreenView.h"
#include "tests/fixtures/ui/SizedUIWidget.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Deleter {
    void operator()(cBase* p) const { delete p; }
};
using Owned = std::unique_ptr<SizedUIWidget, Deleter>;

struct Size {
    float w, h;
};

class gcUIWidgetLayout : public DialogTest {
protected:
    // A shown widget of content (100, 20) with padding (4, 2, 6, 8): left,
    // top, right, bottom.
    Owned Padded(cBase* pOwner = nullptr)
    {
        Owned p(new (&m_pool) SizedUIWidget(pOwner, mVec2(100.0f, 20.0f)));
        p->m_nCellPadLeft = 4;
        p->m_nCellPadTop = 2;
        p->m_nCellPadRight = 6;
        p->m_nCellPadBottom = 8;
        p->m_nFlags |= gcUIWidget::s_nEffectivelyShown;
        return p;
    }
    static Size Measure(gcUIWidget const& widget, unsigned int nFlags, Size* pContent = nullptr)
    {
        mVec2 size, content;
        widget.GetSize(&size, &content, nFlags);
        if (pContent)
            *pContent = {content.x, content.y};
        return {size.x, size.y};
    }
    eSprite* Sprite(float w, float h) { return m_sprites.Sprite(&m_pool, w, h); }
    // The dialog's widget frame: nine entries, the given ones resolving.
    void Frame(gcUIDialog& dialog, std::initializer_list<std::pair<int, eSprite*>> pieces, int nCount = 9)
    {
        dialog.m_widgetFrameSprites.SetSize(nCount, cHandleT<eSprite>());
        for (auto [i, p] : pieces)
            dialog.m_widgetFrameSprites[i] = cHandleT<eSprite>(p);
    }

    void TearDown() override
    {
        gcUIWidget::s_extraCellPadLeftTop = mVec2(0.0f, 0.0f);
        gcUIWidget::s_extraCellPadRightBottom = mVec2(0.0f, 0.0f);
    }

    SpriteRegistry m_sprites{0x5A100000u};
};

::testing::AssertionResult Near(Size a, float w, float h, float fTolerance = 0.01f)
{
    if (std::fabs(a.w - w) <= fTolerance && std::fabs(a.h - h) <= fTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.w << ", " << a.h << ") is not (" << w << ", " << h << ")";
}

} // namespace

TEST_F(gcUIWidgetLayout, SizesCountPaddingByTheFlagsAndVisibility)
{
    gcUIWidget::s_extraCellPadLeftTop = mVec2(1.0f, 2.0f);
    gcUIWidget::s_extraCellPadRightBottom = mVec2(3.0f, 5.0f);
    auto* pGroup = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, nullptr));
    Owned pWidget = Padded(pGroup);
    struct Case {
        char const* pName;
        bool bShown;
        bool bGroupKeeps;
        unsigned int nFlags;
        Size expected;
    } const cases[] = {
        // Padding (4 + 6, 2 + 8) and the extra padding (1 + 3, 2 + 5).
        {"shown", true, false, 0x2, {114, 37}},
        {"without padding", true, false, 0x2 | 0x1, {100, 20}},
        {"bare", true, false, 0x2 | 0x8, {14, 17}},
        // Hidden: the extra padding alone, whatever the class would add...
        {"hidden", false, false, 0, {4, 7}},
        // ...unless a group above keeps its size, or it is measured as shown.
        {"hidden, group keeps size", false, true, 0, {114, 37}},
        {"hidden, measured as shown", false, false, 0x2, {114, 37}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        pWidget->SetWidgetFlag(gcUIWidget::s_nEffectivelyShown, c.bShown);
        pGroup->SetWidgetFlag(gcUIWidget::s_nKeepsSizeWhenHidden, c.bGroupKeeps);
        pWidget->SetWidgetFlag(gcUIWidget::s_nSizeDirty, true);
        Size content;
        EXPECT_TRUE(Near(Measure(*pWidget, c.nFlags, &content), c.expected.w, c.expected.h));
        EXPECT_FALSE(pWidget->GetWidgetFlag(gcUIWidget::s_nSizeDirty));
    }
    pWidget.reset();
    delete pGroup;
}

TEST_F(gcUIWidgetLayout, TheCacheAnswersUntilDirtyOrAskedAfresh)
{
    Owned pWidget = Padded();
    EXPECT_TRUE(Near(Measure(*pWidget, 0), 110, 30));
    EXPECT_EQ(pWidget->m_nSizeCalls, 1);
    // Other flags are answered from the cache...
    EXPECT_TRUE(Near(Measure(*pWidget, 0x1), 110, 30));
    EXPECT_TRUE(Near(Measure(*pWidget, 0x8), 110, 30));
    EXPECT_EQ(pWidget->m_nSizeCalls, 1);
    // ...0x2 recomputes and writes the cache whatever it asked.
    EXPECT_TRUE(Near(Measure(*pWidget, 0x2 | 0x1 | 0x4), 100, 20));
    EXPECT_EQ(pWidget->m_nSizeCalls, 2);
    EXPECT_EQ(pWidget->m_nLastSizeFlags, 0x7u);
    EXPECT_TRUE(Near(Measure(*pWidget, 0), 100, 20));
    pWidget->SetSizeDirty();
    EXPECT_TRUE(Near(Measure(*pWidget, 0), 110, 30));
    EXPECT_EQ(pWidget->m_nSizeCalls, 3);
}

TEST_F(gcUIWidgetLayout, RotatedSizesBoundTheTurnedBox)
{
    struct Case {
        float fAngle;
        Size expected;
    } const cases[] = {{0, {100, 20}}, {90, {20, 100}}, {45, {84.85f, 84.85f}}, {-90, {20, 100}}, {180, {100, 20}}};
    for (Case const& c : cases) {
        mVec2 a(100.0f, 20.0f);
        mVec2 b(100.0f, 20.0f);
        gcUIWidget::RotateSize(&a, nullptr, c.fAngle);
        gcUIWidget::RotateSize(nullptr, &b, c.fAngle);
        EXPECT_TRUE(Near({a.x, a.y}, c.expected.w, c.expected.h)) << c.fAngle;
        EXPECT_TRUE(Near({b.x, b.y}, c.expected.w, c.expected.h)) << c.fAngle;
    }
    // A turned widget measures turned, content included.
    Owned pWidget = Padded();
    pWidget->m_fAngle = 90.0f;
    Size content;
    EXPECT_TRUE(Near(Measure(*pWidget, 0, &content), 30, 110));
    EXPECT_TRUE(Near(content, 20, 100));
}

TEST_F(gcUIWidgetLayout, AFrameAddsItsOuterColumnsAndRows)
{
    gcUIDialog* pDialog = Dialog();
    // Left column 8, 12, 8 wide; right 10; the middle column does not count.
    // Rows: top 6 high, bottom 4.
    Frame(*pDialog,
          {{0, Sprite(8, 6)},
           {1, Sprite(50, 6)},
           {2, Sprite(10, 6)},
           {3, Sprite(12, 1)},
           {4, Sprite(99, 99)},
           {5, Sprite(10, 1)},
           {6, Sprite(8, 4)},
           {7, Sprite(50, 4)},
           {8, Sprite(10, 4)}});
    Owned pWidget = Padded(pDialog);
    pWidget->m_nFlags |= gcUIWidget::s_nResizableFrame;
    EXPECT_TRUE(Near(Measure(*pWidget, 0x2), 110 + 22, 30 + 10));
    EXPECT_TRUE(Near(Measure(*pWidget, 0x2 | 0x8), 10 + 0, 10)) << "bare: padding alone";

    float widths[3], heights[3];
    gcUIWidget::GetResizableSizes(pDialog->m_widgetFrameSprites, mVec2(70, 30), widths, heights);
    EXPECT_EQ(widths[0], 12.0f);
    EXPECT_EQ(widths[1], 70.0f);
    EXPECT_EQ(widths[2], 10.0f);
    EXPECT_EQ(heights[0], 6.0f);
    EXPECT_EQ(heights[1], 30.0f);
    EXPECT_EQ(heights[2], 4.0f);

    // A frame of four sprites (as a file may hold): the entries beyond
    // count as no sprite.
    Frame(*pDialog, {{0, Sprite(8, 6)}, {1, Sprite(50, 6)}, {2, Sprite(10, 6)}, {3, Sprite(12, 1)}}, 4);
    gcUIWidget::GetResizableSizes(pDialog->m_widgetFrameSprites, mVec2(0, 0), widths, heights);
    EXPECT_EQ(widths[0], 12.0f);
    EXPECT_EQ(widths[2], 10.0f);
    EXPECT_EQ(heights[0], 6.0f);
    EXPECT_EQ(heights[2], 0.0f);
    pWidget->SetSizeDirty();
    EXPECT_TRUE(Near(Measure(*pWidget, 0), 110 + 22, 30 + 6));
    // Drawing it reads no entry beyond the array either.
    eCamera camera;
    gcUIWidget::DrawResizable(camera, mOCS::Identity(), eRect(0, 0, 100, 50), eRect(12, 0, 78, 44),
                              pDialog->m_widgetFrameSprites, 1.0f, 1.0f, 30.0f, true);
}

TEST_F(gcUIWidgetLayout, PlacementAnchorsThenAddsPositionAndPadding)
{
    gcUIDialog* pDialog = Dialog();
    Owned pWidget = Padded(pDialog);
    pWidget->m_nOrigin = eSprite::ORIGIN_BOTTOM_LEFT;
    pWidget->m_nPosX = 112; // 3.5
    pWidget->m_nPosY = -32; // -1
    eRect const parent(100, 50, 200, 100);
    mVec2 pos, size, contentPos, contentSize;
    pWidget->GetScreenPos(nullptr, parent, 0, &pos, &size, &contentPos, &contentSize);
    EXPECT_TRUE(Near({pos.x, pos.y}, 107.5f, 57));
    EXPECT_TRUE(Near({size.x, size.y}, 110, 30));
    EXPECT_TRUE(Near({contentPos.x, contentPos.y}, 107.5f, 57));
    // Without padding: not moved; top-right anchors the unpadded box.
    pWidget->m_nOrigin = eSprite::ORIGIN_TOP_RIGHT;
    pWidget->GetScreenPos(nullptr, parent, 0x2 | 0x1, &pos, &size, &contentPos, &contentSize);
    EXPECT_TRUE(Near({pos.x, pos.y}, 100 + 200 - 100 + 3.5f, 50 + 100 - 20 - 1));

    // A frame moves the content by its left column and bottom row.
    Frame(*pDialog, {{0, Sprite(8, 6)}, {6, Sprite(5, 4)}});
    pWidget->m_nFlags |= gcUIWidget::s_nResizableFrame;
    pWidget->m_nOrigin = eSprite::ORIGIN_BOTTOM_LEFT;
    pWidget->GetScreenPos(nullptr, parent, 0x2, &pos, &size, &contentPos, &contentSize);
    EXPECT_TRUE(Near({pos.x, pos.y}, 107.5f, 57));
    EXPECT_TRUE(Near({contentPos.x, contentPos.y}, 115.5f, 61));
}

namespace {

class gcUIWidgetScissor : public ::testing::Test {
protected:
    // A screen camera over the viewport, which becomes the current one.
    void View(eViewport const& viewport) { m_view.Set(viewport); }
    static ::testing::AssertionResult Is(eRect const& r, float x, float y, float w, float h)
    {
        if (std::fabs(r.x - x) < 0.01f && std::fabs(r.y - y) < 0.01f && std::fabs(r.width - w) < 0.01f &&
            std::fabs(r.height - h) < 0.01f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
    }

    ScreenView m_view;
    eCamera& m_camera = m_view.m_camera;
};

} // namespace

TEST_F(gcUIWidgetScissor, ClipsToTheViewportInScreenPixels)
{
    View(eViewport(0, 0, 640, 480));
    eRect out;
    // Interface units from the screen's centre, y up; pixels y down.
    gcUIWidget::GetScissor(m_camera, eRect(-100, -50, 200, 100), &out);
    EXPECT_TRUE(Is(out, 220, 190, 200, 100));
    // Partly outside: the visible part.
    gcUIWidget::GetScissor(m_camera, eRect(250, 200, 200, 100), &out);
    EXPECT_TRUE(Is(out, 570, 0, 70, 40));
    // Wholly outside: nothing left.
    gcUIWidget::GetScissor(m_camera, eRect(400, 0, 50, 50), &out);
    EXPECT_EQ(out.width, 0.0f);
}

TEST_F(gcUIWidgetScissor, ASplitScreenViewClipsInItsOwnArea)
{
    // The lower half of the screen.
    View(eViewport(0, 240, 640, 240));
    eRect out;
    gcUIWidget::GetScissor(m_camera, eRect(-100, -50, 200, 100), &out);
    EXPECT_TRUE(Is(out, 220, 310, 200, 100));
    // The right half.
    View(eViewport(320, 0, 320, 480));
    gcUIWidget::GetScissor(m_camera, eRect(-100, -50, 400, 100), &out);
    EXPECT_TRUE(Is(out, 380, 190, 260, 100));
}

TEST_F(gcUIWidgetScissor, AWorldLayerBoundsItsProjectedCorners)
{
    View(eViewport(0, 0, 640, 480));
    eRect out;
    // The identity frame gives the screen layer's rectangle.
    gcUIWidget::GetScissor(m_camera, eRect(-100, -50, 200, 100), &out, &mOCS::Identity());
    EXPECT_TRUE(Is(out, 220, 190, 200, 100));
    // A layer turned a quarter about the view axis and moved: the bound of
    // the turned rectangle.
    mOCS frame = mOCS::Identity();
    frame.right = mVec3(0, 0, 1);
    frame.up = mVec3(-1, 0, 0);
    frame.position = mVec3(10, 0, 20);
    gcUIWidget::GetScissor(m_camera, eRect(-100, -50, 200, 100), &out, &frame);
    EXPECT_TRUE(Is(out, 320 + 10 - 50, 240 - 20 - 100, 100, 200));
}
