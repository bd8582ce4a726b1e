// The network game over the host's transport: the command line's mode and
// interface, a client that "connect" starts reaching a host (a raw kit
// socket here, speaking the packet format byte by byte) with the password
// setting, the loss of that host ending the game and running
// "OnConnectionError" (also when the event itself stops the game), the
// errors of other connections, hosting, and the clients' sync test.
#include "net/gcNetGame.h"

#include "core/cCommandLine.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cMemPool.h"
#include "game/gcGameGlobals.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "game/gcRegion.h"
#include "game/gcRegionSet.h"
#include "net/nwConfigBase.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "sdk/udp.h"
#include "tests/fixtures/TestRecords.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/TestGame.h"
#include "tests/fixtures/game/TwoPeers.h"
#include "tests/fixtures/net/ConnectionErrorProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A frame step of the game's.
constexpr cTimeValue kStep{10};

// The network layer as a test leaves it: offline, no socket, no mode.
void ResetNetwork()
{
    // Stop must come before the flags are cleared: it works on a running game alone, which it
    // tells from s_nFlags, so clearing them first would leave the game's socket and client id
    // behind. It also keeps the start-state flag, which is why the flags still need zeroing
    // afterwards.
    gcNetGame::Stop();
    gcNetGame::s_nFlags = 0;
    gcNetGame::s_nMaxConnections = 1;
    gcNetGame::s_hClientConnection = 0;
    nwNetwork::SetGameMode(nwNetwork::nwGameMode_None);
    nwNetwork::StopInterface();
    s_sCommandLine = nullptr;
}

TEST(NetGameCommandLine, TheModeIsComparedIgnoringCaseAndServerOnlyStartsTheInterface)
{
    // The expected mode for one command line. A missing /net_mode and an unknown one such as
    // "wifi" both give LAN. In the last row /server comes after /connect and still wins, so the
    // interface starts but no client does.
    struct Case {
        char const* pLine;
        nwNetwork::nwGameMode nMode;
    };
    Case const cases[] = {
        {"game /server", nwNetwork::nwGameMode_LAN},
        {"game /server /net_mode=LAN", nwNetwork::nwGameMode_LAN},
        {"game /server /net_mode=AdHoc", nwNetwork::nwGameMode_AdHoc},
        {"game /server /net_mode=INTERNET", nwNetwork::nwGameMode_Internet},
        {"game /server /net_mode=wifi", nwNetwork::nwGameMode_LAN},
        {"game /net_mode=adhoc /server /connect=127.0.0.1", nwNetwork::nwGameMode_AdHoc},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pLine);
        s_sCommandLine = c.pLine;
        gcNetGame::HandleCommandLine();
        EXPECT_EQ(nwNetwork::GetGameMode(), c.nMode);
        EXPECT_TRUE(nwNetwork::IsInterfaceStarted());
        EXPECT_EQ(gcNetGame::s_nFlags, 0u) << "no network game";
        EXPECT_EQ(nwSocket::GetSocket(nwNetwork::GetGameSocket()), nullptr);
        // Each line has to start from mode None and a stopped interface. Without this the LAN left
        // by the first row would satisfy the second row even if its /net_mode were ignored.
        ResetNetwork();
    }
}

// A host made of a raw kit socket on a free port, which the network
// configuration names; the game, its globals and the password setting.
class NetGameSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body but not TearDown, so the members start as
        // null and -1 and TearDown can meet them in that state.
        ASSERT_NE(m_game.Get(), nullptr);
        m_pGlobals = static_cast<gcGameGlobals*>(gcGameGlobals::New(TestRecordPool(), nullptr));
        ASSERT_NE(m_pGlobals, nullptr);
        gcTestConnectionErrorProbe::Install(*m_game.Get());
        m_nHost = UDPOpen(0);
        ASSERT_GE(m_nHost, 0);
        m_config.m_nPort = UDPGetPort(m_nHost);
        // The setting has ten characters, more than the seven a connect block carries, so the
        // tests see the cut to "openses" as well as the value itself.
        setenv(gcNetGame::s_sPasswordSetting, "opensesame", 1);
    }
    void TearDown() override
    {
        gcTestConnectionErrorProbe::s_hook = nullptr;
        ResetNetwork();
        unsetenv(gcNetGame::s_sPasswordSetting);
        UDPClose(m_nHost);
        delete m_pGlobals;
        // The players are static and outlive the fixture, so a handle that a test gave to player 0
        // or 3 would otherwise still be there for the next test.
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            gcPlayer::s_players[i].m_hConnection = 0;
    }

    // The next datagram the host receives, waiting a little for it.
    std::vector<uint8_t> HostReceive()
    {
        // Polls up to 500 times with a 1 ms sleep between tries, so silence costs at least half a
        // second and gives an empty vector. Each call also stores the sender in m_client, the
        // address HostSend answers to.
        uint8_t buffer[UDP_MAX_DATAGRAM];
        for (int nTries = 0; nTries < 500; ++nTries) {
            int32_t const nBytes = UDPReceive(m_nHost, &m_client, buffer, sizeof buffer);
            if (nBytes >= 0)
                return std::vector<uint8_t>(buffer, buffer + nBytes);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }
    void HostSend(std::vector<uint8_t> const& bytes)
    {
        // Replies to the last sender HostReceive saw, so a datagram must have been received first;
        // Connect sees to that.
        ASSERT_TRUE(UDPSend(m_nHost, m_client, bytes.data(), static_cast<int32_t>(bytes.size())));
    }
    // Frames of the game until the client's connection is in the state, or
    // a bound.
    void UpdateUntil(bool (*done)())
    {
        // The condition is checked before each frame, so nothing runs if it already holds. After
        // 500 frames the loop gives up without a failure, and callers must check the outcome
        // themselves. As done is a plain function pointer, its lambdas cannot capture and reach
        // the state through statics such as Client().
        for (int nFrames = 0; nFrames < 500 && !done(); ++nFrames) {
            gcNetGame::Update(kStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // "connect" started a client, and the host took its connect block
    // (after what an earlier client left waiting).
    void Connect()
    {
        // Tests that connect in a loop share one host socket. A datagram left by the previous
        // client would otherwise be taken for the new connect block, and its sender would become
        // m_client, so that the host's answers went to a dead port.
        uint8_t buffer[UDP_MAX_DATAGRAM];
        while (UDPReceive(m_nHost, nullptr, buffer, sizeof buffer) >= 0) {}
        s_sCommandLine = "game /connect=127.0.0.1";
        gcNetGame::HandleCommandLine();
        // The mask compares just these two bits, so another flag such as the start state does not
        // matter here.
        ASSERT_EQ(gcNetGame::s_nFlags & (gcNetGame::s_nRunning | gcNetGame::s_nClient),
                  gcNetGame::s_nRunning | gcNetGame::s_nClient);
        ASSERT_NE(nwSocket::GetConnection(gcNetGame::s_hClientConnection), nullptr);
        m_connect = HostReceive();
        ASSERT_FALSE(m_connect.empty());
    }
    // Gives null once the connection is gone, which is why the waiting lambdas test the pointer
    // before they read m_nState.
    static nwConnection* Client() { return nwSocket::GetConnection(gcNetGame::s_hClientConnection); }

    TestGame m_game;
    gcGameGlobals* m_pGlobals = nullptr;
    nwConfigBase m_config{nullptr};
    int32_t m_nHost = -1;
    UDPAddress m_client;
    std::vector<uint8_t> m_connect;
};

TEST_F(NetGameSessionTest, ConnectReachesTheHostWithThePasswordSetting)
{
    Connect();
    // While the client is still connecting the id is -1; a stopped game has 0 instead, as the
    // lost-server test checks.
    EXPECT_EQ(gcNetGame::s_nServerClientId, -1);
    EXPECT_EQ(m_client.m_nHost, UDP_HOST_LOOPBACK);
    EXPECT_NE(m_client.m_nPort, m_config.m_nPort) << "the client moved aside from the port its host holds";

    // A connect block: kind 0, the random and check words, then the
    // password's length and characters, all compact where marked.
    cInStream in(m_connect.data(), static_cast<int>(m_connect.size()));
    // A 4-bit read cannot give 99, so the later check for kind 0 passes only if Read really stored
    // a value.
    unsigned nKind = 99, nRandom = 0, nCheck = 0, nLength = 0;
    in.Read(nKind, 4, false);
    in.Read(nRandom, 32, true);
    in.Read(nCheck, 32, true);
    in.Read(nLength, 16, true);
    EXPECT_EQ(nKind, 0u);
    ASSERT_EQ(nLength, 7u) << "the setting's first 7 characters";
    std::string password;
    for (unsigned i = 0; i < nLength; ++i) {
        unsigned nChar = 0;
        in.Read(nChar, 8, false);
        password.push_back(static_cast<char>(nChar));
    }
    EXPECT_EQ(password, "openses");
    EXPECT_FALSE(in.m_bOverflow);

    // The host accepts: reliable block 1 carrying the accepting message.
    HostSend({0x19, 0x80, 0x00, 0x01, 0x00});
    UpdateUntil([] { return Client() && Client()->m_nState == nwConnection::s_nConnected; });
    // UpdateUntil may have run out of frames or the connection may have been dropped, so the
    // pointer is checked before it is used.
    ASSERT_NE(Client(), nullptr);
    EXPECT_EQ(Client()->m_nState, nwConnection::s_nConnected);
    EXPECT_FALSE(gcNetGame::IsServerReady()) << "joined only when the server says so";
    // Sets by hand the bit that stands for the server having joined this client. Being connected
    // is not enough for IsServerReady, which the check just before this shows.
    Client()->m_nSendMask |= nwConnection::s_nSendMaskReady;
    EXPECT_TRUE(gcNetGame::IsServerReady());
}

// The reliable messages' type ids in one packet's data blocks of method 2,
// each with its payload's first bit; the other blocks are read past.
std::vector<std::pair<unsigned, unsigned>> ReliableMessages(std::vector<uint8_t> const& packet)
{
    std::vector<std::pair<unsigned, unsigned>> messages;
    cInStream in(packet.data(), static_cast<int>(packet.size()));
    // The position is rounded up to a whole byte, so padding bits in the last byte are not read as
    // another block.
    while (!in.m_bOverflow && (in.m_nBitPos + 7) / 8 < static_cast<int>(packet.size())) {
        unsigned nKind = 0, nValue = 0;
        in.Read(nKind, 4, false);
        if (nKind == 3 || nKind == 4) {
            in.Read(nValue, 12, false);
        } else if (nKind == 6) {
            in.Read(nValue, 10, false);
        } else if (nKind >= 7 && nKind <= 9) {
            unsigned nLength = 0;
            in.Read(nValue, 10, false);
            in.Read(nLength, 10, false);
            // The header takes 4 + 10 + 10 = 24 bits and the payload starts on the next byte
            // boundary. A block starting at bit 0 has its payload at byte 3; one starting at bit
            // 14 ends its header at bit 38, so its payload starts at byte 5.
            int const nStart = (in.m_nBitPos + 7) / 8;
            for (int nAt = nStart; nKind == 9 && nAt + 2 <= nStart + static_cast<int>(nLength);) {
                // Two bytes head each message: the id in the low 6 bits of the first, the
                // payload's byte count in the remaining 10. With 0x4D and 0x00 the id is 0x4D &
                // 0x3F = 13 and the payload is 0x4D >> 6 = 1 byte, so the next message starts 3
                // bytes on.
                unsigned const nId = packet[nAt] & 0x3Fu;
                int const nPayload = (packet[nAt] >> 6) | (packet[nAt + 1] << 2);
                unsigned const nFirstBit = nPayload > 0 ? packet[nAt + 2] & 1u : 0u;
                messages.emplace_back(nId, nFirstBit);
                nAt += 2 + nPayload;
            }
            // Jumps to the end of the payload whatever the loop took from it; for kinds 7 and 8,
            // whose loop never runs, this is what skips their data.
            in.m_nBitPos = (nStart + static_cast<int>(nLength)) * 8;
        } else {
            // The length of any other kind is not known here, so nothing after it in the packet
            // can be located.
            break;
        }
    }
    return messages;
}

// Lives at namespace scope because the callback's lambda captures nothing. The test zeroes it
// first so that a repeated run in the same process counts afresh.
int s_nConnectionsEstablished = 0;

TEST_F(NetGameSessionTest, AnAcceptedClientSaysSoRunsTheConnectionCallbackOnceAndAsksTheHostForItsMap)
{
    s_nConnectionsEstablished = 0;
    nwNetwork::s_networkConnEst = [] { ++s_nConnectionsEstablished; };
    // Capturing starts before Connect, since the "connecting to" line is printed during it.
    testing::internal::CaptureStderr();
    Connect();
    HostSend({0x19, 0x80, 0x00, 0x01, 0x00});
    UpdateUntil([] { return Client() && Client()->m_nState == nwConnection::s_nConnected; });
    // The extra frames give a callback that wrongly ran on each connected frame the chance to push
    // the count past 1.
    for (int i = 0; i < 5; ++i)
        gcNetGame::Update(kStep);
    gcNetGame::SendAllBufferedMessages();
    std::string const err = testing::internal::GetCapturedStderr();
    nwNetwork::s_networkConnEst = nullptr;

    EXPECT_EQ(s_nConnectionsEstablished, 1);
    std::string const server = "127.0.0.1:" + std::to_string(m_config.m_nPort);
    EXPECT_NE(err.find("net: connecting to " + server + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("net: connected to " + server + "\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("openses"), std::string::npos) << "the password is never printed";
    // With no map, the client's loaded state (id 13) asks for a reply: the
    // host answers it with the map to load.
    std::vector<std::pair<unsigned, unsigned>> sent;
    // Ends at the first empty result, after HostReceive has waited its full time. No frame runs
    // meanwhile, so the client adds nothing new while the host reads.
    for (std::vector<uint8_t> packet = HostReceive(); !packet.empty(); packet = HostReceive())
        for (auto const& message : ReliableMessages(packet))
            sent.push_back(message);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::pair<unsigned, unsigned>{13, 1}), 1);
}

TEST_F(NetGameSessionTest, EachWayOfLosingTheHostIsOneLineThatSaysWhy)
{
    // The texts are beginnings, matched after the "net: address:port: " prefix, so the rest of a
    // printed line may change without breaking the test.
    struct Case {
        int nRejectCode; // -1: no answer at all
        char const* pSays;
    };
    Case const cases[] = {
        {nwConnection::nwConnectionError_BadCheckWord, "refused: the host runs another game version"},
        {nwConnection::nwConnectionError_BadPassword, "refused: wrong password (ENGINE_NET_PASSWORD"},
        {nwConnection::nwConnectionError_NoConnection, "refused: the game is full"},
        {nwConnection::nwConnectionError_Refused, "refused: the host takes no peers now"},
        {-1, "timed out: nothing heard for 10 seconds"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pSays);
        gcTestConnectionErrorProbe::s_runs.clear();
        testing::internal::CaptureStderr();
        Connect();
        // A refusal needs real time for the datagram to arrive, hence UpdateUntil with its sleeps.
        // The silent case depends on the time passed to Update, so its loop runs up to 700 frames
        // without sleeping.
        if (c.nRejectCode >= 0) {
            // A reject block: kind 1, the code (signed 32 bits, compact).
            uint8_t bytes[8] = {};
            cOutStream reject(bytes, sizeof bytes);
            reject.Write(1u, 4, false);
            reject.Write(c.nRejectCode, 32, true);
            // Rounds the bits written up to whole bytes and sends just those, not the entire
            // 8-byte buffer.
            HostSend(std::vector<uint8_t>(bytes, bytes + (reject.m_nBitPos + 7) / 8));
            UpdateUntil([] { return !gcTestConnectionErrorProbe::s_runs.empty(); });
        } else {
            // More than 10 s of the connection's clock without a word.
            for (int i = 0; i < 700 && gcTestConnectionErrorProbe::s_runs.empty(); ++i)
                gcNetGame::Update(kStep);
        }
        std::string const err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(gcTestConnectionErrorProbe::s_runs.size(), 1u);
        // The table's -1 is not an error code; silence must reach the event as the timeout code,
        // whose key is looked up in the same enumeration.
        int const nCode = c.nRejectCode >= 0 ? c.nRejectCode : nwConnection::nwConnectionError_Timeout;
        EXPECT_EQ(gcTestConnectionErrorProbe::s_runs[0].m_key, m_pGlobals->m_connectionErrors.Get()->Get(nCode));
        std::string const line = "net: 127.0.0.1:" + std::to_string(m_config.m_nPort) + ": " + c.pSays;
        EXPECT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(err.find("net: connected"), std::string::npos) << err;
        EXPECT_EQ(err.find("openses"), std::string::npos) << "the password is never printed";
        EXPECT_EQ(gcNetGame::s_nFlags, 0u);
        ResetNetwork();
    }
}

TEST_F(NetGameSessionTest, ALostServerEndsTheGameAndRunsTheEventWithThePlayerAndTheCode)
{
    // Once as it stands, once with a script that stops the game from
    // inside the event.
    for (bool bEventStops : {false, true}) {
        SCOPED_TRACE(bEventStops);
        gcTestConnectionErrorProbe::s_runs.clear();
        // An empty function means no hook. With the hook, Stop runs while the game is already
        // handling the loss, and the checks below demand the same end state and still exactly one
        // event.
        gcTestConnectionErrorProbe::s_hook = bEventStops ? [] { gcNetGame::Stop(); } : std::function<void()>();
        Connect();
        HostSend({0x19, 0x80, 0x00, 0x01, 0x00});
        UpdateUntil([] { return Client() && Client()->m_nState == nwConnection::s_nConnected; });
        // The event names the player whose m_hConnection is the lost one, so a player is tied to
        // the client by hand. Index 3 is reported as 4.
        gcPlayer::s_players[3].m_hConnection = gcNetGame::s_hClientConnection;
        // The handle is kept while the game still runs, so that the check after the loss asks
        // about this very socket.
        nwSocketHandle const hSocket = nwNetwork::GetGameSocket();

        // A disconnect block.
        HostSend({0x05});
        UpdateUntil([] { return !gcTestConnectionErrorProbe::s_runs.empty(); });
        ASSERT_EQ(gcTestConnectionErrorProbe::s_runs.size(), 1u);
        EXPECT_EQ(gcTestConnectionErrorProbe::s_runs[0].m_fPlayer, 4.0f) << "player index 3, plus 1";
        EXPECT_EQ(gcTestConnectionErrorProbe::s_runs[0].m_key,
                  m_pGlobals->m_connectionErrors.Get()->Get(nwConnection::nwConnectionError_Disconnected));
        EXPECT_EQ(gcNetGame::s_nFlags, 0u);
        EXPECT_EQ(gcNetGame::s_nServerClientId, 0);
        EXPECT_EQ(nwSocket::GetSocket(hSocket), nullptr);
        // Later frames have nothing left to work on.
        gcNetGame::Update(kStep);
        gcNetGame::SendAllBufferedMessages();
        gcPlayer::s_players[3].m_hConnection = 0;
        ResetNetwork();
    }
}

TEST_F(NetGameSessionTest, AnotherConnectionsErrorLeavesTheGameRunningAndNamesOnlyKnownCodes)
{
    Connect();
    // A player without a connection holds handle 0, the same value most rows pass. Those rows
    // expect -1, so a lookup that matched 0 against such a player would fail here.
    gcPlayer::s_players[0].m_hConnection = gcNetGame::s_hClientConnection;
    struct Case {
        nwConnectionHandle hConnection;
        int nCode;
        float fPlayer;
        bool bKey;
    };
    // Codes from 0 up to but not including nwConnectionError_Count have a key, the reserved one
    // included; Count itself and -3 give the empty key, though the event still runs. The last row
    // has a nonzero handle that belongs to neither the client nor a player.
    Case const cases[] = {
        {0, nwConnection::nwConnectionError_Timeout, -1.0f, true},
        {0, 0, -1.0f, true},
        {0, nwConnection::nwConnectionError_Reserved, -1.0f, true},
        {0, nwConnection::nwConnectionError_Count, -1.0f, false},
        {0, -3, -1.0f, false},
        {0x7FFF0001, nwConnection::nwConnectionError_Refused, -1.0f, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nCode);
        gcTestConnectionErrorProbe::s_runs.clear();
        gcNetGame::OnConnectionError(c.hConnection, static_cast<nwConnection::nwConnectionError>(c.nCode));
        ASSERT_EQ(gcTestConnectionErrorProbe::s_runs.size(), 1u);
        EXPECT_EQ(gcTestConnectionErrorProbe::s_runs[0].m_fPlayer, c.fPlayer);
        gcEnumerationKey const expected =
            c.bKey ? m_pGlobals->m_connectionErrors.Get()->Get(c.nCode) : gcEnumerationKey{};
        EXPECT_EQ(gcTestConnectionErrorProbe::s_runs[0].m_key, expected);
        EXPECT_NE(gcNetGame::s_nFlags & gcNetGame::s_nRunning, 0u) << "not the client's connection";
    }
    // The same call with the client's own handle ends the game, so it must follow the table, whose
    // rows all expect it to be running. Player 0 is reported as 1.
    gcTestConnectionErrorProbe::s_runs.clear();
    gcNetGame::OnConnectionError(gcNetGame::s_hClientConnection, nwConnection::nwConnectionError_Timeout);
    ASSERT_EQ(gcTestConnectionErrorProbe::s_runs.size(), 1u);
    EXPECT_EQ(gcTestConnectionErrorProbe::s_runs[0].m_fPlayer, 1.0f);
    EXPECT_EQ(gcNetGame::s_nFlags, 0u);
}

TEST_F(NetGameSessionTest, AHostTakesItsConfiguredPortExactly)
{
    // The configured port is the raw socket's: hosting there fails, and
    // the console stays offline.
    gcNetGame::s_nMaxConnections = 2;
    // Unlike a client, which moves to another port when the configured one is taken, a host must
    // fail: peers look for it on exactly that port.
    EXPECT_FALSE(gcNetGame::StartServer());
    EXPECT_EQ(gcNetGame::s_nFlags, 0u);

    // On a port of its own it hosts.
    UDPClose(m_nHost);
    // Marks the socket as closed so that TearDown does not close the same number a second time.
    m_nHost = -1;
    ASSERT_TRUE(gcNetGame::StartServer());
    EXPECT_EQ(gcNetGame::s_nFlags, gcNetGame::s_nRunning | gcNetGame::s_nServer);
    nwSocket* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket());
    ASSERT_NE(pSocket, nullptr);
    EXPECT_TRUE(pSocket->IsHosting());
    EXPECT_EQ(pSocket->GetMaxConnections(), 2);
    gcNetGame::Stop();
    EXPECT_EQ(nwSocket::GetSocket(nwNetwork::GetGameSocket()), nullptr);
}

// A hosting console whose map holds regions 2 and 5 of its region sets in
// its two streamed slots, and two peers.
class NetGameSyncTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        m_pMap = &BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
        auto* pGroup = static_cast<gcRegionSetGroup*>(gcRegionSetGroup::New(TestRecordPool(), nullptr));
        // Three sets of two regions: {0, 1}, {2, 3} and {4, 5}. A region's index counts through
        // the sets in order, so Region(5), the second of the third set, has index 2 * 2 + 1 = 5.
        for (int i = 0; i < 6; i += 2) {
            auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(TestRecordPool(), nullptr));
            pSet->m_regions[0] = Region(i);
            pSet->m_regions[1] = Region(i + 1);
            ASSERT_TRUE(pGroup->m_sets.Add(pSet));
        }
        ASSERT_TRUE(m_pMap->m_regionSetGroups.Add(pGroup));
        m_pMap->Reset(nullptr, false);
        // Slot 0 gets region 2 and slot 1 gets region 5. They come from different sets and their
        // indexes differ from their slot numbers, so mixing up slot and index would show.
        for (int nSlot = 0; nSlot < 2; ++nSlot) {
            SaveRegion(Region(nSlot ? 5 : 2));
            ASSERT_NE(m_pMap->LoadRegion(Region(nSlot ? 5 : 2), nSlot, true), nullptr);
        }
        // The sync test builds its send masks from indexes 2 and 5, so they mean something only if
        // the map numbers its regions this way.
        ASSERT_EQ(m_pMap->GetRegionIndex(Region(5)), 5);
    }
    void TearDown() override
    {
        // Regions go before the base class takes down the game they were loaded into.
        m_pMap->UnloadAllRegions();
        gcNetGame::s_nFlags = 0;
        gcNetGame::s_nMaxConnections = 1;
        GameWithMaps::TearDown();
    }
    static cGUIDT<gcRegion> Region(int n) { return cGUIDT<gcRegion>(0x60, static_cast<uint32_t>(n + 1)); }

    gcMap* m_pMap = nullptr;
};

TEST_F(NetGameSyncTest, AJoinedPeerHoldsTheHostBackUntilItHoldsBothRegions)
{
    TwoPeers peers;
    uint32_t const nJoined = nwConnection::s_nSendMaskReady;
    // One bit for each region index; a peer's mask combines these with the joined bit.
    uint32_t const nRegion2 = gcMap::GetRegionSendMaskBit(2), nRegion5 = gcMap::GetRegionSendMaskBit(5);
    struct Case {
        char const* pName;
        uint32_t nFlags;
        int nMaxConnections;
        uint32_t nMaskA, nMaskB;
        bool bInSync;
    };
    uint32_t const nHosting = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    // The host waits while a joined peer lacks the bit of a loaded region. In the third row B
    // lacks region 5 but has no joined bit, so it does not count; with that bit added, the fourth
    // row is out of sync. In the last three rows both peers are joined and hold nothing, yet the
    // answer is true, because the flags or the connection limit settle it before the masks matter.
    Case const cases[] = {
        {"a peer holds region 2 only", nHosting, 1, nJoined | nRegion2, 0, false},
        {"it holds both", nHosting, 1, nJoined | nRegion2 | nRegion5, 0, true},
        {"a peer that has not joined is not waited for", nHosting, 1, nJoined | nRegion2 | nRegion5, nRegion2, true},
        {"a second joined peer lacks region 5", nHosting, 1, nJoined | nRegion2 | nRegion5, nJoined | nRegion2, false},
        {"no connections allowed", nHosting, 0, nJoined, nJoined, true},
        {"offline", 0, 1, nJoined, nJoined, true},
        {"a client", gcNetGame::s_nRunning | gcNetGame::s_nClient, 1, nJoined, nJoined, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        gcNetGame::s_nFlags = c.nFlags;
        gcNetGame::s_nMaxConnections = c.nMaxConnections;
        peers.A().m_nSendMask = c.nMaskA;
        peers.B().m_nSendMask = c.nMaskB;
        EXPECT_EQ(gcNetGame::AreClientsInSync(), c.bInSync);
    }
    gcNetGame::s_nFlags = 0;
}

} // namespace
