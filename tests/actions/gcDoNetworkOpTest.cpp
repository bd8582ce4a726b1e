// The network action: its stored form through the family checks (version 2
// without the address), leaving a network game only while one runs, the
// random sequence shared from the host side only, the browser's address
// cut to its room, the connection count and interface index truncated,
// the mode set and the ops that do nothing.
#include "actions/gcDoNetworkOp.h"

#include "actions/gcDoLobbyOp.h"

#include "core/cDateTime.h"
#include "core/cInStream.h"
#include "core/cRand.h"
#include "core/nwMsgType.h"
#include "net/gcNetGame.h"
#include "net/nwMsgBuffer.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/game/TwoPeers.h"
#include "tests/fixtures/net/LobbyDouble.h"
#include "tests/fixtures/net/LoopbackHost.h"
#include "values/gcValNetworkState.h"
#include "tests/fixtures/script/StringFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <string>

namespace {

using Op = gcDoNetworkOp;

} // namespace

TEST_F(ActionFamilyTest, NetworkOperations)
{
    // The backslashes in the expected texts split up runs of question marks: an unbroken run
    // before a parenthesis could be read as a trigraph, turning the text into a bracket. The last
    // number of the row, 1, equals the number of literals the filler sets.
    CheckFamily({
        {"gcDoNetworkOp", 0, 11, "Network.?\?\?( )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Op&>(base);
             a.m_nOp = Op::SetMaxConnections;
             // The literal 2.0 is what the filled text shows as 2.000. The address set next does
             // not appear there, because the text follows the op and this op takes a number.
             a.m_value.Set(test.Literal(2.0f, a));
             a.m_pAddress.Set(gcTestStringLValue::New(test.Pool(), &a));
         },
         "Network.?\?\?( 2.000 )", 1},
    });
}

TEST_F(ActionFamilyTest, TheNetworkTextShowsTheArgumentOfItsOp)
{
    Owned<Op> const pAction(static_cast<Op*>(Op::New(&m_pool, nullptr)));
    pAction->m_nOp = Op::SetInterface;
    EXPECT_EQ(Text(*pAction), "Network.?\?\?( 0 )");
    pAction->m_nOp = Op::StartWebBrowser;
    EXPECT_EQ(Text(*pAction), "Network.?\?\?( <none> )");
    pAction->m_pAddress.Set(gcTestStringLValue::New(&m_pool, pAction.get()));
    // Finding the prefix at position 0 means the text starts with it. Only the two ends are
    // checked, so the way the string value writes itself in between is left open.
    EXPECT_EQ(Text(*pAction).find("Network.?\?\?( "), 0u);
    EXPECT_NE(Text(*pAction).find(" )"), std::string::npos);
}

namespace {

// The network layer put back after each test: offline, no socket, no
// lobby.
class NetworkOpTest : public StringTest {
protected:
    // These are statics that outlive a test, so whatever one test leaves would be the next one's
    // starting state. The connection limit goes back to 1, not 0, and the address is emptied by
    // ending it at its first character.
    void TearDown() override
    {
        gcNetGame::s_nFlags = 0;
        gcNetGame::s_nServerClientId = 0;
        gcNetGame::s_nMaxConnections = 1;
        nwNetwork::SetGameMode(nwNetwork::nwGameMode_None);
        nwNetwork::s_sWebAddress[0] = '\0';
    }
    // Builds an action without evaluating it, for tests that still have to fill in the address.
    // Without fValue the action's value stays unset, which is a different case from a value of
    // 0.0.
    Owned<Op> Action(int32_t nOp, std::optional<float> fValue = std::nullopt)
    {
        Owned<Op> pAction(static_cast<Op*>(Op::New(&m_pool, nullptr)));
        pAction->m_nOp = nOp;
        if (fValue)
            pAction->m_value.Set(Number(*fValue, pAction.get()));
        return pAction;
    }
    // The temporary action lives until the end of the full expression, so it is still there while
    // Evaluate runs and is gone once the result has been returned.
    float Run(int32_t nOp, std::optional<float> fValue = std::nullopt) { return Action(nOp, fValue)->Evaluate(); }
};

} // namespace

TEST_F(NetworkOpTest, DisconnectLeavesOnlyARunningGame)
{
    LobbyDouble lobby;
    lobby.Install();
    // Not running: every flag stays, the lobby is not asked.
    gcNetGame::s_nFlags = 0x1E;
    // Bit 0 is clear in 0x1E, so no game is running although the other low bits are set. The id 3
    // stays in place for the second half, where the running case has to bring it to 0.
    gcNetGame::s_nServerClientId = 3;
    EXPECT_EQ(Run(Op::Disconnect), 0.0f);
    EXPECT_EQ(gcNetGame::s_nFlags, 0x1Eu);
    EXPECT_EQ(gcNetGame::s_nServerClientId, 3);
    EXPECT_TRUE(lobby.m_calls.empty());

    // Running: the lobby's game left, the socket destroyed, bits 0, 1, 2
    // and 4 cleared and the others kept.
    nwNetwork::s_hGameSocket = nwSocket::Create(new FakeTransport(std::make_shared<FakeWire>()), 1, 2, 0x400);
    // The handle is copied before the op runs, so that the same socket can be looked up
    // afterwards. The check that it resolves now gives the later null its meaning.
    nwSocketHandle const hSocket = nwNetwork::GetGameSocket();
    ASSERT_NE(nwSocket::GetSocket(hSocket), nullptr);
    gcNetGame::s_nFlags = 0x1F;
    EXPECT_EQ(Run(Op::Disconnect), 0.0f);
    // Worked through: 0x1F without bits 0, 1, 2 and 4 (0x17) leaves 0x08. Bit 3 survives, so the
    // op masks the flags and does not simply zero them.
    EXPECT_EQ(gcNetGame::s_nFlags, 0x08u);
    EXPECT_EQ(gcNetGame::s_nServerClientId, 0);
    EXPECT_EQ(lobby.m_calls, (std::vector<std::string>{"LeaveGame()"}));
    EXPECT_EQ(nwSocket::GetSocket(hSocket), nullptr) << "the game socket is gone";
}

TEST_F(NetworkOpTest, TheRandomSequenceIsSharedFromTheHostSideOnly)
{
    // A client keeps its generator and its flags.
    cSetRandomSeed(77, 5);
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    Run(Op::SynchronizeRandom);
    // Both start at 0, which differs from the 77 and 5 set above, so the comparisons cannot pass
    // on the initial values.
    unsigned int nSeed = 0, nCounter = 0;
    cGetRandomSeed(&nSeed, &nCounter);
    EXPECT_EQ(nSeed, 77u);
    EXPECT_EQ(nCounter, 5u);
    EXPECT_EQ(gcNetGame::s_nFlags, gcNetGame::s_nRunning | gcNetGame::s_nClient);

    // Standalone: reseeded from the calendar, counter 0, the flag set,
    // nothing sent (no socket).
    gcNetGame::s_nFlags = 0;
    // The clock is read before and again after the op, and the seed must lie between the two. An
    // exact comparison would fail whenever the clock moved on in the meantime.
    uint32_t const nBefore = cDateTime::Now();
    Run(Op::SynchronizeRandom);
    cGetRandomSeed(&nSeed, &nCounter);
    EXPECT_GE(nSeed, nBefore);
    EXPECT_LE(nSeed, cDateTime::Now());
    EXPECT_EQ(nCounter, 0u);
    // The flags are compared whole, starting from 0, so this also shows that no running, client or
    // server bit was added.
    EXPECT_EQ(gcNetGame::s_nFlags, gcNetGame::s_nSeedShared);
}

TEST_F(NetworkOpTest, TheServerSendsTheSeedToEveryPeer)
{
    TwoPeers peers;
    // Sent with flags 1: to the peers that joined.
    peers.A().m_nSendMask |= nwConnection::s_nSendMaskReady;
    peers.B().m_nSendMask |= nwConnection::s_nSendMaskReady;
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    Run(Op::SynchronizeRandom);
    // Masked here, unlike in the standalone case, because the running and server bits set above
    // are expected to be there as well.
    EXPECT_EQ(gcNetGame::s_nFlags & gcNetGame::s_nSeedShared, gcNetGame::s_nSeedShared);
    // Reliably (method 2), message 34, to both peers.
    EXPECT_EQ(TwoPeers::Summaries(peers.A()), (std::vector<std::string>{"2:34"}));
    EXPECT_EQ(TwoPeers::Summaries(peers.B()), (std::vector<std::string>{"2:34"}));

    // A client that receives it draws the server's sequence from here.
    std::vector<TwoPeers::Queued> const queued = TwoPeers::QueuedOn(peers.A());
    // Stops the test before queued[0] is used on an empty list.
    ASSERT_EQ(queued.size(), 1u);
    std::vector<uint32_t> expected;
    unsigned int nSeed = 0, nCounter = 0;
    // The seed is read before the three draws below. It is needed afterwards to choose a starting
    // point that is surely a different one.
    cGetRandomSeed(&nSeed, &nCounter);
    for (int i = 0; i < 3; ++i)
        expected.push_back(cRand());
    // The generator is moved away to another seed and counter. If reading the message did nothing,
    // the draws at the end would come from this sequence and not match the three recorded ones.
    cSetRandomSeed(nSeed + 1, 40);
    // The same process now plays the receiving side: the flags are switched to client before the
    // message taken from the server's queue is read.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    // Looked up by the number seen in the summary "2:34", so the test also covers that message 34
    // is registered as one that can be received.
    nwMsgType const* const pType = nwMsgType::FindReceivable(34);
    ASSERT_NE(pType, nullptr);
    nwMsgBuffer buffer;
    nwMsg* const pMessage = pType->GetNewFunc()(buffer);
    // The stream runs over the payload bytes held in queued, which therefore has to stay alive
    // until Read has finished.
    cInStream in(queued[0].m_payload.data(), static_cast<int>(queued[0].m_payload.size()));
    pMessage->Read(in, 0, nwAddress{}, peers.A().GetHandle());
    for (uint32_t nExpected : expected)
        EXPECT_EQ(cRand(), nExpected);
}

TEST_F(NetworkOpTest, TheBrowserGetsTheAddressCutToItsRoom)
{
    Owned<Op> const pAction = Action(Op::StartWebBrowser);
    // A leftover text is planted first. Without it an address that was already empty would pass
    // even if the op never wrote to it.
    nwNetwork::s_sWebAddress[0] = 'x';
    nwNetwork::s_sWebAddress[1] = '\0';
    pAction->Evaluate();
    EXPECT_STREQ(nwNetwork::s_sWebAddress, "") << "no address value: an empty address";

    struct Case {
        size_t nLength;
        size_t nPassed;
    };
    // 2047 characters are the longest address that passes whole; 3000 are cut to the same 2047.
    // The short case shows that nothing is padded.
    for (Case const c : {Case{20, 20}, Case{2047, 2047}, Case{3000, 2047}}) {
        SCOPED_TRACE(c.nLength);
        std::u16string text(c.nLength, u'a');
        // The first character differs from the rest, so the comparison shows that the beginning is
        // kept and the end cut off. For length 20 the expected text is one h and 19 times a.
        text[0] = u'h';
        pAction->m_pAddress.Set(TextValue(text.c_str(), pAction.get()));
        pAction->Evaluate();
        EXPECT_EQ(std::string(nwNetwork::s_sWebAddress), "h" + std::string(c.nPassed - 1, 'a'));
    }
}

TEST_F(NetworkOpTest, NumbersAreTruncatedAndUnsetIsZero)
{
    Run(Op::SetMaxConnections, 3.9f);
    EXPECT_EQ(gcNetGame::s_nMaxConnections, 3);
    // Truncation goes toward zero: -1.5 becomes -1, where rounding down would give -2. The
    // negative count is stored as it is, without a lower limit.
    Run(Op::SetMaxConnections, -1.5f);
    EXPECT_EQ(gcNetGame::s_nMaxConnections, -1);
    // Without a value the count becomes 0. The -1 left by the step before shows that the op really
    // writes it and does not skip an unset value.
    Run(Op::SetMaxConnections);
    EXPECT_EQ(gcNetGame::s_nMaxConnections, 0);
}

TEST_F(NetworkOpTest, TheModesAndTheInterface)
{
    struct Case {
        int32_t nOp;
        nwNetwork::nwGameMode nMode;
    };
    // The order makes each mode differ from the one before it, ending with None after Internet, so
    // every round is a real change of mode and needs a fresh socket of its own.
    for (Case const c :
         {Case{Op::SetLanMode, nwNetwork::nwGameMode_LAN}, Case{Op::SetAdHocMode, nwNetwork::nwGameMode_AdHoc},
          Case{Op::SetInternetMode, nwNetwork::nwGameMode_Internet},
          Case{Op::SetOffline, nwNetwork::nwGameMode_None}}) {
        SCOPED_TRACE(c.nOp);
        // A mode change starts without connections: the socket goes.
        nwNetwork::s_hGameSocket = nwSocket::Create(new FakeTransport(std::make_shared<FakeWire>()), 1, 2, 0x400);
        nwSocketHandle const hSocket = nwNetwork::GetGameSocket();
        EXPECT_EQ(Run(c.nOp), 0.0f);
        EXPECT_EQ(nwNetwork::GetGameMode(), c.nMode);
        EXPECT_EQ(nwSocket::GetSocket(hSocket), nullptr);
    }

    // The three ops build on each other: start, then the security check, then stop. Stopping has
    // to take back both states, the started one and the secure one.
    Run(Op::StartInterface);
    EXPECT_TRUE(nwNetwork::IsInterfaceStarted());
    Run(Op::CheckSecurity);
    EXPECT_TRUE(nwNetwork::IsInterfaceSecure());
    Run(Op::StopInterface);
    EXPECT_FALSE(nwNetwork::IsInterfaceStarted());
    EXPECT_FALSE(nwNetwork::IsInterfaceSecure());
}

TEST_F(NetworkOpTest, UnknownOpsDoNothing)
{
    LobbyDouble lobby;
    lobby.Install();
    nwNetwork::SetGameMode(nwNetwork::nwGameMode_LAN);
    gcNetGame::s_nFlags = 0x1F;
    gcNetGame::s_nMaxConnections = 4;
    cSetRandomSeed(9, 2);
    // The state set above is distinct from the defaults, so a stray write would show. The value
    // 1.0 is passed along because an op mistaken for the connection count would turn the 4 into 1.
    for (int32_t nOp : {13, 15, 100, -1}) {
        SCOPED_TRACE(nOp);
        EXPECT_EQ(Run(nOp, 1.0f), 0.0f);
        EXPECT_EQ(gcNetGame::s_nFlags, 0x1Fu);
        EXPECT_EQ(gcNetGame::s_nMaxConnections, 4);
        EXPECT_EQ(nwNetwork::GetGameMode(), nwNetwork::nwGameMode_LAN);
        unsigned int nSeed = 0, nCounter = 0;
        cGetRandomSeed(&nSeed, &nCounter);
        EXPECT_EQ(nSeed, 9u);
    }
    EXPECT_TRUE(lobby.m_calls.empty());
    gcNetGame::s_nFlags = 0;
}

namespace {

// The game as a client of a host on 127.0.0.1, joined through the lobby
// double's current game.
class LoopbackClientTest : public NetworkOpTest {
protected:
    void SetUp() override
    {
        NetworkOpTest::SetUp();
        m_lobby.Install();
        m_game.SetHostAddress(m_host.Address());
        // The double keeps a plain pointer to the member m_game, which is why the game is a member
        // of the fixture and not a local of this function.
        m_lobby.m_pGame = &m_game;
    }
    void TearDown() override
    {
        // The game is stopped while its flags still describe it, and while the lobby double and
        // the host still exist. The base's TearDown then sets the flags to 0.
        gcNetGame::Stop();
        gcNetGame::s_hClientConnection = 0;
        NetworkOpTest::TearDown();
    }
    // Joins the listed game; the host has the connect block.
    void Join()
    {
        // The join goes through the real lobby action and not by setting flags, so the socket, the
        // connection and the client flags come about as they do in the game.
        Owned<gcDoLobbyOp> const pJoin(static_cast<gcDoLobbyOp*>(gcDoLobbyOp::New(&m_pool, nullptr)));
        pJoin->m_nOp = gcDoLobbyOp::JoinGame;
        ASSERT_EQ(pJoin->Evaluate(), 1.0f);
        // Something must have reached the host before a test goes on to accept. A failed ASSERT
        // leaves only this function, so the caller carries on and fails at its own checks.
        ASSERT_FALSE(m_host.Receive().empty());
    }
    // Network frames until the client's connection is connected, or a
    // bound.
    static void UpdateUntilConnected()
    {
        // Up to 500 frames of 10 ticks, with a 1 ms sleep after each to give the loopback traffic
        // real time to arrive. Running out of frames is not reported here; the callers check
        // IsConnected themselves.
        for (int nFrames = 0; nFrames < 500 && State(gcValNetworkState::IsConnected) == 0.0f; ++nFrames) {
            nwSocket::UpdateAll(cTimeValue{10});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Reads the state through the script value, using an ownerless one on the stack, so these
    // tests see the network as a script would.
    static float State(int32_t nSelector)
    {
        gcValNetworkState value(nullptr);
        value.m_nSelector = nSelector;
        return value.Evaluate();
    }

    LobbyDouble m_lobby;
    nwLobbyGame m_game;
    LoopbackHost m_host;
};

} // namespace

TEST_F(LoopbackClientTest, AJoinedClientConnectsThenDisconnectLeavesTheHost)
{
    using S = gcValNetworkState;
    // No frame is run between joining and the first checks. That keeps the connection in its
    // connecting state until the host accepts.
    Join();
    // The handshake is under way: one connection, connecting.
    EXPECT_EQ(State(S::IsConnecting), 1.0f);
    EXPECT_EQ(State(S::IsConnected), 0.0f);
    EXPECT_EQ(State(S::NumConnections), 1.0f);
    EXPECT_EQ(State(S::IsHost), 0.0f);
    EXPECT_EQ(State(S::IsClient), 1.0f);

    m_host.Accept();
    UpdateUntilConnected();
    EXPECT_EQ(State(S::IsConnected), 1.0f);
    EXPECT_EQ(State(S::IsConnecting), 0.0f);
    EXPECT_EQ(State(S::ServerReady), 0.0f) << "joined only when the server says so";
    nwConnection* const pConnection = nwSocket::GetConnection(gcNetGame::s_hClientConnection);
    ASSERT_NE(pConnection, nullptr);
    // The bit is set by hand in place of the server's word. Being connected alone left ServerReady
    // at 0, and this one bit turns it to 1.
    pConnection->m_nSendMask |= nwConnection::s_nSendMaskReady;
    EXPECT_EQ(State(S::ServerReady), 1.0f);
    // Loopback's round trip is near 0: set one.
    pConnection->m_fSmoothedRoundTrip = 0.425f;
    // The expected ping is written in whole ticks: with 600 ticks to a second, 0.425 seconds are
    // 255 ticks.
    EXPECT_FLOAT_EQ(State(S::Ping), 255.0f * cTimeValue::SECONDS_PER_TICK);
    EXPECT_FLOAT_EQ(State(S::Quality), 0.5f);

    nwSocketHandle const hSocket = nwNetwork::GetGameSocket();
    // Joining has already gone through the lobby double, so its record is emptied here. What is
    // compared below then comes from Disconnect alone.
    m_lobby.m_calls.clear();
    EXPECT_EQ(Run(Op::Disconnect), 0.0f);
    EXPECT_EQ(nwSocket::GetSocket(hSocket), nullptr);
    // The start-state bits are masked out because they may remain; every other flag has to be
    // gone.
    EXPECT_EQ(gcNetGame::s_nFlags & ~gcNetGame::s_nStartState, 0u);
    EXPECT_EQ(gcNetGame::s_nServerClientId, 0);
    EXPECT_EQ(m_lobby.m_calls, (std::vector<std::string>{"LeaveGame()"}));
    // The host is told.
    EXPECT_FALSE(m_host.Receive().empty());
    EXPECT_EQ(State(S::NumConnections), 0.0f);
    EXPECT_EQ(State(S::Ping), 1.0f);
    // With the connection gone the game stands alone again, and that counts as host. Ping reads 1
    // in that state, not 0.
    EXPECT_EQ(State(S::IsHost), 1.0f);
}

TEST_F(LoopbackClientTest, AModeChangeDropsTheLiveSocket)
{
    Join();
    m_host.Accept();
    UpdateUntilConnected();
    ASSERT_EQ(State(gcValNetworkState::IsConnected), 1.0f);
    // The handle is taken while the connection is live. Unlike the sockets on a fake transport in
    // the mode test, this one has a peer that must hear about the drop.
    nwSocketHandle const hSocket = nwNetwork::GetGameSocket();
    Run(Op::SetLanMode);
    EXPECT_EQ(nwSocket::GetSocket(hSocket), nullptr);
    EXPECT_EQ(nwNetwork::GetGameMode(), nwNetwork::nwGameMode_LAN);
    EXPECT_FALSE(m_host.Receive().empty()) << "the host is told";
    EXPECT_EQ(State(gcValNetworkState::IsConnected), 0.0f);
}
