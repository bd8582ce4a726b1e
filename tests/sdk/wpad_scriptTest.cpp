/*
 * Checks the reader that turns input script text into a list of records. A good text yields one
 * record per command line, with frame, channel, command and either an integer or float values; a
 * bad line anywhere makes the whole read fail, leaves the list empty and reports the line, counted
 * from 1, with a message. The tests cover the accepted forms, then one broken line at a time, then
 * the limits on line length and record count.
 */
#include "sdk/wpad_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Wraps the reader for tests that look at the records first; success and the line number are
// handed out only when asked for. The line pointer goes on to the reader as it is, null included.
std::vector<WPADScriptRecord> Read(std::string const& text, bool* pOk = nullptr, uint32_t* pLine = nullptr)
{
    std::vector<WPADScriptRecord> records;
    bool const bOk = WPADScriptRead(text.data(), text.size(), &records, pLine);
    if (pOk)
        *pOk = bOk;
    return records;
}

TEST(WPADScriptTest, ReadsEveryCommandWithItsValues)
{
    std::string const text = "# a controller's life\n"
                             "0 0 connect nunchuk\n"
                             "\n"
                             "2 1 hold a+b+home   # trailing comment\n"
                             "2 1 hold 0x0810\n"
                             "3 2 stick -0.5 1\n"
                             "3 3 acc 0 -1 0.25\n"
                             "3 3 nacc 1e-1 -8 8\n"
                             "4 0 pointer 0.5 -0.25\n"
                             "4 0 pointer off\n"
                             "4 0 dist 1.5\n"
                             "5 0 error -2\n"
                             "5 0 busy 1\n"
                             "5 0 battery low\n"
                             "5 0 samples 16\n"
                             "5 0 speaker -3\n"
                             "6 0 connect 251\n"
                             "6 0 hold 1\n"
                             "6 0 hold 12\n"
                             "7 0 disconnect\n";
    bool bOk = false;
    // Starts at a wrong value so that the check for 0 proves the reader writes the line number on
    // success too.
    uint32_t nLine = 99;
    auto const r = Read(text, &bOk, &nLine);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(nLine, 0u);
    // The text has 20 lines; the comment line and the empty one make no record, which leaves 18
    // and shifts the indexes below against the line numbers.
    ASSERT_EQ(r.size(), 18u);
    EXPECT_EQ(r[0].m_command, WPADScriptCommand::Connect);
    EXPECT_EQ(r[0].m_nValue, 1);
    EXPECT_EQ(r[1].m_nFrame, 2u);
    EXPECT_EQ(r[1].m_nChannel, 1);
    // Names joined by + are combined bit by bit: a is 0x0800, b is 0x0400 and home is 0x8000. The
    // comment after them is cut off.
    EXPECT_EQ(r[1].m_nValue, 0x0800 | 0x0400 | 0x8000);
    EXPECT_EQ(r[2].m_nValue, 0x0810);
    EXPECT_EQ(r[3].m_command, WPADScriptCommand::Stick);
    EXPECT_FLOAT_EQ(r[3].m_fValue[0], -0.5f);
    EXPECT_FLOAT_EQ(r[3].m_fValue[1], 1.0f);
    EXPECT_FLOAT_EQ(r[4].m_fValue[2], 0.25f);
    EXPECT_EQ(r[5].m_command, WPADScriptCommand::NunchukAcc);
    // Exponent notation is accepted: 1e-1 reads as 0.1.
    EXPECT_FLOAT_EQ(r[5].m_fValue[0], 0.1f);
    EXPECT_EQ(r[6].m_command, WPADScriptCommand::Pointer);
    EXPECT_EQ(r[7].m_command, WPADScriptCommand::PointerOff);
    EXPECT_EQ(r[8].m_command, WPADScriptCommand::Distance);
    EXPECT_EQ(r[9].m_nValue, -2);
    EXPECT_EQ(r[10].m_nValue, 1);
    EXPECT_EQ(r[11].m_nValue, 1);
    EXPECT_EQ(r[12].m_nValue, 16);
    EXPECT_EQ(r[13].m_nValue, -3);
    EXPECT_EQ(r[14].m_nValue, 251);
    // A lone 1 is the button, a longer number the bits.
    EXPECT_EQ(r[15].m_nValue, 0x0200);
    EXPECT_EQ(r[16].m_nValue, 12);
    EXPECT_EQ(r[17].m_command, WPADScriptCommand::Disconnect);
}

TEST(WPADScriptTest, ABadRecordFailsTheWholeTextAtItsLine)
{
    // The line, what is wrong with it, and the start of what the reader
    // says is wrong (for the person who wrote the script).
    struct Case {
        char const* m_pLine;
        char const* m_pWhy;
        char const* m_pSaid;
    };
    // Each line breaks one rule. "0 0 connect core" would be fine alone and fails only because the
    // record before it is at frame 1. 2147483648 is one above the highest frame. The last case has
    // eight words, and the word limit is reported rather than the rule for acc.
    Case const cases[] = {
        {"1 0 stick nan 0", "NaN", "stick takes x y, each -1 to 1"},
        {"1 0 stick inf 0", "infinity", "stick takes"},
        {"1 0 stick 1.5 0", "out of range", "stick takes"},
        {"1 0 acc 0 0 8.01", "acceleration out of range", "acc takes x y z, each -8 to 8"},
        {"1 0 dist -0.1", "negative distance", "dist takes metres, 0 to 10"},
        {"1 4 connect core", "channel 4", "the channel is not 0 to 3"},
        {"1 -1 connect core", "negative channel", "the channel is not 0 to 3"},
        {"1 0 connect 256", "device type", "connect takes core, nunchuk, classic or a device type 0 to 255"},
        {"1 0 connect", "missing value", "connect takes"},
        {"1 0 disconnect now", "extra value", "disconnect takes no value"},
        {"1 0 stick 0", "one value of two", "stick takes"},
        {"1 0 hold a+", "trailing plus", "hold takes button names joined by +"},
        {"1 0 hold 0x10000", "more than 16 bits", "hold takes"},
        {"1 0 hold q", "unknown button", "hold takes"},
        {"1 0 error 1", "positive error", "error takes -4 to 0"},
        {"1 0 samples 17", "too many samples", "samples takes 1 to 16"},
        {"1 0 samples 0", "no samples", "samples takes 1 to 16"},
        {"1 0 battery half", "battery word", "battery takes low or ok"},
        {"1 0 jump", "unknown command", "the command is none of connect, disconnect, hold"},
        {"0 0 connect core", "frame lower than before", "the frame comes before the previous record's"},
        {"2147483648 0 connect core", "frame too large", "the frame is not a whole number from 0 to 2147483647"},
        {"1 0", "no command", "a record is <frame> <channel> <command> [values]"},
        {"1 0 stick 0x1 0", "hex float", "stick takes"},
        {"1 0 stick +1 0", "plus sign", "stick takes"},
        {"1 0 acc 0 0 0 0 0", "too many tokens", "a record has at most six words"},
    };
    for (Case const& c : cases) {
        std::string const text = std::string("1 0 connect core\n") + c.m_pLine + "\n2 0 disconnect\n";
        std::vector<WPADScriptRecord> r;
        uint32_t nLine = 0;
        char const* pSaid = nullptr;
        EXPECT_FALSE(WPADScriptRead(text.data(), text.size(), &r, &nLine, &pSaid)) << c.m_pWhy;
        EXPECT_TRUE(r.empty()) << c.m_pWhy;
        EXPECT_EQ(nLine, 2u) << c.m_pWhy;
        // Has to stop the test here, since building a std::string from a null pointer below is
        // undefined.
        ASSERT_NE(pSaid, nullptr) << c.m_pWhy;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: 0 means the message begins with the expected words.
        EXPECT_EQ(std::string(pSaid).rfind(c.m_pSaid, 0), 0u) << c.m_pWhy << ": " << pSaid;
    }
}

TEST(WPADScriptTest, BoundsLinesAndRecords)
{
    // The eleven characters of the command plus a full line of spaces make the string long enough
    // for both cuts below.
    std::string longLine = "0 0 hold a " + std::string(WPAD_SCRIPT_MAX_LINE, ' ');
    bool bOk = true;
    Read(longLine.substr(0, WPAD_SCRIPT_MAX_LINE), &bOk);
    EXPECT_TRUE(bOk);
    // One character more fails the read, although it is only a trailing space.
    Read(longLine.substr(0, WPAD_SCRIPT_MAX_LINE + 1), &bOk);
    EXPECT_FALSE(bOk);

    std::string many;
    // Records may share a frame; only going back to a lower one is refused.
    for (size_t i = 0; i < WPAD_SCRIPT_MAX_RECORDS; ++i)
        many += "0 0 busy 0\n";
    EXPECT_EQ(Read(many, &bOk).size(), WPAD_SCRIPT_MAX_RECORDS);
    EXPECT_TRUE(bOk);
    uint32_t nLine = 0;
    Read(many + "0 0 busy 1\n", &bOk, &nLine);
    EXPECT_FALSE(bOk);
    // Each record fills one line here, so the first one over the limit is on line
    // WPAD_SCRIPT_MAX_RECORDS + 1.
    EXPECT_EQ(nLine, WPAD_SCRIPT_MAX_RECORDS + 1);

    // A zero byte inside a line is damage, not an end.
    Read(std::string("0 0 hold a\0b\n", 13), &bOk);
    // The explicit length 13 keeps the zero byte and what follows it in the string; without it the
    // text would end after "hold a", which is a valid record.
    EXPECT_FALSE(bOk);
}

} // namespace
