// The lobby records' readers: atoi's syntax with a defined result past 32
// bits, texts read within their room whether terminated or not, and the
// scoreboard's counts held to what its record holds; and the game record's
// fields at their bytes.
#include "net/nwLobbyRecords.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

TEST(LobbyRecordsTest, AtoiSyntaxSaturatingAt32Bits)
{
    struct Case {
        char const* pText;
        int32_t nExpected;
    };
    Case const kCases[] = {
        {"12abc", 12},
        {" \t\n-7x", -7},
        {"+5", 5},
        {"- 5", 0},
        {"abc", 0},
        {"", 0},
        {nullptr, 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"9999999999999999999", INT_MAX},
        {"-9999999999999999999", INT_MIN},
        {"000000000000000000000000042", 42},
    };
    for (Case const& c : kCases)
        EXPECT_EQ(nwAtoiSaturated(c.pText), c.nExpected) << (c.pText ? c.pText : "(null)");
}

TEST(LobbyRecordsTest, TextsStayWithinTheirRoom)
{
    nwLobbyFriendRecord record;
    std::memset(record.m_bytes, 'x', sizeof record.m_bytes);
    // Unterminated: the whole room and nothing of the flag word after it.
    EXPECT_EQ(record.GetText(4, 20), std::string(20, 'x'));
    record.m_bytes[9] = 0;
    EXPECT_EQ(record.GetText(4, 20), "xxxxx");
    // A stored text is cut to leave its terminator inside the room.
    record.SetText(32, 8, "abcdefghijk");
    EXPECT_EQ(record.GetText(32, 8), "abcdefg");
    EXPECT_EQ(record.m_bytes[39], 0);
    EXPECT_EQ(record.m_bytes[40], 'x');
}

TEST(LobbyRecordsTest, ScoreboardCountsAreHeldToTheRecord)
{
    auto* const pBoard = new nwLobbyScoreboardRecord();
    struct Case {
        int32_t nStored;
        int nColumns;
        int nRows;
    };
    for (Case const c : {Case{-1, 0, 0}, Case{0, 0, 0}, Case{64, 64, 64}, Case{65, 64, 65}, Case{99, 64, 99},
                         Case{100, 64, 99}, Case{INT_MAX, 64, 99}}) {
        int32_t const n = c.nStored;
        std::memcpy(pBoard->m_bytes + 4, &n, 4);
        std::memcpy(pBoard->m_bytes + 52748, &n, 4);
        EXPECT_EQ(pBoard->GetNumColumns(), c.nColumns) << n;
        EXPECT_EQ(pBoard->GetNumRows(), c.nRows) << n;
    }
    EXPECT_EQ(pBoard->GetRowOffset(98, 296), nwLobbyScoreboardRecord::s_nSize - 288);
    delete pBoard;
}

TEST(LobbyRecordsTest, TheGameFieldsStandAtTheirBytes)
{
    nwLobbyGame game;
    game.SetInt(nwLobbyGame::s_nValueA, 0x01020304);
    game.SetTruth(nwLobbyGame::s_nChanged, true);
    nwAddress address;
    address.m_nWords[0] = 0x7F000001u;
    address.m_nWords[4] = 9;
    game.SetHostAddress(address);
    int32_t nHostOrder = 0x01020304;
    EXPECT_EQ(std::memcmp(game.m_bytes + 116, &nHostOrder, 4), 0);
    EXPECT_EQ(game.m_bytes[130], 1);
    EXPECT_EQ(game.GetHostAddress(), address);
    uint32_t nWord = 0;
    std::memcpy(&nWord, game.m_bytes + 84, 4);
    EXPECT_EQ(nWord, 0x7F000001u);
    EXPECT_EQ(game.GetInt(nwLobbyGame::s_nNumber2), 0) << "the address ends before byte 108";
}
