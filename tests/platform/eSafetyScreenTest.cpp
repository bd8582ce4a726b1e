// The health-and-safety screen: its frame steps (presses, page switches, the
// fade-out by itself), which pictures it reads and which it refuses, and the
// first page as the presented frame shows it.
#include "platform/eSafetyScreen.h"

#include "platform/eHomeButton.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "sdk/wpad.h"
#include "sdk/wpad_script.h"
#include "tests/fixtures/PngReader.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestTPL.h"
#include "tests/platform/VideoFixture.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

using S = eSafetyScreen;

constexpr uint16_t kPageWidth = 64;
constexpr uint16_t kPageHeight = 32;
// The first page's four bands of eight texel rows, top to bottom, as RGB5A3
// words (opaque red, green, blue; then alpha 3 of 7 with colour F, 8, 4) and
// as the colours they decode to.
constexpr uint16_t kBandWords[4] = {0xFC00, 0x83E0, 0x801F, 0x3F84};
constexpr int kBandColors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 136, 68}};

// A page whose texel rows y carry the word band(y); words in the tiles'
// order (4 x 4 texels a tile, tiles row by row).
template <class tBand>
std::vector<uint8_t> MakePage(uint16_t nWidth, uint16_t nHeight, tBand const& band)
{
    uint32_t const nTilesAcross = nWidth / 4u;
    return MakeTestTPLWith(nWidth, nHeight, [&](size_t i) {
        size_t const nTile = i / 16;
        size_t const y = nTile / nTilesAcross * 4 + i % 16 / 4;
        return band(y);
    });
}

std::vector<uint8_t> FirstPage()
{
    return MakePage(kPageWidth, kPageHeight, [](size_t y) { return kBandWords[y / 8]; });
}
std::vector<uint8_t> SecondPage(uint16_t nWidth = kPageWidth, uint16_t nHeight = kPageHeight)
{
    return MakePage(nWidth, nHeight, [](size_t) { return uint16_t(0xFFFF); });
}

class SafetyScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetVideoStatics();
        OSHostSetTimeSource(VideoTestClock::Now);
        ASSERT_TRUE(eVideoPlatform::Preinitialize());
        ASSERT_TRUE(eVideoPlatform::Initialize());
        WPADHostReset();
        // Four remotes allowed, so that controllers 2 and 3 are read too.
        m_config.emplace(nullptr);
        m_config->m_nMaxRemotes = 4;
        for (eInputJoystick::eInputState& s : eInputJoystick::s_state)
            s = eInputJoystick::eInputState();
        ASSERT_TRUE(eInput::Initialize());
        eInput::s_curTime = 0;
        ResetScreen();
        eHomeButton::s_nHomeButtonDisableCounter = 0;
        eHomeButton::s_bShowNotAvailIcon = true;
        ASSERT_TRUE(SCHostSetLanguage(SC_LANG_ENGLISH));
        // All four controllers connected.
        for (int i = 0; i < 4; ++i) {
            WPADHostPad pad;
            pad.m_bConnected = true;
            ASSERT_TRUE(WPADHostSetPad(i, pad));
        }
        eInput::Update(0, true, true);
    }
    void TearDown() override
    {
        eInput::Uninitialize();
        eVideoPlatform::Uninitialize();
        ResetVideoStatics();
        m_config.reset();
        WPADHostReset();
        ResetScreen();
        eHomeButton::s_nHomeButtonDisableCounter = 0;
        eHomeButton::s_bShowNotAvailIcon = true;
        eInput::s_curTime = 0;
    }
    static void ResetScreen()
    {
        S::s_bLoad = true;
        S::s_state = S::STATE_FADE_IN;
        S::s_totalFrame = S::s_fadeFrame = 0;
        S::s_fadeAlpha = 255;
        S::s_bShowExtScreen = false;
        S::s_pWarningTexData = S::s_pWarningExtTexData = nullptr;
        S::s_nWidth = S::s_nHeight = 0;
    }
    void PutPages(std::string const& suffix, std::vector<uint8_t> const& first, std::vector<uint8_t> const& second)
    {
        m_disc.PutFile("Warning/warning_eng" + suffix + ".tpl", first);
        m_disc.PutFile("Warning/warningExt_eng" + suffix + ".tpl", second);
    }
    static void Hold(int nChannel, uint32_t nHold)
    {
        WPADHostPad pad = *WPADHostGetPad(nChannel);
        pad.m_nHold = nHold;
        ASSERT_TRUE(WPADHostSetPad(nChannel, pad));
    }

    std::optional<eConfigWii> m_config;
    TestDisc m_disc;
};

// Frame steps alone: a press held for one tick on one controller.
TEST_F(SafetyScreenTest, PressesAreTakenFromFrame45OnControllers0And1AndPageSwitchesWin)
{
    struct Case {
        char const* pWhat;
        uint32_t nPressTick; // 0: none
        int nChannel;
        uint32_t nHold;
        uint32_t nTicks; // until done
    };
    Case const cases[] = {
        {"no press", 0, 0, 0, 630},
        {"too early", 30, 0, WPAD_BUTTON_A, 630},
        {"on the last held frame", 44, 0, WPAD_BUTTON_A, 630},
        {"first accepted", 46, 0, WPAD_BUTTON_A, 61},
        {"controller 0", 50, 0, WPAD_BUTTON_A, 65},
        {"controller 1", 50, 1, WPAD_BUTTON_B, 65},
        {"controller 2", 50, 2, WPAD_BUTTON_A, 630},
        {"controller 3", 50, 3, WPAD_BUTTON_A, 630},
        {"pad", 50, 0, WPAD_BUTTON_UP, 630},
        {"home", 50, 0, WPAD_BUTTON_HOME, 630},
        {"page switch wins", 165, 0, WPAD_BUTTON_A, 630},
        {"after the switch", 167, 0, WPAD_BUTTON_A, 182},
        {"last switch wins", 465, 1, WPAD_BUTTON_A, 630},
    };
    for (Case const& c : cases) {
        ResetScreen();
        std::vector<bool> pages;
        uint32_t nTicks = 0;
        while (S::s_state != S::STATE_DONE && nTicks < 2000) {
            ++nTicks;
            Hold(c.nChannel, nTicks == c.nPressTick ? c.nHold : 0);
            S::AnimTick();
            pages.push_back(S::s_bShowExtScreen);
        }
        EXPECT_EQ(nTicks, c.nTicks) << c.pWhat;
        EXPECT_EQ(eInput::s_curTime, 0) << c.pWhat << ": input runs with a zero step";
        if (c.nTicks == 630) {
            // The second page from tick 166, the first from 316, the second
            // from 466.
            EXPECT_FALSE(pages[164]) << c.pWhat;
            EXPECT_TRUE(pages[165]) << c.pWhat;
            EXPECT_TRUE(pages[314]) << c.pWhat;
            EXPECT_FALSE(pages[315]) << c.pWhat;
            EXPECT_TRUE(pages[465]) << c.pWhat;
            EXPECT_TRUE(pages[629]) << c.pWhat;
        }
    }
}

TEST_F(SafetyScreenTest, OverlayFadesInAndOutInFifteenSteps)
{
    std::vector<int> alphas;
    Hold(0, 0);
    while (S::s_state != S::STATE_DONE) {
        Hold(0, S::s_totalFrame + 1 == 100 ? WPAD_BUTTON_A : 0);
        S::AnimTick();
        alphas.push_back(S::s_fadeAlpha);
    }
    ASSERT_EQ(alphas.size(), 115u);
    EXPECT_EQ(alphas[0], 238);
    EXPECT_EQ(alphas[13], 17);
    EXPECT_EQ(alphas[14], 0);
    EXPECT_EQ(alphas[99], 0) << "the press starts the fade out";
    EXPECT_EQ(alphas[100], 17);
    EXPECT_EQ(alphas[114], 255);
}

TEST_F(SafetyScreenTest, ReadsThePagesOfTheLanguageAndAspectRatio)
{
    struct Case {
        uint8_t nAspect;
        char const* pSuffixOnDisc;
        bool bRead;
    };
    Case const cases[] = {
        {SC_ASPECT_RATIO_4x3, "", true},
        {SC_ASPECT_RATIO_16x9, "_wide", true},
        {SC_ASPECT_RATIO_16x9, "", false},
        {SC_ASPECT_RATIO_4x3, "_wide", false},
    };
    for (Case const& c : cases) {
        TestDisc disc;
        disc.PutFile(std::string("Warning/warning_eng") + c.pSuffixOnDisc + ".tpl", FirstPage());
        disc.PutFile(std::string("Warning/warningExt_eng") + c.pSuffixOnDisc + ".tpl", SecondPage());
        ASSERT_TRUE(SCHostSetAspectRatio(c.nAspect));
        ResetScreen();
        EXPECT_EQ(S::Initialize(), c.bRead) << int(c.nAspect) << " " << c.pSuffixOnDisc;
        if (!c.bRead)
            continue;
        EXPECT_EQ(S::s_nWidth, kPageWidth);
        EXPECT_EQ(S::s_nHeight, kPageHeight);
        // Both pages 32-byte aligned in the auxiliary buffer, one after the
        // other, holding the files' pixels.
        uintptr_t const nFirst = reinterpret_cast<uintptr_t>(S::s_pWarningTexData);
        uintptr_t const nSecond = reinterpret_cast<uintptr_t>(S::s_pWarningExtTexData);
        size_t const nBytes = size_t{kPageWidth} * kPageHeight * 2;
        EXPECT_EQ(nFirst % 32, 0u);
        EXPECT_EQ(nSecond, (nFirst + nBytes + 31) / 32 * 32);
        EXPECT_GE(nFirst, reinterpret_cast<uintptr_t>(eVideoPlatform::s_pBufferCopy));
        EXPECT_EQ(std::memcmp(S::s_pWarningTexData, FirstPage().data() + kTestTPLDataOffset, nBytes), 0);
        EXPECT_EQ(std::memcmp(S::s_pWarningExtTexData, SecondPage().data() + kTestTPLDataOffset, nBytes), 0);
    }
}

TEST_F(SafetyScreenTest, MissingDamagedOrMismatchedPagesEndTheScreenAtOnce)
{
    std::vector<uint8_t> wrongFormat = MakeTestTPLWith(
        kPageWidth, kPageHeight, [](size_t) { return 0; }, 4);
    std::vector<uint8_t> pastTheFile = FirstPage();
    pastTheFile[20] = pastTheFile[21] = 0xFF; // height 65,535: the pixels run past the file
    std::vector<uint8_t> twoImages = FirstPage();
    twoImages[7] = 2;
    struct Case {
        char const* pWhat;
        std::vector<uint8_t> first, second;
    };
    // 1,024 x 600 x 2 bytes a page: two do not fit the 2,215,936 bytes.
    Case const cases[] = {
        {"no first page", {}, SecondPage()},
        {"no second page", FirstPage(), {}},
        {"format 4", wrongFormat, SecondPage()},
        {"pixels past the file", pastTheFile, SecondPage()},
        {"two images", twoImages, SecondPage()},
        {"first page larger than the second", SecondPage(128, 32), SecondPage()},
        {"first page smaller than the second", SecondPage(32, 32), SecondPage()},
        {"pages too large together", SecondPage(1024, 600), SecondPage(1024, 600)},
    };
    for (Case const& c : cases) {
        TestDisc disc;
        if (!c.first.empty())
            disc.PutFile("Warning/warning_eng.tpl", c.first);
        if (!c.second.empty())
            disc.PutFile("Warning/warningExt_eng.tpl", c.second);
        ResetScreen();
        int const nFrame = eVideo::s_nCurFrame;
        S::Show();
        EXPECT_EQ(eVideo::s_nCurFrame, nFrame) << c.pWhat << ": nothing shown";
        EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 0) << c.pWhat << ": the menu allowed again";
        EXPECT_TRUE(eHomeButton::s_bShowNotAvailIcon) << c.pWhat;
    }
}

// The whole screen, ended by a press on controller 1 at frame 50; the frame
// drawn 30th, fully shown, saved as the video layer presents it.
TEST_F(SafetyScreenTest, ShowPresentsTheFirstPageAndLeavesTheMenuAllowed)
{
    PutPages("", FirstPage(), SecondPage());
    // A script counts its frames from the next one: frame 49 is the 50th tick.
    std::string const script = "49 1 hold a\n50 1 hold none\n";
    ASSERT_TRUE(WPADHostLoadScriptText(script.data(), script.size()));
    TempDir temp;
    uint32_t const nGolden = VIHostGetFrameCount() + 30;
    std::filesystem::path const folder = temp.Path() / "frames";
    VIHostSetSaveFrames(nGolden, nGolden, folder.c_str());
    int const nFrame = eVideo::s_nCurFrame;

    S::Show();
    VIHostSetSaveFrames(0, 0, nullptr);

    // 65 frames of the screen, then the two cleared frames.
    EXPECT_EQ(eVideo::s_nCurFrame - nFrame, 65 + 2);
    EXPECT_EQ(S::s_state, S::STATE_DONE);
    EXPECT_FALSE(S::s_bLoad);
    EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 0);
    EXPECT_TRUE(eHomeButton::s_bShowNotAvailIcon);

    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", nGolden);
    TestPng const png = ReadTestPng(folder / name);
    ASSERT_EQ(png.nWidth, 640u);
    ASSERT_EQ(png.nHeight, 456u);
    // Each band is 456 / 4 = 114 rows; rows within 16 of a band's edge take
    // the linear filter's blend and are not compared. Colours within 3 steps
    // (the display buffer's YUV round trip).
    int nCompared = 0;
    for (uint32_t y = 0; y < png.nHeight; ++y) {
        uint32_t const nBand = y / 114, nInBand = y % 114;
        if ((nBand > 0 && nInBand < 16) || (nBand < 3 && nInBand >= 114 - 16))
            continue;
        for (uint32_t x = 0; x < png.nWidth; ++x) {
            uint8_t const* p = &png.rgb[(size_t{y} * png.nWidth + x) * 3];
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(p[k], kBandColors[nBand][k], 3) << "pixel " << x << ", " << y << " channel " << k;
            ++nCompared;
        }
    }
    EXPECT_GT(nCompared, 640 * 300);
}

} // namespace
