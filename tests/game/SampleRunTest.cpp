// The sample game run by the program binary, headless, in the host kit's
// deterministic mode, with its input script and the frame limit: what it
// shows and plays is pinned by a hash of the decoded frames and the WAV
// file's samples (tests/game/golden/sample.hash, rewritten with
// ENGINE_UPDATE_GOLDEN=1) and by golden frames.
#include "tests/fixtures/AdpcmEncoder.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/PngReader.h"
#include "tests/fixtures/game/RunHash.h"
#include "tests/fixtures/game/SampleProgramRun.h"
#include "sample/SampleCinematic.h"
#include "sample/SampleDoor.h"
#include "sample/SampleFrontEnd.h"
#include "sample/SampleGame.h"
#include "sample/SampleShadow.h"
#include "sample/SampleSound.h"
#include "sample/SampleSplitScreen.h"
#include "sample/SampleWalk.h"
#include "sample/SampleWeather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sample_game;

// The frames of the golden pictures: the first page held, and the middle of
// its fade-out after the press.
constexpr int kFirstPageFrame = 30;
constexpr int kFadeOutFrame = 62;
// The frame without a press that still shows the first page.
constexpr int kNoPressFrame = 100;
// A frame of the running map: viewport 0's camera follows the character in
// North.
constexpr int kNorthFrame = 140;
// A frame of the character's walk south as it reaches the open door, under
// North's lamp.
constexpr int kLampFrame = 322;
// The frames the longer run goes on past the limit: a second of the map.
constexpr int kMoreFrames = 30;
// The mixer's rate.
constexpr uint64_t kSampleRate = 32000;

std::filesystem::path FramePath(std::filesystem::path const& folder, int nFrame)
{
    return SavedFramePath(folder, nFrame);
}

class SampleRunTest : public SampleProgramTest {
protected:
    static void SetUpTestSuite()
    {
        SampleProgramTest::SetUpTestSuite();
        if (HasFatalFailure())
            return;
        // Remote 0 connects and presses nothing.
        std::ofstream(Folder() / "no-press.txt") << "0 0 connect core\n";
    }

    // The run of the golden data, made once for the build's test processes.
    static SampleProgramRun const& First()
    {
        static std::optional<SampleProgramRun> s_first;
        if (!s_first)
            s_first = Shared("first", "input.txt", kRunFrames);
        return *s_first;
    }
    // The run of the same script 30 frames past the limit, made once.
    static SampleProgramRun const& Longer()
    {
        static std::optional<SampleProgramRun> s_longer;
        if (!s_longer)
            s_longer = Shared("longer", "input.txt", kRunFrames + kMoreFrames);
        return *s_longer;
    }
    // The run without the press, to frame 100, made once.
    static SampleProgramRun const& Unpressed()
    {
        static std::optional<SampleProgramRun> s_unpressed;
        if (!s_unpressed)
            s_unpressed = Shared("no-press", "no-press.txt", kNoPressFrame);
        return *s_unpressed;
    }

    // The WAV file's samples of one channel (0 left, 1 right).
    static std::vector<int16_t> Channel(std::string const& wav, int nChannel)
    {
        std::vector<int16_t> samples;
        for (size_t at = kWavHeader + 2 * nChannel; at + 2 <= wav.size(); at += 4)
            samples.push_back(static_cast<int16_t>(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8));
        return samples;
    }

    // The hash of the frames 1 to nFrames as decoded pixels, then of the
    // WAV file's samples.
    static uint64_t RunHash(SampleProgramRun const& run, int nFrames)
    {
        return ::RunHash(run.frames, run.wav, nFrames);
    }

    // The decoded frame of the run against the golden picture pName.
    static testing::AssertionResult FrameMatches(SampleProgramRun const& run, int nFrame, char const* pName)
    {
        TestPng const png = ReadTestPng(FramePath(run.frames, nFrame));
        if (png.rgb.empty())
            return testing::AssertionFailure() << "frame " << nFrame << " is missing";
        return GoldenImageMatches(__FILE__, pName, png.rgb, png.nWidth, png.nHeight, kGoldenFrameTolerance);
    }

    static uint32_t Le32(std::string const& bytes, size_t at)
    {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
            uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    }
};

// The run ends at the frame limit with status 0, its frames and sound are
// those of the golden hash, and a second run, which goes on past the
// limit, gives them again up to it.
TEST_F(SampleRunTest, TheRunMatchesTheGoldenHashAndASecondRunRepeatsIt)
{
    SampleProgramRun const& first = First();
    ASSERT_EQ(first.program.nStatus, 0) << first.program.err;
    EXPECT_TRUE(std::filesystem::exists(FramePath(first.frames, kRunFrames)));
    EXPECT_FALSE(std::filesystem::exists(FramePath(first.frames, kRunFrames + 1)));
    uint64_t const nHash = RunHash(first, kRunFrames);

    std::filesystem::path const golden = GoldenFramePath(__FILE__, "sample").replace_extension(".hash");
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIx64 "\n", nHash);
    char const* pUpdate = std::getenv("ENGINE_UPDATE_GOLDEN");
    if (pUpdate && std::strcmp(pUpdate, "1") == 0) {
        std::ofstream(golden) << text;
    } else {
        EXPECT_EQ(ReadAll(golden), text) << "the run's frames or sound changed; " << golden
                                         << " is rewritten by a run with ENGINE_UPDATE_GOLDEN=1";
    }

    SampleProgramRun const& second = Longer();
    ASSERT_EQ(second.program.nStatus, 0) << second.program.err;
    ASSERT_GE(second.wav.size(), first.wav.size());
    EXPECT_EQ(::RunHash(second.frames, second.wav.substr(0, first.wav.size()), kRunFrames), nHash);
}

// The first page held, then the middle of its fade-out after the press;
// without a press the first page is still up at frame 100.
TEST_F(SampleRunTest, TheSafetyScreenFadesOutOnThePressAndOnlyThen)
{
    SampleProgramRun const& first = First();
    EXPECT_TRUE(FrameMatches(first, kFirstPageFrame, "sample-first-page"));
    EXPECT_TRUE(FrameMatches(first, kFadeOutFrame, "sample-fade-out"));

    SampleProgramRun const& unpressed = Unpressed();
    ASSERT_EQ(unpressed.program.nStatus, 0) << unpressed.program.err;
    EXPECT_TRUE(FrameMatches(unpressed, kNoPressFrame, "sample-first-page"));
}

// Once the map runs, viewport 0's camera looks from the map's camera point
// at the character, then follows it from behind and above: the world's draw
// shows North's lit floor model and the character's model standing on it
// (the character controller holds it on the floor's collision).
TEST_F(SampleRunTest, TheMapsFramesShowTheCharacterOnNorthsFloor)
{
    EXPECT_TRUE(FrameMatches(First(), kNorthFrame, "sample-north"));
}

// The character casts its shadow: a soft dark disc on North's floor under
// its feet, projected straight down from over them.
TEST_F(SampleRunTest, TheCharacterCastsItsShadowOnTheFloor)
{
    EXPECT_TRUE(FrameMatches(First(), kShadowFrame, "sample-shadow"));
}

// Remote 1 joins after the save: the screen splits top and bottom, viewport
// 0 above looking at South from "RainView", viewport 1 below looking at the
// visitor, remote 1's character, in North. Once remote 1 has gone the one
// view is back: South from "RainView" over the whole screen.
TEST_F(SampleRunTest, ASecondRemoteSplitsTheScreenUntilItGoes)
{
    EXPECT_TRUE(FrameMatches(First(), kSplitFrame, "sample-split"));
    EXPECT_TRUE(FrameMatches(First(), kOneViewFrame, "sample-one-view"));
}

// The script's stick walks the character: in the middle of its walk south
// through North it is seen from behind, the camera following it.
TEST_F(SampleRunTest, TheStickWalksTheCharacterThroughNorth)
{
    EXPECT_TRUE(FrameMatches(First(), kWalkFrame, "sample-walk"));
}

// As the walker enters South's trigger the door sinks into the floor:
// viewport 0's camera, moving toward the door in the door's cinematic,
// looks from North at the slab most of the way down, the walker in South
// beyond it and the cinematic's subtitle under them.
TEST_F(SampleRunTest, TheDoorSinksIntoTheFloorAsItOpens)
{
    EXPECT_TRUE(FrameMatches(First(), kDoorSinkingFrame, "sample-door-sinking"));
}

// Once the walker has entered South's trigger the door is open: viewport
// 0's camera looks from North through it at the walker, and South's floor
// and the walker are drawn beyond the opening.
TEST_F(SampleRunTest, TheOpenDoorShowsTheWalkerInSouth)
{
    EXPECT_TRUE(FrameMatches(First(), kDoorViewFrame, "sample-door"));
}

// The character reaches the open door under North's lamp (the small box on
// the wall at the left of the opening): the lamp's light brightens the
// character's orange and warms the floor and the bricks about the door;
// beyond the opening South's puddle throws up its white splashes.
TEST_F(SampleRunTest, TheLampLightsTheFloorBeforeTheDoor)
{
    EXPECT_TRUE(FrameMatches(First(), kLampFrame, "sample-lamp"));
}

// Once the character has walked into South, South's rain timer has the
// camera look from "RainView": South is open to an overcast sky, rain
// streaks fall over all of it, the puddle's splashes rise from the floor
// at the left, and the character and the walker stand before the door,
// North's ceiling seen through it.
TEST_F(SampleRunTest, SouthIsOpenToTheSkyAndTheRainFallsThere)
{
    EXPECT_TRUE(FrameMatches(First(), kRainViewFrame, "sample-rain"));
}

// Where the walker's steps sound in a channel: from the first sound of the run on, kStepCount thuds
// kStepSeconds apart, each kStepThudSeconds long (and the decoder's and
// mixer's slack around it).
struct StepWindows {
    size_t nFirst = 0;
    bool Holds(size_t nSample) const
    {
        size_t const nStep = static_cast<size_t>(std::lround(kStepSeconds * kSampleRate));
        size_t const nThud = static_cast<size_t>(std::lround(kStepThudSeconds * kSampleRate));
        constexpr size_t kSlack = 160;
        for (int k = 0; k < kStepCount; ++k) {
            size_t const nAt = nFirst + static_cast<size_t>(k) * nStep;
            if (nSample + kSlack >= nAt && nSample < nAt + nThud + kSlack)
                return true;
        }
        return false;
    }
};

// The door plays the chime as it opens: each channel holds the chime's
// decoded samples at the centre's gain (within the ADPCM decoder's and the
// mixer's rounding) where the walker's steps are silent, starting in the
// frame the door opens; after the chime, the steps and the door
// cinematic's voice-over the sound is silent.
// Without the press the map never loads and the sound stays silent.
TEST_F(SampleRunTest, TheDoorsChimePlaysAtTheCentreAsTheDoorOpens)
{
    SampleProgramRun const& first = First();
    ASSERT_EQ(first.program.nStatus, 0) << first.program.err;
    AXPBADPCM const parameters = AdpcmTestParameters();
    std::vector<int16_t> const chime = ChimeSamples();
    std::vector<uint8_t> const frames = AdpcmEncode(parameters, chime.data(), chime.size());
    std::vector<int16_t> decoded = AdpcmDecode(parameters, frames.data(), frames.size());
    decoded.resize(chime.size());
    double fPower = 0.0;
    for (int16_t n : decoded)
        fPower += double(n) * n;
    // Two retraces of 1/59.94 s a frame.
    double const fSamplesPerFrame = 2.0 * kSampleRate / 59.94;

    for (int nChannel = 0; nChannel < 2; ++nChannel) {
        SCOPED_TRACE(nChannel ? "right" : "left");
        std::vector<int16_t> const samples = Channel(first.wav, nChannel);
        auto const nonZero = [](int16_t n) { return n != 0; };
        // The map's first sound is the walker's first step (the movie's
        // sound ends before the front end opens).
        auto const frontEnd = samples.begin() + static_cast<std::ptrdiff_t>(kFrontEndFrame * fSamplesPerFrame);
        StepWindows steps;
        steps.nFirst = static_cast<size_t>(std::find_if(frontEnd, samples.end(), nonZero) - samples.begin());
        ASSERT_LT(steps.nFirst, samples.size()) << "the map is silent";
        // The chime's start: where it matches best, within a frame and a
        // half of the door's opening.
        auto const nExpected = static_cast<size_t>(kDoorOpensFrame * fSamplesPerFrame);
        auto const nReach = static_cast<size_t>(1.5 * fSamplesPerFrame);
        ASSERT_LE(nExpected + nReach + decoded.size(), samples.size()) << "the chime is cut off";
        size_t nStart = 0;
        double fBest = 0.0;
        for (size_t at = nExpected - nReach; at <= nExpected + nReach; ++at) {
            double fCross = 0.0;
            for (size_t i = 0; i < decoded.size(); ++i)
                fCross += double(samples[at + i]) * decoded[i];
            if (fCross > fBest) {
                fBest = fCross;
                nStart = at;
            }
        }
        double const fGain = fBest / fPower;
        EXPECT_NEAR(fGain, 0.7071, 0.02) << "a 2D sound plays at the centre";
        double fError = 0.0;
        size_t nCompared = 0;
        for (size_t i = 0; i < decoded.size(); ++i) {
            if (steps.Holds(nStart + i))
                continue;
            fError = std::max(fError, std::abs(samples[nStart + i] - fGain * decoded[i]));
            ++nCompared;
        }
        EXPECT_GT(nCompared, decoded.size() / 2);
        EXPECT_LT(fError, 8.0);
        // The cinematic's voice-over (SampleCinematicTest) speaks after the
        // chime, a second long, with the mixer's slack.
        auto const nVoiceEnd = nStart + static_cast<size_t>((kLineSeconds + 1.1) * kSampleRate);
        ASSERT_LT(nStart + decoded.size(), nVoiceEnd);
        size_t const nEnd = std::max({nStart + decoded.size(), nVoiceEnd,
                                      steps.nFirst + static_cast<size_t>(kStepCount * kStepSeconds * kSampleRate)});
        EXPECT_TRUE(std::none_of(samples.begin() + static_cast<std::ptrdiff_t>(nEnd), samples.end(), nonZero))
            << "nothing sounds after the chime, the steps and the voice-over";
    }

    SampleProgramRun const& unpressed = Unpressed();
    ASSERT_EQ(unpressed.program.nStatus, 0) << unpressed.program.err;
    ASSERT_GT(unpressed.wav.size(), kWavHeader);
    EXPECT_TRUE(std::all_of(unpressed.wav.begin() + kWavHeader, unpressed.wav.end(), [](char c) { return c == 0; }));
}

// The walker's steps are placed in the world and heard from the listener's
// side: they start as it starts walking, a thud every half second, and are
// louder on the side of viewport 0's camera the walker is on. Before the
// door opens the camera follows the character from behind, looking north,
// and the walker (east of it, x 6.2 against 5) is on its right; from the
// door's opening the camera looks south from "DoorView" and the walker is
// on its left. A 2D sound would be even on both.
TEST_F(SampleRunTest, TheWalkersStepsAreHeardFromTheSideItWalksOn)
{
    SampleProgramRun const& first = First();
    ASSERT_EQ(first.program.nStatus, 0) << first.program.err;
    std::vector<int16_t> const left = Channel(first.wav, 0);
    std::vector<int16_t> const right = Channel(first.wav, 1);
    double const fSamplesPerFrame = 2.0 * kSampleRate / 59.94;
    auto const nonZero = [](int16_t n) { return n != 0; };
    // The map's first sound is the walker's first step (the movie's sound
    // ends before the front end opens).
    auto const frontEnd = left.begin() + static_cast<std::ptrdiff_t>(kFrontEndFrame * fSamplesPerFrame);
    auto const nFirst = static_cast<size_t>(std::find_if(frontEnd, left.end(), nonZero) - left.begin());
    ASSERT_LT(nFirst, left.size()) << "the map is silent";
    EXPECT_LT(static_cast<double>(nFirst), kDoorOpensFrame * fSamplesPerFrame) << "the steps come first";
    // The energy of each channel over the thuds of steps k0 to k1 - 1.
    auto const energy = [&](std::vector<int16_t> const& samples, int k0, int k1) {
        StepWindows steps{nFirst};
        double f = 0.0;
        for (size_t i = nFirst; i < samples.size(); ++i)
            if (steps.Holds(i) && i >= nFirst + static_cast<size_t>(k0 * kStepSeconds * kSampleRate) &&
                i < nFirst + static_cast<size_t>(k1 * kStepSeconds * kSampleRate))
                f += double(samples[i]) * samples[i];
        return f;
    };
    // The steps before the door's opening, then the last one after the
    // chime: the door opens between the fourth and the fifth.
    auto const nOpens = static_cast<size_t>(kDoorOpensFrame * fSamplesPerFrame);
    int const nBefore = static_cast<int>((nOpens - nFirst) / (kStepSeconds * kSampleRate));
    ASSERT_GE(nBefore, 2);
    ASSERT_LE(nBefore, kStepCount - 2);
    double const fRightBefore = energy(right, 0, nBefore), fLeftBefore = energy(left, 0, nBefore);
    double const fRightAfter = energy(right, kStepCount - 1, kStepCount),
                 fLeftAfter = energy(left, kStepCount - 1, kStepCount);
    ASSERT_GT(fLeftBefore, 0.0);
    ASSERT_GT(fRightAfter, 0.0);
    EXPECT_GT(fRightBefore / fLeftBefore, 1.01) << "the walker is on the following camera's right";
    EXPECT_GT(fLeftAfter / fRightAfter, 1.01) << "the walker is on the left of the door's view";
}

// The WAV file is whole, stereo 16-bit at 32,000 samples a second, and
// grows by 32,000 samples a second of the run's clock: 30 frames of the
// map after the save, each two retraces of the virtual clock, are one
// second of it (within the mixer's frame of 160 samples).
TEST_F(SampleRunTest, TheSoundHoldsTheRunsClockAtTheMixersRate)
{
    SampleProgramRun const& first = First();
    ASSERT_GE(first.wav.size(), kWavHeader);
    EXPECT_EQ(first.wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(Le32(first.wav, 4), first.wav.size() - 8);
    EXPECT_EQ(Le32(first.wav, 22) & 0xFFFF, 2u) << "stereo";
    EXPECT_EQ(Le32(first.wav, 24), kSampleRate);
    EXPECT_EQ(Le32(first.wav, 34) & 0xFFFF, 16u) << "16-bit";
    EXPECT_EQ(Le32(first.wav, 40), first.wav.size() - kWavHeader);

    SampleProgramRun const& longer = Longer();
    ASSERT_EQ(longer.program.nStatus, 0) << longer.program.err;
    ASSERT_GE(longer.wav.size(), first.wav.size());
    int64_t const nSamples = static_cast<int64_t>(longer.wav.size() - first.wav.size()) / 4;
    // 2 x 30 retraces at 59.94 a second.
    EXPECT_NEAR(static_cast<double>(nSamples), 2.0 * kMoreFrames * kSampleRate / 59.94, 160.0);
}

} // namespace
