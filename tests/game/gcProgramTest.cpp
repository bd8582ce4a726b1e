// The program: its options (a table), the host options applied before
// start-up, the game's command line without them, and the exit statuses of
// the program binary itself on the start-up disc, an empty disc and a bad
// command line.
#include "game/gcProgram.h"

#include "core/cCommandLine.h"
#include "core/cStr.h"
#include "game/gcGameCore.h"
#include "sdk/dvd.h"
#include "sdk/nand.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/game/GameFile.h"
#include "tests/fixtures/game/ProgramRun.h"
#include "tests/fixtures/game/SampleProgramRun.h"
#include "sample/SampleGame.h"
#include "sample/StartUpDisc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Turns the strings into the argc and argv form that ParseOptions takes. The pointers in argv
// borrow from args, so they hold for the length of this call. No null pointer ends the array, so
// the count alone bounds it, and an empty args gives a count of 0.
bool Parse(Args const& args, gcProgramOptions* pOptions, std::string* pError)
{
    std::vector<char const*> argv;
    for (std::string const& arg : args)
        argv.push_back(arg.c_str());
    return gcProgram::ParseOptions(static_cast<int>(argv.size()), argv.data(), pOptions, pError);
}

TEST(ProgramOptionsTest, ParsesHostOptionsAndLeavesTheRestToTheGame)
{
    // One command line and what must come of it: pDisc, pStorage and pInput are empty strings
    // where the option is absent, kit holds the options passed on whole, and game holds the
    // arguments left for the game.
    struct Case {
        Args args;
        bool bHelp;
        char const* pDisc;
        char const* pStorage;
        char const* pInput;
        Args kit;
        Args game;
    };
    // The first game argument is the program's file name without its folders, so "bin/game"
    // becomes "game", and an empty command line still gives one empty argument. A bare "--" ends
    // the host options and is itself dropped: the "--disc=x" and "-h" after it go to the game and
    // set neither the disc nor the help flag. A lone "-" is an ordinary game argument.
    Case const kCases[] = {
        {{"game", "--help"}, true, "", "", "", {}, {"game"}},
        {{"game", "-h", "/map=a"}, true, "", "", "", {}, {"game", "/map=a"}},
        {{"bin/game", "--disc=/discs/one"}, false, "/discs/one", "", "", {}, {"game"}},
        {{"game", "--disc", "/data/map", "/region0=dock"}, false, "/data/map", "", "", {}, {"game", "/region0=dock"}},
        {{"out/map/game", "--storage=saves", "--input", "pad.txt"}, false, "", "saves", "pad.txt", {}, {"game"}},
        {{"game", "--vi-window", "--sc-language=french", "--ax-wav=run.wav", "--vi-save-frames=1:f", "--gx-threads=2",
          "--vi-frames=9", "--host-virtual-time"},
         false,
         "",
         "",
         "",
         {"--vi-window", "--sc-language=french", "--ax-wav=run.wav", "--vi-save-frames=1:f", "--gx-threads=2",
          "--vi-frames=9", "--host-virtual-time"},
         {"game"}},
        {{"game", "/map=a", "--", "--disc=x", "-h"}, false, "", "", "", {}, {"game", "/map=a", "--disc=x", "-h"}},
        {{"game", "-", "/cinematic=intro"}, false, "", "", "", {}, {"game", "-", "/cinematic=intro"}},
        {{}, false, "", "", "", {}, {""}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        gcProgramOptions options;
        std::string error;
        // A failed parse ends the whole test here, since comparing the fields after it would say
        // nothing.
        ASSERT_TRUE(Parse(c.args, &options, &error)) << error;
        EXPECT_EQ(options.m_bHelp, c.bHelp);
        EXPECT_EQ(options.m_sDisc, c.pDisc);
        EXPECT_EQ(options.m_sStorage, c.pStorage);
        EXPECT_EQ(options.m_sInput, c.pInput);
        EXPECT_EQ(options.m_kitOptions, c.kit);
        EXPECT_EQ(options.m_gameArgs, c.game);
    }
}

TEST(ProgramOptionsTest, RefusesUnknownOptionsAndMissingValues)
{
    // The refusals cover unknown names, also behind the known prefixes "--vi-", "--gx-" and
    // "--host-", an unknown short option, a value missing at the end of the line ("--disc"), an
    // empty value ("--storage=") and a value given to a flag ("--help=1").
    for (Args const& args : {Args{"game", "--bogus"}, Args{"game", "--vi-bogus=1"}, Args{"game", "--gx-bogus=1"},
                             Args{"game", "--host-bogus"}, Args{"game", "-x"}, Args{"game", "--disc"},
                             Args{"game", "--storage="}, Args{"game", "--help=1"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        gcProgramOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, &options, &error));
        EXPECT_FALSE(error.empty());
    }
}

// The host options' values never reach the game's line: "--disc /data/map"
// and the program's folder "out/map" give no key "map".
TEST(ProgramOptionsTest, TheGamesLineHoldsNoHostOptionAndThePathsFileNameOnly)
{
    gcProgramOptions options;
    std::string error;
    ASSERT_TRUE(
        Parse({"out/map/game", "--disc", "/data/map", "--storage=/tmp/map", "/region0=dock"}, &options, &error));
    // These pointers borrow from options.m_gameArgs, which must stay unchanged until JoinArguments
    // has read them.
    std::vector<char const*> argv;
    for (std::string const& arg : options.m_gameArgs)
        argv.push_back(arg.c_str());
    // The lookups below take no line as an argument and work on this global, so it has to be set
    // before them.
    s_sCommandLine = gcGameCore::JoinArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_STREQ(s_sCommandLine, "game /region0=dock");
    cStr value;
    EXPECT_FALSE(cGetCommandLineValue("map", &value));
    EXPECT_FALSE(cGetCommandLineValue("data", &value));
    EXPECT_TRUE(cGetCommandLineValue("region0", &value));
    // The global outlives the test, so it is cleared here to keep this line from reaching later
    // tests in the same process. The checks above are EXPECTs, which do not return early, so this
    // statement is reached even when one of them fails.
    s_sCommandLine = nullptr;
}

TEST(ProgramOptionsTest, HostOptionsSetTheRootsAndMakeTheStorageFolder)
{
    // The disc and storage roots belong to the process, not to the options, so the earlier values
    // are kept for putting back at the end.
    std::string const previousDisc = DVDHostGetRoot();
    std::string const previousStorage = NANDHostGetRoot();
    TempDir temp;
    // Neither "saves" nor "deep" exists yet, so applying the options has to make the parent folder
    // as well.
    std::filesystem::path const storage = temp.Path() / "saves" / "deep";
    gcProgramOptions options;
    options.m_sDisc = temp.Path().string();
    options.m_sStorage = storage.string();
    std::string error;
    ASSERT_TRUE(gcProgram::ApplyHostOptions(options, &error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(storage));
    EXPECT_EQ(std::filesystem::path(NANDHostGetRoot()), storage);
    EXPECT_EQ(std::filesystem::path(DVDHostGetRoot()), temp.Path());

    // The options still name the storage folder, which exists by now, so the disc is the one thing
    // that can fail, and the message must name it.
    options.m_sDisc = (temp.Path() / "missing").string();
    EXPECT_FALSE(gcProgram::ApplyHostOptions(options, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    // With the disc cleared, the refusal that follows can come from the input script alone.
    options.m_sDisc.clear();
    options.m_sInput = (temp.Path() / "no-such-script.txt").string();
    EXPECT_FALSE(gcProgram::ApplyHostOptions(options, &error));

    // A root is put back only where there was one before; an empty string is not passed to the
    // setters.
    if (!previousDisc.empty())
        DVDHostSetRoot(previousDisc.c_str());
    if (!previousStorage.empty())
        NANDHostSetRoot(previousStorage.c_str());
}

// The test framework builds a new fixture object for each test, so tests do not share m_temp or
// the files written under it.
class ProgramTest : public testing::Test {
protected:
    // Starts with a space so that it can be appended straight after another option. The quotes
    // keep a path with spaces in one argument.
    std::string Storage() const { return " --storage='" + (m_temp.Path() / "storage").string() + "'"; }
    TempDir m_temp;
};

// The game loads behind its loading screen once a press ends the safety
// screen, and runs its start map until the frame limit ends the run (the
// sample's run of its script, made once for the build's tests); without its
// file the game fails, named, after a complete start-up and before a normal
// shutdown.
class ProgramStartMapTest : public SampleProgramTest {};

TEST_F(ProgramStartMapTest, RunsTheStartMapOfTheStartUpDiscUntilTheFrameLimit)
{
    SampleProgramRun const run = Shared("first", "input.txt", sample_game::kRunFrames);
    EXPECT_EQ(run.program.nStatus, gcProgramStatus_Complete) << run.program.err;
    EXPECT_EQ(run.program.err.find("failed"), std::string::npos) << run.program.err;

    // The failing run works on a copy, so removing the game's file leaves the disc of the shared
    // run as it was.
    TempDir const temp;
    std::filesystem::path const disc = temp.Path() / "disc";
    std::filesystem::copy(Disc(), disc, std::filesystem::copy_options::recursive);
    std::filesystem::remove(disc / kGameFilePath);
    // No frame limit is given here: the run must end by itself, through the failure.
    ProgramRun const noGame =
        RunProgram(temp,
                   "--host-virtual-time --disc=" + Quoted(disc) + " --storage=" + Quoted(temp.Path() / "storage") +
                       " --input=" + Quoted(Folder() / "input.txt"));
    EXPECT_EQ(noGame.nStatus, gcProgramStatus_GameFailed) << noGame.err;
    EXPECT_NE(noGame.err.find(kGameFilePath), std::string::npos) << noGame.err;
}

// The frame limit presses the power button: the run shuts down as on a host
// quit, status 0, with the WAV file's sizes written; a malformed limit is a
// usage error.
TEST_F(ProgramTest, TheFrameLimitShutsTheRunDownWithTheSoundFileWhole)
{
    std::filesystem::path const disc = m_temp.Path() / "disc";
    ASSERT_TRUE(WriteStartUpDisc(disc));
    std::filesystem::path const wav = m_temp.Path() / "run.wav";
    ProgramRun const run = RunProgram(
        m_temp, "--disc='" + disc.string() + "'" + Storage() + " --vi-frames=4 --ax-wav='" + wav.string() + "'");
    EXPECT_EQ(run.nStatus, gcProgramStatus_Complete) << run.err;
    std::string const bytes = ReadAll(wav);
    // 44 bytes is the length of a plain PCM WAV header: 12 for RIFF, 24 for the format chunk and 8
    // for the head of the data chunk. The check also keeps the reads below, which go up to byte
    // 43, inside the string.
    ASSERT_GE(bytes.size(), 44u);
    // WAV sizes are little-endian. Each byte goes through uint8_t first because char may be
    // signed: 0x80 would otherwise widen to 0xFFFFFF80 and spoil the higher bytes.
    auto le32 = [&](size_t n) {
        return uint32_t(uint8_t(bytes[n])) | uint32_t(uint8_t(bytes[n + 1])) << 8 |
            uint32_t(uint8_t(bytes[n + 2])) << 16 | uint32_t(uint8_t(bytes[n + 3])) << 24;
    };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own tag and size field, and the data size leaves out the whole
    // header. A file of 144 bytes must therefore hold 136 here and 100 at byte 40.
    EXPECT_EQ(le32(4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(le32(40), bytes.size() - 44);
    EXPECT_GT(le32(40), 0u) << "the frames before the press were mixed";

    ProgramRun const bad = RunProgram(m_temp, "--disc='" + disc.string() + "'" + Storage() + " --vi-frames=0");
    EXPECT_EQ(bad.nStatus, gcProgramStatus_Usage) << bad.err;
}

// The deterministic mode gives the same frames and sound on every run (the
// host's speed and the loader's timing change nothing).
TEST_F(ProgramTest, TheDeterministicModeRunsTheSameTwice)
{
    std::filesystem::path const disc = m_temp.Path() / "disc";
    ASSERT_TRUE(WriteStartUpDisc(disc));
    // Each entry gathers one run's sound followed by its six pictures, so a single comparison
    // covers both.
    std::string runs[2];
    for (int i = 0; i < 2; ++i) {
        // The sound and frames go to names of their own for each run, so the second cannot be
        // judged by files of the first. The storage folder is the same for both, so the second run
        // starts with whatever the first left there.
        std::filesystem::path const wav = m_temp.Path() / ("run" + std::to_string(i) + ".wav");
        std::filesystem::path const frames = m_temp.Path() / ("frames" + std::to_string(i));
        ProgramRun const run =
            RunProgram(m_temp,
                       "--disc='" + disc.string() + "'" + Storage() + " --host-virtual-time --vi-frames=6" +
                           " --ax-wav='" + wav.string() + "' --vi-save-frames=1-:'" + frames.string() + "'");
        ASSERT_EQ(run.nStatus, gcProgramStatus_Complete) << run.err;
        runs[i] = ReadAll(wav);
        for (int n = 1; n <= 6; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06d.png", n);
            // A missing picture must stop the test, since two runs that both lack it would still
            // compare equal.
            ASSERT_TRUE(std::filesystem::exists(frames / name)) << name;
            runs[i] += ReadAll(frames / name);
        }
    }
    // Guards the comparison against two results that are equal because they are empty.
    EXPECT_GT(runs[0].size(), 44u);
    // A plain == inside EXPECT_TRUE keeps a failure from printing the binary contents of both
    // runs, as EXPECT_EQ would.
    EXPECT_TRUE(runs[0] == runs[1]) << "the second run differs";
}

TEST_F(ProgramTest, AnEmptyDiscEndsAtTheConfigurationBeforeTheSafetyScreen)
{
    // The folder has to exist: a disc path that leads nowhere is a usage error, as UsageStatuses
    // checks, while an existing folder without files gets as far as start-up.
    std::filesystem::create_directories(m_temp.Path() / "empty");
    ProgramRun const run = RunProgram(m_temp, "--disc='" + (m_temp.Path() / "empty").string() + "'" + Storage());
    EXPECT_EQ(run.nStatus, gcProgramStatus_StartUpFailed);
    EXPECT_NE(run.err.find(kStartUpConfigurationPath), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("holds no disc"), std::string::npos) << run.err;
    // The absence of this text in the error output shows that the run stopped before the safety
    // screen.
    EXPECT_EQ(run.err.find("eSafetyScreen::"), std::string::npos) << run.err;
}

TEST_F(ProgramTest, UsageStatuses)
{
    ProgramRun const help = RunProgram(m_temp, "--help");
    EXPECT_EQ(help.nStatus, gcProgramStatus_Complete);
    // Help that was asked for goes to standard output with status complete and leaves the error
    // output empty. After an unknown option the same text goes to the error output, behind a
    // message naming the option.
    EXPECT_EQ(help.out, gcProgram::Usage());
    EXPECT_TRUE(help.err.empty()) << help.err;

    ProgramRun const unknown = RunProgram(m_temp, "--bogus");
    EXPECT_EQ(unknown.nStatus, gcProgramStatus_Usage);
    EXPECT_NE(unknown.err.find("--bogus"), std::string::npos);
    EXPECT_NE(unknown.err.find(gcProgram::Usage()), std::string::npos);

    // This folder is not created, so the program refuses its options before start-up and names the
    // path.
    ProgramRun const noDisc = RunProgram(m_temp, "--disc='" + (m_temp.Path() / "nowhere").string() + "'");
    EXPECT_EQ(noDisc.nStatus, gcProgramStatus_Usage);
    EXPECT_NE(noDisc.err.find("nowhere"), std::string::npos) << noDisc.err;
}

} // namespace
