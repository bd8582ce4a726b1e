/*
 * Checks how the console settings are loaded from a file, the environment and the command line,
 * and how they are set directly. The settings are state of the whole process, so the fixture
 * resets them and clears the variables around each test. Load passes arguments as a program would
 * receive them, and Current gathers the four values into one Settings for comparison. Where
 * sources disagree, the command line beats the environment, which beats the file.
 */
#include "sdk/sc.h"

#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

char const* const kEnvNames[] = {"ENGINE_SC_FILE", "ENGINE_SC_LANGUAGE", "ENGINE_SC_ASPECT", "ENGINE_SC_PROGRESSIVE",
                                 "ENGINE_SC_SOUND"};

// The order is language, aspect, progressive, sound, so the default {1, 0, 0, 1} reads English,
// 4:3, off, stereo.
struct Settings {
    uint8_t nLanguage, nAspect, nProgressive, nSound;
    bool operator==(Settings const&) const = default;
};

Settings Current() { return {SCGetLanguage(), SCGetAspectRatio(), SCGetProgressiveMode(), SCGetSoundMode()}; }

// Lets a failed EXPECT_EQ print the values; without the casts a uint8_t would print as a
// character.
std::ostream& operator<<(std::ostream& os, Settings const& s)
{
    return os << int(s.nLanguage) << "/" << int(s.nAspect) << "/" << int(s.nProgressive) << "/" << int(s.nSound);
}

bool Load(std::vector<char const*> args)
{
    // Takes the place of argv[0], so the arguments under test start at index 1.
    args.insert(args.begin(), "program");
    return SCHostLoad(static_cast<int>(args.size()), args.data());
}

// Each test starts from the defaults and a clean environment.
class SCTest : public testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    // Runs before a test because the shell may have set these variables, and after it so that
    // later tests do not inherit them.
    static void Clean()
    {
        SCHostReset();
        for (char const* pName : kEnvNames)
            unsetenv(pName);
    }

    std::string WriteSettingsFile(char const* pText)
    {
        std::string path = (m_dir.Path() / "settings.txt").string();
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test loads it.
        std::ofstream(path) << pText;
        return path;
    }

    TempDir m_dir;
};

TEST_F(SCTest, DefaultsAreEnglish4x3InterlacedStereo)
{
    EXPECT_EQ(Current(),
              (Settings{SC_LANG_ENGLISH, SC_ASPECT_RATIO_4x3, SC_PROGRESSIVE_MODE_OFF, SC_SOUND_MODE_STEREO}));
    // With no source named, loading succeeds and changes nothing. The plain numbers below also pin
    // the values of the constants.
    EXPECT_TRUE(Load({}));
    EXPECT_EQ(Current(), (Settings{1, 0, 0, 1}));
}

TEST_F(SCTest, CommandLineValuesByNameOrNumber)
{
    // Names match in any case, and numbers are accepted up to each setting's highest value. A bad
    // value, an unknown --sc- name or a missing '=' makes the load return false, but does not stop
    // it: after "klingon" is refused, --sc-aspect=1 still counts, giving {1, 1, 0, 1}.
    struct Case {
        std::vector<char const*> args;
        Settings expected;
        bool bOk;
    } const cases[] = {
        {{"--sc-language=french"}, {SC_LANG_FRENCH, 0, 0, 1}, true},
        {{"--sc-language=Traditional-Chinese"}, {SC_LANG_TRAD_CHINESE, 0, 0, 1}, true},
        {{"--sc-language=9"}, {SC_LANG_KOREAN, 0, 0, 1}, true},
        {{"--sc-aspect=16:9", "--sc-progressive=on", "--sc-sound=MONO"}, {1, 1, 1, 0}, true},
        {{"--sc-sound=2"}, {1, 0, 0, SC_SOUND_MODE_SURROUND}, true},
        {{"/map", "level1", "--other"}, {1, 0, 0, 1}, true}, // not settings: left alone
        {{"--sc-language=klingon", "--sc-aspect=1"}, {1, 1, 0, 1}, false},
        {{"--sc-language=10"}, {1, 0, 0, 1}, false},
        {{"--sc-language="}, {1, 0, 0, 1}, false},
        {{"--sc-colour=red"}, {1, 0, 0, 1}, false},
        {{"--sc-sound"}, {1, 0, 0, 1}, false},
    };
    for (Case const& c : cases) {
        // Without this, a row could pass or fail on values left by the row before.
        SCHostReset();
        EXPECT_EQ(Load(c.args), c.bOk) << c.args[0];
        EXPECT_EQ(Current(), c.expected) << c.args[0];
    }
}

TEST_F(SCTest, FileThenEnvironmentThenCommandLine)
{
    // The text covers a comment line, a trailing comment, an indented line, an empty line, and '='
    // with and without spaces.
    std::string path = WriteSettingsFile("# console settings\n"
                                         "language = german\n"
                                         "  aspect=16:9   # wide\n"
                                         "\n"
                                         "progressive = on\n"
                                         "sound = mono\n");
    setenv("ENGINE_SC_FILE", path.c_str(), 1);
    EXPECT_TRUE(Load({}));
    EXPECT_EQ(Current(), (Settings{SC_LANG_GERMAN, 1, 1, 0}));

    setenv("ENGINE_SC_LANGUAGE", "dutch", 1);
    setenv("ENGINE_SC_SOUND", "surround", 1);
    // Sound is set in all three places: mono in the file, surround in the environment, stereo
    // here, and stereo wins. Language comes from the environment over the file's german; aspect
    // and progressive still come from the file.
    EXPECT_TRUE(Load({"--sc-sound=stereo"}));
    EXPECT_EQ(Current(), (Settings{SC_LANG_DUTCH, 1, 1, SC_SOUND_MODE_STEREO}));

    // The command line's file replaces the environment's.
    std::string other = (m_dir.Path() / "other.txt").string();
    std::ofstream(other) << "aspect = 4:3\n";
    // ENGINE_SC_FILE stays set. Had its file been read as well, language, progressive and sound
    // would come out as german, on and mono instead of the defaults.
    unsetenv("ENGINE_SC_LANGUAGE");
    unsetenv("ENGINE_SC_SOUND");
    SCHostReset();
    std::string arg = "--sc-file=" + other;
    EXPECT_TRUE(Load({arg.c_str()}));
    EXPECT_EQ(Current(), (Settings{1, 0, 0, 1}));
}

TEST_F(SCTest, BadSourcesReportFailureAndKeepWhatTheyUnderstood)
{
    // The first line is kept although the two after it fail, and the unknown "loud" leaves sound
    // at stereo.
    std::string path = WriteSettingsFile("language = italian\nthis line has no equals sign\nsound = loud\n");
    EXPECT_FALSE(SCHostLoadFile(path.c_str()));
    EXPECT_EQ(Current(), (Settings{SC_LANG_ITALIAN, 0, 0, 1}));

    EXPECT_FALSE(SCHostLoadFile((m_dir.Path() / "missing.txt").c_str()));
    EXPECT_FALSE(SCHostLoadFile(nullptr));
    std::string arg = "--sc-file=" + (m_dir.Path() / "missing.txt").string();
    // A missing file fails the whole load when an argument names it, just as it does when loaded
    // directly.
    EXPECT_FALSE(Load({arg.c_str()}));

    setenv("ENGINE_SC_ASPECT", "wide", 1);
    EXPECT_FALSE(Load({}));
    EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);
}

TEST_F(SCTest, TestFaceSetsValuesWithinTheirRanges)
{
    EXPECT_TRUE(SCHostSetLanguage(SC_LANG_JAPANESE));
    EXPECT_TRUE(SCHostSetAspectRatio(SC_ASPECT_RATIO_16x9));
    EXPECT_TRUE(SCHostSetProgressiveMode(SC_PROGRESSIVE_MODE_ON));
    EXPECT_TRUE(SCHostSetSoundMode(SC_SOUND_MODE_SURROUND));
    EXPECT_EQ(Current(), (Settings{0, 1, 1, 2}));
    // Each value is one past the highest allowed (9, 1, 1 and 2); a refused call leaves the
    // earlier setting in place.
    EXPECT_FALSE(SCHostSetLanguage(10));
    EXPECT_FALSE(SCHostSetAspectRatio(2));
    EXPECT_FALSE(SCHostSetProgressiveMode(2));
    EXPECT_FALSE(SCHostSetSoundMode(3));
    EXPECT_EQ(Current(), (Settings{0, 1, 1, 2}));
    SCHostReset();
    EXPECT_EQ(Current(), (Settings{1, 0, 0, 1}));
}

} // namespace
