// The lobby record values: their stored forms through the family checks,
// nothing evaluated without a lobby, and what each reads of the records
// the lobby double hands out, at offsets spelled out here, with the
// scoreboard's counts held to what its record holds.
#include "values/gcValLobbyMailInfo.h"

#include "net/nwNetwork.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/net/LobbyRecordsDouble.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The cast is unchecked, so the caller must name the class that its family entry creates.
template <class V>
V& As(cBase& value)
{
    return static_cast<V&>(value);
}

gcStringValue* TextValue(ActionFamilyTest& test, cBase& owner, char16_t const* pText)
{
    auto* const pValue = static_cast<gcTestStringLValue*>(gcTestStringLValue::New(test.Pool(), &owner));
    pValue->m_text = pText;
    return pValue;
}

} // namespace

TEST_F(ValueFamilyTest, LobbyRecordValues)
{
    // The last number in each entry equals the numeric literals its function attaches. The
    // scoreboard entry has 4 for board, argument, row and column; its two text values are not
    // counted.
    CheckFamily({
        {"gcValLobbyMailInfo", "LobbyMailInfo[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             As<gcValLobbyMailInfo>(v).m_nSelector = 9;
             As<gcValLobbyMailInfo>(v).m_index.Set(t.Literal(3.0f, v));
         },
         "LobbyMailInfo[3.000].???", 1},
        {"gcValLobbyUserInfo", "UserInfo[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             As<gcValLobbyUserInfo>(v).m_nList = 2;
             As<gcValLobbyUserInfo>(v).m_nSelector = 11;
             As<gcValLobbyUserInfo>(v).m_index.Set(t.Literal(4.0f, v));
         },
         "UserInfo[4.000].???", 1},
        {"gcValLobbyFriendInfo", "FriendInfo[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             As<gcValLobbyFriendInfo>(v).m_nList = 1;
             // Selector 16 takes no index, so the filled value prints no brackets although a 5.0
             // is attached. A new value, with its other selector, prints [0].
             As<gcValLobbyFriendInfo>(v).m_nSelector = 16;
             As<gcValLobbyFriendInfo>(v).m_index.Set(t.Literal(5.0f, v));
         },
         "FriendInfo.???", 1},
        {"gcValLobbyGameInfo", "LobbyGameInfo[Current].???",
         [](cBase& v, ActionFamilyTest& t) {
             // Source 1 picks a listed game, so the text changes from [Current] to the index. The
             // slot appears in parentheses because selector 9 chooses from an option list.
             As<gcValLobbyGameInfo>(v).m_nSource = 1;
             As<gcValLobbyGameInfo>(v).m_nSelector = 9;
             As<gcValLobbyGameInfo>(v).m_index.Set(t.Literal(6.0f, v));
             As<gcValLobbyGameInfo>(v).m_slot.Set(t.Literal(2.0f, v));
         },
         "LobbyGameInfo[6.000].\?\?\?( 2.000 )", 2},
        {"gcValLobbyScoreboardInfo", "ScoreboardInfo[0].???",
         [](cBase& v, ActionFamilyTest& t) {
             auto& s = As<gcValLobbyScoreboardInfo>(v);
             s.m_nSelector = 4;
             // Id source 1 takes board and column from their text values, so the numbers 1.0 and
             // 4.0 stay out of the printed form. The row remains numeric, and the argument is not
             // shown for selector 4.
             s.m_nIdSource = 1;
             s.m_board.Set(t.Literal(1.0f, v));
             s.m_argument.Set(t.Literal(2.0f, v));
             s.m_row.Set(t.Literal(3.0f, v));
             s.m_column.Set(t.Literal(4.0f, v));
             s.m_pBoardText.Set(TextValue(t, v, u"7"));
             s.m_pColumnText.Set(TextValue(t, v, u"8"));
         },
         "ScoreboardInfo[text].???[3.000][text]", 4},
        {"gcValLobbyScoreboardRowInfo", "ScoreboardRowInfo.???[0]",
         [](cBase& v, ActionFamilyTest& t) {
             auto& s = As<gcValLobbyScoreboardRowInfo>(v);
             s.m_nSelector = 2;
             // With id source 0 the column prints as 4.000, even though a column text is attached
             // as well.
             s.m_nIdSource = 0;
             s.m_row.Set(t.Literal(3.0f, v));
             s.m_column.Set(t.Literal(4.0f, v));
             s.m_pColumnText.Set(TextValue(t, v, u"8"));
         },
         "ScoreboardRowInfo.???[3.000][4.000]", 2},
    });
}

// A version-2 game value holds no slot: reading one leaves the slot as it
// was, and a new value then reads option 0.
TEST_F(ValueFamilyTest, AVersion2GameValueKeepsItsSlot)
{
    gcValueClass const* const pEntry = FindValueClass("gcValLobbyGameInfo");
    ASSERT_NE(pEntry, nullptr);
    Owned<gcValLobbyGameInfo> const pSource(
        static_cast<gcValLobbyGameInfo*>(gcValLobbyGameInfo::New(&m_pool, nullptr)));
    pSource->m_nSelector = gcValLobbyGameInfo::GameChoiceOf5;
    pSource->m_slot.Set(Literal(3.0f, *pSource));
    // The source has a slot of 3.0, but bytes written at version 2 leave it out, so nothing in
    // them can replace the slot of the value that reads them.
    std::vector<uint8_t> const bytes = WrittenAt(*pEntry, *pSource, 2);

    Owned<gcValLobbyGameInfo> const pKept(static_cast<gcValLobbyGameInfo*>(gcValLobbyGameInfo::New(&m_pool, nullptr)));
    // The comparison below is by pointer, so it shows that reading left this very literal attached
    // and did not swap it for an equal one.
    gcValue* const pSlot = Literal(4.0f, *pKept);
    pKept->m_slot.Set(pSlot);
    ASSERT_TRUE(ReadBytes(bytes, *pKept));
    EXPECT_EQ(pKept->m_nSelector, gcValLobbyGameInfo::GameChoiceOf5);
    EXPECT_EQ(pKept->m_slot.Get(), pSlot);

    // Declaring the double is enough for values to read from it, so it must be alive whenever
    // Evaluate runs.
    LobbyRecordsDouble lobby;
    // Byte 139 is option 0 of the list of five. Only this byte is set, so the 1.0 below comes from
    // option 0, the one used when no slot is attached.
    lobby.m_currentGame.m_bytes[139] = 1;
    Owned<gcValLobbyGameInfo> const pNew(static_cast<gcValLobbyGameInfo*>(gcValLobbyGameInfo::New(&m_pool, nullptr)));
    ASSERT_TRUE(ReadBytes(bytes, *pNew));
    EXPECT_EQ(pNew->m_slot.Get(), nullptr);
    EXPECT_EQ(pNew->Evaluate(), 1.0f);
}

namespace {

class LobbyRecordTest : public ScriptTest {
protected:
    template <class V>
    Owned<V> Value(int32_t nSelector)
    {
        Owned<V> pValue(static_cast<V*>(V::New(&m_pool, nullptr)));
        pValue->m_nSelector = nSelector;
        return pValue;
    }
    // A counting number owned by pOwner.
    gcTestLiteral* Counting(float fValue, cBase* pOwner)
    {
        // The literal counts its evaluations in m_nEvaluations, which lets a test prove that a
        // child was never asked for its number.
        auto* const pLiteral = Make<gcTestLiteral>(pOwner);
        pLiteral->m_fValue = fValue;
        return pLiteral;
    }
    // The number goes in with the host's byte order, and memcpy accepts any offset, aligned or
    // not. nOffset must leave four bytes inside the record.
    static void PutInt(uint8_t* pBytes, int nOffset, int32_t nValue) { std::memcpy(pBytes + nOffset, &nValue, 4); }
    static std::string Rendered(gcExpression const& value) { return Text(value); }
};

TEST_F(LobbyRecordTest, WithoutALobbyNothingIsEvaluated)
{
    // A lobby left in place by another test would make the zeros below meaningless, so the test
    // stops here if there is one.
    ASSERT_EQ(nwNetwork::GetLobby(), nullptr);
    Owned<gcValLobbyMailInfo> const pMail = Value<gcValLobbyMailInfo>(0);
    Owned<gcValLobbyUserInfo> const pUser = Value<gcValLobbyUserInfo>(9);
    Owned<gcValLobbyFriendInfo> const pFriend = Value<gcValLobbyFriendInfo>(0);
    Owned<gcValLobbyGameInfo> const pGame = Value<gcValLobbyGameInfo>(9);
    Owned<gcValLobbyScoreboardInfo> const pBoard = Value<gcValLobbyScoreboardInfo>(4);
    Owned<gcValLobbyScoreboardRowInfo> const pRow = Value<gcValLobbyScoreboardRowInfo>(2);
    // The children are gathered in one list so that a single loop can check that each value gave
    // up before evaluating them.
    std::vector<gcTestLiteral*> children;
    auto const child = [&](gcDesiredValue& slot, cBase* pOwner) {
        children.push_back(Counting(1.0f, pOwner));
        slot.Set(children.back());
    };
    child(pMail->m_index, pMail.get());
    child(pUser->m_index, pUser.get());
    child(pFriend->m_index, pFriend.get());
    // Source 1 is the one that uses the index, so with a lobby present this value would evaluate
    // both of its children.
    pGame->m_nSource = 1;
    child(pGame->m_index, pGame.get());
    child(pGame->m_slot, pGame.get());
    child(pBoard->m_board, pBoard.get());
    child(pBoard->m_row, pBoard.get());
    child(pBoard->m_column, pBoard.get());
    child(pRow->m_row, pRow.get());
    child(pRow->m_column, pRow.get());
    for (gcValue const* pValue : std::initializer_list<gcValue const*>{pMail.get(), pUser.get(), pFriend.get(),
                                                                       pGame.get(), pBoard.get(), pRow.get()})
        EXPECT_EQ(pValue->Evaluate(), 0.0f);
    for (gcTestLiteral const* pChild : children)
        EXPECT_EQ(pChild->m_nEvaluations, 0);
}

TEST_F(LobbyRecordTest, MailFlagsAndTheMailNumber)
{
    LobbyRecordsDouble lobby;
    // Three bits are set, 0x1, 0x40 and 0x20000, and three selectors read 1.0 below: 0, 6 and 8.
    // The other six must not react to these bits.
    PutInt(lobby.m_mail.m_bytes, 4, 0x00020041);
    lobby.m_nMailQuery9 = -6;
    Owned<gcValLobbyMailInfo> const pMail = Value<gcValLobbyMailInfo>(9);
    gcTestLiteral* const pIndex = Counting(2.0f, pMail.get());
    pMail->m_index.Set(pIndex);
    EXPECT_EQ(pMail->Evaluate(), -6.0f);
    // Selector 9 asks the lobby for a number of its own and needs no mail, so the index is not
    // evaluated. This is checked before the loop, whose flag selectors do use the index.
    EXPECT_EQ(pIndex->m_nEvaluations, 0);
    float const kExpected[] = {1, 0, 0, 0, 0, 0, 1, 0, 1};
    for (int32_t n = 0; n < 9; ++n) {
        pMail->m_nSelector = n;
        EXPECT_EQ(pMail->Evaluate(), kExpected[n]) << "selector " << n;
    }
    lobby.m_calls.clear();
    // An unknown selector still fetches the mail and only then reads 0.0, which is why two calls
    // are expected for 12 and -1.
    pMail->m_nSelector = 12;
    EXPECT_EQ(pMail->Evaluate(), 0.0f);
    pMail->m_nSelector = -1;
    EXPECT_EQ(pMail->Evaluate(), 0.0f);
    EXPECT_EQ(lobby.m_calls, (std::vector<std::string>{"GetMail(2)", "GetMail(2)"}));
}

TEST_F(LobbyRecordTest, UserFactsAndTheIndexTruncated)
{
    LobbyRecordsDouble lobby;
    // The 77 at offset 0 is the user's id: the lobby queries below are made with it and not with
    // the index.
    PutInt(lobby.m_user.m_bytes, 0, 77);
    PutInt(lobby.m_user.m_bytes, 28, -28);
    PutInt(lobby.m_user.m_bytes, 32, 32000);
    lobby.m_user.m_bytes[36] = 2;
    lobby.m_nUserFlags = 0x400;
    lobby.m_nUserQuery[5] = -1;
    Owned<gcValLobbyUserInfo> const pUser = Value<gcValLobbyUserInfo>(0);
    // Truncation goes toward zero, so -0.5 becomes index 0 and passes, while the -1.0 used further
    // down is refused.
    pUser->m_index.Set(Number(-0.5f, pUser.get()));
    struct Case {
        int32_t nSelector;
        float fExpected;
        char const* pCall;
    };
    Case const kCases[] = {
        {0, 0.0f, "UserQuery0(77)"}, {2, 0.0f, "GetUserFlags(77)"}, {3, 1.0f, "GetUserFlags(77)"},
        {5, 1.0f, "UserQuery5(77)"}, {8, 0.0f, "UserQuery8(77)"},   {9, -28.0f, nullptr},
        {10, 1.0f, nullptr},         {11, 32000.0f, nullptr},       {12, 0.0f, nullptr},
    };
    // Each selector first fetches the user and then makes at most one query with the id. Selectors
    // 9 to 11 take their answer from the record itself. Truth values come out as 1.0 for any
    // non-zero source, such as the -1 of query 5 or the 2 in byte 36.
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.nSelector);
        lobby.m_calls.clear();
        pUser->m_nSelector = c.nSelector;
        EXPECT_EQ(pUser->Evaluate(), c.fExpected);
        std::vector<std::string> expected = {"GetUser(0)"};
        if (c.pCall)
            expected.push_back(c.pCall);
        EXPECT_EQ(lobby.m_calls, expected);
    }
    // A negative index, another list or no user: 0.0.
    lobby.m_calls.clear();
    // Selector 9 would read -28 from the record, so each 0.0 that follows means the user was
    // refused or not found.
    pUser->m_nSelector = 9;
    pUser->m_index.Set(Number(-1.0f, pUser.get()));
    EXPECT_EQ(pUser->Evaluate(), 0.0f);
    pUser->m_index.Set(nullptr);
    pUser->m_nList = 1;
    // Without an index value the index is 0, which is valid, so here it is list 1 alone that stops
    // the fetch.
    EXPECT_EQ(pUser->Evaluate(), 0.0f);
    EXPECT_TRUE(lobby.m_calls.empty());
    pUser->m_nList = 0;
    lobby.m_bHasUser = false;
    EXPECT_EQ(pUser->Evaluate(), 0.0f);
}

TEST_F(LobbyRecordTest, FriendFlagsQueriesAndText)
{
    LobbyRecordsDouble lobby;
    Owned<gcValLobbyFriendInfo> const pFriend = Value<gcValLobbyFriendInfo>(0);
    pFriend->m_index.Set(Number(-4.0f, pFriend.get()));
    // Each flag selector's bit, set alone at the friend's flag word (24).
    uint32_t const kBits[] = {0x1,  0x1,    0x20, 0x40, 0x200, 0x400, 0x4,    0x8,
                              0x10, 0x1000, 0x2,  0x80, 0x100, 0,     0x2000, 0x800};
    // Each flag is tried with its own bit alone and then with every bit except its own, so a
    // selector that looked at the wrong bit fails both ways. Selector 13 is a lobby query and has
    // no bit; selector 0 is checked separately below.
    for (int32_t n = 1; n < 16; ++n) {
        if (n == 13)
            continue;
        SCOPED_TRACE(n);
        pFriend->m_nSelector = n;
        PutInt(lobby.m_friend.m_bytes, 24, static_cast<int32_t>(kBits[n]));
        EXPECT_EQ(pFriend->Evaluate(), 1.0f);
        PutInt(lobby.m_friend.m_bytes, 24, static_cast<int32_t>(~kBits[n]));
        EXPECT_EQ(pFriend->Evaluate(), 0.0f);
    }
    Owned<gcValLobbyFriendInfo> const pClear = Value<gcValLobbyFriendInfo>(0);
    // Selector 0 is the opposite of selector 1 on bit 0x1. The bit is clear in 0 and -2 and set in
    // 1 and 3, so the other bits are seen not to matter.
    for (int32_t nFlags : {0, 1, 3, -2}) {
        PutInt(lobby.m_friend.m_bytes, 24, nFlags);
        pFriend->m_nSelector = 1;
        EXPECT_NE(pClear->Evaluate(), pFriend->Evaluate()) << nFlags;
    }
    lobby.m_calls.clear();
    // Query 13 is read as a truth, so its 9 becomes 1.0, while query 16 is passed on as the number
    // 12.
    lobby.m_nFriendQuery13 = 9;
    lobby.m_nFriendQuery16 = 12;
    pFriend->m_nSelector = 13;
    EXPECT_EQ(pFriend->Evaluate(), 1.0f);
    pFriend->m_nSelector = 16;
    EXPECT_EQ(pFriend->Evaluate(), 12.0f);
    pFriend->m_nSelector = 17;
    EXPECT_EQ(pFriend->Evaluate(), 0.0f);
    // The friend is fetched for every selector; negative indices go on.
    EXPECT_EQ(lobby.m_calls,
              (std::vector<std::string>{"GetFriend(-4)", "FriendQuery13(-4)", "GetFriend(-4)", "FriendQuery16",
                                        "GetFriend(-4)"}));
    pFriend->m_nSelector = 16;
    EXPECT_EQ(Rendered(*pFriend), "FriendInfo.???");
    pFriend->m_nSelector = 15;
    EXPECT_EQ(Rendered(*pFriend), "FriendInfo[-4.000].???");
}

TEST_F(LobbyRecordTest, GameFieldsAtTheirOffsets)
{
    LobbyRecordsDouble lobby;
    uint8_t* const pBytes = lobby.m_currentGame.m_bytes;
    struct Field {
        int32_t nSelector;
        int nOffset;
    };
    Field const kIntegers[] = {{1, 80},   {3, 112},  {4, 116},  {5, 120},  {6, 124},  {12, 144}, {16, 152},
                               {17, 156}, {18, 160}, {19, 164}, {20, 168}, {21, 172}, {22, 176}};
    Owned<gcValLobbyGameInfo> const pGame(static_cast<gcValLobbyGameInfo*>(gcValLobbyGameInfo::New(&m_pool, nullptr)));
    for (Field const& f : kIntegers) {
        SCOPED_TRACE(f.nSelector);
        // The record is cleared so that only the field under test is non-zero. Its number is built
        // from its offset, for example -1080 for offset 80, so a read from a wrong place cannot
        // match.
        std::memset(pBytes, 0, nwLobbyGame::s_nSize);
        PutInt(pBytes, f.nOffset, -1000 - f.nOffset);
        pGame->m_nSelector = f.nSelector;
        pGame->m_nSource = 0;
        EXPECT_EQ(pGame->Evaluate(), float(-1000 - f.nOffset));
        // Sources 0 and 2 both read the current game's record here; the printed text tells them
        // apart as Current and Hosted.
        pGame->m_nSource = 2;
        EXPECT_EQ(pGame->Evaluate(), float(-1000 - f.nOffset));
    }
    // The default selector reads byte 120; 108 reads unsigned.
    Owned<gcValLobbyGameInfo> const pDefault(
        static_cast<gcValLobbyGameInfo*>(gcValLobbyGameInfo::New(&m_pool, nullptr)));
    PutInt(pBytes, 120, 42);
    EXPECT_EQ(pDefault->Evaluate(), 42.0f);
    PutInt(pBytes, 108, -1);
    pGame->m_nSelector = 2;
    // All bits set is 4294967295 when unsigned and would be -1 when signed. A float cannot hold
    // that number exactly, but the literal rounds in the same way, so the comparison holds.
    EXPECT_EQ(pGame->Evaluate(), 4294967295.0f);
    // Equal numbers at 116 and 120.
    pGame->m_nSelector = 15;
    PutInt(pBytes, 116, 42);
    EXPECT_EQ(pGame->Evaluate(), 1.0f);
    PutInt(pBytes, 116, 41);
    EXPECT_EQ(pGame->Evaluate(), 0.0f);
    Field const kTruths[] = {{7, 77}, {8, 78}, {11, 148}, {13, 131}, {14, 132}};
    for (Field const& f : kTruths) {
        SCOPED_TRACE(f.nSelector);
        pGame->m_nSelector = f.nSelector;
        pBytes[f.nOffset] = 0;
        EXPECT_EQ(pGame->Evaluate(), 0.0f);
        // Any non-zero byte counts as true, and 0x80 shows that neither the lowest bit nor the
        // sign matters.
        pBytes[f.nOffset] = 0x80;
        EXPECT_EQ(pGame->Evaluate(), 1.0f);
    }
    pGame->m_nSelector = 0;
    EXPECT_EQ(pGame->Evaluate(), 0.0f);
    pGame->m_nSelector = 23;
    EXPECT_EQ(pGame->Evaluate(), 0.0f);
}

TEST_F(LobbyRecordTest, GameOptionListsBySlot)
{
    LobbyRecordsDouble lobby;
    uint8_t* const pBytes = lobby.m_currentGame.m_bytes;
    // Both option lists lie in this range: selector 10 reads six bytes from 133 and selector 9
    // five bytes from 139. Setting them all makes a step over either end visible, because the
    // neighbouring byte would read 1.0.
    for (int i = 133; i < 144; ++i)
        pBytes[i] = 1;
    pBytes[143] = 0;
    // The byte just past the second list is set, so slot 5.0 reads 0.0 only because the limit is
    // kept. In the same way slot 6.0 of the first list would otherwise hit byte 139, and slot -1.0
    // of the second would hit byte 138.
    pBytes[144] = 1;
    struct Case {
        int32_t nSelector;
        float fSlot;
        float fExpected;
    };
    float const kNaN = std::numeric_limits<float>::quiet_NaN();
    Case const kCases[] = {
        // The second list from 139: 4.9 reads 143 (clear), 5.0 nothing.
        {9, 4.9f, 0.0f}, {9, 3.0f, 1.0f},  {9, 5.0f, 0.0f},  {9, -0.5f, 1.0f},  {9, -1.0f, 0.0f},
        {9, kNaN, 0.0f}, {10, 5.9f, 1.0f}, {10, 6.0f, 0.0f}, {10, -7.0f, 0.0f},
    };
    Owned<gcValLobbyGameInfo> const pGame(static_cast<gcValLobbyGameInfo*>(gcValLobbyGameInfo::New(&m_pool, nullptr)));
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.nSelector << " slot " << c.fSlot);
        pGame->m_nSelector = c.nSelector;
        pGame->m_slot.Set(Number(c.fSlot, pGame.get()));
        EXPECT_EQ(pGame->Evaluate(), c.fExpected);
    }
    // With byte 143 set, the slot 4.9 that read 0.0 above now reads 1.0, so it truncates to option
    // 4 and does reach this byte.
    pBytes[143] = 1;
    pGame->m_nSelector = 9;
    pGame->m_slot.Set(Number(4.9f, pGame.get()));
    EXPECT_EQ(pGame->Evaluate(), 1.0f);
    // The listed game by index; no game, no other source.
    pGame->m_nSource = 1;
    pGame->m_index.Set(Number(3.0f, pGame.get()));
    // The current game has this byte set and the listed one has it clear, so 0.0 shows that the
    // listed record was read.
    lobby.m_listedGame.m_bytes[143] = 0;
    EXPECT_EQ(pGame->Evaluate(), 0.0f);
    EXPECT_EQ(lobby.m_calls.back(), "GetGame(3)");
    lobby.m_bHasListedGame = false;
    // The byte is set again, so the 0.0 that follows is due to the missing game and not to its
    // contents.
    lobby.m_listedGame.m_bytes[143] = 1;
    EXPECT_EQ(pGame->Evaluate(), 0.0f);
    pGame->m_nSource = 3;
    EXPECT_EQ(pGame->Evaluate(), 0.0f);
    // The backslashes keep two question marks and a parenthesis from being read as a trigraph.
    // Source 3 evaluates to nothing but prints in the indexed form, like source 1.
    EXPECT_EQ(Rendered(*pGame), "LobbyGameInfo[3.000].\?\?\?( 4.900 )");
    pGame->m_nSource = 2;
    pGame->m_nSelector = 1;
    EXPECT_EQ(Rendered(*pGame), "LobbyGameInfo[Hosted].???");
}

// A scoreboard record spelled out at its offsets: columns at 4 and from 8,
// rows counted at 52,748 and laid out from 52,752 by 296 bytes.
class ScoreboardTest : public LobbyRecordTest {
protected:
    uint8_t* Bytes() { return m_lobby.m_pBoard->m_bytes; }
    void Columns(std::vector<int32_t> const& ids)
    {
        // The count and the ids are written together, because a column is found by searching that
        // many ids from offset 8.
        PutInt(Bytes(), 4, static_cast<int32_t>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            PutInt(Bytes(), 8 + 4 * static_cast<int>(i), ids[i]);
    }
    // A row starts with 40 bytes of its own fields, followed by 64 values of 4 bytes: 40 + 256 =
    // 296. Row 2, column 1 lies at 52,752 + 592 + 44 = 53,388. nColumn is the position among the
    // ids, not the id itself.
    void Cell(int nRow, int nColumn, int32_t nValue) { PutInt(Bytes(), 52752 + 296 * nRow + 40 + 4 * nColumn, nValue); }

    LobbyRecordsDouble m_lobby;
};

TEST_F(ScoreboardTest, CountsRowsAndCells)
{
    // The column value holds an id. Id 20 sits at positions 1 and 2, and the first one wins, so
    // row 2 gives 201 and not 202.
    Columns({10, 20, 20, 30});
    PutInt(Bytes(), 52748, 3);
    PutInt(Bytes(), 52752 + 296 * 2 + 12, -12);
    PutInt(Bytes(), 52752 + 296 * 2 + 16, 16);
    Cell(2, 1, 201);
    Cell(2, 2, 202);
    Cell(2, 3, 203);
    Owned<gcValLobbyScoreboardInfo> const pBoard = Value<gcValLobbyScoreboardInfo>(0);
    pBoard->m_board.Set(Number(5.0f, pBoard.get()));
    pBoard->m_row.Set(Number(2.0f, pBoard.get()));
    pBoard->m_column.Set(Number(20.0f, pBoard.get()));
    struct Case {
        int32_t nSelector;
        float fExpected;
    };
    // A repeated column id uses the first.
    for (Case const c :
         {Case{0, 4.0f}, Case{1, 3.0f}, Case{2, -12.0f}, Case{3, 16.0f}, Case{4, 201.0f}, Case{6, 0.0f}}) {
        pBoard->m_nSelector = c.nSelector;
        EXPECT_EQ(pBoard->Evaluate(), c.fExpected) << "selector " << c.nSelector;
    }
    // One fetch per evaluation, with the unknown selector 6 included.
    EXPECT_EQ(m_lobby.Count("GetScoreboard(5)"), 6);
    pBoard->m_nSelector = 4;
    pBoard->m_column.Set(Number(30.0f, pBoard.get()));
    EXPECT_EQ(pBoard->Evaluate(), 203.0f);
    pBoard->m_column.Set(Number(40.0f, pBoard.get()));
    EXPECT_EQ(pBoard->Evaluate(), 0.0f);
    // Rows outside the count read nothing.
    pBoard->m_column.Set(Number(10.0f, pBoard.get()));
    for (float fRow : {3.0f, -1.0f}) {
        pBoard->m_row.Set(Number(fRow, pBoard.get()));
        // Row 3 is the first past the count of 3. It gets a 7 in the searched column, so reading
        // 0.0 shows that the count is respected.
        Cell(3, 0, 7);
        EXPECT_EQ(pBoard->Evaluate(), 0.0f) << fRow;
    }
}

TEST_F(ScoreboardTest, CountsPastTheRecordAreHeldToIt)
{
    // 200 rows claimed: row 98 is the last whole row of the record.
    PutInt(Bytes(), 52748, 200);
    Columns({1});
    Cell(98, 0, 98);
    Owned<gcValLobbyScoreboardInfo> const pBoard = Value<gcValLobbyScoreboardInfo>(4);
    pBoard->m_column.Set(Number(1.0f, pBoard.get()));
    pBoard->m_row.Set(Number(98.0f, pBoard.get()));
    EXPECT_EQ(pBoard->Evaluate(), 98.0f);
    for (float fRow : {99.0f, 150.0f, 199.0f}) {
        pBoard->m_row.Set(Number(fRow, pBoard.get()));
        EXPECT_EQ(pBoard->Evaluate(), 0.0f) << fRow;
    }
    // The row count is reported as the record claims it, 200; only the access to cells is held to
    // the rows that fit.
    pBoard->m_nSelector = 1;
    EXPECT_EQ(pBoard->Evaluate(), 200.0f);
    // A column count past a row's 64 values: ids past the 64th are not
    // searched.
    PutInt(Bytes(), 4, 1000);
    PutInt(Bytes(), 8, 0);
    // Position 63 is the last a row has room for: its cell starts at 40 + 252 = 292 and ends with
    // the row at 296. The id at position 64 lies past that and must not be found.
    PutInt(Bytes(), 8 + 4 * 63, 63);
    PutInt(Bytes(), 8 + 4 * 64, 64);
    Cell(0, 63, 630);
    pBoard->m_nSelector = 4;
    pBoard->m_row.Set(nullptr);
    pBoard->m_column.Set(Number(63.0f, pBoard.get()));
    EXPECT_EQ(pBoard->Evaluate(), 630.0f);
    pBoard->m_column.Set(Number(64.0f, pBoard.get()));
    EXPECT_EQ(pBoard->Evaluate(), 0.0f);
    PutInt(Bytes(), 4, -5);
    pBoard->m_column.Set(Number(0.0f, pBoard.get()));
    EXPECT_EQ(pBoard->Evaluate(), 0.0f);
}

TEST_F(ScoreboardTest, BoardsAndColumnsByText)
{
    Columns({7, 12});
    PutInt(Bytes(), 52748, 1);
    Cell(0, 1, 1200);
    Owned<gcValLobbyScoreboardInfo> const pBoard = Value<gcValLobbyScoreboardInfo>(0);
    // Source 1 makes the board number come from the text. The calls recorded by the lobby then
    // show which number was parsed.
    pBoard->m_nIdSource = 1;
    struct Case {
        char16_t const* pText;
        int nBoard;
    };
    // atoi's syntax, 19 characters at most, saturating past 32 bits.
    Case const kCases[] = {
        {u"12abc", 12},
        {u"  -7", -7},
        {u"+5", 5},
        {u"abc", 0},
        {u"", 0},
        {u"9999999999999999999", INT_MAX},
        {u"00000000000000000012", 1},
    };
    // The last case has 20 digits: cut to 19 characters it loses the final 2 and gives 1 instead
    // of 12. Text that starts with no number gives board 0, which is still fetched, while -7 makes
    // no call at all.
    for (Case const& c : kCases) {
        m_lobby.m_calls.clear();
        auto* const pText = static_cast<gcTestStringLValue*>(gcTestStringLValue::New(&m_pool, pBoard.get()));
        pText->m_text = c.pText;
        pBoard->m_pBoardText.Set(pText);
        pBoard->Evaluate();
        if (c.nBoard >= 0)
            EXPECT_EQ(m_lobby.m_calls, std::vector<std::string>{"GetScoreboard(" + std::to_string(c.nBoard) + ")"});
        else
            EXPECT_TRUE(m_lobby.m_calls.empty());
    }
    pBoard->m_pBoardText.Set(nullptr);
    m_lobby.m_calls.clear();
    pBoard->Evaluate();
    EXPECT_EQ(m_lobby.m_calls, std::vector<std::string>{"GetScoreboard(0)"});
    // The column by its text.
    pBoard->m_nSelector = 4;
    EXPECT_EQ(Rendered(*pBoard), "ScoreboardInfo[<none>].???[0][<none>]");
    auto* const pColumn = static_cast<gcTestStringLValue*>(gcTestStringLValue::New(&m_pool, pBoard.get()));
    // The trailing blank ends the number, so this is id 12, at position 1 of the columns, where
    // row 0 holds 1200.
    pColumn->m_text = u"12 ";
    pBoard->m_pColumnText.Set(pColumn);
    EXPECT_EQ(pBoard->Evaluate(), 1200.0f);
}

TEST_F(ScoreboardTest, TheBoardQueryPassesNegativeBoards)
{
    m_lobby.m_nBoardQuery5 = 55;
    Owned<gcValLobbyScoreboardInfo> const pBoard = Value<gcValLobbyScoreboardInfo>(5);
    pBoard->m_board.Set(Number(-3.0f, pBoard.get()));
    // The argument truncates to 9 in the call but prints as 9.900. For this selector it takes the
    // place in the text that the row has for others.
    pBoard->m_argument.Set(Number(9.9f, pBoard.get()));
    EXPECT_EQ(pBoard->Evaluate(), 55.0f);
    EXPECT_EQ(Rendered(*pBoard), "ScoreboardInfo[-3.000].???[9.900]");
    pBoard->m_nSelector = 1;
    // The record has 4 rows, so 0.0 means that the negative board was refused. The call list
    // agrees: the query of selector 5 is the only call.
    PutInt(Bytes(), 52748, 4);
    EXPECT_EQ(pBoard->Evaluate(), 0.0f);
    EXPECT_EQ(m_lobby.m_calls, std::vector<std::string>{"ScoreboardQuery5(-3,9)"});
}

TEST_F(ScoreboardTest, ARowRecordAndTheCurrentBoardsColumns)
{
    Columns({3, 4, 4});
    PutInt(m_lobby.m_row.m_bytes, 12, 120);
    PutInt(m_lobby.m_row.m_bytes, 16, 160);
    PutInt(m_lobby.m_row.m_bytes, 40 + 4, 41);
    PutInt(m_lobby.m_row.m_bytes, 40 + 8, 42);
    Owned<gcValLobbyScoreboardRowInfo> const pRow = Value<gcValLobbyScoreboardRowInfo>(0);
    pRow->m_row.Set(Number(-0.5f, pRow.get()));
    EXPECT_EQ(pRow->Evaluate(), 120.0f);
    pRow->m_nSelector = 1;
    EXPECT_EQ(pRow->Evaluate(), 160.0f);
    pRow->m_nSelector = 2;
    // Id 4 stands at positions 1 and 2 of the current board's columns. The first is used, so the
    // value comes from offset 44 of the row record, which holds 41.
    pRow->m_column.Set(Number(4.0f, pRow.get()));
    EXPECT_EQ(pRow->Evaluate(), 41.0f);
    pRow->m_nSelector = 3;
    EXPECT_EQ(pRow->Evaluate(), 0.0f);
    // A row record carries no column ids, so selector 2 alone also fetches the current scoreboard,
    // after the row. The unknown selector 3 still fetches the row.
    EXPECT_EQ(m_lobby.m_calls,
              (std::vector<std::string>{"GetScoreboardRow(0)", "GetScoreboardRow(0)", "GetScoreboardRow(0)",
                                        "GetCurrentScoreboard", "GetScoreboardRow(0)"}));
    m_lobby.m_calls.clear();
    pRow->m_row.Set(Number(-1.0f, pRow.get()));
    EXPECT_EQ(pRow->Evaluate(), 0.0f);
    EXPECT_TRUE(m_lobby.m_calls.empty());
    pRow->m_nSelector = 2;
    EXPECT_EQ(Rendered(*pRow), "ScoreboardRowInfo.???[-1.000][4.000]");
}

// Every fill starts from a zeroed record: a lobby that writes nothing
// leaves nothing of an earlier evaluation.
class SilentLobby : public LobbyRecordsDouble {
public:
    void GetScoreboardRow(int nRow, nwLobbyScoreboardRowRecord*) override
    {
        // The double fills the scratch record, so the call runs as usual but the caller's record
        // is never written. What the value reads is then just what it put there before the call.
        LobbyRecordsDouble::GetScoreboardRow(nRow, &m_scratch);
    }
    void GetMail(int nIndex, nwLobbyMail*) override { LobbyRecordsDouble::GetMail(nIndex, &m_mailScratch); }
    nwLobbyScoreboardRowRecord m_scratch;
    nwLobbyMail m_mailScratch;
};

TEST_F(LobbyRecordTest, RecordsAreZeroedBeforeEachFill)
{
    SilentLobby lobby;
    Owned<gcValLobbyScoreboardRowInfo> const pRow = Value<gcValLobbyScoreboardRowInfo>(0);
    Owned<gcValLobbyMailInfo> const pMail = Value<gcValLobbyMailInfo>(0);
    // The rounds alternate between the two kinds of record, so that something left over from an
    // earlier evaluation would have a chance to show up in a later one.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pRow->Evaluate(), 0.0f);
        EXPECT_EQ(pMail->Evaluate(), 0.0f);
    }
}

} // namespace
