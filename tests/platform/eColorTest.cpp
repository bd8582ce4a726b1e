/*
 * Checks colour arithmetic on packed 32-bit values, with alpha in the top byte, then red, green
 * and blue, and the edge and equality rules of rectangles and viewports. The tests share no state;
 * their expected values pin down where results are truncated or saturated.
 */
#include "platform/eColor.h"

#include "math/mVec3.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorTest, ChannelsAreShiftsOfTheValue)
{
    eColor const color(0x80FF2010);
    EXPECT_EQ(color.GetAlpha(), 0x80);
    EXPECT_EQ(color.GetRed(), 0xFF);
    EXPECT_EQ(color.GetGreen(), 0x20);
    EXPECT_EQ(color.GetBlue(), 0x10);
    EXPECT_EQ(color.GetRGBA(), 0xFF201080u);
    EXPECT_EQ(eColor::FromRGBA(0xFF, 0x20, 0x10, 0x80).GetValue(), 0x80FF2010u);
    eColor copy = color;
    EXPECT_EQ(copy.GetValue(), color.GetValue());
}

TEST(ColorTest, AlphaIsReplacedAndModulated)
{
    struct Case {
        uint32_t nColor;
        unsigned char nModulate;
        uint32_t nExpected;
    } const cases[] = {
        {0xFF123456, 128, 0x80123456},
        {0x01123456, 128, 0x00123456},
        {0xC0123456, 255, 0xC0123456},
        {0xC0123456, 0, 0x00123456},
    };
    // The product is divided by 255 and truncated: 255 * 128 / 255 is 128, while 1 * 128 / 255 is
    // about 0.5 and becomes 0. Modulating by 255 therefore changes nothing.
    for (Case const& c : cases) {
        eColor color(c.nColor);
        color.ModulateAlpha(c.nModulate);
        EXPECT_EQ(color.GetValue(), c.nExpected) << std::hex << c.nColor << " x " << int(c.nModulate);
    }
    eColor color(0x11223344);
    color.SetAlpha(0xAB);
    EXPECT_EQ(color.GetValue(), 0xAB223344u);
}

TEST(ColorTest, LerpBlendsEachChannel)
{
    eColor const a(0x00FF8000), b(0xFF00FFFF);
    eColor c;
    c.Lerp(a, b, 0.0f);
    EXPECT_EQ(c.GetValue(), a.GetValue());
    c.Lerp(a, b, 1.0f);
    EXPECT_EQ(c.GetValue(), b.GetValue());
    c.Lerp(eColor(0x00000000), eColor(0xFFFFFFFF), 0.5f);
    // Halfway between 0 and 255 is 127.5, which truncates to 0x7F.
    EXPECT_EQ(c.GetValue(), 0x7F7F7F7Fu);
    // Every byte value survives the scale to 0..1 and back.
    for (unsigned n = 0; n < 256; ++n) {
        // The multiplication copies n into all four channels. With truncation, a scaled value just
        // under n would come back as n - 1.
        c.Lerp(eColor(n * 0x01010101u), eColor(0), 0.0f);
        ASSERT_EQ(c.GetValue(), n * 0x01010101u) << n;
    }
    // t is not clamped: past the ends the channels saturate.
    c.Lerp(eColor(0x00000000), eColor(0x80808080), 3.0f);
    // 128 * 3 is 384, which is held at 255 and must not spill into the next channel.
    EXPECT_EQ(c.GetValue(), 0xFFFFFFFFu);
    c.Lerp(eColor(0x00000000), eColor(0x80808080), -1.0f);
    EXPECT_EQ(c.GetValue(), 0u);
}

TEST(RectTest, LeftAndTopEdgesAreInsideRightAndBottomOutside)
{
    // The last two values are width and height, so the rectangle spans 10 to 40 across and 20 to
    // 60 down.
    eRect const rect(10.0f, 20.0f, 30.0f, 40.0f);
    struct Case {
        float x, y;
        bool bInside;
    } const cases[] = {
        {10.0f, 20.0f, true},  {39.9f, 59.9f, true},  {40.0f, 30.0f, false},
        {20.0f, 60.0f, false}, {9.99f, 30.0f, false}, {20.0f, 19.99f, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(rect.Contains(mVec2(c.x, c.y)), c.bInside) << c.x << ", " << c.y;
}

TEST(ViewportTest, CopiesAndComparesAllFourValues)
{
    eViewport const a(1, 2, 3, 4);
    eViewport const b(a);
    EXPECT_EQ(b, a);
    EXPECT_FALSE(eViewport(1, 2, 3, 5) == a);
    EXPECT_EQ(eViewport(), eViewport(0, 0, 0, 0));
}

} // namespace
