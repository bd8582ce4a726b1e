// The lobby's decimal parser: the C library's syntax with a defined 32-bit
// result where the C library's overflows; and the game record's fields at
// their bytes.
#include "net/nwLobbyRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(LobbyRecords, TheParserKeepsTheSyntaxAndSaturates)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        char const* pText;
        int32_t nExpected;
    };
    Case const cases[] = {
        {"12abc", 12},
        {"  \t\n-12", -12},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"-2147483648", kMin},
        {"-2147483649", kMin},
        {"9999999999999999999", kMax},
        {"-9999999999999999999", kMin},
        {"0000000000000000000000042", 42},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pText);
        EXPECT_EQ(nwAtoiSaturated(c.pText), c.nExpected);
    }
    EXPECT_EQ(nwAtoiSaturated(nullptr), 0);
}

TEST(LobbyRecords, TheGameFieldsStandAtTheirBytes)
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
