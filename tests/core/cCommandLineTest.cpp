#include "core/cCommandLine.h"

#include "core/cStr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts a command line in place for one test and takes it away after.
class cCommandLineTest : public testing::Test {
protected:
    void TearDown() override { s_sCommandLine = nullptr; }
};

struct Case {
    char const* sLine;
    char const* sKey;
    bool bFound;
    char const* sValue;
};

TEST_F(cCommandLineTest, FindsKeysAndTheirValues)
{
    Case const cases[] = {
        {"game /MAP Level2 /connect", "map", true, "level2"},
        {"game /MAP Level2 /connect", "connect", true, ""},
        {"game /MAP Level2 /connect", "conn", false, ""},     // followed by a letter
        {"game /MAP Level2 /connect", "game", false, ""},     // no slash before it
        {"game /MAP Level2 /connect", "MAP", true, "level2"}, // the key's case does not matter
        {"/server=Alpha Beta", "server", true, "alpha"},
        {"/map /region1", "map", true, "/region1"}, // the next word, whatever it is
        {"/name \"Two Words\" /x", "name", true, "two words"},
        {"/name \"Two Words", "name", true, "two words"}, // an open quote runs to the end
        {"/name \"\" /x", "name", true, ""},
        {"/map     far", "map", true, "far"}, // further blanks are skipped
        {"/map= x", "map", true, "x"},
        {"/map ", "map", true, ""},
        {"/mapx /map v", "map", true, "v"}, // a match that does not count is skipped
        {"x/map v", "map", true, "v"},      // only the slash before it matters
        {"map", "map", false, ""},          // at the start of the line
        {"/a /b", "", false, ""},           // an empty key is never found
        {"", "map", false, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.sLine) + " | " + c.sKey);
        s_sCommandLine = c.sLine;
        cStr value("stale");
        EXPECT_EQ(cGetCommandLineValue(c.sKey, &value), c.bFound);
        EXPECT_STREQ(value.Get(), c.sValue);
        EXPECT_EQ(cGetCommandLineValue(c.sKey, nullptr), c.bFound);
    }
}

TEST_F(cCommandLineTest, WithoutACommandLineNothingIsFoundAndTheValueIsLeftAlone)
{
    cStr value("stale");
    EXPECT_FALSE(cGetCommandLineValue("map", &value));
    EXPECT_STREQ(value.Get(), "stale");
}

// The search works on 255 characters of the line and of the key: what lies
// beyond them is not seen, and nothing is written outside the working texts.
TEST_F(cCommandLineTest, LongLinesAndKeysAreCutTo255Characters)
{
    std::string const sPadding(240, 'p');
    std::string const sNear = sPadding + " /near " + std::string(40, 'v');
    s_sCommandLine = sNear.c_str();
    cStr value;
    EXPECT_TRUE(cGetCommandLineValue("near", &value));
    EXPECT_EQ(std::string(value.Get()), std::string(255 - 247, 'v'));

    std::string const sFar = sPadding + std::string(20, ' ') + "/far x";
    s_sCommandLine = sFar.c_str();
    EXPECT_FALSE(cGetCommandLineValue("far", &value));
    EXPECT_STREQ(value.Get(), "");

    std::string const sLongKey(300, 'k');
    std::string const sLine = "/" + sLongKey;
    s_sCommandLine = sLine.c_str();
    EXPECT_FALSE(cGetCommandLineValue(sLongKey.c_str(), &value));
}

} // namespace
