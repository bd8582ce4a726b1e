// The sample game's cinematic, options dialog and subtitles in the program's
// deterministic run: the subtitle shows for its line's second and only
// then, the options dialog's check box turns it off, A stops the cinematic
// and its voice, and golden frames of the subtitle and the dialog.
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/PngReader.h"
#include "tests/fixtures/game/RunHash.h"
#include "tests/fixtures/game/SampleProgramRun.h"
#include "sample/SampleCinematic.h"
#include "sample/SampleDoor.h"
#include "sample/SampleFrontEnd.h"
#include "sample/SampleGame.h"
#include "sample/SampleMovie.h"
#include "sample/SampleOptions.h"
#include "sample/StartUpDisc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace sample_game;

// The run with a visit to the options dialog before "Play": down twice to
// "Options", A opens it, A turns the check box off, B closes it, up twice
// to "Play", A. The map starts about two seconds later than in the
// sample's run.
constexpr char kOptionsScript[] = "0 0 connect core\n"
                                  "46 0 hold a\n48 0 hold none\n"
                                  "89 0 hold down\n91 0 hold none\n"
                                  "97 0 hold down\n99 0 hold none\n"
                                  "105 0 hold a\n107 0 hold none\n"
                                  "115 0 hold a\n117 0 hold none\n"
                                  "127 0 hold b\n129 0 hold none\n"
                                  "133 0 hold up\n135 0 hold none\n"
                                  "141 0 hold up\n143 0 hold none\n"
                                  "149 0 hold a\n151 0 hold none\n"
                                  "159 0 connect nunchuk\n";
constexpr int kOptionsRunFrames = 310;
// The frame of the options dialog with the box turned off.
constexpr int kOptionsFrame = 130;
// A frame by which the cinematic of the run with the options' visit is
// over.
constexpr int kOptionsLineOver = kLineEndFrame + 75;
// The frame of the skipping run's A, halfway through the line, the frame
// by which the voice has stopped and the one by which the subtitle's
// dialog has closed (the press reaches the map's timers some frames later,
// and the dialog takes a few more to close).
constexpr int kSkipFrame = kSubtitleFrame;
constexpr int kVoiceStoppedFrame = kSkipFrame + 6;
constexpr int kSubtitleGoneFrame = kSkipFrame + 12;
// The frames the runs here look at.
constexpr int kFrames = kLineEndFrame + 20;
// The rows of the screen the subtitle lies in, and the fewest of its
// colour's pixels that count as a subtitle (a line has hundreds).
constexpr uint32_t kSubtitleTop = 340;
constexpr uint32_t kSubtitleBottom = 400;
constexpr int kSubtitlePixels = 100;
constexpr uint64_t kSampleRate = 32000;
// A frame of the movie in the sample's run, the bar halfway across.
constexpr int kMovieFrame = 80;
// The frame the input script presses "Play" on: the front end is silent
// until then (the map's walker steps as soon as it runs).
constexpr int kPlayFrame = 90;
// The frame of the sound file the movie's sound starts in: its frames'
// samples run for as many of the game's frames (both at 29.97 a second).
// The file starts with the mixer, about six frames after the first frame
// shown, so the sound is heard with the movie's pictures (frames 75 on).
constexpr int kMovieSoundFrame = 68;
// The movie of the skipping runs: four seconds long. A press of A before
// a second and a half of it does nothing; one after it skips the rest.
constexpr uint32_t kLongMovieFrames = 120;
constexpr int kEarlyPressFrame = 95;
constexpr int kSkipMovieFrame = 130;
constexpr int kSkipRunFrames = 150;

// The sample's script with A held for two frames from nFrame on, among its
// records in frame order.
std::string WithPressOfA(int nFrame)
{
    std::istringstream in(kInputScript);
    std::string out, line;
    bool bAdded = false;
    while (std::getline(in, line)) {
        if (!bAdded && !line.empty() && line[0] != '#' && std::stoi(line) > nFrame) {
            out += std::to_string(nFrame) + " 0 hold a\n" + std::to_string(nFrame + 2) + " 0 hold none\n";
            bAdded = true;
        }
        out += line + "\n";
    }
    return out;
}

class SampleCinematicTest : public SampleProgramTest {
protected:
    static void SetUpTestSuite()
    {
        SampleProgramTest::SetUpTestSuite();
        if (HasFatalFailure())
            return;
        std::ofstream(Folder() / "options.txt") << kOptionsScript;
        std::ofstream(Folder() / "skip.txt") << WithPressOfA(kSkipFrame);
        // The disc with the long movie, the script that presses A during it
        // and the one that lets it play.
        ASSERT_TRUE(WriteStartUpDisc(LongDisc()));
        ASSERT_TRUE(WriteIntroMovie(LongDisc(), kLongMovieFrames));
        std::ofstream(Folder() / "movie-skip.txt") << "0 0 connect core\n46 0 hold a\n48 0 hold none\n"
                                                   << kEarlyPressFrame << " 0 hold a\n"
                                                   << kEarlyPressFrame + 2 << " 0 hold none\n"
                                                   << kSkipMovieFrame << " 0 hold a\n"
                                                   << kSkipMovieFrame + 2 << " 0 hold none\n";
        std::ofstream(Folder() / "movie-play.txt") << "0 0 connect core\n46 0 hold a\n48 0 hold none\n";
    }
    static std::filesystem::path LongDisc() { return Folder() / "long-disc"; }

    // The pixels of the subtitle's colour in the frame's subtitle rows.
    static int SubtitlePixels(SampleProgramRun const& run, int nFrame)
    {
        TestPng const png = ReadTestPng(SavedFramePath(run.frames, nFrame));
        EXPECT_FALSE(png.rgb.empty()) << "frame " << nFrame << " is missing";
        int nPixels = 0;
        int const r = kSubtitleColour >> 16 & 0xFF, g = kSubtitleColour >> 8 & 0xFF, b = kSubtitleColour & 0xFF;
        for (uint32_t y = kSubtitleTop; y < kSubtitleBottom && y < png.nHeight; ++y)
            for (uint32_t x = 0; x < png.nWidth; ++x) {
                uint8_t const* p = &png.rgb[(size_t(y) * png.nWidth + x) * 3];
                nPixels += std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
            }
        return nPixels;
    }
    static bool ShowsSubtitle(SampleProgramRun const& run, int nFrame)
    {
        return SubtitlePixels(run, nFrame) >= kSubtitlePixels;
    }

    // The loudest left sample of the WAV file between two frames (two
    // retraces of 1/59.94 s a frame).
    static int Loudest(SampleProgramRun const& run, double fFrom, double fTo)
    {
        auto const at = [](double fFrame) { return static_cast<size_t>(fFrame * 2.0 * kSampleRate / 59.94); };
        int nLoudest = 0;
        for (size_t i = at(fFrom); i < at(fTo) && kWavHeader + 4 * i + 2 <= run.wav.size(); ++i) {
            size_t const n = kWavHeader + 4 * i;
            nLoudest = std::max(nLoudest, std::abs(int(int16_t(uint8_t(run.wav[n]) | uint8_t(run.wav[n + 1]) << 8))));
        }
        return nLoudest;
    }

    // The pitch in hertz of the left channel between two frames, from the
    // times its sign changes (two a period).
    static double Pitch(SampleProgramRun const& run, double fFrom, double fTo)
    {
        auto const at = [](double fFrame) { return static_cast<size_t>(fFrame * 2.0 * kSampleRate / 59.94); };
        auto const sample = [&](size_t i) {
            size_t const n = kWavHeader + 4 * i;
            return int16_t(uint8_t(run.wav[n]) | uint8_t(run.wav[n + 1]) << 8);
        };
        int nChanges = 0;
        size_t const nFrom = at(fFrom), nTo = at(fTo);
        for (size_t i = nFrom + 1; i < nTo && kWavHeader + 4 * i + 2 <= run.wav.size(); ++i)
            nChanges += (sample(i - 1) < 0) != (sample(i) < 0);
        return nChanges / 2.0 / (static_cast<double>(nTo - nFrom) / kSampleRate);
    }
};

// The door's cinematic speaks its line after the chime: the subtitle is on
// screen from the line's first frame to its last and on no frame before or
// after, and the voice sounds while it shows; the golden frame holds the
// subtitle under the camera's move toward the door.
TEST_F(SampleCinematicTest, TheSubtitleShowsForTheLinesSecondWithItsVoice)
{
    SampleProgramRun const run = Shared("first", "input.txt", kRunFrames);
    ASSERT_EQ(run.program.nStatus, 0) << run.program.err;
    for (int nFrame = kDoorOpensFrame - 10; nFrame <= kLineEndFrame + 20; ++nFrame)
        EXPECT_EQ(ShowsSubtitle(run, nFrame), nFrame >= kLineStartFrame && nFrame <= kLineEndFrame)
            << "frame " << nFrame;
    EXPECT_GT(Loudest(run, kLineStartFrame + 2, kLineEndFrame - 2), 1000) << "the voice sounds with its line";
    EXPECT_EQ(Loudest(run, kLineEndFrame + 4, kLineEndFrame + 20), 0) << "the voice ends with its line";
    TestPng const png = ReadTestPng(SavedFramePath(run.frames, kSubtitleFrame));
    EXPECT_TRUE(
        GoldenImageMatches(__FILE__, "sample-cinematic", png.rgb, png.nWidth, png.nHeight, kGoldenFrameTolerance));
}

// The options dialog's check box turned off before "Play" keeps the
// cinematic's subtitle off the screen (the cinematic still plays: its
// voice sounds); the golden frame is the dialog with the box turned off.
TEST_F(SampleCinematicTest, TheOptionsCheckBoxTurnsTheSubtitleOff)
{
    SampleProgramRun const run = Shared("options", "options.txt", kOptionsRunFrames);
    ASSERT_EQ(run.program.nStatus, 0) << run.program.err;
    TestPng const png = ReadTestPng(SavedFramePath(run.frames, kOptionsFrame));
    EXPECT_TRUE(
        GoldenImageMatches(__FILE__, "sample-options", png.rgb, png.nWidth, png.nHeight, kGoldenFrameTolerance));
    int nVoiced = 0;
    for (int nFrame = kOptionsFrame + 10; nFrame <= kOptionsLineOver; ++nFrame) {
        EXPECT_FALSE(ShowsSubtitle(run, nFrame)) << "frame " << nFrame;
        nVoiced += Loudest(run, nFrame, nFrame + 1) > 1000;
    }
    EXPECT_GT(nVoiced, 20) << "the cinematic's voice sounds without its subtitle";
}

// A press of A halfway through the line stops the cinematic: the voice
// falls silent and the subtitle goes within a few frames, long before the
// line's end.
TEST_F(SampleCinematicTest, ABeforeTheLineEndsStopsTheCinematic)
{
    SampleProgramRun const run = Shared("skip", "skip.txt", kFrames);
    ASSERT_EQ(run.program.nStatus, 0) << run.program.err;
    EXPECT_TRUE(ShowsSubtitle(run, kSkipFrame - 1));
    for (int nFrame = kSubtitleGoneFrame; nFrame <= kLineEndFrame; ++nFrame)
        EXPECT_FALSE(ShowsSubtitle(run, nFrame)) << "frame " << nFrame;
    EXPECT_EQ(Loudest(run, kVoiceStoppedFrame, kLineEndFrame), 0) << "the voice stops with the cinematic";
}

// Before the front end the movie plays: its frames show the bar sweeping
// across (the golden frame halfway) and its rising tone is heard with them
// (the movie player takes its voice from the game's sound service, which
// holds every voice at the lowest priority); the front end follows it,
// silent.
TEST_F(SampleCinematicTest, TheMoviePlaysWithItsSoundBeforeTheFrontEnd)
{
    SampleProgramRun const run = Shared("first", "input.txt", kRunFrames);
    ASSERT_EQ(run.program.nStatus, 0) << run.program.err;
    TestPng const png = ReadTestPng(SavedFramePath(run.frames, kMovieFrame));
    EXPECT_TRUE(GoldenImageMatches(__FILE__, "sample-movie", png.rgb, png.nWidth, png.nHeight, kGoldenFrameTolerance));
    double const fHalf = kMovieSoundFrame + 1 + kIntroFrames / 2.0;
    double const fEnd = kMovieSoundFrame + 1 + kIntroFrames;
    EXPECT_EQ(Loudest(run, 0, kMovieSoundFrame), 0) << "nothing sounds before the movie";
    EXPECT_GT(Loudest(run, kMovieSoundFrame + 1, fEnd), 4000) << "the movie's tone sounds with it";
    double const fFirstPitch = Pitch(run, kMovieSoundFrame + 1, fHalf);
    double const fSecondPitch = Pitch(run, fHalf, fEnd);
    EXPECT_GT(fFirstPitch, kIntroFirstHertz * 0.9);
    EXPECT_GT(fSecondPitch, fFirstPitch + 100.0) << "the tone rises";
    EXPECT_LT(fSecondPitch, kIntroLastHertz * 1.1);
    EXPECT_EQ(Loudest(run, kFrontEndFrame, kPlayFrame), 0) << "the front end is silent";
    TestPng const frontEnd = ReadTestPng(SavedFramePath(run.frames, kFrontEndFrame));
    EXPECT_TRUE(GoldenImageMatches(__FILE__, "sample-front-end", frontEnd.rgb, frontEnd.nWidth, frontEnd.nHeight,
                                   kGoldenFrameTolerance));
}

// A long movie: A pressed before a second and a half of it has played does
// nothing, A after that skips the rest: the front end is up soon after the
// press, where the run that lets the movie play still shows the movie.
TEST_F(SampleCinematicTest, AAfterASecondAndAHalfSkipsTheMovie)
{
    SampleProgramRun const skipped = Shared("movie-skip", "movie-skip.txt", kSkipRunFrames, LongDisc());
    SampleProgramRun const played = Shared("movie-play", "movie-play.txt", kSkipRunFrames, LongDisc());
    ASSERT_EQ(skipped.program.nStatus, 0) << skipped.program.err;
    ASSERT_EQ(played.program.nStatus, 0) << played.program.err;
    auto const frame = [](SampleProgramRun const& run, int nFrame) {
        return ReadTestPng(SavedFramePath(run.frames, nFrame)).rgb;
    };
    EXPECT_EQ(frame(skipped, kSkipMovieFrame - 1), frame(played, kSkipMovieFrame - 1))
        << "the early press changed nothing";
    TestPng const last = ReadTestPng(SavedFramePath(skipped.frames, kSkipRunFrames));
    EXPECT_TRUE(
        GoldenImageMatches(__FILE__, "sample-front-end", last.rgb, last.nWidth, last.nHeight, kGoldenFrameTolerance))
        << "the front end follows the skipped movie";
    EXPECT_NE(frame(played, kSkipRunFrames), last.rgb) << "unskipped, the movie still plays";
    EXPECT_GT(Loudest(played, kSkipMovieFrame + 6, kSkipRunFrames), 1000) << "unskipped, its tone sounds on";
    EXPECT_EQ(Loudest(skipped, kSkipMovieFrame + 6, kSkipRunFrames), 0) << "skipped, its tone stops";
}

} // namespace
