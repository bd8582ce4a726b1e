// The lobby actions: their stored forms through the family checks (and
// the older versions that lack fields), nothing evaluated without a lobby,
// the call each op makes with its arguments (and in which order they are
// evaluated), joining a listed game, the game settings' names handed on,
// the current game's fields (option toggles only within their lists), the
// mail record filled for every op, the board ids of texts, and the user
// commands.
#include "actions/gcDoLobbyOp.h"

#include "core/cRand.h"
#include "game/gcGame.h"
#include "net/gcNetGame.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "script/gcDesiredStringTable.h"
#include "script/values/gcValRandomNumber.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/game/TestGame.h"
#include "tests/fixtures/net/LobbyDouble.h"
#include "tests/fixtures/net/LoopbackHost.h"
#include "tests/fixtures/script/StringFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

} // namespace

// Each row names a class, gives the text of a fresh action, a lambda that fills an action in, and
// the text expected after that. The last number of a row matches how many literals its lambda
// attaches: four for the scoreboard (board, second, A and B), one for the friend and mail actions.
// A row whose lambda gains or loses a literal needs that number looked at too.
TEST_F(ActionFamilyTest, LobbyOperations)
{
    // The question marks in the expected texts are escaped because an opening or closing bracket
    // after two of them forms a trigraph, which a compiler that honours trigraphs would turn into
    // a square bracket.
    CheckFamily({
        {"gcDoLobbyOp", 0, 11, "Lobby.?\?\?(  )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<gcDoLobbyOp&>(base);
             a.m_nOp = gcDoLobbyOp::Command11;
             a.m_first.Set(test.Literal(1.0f, a));
             a.m_second.Set(test.Literal(2.0f, a));
             a.m_pJoinText.Set(gcTestStringLValue::New(test.Pool(), &a));
         },
         "Lobby.?\?\?( 1.000, 2.000 )", 2},
        {"gcDoLobbyConfigureGame", 0, 11, "LobbyGame.Set?\?\?( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<gcDoLobbyConfigureGame&>(base);
             a.m_nOp = 4;
             a.m_first.Set(test.Literal(1.0f, a));
             // The second value is filled in although the text for code 4 shows the first one
             // alone, so the text proves nothing about this slot.
             a.m_second.Set(test.Literal(2.0f, a));
         },
         "LobbyGame.Set?\?\?( 1.000 )", 2},
        {"gcDoLobbyFriendOp", 0, 11, "Friend.?\?\?( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<gcDoLobbyFriendOp&>(base);
             a.m_nOp = 7;
             a.m_index.Set(test.Literal(3.0f, a));
             a.m_bFlag = true;
         },
         "Friend.?\?\?( 3.000 )", 1},
        {"gcDoLobbyMailOp", 0, 11, "LobbyMail.?\?\?( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<gcDoLobbyMailOp&>(base);
             a.m_nOp = gcDoLobbyMailOp::MailCommand3;
             a.m_nKind = 9;
             a.m_index.Set(test.Literal(3.0f, a));
         },
         "LobbyMail.?\?\?( 3.000, ?\?\? )", 1},
        {"gcDoLobbyScoreboardOp", 0, 11, "Scoreboard.?\?\?( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<gcDoLobbyScoreboardOp&>(base);
             a.m_nOp = 4;
             // With id source 1 the text names the board and the second entry by their texts,
             // which is why the literals 1 and 2 set below don't show up in it, while A and B
             // still do.
             a.m_nIdSource = 1;
             a.m_board.Set(test.Literal(1.0f, a));
             a.m_second.Set(test.Literal(2.0f, a));
             a.m_pBoardText.Set(gcTestStringLValue::New(test.Pool(), &a));
             a.m_pSecondText.Set(gcTestStringLValue::New(test.Pool(), &a));
             a.m_a.Set(test.Literal(5.0f, a));
             a.m_b.Set(test.Literal(6.0f, a));
         },
         "Scoreboard.?\?\?( 5.000, text, text, 6.000 )", 4},
        {"gcDoLobbyUserOp", 0, 11, "User.?\?\?( 0, ?\?\? )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<gcDoLobbyUserOp&>(base);
             a.m_nOp = gcDoLobbyUserOp::UserCommand4;
             a.m_nKind = 2;
             a.m_index.Set(test.Literal(1.0f, a));
             a.m_bFlag = true;
             a.m_second.Set(test.Literal(8.0f, a));
         },
         "User.?\?\?( 1.000, 8.000 )", 2},
    });
}

namespace {

// The test's lobby installed, with a current game; the network put back
// after each test.
class LobbyOpTest : public StringTest {
protected:
    // The lobby double is given the address of the fixture's own game record. Tests that want a
    // clean game assign a new value to m_game, which keeps this pointer valid, and tests that want
    // no current game set the pointer to null.
    void SetUp() override
    {
        StringTest::SetUp();
        m_lobby.Install();
        m_lobby.m_pGame = &m_game;
    }
    // The game flags are static and a join test leaves a client running, so both are cleared here;
    // otherwise the next test would start with a running game. The base fixture is torn down last.
    void TearDown() override
    {
        gcNetGame::Stop();
        gcNetGame::s_nFlags = 0;
        StringTest::TearDown();
    }
    // Makes an action of class A in the test's pool, with no parent, and sets its op. The returned
    // Owned holds the action, and the values put in its slots are created with the action as their
    // parent.
    template <class A>
    Owned<A> New(int32_t nOp)
    {
        Owned<A> p(static_cast<A*>(A::New(&m_pool, nullptr)));
        p->m_nOp = nOp;
        return p;
    }
    // A literal of the action's that counts its evaluations.
    gcTestLiteral* Counted(cBase& owner, float fValue = 1.0f)
    {
        // The literal is returned as its own type so that a test can put it in a slot and still
        // read m_nEvaluations afterwards.
        auto* p = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &owner));
        p->m_fValue = fValue;
        return p;
    }
    // A whole number drawn from cRand at each evaluation: which of two
    // such values is evaluated first takes the first draw.
    gcValue* Draw(cBase& owner)
    {
        auto* p = static_cast<gcValRandomNumber*>(gcValRandomNumber::New(&m_pool, &owner));
        p->SetWhole(true);
        p->GetFirst().Set(Number(0.0f, p));
        // The wide range makes two equal draws in a row unlikely. Equal draws would hide the order
        // of evaluation, so the tests that use them also assert that the two differ.
        p->GetSecond().Set(Number(1000000.0f, p));
        return p;
    }
    // The first two draws after seeding, as Draw values give them.
    std::pair<int, int> TwoDraws(cBase& owner)
    {
        // This value serves only to learn the numbers and is gone when the function returns. Call
        // TwoDraws directly before the action runs, since a draw in between would shift the
        // sequence.
        Owned<gcValue> pValue(Draw(owner));
        cSetRandomSeed(1234, 0);
        int const n1 = static_cast<int>(pValue->Evaluate());
        int const n2 = static_cast<int>(pValue->Evaluate());
        // Seeding again rewinds the sequence, so the action evaluated next draws n1 first and n2
        // second, the same numbers that are returned here.
        cSetRandomSeed(1234, 0);
        return {n1, n2};
    }

    LobbyDouble m_lobby;
    nwLobbyGame m_game;
};

} // namespace

TEST_F(LobbyOpTest, WithoutALobbyNothingIsEvaluated)
{
    // Only the network's pointer is cleared. The double still exists and still records, so its
    // empty call list at the end shows that no action reached it another way.
    nwNetwork::s_pLobby = nullptr;
    // An action of the op whose value slot holds a counting literal.
    auto const check = [&]<class A>(int32_t nOp, gcDesiredValue A::*pSlot) {
        SCOPED_TRACE(testing::Message() << A::Type()->GetTypeId() << " op " << nOp);
        auto p = New<A>(nOp);
        auto* pLiteral = Counted(*p);
        ((*p).*pSlot).Set(pLiteral);
        EXPECT_EQ(p->Evaluate(), 0.0f);
        EXPECT_EQ(pLiteral->m_nEvaluations, 0);
    };
    // Op 39 answers 1 when a lobby is there, even with nothing to register, so the 0 expected here
    // shows that the lobby is looked for first.
    for (int32_t nOp : {5, 11, 35, 39})
        check(nOp, &gcDoLobbyOp::m_first);
    check(0, &gcDoLobbyConfigureGame::m_first);
    check(0, &gcDoLobbyFriendOp::m_index);
    check(0, &gcDoLobbyMailOp::m_index);
    check(4, &gcDoLobbyScoreboardOp::m_a);
    check(0, &gcDoLobbyUserOp::m_index);
    EXPECT_TRUE(m_lobby.m_calls.empty());
}

TEST_F(LobbyOpTest, EachLobbyOpMakesItsCall)
{
    // The answer has its top bit set, so it tells an unsigned conversion from a signed one: read
    // as signed it would come out near -2147483647. As a float both sides round to 2147483648,
    // since floats of that size are 256 apart.
    m_lobby.m_nUnsignedAnswer = 0x80000001u;
    float const fUnsigned = 2147483649.0f;
    struct Case {
        int32_t nOp;
        Calls calls;
        float fResult;
    };
    // Some codes share one call and differ in its argument: 2 and 32 make Command2 with false and
    // true, while 17 and 18 make Command17 with true and false.
    Case const cases[] = {
        {0, {"Command0()"}, 0.0f},
        {1, {"OnNetworkOff()"}, 0.0f},
        {2, {"Command2(false)"}, 0.0f},
        {3, {"Command3()"}, 0.0f},
        {6, {"LeaveGame()"}, 0.0f},
        {9, {"Command9()"}, 0.0f},
        {10, {"Command10()"}, 0.0f},
        {11, {"Command11(3,-2)"}, 0.0f},
        {12, {"Command12(3)"}, 0.0f},
        {17, {"Command17(true)"}, 0.0f},
        {18, {"Command17(false)"}, 0.0f},
        {19, {"Command19()"}, 0.0f},
        {20, {"Command20(3)"}, 0.0f},
        {21, {"Command21()"}, 0.0f},
        {22, {"Command22()"}, 0.0f},
        {23, {"Command23(3)"}, 0.0f},
        {24, {"Command24(3)"}, 0.0f},
        {25, {"Command25()"}, 0.0f},
        {26, {"Command26()"}, 0.0f},
        {27, {"Command27()"}, 0.0f},
        {28, {"Command28()"}, 0.0f},
        {29, {"Command29()"}, 0.0f},
        {30, {"Command30()"}, 0.0f},
        {31, {"Command31()"}, 0.0f},
        {32, {"Command2(true)"}, 0.0f},
        {33, {"Command33(3)"}, 0.0f},
        {35, {"Command35(3)"}, fUnsigned},
        {36, {"Command36()"}, 0.0f},
        {37, {"Command37(3)"}, fUnsigned},
        {38, {"Command38()"}, 0.0f},
        // No running game: no settings, nothing registered.
        {39, {}, 1.0f},
        {40, {"Command40()"}, 0.0f},
        {41, {"Command41(3)"}, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nOp);
        m_lobby.m_calls.clear();
        auto p = New<gcDoLobbyOp>(c.nOp);
        // The fractions show that arguments are cut toward zero: 3.7 becomes 3, where rounding
        // would give 4, and -2.2 becomes -2, where rounding down would give -3.
        p->m_first.Set(Number(3.7f, p.get()));
        p->m_second.Set(Number(-2.2f, p.get()));
        EXPECT_EQ(p->Evaluate(), c.fResult);
        EXPECT_EQ(m_lobby.m_calls, c.calls);
    }
    // These codes make no call and answer 0, including -1 and 42, which lie just outside the codes
    // listed above.
    for (int32_t nOp : {4, 7, 8, 13, 14, 15, 16, 34, 42, -1}) {
        SCOPED_TRACE(nOp);
        m_lobby.m_calls.clear();
        EXPECT_EQ(New<gcDoLobbyOp>(nOp)->Evaluate(), 0.0f);
        EXPECT_TRUE(m_lobby.m_calls.empty());
    }
}

TEST_F(LobbyOpTest, Command11EvaluatesTheSecondValueFirst)
{
    auto p = New<gcDoLobbyOp>(gcDoLobbyOp::Command11);
    auto const [n1, n2] = TwoDraws(*p);
    ASSERT_NE(n1, n2);
    // The slots are filled in the order first, second, yet the second is evaluated first and takes
    // n1. The call is therefore expected to carry n2 as its first argument. Changing the
    // evaluation order in the action would change which random numbers a game gets.
    p->m_first.Set(Draw(*p));
    p->m_second.Set(Draw(*p));
    p->Evaluate();
    EXPECT_EQ(m_lobby.m_calls, (Calls{"Command11(" + std::to_string(n2) + "," + std::to_string(n1) + ")"}));
}

TEST_F(LobbyOpTest, RegisterNamesHandsOnTheNamesOfBothTables)
{
    TestGame game;
    TestFrame const frame;
    // The settings come with the test game created above. Without a running game the same op
    // registers nothing, as the row for code 39 in the test of all ops shows.
    ASSERT_NE(gcGameSettings::Get(), nullptr);
    gcGameSettings& settings = *gcGameSettings::Get();
    gcStringTable* const pFirst = LoadedStrings(1, {u"alpha", nullptr, u"beta"});
    gcStringTable* const pSecond = LoadedStrings(2, {u"gamma"});
    ASSERT_TRUE(pFirst && pSecond);
    gcStringTable* const tables[] = {pFirst, pSecond};
    for (int i = 0; i < 2; ++i) {
        auto* pReference = new (&gcGame::s_gamePool) gcDesiredStringTable(&settings);
        // The reference is told to find its table through the handle set on the next line. Slot 0
        // feeds RegisterNameA and slot 1 feeds RegisterNameB, so the order of the tables array
        // matters.
        pReference->m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
        pReference->m_handle = cHandleT<gcStringTable>(tables[i]);
        settings.m_lobbyStringTables[i].Set(pReference);
    }
    EXPECT_EQ(New<gcDoLobbyOp>(gcDoLobbyOp::RegisterNames)->Evaluate(), 1.0f);
    // The table's empty slot holds no string.
    EXPECT_EQ(m_lobby.m_calls, (Calls{"RegisterNameA(alpha)", "RegisterNameA(beta)", "RegisterNameB(gamma)"}));

    // A reference that finds no table contributes nothing.
    settings.m_lobbyStringTables[0].Get()->m_handle = cHandleT<gcStringTable>();
    m_lobby.m_calls.clear();
    New<gcDoLobbyOp>(gcDoLobbyOp::RegisterNames)->Evaluate();
    EXPECT_EQ(m_lobby.m_calls, (Calls{"RegisterNameB(gamma)"}));
}

TEST_F(LobbyOpTest, JoiningWithoutACurrentGameStartsNothing)
{
    // The listed game is selected before the current one is asked for, so SelectGame is still
    // expected, with 2.9 cut to 2. With no game to join, FinishJoin isn't called, the answer is 0
    // and no network flag is set.
    m_lobby.m_pGame = nullptr;
    auto p = New<gcDoLobbyOp>(gcDoLobbyOp::JoinGame);
    p->m_first.Set(Number(2.9f, p.get()));
    EXPECT_EQ(p->Evaluate(), 0.0f);
    EXPECT_EQ(m_lobby.m_calls, (Calls{"SelectGame(2)", "GetCurrentGame()"}));
    EXPECT_EQ(gcNetGame::s_nFlags, 0u);
}

TEST_F(LobbyOpTest, JoinGameReachesTheListedHostWithSevenCharactersOfTheJoinText)
{
    LoopbackHost host;
    // The client takes the address to join from the current game's record, so the loopback host
    // has to be entered there before the action runs. The first value is left empty and counts as
    // 0, hence SelectGame(0).
    m_game.SetHostAddress(host.Address());
    auto p = New<gcDoLobbyOp>(gcDoLobbyOp::JoinGame);
    p->m_pJoinText.Set(TextValue(u"sesame1234", p.get()));
    EXPECT_EQ(p->Evaluate(), 1.0f);
    EXPECT_EQ(m_lobby.m_calls, (Calls{"SelectGame(0)", "GetCurrentGame()", "FinishJoin()"}));
    EXPECT_EQ(gcNetGame::s_nFlags & (gcNetGame::s_nRunning | gcNetGame::s_nClient),
              gcNetGame::s_nRunning | gcNetGame::s_nClient);
    // The password is read from what the host really received: of the ten characters in the join
    // text the first seven arrive, so "sesame1234" becomes "sesame1".
    EXPECT_EQ(LoopbackHost::PasswordOf(host.Receive()), "sesame1");
}

TEST_F(LobbyOpTest, ConfigureGameSetsTheFieldAndMarksTheGame)
{
    struct Case {
        int32_t nOp;
        float fValue;
        int nOffset;
        int32_t nInt; // for an integer field
        int nByte;    // for a truth (-1: an integer field)
    };
    // Integer fields cut toward zero, so -7.9 is stored as -7. Code 17 lands 24 bytes past the
    // field of code 11, which is six codes of four bytes each. A truth is compared with zero
    // before any cutting: 0.25 sets the flag although it would cut to 0, and so do -1 and NaN,
    // which is not equal to zero.
    Case const cases[] = {
        {0, -7.9f, nwLobbyGame::s_nValueA, -7, -1},
        {1, 8.5f, nwLobbyGame::s_nValueB, 8, -1},
        {4, 9.0f, nwLobbyGame::s_nValueC, 9, -1},
        {9, 10.0f, nwLobbyGame::s_nValueD, 10, -1},
        {11, 11.0f, nwLobbyGame::s_nValueE, 11, -1},
        {17, 17.0f, nwLobbyGame::s_nValueE + 24, 17, -1},
        {3, 0.25f, nwLobbyGame::s_nFlagA, 0, 1},
        {5, -1.0f, nwLobbyGame::s_nFlagB, 0, 1},
        {6, std::numeric_limits<float>::quiet_NaN(), nwLobbyGame::s_nFlagC, 0, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nOp);
        // The record starts fresh for each row, so the changed flag checked at the end was set by
        // this run and not by an earlier one.
        m_game = nwLobbyGame();
        auto p = New<gcDoLobbyConfigureGame>(c.nOp);
        p->m_first.Set(Number(c.fValue, p.get()));
        EXPECT_EQ(p->Evaluate(), 1.0f);
        if (c.nByte < 0) {
            EXPECT_EQ(m_game.GetInt(c.nOffset), c.nInt);
        } else {
            EXPECT_EQ(m_game.m_bytes[c.nOffset], c.nByte);
        }
        EXPECT_EQ(m_game.m_bytes[130], 1) << "the changed flag";
    }
    // Code 2 and codes past 17 only mark the game; 0.0 as a truth clears.
    for (int32_t nOp : {2, 18, -1}) {
        m_game = nwLobbyGame();
        nwLobbyGame const before = m_game;
        New<gcDoLobbyConfigureGame>(nOp)->Evaluate();
        // The mark is taken off again so that the comparison of the whole record finds any other
        // byte the code might have touched.
        m_game.SetTruth(nwLobbyGame::s_nChanged, false);
        EXPECT_EQ(std::memcmp(m_game.m_bytes, before.m_bytes, sizeof before.m_bytes), 0);
    }
    m_game.SetTruth(nwLobbyGame::s_nFlagA, true);
    // The action has no value in its slot, which counts as 0.0, so the flag set just before is
    // cleared.
    New<gcDoLobbyConfigureGame>(3)->Evaluate();
    EXPECT_FALSE(m_game.GetTruth(nwLobbyGame::s_nFlagA));

    m_lobby.m_pGame = nullptr;
    EXPECT_EQ(New<gcDoLobbyConfigureGame>(0)->Evaluate(), 0.0f) << "no current game";
}

TEST_F(LobbyOpTest, TogglesActOnlyWithinTheirLists)
{
    // FlagD inverts on every run without evaluating the value.
    auto pFlag = New<gcDoLobbyConfigureGame>(gcDoLobbyConfigureGame::ToggleFlagD);
    auto* pLiteral = Counted(*pFlag);
    pFlag->m_first.Set(pLiteral);
    // Two runs take the flag from false to true and back. The attached literal must stay at zero
    // evaluations, which sets this code apart from the two option toggles below, whose value is
    // the index.
    pFlag->Evaluate();
    EXPECT_TRUE(m_game.GetTruth(nwLobbyGame::s_nFlagD));
    pFlag->Evaluate();
    EXPECT_FALSE(m_game.GetTruth(nwLobbyGame::s_nFlagD));
    EXPECT_EQ(pLiteral->m_nEvaluations, 0);

    struct Case {
        int32_t nOp;
        float fIndex;
        int nByte; // the byte inverted; -1 for none
    };
    // The index is cut toward zero before its range is checked, so -0.5 counts as 0 and is
    // accepted while -1.0 is refused. The second list covers bytes 139 to 143: 4.9 becomes 4, and
    // 139 + 4 is 143. The first list ends at 138 with index 5. Letting -1 through on the second
    // list would therefore invert the last option of the first, and NaN must be refused as well.
    Case const cases[] = {
        {gcDoLobbyConfigureGame::ToggleSecondOption, 0.0f, 139},
        {gcDoLobbyConfigureGame::ToggleSecondOption, 4.9f, 143},
        {gcDoLobbyConfigureGame::ToggleSecondOption, -0.5f, 139},
        {gcDoLobbyConfigureGame::ToggleSecondOption, 5.0f, -1},
        {gcDoLobbyConfigureGame::ToggleSecondOption, -1.0f, -1},
        {gcDoLobbyConfigureGame::ToggleSecondOption, -1000.0f, -1},
        {gcDoLobbyConfigureGame::ToggleFirstOption, 5.5f, 138},
        {gcDoLobbyConfigureGame::ToggleFirstOption, 6.0f, -1},
        {gcDoLobbyConfigureGame::ToggleFirstOption, -1.0f, -1},
        {gcDoLobbyConfigureGame::ToggleFirstOption, std::numeric_limits<float>::quiet_NaN(), -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nOp << " " << c.fIndex);
        m_game = nwLobbyGame();
        auto p = New<gcDoLobbyConfigureGame>(c.nOp);
        p->m_first.Set(Number(c.fIndex, p.get()));
        EXPECT_EQ(p->Evaluate(), 1.0f);
        for (int i = 0; i < nwLobbyGame::s_nSize; ++i) {
            // Each byte but the changed mark is compared, which catches a toggle that spills into
            // a neighbouring field. It relies on a new nwLobbyGame being zero in all of them.
            if (i != nwLobbyGame::s_nChanged) {
                EXPECT_EQ(m_game.m_bytes[i], i == c.nByte ? 1 : 0) << "byte " << i;
            }
        }
        if (c.nByte >= 0) {
            // The same action runs again on the same record, so the byte must return to 0; an
            // action that merely set the option would leave it at 1.
            p->Evaluate();
            EXPECT_EQ(m_game.m_bytes[c.nByte], 0) << "inverted back";
        }
    }
}

TEST_F(LobbyOpTest, FriendAndMailCommands)
{
    for (int32_t nOp = 0; nOp <= 13; ++nOp) {
        SCOPED_TRACE(nOp);
        m_lobby.m_calls.clear();
        auto p = New<gcDoLobbyFriendOp>(nOp);
        p->m_index.Set(Number(-2.5f, p.get()));
        p->m_bFlag = true;
        EXPECT_EQ(p->Evaluate(), 0.0f);
        // The codes 0 to 13 each have a command of the same number, and the index -2.5 reaches it
        // as -2. Code 2 alone passes the flag on, although the flag is set for all of them.
        std::string const expected = "FriendCommand" + std::to_string(nOp) + (nOp == 2 ? "(-2,true)" : "(-2)");
        EXPECT_EQ(m_lobby.m_calls, (Calls{expected}));
    }
    m_lobby.m_calls.clear();
    New<gcDoLobbyFriendOp>(14)->Evaluate();
    EXPECT_TRUE(m_lobby.m_calls.empty());

    // The mail record the lobby filled is what the command gets.
    m_lobby.m_mail.SetInt(nwLobbyMail::s_nFlags, 0x41);
    struct Case {
        int32_t nOp;
        Calls calls;
    };
    // Codes 1 and 2 share MailCommand1 and differ in its truth, and the kind 9 reaches code 3
    // alone. Code 7 has no command, yet the mail is still fetched.
    Case const cases[] = {
        {0, {"GetMail(4,mail0)", "MailCommand0(mail65)"}},
        {1, {"GetMail(4,mail0)", "MailCommand1(mail65,false)"}},
        {2, {"GetMail(4,mail0)", "MailCommand1(mail65,true)"}},
        {3, {"GetMail(4,mail0)", "MailCommand3(mail65,9)"}},
        {7, {"GetMail(4,mail0)"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nOp);
        m_lobby.m_calls.clear();
        auto p = New<gcDoLobbyMailOp>(c.nOp);
        p->m_nKind = 9;
        p->m_index.Set(Number(4.2f, p.get()));
        EXPECT_EQ(p->Evaluate(), 0.0f);
        EXPECT_EQ(m_lobby.m_calls, c.calls);
    }
}

TEST_F(LobbyOpTest, ScoreboardCommandsTakeTheirArguments)
{
    struct Case {
        int32_t nOp;
        char const* pCall;
        char const* pText;
    };
    // Board 1, second 2, A 5, B 6.
    Case const cases[] = {
        {0, "ScoreboardCommand0(1)", "( 1.000 )"},
        {1, "ScoreboardCommand1(1)", "( 1.000 )"},
        {2, "ScoreboardCommand2(1,2)", "( 1.000, 2.000 )"},
        {3, "ScoreboardCommand3(1,2)", "( 1.000, 2.000 )"},
        {4, "ScoreboardCommand4(1,5,2,6)", "( 5.000, 1.000, 2.000, 6.000 )"},
        {5, "ScoreboardCommand5(5,0)", "( 5.000 )"},
        {6, "ScoreboardCommand6(5)", "( 5.000 )"},
        {7, "ScoreboardCommand7(5)", "( 5.000 )"},
        {8, "ScoreboardCommand8(5,6)", "( 5.000, 6.000 )"},
        {9, "ScoreboardCommand9(1)", "( 1.000 )"},
        {10, "ScoreboardCommand10(1,2)", "( 1.000, 2.000 )"},
        {11, "ScoreboardCommand11(1,2)", "( 1.000, 2.000 )"},
        {12, "ScoreboardCommand12()", "(  )"},
        {13, "ScoreboardCommand13(1,5,6)", "( 5.000, 1.000, 6.000 )"},
        {14, "ScoreboardCommand14(1,5,6)", "( 5.000, 1.000, 6.000 )"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nOp);
        m_lobby.m_calls.clear();
        auto p = New<gcDoLobbyScoreboardOp>(c.nOp);
        p->m_board.Set(Number(1.0f, p.get()));
        p->m_second.Set(Number(2.0f, p.get()));
        p->m_a.Set(Number(5.0f, p.get()));
        p->m_b.Set(Number(6.0f, p.get()));
        EXPECT_EQ(p->Evaluate(), 0.0f);
        EXPECT_EQ(m_lobby.m_calls, (Calls{c.pCall}));
        // The text shows the numbers as their own texts.
        std::string const text = ExpressionText(*p);
        // The comparison starts at the first bracket, so the op's name in front of it is not
        // checked here.
        EXPECT_EQ(text.substr(text.find('(')), c.pText);
    }
    m_lobby.m_calls.clear();
    New<gcDoLobbyScoreboardOp>(15)->Evaluate();
    EXPECT_TRUE(m_lobby.m_calls.empty());
}

TEST_F(LobbyOpTest, ScoreboardBEvaluatesBeforeA)
{
    auto p = New<gcDoLobbyScoreboardOp>(8);
    auto const [n1, n2] = TwoDraws(*p);
    p->m_a.Set(Draw(*p));
    p->m_b.Set(Draw(*p));
    p->Evaluate();
    // B is evaluated first and takes n1, so A, the first argument of the call, carries n2.
    EXPECT_EQ(m_lobby.m_calls, (Calls{"ScoreboardCommand8(" + std::to_string(n2) + "," + std::to_string(n1) + ")"}));
}

TEST_F(LobbyOpTest, BoardTextsAreReadAsDecimalsOfNineteenCharacters)
{
    struct Case {
        char16_t const* pText;
        int32_t nBoard;
    };
    // Reading stops at the first character that isn't part of a number, and a text without one
    // gives 0. The cut to 19 characters comes before reading: in the last row 17 zeros and "12"
    // remain, so the board is 12 and not 1234. A number too large for 32 bits ends at the nearest
    // limit instead of wrapping round.
    Case const cases[] = {
        {u"12abc", 12},
        {u" -12", -12},
        {u"abc", 0},
        {u"", 0},
        // 25 digits: the first 19, saturated to 32 bits.
        {u"1234567890123456789012345", 2147483647},
        {u"-9999999999999999999", -2147483647 - 1},
        // Characters past the 19th are cut before it is read.
        {u"000000000000000001234", 12},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.pText, c.pText + std::char_traits<char16_t>::length(c.pText)));
        m_lobby.m_calls.clear();
        auto p = New<gcDoLobbyScoreboardOp>(2);
        // Id source 1 takes the board from its text. The value 99 set below is a decoy that would
        // appear in the call if the number were used instead.
        p->m_nIdSource = 1;
        p->m_pBoardText.Set(TextValue(c.pText, p.get()));
        p->m_board.Set(Number(99.0f, p.get()));
        p->Evaluate();
        EXPECT_EQ(m_lobby.m_calls, (Calls{"ScoreboardCommand2(" + std::to_string(c.nBoard) + ",0)"}))
            << "no second text: 0";
    }
}

// The scoreboard block spelled out: version 2 with a bare board text (a
// settable test string, type id 992: its block of version 1 holding the
// string block), and version 1, which lacks values A and B.
TEST_F(ActionFamilyTest, TheScoreboardBlockAgainstItsBytes)
{
    gcActionClass const* const pEntry = FindClass("gcDoLobbyScoreboardOp");
    ASSERT_NE(pEntry, nullptr);
    Owned<gcDoLobbyScoreboardOp> const pAction(
        static_cast<gcDoLobbyScoreboardOp*>(gcDoLobbyScoreboardOp::New(&m_pool, nullptr)));
    pAction->m_nOp = 4;
    pAction->m_nIdSource = 1;
    pAction->m_pBoardText.Set(gcTestStringLValue::New(&m_pool, pAction.get()));

    // The file header, the outer block, the statement block (the
    // expression block and the disabled byte), op 4, id source 1, the
    // board and second values (a version-1 block of an empty member
    // each), the board text (its type id, then its block), no second
    // text; from version 2 values A and B.
    auto const spell = [](unsigned int nVersion) {
        BigEndianBytes b;
        // The first argument of BlockBegin is the offset in the file at which the block ends. The
        // file header takes 4 bytes, a block's beginning 12 and its end 4, so the outer block's
        // contents start at 16. Version 2 ends 40 bytes later than version 1, at 184 instead of
        // 144, for the two extra value blocks of 20 bytes each.
        b.FileHeader().BlockBegin(nVersion == 2 ? 184 : 144, nVersion);
        // The statement block starts at 16 and the empty expression block at 28, ending at 44. The
        // disabled byte is padded to 48, and the end of the statement block brings it to 52.
        b.BlockBegin(52, 3).BlockBegin(44, 1).BlockEnd().U8(0).Pad4().BlockEnd();
        b.U32(4).U32(1);
        b.BlockBegin(80, 1).U32(0xFFFFFFFFu).BlockEnd();
        b.BlockBegin(100, 1).U32(0xFFFFFFFFu).BlockEnd();
        // The type id fills bytes 100 to 104. Two nested beginnings then reach 128, so the inner
        // block ends at 132 and the outer one at 136. A member added before this point moves all
        // the end offsets that follow.
        b.U32(992).BlockBegin(136, 1).BlockBegin(132, 1).BlockEnd().BlockEnd();
        b.U32(0xFFFFFFFFu);
        if (nVersion == 2) {
            b.BlockBegin(160, 1).U32(0xFFFFFFFFu).BlockEnd();
            b.BlockBegin(180, 1).U32(0xFFFFFFFFu).BlockEnd();
        }
        b.BlockEnd();
        return b.Get();
    };
    for (unsigned int nVersion : {2u, 1u}) {
        SCOPED_TRACE(nVersion);
        std::vector<uint8_t> const bytes = WrittenAt(*pEntry, *pAction, nVersion);
        std::vector<uint8_t> const spelled = spell(nVersion);
        // The length has to be asserted first, because the next line builds a range of that many
        // bytes and would run past the end of a shorter vector. Bytes written beyond the spelled
        // ones are not compared.
        ASSERT_GE(bytes.size(), spelled.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(spelled.size())), spelled);

        Owned<gcDoLobbyScoreboardOp> const pRead(
            static_cast<gcDoLobbyScoreboardOp*>(gcDoLobbyScoreboardOp::New(&m_pool, nullptr)));
        // Both versions must load into a fresh action, so a reader that expects A and B in a
        // version 1 block fails here. The board text has to come back as the type its id names,
        // and the absent second text as null.
        ASSERT_TRUE(ReadBytes(bytes, *pRead));
        EXPECT_EQ(pRead->m_nOp, 4);
        EXPECT_EQ(pRead->m_nIdSource, 1);
        ASSERT_NE(pRead->m_pBoardText.Get(), nullptr);
        EXPECT_EQ(pRead->m_pBoardText.Get()->GetType(), gcTestStringLValue::Type());
        EXPECT_EQ(pRead->m_pSecondText.Get(), nullptr);
    }
}

TEST_F(LobbyOpTest, UserCommandsTakeTheUsersIdAndEndWithTheUpdate)
{
    m_lobby.m_users.resize(2);
    // The id is given to user 1 alone, so 4711 in the calls shows that the index 1.9 was cut to 1
    // and that the id came from the record found, not from the index.
    m_lobby.m_users[1].SetInt(nwLobbyUser::s_nUserId, 4711);
    struct Case {
        int32_t nOp;
        char const* pCall; // null: only the update
    };
    Case const cases[] = {
        {0, "UserCommand0(4711,3)"},
        {1, "UserCommand1(4711,true)"},
        {2, "UserCommand2(4711)"},
        {3, "UserCommand3(4711)"},
        {4, "UserCommand4(4711,-8)"},
        {5, "UserCommand5(4711)"},
        {6, nullptr},
        {7, nullptr},
        {-1, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nOp);
        m_lobby.m_calls.clear();
        auto p = New<gcDoLobbyUserOp>(c.nOp);
        p->m_nKind = 3;
        p->m_bFlag = true;
        p->m_index.Set(Number(1.9f, p.get()));
        p->m_second.Set(Number(-8.6f, p.get()));
        EXPECT_EQ(p->Evaluate(), 0.0f);
        Calls expected{"GetUser(1)"};
        if (c.pCall)
            expected.push_back(c.pCall);
        // The update comes last for each code, even for 6, 7 and -1, which make no command of
        // their own.
        expected.push_back("UserUpdated(4711)");
        EXPECT_EQ(m_lobby.m_calls, expected);
    }
    // The users aren't reset between the rows, so the value written in the row for code 4, where
    // -8.6 is cut to -8, is still in the record after the loop.
    EXPECT_EQ(m_lobby.m_users[1].GetInt(nwLobbyUser::s_nUserValue), -8) << "SetUserValue wrote the record";

    // No user: nothing after the lookup.
    m_lobby.m_calls.clear();
    // Index 5 lies past the two users. The lookup finds nobody, and then neither the command nor
    // the closing update may follow, as there is no id to pass.
    auto p = New<gcDoLobbyUserOp>(2);
    p->m_index.Set(Number(5.0f, p.get()));
    EXPECT_EQ(p->Evaluate(), 0.0f);
    EXPECT_EQ(m_lobby.m_calls, (Calls{"GetUser(5)"}));
}
