// The host's home-button menu: what ends it (a Home press, A over a button,
// a press by hand, a black-out), when (after its fade, at the caller's frame
// delta), what it refuses, and the overlay it draws.
#include "sdk/hbm.h"
#include "sdk/gx.h"
#include "sdk/wpad.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

class HBMTest : public testing::Test {
protected:
    void SetUp() override
    {
        HBMHostReset();
        GXHostReset();
        m_info.m_pLayoutBuf = m_layout;
        m_info.m_pSpeakerSeBuf = m_speaker;
        m_info.m_pMsgBuf = m_msg;
        m_info.m_pConfigBuf = m_config;
        m_info.m_nConfigBufSize = sizeof m_config;
        m_info.m_pMem = m_mem.data();
        m_info.m_nMemSize = HBM_MEM_SIZE;
        m_info.m_fFrameDelta = 1.0f;
        m_info.m_fAdjustX = 1.0f;
        m_info.m_fAdjustY = 1.0f;
    }
    void TearDown() override
    {
        HBMHostReset();
        GXHostReset();
    }

    void Open()
    {
        ASSERT_TRUE(HBMCreate(&m_info));
        HBMInit();
    }
    // Controller 0 at the cursor (x, y) holding nHold, the others absent.
    HBMControllerData One(uint32_t nHold, float x = 0.0f, float y = 0.0f)
    {
        KPADStatus& status = m_statuses.emplace_back();
        status.m_nHold = nHold;
        HBMControllerData data{};
        data.m_wiiCon[0] = {&status, x, y, 0};
        return data;
    }
    // Frames until HBMCalc answers a result (at most nMax), holding nothing.
    int FramesToEnd(int nMax = 100)
    {
        HBMControllerData const idle = One(0);
        for (int n = 1; n <= nMax; ++n)
            if (HBMCalc(&idle) != HBM_SELECT_NULL)
                return n;
        return -1;
    }
    void RunOpen()
    {
        HBMControllerData const idle = One(0);
        for (uint32_t i = 0; i < HBM_FADE_FRAMES; ++i)
            EXPECT_EQ(HBMCalc(&idle), HBM_SELECT_NULL);
    }

    // The frame buffer cleared white by a copy, then the overlay under a
    // projection of layout units: fHalfWidth each side, 228 up and down.
    static void DrawOverWhite(float fHalfWidth)
    {
        GXSetDispCopySrc(0, 0, 640, 456);
        GXSetDispCopyDst(640, 456);
        std::vector<uint8_t> xfb(640 * 456 * 2);
        GXSetCopyClear(GXColor{255, 255, 255, 255}, 0xFFFFFF);
        GXCopyDisp(xfb.data(), GX_TRUE);
        Mtx44 proj;
        C_MTXOrtho(proj, 228.0f, -228.0f, -fHalfWidth, fHalfWidth, 0.0f, 500.0f);
        GXSetProjection(proj, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, 640, 456, 0, 1);
        GXSetScissor(0, 0, 640, 456);
        HBMDraw();
    }

    char m_layout[4] = {}, m_speaker[4] = {}, m_msg[4] = {}, m_config[4] = {};
    std::vector<uint8_t> m_mem = std::vector<uint8_t>(HBM_MEM_SIZE);
    HBMDataInfo m_info{};
    // The samples handed out (a deque keeps them in place).
    std::deque<KPADStatus> m_statuses;
};

TEST_F(HBMTest, CreateRefusesAMissingBufferOrTooLittleMemory)
{
    struct Case {
        char const* pName;
        void (*pBreak)(HBMDataInfo&);
    };
    Case const cases[] = {
        {"layout", [](HBMDataInfo& i) { i.m_pLayoutBuf = nullptr; }},
        {"speaker sounds", [](HBMDataInfo& i) { i.m_pSpeakerSeBuf = nullptr; }},
        {"message table", [](HBMDataInfo& i) { i.m_pMsgBuf = nullptr; }},
        {"configuration", [](HBMDataInfo& i) { i.m_pConfigBuf = nullptr; }},
        {"work memory", [](HBMDataInfo& i) { i.m_pMem = nullptr; }},
        {"memory size", [](HBMDataInfo& i) { i.m_nMemSize = HBM_MEM_SIZE - 1; }},
    };
    for (Case const& c : cases) {
        HBMHostReset();
        HBMDataInfo info = m_info;
        c.pBreak(info);
        EXPECT_FALSE(HBMCreate(&info)) << c.pName;
        HBMInit();
        EXPECT_FALSE(HBMHostGetState().m_bRunning) << c.pName;
        HBMControllerData const idle = One(0);
        EXPECT_EQ(HBMCalc(&idle), HBM_SELECT_NULL) << c.pName;
    }
    EXPECT_FALSE(HBMCreate(nullptr));
    EXPECT_TRUE(HBMCreate(&m_info));

    uint8_t sound[4];
    EXPECT_FALSE(HBMCreateSound(sound, m_mem.data(), HBM_SOUND_MEM_SIZE - 1));
    EXPECT_FALSE(HBMCreateSound(nullptr, m_mem.data(), HBM_SOUND_MEM_SIZE));
    EXPECT_TRUE(HBMCreateSound(sound, m_mem.data(), HBM_SOUND_MEM_SIZE));
}

TEST_F(HBMTest, HomePressClosesAfterTheFadeAndTheOpeningPressDoesNot)
{
    Open();
    // Home still held from the press that opened the menu: no new press.
    HBMControllerData const held = One(WPAD_BUTTON_HOME);
    for (uint32_t i = 0; i < HBM_FADE_FRAMES + 5; ++i)
        ASSERT_EQ(HBMCalc(&held), HBM_SELECT_NULL) << i;
    HBMControllerData const released = One(0);
    EXPECT_EQ(HBMCalc(&released), HBM_SELECT_NULL);
    EXPECT_EQ(HBMCalc(&held), HBM_SELECT_NULL) << "the press starts the fade out";
    EXPECT_EQ(HBMHostGetState().m_nChosen, HBM_SELECT_HOMEBTN);
    EXPECT_EQ(FramesToEnd(), int(HBM_FADE_FRAMES));
    EXPECT_EQ(HBMGetSelectBtnNum(), HBM_SELECT_HOMEBTN);
    EXPECT_FALSE(HBMHostGetState().m_bRunning);
}

TEST_F(HBMTest, APressOverAButtonChoosesIt)
{
    struct Case {
        float x, y;
        int32_t nExpected;
    };
    // Button 1 spans x -250..-30 and button 2 30..250 (layout units; the
    // cursor's -1..1 spans 304 each side, y down), y -40..40; the close bar
    // y 168 up.
    Case const cases[] = {
        {-0.5f, 0.0f, HBM_SELECT_BTN1},    {0.5f, 0.0f, HBM_SELECT_BTN2}, {0.5f, 0.1f, HBM_SELECT_BTN2},
        {0.0f, -0.9f, HBM_SELECT_HOMEBTN}, {0.0f, 0.0f, HBM_SELECT_NULL}, {0.5f, 0.5f, HBM_SELECT_NULL},
        {0.9f, 0.0f, HBM_SELECT_NULL},     {0.0f, 0.9f, HBM_SELECT_NULL},
    };
    for (Case const& c : cases) {
        HBMHostReset();
        Open();
        RunOpen();
        HBMControllerData const up = One(0, c.x, c.y);
        HBMControllerData const down = One(WPAD_BUTTON_A, c.x, c.y);
        HBMCalc(&up);
        HBMCalc(&down);
        EXPECT_EQ(HBMHostGetState().m_nChosen, c.nExpected) << c.x << ", " << c.y;
    }
}

TEST_F(HBMTest, FrameDeltaTwoHalvesTheFadesAndAPressByHandWaitsForTheOpenMenu)
{
    m_info.m_fFrameDelta = 2.0f;
    Open();
    ASSERT_TRUE(HBMHostPress(HBM_SELECT_BTN2));
    EXPECT_FALSE(HBMHostPress(3));
    EXPECT_FALSE(HBMHostPress(HBM_SELECT_NULL));
    HBMControllerData const idle = One(0);
    for (uint32_t i = 0; i < HBM_FADE_FRAMES / 2; ++i) {
        EXPECT_EQ(HBMCalc(&idle), HBM_SELECT_NULL);
        EXPECT_EQ(HBMHostGetState().m_nChosen, HBM_SELECT_NULL) << "fading in, frame " << i;
    }
    // The press taken, then half the fade out.
    EXPECT_EQ(FramesToEnd(), int(1 + HBM_FADE_FRAMES / 2));
    EXPECT_EQ(HBMGetSelectBtnNum(), HBM_SELECT_BTN2);
    EXPECT_EQ(HBMCalc(&idle), HBM_SELECT_BTN2) << "an ended menu keeps its result";
}

TEST_F(HBMTest, BlackOutEndsByItselfKeepingAChoiceMadeBefore)
{
    Open();
    RunOpen();
    HBMStartBlackOut();
    EXPECT_EQ(FramesToEnd(), int(HBM_FADE_FRAMES));
    EXPECT_EQ(HBMGetSelectBtnNum(), HBM_SELECT_HOMEBTN);

    HBMInit();
    RunOpen();
    ASSERT_TRUE(HBMHostPress(HBM_SELECT_BTN1));
    HBMControllerData const idle = One(0);
    HBMCalc(&idle);
    HBMCalc(&idle);
    HBMStartBlackOut();
    EXPECT_EQ(FramesToEnd(), int(HBM_FADE_FRAMES - 1)) << "the black-out continues the fade out";
    EXPECT_EQ(HBMGetSelectBtnNum(), HBM_SELECT_BTN1);
}

TEST_F(HBMTest, OverlayDimsTheGameAndLightsTheButtonUnderTheCursor)
{
    Open();
    HBMSetAdjustFlag(1);
    RunOpen();
    HBMControllerData const over2 = One(0, 0.5f, 0.0f);
    HBMCalc(&over2);

    DrawOverWhite(304.0f);

    auto Near = [](int nValue, int nExpected) { return nValue >= nExpected - 2 && nValue <= nExpected + 2; };
    // Dimmed by black at 160/255: 255 x 95 / 255.
    GXColor const game = GXHostGetFrameBufferPixel(20, 300);
    EXPECT_TRUE(Near(game.r, 95) && Near(game.b, 95)) << int(game.r);
    // Button 1 (layout -250..-30 -> pixels 57..289): 200 at 240/255 over 95.
    GXColor const b1 = GXHostGetFrameBufferPixel(180, 240);
    EXPECT_TRUE(Near(b1.r, (200 * 240 + 95 * 15) / 255)) << int(b1.r);
    // Button 2 lit (255) where the cursor does not cover it.
    GXColor const b2 = GXHostGetFrameBufferPixel(320 + 200, 250);
    EXPECT_TRUE(Near(b2.r, (255 * 240 + 95 * 15) / 255)) << int(b2.r);
    // The cursor at layout (152, 0): pixel (480, 228) at 640 / 608 pixels a
    // unit, blue.
    GXColor const cursor = GXHostGetFrameBufferPixel(480, 228);
    EXPECT_TRUE(cursor.r < 10 && Near(cursor.g, 160) && cursor.b > 250) << int(cursor.r) << ',' << int(cursor.g);
    // The close bar along the top.
    GXColor const bar = GXHostGetFrameBufferPixel(320, 10);
    EXPECT_TRUE(Near(bar.r, (40 * 230 + 95 * 25) / 255)) << int(bar.r);
}

// On a wide screen (437 layout units each side) the adjust flag stretches
// the layout by 26/19: button 1's left edge moves from -250 to -342 units,
// pixels 137 and 70.
TEST_F(HBMTest, AdjustFlagStretchesTheLayoutAcrossAWideScreen)
{
    m_info.m_fAdjustX = 26.0f / 19.0f;
    for (int32_t nFlag : {0, 1}) {
        HBMHostReset();
        GXHostReset();
        Open();
        HBMSetAdjustFlag(nFlag);
        RunOpen();
        DrawOverWhite(437.0f);
        GXColor const inside = GXHostGetFrameBufferPixel(nFlag ? 75 : 142, 228);
        GXColor const outside = GXHostGetFrameBufferPixel(nFlag ? 65 : 132, 228);
        EXPECT_GT(inside.r, 150) << "flag " << nFlag;
        EXPECT_LT(outside.r, 110) << "flag " << nFlag;
    }
}

} // namespace
