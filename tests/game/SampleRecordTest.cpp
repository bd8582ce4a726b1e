// A session of the sample game played in the window and recorded with
// --record-input, then replayed headless from the recording: both in the
// deterministic mode, the replay's frames and sound are the session's, frame
// for frame. The session is the sample's own input script played on the
// window's keyboard (and, for its stick records, a virtual game
// controller): events pushed into SDL's offscreen window by the test, in a
// child process that runs the program's start-up, game and shutdown.
#include "game/gcGame.h"
#include "game/gcGameCore.h"
#include "game/gcProgram.h"
#include "sdk/vi.h"
#include "sdk/wpad.h"
#include "sdk/wpad_script.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/WindowEvents.h"
#include "tests/fixtures/game/ProgramRun.h"
#include "tests/fixtures/game/RunHash.h"
#include "tests/fixtures/game/SampleGame.h"
#include "tests/fixtures/game/StartUpDisc.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sample_game;

std::string Quoted(std::filesystem::path const& path) { return "'" + path.string() + "'"; }

#if defined(ENGINE_HAVE_SDL2)

// The keys of the remote's buttons in the window (README, "Input in the
// window"); C and Z have none.
constexpr struct {
    uint32_t nButton;
    SDL_Keycode key;
} kKeys[] = {
    {WPAD_BUTTON_LEFT, SDLK_LEFT},   {WPAD_BUTTON_RIGHT, SDLK_RIGHT},
    {WPAD_BUTTON_UP, SDLK_UP},       {WPAD_BUTTON_DOWN, SDLK_DOWN},
    {WPAD_BUTTON_A, SDLK_x},         {WPAD_BUTTON_B, SDLK_z},
    {WPAD_BUTTON_1, SDLK_1},         {WPAD_BUTTON_2, SDLK_2},
    {WPAD_BUTTON_PLUS, SDLK_RETURN}, {WPAD_BUTTON_MINUS, SDLK_BACKSPACE},
    {WPAD_BUTTON_HOME, SDLK_HOME},
};

// What the child's session plays: the script's remote-0 records, in order.
struct Session {
    std::vector<WPADScriptRecord> records;
    size_t nNext = 0;
    uint32_t nHeld = 0;
    SDL_Joystick* pController = nullptr;
    bool bNeedsController = false;
    uint32_t nLastFrame = UINT32_MAX;
    VIHostRetraceHook pPrevious = nullptr;
};
Session s_session;

int16_t Axis(float f) { return static_cast<int16_t>(std::lround(f * 32767.0f)); }

// After each retrace, once a frame: the records the window must show at the
// next input frame but one are pushed now, since the window reads its events
// as the next frame is shown, after that frame's input frame began.
void PlaySession()
{
    if (s_session.pPrevious)
        s_session.pPrevious();
    uint32_t const nFrame = WPADHostGetFrame();
    if (nFrame == s_session.nLastFrame || !VIHostIsWindowOpen())
        return;
    s_session.nLastFrame = nFrame;
    if (s_session.bNeedsController && !s_session.pController)
        s_session.pController = AttachWindowController();
    for (; s_session.nNext < s_session.records.size(); ++s_session.nNext) {
        WPADScriptRecord const& record = s_session.records[s_session.nNext];
        if (record.m_nFrame > nFrame + 1)
            break;
        if (record.m_command == WPADScriptCommand::Hold) {
            uint32_t const nHold = static_cast<uint32_t>(record.m_nValue);
            for (auto const& key : kKeys)
                if ((nHold ^ s_session.nHeld) & key.nButton)
                    PushWindowKey(key.key, (nHold & key.nButton) != 0);
            s_session.nHeld = nHold;
        } else if (record.m_command == WPADScriptCommand::Stick && s_session.pController) {
            // SDL's stick reads down as positive, the remote's up.
            SDL_JoystickSetVirtualAxis(s_session.pController, SDL_CONTROLLER_AXIS_LEFTX, Axis(record.m_fValue[0]));
            SDL_JoystickSetVirtualAxis(s_session.pController, SDL_CONTROLLER_AXIS_LEFTY, Axis(-record.m_fValue[1]));
        }
    }
}

// The child: the program's host options, the session on the retrace, then
// start-up, the game and shutdown. The frame limit ends the process (status
// 0); a run that returns ends it with the program's status for its end.
[[noreturn]] void RunWindowSession(std::vector<std::string> const& args)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char const*> argv;
    for (std::string const& arg : args)
        argv.push_back(arg.c_str());
    gcProgramOptions options;
    std::string error;
    if (!gcProgram::ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error) ||
        !gcProgram::ApplyHostOptions(options, &error)) {
        std::fprintf(stderr, "session: %s\n", error.c_str());
        _exit(gcProgramStatus_Usage);
    }
    WPADScriptRead(kInputScript, std::strlen(kInputScript), &s_session.records);
    std::erase_if(s_session.records, [](WPADScriptRecord const& record) { return record.m_nChannel != 0; });
    for (WPADScriptRecord const& record : s_session.records)
        s_session.bNeedsController |= record.m_command == WPADScriptCommand::Stick;
    s_session.pPrevious = VIHostSetRetraceHook(&PlaySession);
    char const* gameArgs[] = {"game"};
    bool const bRan = gcGameCore::Run(1, gameArgs) != 0;
    bool const bComplete = gcGame::s_runEnd == gcGame::RUN_END_NONE || gcGame::s_runEnd == gcGame::RUN_END_STOPPED;
    std::fflush(nullptr);
    _exit(!bRan ? gcProgramStatus_StartUpFailed : bComplete ? gcProgramStatus_Complete : gcProgramStatus_GameFailed);
}

class SampleRecordTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteStartUpDisc(Disc())); }

    std::filesystem::path Folder() const { return m_temp.Path(); }
    std::filesystem::path Disc() const { return Folder() / "disc"; }

    // The options every run shares: the deterministic mode, the frame limit,
    // every frame saved and the sound written, in a folder of the run's own.
    std::vector<std::string> RunOptions(char const* pName) const
    {
        std::filesystem::path const folder = Folder() / pName;
        return {"--host-virtual-time",
                "--disc=" + Disc().string(),
                "--storage=" + (folder / "storage").string(),
                "--vi-frames=" + std::to_string(kRunFrames),
                "--vi-save-frames=1-:" + (folder / "frames").string(),
                "--ax-wav=" + (folder / "run.wav").string()};
    }
    uint64_t Hash(char const* pName) const
    {
        std::filesystem::path const folder = Folder() / pName;
        return RunHash(folder / "frames", ReadAll(folder / "run.wav"), kRunFrames);
    }

    TempDir m_temp;
};

TEST_F(SampleRecordTest, AWindowSessionRecordedReplaysHeadlessToTheSameFramesAndSound)
{
    std::filesystem::path const recording = Folder() / "session.txt";
    std::vector<std::string> session = RunOptions("window");
    session.insert(session.begin(), "game");
    session.push_back("--vi-window");
    session.push_back("--record-input=" + recording.string());
    std::fflush(nullptr);
    pid_t const pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        RunWindowSession(session);
    int nStatus = -1;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "the session ended with " << nStatus;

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

    std::string replay;
    for (std::string const& option : RunOptions("replay"))
        replay += Quoted(option) + " ";
    ProgramRun const run = RunProgram(m_temp, replay + "--input=" + Quoted(recording));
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
