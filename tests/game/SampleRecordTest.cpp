// A session of the sample game played in the window and recorded with
// --record-input, then replayed headless from the recording: both in the
// deterministic mode, the replay's frames and sound are the session's, frame
// for frame. The session is the sample's own input script played on the
// window's keyboard by the session program
// (tests/fixtures/game/session/WindowSession.cpp), events pushed into SDL's
// offscreen window as the frames go.
#include "game/gcProgram.h"
#include "sdk/wpad.h"
#include "sdk/wpad_script.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/game/ProgramRun.h"
#include "tests/fixtures/game/RunHash.h"
#include "sample/SampleGame.h"
#include "sample/StartUpDisc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#ifndef ENGINE_WINDOW_SESSION_PROGRAM
#error "ENGINE_WINDOW_SESSION_PROGRAM names the session program (tests/CMakeLists.txt)"
#endif

namespace {

using namespace sample_game;

// The frames of the recorded session: the safety screen, the front end's
// "Play", the map's first frames and the walker opening the door (the
// session under ThreadSanitizer is slow, and the whole run adds nothing to
// what a replay must show).
constexpr int kSessionFrames = 200;

std::string Quoted(std::filesystem::path const& path) { return "'" + path.string() + "'"; }

#if defined(ENGINE_HAVE_SDL2)

class SampleRecordTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteStartUpDisc(Disc())); }

    std::filesystem::path Folder() const { return m_temp.Path(); }
    std::filesystem::path Disc() const { return Folder() / "disc"; }

    // The options every run shares: the deterministic mode, the frame limit,
    // every frame saved and the sound written, in a folder of the run's own.
    std::string RunOptions(char const* pName) const
    {
        std::filesystem::path const folder = Folder() / pName;
        return "--host-virtual-time --disc=" + Quoted(Disc()) + " --storage=" + Quoted(folder / "storage") +
            " --vi-frames=" + std::to_string(kSessionFrames) + " --vi-save-frames=1-:" + Quoted(folder / "frames") +
            " --ax-wav=" + Quoted(folder / "run.wav");
    }
    uint64_t Hash(char const* pName) const
    {
        std::filesystem::path const folder = Folder() / pName;
        return RunHash(folder / "frames", ReadAll(folder / "run.wav"), kSessionFrames);
    }

    TempDir m_temp;
};

TEST_F(SampleRecordTest, AWindowSessionRecordedReplaysHeadlessToTheSameFramesAndSound)
{
    std::filesystem::path const recording = Folder() / "session.txt";
    ProgramRun const session =
        RunProgram(m_temp, RunOptions("window") + " --vi-window --record-input=" + Quoted(recording),
                   ENGINE_WINDOW_SESSION_PROGRAM);
    ASSERT_EQ(session.nStatus, 0) << session.err;

    // The window's presses are in the recording, as the script's reader
    // takes it.
    std::string const text = ReadAll(recording);
    std::vector<WPADScriptRecord> records;
    uint32_t nLine = 0;
    ASSERT_TRUE(WPADScriptRead(text.data(), text.size(), &records, &nLine)) << "line " << nLine << ":\n" << text;
    bool bPressed = false;
    for (WPADScriptRecord const& record : records)
        bPressed |= record.m_command == WPADScriptCommand::Hold && (record.m_nValue & WPAD_BUTTON_A);
    EXPECT_TRUE(bPressed) << text;

    ProgramRun const run = RunProgram(m_temp, RunOptions("replay") + " --input=" + Quoted(recording));
    ASSERT_EQ(run.nStatus, 0) << run.err;
    uint64_t const nSession = Hash("window");
    EXPECT_NE(nSession, 0u);
    EXPECT_EQ(Hash("replay"), nSession) << "the replay differs from the session it recorded:\n" << text;
}

#endif

// The recording holds the window's input: with a script given, which drives
// the remotes alone, and with a file that cannot be made, the program does
// not start.
TEST(SampleRecordOptionsTest, ARecordingWithAScriptOrWithoutItsFileIsAUsageError)
{
    TempDir temp;
    std::ofstream(temp.Path() / "input.txt") << kInputScript;
    struct Case {
        std::string arguments;
        char const* pError;
    } const kCases[] = {
        {"--input=" + Quoted(temp.Path() / "input.txt") + " --record-input=" + Quoted(temp.Path() / "recording.txt"),
         "--input"},
        {"--record-input=" + Quoted(temp.Path() / "no-such-folder" / "out.txt"), "cannot write"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun const run = RunProgram(temp, c.arguments);
        EXPECT_EQ(run.nStatus, gcProgramStatus_Usage);
        EXPECT_NE(run.err.find(c.pError), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "recording.txt"));
}

} // namespace
