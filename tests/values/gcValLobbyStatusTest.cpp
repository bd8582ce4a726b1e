// The lobby status values: their stored forms through the family checks,
// nothing asked without a lobby, and each value's question to the lobby
// double and what it makes of the answer.
#include "values/gcValLobbyStatus.h"

#include "net/nwNetwork.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/net/LobbyRecordsDouble.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

TEST_F(ValueFamilyTest, LobbyStatusValues)
{
    CheckFamily({
        {"gcValLobbyStatus", "LobbyStatus[???][???]",
         [](cBase& v, ActionFamilyTest&) {
             static_cast<gcValLobbyStatus&>(v).m_nSelector = 9;
             static_cast<gcValLobbyStatus&>(v).m_nStatus = -4;
         },
         "LobbyStatus[???][", 0},
        {"gcValLobbySessionStatus", "LobbyGame.Is\?\?\?( )",
         [](cBase& v, ActionFamilyTest&) { static_cast<gcValLobbySessionStatus&>(v).m_nState = 7; },
         "LobbyGame.Is\?\?\?( )", 0},
        {"gcValLobbyConnectionStatus", "LobbyConnection.Is\?\?\?( )",
         [](cBase& v, ActionFamilyTest&) { static_cast<gcValLobbyConnectionStatus&>(v).m_nState = 3; },
         "LobbyConnection.Is\?\?\?( )", 0},
        {"gcValLobbyOptions", "LobbyOptions[???]",
         [](cBase& v, ActionFamilyTest&) { static_cast<gcValLobbyOptions&>(v).m_nSelector = 1; }, "LobbyOptions[???]",
         0},
        {"gcValLobbyInfo", "LobbyInfo[???]",
         [](cBase& v, ActionFamilyTest&) { static_cast<gcValLobbyInfo&>(v).m_nSelector = 13; }, "LobbyInfo[???]", 0},
    });
}

namespace {

class LobbyStatusTest : public ScriptTest {
protected:
    // Builds a V from the test's pool with no owner and puts the code in the one field that picks
    // its question. Fields other than that keep the defaults New gave them, so a gcValLobbyStatus
    // still needs its m_nStatus set by the caller.
    template <class V>
    Owned<V> Value(int32_t nSelector)
    {
        Owned<V> pValue(static_cast<V*>(V::New(&m_pool, nullptr)));
        // Chosen at compile time: the session and connection values have m_nState instead of
        // m_nSelector, and the branch that would not compile for V is discarded.
        if constexpr (requires { pValue->m_nSelector; })
            pValue->m_nSelector = nSelector;
        else
            pValue->m_nState = nSelector;
        return pValue;
    }
};

TEST_F(LobbyStatusTest, WithoutALobbyEveryValueGivesZeroAndSetAsksNothing)
{
    // Guards the premise: a lobby left behind by another test would answer the questions below.
    ASSERT_EQ(nwNetwork::GetLobby(), nullptr);
    // Code 0 matters most for the two state values: if a missing lobby were read as state 0, it
    // would match and give 1.0. 99 lies outside the selectors.
    for (int32_t n : {0, 1, 2, 3, 13, 99}) {
        EXPECT_EQ(Value<gcValLobbyStatus>(n)->Evaluate(), 0.0f);
        EXPECT_EQ(Value<gcValLobbySessionStatus>(n)->Evaluate(), 0.0f);
        EXPECT_EQ(Value<gcValLobbyConnectionStatus>(n)->Evaluate(), 0.0f);
        EXPECT_EQ(Value<gcValLobbyOptions>(n)->Evaluate(), 0.0f);
        EXPECT_EQ(Value<gcValLobbyInfo>(n)->Evaluate(), 0.0f);
    }
    // Set returns nothing to compare, so the check is that it comes back without using the null
    // lobby.
    Value<gcValLobbyOptions>(1)->Set(1.0f);
}

TEST_F(LobbyStatusTest, EachStatusQueryIsComparedWithTheCode)
{
    // No value is handed the double, yet its call list fills: its existence in this scope is
    // enough to make it the lobby that is asked.
    LobbyRecordsDouble lobby;
    lobby.m_nStatus[0] = 5;
    lobby.m_nStatus[2] = 0;
    lobby.m_nStatus[3] = -1;
    Owned<gcValLobbyStatus> const pValue = Value<gcValLobbyStatus>(0);
    pValue->m_nStatus = 5;
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    pValue->m_nSelector = 1;
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    pValue->m_nSelector = 3;
    pValue->m_nStatus = -1;
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    // An answer of 0 against code 0 is a match, not a missing answer.
    pValue->m_nSelector = 2;
    pValue->m_nStatus = 0;
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    EXPECT_EQ(lobby.m_calls, (std::vector<std::string>{"GetStatus0", "GetStatus1", "GetStatus3", "GetStatus2"}));
    // Outside the table: no question, 0.0 even where the code would match.
    lobby.m_calls.clear();
    // m_nStatus is still 0 here, so treating an unasked question as the answer 0 would wrongly
    // give 1.0.
    pValue->m_nSelector = 7;
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    pValue->m_nSelector = -1;
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    EXPECT_TRUE(lobby.m_calls.empty());
}

TEST_F(LobbyStatusTest, SessionAndConnectionStates)
{
    LobbyRecordsDouble lobby;
    Owned<gcValLobbySessionStatus> const pSession = Value<gcValLobbySessionStatus>(4);
    lobby.m_nSessionState = 4;
    EXPECT_EQ(pSession->Evaluate(), 1.0f);
    lobby.m_nSessionState = 1;
    EXPECT_EQ(pSession->Evaluate(), 0.0f);

    // Code 1 stands for states 1 and 3; every other code for itself alone.
    struct Case {
        int32_t nCode;
        int nState;
        float fExpected;
    };
    // The widening of code 1 goes one way: code 1 accepts state 3, but code 3 rejects state 1.
    Case const kCases[] = {
        {1, 1, 1.0f}, {1, 3, 1.0f}, {1, 0, 0.0f}, {1, 2, 0.0f}, {3, 3, 1.0f},
        {3, 1, 0.0f}, {0, 0, 1.0f}, {2, 2, 1.0f}, {2, 3, 0.0f},
    };
    // Made through New directly because Value would overwrite m_nState, whose default of 1 is
    // checked next.
    Owned<gcValLobbyConnectionStatus> const pConnection(
        static_cast<gcValLobbyConnectionStatus*>(gcValLobbyConnectionStatus::New(&m_pool, nullptr)));
    EXPECT_EQ(pConnection->m_nState, 1);
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << "code " << c.nCode << " state " << c.nState);
        pConnection->m_nState = c.nCode;
        lobby.m_nConnectionState = c.nState;
        EXPECT_EQ(pConnection->Evaluate(), c.fExpected);
    }
}

TEST_F(LobbyStatusTest, OptionsReadAndSetAsTruths)
{
    LobbyRecordsDouble lobby;
    Owned<gcValLobbyOptions> const pOption = Value<gcValLobbyOptions>(1);
    lobby.m_bOption[1] = true;
    EXPECT_EQ(pOption->Evaluate(), 1.0f);
    // Any number not equal to zero sets the option: 0.25 gives 1, and both 0.0 and -0.0 give 0.
    // NaN gives 1, since it compares unequal to zero.
    pOption->Set(0.25f);
    pOption->Set(0.0f);
    pOption->Set(-0.0f);
    pOption->Set(std::numeric_limits<float>::quiet_NaN());
    pOption->m_nSelector = 0;
    pOption->Set(-3.0f);
    // Reads back the -3.0 just set on option 0; the test itself writes only m_bOption[1].
    EXPECT_EQ(pOption->Evaluate(), 1.0f);
    // Selector 2 has no option behind it: neither the Set nor the Evaluate adds a call, so the
    // expected list ends at GetOption0.
    pOption->m_nSelector = 2;
    pOption->Set(1.0f);
    EXPECT_EQ(pOption->Evaluate(), 0.0f);
    EXPECT_EQ(lobby.m_calls,
              (std::vector<std::string>{"GetOption1", "SetOption1(1)", "SetOption1(0)", "SetOption1(0)",
                                        "SetOption1(1)", "SetOption0(1)", "GetOption0"}));
}

TEST_F(LobbyStatusTest, InfoAsksOneQueryPerSelector)
{
    LobbyRecordsDouble lobby;
    // Each answer is negative, non-zero and different, so an integer from the wrong query or read
    // as unsigned shows up. Selector 6 must give -8.0, while selector 7 turns its -9 into 1.0.
    for (int i = 0; i < 20; ++i)
        lobby.m_nInfo[i] = -(i + 2);
    lobby.m_fInfo13 = 2.5f;
    Owned<gcValLobbyInfo> const pInfo = Value<gcValLobbyInfo>(0);
    // Integers signed, truths 1.0 for any non-zero answer.
    std::vector<int> const kIntegers = {0, 2, 6};
    for (int32_t n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        lobby.m_calls.clear();
        pInfo->m_nSelector = n;
        // Selectors 3 and 16 are gaps within the range: they give 0.0 and ask nothing. 13 is the
        // only one answered by a float, passed on unchanged as 2.5.
        float const fExpected = n == 3 || n == 16                                 ? 0.0f
            : n == 13                                                             ? 2.5f
            : std::find(kIntegers.begin(), kIntegers.end(), n) != kIntegers.end() ? float(-(n + 2))
                                                                                  : 1.0f;
        EXPECT_EQ(pInfo->Evaluate(), fExpected);
        if (n == 3 || n == 16)
            EXPECT_TRUE(lobby.m_calls.empty());
        else
            EXPECT_EQ(lobby.m_calls, std::vector<std::string>{"InfoQuery" + std::to_string(n)});
    }
    lobby.m_nInfo[7] = 0;
    pInfo->m_nSelector = 7;
    EXPECT_EQ(pInfo->Evaluate(), 0.0f);
    // Drops the InfoQuery7 just recorded, so the list shows only what the selectors outside 0 to
    // 19 ask, which is nothing.
    lobby.m_calls.clear();
    for (int32_t n : {-1, 20, 1000}) {
        pInfo->m_nSelector = n;
        EXPECT_EQ(pInfo->Evaluate(), 0.0f);
    }
    EXPECT_TRUE(lobby.m_calls.empty());
}

} // namespace
