// The widget geometry values: their stored forms through the family
// checks, then on the controls of a dialog: fixed-point positions, offsets
// and scale rounded half away and kept in 16 bits, the one-turn rotation
// correction, the smoothing toward a written target, the wrong-class and
// read-only selectors, sizes read from the sprite but written to the
// control, and texture corners in whole pixels.
#include "values/gcValUIPosition.h"

#include "core/cManager.h"
#include "render/eTextureMap.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionWidgets.h"
#include "tests/fixtures/values/ValueFamily.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Helper = gcDesiredUIWidgetHelper;
using Position = gcValUIPosition;
using Size = gcValUISize;
using TexCoord = gcValUITexCoord;

template <class V>
void FillSmoothed(cBase& base, ActionFamilyTest&)
{
    auto& v = static_cast<V&>(base);
    v.m_widget.m_nPrimary = Helper::PrimaryFocusedControl;
    v.m_nSelector = 3;
    v.m_bSmooth = true;
    v.m_fSmoothing = 0.5f;
}

} // namespace

TEST_F(ValueFamilyTest, WidgetGeometryValues)
{
    CheckFamily({
        {"gcValUIPosition", "<Initiator>.???", FillSmoothed<Position>, "<FocusedControl>.???", 0},
        {"gcValUISize", "<Initiator>.???", FillSmoothed<Size>, "<FocusedControl>.???", 0},
        {"gcValUITexCoord", "<Initiator>.Enabled.TexCoord1.U",
         [](cBase& base, ActionFamilyTest&) {
             // Sprite 2 prints as Focused and the corner code as TexCoord2.V, so unlike the two
             // rows above, both choices show in the text.
             auto& v = static_cast<TexCoord&>(base);
             v.m_widget.m_nPrimary = Helper::PrimaryMouseOverControl;
             v.m_nSprite = 2;
             v.m_nCoord = TexCoord::TexCoord2V;
             v.m_bSmooth = true;
             v.m_fSmoothing = 0.25f;
         },
         "<MouseOverControl>.Focused.TexCoord2.V", 0},
    });
}

TEST(WidgetGeometryText, NamesEachSpriteAndCorner)
{
    EXPECT_STREQ(TexCoord::GetCoordText(TexCoord::TexCoord1V), "TexCoord1.V");
    EXPECT_STREQ(TexCoord::GetCoordText(TexCoord::TexCoord2U), "TexCoord2.U");
    // 4 is one past TexCoord2V and -1 is below the first code. The text lookup has to check both
    // ends of its range before it picks a name.
    EXPECT_STREQ(TexCoord::GetCoordText(static_cast<TexCoord::gcTexCoord>(4)), "???");
    EXPECT_STREQ(TexCoord::GetCoordText(static_cast<TexCoord::gcTexCoord>(-1)), "???");
}

TEST(WidgetSmoothing, MovesAFixedFractionOfTheWay)
{
    // Arguments are the switch, the factor, the current value and the target. The factor weighs
    // the current value: 0.85 * 0 + 0.15 * 10 = 1.5, and 0.25 * 4 + 0.75 * 8 = 7. Switched off,
    // the target comes back unchanged; with a factor of 1 the value never leaves its current
    // place.
    EXPECT_EQ(gcSmoothWidgetValue(false, 0.85f, 3.0f, 10.0f), 10.0f);
    EXPECT_FLOAT_EQ(gcSmoothWidgetValue(true, 0.85f, 0.0f, 10.0f), 1.5f);
    EXPECT_FLOAT_EQ(gcSmoothWidgetValue(true, 0.25f, 4.0f, 8.0f), 7.0f);
    EXPECT_EQ(gcSmoothWidgetValue(true, 1.0f, 4.0f, 8.0f), 4.0f);
}

namespace {

class WidgetGeometryTest : public ActionWidgetTest {
protected:
    // The base set-up runs first because the root group and the frame used here come from it.
    void SetUp() override
    {
        ActionWidgetTest::SetUp();
        m_pControl = Control<gcUIControl>();
        m_pGroup = Group(*m_pRoot, 0, 2, 2);
        // The selector counts temporary objects from 1 and the array from 0, so PrimaryTempObject1
        // reads slot 0.
        m_frame.m_data.m_pTempObjects[0] = m_pControl;
    }

    // A value of class V with the selector on temporary object 1.
    template <class V>
    Owned<V> Value(int32_t nSelector, bool bSmooth = false)
    {
        // Created with a null owner, so the Owned wrapper alone holds the value and deletes it at
        // the end of the test.
        Owned<V> p(static_cast<V*>(V::New(&m_pool, nullptr)));
        p->m_widget.m_nPrimary = Helper::PrimaryTempObject1;
        p->m_nSelector = nSelector;
        p->m_bSmooth = bSmooth;
        return p;
    }
    // Points every value already made by Value() at another widget, because they look up the
    // temporary object on each read and write. A test can therefore keep one value and move it
    // from control to group to nothing.
    void Name(gcUIWidget* pWidget) { m_frame.m_data.m_pTempObjects[0] = pWidget; }

    gcUIControl* m_pControl = nullptr;
    gcUIWidgetGroup* m_pGroup = nullptr;
};

} // namespace

TEST_F(WidgetGeometryTest, PositionsRoundHalfAwayIntoSixteenBits)
{
    // Positions are stored in 1/32 steps: 10 * 32 = 320, 10.01 * 32 = 320.32 rounds to 320, and
    // -0.02 * 32 = -0.64 rounds to -1. 1100 * 32 = 35200 wraps to -30336. 1e30 saturates at the
    // largest 32-bit integer, whose low 16 bits are all ones and so read as -1.
    Owned<Position> const pX = Value<Position>(Position::PositionX);
    struct Case {
        float fSet;
        int16_t nStored;
    };
    Case const cases[] = {
        {10.0f, 320},
        {10.01f, 320},
        {-0.02f, -1},
        // 35,200 does not fit: the low 16 bits.
        {1100.0f, static_cast<int16_t>(35200 - 65536)},
        // The script's truncation: a NaN is 0, a huge number saturates.
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30f, -1},
    };
    // A marker: writing X must leave Y as it was, which is checked after the loop.
    m_pControl->m_nPosY = 7;
    for (Case const c : cases) {
        SCOPED_TRACE(c.fSet);
        // Cleared on each pass, so every Set has to raise the flag itself and cannot pass on the
        // mark of the one before.
        ClearSizeDirty(*m_pControl);
        pX->Set(c.fSet);
        EXPECT_EQ(m_pControl->m_nPosX, c.nStored);
        // The read comes from the stored integer, not from the number written: -0.02 reads back as
        // -0.03125. 1/32 is a power of two, so exact comparison holds.
        EXPECT_EQ(pX->Evaluate(), static_cast<float>(c.nStored) * 0.03125f);
        EXPECT_TRUE(SizeDirty(*m_pControl));
    }
    EXPECT_EQ(m_pControl->m_nPosY, 7);
    // The last case left -1 in the field, so the 16 bits must be read as signed; unsigned they
    // would give almost 2048.
    EXPECT_LT(pX->Evaluate(), 0.0f);

    Owned<Position> const pY = Value<Position>(Position::PositionY);
    // -2.5 * 32 is exactly -80, so nothing is lost here. X still holds the -1 of the last case
    // above.
    pY->Set(-2.5f);
    EXPECT_EQ(m_pControl->m_nPosY, -80);
    EXPECT_EQ(pY->Evaluate(), -2.5f);
    EXPECT_EQ(m_pControl->m_nPosX, -1);
}

TEST_F(WidgetGeometryTest, SmoothingEasesTowardTheTargetFromTheWidgetsValue)
{
    Owned<Position> const pX = Value<Position>(Position::PositionX, true);
    // The first step gives 0.85 * 0 + 0.15 * 10 = 1.5, stored as 48. The second starts from that:
    // 0.85 * 1.5 + 1.5 = 2.775, times 32 is 88.8, stored as 89 and read as 2.78125. The rounding
    // of each step thus feeds into the next.
    pX->Set(10.0f);
    EXPECT_EQ(m_pControl->m_nPosX, 48);
    EXPECT_EQ(pX->Evaluate(), 1.5f);
    pX->Set(10.0f);
    EXPECT_EQ(m_pControl->m_nPosX, 89);
    EXPECT_EQ(pX->Evaluate(), 2.78125f);
    // Another factor: a quarter of the current value.
    pX->m_fSmoothing = 0.25f;
    // Back to 0, so that the step is 0.25 * 0 + 0.75 * 4 = 3, which fits the 1/32 steps exactly.
    m_pControl->m_nPosX = 0;
    pX->Set(4.0f);
    EXPECT_EQ(pX->Evaluate(), 3.0f);
}

TEST_F(WidgetGeometryTest, RotationCorrectsOneTurnAndSmoothsAsPlainNumbers)
{
    Owned<Position> const pAngle = Value<Position>(Position::Rotation);
    // At most one turn is added or taken: 270 - 360 = -90 and -200 + 360 = 160, but 600 - 360 =
    // 240 stays beyond the half turn. 180 itself is left alone.
    for (auto [fSet, fStored] : {std::pair{270.0f, -90.0f}, {-200.0f, 160.0f}, {600.0f, 240.0f}, {180.0f, 180.0f}}) {
        SCOPED_TRACE(fSet);
        ClearSizeDirty(*m_pControl);
        pAngle->Set(fSet);
        EXPECT_EQ(m_pControl->m_fAngle, fStored);
        EXPECT_EQ(pAngle->Evaluate(), fStored);
        EXPECT_TRUE(SizeDirty(*m_pControl));
    }
    // 0.85 * 170 + 0.15 * -170 = 119. The two angles lie 20 degrees apart across the half turn,
    // yet the value eases the long way through 0, since smoothing knows nothing of turns.
    m_pControl->m_fAngle = 170.0f;
    pAngle->m_bSmooth = true;
    pAngle->Set(-170.0f);
    EXPECT_NEAR(m_pControl->m_fAngle, 119.0f, 1e-4f);
}

TEST_F(WidgetGeometryTest, GroupOffsetsOnGroupsOnlyWithoutALayoutRefresh)
{
    // Both paths are tried because the smoothed one reads a current value first; neither may end
    // in a write on a control. The 5 in the X position would show an offset that landed there by
    // mistake.
    for (bool bSmooth : {false, true}) {
        SCOPED_TRACE(bSmooth);
        Owned<Position> const pOffset = Value<Position>(Position::GroupOffsetX, bSmooth);
        m_pControl->m_nPosX = 5;
        ClearSizeDirty(*m_pControl);
        EXPECT_EQ(pOffset->Evaluate(), 0.0f);
        pOffset->Set(3.0f);
        EXPECT_EQ(m_pControl->m_nPosX, 5);
        EXPECT_FALSE(SizeDirty(*m_pControl));
    }

    Name(m_pGroup);
    Owned<Position> const pX = Value<Position>(Position::GroupOffsetX);
    Owned<Position> const pY = Value<Position>(Position::GroupOffsetY);
    ClearSizeDirty(*m_pGroup);
    // 4v rounded half away from zero.
    pX->Set(-0.375f);
    pY->Set(2.625f);
    EXPECT_EQ(m_pGroup->m_nScrollX, -2);
    EXPECT_EQ(m_pGroup->m_nScrollY, 11);
    EXPECT_EQ(pX->Evaluate(), -0.5f);
    EXPECT_EQ(pY->Evaluate(), 2.75f);
    EXPECT_FALSE(SizeDirty(*m_pGroup));
    // 10000 * 4 = 40000 passes the signed 16-bit range and is kept as -25536.
    pX->Set(10000.0f);
    EXPECT_EQ(m_pGroup->m_nScrollX, static_cast<int16_t>(40000 - 65536));
}

TEST_F(WidgetGeometryTest, ReadOnlySelectorsReadTheCellAndTheDrawnPlace)
{
    // Cell (0, 1) of a 2 x 2 group with columns and rows of known size.
    TestUIWidget* const pInCell = Widget(*m_pGroup, 1);
    // Columns and rows get different sizes, so a mix-up of the two axes would show.
    for (int i = 0; i < 2; ++i) {
        m_pGroup->m_colWidths[i] = 40.0f;
        m_pGroup->m_rowHeights[i] = 30.0f;
    }
    gcUICell cell;
    // Everything below relies on the cell found here, so a failed lookup ends the test at once.
    ASSERT_TRUE(m_pGroup->FindWidgetCell(pInCell->GetHandle(), &cell));
    mVec2 const cellPos = m_pGroup->GetCellPos(cell);
    EXPECT_EQ(cellPos.x, 40.0f);
    EXPECT_EQ(cellPos.y, 30.0f);
    Name(pInCell);
    // Smoothing is switched on to show that it neither alters the reading nor turns the read-only
    // selector into a writable one.
    Owned<Position> const pCellX = Value<Position>(Position::CellX, true);
    Owned<Position> const pCellY = Value<Position>(Position::CellY);
    EXPECT_EQ(pCellX->Evaluate(), cellPos.x);
    EXPECT_EQ(pCellY->Evaluate(), cellPos.y);
    pCellX->Set(99.0f);
    EXPECT_EQ(pCellX->Evaluate(), cellPos.x);

    // Owned by a group, in none of its cells: the invalid cell's (0, 0).
    Name(m_pControl);
    // Written by hand, since this test draws nothing. The fractions come back as they are: no 1/32
    // steps apply to the drawn place.
    m_pControl->m_lastDrawnPos = mVec2(12.5f, -4.0f);
    EXPECT_EQ(pCellX->Evaluate(), 0.0f);
    Owned<Position> const pScreenX = Value<Position>(Position::ScreenX);
    Owned<Position> const pScreenY = Value<Position>(Position::ScreenY);
    EXPECT_EQ(pScreenX->Evaluate(), 12.5f);
    EXPECT_EQ(pScreenY->Evaluate(), -4.0f);
    pScreenX->Set(1.0f);
    EXPECT_EQ(m_pControl->m_lastDrawnPos.x, 12.5f);

    // Unlisted selectors and nothing named.
    Owned<Position> const pOther = Value<Position>(9);
    EXPECT_EQ(pOther->Evaluate(), 0.0f);
    Name(nullptr);
    EXPECT_EQ(pScreenX->Evaluate(), 0.0f);
    // There is no widget to check afterwards; the test passes if the call returns without touching
    // one.
    pScreenX->Set(1.0f);
}

TEST_F(WidgetGeometryTest, BaseSizeReadsTheSpriteAndWritesTheControl)
{
    // The sprite and the control get different sizes on both axes, so each reading tells which of
    // the two it came from.
    m_pControl->m_stateSprites[gcUIControl::SPRITE_NORMAL] = cHandleT<eSprite>(Sprite(64.0f, 16.0f));
    m_pControl->m_controlSize = mVec2(10.0f, 20.0f);
    Owned<Size> const pWidth = Value<Size>(Size::BaseWidth);
    Owned<Size> const pHeight = Value<Size>(Size::BaseHeight, true);
    EXPECT_EQ(pWidth->Evaluate(), 64.0f);
    EXPECT_EQ(pHeight->Evaluate(), 16.0f);
    ClearSizeDirty(*m_pControl);
    pWidth->Set(50.0f);
    EXPECT_EQ(m_pControl->m_controlSize.x, 50.0f);
    EXPECT_EQ(pWidth->Evaluate(), 64.0f) << "the sprite's size still reads";
    EXPECT_TRUE(SizeDirty(*m_pControl));
    // Smoothing starts from the control's own height, never the sprite's.
    pHeight->Set(40.0f);
    // 17 + 6 = 23. Starting from the sprite's height of 16 would give 19.6 instead.
    EXPECT_FLOAT_EQ(m_pControl->m_controlSize.y, 0.85f * 20.0f + 0.15f * 40.0f);

    // The same size again: no refresh.
    ClearSizeDirty(*m_pControl);
    // The control's width is already 50 from the earlier Set, though the value reads 64; the
    // comparison that skips the refresh therefore uses the stored width, not the reading.
    pWidth->Set(50.0f);
    EXPECT_FALSE(SizeDirty(*m_pControl));

    // Without the sprite-size flag the own size reads.
    m_pControl->m_nControlFlags &= ~gcUIControl::s_nSpriteSize;
    EXPECT_EQ(pWidth->Evaluate(), 50.0f);

    // Group sizes on a control: 0.0 and nothing written.
    Owned<Size> const pGroupWidth = Value<Size>(Size::GroupWidth, true);
    // With smoothing on, the 0.0 read here must not become the start of a write. The dirty flag is
    // still clear from above, so the check after Set holds for that call.
    EXPECT_EQ(pGroupWidth->Evaluate(), 0.0f);
    pGroupWidth->Set(5.0f);
    EXPECT_FALSE(SizeDirty(*m_pControl));
}

TEST_F(WidgetGeometryTest, GroupSizeScaleAndMeasuredSize)
{
    Name(m_pGroup);
    Owned<Size> const pBase = Value<Size>(Size::BaseWidth);
    EXPECT_EQ(pBase->Evaluate(), 0.0f) << "a group is no control";
    Owned<Size> const pWidth = Value<Size>(Size::GroupWidth);
    Owned<Size> const pHeight = Value<Size>(Size::GroupHeight);
    pWidth->Set(120.0f);
    pHeight->Set(80.0f);
    EXPECT_EQ(m_pGroup->m_size.x, 120.0f);
    EXPECT_EQ(pHeight->Evaluate(), 80.0f);

    Name(m_pControl);
    Owned<Size> const pScale = Value<Size>(Size::Scale);
    ClearSizeDirty(*m_pControl);
    // Scale is kept in steps of 1/2048: 1.0 is 2048, 0.5003 * 2048 = 1024.6 rounds to 1025, and 40
    // * 2048 = 81920 keeps 16384. The field is unsigned, unlike the positions. Base sizes skip the
    // refresh for an equal number; scale does not.
    pScale->Set(1.0f);
    EXPECT_EQ(m_pControl->m_nScale, 2048);
    EXPECT_TRUE(SizeDirty(*m_pControl)) << "always, even when unchanged";
    pScale->Set(0.5003f);
    EXPECT_EQ(m_pControl->m_nScale, 1025);
    EXPECT_EQ(pScale->Evaluate(), 1025.0f / 2048.0f);
    pScale->Set(40.0f);
    EXPECT_EQ(m_pControl->m_nScale, static_cast<uint16_t>(81920)) << "the low 16 bits";

    // The measured extent: GetSize's second result for the layout flags.
    m_pControl->m_nScale = 2048;
    m_pControl->m_nControlFlags &= ~gcUIControl::s_nSpriteSize;
    m_pControl->m_controlSize = mVec2(30.0f, 12.0f);
    m_pControl->m_fAngle = 90.0f;
    // Assigning the fields directly marks nothing, so the size is marked stale by hand before it
    // is measured.
    m_pControl->SetSizeDirty();
    mVec2 size;
    mVec2 extent;
    m_pControl->GetSize(&size, &extent, gcUIWidget::s_nDrawLayout);
    Owned<Size> const pMeasured = Value<Size>(Size::Width);
    Owned<Size> const pMeasuredHeight = Value<Size>(Size::Height);
    EXPECT_EQ(pMeasured->Evaluate(), extent.x);
    EXPECT_EQ(pMeasuredHeight->Evaluate(), extent.y);
    // A quarter turn swaps the sides, so the 30 x 12 control is 12 wide. The tolerance covers the
    // rounding of sine and cosine.
    EXPECT_NEAR(extent.x, 12.0f, 1e-3f) << "after rotation";
    pMeasured->Set(1.0f);
    EXPECT_EQ(pMeasured->Evaluate(), extent.x);
}

namespace {

// A control whose three sprites are drawn with the test material, given a
// 100 x 10 texture.
class TexCoordTest : public WidgetGeometryTest {
protected:
    void SetUp() override
    {
        WidgetGeometryTest::SetUp();
        m_pTexture = static_cast<eTextureMap*>(eTextureMap::New(&m_pool, nullptr));
        // Width and height differ, so a U scaled by the height or a V by the width would give a
        // wrong number.
        m_pTexture->m_nWidth = 100;
        m_pTexture->m_nHeight = 10;
        m_pTexture->SetGUID(cGUID(0x5A790000u, 1));
        m_pTexture->SetLoadResult(true);
        ASSERT_TRUE(cManager::Add(m_pTexture));
        // The sprites share this one material, so emptying this slot later takes the texture away
        // from all three.
        m_pMaterial->m_textures[0] = cHandleT<eTexture>(m_pTexture);
        // Each state gets a sprite of its own; with a shared one, a write to the wrong state could
        // not be seen.
        for (int i = 0; i < gcUIControl::SPRITE_COUNT; ++i) {
            m_pSprites[i] = Sprite(8.0f, 8.0f);
            m_pControl->m_stateSprites[i] = cHandleT<eSprite>(m_pSprites[i]);
        }
    }
    // The reverse of SetUp: the material lets go of the texture, the manager drops it, and then it
    // is deleted. The base tear-down comes last, because the material used here belongs to the
    // base fixture.
    void TearDown() override
    {
        m_pMaterial->m_textures[0] = cHandleT<eTexture>();
        cManager::Remove(m_pTexture);
        delete m_pTexture;
        WidgetGeometryTest::TearDown();
    }
    // The counterpart of Value() for corners, which take a sprite and a corner instead of one
    // selector. The result may be used as a temporary, since it lives until the end of the full
    // expression.
    Owned<TexCoord> Corner(int32_t nSprite, int32_t nCoord, bool bSmooth = false)
    {
        Owned<TexCoord> p(static_cast<TexCoord*>(TexCoord::New(&m_pool, nullptr)));
        p->m_widget.m_nPrimary = Helper::PrimaryTempObject1;
        p->m_nSprite = nSprite;
        p->m_nCoord = nCoord;
        p->m_bSmooth = bSmooth;
        return p;
    }

    eTextureMap* m_pTexture = nullptr;
    eSprite* m_pSprites[gcUIControl::SPRITE_COUNT] = {};
};

} // namespace

TEST_F(TexCoordTest, CornersInWholePixelsKeepTheOtherComponent)
{
    eSprite& sprite = *m_pSprites[1];
    sprite.m_texCoord1 = mVec2(0.5f, 0.25f);
    sprite.m_texCoord2 = mVec2(0.75f, 1.0f);
    struct Case {
        int32_t nCoord;
        float fRead;
    };
    // Stored fractions times the texture size: 0.5 * 100 = 50, 0.25 * 10 = 2.5 rounds up to 3,
    // 0.75 * 100 = 75 and 1 * 10 = 10. Code 4 is past the last corner and reads 0.
    for (Case const c : {Case{0, 50.0f}, Case{1, 3.0f}, Case{2, 75.0f}, Case{3, 10.0f}, Case{4, 0.0f}}) {
        SCOPED_TRACE(c.nCoord);
        EXPECT_EQ(Corner(1, c.nCoord)->Evaluate(), c.fRead);
    }
    // Writing divides by the size on the same axis: 7 / 10 = 0.7 for V, and below 20 / 100 = 0.2
    // for U.
    Corner(1, TexCoord::TexCoord1V)->Set(7.0f);
    EXPECT_EQ(sprite.m_texCoord1.x, 0.5f) << "U kept";
    EXPECT_FLOAT_EQ(sprite.m_texCoord1.y, 0.7f);
    Corner(1, TexCoord::TexCoord2U)->Set(20.0f);
    EXPECT_FLOAT_EQ(sprite.m_texCoord2.x, 0.2f);
    EXPECT_EQ(sprite.m_texCoord2.y, 1.0f);
    EXPECT_EQ(m_pSprites[0]->m_texCoord2.x, 1.0f) << "only the chosen sprite";

    // Smoothing eases in whole pixels, from the value's own reading.
    Corner(1, TexCoord::TexCoord1U, true)->Set(100.0f);
    // 42.5 + 15 = 57.5 pixels, stored as 0.575. The eased number is not rounded to a whole pixel
    // before the division; only reading rounds.
    EXPECT_FLOAT_EQ(sprite.m_texCoord1.x, (0.85f * 50.0f + 0.15f * 100.0f) / 100.0f);
}

TEST_F(TexCoordTest, WithoutATextureOrASpriteNothingChanges)
{
    // A sprite choice outside the three names no sprite.
    for (int32_t nChoice : {-1, 3}) {
        // -1 and 3 lie just outside the valid choices 0 to 2. All three sprites are checked
        // afterwards, because a bad index could have written to any of them.
        SCOPED_TRACE(nChoice);
        Owned<TexCoord> const pCorner = Corner(nChoice, TexCoord::TexCoord1U);
        EXPECT_EQ(pCorner->Evaluate(), 0.0f);
        pCorner->Set(5.0f);
    }
    for (eSprite const* p : m_pSprites)
        EXPECT_EQ(p->m_texCoord1.x, 0.0f);

    // An empty handle, and a widget that is no control.
    m_pControl->m_stateSprites[2] = cHandleT<eSprite>();
    EXPECT_EQ(Corner(2, TexCoord::TexCoord2U)->Evaluate(), 0.0f);
    Name(m_pGroup);
    EXPECT_EQ(Corner(0, TexCoord::TexCoord2U)->Evaluate(), 0.0f);
    // Back to the control, or the checks below would read 0 merely because a group is named.
    Name(m_pControl);

    // No texture: the stored corner reads, and Set changes nothing.
    m_pMaterial->m_textures[0] = cHandleT<eTexture>();
    m_pSprites[0]->m_texCoord2 = mVec2(0.5f, 0.5f);
    Owned<TexCoord> const pCorner = Corner(0, TexCoord::TexCoord2U);
    EXPECT_EQ(pCorner->Evaluate(), 0.5f);
    pCorner->Set(30.0f);
    EXPECT_EQ(m_pSprites[0]->m_texCoord2.x, 0.5f);
}
