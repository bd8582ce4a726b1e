// The sample's disc writer as a person runs it (tools/build-and-run): its
// usage, its refusals and the disc and input script it writes.
#include "sample/SampleGame.h"
#include "sample/StartUpDisc.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/game/GameFile.h"
#include "tests/fixtures/game/ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#ifndef ENGINE_SAMPLE_DISC_PROGRAM
#error "ENGINE_SAMPLE_DISC_PROGRAM names the sample's disc writer (tests/CMakeLists.txt)"
#endif

namespace {

std::string Quoted(std::filesystem::path const& path) { return "'" + path.string() + "'"; }

class SampleDiscTest : public testing::Test {
protected:
    ProgramRun Run(std::string const& arguments) { return RunProgram(m_temp, arguments, ENGINE_SAMPLE_DISC_PROGRAM); }

    TempDir m_temp;
};

TEST_F(SampleDiscTest, HelpPrintsTheUsageAndWritesNothing)
{
    for (char const* pOption : {"--help", "-h"}) {
        SCOPED_TRACE(pOption);
        ProgramRun const run = Run(std::string(pOption) + " " + Quoted(m_temp.Path() / "disc"));
        EXPECT_EQ(run.nStatus, 0);
        EXPECT_EQ(run.out.rfind("usage: ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("--vi-frames=" + std::to_string(sample_game::kRunFrames)), std::string::npos);
        EXPECT_TRUE(run.err.empty()) << run.err;
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path() / "disc"));
    }
}

// An unknown option, no folder or one argument too many: status 2, the
// fault named on stderr, nothing on stdout and nothing written.
TEST_F(SampleDiscTest, ABadCommandLineIsAUsageError)
{
    std::string const disc = Quoted(m_temp.Path() / "disc");
    struct Case {
        std::string arguments;
        char const* pNamed;
    } const cases[] = {
        {"--bogus " + disc, "--bogus"},
        {"", "folder"},
        {disc + " a.txt b.txt", "folder"},
        {disc + " -x", "-x"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun const run = Run(c.arguments);
        EXPECT_EQ(run.nStatus, 2);
        EXPECT_NE(run.err.find(c.pNamed), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path() / "disc"));
    }
}

TEST_F(SampleDiscTest, ItWritesTheDiscAndTheRunsInputScript)
{
    std::filesystem::path const disc = m_temp.Path() / "disc", script = m_temp.Path() / "input.txt";
    ProgramRun const run = Run(Quoted(disc) + " " + Quoted(script));
    ASSERT_EQ(run.nStatus, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(disc / kStartUpConfigurationPath));
    EXPECT_TRUE(std::filesystem::is_regular_file(disc / kGameFilePath));
    EXPECT_TRUE(std::filesystem::is_regular_file(disc / sample_game::kWarningPath));
    EXPECT_EQ(ReadAll(script), sample_game::kInputScript);
}

// A folder that cannot be made (below a plain file) or a script that
// cannot be written: status 1, the path named.
TEST_F(SampleDiscTest, AnUnwritablePlaceIsNamed)
{
    std::filesystem::path const file = m_temp.Path() / "file";
    std::ofstream(file) << "not a folder";
    ProgramRun const disc = Run(Quoted(file / "disc"));
    EXPECT_EQ(disc.nStatus, 1);
    EXPECT_NE(disc.err.find((file / "disc").string()), std::string::npos) << disc.err;

    ProgramRun const script = Run(Quoted(m_temp.Path() / "disc") + " " + Quoted(file / "input.txt"));
    EXPECT_EQ(script.nStatus, 1);
    EXPECT_NE(script.err.find((file / "input.txt").string()), std::string::npos) << script.err;
}

} // namespace
