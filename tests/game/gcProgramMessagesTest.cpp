// What the program says to the person running it: a line on stderr for each
// thing that went wrong (an option, the disc, the storage, a save, a file
// the game asks for, the input script), naming it and what to do, and the
// run's summary at its end. The program runs as a child process on a disc
// made here.
#include "game/gcProgram.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/game/GameFile.h"
#include "tests/fixtures/game/ProgramRun.h"
#include "sample/SampleGame.h"
#include "sample/SampleSave.h"
#include "sample/StartUpDisc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The storage's home directory of the title, below the storage folder.
constexpr char kHomeDir[] = "title/00010000/00000001/data";

// How often text occurs in err.
size_t Count(std::string const& err, std::string const& text)
{
    size_t n = 0;
    for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1))
        ++n;
    return n;
}

class ProgramMessagesTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDisc = new TempDir;
        ASSERT_TRUE(WriteStartUpDisc(Disc()));
    }
    static void TearDownTestSuite()
    {
        delete s_pDisc;
        s_pDisc = nullptr;
    }
    static fs::path Disc() { return s_pDisc->Path() / "disc"; }

    // A copy of the disc that a test may damage.
    fs::path CopyOfDisc()
    {
        fs::path const copy = m_temp.Path() / "disc";
        fs::copy(Disc(), copy, fs::copy_options::recursive);
        return copy;
    }
    fs::path Write(char const* pName, std::string const& text)
    {
        fs::path const path = m_temp.Path() / pName;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string Storage() const { return "--storage='" + (m_temp.Path() / "storage").string() + "'"; }
    // A deterministic run of the disc with the script for at most nFrames.
    ProgramRun Run(fs::path const& disc, std::string const& script, int nFrames, std::string const& more = "")
    {
        fs::path const input = Write("input.txt", script);
        return RunProgram(m_temp,
                          "--host-virtual-time --disc='" + disc.string() + "' " + Storage() + " --input='" +
                              input.string() + "' --vi-frames=" + std::to_string(nFrames) + " " + more);
    }

    TempDir m_temp;
    static TempDir* s_pDisc;
};

TempDir* ProgramMessagesTest::s_pDisc = nullptr;

// The safety screen ended, "Play" pressed: the map runs from about frame 100.
constexpr char kToTheMap[] = "0 0 connect core\n50 0 hold a\n52 0 hold none\n90 0 hold a\n92 0 hold none\n";
// The safety screen ended, focus moved to "Load" and pressed.
constexpr char kToLoad[] = "0 0 connect core\n50 0 hold a\n52 0 hold none\n"
                           "80 0 hold down\n82 0 hold none\n90 0 hold a\n92 0 hold none\n";

// Each option the program or the host kit cannot apply is named with its
// value and what is wrong with it; the run ends with status 2 before the
// game starts.
TEST_F(ProgramMessagesTest, EachBadOptionIsNamedWithWhatIsWrong)
{
    fs::path const script = Write("bad-script.txt", "0 0 connect core\n# a comment\n10 0 stick 2 0\n");
    std::string const missing = (m_temp.Path() / "no-such-folder").string();
    struct Case {
        std::string arguments;
        std::string message;
    } const kCases[] = {
        {"--gx-threads=0", "--gx-threads=0: the threads that draw are 1 to 64"},
        {"--gx-threads=65", "--gx-threads=65: the threads that draw are 1 to 64"},
        {"--gx-threads 0", "--gx-threads=0: the threads that draw are 1 to 64"},
        {"--vi-frames=0", "--vi-frames=0: the frame limit is a whole number of frames from 1"},
        {"--vi-save-frames=5-2:f", "--vi-save-frames=5-2:f: the last frame comes before the first"},
        {"--vi-save-frames=1-", "--vi-save-frames=1-: the folder is missing"},
        {"--vi-save-frames=x:f", "--vi-save-frames=x:f: the frames are FIRST-LAST, FIRST- or N, counted from 1"},
        {"--sc-language=klingon", "--sc-language=klingon: the language is one of japanese, english, german, french"},
        {"--sc-aspect=5:4", "--sc-aspect=5:4: the aspect is one of 4:3, 16:9, or its number 0 to 1"},
        {"--ax-wav=" + missing + "/run.wav",
         "--ax-wav=" + missing + "/run.wav: cannot write the sound file there (No such file or directory)"},
        {"--vi-window=1", "--vi-window=1: --vi-window takes no value"},
        {"--bogus", "--bogus: no such option"},
        {"--disc", "--disc needs a value: --disc=VALUE"},
        {"--disc='" + missing + "'", "--disc=" + missing + ": no such folder"},
        {"--input='" + missing + "'", "--input=" + missing + ": the file cannot be read"},
        {"--input='" + script.string() + "'", "--input=" + script.string() + " line 3: stick takes x y, each -1 to 1"},
        {"--input=a.txt --record-input=b.txt",
         "--record-input records the window's input, which --input replaces: give one of the two"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun const run = RunProgram(m_temp, "--disc='" + Disc().string() + "' " + Storage() + " " + c.arguments);
        EXPECT_EQ(run.nStatus, gcProgramStatus_Usage) << run.err;
        EXPECT_NE(run.err.find("game: " + c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("could not be applied"), std::string::npos) << run.err;
    }
}

// A folder without the configuration file is no disc: the program says so
// and how to name the disc, before anything starts.
TEST_F(ProgramMessagesTest, AFolderWithoutTheConfigurationFileIsNoDisc)
{
    fs::create_directories(m_temp.Path() / "here");
    std::string const command = "cd '" + (m_temp.Path() / "here").string() + "' && '" + ENGINE_GAME_PROGRAM + "' " +
        Storage() + " 2> '" + (m_temp.Path() / "err.txt").string() + "'";
    int const nResult = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(nResult));
    EXPECT_EQ(WEXITSTATUS(nResult), gcProgramStatus_StartUpFailed);
    std::string const err = ReadAll(m_temp.Path() / "err.txt");
    EXPECT_NE(err.find("the current folder (" + fs::canonical(m_temp.Path() / "here").string() + ") holds no disc"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(kStartUpConfigurationPath), std::string::npos) << err;
    EXPECT_NE(err.find("pass the disc's folder with --disc=DIR"), std::string::npos) << err;

    ProgramRun const named = RunProgram(m_temp, "--disc='" + (m_temp.Path() / "here").string() + "' " + Storage());
    EXPECT_EQ(named.nStatus, gcProgramStatus_StartUpFailed);
    EXPECT_NE(named.err.find("--disc=" + (m_temp.Path() / "here").string() + " holds no disc"), std::string::npos)
        << named.err;
}

// A service that does not start is named with what it is, which file or
// folder, and what to do.
TEST_F(ProgramMessagesTest, AStartUpFailureSaysWhatFailedAndWhere)
{
    // A configuration file that is there but damaged.
    fs::path const disc = CopyOfDisc();
    fs::resize_file(disc / kStartUpConfigurationPath, 10);
    ProgramRun const damaged = Run(disc, "", 4);
    EXPECT_EQ(damaged.nStatus, gcProgramStatus_StartUpFailed);
    EXPECT_NE(damaged.err.find("start-up failed (gcConfiguration::Initialize): the configuration file"),
              std::string::npos)
        << damaged.err;
    EXPECT_NE(damaged.err.find("is damaged or of another version"), std::string::npos) << damaged.err;

    // A storage folder where the title's home directory cannot be made: a
    // file stands where its first folder would.
    fs::create_directories(m_temp.Path() / "storage");
    std::ofstream(m_temp.Path() / "storage" / "title") << "in the way";
    ProgramRun const storage = Run(Disc(), kToTheMap, 120);
    EXPECT_EQ(storage.nStatus, gcProgramStatus_StartUpFailed);
    EXPECT_NE(storage.err.find("cannot make the title's home directory"), std::string::npos) << storage.err;
    EXPECT_NE(storage.err.find((m_temp.Path() / "storage").string()), std::string::npos) << storage.err;
    EXPECT_NE(storage.err.find("start-up failed (eMemCard::Initialize): the save storage in"), std::string::npos)
        << storage.err;
}

// The game's file missing and the game's file damaged read differently.
TEST_F(ProgramMessagesTest, AMissingGameFileIsToldFromADamagedOne)
{
    fs::path const disc = CopyOfDisc();
    fs::resize_file(disc / kGameFilePath, 64);
    ProgramRun const damaged = Run(disc, kToTheMap, 200);
    EXPECT_EQ(damaged.nStatus, gcProgramStatus_GameFailed);
    EXPECT_NE(damaged.err.find(std::string("its file /") + kGameFilePath + " on the disc is damaged"),
              std::string::npos)
        << damaged.err;

    fs::remove(disc / kGameFilePath);
    ProgramRun const missing = Run(disc, kToTheMap, 200);
    EXPECT_EQ(missing.nStatus, gcProgramStatus_GameFailed);
    EXPECT_NE(missing.err.find(std::string("the disc holds no game file /") + kGameFilePath), std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.err.find("damaged"), std::string::npos) << missing.err;
}

// Each file the game asks for and the disc lacks is named once, however
// often it is asked for; the run goes on.
TEST_F(ProgramMessagesTest, EachMissingDataFileIsNamedOnce)
{
    fs::path const disc = CopyOfDisc();
    std::vector<std::string> gone = {sample_game::kWarningExtPath};
    for (char const* pFolder : {"Fonts", "Sounds"})
        for (fs::directory_entry const& entry : fs::directory_iterator(disc / pFolder))
            gone.push_back(std::string(pFolder) + "/" + entry.path().filename().string());
    for (std::string const& path : gone)
        fs::remove(disc / path);
    ProgramRun const run = Run(disc, kToTheMap, 140);
    EXPECT_EQ(run.nStatus, gcProgramStatus_Complete) << run.err;
    for (std::string const& path : gone) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Count(run.err, path + ", which the game asks for"), 1u) << run.err;
    }
    EXPECT_EQ(Count(run.err, "which the game asks for"), gone.size()) << "the disc's other files are there";
}

// A save the storage refuses names its file and the cause, as the storage
// reports it to the game; so does a load of a save that is missing or
// damaged.
TEST_F(ProgramMessagesTest, AFailedSaveOrLoadNamesTheFileAndTheCause)
{
    // The home directory's 2,048 blocks taken by one sparse file.
    fs::path const home = m_temp.Path() / "storage" / kHomeDir;
    fs::create_directories(home);
    std::ofstream(home / "filler.bin").close();
    fs::resize_file(home / "filler.bin", uint64_t{2048} * 16384);
    std::string const pause =
        std::string(kToTheMap) + "130 0 hold plus\n131 0 hold none\n136 0 hold a\n137 0 hold none\n";
    std::string const file = std::string(sample_game::kSaveProfile) + "/" + sample_game::kSaveFileName;
    ProgramRun const full = Run(Disc(), pause, 200);
    EXPECT_EQ(full.nStatus, gcProgramStatus_Complete) << full.err;
    EXPECT_NE(full.err.find("game: cannot save /" + std::string(kHomeDir) + "/" + file), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("the storage has not enough free space"), std::string::npos) << full.err;
    fs::remove(home / "filler.bin");

    ProgramRun const noSave = Run(Disc(), kToLoad, 120);
    EXPECT_EQ(noSave.nStatus, gcProgramStatus_Complete) << noSave.err;
    EXPECT_NE(noSave.err.find("game: cannot load /" + std::string(kHomeDir) + "/" + file), std::string::npos)
        << noSave.err;
    EXPECT_NE(noSave.err.find("there is no such file"), std::string::npos) << noSave.err;

    fs::create_directories(home / sample_game::kSaveProfile);
    std::ofstream(home / file, std::ios::binary) << std::string(100, 'x');
    ProgramRun const damaged = Run(Disc(), kToLoad, 120);
    EXPECT_EQ(damaged.nStatus, gcProgramStatus_Complete) << damaged.err;
    EXPECT_NE(damaged.err.find("game: cannot load /" + std::string(kHomeDir) + "/" + file), std::string::npos)
        << damaged.err;
    EXPECT_NE(damaged.err.find("the file is damaged"), std::string::npos) << damaged.err;
}

// The summary's frame count is the run's: the frames saved, however the run
// ended (the frame limit, or the game failing after the safety screen).
TEST_F(ProgramMessagesTest, TheSummaryCountsTheFramesTheRunShowed)
{
    std::regex const summary(
        R"(game: the run: (\d+) frames shown in [0-9.]+ s, [0-9.]+ frames a second, the longest [0-9.]+ ms, )"
        R"((\d+) missed their retrace \(virtual time)");
    fs::path const noGame = CopyOfDisc();
    fs::remove(noGame / kGameFilePath);
    struct Case {
        fs::path disc;
        int nLimit;
        int nStatus;
    } const kCases[] = {{Disc(), 12, gcProgramStatus_Complete}, {noGame, 400, gcProgramStatus_GameFailed}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.disc.string());
        fs::path const frames = m_temp.Path() / ("frames" + std::to_string(c.nLimit));
        ProgramRun const run = Run(c.disc, kToTheMap, c.nLimit, "--vi-save-frames=1-:'" + frames.string() + "'");
        EXPECT_EQ(run.nStatus, c.nStatus) << run.err;
        size_t nSaved = 0;
        for (fs::directory_entry const& entry : fs::directory_iterator(frames))
            nSaved += entry.path().extension() == ".png";
        std::smatch match;
        ASSERT_TRUE(std::regex_search(run.err, match, summary)) << run.err;
        EXPECT_EQ(std::stoul(match[1].str()), nSaved);
        EXPECT_EQ(match[2].str(), "0") << "a virtual retrace is never missed";
        EXPECT_EQ(Count(run.err, "game: the run: "), 1u) << "one summary";
        if (c.nStatus == gcProgramStatus_Complete)
            EXPECT_EQ(nSaved, size_t(c.nLimit));
        else
            EXPECT_LT(nSaved, size_t(c.nLimit));
    }
}

} // namespace
