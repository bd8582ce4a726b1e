// The lobby and network-configuration texts: their stored forms through the
// family checks, nothing written without a lobby, what each reads of the
// double's records (within each text's room), the two settable texts, and
// the strict reading of a board text.
#include "values/gcLobbyAccountStrings.h"

#include "net/nwNetwork.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/net/LobbyRecordsDouble.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the plain cBase& that the family check hands to its setup functions into the concrete
// class. The cast is unchecked, so the type named must be the class on the same row of the table.
template <class V>
V& As(cBase& value)
{
    return static_cast<V&>(value);
}

// Makes a writable text value holding pText, under the given owner. The caller decides what
// becomes of it: it goes into a board text slot with Set, or into an Owned when the test keeps it
// itself.
gcStringValue* TextValue(cMemPool* pPool, cBase& owner, char16_t const* pText)
{
    auto* const pValue = static_cast<gcTestStringLValue*>(gcTestStringLValue::New(pPool, &owner));
    pValue->m_text = pText;
    return pValue;
}

} // namespace

TEST_F(ValueFamilyTest, LobbyAndNetworkTexts)
{
    // A row gives the class name, the text it prints when new, a setup, the text it prints after
    // that setup, and a number. In these rows the number agrees with the index slots of the class:
    // 0 for the configuration text, 2 for the scoreboard with its board and row.
    CheckFamily({
        {"gcLobbyAccountStrings", "LobbyAccount[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             // Account 0 prints as Current even though the index slot holds 2, so the choice of
             // account wins over the index in the printed form.
             As<gcLobbyAccountStrings>(v).m_nAccount = 0;
             As<gcLobbyAccountStrings>(v).m_index.Set(t.Literal(2.0f, v));
             As<gcLobbyAccountStrings>(v).m_nField = 3;
         },
         "LobbyAccount[Current].???", 1},
        {"gcLobbyConfigStrings", "Lobby[ ??? ]",
         [](cBase& v, ActionFamilyTest&) { As<gcLobbyConfigStrings>(v).m_nSelector = 1; }, "Lobby[ ??? ]", 0},
        {"gcLobbyFriendStrings", "LobbyFriend[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             As<gcLobbyFriendStrings>(v).m_index.Set(t.Literal(2.0f, v));
             As<gcLobbyFriendStrings>(v).m_nField = 1;
         },
         "LobbyFriend[2.000].???", 1},
        {"gcLobbyGameStrings", "LobbyGame[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             As<gcLobbyGameStrings>(v).m_nGame = 2;
             As<gcLobbyGameStrings>(v).m_index.Set(t.Literal(2.0f, v));
             As<gcLobbyGameStrings>(v).m_nField = 1;
         },
         "LobbyGame[Hosted].???", 1},
        {"gcLobbyMailStrings", "LobbyMail[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             As<gcLobbyMailStrings>(v).m_index.Set(t.Literal(3.0f, v));
             As<gcLobbyMailStrings>(v).m_nField = 1;
         },
         "LobbyMail[3.000].???", 1},
        {"gcLobbyUserStrings", "LobbyUser[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             As<gcLobbyUserStrings>(v).m_index.Set(t.Literal(4.0f, v));
             As<gcLobbyUserStrings>(v).m_nField = 1;
         },
         "LobbyUser[4.000].???", 1},
        {"gcLobbyScoreboardRowStrings", "LobbyScoreboardRow[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             As<gcLobbyScoreboardRowStrings>(v).m_row.Set(t.Literal(5.0f, v));
             As<gcLobbyScoreboardRowStrings>(v).m_nField = 1;
         },
         "LobbyScoreboardRow[5.000].???", 1},
        {"gcLobbyScoreboardStrings", "LobbyScoreboard[0][0].???",
         [](cBase& v, ActionFamilyTest& t) {
             auto& s = As<gcLobbyScoreboardStrings>(v);
             s.m_board.Set(t.Literal(1.0f, v));
             s.m_row.Set(t.Literal(2.0f, v));
             s.m_nField = 1;
             // Source 1 takes the board from the text value, so the printed form shows [text] and
             // not the 1.0 in the board slot. The row slot still prints, as 2.000.
             s.m_nBoardSource = 1;
             s.m_pBoardText.Set(TextValue(t.Pool(), v, u"12"));
         },
         "LobbyScoreboard[text][2.000].???", 2},
        {"gcNetworkConfigStrings", "NetworkConfig[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             As<gcNetworkConfigStrings>(v).m_index.Set(t.Literal(1.0f, v));
             // Selector 2 prints the bare placeholder, without the NetworkConfig prefix or the
             // index that was just set.
             As<gcNetworkConfigStrings>(v).m_nSelector = 2;
         },
         "???", 1},
    });
}

// The scoreboard text stores its board text straight in its block, after
// the field and before the board source.
TEST_F(ValueFamilyTest, AScoreboardTextAgainstItsBytes)
{
    Owned<gcLobbyScoreboardStrings> const pBoard(
        static_cast<gcLobbyScoreboardStrings*>(gcLobbyScoreboardStrings::New(&m_pool, nullptr)));
    // The field and the board source get different values, 1 and 2, so that swapping them in the
    // block would show up both in the bytes and after reading back.
    pBoard->m_nField = 1;
    pBoard->m_nBoardSource = 2;
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(88, 1);
    // The text value's empty block, then the board and row slots, empty.
    expected.BlockBegin(32, 1).BlockEnd();
    // An empty slot is still written as its own block, holding 0xFFFFFFFF. The absent board text
    // below is the same word, but with no block around it.
    expected.BlockBegin(52, 1).U32(0xFFFFFFFFu).BlockEnd();
    expected.BlockBegin(72, 1).U32(0xFFFFFFFFu).BlockEnd();
    // The field, no board text, the board source.
    expected.U32(1).U32(0xFFFFFFFFu).U32(2).BlockEnd();
    std::vector<uint8_t> const bytes = Written(*pBoard);
    // The written data may run on past the block spelled out here, so just the leading bytes are
    // compared. This size check must stop the test first, or the range on the next line could
    // reach past the end.
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());
    Owned<gcLobbyScoreboardStrings> const pRead(
        static_cast<gcLobbyScoreboardStrings*>(gcLobbyScoreboardStrings::New(&m_pool, nullptr)));
    // Reads back everything that was written, not just the compared part.
    ASSERT_TRUE(ReadBytes(bytes, *pRead));
    EXPECT_EQ(pRead->m_nField, 1);
    EXPECT_EQ(pRead->m_nBoardSource, 2);
}

namespace {

// Helpers for reading the texts against a fake lobby. A test puts a LobbyRecordsDouble on its
// stack and the values find it without being handed it, so the double has to exist before the
// first Get or Set that needs a lobby.
class LobbyTextTest : public ScriptTest {
protected:
    // Creates a value with no owner, so the returned Owned is what frees it.
    template <class V>
    Owned<V> Value()
    {
        return Owned<V>(static_cast<V*>(V::New(&m_pool, nullptr)));
    }
    // The text Get gives into a buffer of nCapacity characters that held
    // pBefore (shorter than the buffer), or unterminated filler for null.
    static std::u16string Got(gcStringValue const& value, char16_t const* pBefore = u"", int nCapacity = 64)
    {
        // A guard after the buffer, then a terminator for reading it back.
        std::vector<char16_t> buffer(static_cast<size_t>(nCapacity) + 2, u'#');
        // The last element is the terminator for reading back and the one before it is the guard.
        // With 64 characters, Get may use 0 to 63, the guard is at 64 and the terminator at 65, so
        // building the returned string ends even if Get terminated nothing.
        buffer.back() = u'\0';
        if (pBefore) {
            std::u16string const before(pBefore);
            // Strictly shorter, because the earlier text needs room for its own terminator inside
            // the capacity.
            EXPECT_LT(before.size(), static_cast<size_t>(nCapacity));
            std::copy(before.begin(), before.end(), buffer.begin());
            buffer[before.size()] = u'\0';
        }
        value.Get(buffer.data(), nCapacity);
        EXPECT_EQ(buffer[static_cast<size_t>(nCapacity)], u'#') << "written past the buffer";
        return buffer.data();
    }
    static std::string Name(gcStringValue const& value)
    {
        // GetName is given no length, so the buffer has to have the full capacity that expressions
        // print into.
        char buffer[gcExpression::s_nTextCapacity] = "";
        value.GetName(buffer);
        return buffer;
    }
    // Copies the characters without a terminator. The text therefore ends at whatever the record
    // already held behind it, and the tests using this count on a zero there.
    template <int nSize>
    static void Put(nwLobbyRecordT<nSize>& record, int nOffset, char const* pText)
    {
        std::memcpy(record.m_bytes + nOffset, pText, std::strlen(pText));
    }
};

TEST_F(LobbyTextTest, WithoutALobbyNothingIsWrittenButTheNetworkTextsAre)
{
    // The rest of the test means something just when no lobby is present, so a double left over
    // from elsewhere stops it here.
    ASSERT_EQ(nwNetwork::GetLobby(), nullptr);
    std::vector<Owned<gcStringValue>> values;
    // Ownership moves from the typed holder to one of the base class, so that a single loop can
    // check the different kinds.
    values.emplace_back(Value<gcLobbyAccountStrings>().release());
    values.emplace_back(Value<gcLobbyConfigStrings>().release());
    values.emplace_back(Value<gcLobbyFriendStrings>().release());
    values.emplace_back(Value<gcLobbyGameStrings>().release());
    values.emplace_back(Value<gcLobbyMailStrings>().release());
    values.emplace_back(Value<gcLobbyUserStrings>().release());
    values.emplace_back(Value<gcLobbyScoreboardRowStrings>().release());
    values.emplace_back(Value<gcLobbyScoreboardStrings>().release());
    for (auto const& pValue : values) {
        EXPECT_EQ(Got(*pValue), u"");
        // Starting from an empty buffer cannot tell clearing from leaving alone. Starting from
        // "kept" can: the lobby texts leave the caller's buffer as it was.
        EXPECT_EQ(Got(*pValue, u"kept"), u"kept");
    }
    Owned<gcLobbyGameStrings> const pGame = Value<gcLobbyGameStrings>();
    pGame->m_nGame = 2;
    // There is nothing to compare afterwards; the call has to return without a lobby to write to.
    pGame->Set(u"nothing to set");
    Owned<gcNetworkConfigStrings> const pNetwork = Value<gcNetworkConfigStrings>();
    // Unlike the lobby texts, the network text clears the buffer, for selectors on both sides of
    // the range as well: "kept" becomes empty for -1 and 4 too.
    for (int32_t n : {0, 1, 2, 3, 4, -1}) {
        pNetwork->m_nSelector = n;
        EXPECT_EQ(Got(*pNetwork, u"kept"), u"") << n;
    }
}

TEST_F(LobbyTextTest, RecordTextsByField)
{
    LobbyRecordsDouble lobby;
    Put(lobby.m_account, 4, "account");
    Put(lobby.m_friend, 4, "friend");
    Put(lobby.m_friend, 32, "second friend");
    Put(lobby.m_mail, 8, "subject");
    Put(lobby.m_mail, 28, "body of the mail");
    Put(lobby.m_user, 4, "user");
    Put(lobby.m_row, 20, "row");
    Put(lobby.m_listedGame, 4, "listed");
    Put(lobby.m_listedGame, 68, "LST");
    Put(lobby.m_currentGame, 4, "current");

    Owned<gcLobbyAccountStrings> const pAccount = Value<gcLobbyAccountStrings>();
    // The index is cut toward zero, so -2.5 becomes -2, and a negative account index is still
    // passed on to the lobby.
    pAccount->m_index.Set(Number(-2.5f, pAccount.get()));
    EXPECT_EQ(Got(*pAccount), u"account");
    pAccount->m_nAccount = 0;
    EXPECT_EQ(Got(*pAccount), u"account");
    pAccount->m_nAccount = 2;
    EXPECT_EQ(Got(*pAccount, u"kept"), u"kept");
    pAccount->m_nAccount = 1;
    pAccount->m_nField = 1;
    EXPECT_EQ(Got(*pAccount, u"kept"), u"kept");
    // Four reads happen above but three calls are logged. Account 2 matches no choice and asks
    // nothing, while field 1 does fetch the account and then writes no text.
    EXPECT_EQ(lobby.m_calls, (std::vector<std::string>{"GetAccount(-2)", "GetCurrentAccount", "GetAccount(-2)"}));

    Owned<gcLobbyFriendStrings> const pFriend = Value<gcLobbyFriendStrings>();
    EXPECT_EQ(Got(*pFriend), u"friend");
    pFriend->m_nField = 1;
    EXPECT_EQ(Got(*pFriend), u"second friend");
    pFriend->m_nField = 2;
    // The log gathers every call since the double was made, so it is emptied to see this read
    // alone. An unknown field still fetches friend 0, the index used for an empty slot.
    lobby.m_calls.clear();
    EXPECT_EQ(Got(*pFriend, u"kept"), u"kept");
    EXPECT_EQ(lobby.m_calls, std::vector<std::string>{"GetFriend(0)"});

    Owned<gcLobbyMailStrings> const pMail = Value<gcLobbyMailStrings>();
    EXPECT_EQ(Got(*pMail), u"subject");
    pMail->m_nField = 1;
    EXPECT_EQ(Got(*pMail), u"body of the mail");

    Owned<gcLobbyUserStrings> const pUser = Value<gcLobbyUserStrings>();
    EXPECT_EQ(Got(*pUser), u"user");
    lobby.m_bHasUser = false;
    EXPECT_EQ(Got(*pUser, u"kept"), u"kept");

    Owned<gcLobbyGameStrings> const pGame = Value<gcLobbyGameStrings>();
    // Without a choice of game set, the index picks from the listed games; the record at 6 is the
    // double's listed game.
    pGame->m_index.Set(Number(6.0f, pGame.get()));
    EXPECT_EQ(Got(*pGame), u"listed");
    pGame->m_nField = 1;
    EXPECT_EQ(Got(*pGame), u"LST");
    pGame->m_nField = 0;
    // Current and hosted read the same record, and print differently.
    pGame->m_nGame = 0;
    EXPECT_EQ(Got(*pGame), u"current");
    EXPECT_EQ(Name(*pGame), "LobbyGame[Current].???");
    pGame->m_nGame = 2;
    EXPECT_EQ(Got(*pGame), u"current");
    EXPECT_EQ(Name(*pGame), "LobbyGame[Hosted].???");
    lobby.m_bHasCurrentGame = false;
    EXPECT_EQ(Got(*pGame, u"kept"), u"kept");
    pGame->m_nGame = 3;
    EXPECT_EQ(Got(*pGame, u"kept"), u"kept");

    Owned<gcLobbyScoreboardRowStrings> const pRow = Value<gcLobbyScoreboardRowStrings>();
    // Cutting toward zero turns -0.5 into row 0, which is valid.
    pRow->m_row.Set(Number(-0.5f, pRow.get()));
    EXPECT_EQ(Got(*pRow), u"row");
    EXPECT_EQ(lobby.m_calls.back(), "GetScoreboardRow(0)");
    lobby.m_calls.clear();
    // A row that is still negative after cutting is refused before the lobby is asked, hence the
    // empty log. The account index above behaves differently and goes through.
    pRow->m_row.Set(Number(-1.0f, pRow.get()));
    EXPECT_EQ(Got(*pRow, u"kept"), u"kept");
    EXPECT_TRUE(lobby.m_calls.empty());
}

// Texts filling their whole room without a terminator are read up to the
// next field, never into it; a caller's short buffer cuts them.
TEST_F(LobbyTextTest, UnterminatedTextsStayInTheirRoom)
{
    LobbyRecordsDouble lobby;
    // Filling whole records leaves no zero anywhere, so a read that misses the end of its room
    // would come back longer than expected.
    std::memset(lobby.m_friend.m_bytes, 'f', sizeof lobby.m_friend.m_bytes);
    std::memset(lobby.m_mail.m_bytes, 'm', sizeof lobby.m_mail.m_bytes);
    std::memset(lobby.m_user.m_bytes, 'u', sizeof lobby.m_user.m_bytes);
    std::memset(lobby.m_row.m_bytes, 'r', sizeof lobby.m_row.m_bytes);
    std::memset(lobby.m_account.m_bytes, 'a', sizeof lobby.m_account.m_bytes);
    std::memset(lobby.m_currentGame.m_bytes, 'g', sizeof lobby.m_currentGame.m_bytes);
    struct Case {
        gcStringValue* pValue;
        size_t nLength;
    };
    Owned<gcLobbyFriendStrings> const pFirst = Value<gcLobbyFriendStrings>();
    Owned<gcLobbyFriendStrings> const pSecond = Value<gcLobbyFriendStrings>();
    pSecond->m_nField = 1;
    Owned<gcLobbyMailStrings> const pMail = Value<gcLobbyMailStrings>();
    Owned<gcLobbyMailStrings> const pBody = Value<gcLobbyMailStrings>();
    pBody->m_nField = 1;
    Owned<gcLobbyUserStrings> const pUser = Value<gcLobbyUserStrings>();
    Owned<gcLobbyScoreboardRowStrings> const pRow = Value<gcLobbyScoreboardRowStrings>();
    Owned<gcLobbyAccountStrings> const pAccount = Value<gcLobbyAccountStrings>();
    Owned<gcLobbyGameStrings> const pGame = Value<gcLobbyGameStrings>();
    // The current game is chosen because its record is the one filled above; the listed game's is
    // not.
    pGame->m_nGame = 0;
    Owned<gcLobbyGameStrings> const pGameSecond = Value<gcLobbyGameStrings>();
    pGameSecond->m_nGame = 0;
    pGameSecond->m_nField = 1;
    // The lengths are the rooms of the texts. With the offsets used in the test before, the
    // friend's first text covers bytes 4 to 23, the mail's first 8 to 27 and its body 28 to 287,
    // and the game's two cover 4 to 67 and 68 to 75.
    Case const kCases[] = {{pFirst.get(), 20},   {pSecond.get(), 40}, {pMail.get(), 20},
                           {pBody.get(), 260},   {pUser.get(), 24},   {pRow.get(), 20},
                           {pAccount.get(), 20}, {pGame.get(), 64},   {pGameSecond.get(), 8}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(Name(*c.pValue));
        // A capacity of 400 exceeds the longest room, 260, so the length found is set by the
        // record and not by the buffer. With 5, four characters and the terminator fit.
        EXPECT_EQ(Got(*c.pValue, u"", 400).size(), c.nLength);
        EXPECT_EQ(Got(*c.pValue, u"", 5).size(), 4u);
        // Room for the terminator alone.
        EXPECT_EQ(Got(*c.pValue, nullptr, 1), u"");
    }
}

TEST_F(LobbyTextTest, TheHostedGamesTextsAndItsChangedFlag)
{
    LobbyRecordsDouble lobby;
    uint8_t* const pBytes = lobby.m_currentGame.m_bytes;
    std::memset(pBytes, 'z', nwLobbyGame::s_nSize);
    Owned<gcLobbyGameStrings> const pGame = Value<gcLobbyGameStrings>();
    // Game 0 is the current game, which can be read but not set: both the text at 68 and the flag
    // at 130 keep their filler.
    pGame->m_nGame = 0;
    pGame->m_nField = 1;
    pGame->Set(u"0123456789");
    EXPECT_EQ(pBytes[68], 'z');
    EXPECT_EQ(pBytes[130], 'z');

    pBytes[130] = 0;
    pGame->m_nGame = 2;
    pGame->Set(u"0123456789");
    // Seven characters and a terminator at 68; the byte after the room and
    // the flag at 130.
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(pBytes + 68)), "0123456");
    EXPECT_EQ(pBytes[76], 'z');
    EXPECT_EQ(pBytes[130], 1);

    pBytes[130] = 0;
    pGame->m_nField = 0;
    // The long text is cut to 63 characters and a terminator, filling bytes 4 to 67 exactly. Byte
    // 68 still holds the '0' of the short text set before, so the write did not spill into it.
    pGame->Set(std::u16string(100, u'n').c_str());
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(pBytes + 4)), std::string(63, 'n'));
    EXPECT_EQ(pBytes[68], '0');
    EXPECT_EQ(pBytes[130], 1);

    // Any other field writes no text but marks the game.
    pBytes[130] = 0;
    pGame->m_nField = 5;
    pGame->Set(u"ignored");
    EXPECT_EQ(pBytes[4], 'n');
    EXPECT_EQ(pBytes[130], 1);

    // Through another text value.
    pGame->m_nField = 0;
    Owned<gcStringValue> const pSource(TextValue(&m_pool, *pGame, u"from a value"));
    pGame->Set(pSource.get());
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(pBytes + 4)), "from a value");
    lobby.m_bHasCurrentGame = false;
    // With no current game the call just has to return; nothing is compared after it.
    pGame->Set(u"no game");
}

TEST_F(LobbyTextTest, TheConfigurationText)
{
    LobbyRecordsDouble lobby;
    lobby.m_config = "config";
    Owned<gcLobbyConfigStrings> const pConfig = Value<gcLobbyConfigStrings>();
    EXPECT_EQ(Got(*pConfig, u"kept"), u"config");
    lobby.m_bHasConfig = false;
    // A missing configuration clears the buffer, whereas a missing record in the other lobby texts
    // leaves it alone.
    EXPECT_EQ(Got(*pConfig, u"kept"), u"");
    // Setting still reaches the lobby while there is no configuration to read, and 300 characters
    // are cut to 254.
    pConfig->Set(std::u16string(300, u'c').c_str());
    EXPECT_EQ(lobby.m_config, std::string(254, 'c'));
    // Another selector asks nothing.
    lobby.m_calls.clear();
    pConfig->m_nSelector = 1;
    pConfig->Set(u"other");
    EXPECT_EQ(Got(*pConfig, u"kept"), u"kept");
    EXPECT_TRUE(lobby.m_calls.empty());
    EXPECT_EQ(Name(*pConfig), "Lobby[ ??? ]");
}

TEST_F(LobbyTextTest, ScoreboardRowsAndTheStrictBoardText)
{
    LobbyRecordsDouble lobby;
    uint8_t* const pBytes = lobby.m_pBoard->m_bytes;
    // The stored count claims more rows than are readable, so the limit tested below has to come
    // from somewhere other than this number.
    int32_t const nRows = 200;
    std::memcpy(pBytes + 52748, &nRows, 4);
    std::memcpy(pBytes + 52772, "first row", 9);
    // Row texts lie 296 bytes apart from 52772 on, which puts row 98 at 52772 + 29008 = 81780. Row
    // 99 is refused below although the count of 200 would allow it.
    std::memcpy(pBytes + 52772 + 296 * 98, "last whole row", 14);
    Owned<gcLobbyScoreboardStrings> const pBoard = Value<gcLobbyScoreboardStrings>();
    // The board number is cut toward zero as well, so 7.9 asks for board 7.
    pBoard->m_board.Set(Number(7.9f, pBoard.get()));
    EXPECT_EQ(Got(*pBoard), u"first row");
    pBoard->m_row.Set(Number(98.0f, pBoard.get()));
    EXPECT_EQ(Got(*pBoard), u"last whole row");
    pBoard->m_row.Set(Number(99.0f, pBoard.get()));
    EXPECT_EQ(Got(*pBoard, u"kept"), u"kept");
    pBoard->m_row.Set(Number(-1.0f, pBoard.get()));
    EXPECT_EQ(Got(*pBoard, u"kept"), u"kept");
    pBoard->m_nField = 1;
    pBoard->m_row.Set(nullptr);
    EXPECT_EQ(Got(*pBoard, u"kept"), u"kept");
    // Five reads, five calls: the refused rows 99 and -1 and the unknown field fetched the board
    // too. A bad row is thus no reason to skip the call here, unlike in the separate row text.
    EXPECT_EQ(lobby.Count("GetScoreboard(7)"), 5);

    pBoard->m_nField = 0;
    pBoard->m_nBoardSource = 1;
    struct Case {
        char16_t const* pText;
        char const* pCall;
    };
    // The whole text must be a number: a minus sign is accepted, but a trailing letter or a
    // leading space gives board 0 rather than 12. The 20-character text loses its final 7 and
    // reads as 0, while the 19-character one keeps it.
    Case const kCases[] = {
        {u"-12", "GetScoreboard(-12)"},
        {u"12a", "GetScoreboard(0)"},
        {u" 12", "GetScoreboard(0)"},
        {u"", "GetScoreboard(0)"},
        // Only the first 19 characters are read.
        {u"00000000000000000007", "GetScoreboard(0)"},
        {u"0000000000000000007", "GetScoreboard(7)"},
    };
    for (Case const& c : kCases) {
        lobby.m_calls.clear();
        pBoard->m_pBoardText.Set(TextValue(&m_pool, *pBoard, c.pText));
        // The text returned does not matter here; the read is made for the board number it logs.
        Got(*pBoard);
        EXPECT_EQ(lobby.m_calls, std::vector<std::string>{c.pCall});
    }
    EXPECT_EQ(Name(*pBoard), "LobbyScoreboard[text][0].???");
    // With source 1 and no text value the board is 0. The 7.9 still in the board slot is not used
    // as a fallback.
    pBoard->m_pBoardText.Set(nullptr);
    lobby.m_calls.clear();
    Got(*pBoard);
    EXPECT_EQ(lobby.m_calls, std::vector<std::string>{"GetScoreboard(0)"});
    EXPECT_EQ(Name(*pBoard), "LobbyScoreboard[<none>][0].???");
}

// No lobby is created, since printing a value's name needs none.
TEST_F(LobbyTextTest, ScriptTextsOfTheIndexedValues)
{
    Owned<gcLobbyAccountStrings> const pAccount = Value<gcLobbyAccountStrings>();
    EXPECT_EQ(Name(*pAccount), "LobbyAccount[0].???");
    pAccount->m_nAccount = 0;
    EXPECT_EQ(Name(*pAccount), "LobbyAccount[Current].???");
    Owned<gcNetworkConfigStrings> const pNetwork = Value<gcNetworkConfigStrings>();
    EXPECT_EQ(Name(*pNetwork), "NetworkConfig[0].???");
    pNetwork->m_index.Set(Number(2.0f, pNetwork.get()));
    EXPECT_EQ(Name(*pNetwork), "NetworkConfig[2.000].???");
    // The index slot still holds 2, but this selector leaves it out of the printed form.
    pNetwork->m_nSelector = 2;
    EXPECT_EQ(Name(*pNetwork), "???");
}

} // namespace
