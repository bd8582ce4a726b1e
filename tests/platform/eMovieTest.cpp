/*
 * Plays short movies, made by the tests and put on a test disc, and checks what reaches the
 * screen, the sound volume and the home button counter. A movie has to be on the disc before Open
 * finds it by name; Update then shows one frame per call and tells whether playback goes on. Draw
 * checks switch the recorder on and clear it before the first Update, then look at the quads it
 * kept. The current movie, the volumes, the draw callback and the counter are static, so the
 * fixture sets or saves them before each test and puts them back afterwards.
 */
#include "platform/eMovie.h"

#include "core/cFileSystem.h"
#include "platform/eAudio.h"
#include "platform/eHomeButton.h"
#include "sdk/dvd.h"
#include "sdk/thp.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestMovie.h"
#include "tests/platform/VideoFixture.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

using P = eVideoPlatform;

// Video brought up as the game shell does, a test disc for the movies, the
// player taking every frame in turn (its pacing is the kit's own test).
class MovieTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The statics are cleared and the test clock installed before video comes up, so nothing
        // from an earlier test or the real time gets in.
        ResetVideoStatics();
        OSHostSetTimeSource(VideoTestClock::Now);
        ASSERT_TRUE(P::Preinitialize());
        ASSERT_TRUE(P::Initialize());
        // Without pacing no frame waits for its time or is dropped, so the number of Update calls
        // decides which frame is shown.
        THPHostSetPacing(false);
        m_nCounter = eHomeButton::s_nHomeButtonDisableCounter;
        eMovie::s_fVolume = 1.0f;
        eMovie::SetDrawCallback(nullptr);
    }
    void TearDown() override
    {
        eMovie::SetDrawCallback(nullptr);
        eMovie::s_fVolume = 1.0f;
        eAudio::s_fMasterVolume = 1.0f;
        THPHostSetPacing(true);
        eHomeButton::s_nHomeButtonDisableCounter = m_nCounter;
        P::Uninitialize();
        ResetVideoStatics();
    }

    // Open takes only the bare name, so the folder and the extension are added here to match.
    void Put(char const* pName, THPHostMovie const& movie)
    {
        m_disc.PutFile(std::string("Movies/") + pName + ".thp", THPHostWriteMovie(movie));
    }

    // The movie quads drawn since the record was last cleared.
    static std::vector<GXHostDraw const*> MovieQuads()
    {
        std::vector<GXHostDraw const*> quads;
        for (GXHostDraw const& d : GXHostGetDraws())
            if (d.vtxFmt == GX_VTXFMT5 && d.primitive == GX_QUADS)
                quads.push_back(&d);
        return quads;
    }

    TestDisc m_disc;
    uint16_t m_nCounter = 0;
};

TEST_F(MovieTest, A640x480MovieDecodesIntoPlanesAtTheStartOfTheAuxiliaryBuffer)
{
    Put("big", MakeTestMovie(640, 480, 3));
    eMovie movie;
    // Constructing a movie already makes it the current one, before Open.
    EXPECT_EQ(eMovie::s_pCurMovie, &movie);
    ASSERT_TRUE(movie.Open("big"));
    GXHostSetRecording(true);
    GXHostClearRecord();
    // Two updates are needed because the first frame comes from the player's own memory and only
    // the second is decoded into the movie's planes.
    EXPECT_TRUE(movie.Update(nullptr));
    EXPECT_TRUE(movie.Update(nullptr));
    std::vector<GXHostDraw const*> const quads = MovieQuads();
    ASSERT_EQ(quads.size(), 2u);
    // The second frame went into the planes handed over at Open: Y of
    // 307,200 bytes, then U and V of 76,800 each.
    auto const* pAux = static_cast<uint8_t*>(P::s_pBufferCopy);
    GXHostState const& s = *quads[1]->pState;
    // The planes lie end to end: Y at 0, U at 640 * 480 = 307,200, V at 307,200 + 76,800 =
    // 384,000, and the end at 460,800. U and V have half the width and half the height.
    EXPECT_EQ(GXGetTexObjData(&s.texMaps[0]), pAux);
    EXPECT_EQ(GXGetTexObjData(&s.texMaps[1]), pAux + 307200);
    EXPECT_EQ(GXGetTexObjData(&s.texMaps[2]), pAux + 384000);
    EXPECT_EQ(GXGetTexObjWidth(&s.texMaps[0]), 640);
    EXPECT_EQ(GXGetTexObjHeight(&s.texMaps[0]), 480);
    EXPECT_EQ(GXGetTexObjWidth(&s.texMaps[1]), 320);
    EXPECT_EQ(GXGetTexObjHeight(&s.texMaps[2]), 240);
    EXPECT_EQ(GXGetTexObjFmt(&s.texMaps[1]), GX_TF_I8);
    // The tolerance allows for the loss in the picture compression.
    EXPECT_NEAR(TiledTexel(pAux, 640, 0, 0), BandLevel(1), 3);
    // The first frame came from the player's own planes, after the movie's.
    GXHostState const& first = *quads[0]->pState;
    EXPECT_GE(static_cast<uint8_t*>(GXGetTexObjData(&first.texMaps[0])), pAux + 460800);
    movie.Close();
}

TEST_F(MovieTest, TheQuadCoversTheFrameBufferAndCropsOnlyWideMoviesOnA4By3Screen)
{
    Put("m", MakeTestMovie(32, 16, 3));
    struct Case {
        char const* pWhat;
        bool bWide;  // the configuration's wide-movie flag
        bool b16By9; // the console's aspect
        // The left edge's texture coordinate: 854 - 640 = 214 columns are cut, 107 on each side,
        // and 107 / 854 equals 214 / 1708. The right edge mirrors it as 1 - fU0.
        float fU0;
    } const cases[] = {
        {"no flag", false, false, 0.0f},
        {"flag on 4:3: 854 cropped to 640", true, false, 214.0f / 1708.0f},
        {"flag on 16:9: nothing to crop", true, true, 0.0f},
        {"16:9 without the flag", false, true, 0.0f},
    };
    for (Case const& c : cases) {
        // Built anew for each case and declared before the movie, so it outlives the movie that
        // plays under its settings.
        std::optional<eConfigWii> config;
        config.emplace(nullptr);
        config->m_bWidescreenMovies = c.bWide;
        SCHostSetAspectRatio(c.b16By9 ? 1 : 0);
        eMovie movie;
        ASSERT_TRUE(movie.Open("m")) << c.pWhat;
        GXHostSetRecording(true);
        GXHostClearRecord();
        movie.Update(nullptr);
        std::vector<GXHostDraw const*> const quads = MovieQuads();
        ASSERT_EQ(quads.size(), 1u) << c.pWhat;
        std::vector<GXHostVertex> const& v = quads[0]->vertices;
        ASSERT_EQ(v.size(), 4u);
        // Each row is x, z, u, v, going round from the top left corner. 640 by 456 units centred
        // on the origin cover the frame buffer, and y stays 0.
        float const expected[4][4] = {
            {-320, 228, c.fU0, 0}, {320, 228, 1 - c.fU0, 0}, {320, -228, 1 - c.fU0, 1}, {-320, -228, c.fU0, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].pos[0], expected[i][0]) << c.pWhat << " vertex " << i;
            EXPECT_EQ(v[i].pos[1], 0.0f);
            EXPECT_EQ(v[i].pos[2], expected[i][1]) << c.pWhat << " vertex " << i;
            EXPECT_FLOAT_EQ(v[i].tex[0], expected[i][2]) << c.pWhat << " vertex " << i;
            EXPECT_EQ(v[i].tex[1], expected[i][3]);
        }
        GXHostSetRecording(false);
    }
    // The aspect set in the loop belongs to the host's console settings and would otherwise stay
    // for later tests.
    SCHostReset();
}

TEST_F(MovieTest, PlaybackEndsWhenTheLastFrameWasShown)
{
    Put("four", MakeTestMovie(32, 16, 4));
    eMovie movie;
    ASSERT_TRUE(movie.Open("four"));
    GXHostSetRecording(true);
    GXHostClearRecord();
    std::vector<bool> results;
    // The fourth call draws frame 3 and returns false at once, so false means the last frame is
    // now on screen, not that nothing was drawn.
    for (int i = 0; i < 4; ++i)
        results.push_back(movie.Update(nullptr));
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(MovieQuads().size(), 4u) << "frame 3 is shown before the end is reported";
}

TEST_F(MovieTest, ElapsedTicksFollowTheConsoleTime)
{
    Put("m", MakeTestMovie(32, 16, 10));
    eMovie movie;
    ASSERT_TRUE(movie.Open("m"));
    constexpr OSTime kSecond = 60750000;
    // A time base of 0 means "not started yet": the console's clock counts
    // from 2000.
    VideoTestClock::s_nNow = 1000 * kSecond;
    std::vector<int> ticks;
    // kSecond / 10 of console time gives 60 ticks, so a second is 600 and a sixtieth of a second
    // 10. The -1 that elapsed starts with would show an Update that did not write it. The ten
    // frames outlast the six updates, so each returns true.
    for (OSTime step : {OSTime(0), kSecond / 10, kSecond / 10, kSecond / 60, kSecond}) {
        VideoTestClock::s_nNow += step;
        cTimeValue elapsed(-1);
        ASSERT_TRUE(movie.Update(&elapsed));
        ticks.push_back(int(elapsed));
    }
    // 0 on the first timed update, then 60, 60, 10 and 600 ticks: truncated
    // totals, so the parts add up to the whole.
    EXPECT_EQ(ticks, (std::vector<int>{0, 60, 60, 10, 600}));
    // A caller that does not want the time may pass null.
    EXPECT_TRUE(movie.Update(nullptr));
}

TEST_F(MovieTest, TheMenuIsForbiddenWhileAMovieIsOpenAndAFailedOpenLeavesItAsItWas)
{
    Put("m", MakeTestMovie(32, 16, 3));
    // Too large for the auxiliary memory: 1,024 x 1,024 planes alone take
    // 1.5 MiB beside the player's own.
    Put("huge", MakeTestMovie(1024, 1024, 1));
    std::vector<uint8_t> damaged = THPHostWriteMovie(MakeTestMovie(32, 16, 2));
    damaged[9] = 33; // width 33
    m_disc.PutFile("Movies/damaged.thp", damaged);

    // Starting from 2 shows that a movie adds to a count and takes its own share back, and does
    // not simply set or clear it.
    eHomeButton::s_nHomeButtonDisableCounter = 2;
    {
        eMovie movie;
        // A failed Open has to leave the counter balanced, since no Close follows to take it down
        // again. The same movie object can still be opened afterwards.
        for (char const* pName : {"missing", "huge", "damaged"}) {
            EXPECT_FALSE(movie.Open(pName)) << pName;
            EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 2) << pName;
        }
        ASSERT_TRUE(movie.Open("m"));
        EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 3);
        // The refused Open neither counts a second time nor disturbs the movie already open, so
        // one Close is enough.
        EXPECT_FALSE(movie.Open("m")) << "one movie at a time";
        EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 3);
        movie.Close();
        EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 2);
        movie.Close();
        EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 2) << "a second close does nothing";
        EXPECT_FALSE(movie.Update(nullptr));
        // Left open on purpose, so that the end of the scope has to do the closing.
        ASSERT_TRUE(movie.Open("m"));
    }
    EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 2) << "the destructor closes";
    EXPECT_EQ(eMovie::s_pCurMovie, nullptr);
}

TEST_F(MovieTest, TheVolumeIsTheMastersShareThroughTheSaturatingConversion)
{
    Put("m", MakeTestMovie(32, 16, 2));
    // The volume is 127 x master x movie, cut to a whole number and held within 0 to 127: 63.5
    // gives 63, 31.75 gives 31, 12,700 gives 127. NaN has to give 0; a plain cast of it to an
    // integer is undefined in C++.
    struct Case {
        float fMaster, fMovie;
        int32_t nVolume;
    } const cases[] = {
        {1.0f, 1.0f, 127},   {1.0f, 0.5f, 63}, {0.25f, 1.0f, 31},
        {1.0f, 100.0f, 127}, {1.0f, -1.0f, 0}, {1.0f, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (Case const& c : cases) {
        // Both volumes are set before Open, which passes their product on to the player.
        eAudio::s_fMasterVolume = c.fMaster;
        eMovie::s_fVolume = c.fMovie;
        eMovie movie;
        ASSERT_TRUE(movie.Open("m"));
        EXPECT_EQ(THPSimpleGetVolume(), c.nVolume) << c.fMaster << " x " << c.fMovie;
    }
}

// Colours drawn by the YUV-to-RGB stages, read from the frame buffer by the
// draw callback (before the frame's copy clears it).
std::vector<GXColor> s_drawn;
void ReadQuadrants()
{
    s_drawn.clear();
    // The centres of the four quarters of the 640 x 456 frame buffer, far from the edges where
    // colours blend. Their order, top row first and left before right, matches the colour table of
    // the test below.
    for (auto [x, y] : {std::pair{160, 114}, std::pair{480, 114}, std::pair{160, 342}, std::pair{480, 342}})
        s_drawn.push_back(GXHostGetFrameBufferPixel(uint32_t(x), uint32_t(y)));
}

TEST_F(MovieTest, FramesAreDrawnInTheirColours)
{
    // Quadrants red, green, blue and light grey.
    constexpr uint32_t w = 64, h = 48;
    uint8_t const colours[4][3] = {{220, 30, 40}, {30, 200, 60}, {40, 50, 210}, {180, 180, 180}};
    std::vector<uint8_t> rgb(w * h * 3);
    // The lower half adds 2 and the right half 1 to the index: pixel (40, 30) lies past 32 and 24,
    // so it takes colour 3, the grey.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            std::copy_n(colours[(y >= h / 2) * 2 + (x >= w / 2)], 3, &rgb[(y * w + x) * 3]);
    THPHostMovie clip;
    clip.nWidth = w;
    clip.nHeight = h;
    clip.frames.push_back({THPHostEncodePicture(rgb.data(), w, h, 95), {}});
    clip.frames.push_back(clip.frames[0]);
    Put("colours", clip);
    eMovie::SetDrawCallback(ReadQuadrants);
    eMovie movie;
    ASSERT_TRUE(movie.Open("colours"));
    movie.Update(nullptr);
    // Also shows that the callback ran, as the list is empty until then.
    ASSERT_EQ(s_drawn.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Compression and the conversion to YUV and back both round, so the colours match only
        // within 8 levels.
        EXPECT_NEAR(s_drawn[i].r, colours[i][0], 8) << "quadrant " << i;
        EXPECT_NEAR(s_drawn[i].g, colours[i][1], 8) << "quadrant " << i;
        EXPECT_NEAR(s_drawn[i].b, colours[i][2], 8) << "quadrant " << i;
    }
}

cFileSystem::cFileStatus s_notified;
int s_nNotifications = 0;
void Notify(cFileSystem::cFileStatus status)
{
    s_notified = status;
    ++s_nNotifications;
}

TEST_F(MovieTest, TheReadCallbackReportsOnlyADriveThatIsNotReady)
{
    auto const pBefore = cFileSystem::s_errorNotify;
    cFileSystem::s_errorNotify = Notify;
    s_nNotifications = 0;
    // A drive state of END is no error, so the handler must not be called.
    eMovieReadCallback(DVD_STATE_END);
    EXPECT_EQ(s_nNotifications, 0);
    // The host's drive is given the same state as the callback's argument, then set back to END
    // before the checks.
    DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
    eMovieReadCallback(DVD_STATE_COVER_OPEN);
    DVDHostSetDriveStatus(DVD_STATE_END);
    EXPECT_EQ(s_nNotifications, 1);
    EXPECT_EQ(s_notified, cFileSystem::cFileStatus_CoverOpen);
    cFileSystem::GetFileStatus();
    // With no handler the callback has to test the pointer before calling through it; a call
    // through null would crash here.
    cFileSystem::s_errorNotify = nullptr;
    DVDHostSetDriveStatus(DVD_STATE_NO_DISK);
    eMovieReadCallback(DVD_STATE_NO_DISK) /* no notification installed: nothing */;
    DVDHostSetDriveStatus(DVD_STATE_END);
    cFileSystem::GetFileStatus();
    // The handler is static to the file system, so the one found at the start is put back for
    // later tests.
    cFileSystem::s_errorNotify = pBefore;
}

} // namespace
