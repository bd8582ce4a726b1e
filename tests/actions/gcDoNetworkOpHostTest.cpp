// The network action and the network state on a host with three clients in
// processes of their own, on 127.0.0.1: the host counts its three
// connections, shares its random sequence (each client then draws the
// host's numbers), counts two once a client has left, and its Disconnect
// ends the game and drops its socket.
#include "actions/gcDoNetworkOp.h"

#include "core/cMemPool.h"
#include "core/cRand.h"
#include "net/gcNetGame.h"
#include "net/nwConfigBase.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "sdk/udp.h"
#include "tests/fixtures/Owned.h"
#include "values/gcValNetworkState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr cTimeValue kStep{10};
constexpr int kClients = 3;
constexpr int kDraws = 3;
// Frames the host runs at most for a client's leave: past the connection's
// timeout, counted on the host's own clock.
constexpr int kMaxFrames = 5000;
// The host's words to a client: join now (the host holds its port, which
// a client would otherwise take first), and leave now.
constexpr char kJoin = 'j';
constexpr char kLeave = 'q';

// One network frame: receive, update the connections, flush.
void Frame()
{
    nwSocket::UpdateAll(kStep);
    gcNetGame::SendAllBufferedMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A client's process: joins the host at nPort when kJoin arrives on
// nWordFd, and once the host's seed has replaced its own (0, 0), reports
// its next draws on nReportFd; leaves (the host told) when kLeave arrives.
// It waits for the host's words however long the host takes, and ends
// early when its game stops before the seed came or the host has gone (the
// words' pipe closed).
[[noreturn]] void RunClient(unsigned short nPort, int nReportFd, int nWordFd)
{
    cSetRandomSeed(0, 0);
    pollfd word{nWordFd, POLLIN, 0};
    char c = 0;
    if (poll(&word, 1, -1) != 1 || read(nWordFd, &c, 1) != 1 || c != kJoin ||
        !gcNetGame::StartClient(false, nwAddress{{UDP_HOST_LOOPBACK, nPort, 0, 0, 0}}, ""))
        _exit(2);
    bool bReported = false;
    for (;;) {
        Frame();
        // A game that stopped before the seed came never will see it (the
        // host's Disconnect stops it later, as meant).
        if (!bReported && !(gcNetGame::s_nFlags & gcNetGame::s_nRunning))
            _exit(5);
        unsigned int nSeed = 0, nCounter = 0;
        cGetRandomSeed(&nSeed, &nCounter);
        if (!bReported && nSeed != 0) {
            uint32_t draws[kDraws];
            for (uint32_t& n : draws)
                n = cRand();
            bReported = write(nReportFd, draws, sizeof draws) == static_cast<ssize_t>(sizeof draws);
        }
        ssize_t const nRead = read(nWordFd, &c, 1);
        if (nRead == 0)
            _exit(4);
        if (nRead == 1 && c == kLeave) {
            gcNetGame::Stop();
            _exit(bReported ? 0 : 3);
        }
    }
}

float State(int32_t nSelector)
{
    gcValNetworkState value(nullptr);
    value.m_nSelector = nSelector;
    return value.Evaluate();
}

// The host's connections that are connected.
int Connected()
{
    nwSocket const* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket());
    int nCount = 0;
    for (int i = 0; pSocket && i < pSocket->GetMaxConnections(); ++i) {
        nwConnection const* const pConnection = nwSocket::GetConnection(pSocket->GetConnection(i));
        nCount += pConnection && pConnection->m_nState == nwConnection::s_nConnected;
    }
    return nCount;
}

struct Client {
    pid_t m_pid = -1;
    int m_nReport = -1;
    // The host's words.
    int m_nLeave = -1;
};

// Whether a client's process has ended (it stays to be waited for).
bool AnyEnded(Client const* pClients)
{
    for (int i = 0; i < kClients; ++i) {
        siginfo_t info{};
        if (waitid(P_PID, pClients[i].m_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
            return true;
    }
    return false;
}

} // namespace

TEST(NetworkOpHost, ThreeClientsTheSharedSeedOneGoneAndDisconnect)
{
    // A free port for the host.
    int32_t const nProbe = UDPOpen(0);
    ASSERT_GE(nProbe, 0);
    unsigned short const nPort = UDPGetPort(nProbe);
    UDPClose(nProbe);
    nwConfigBase config(nullptr);
    config.m_nPort = nPort;
    unsetenv(gcNetGame::s_sPasswordSetting);
    // A client gone early must not end the test on a write to its pipe.
    signal(SIGPIPE, SIG_IGN);

    // The clients first, so that none holds a copy of the host's socket.
    Client clients[kClients];
    for (Client& client : clients) {
        int report[2], leave[2];
        ASSERT_EQ(pipe(report), 0);
        ASSERT_EQ(pipe(leave), 0);
        fcntl(report[0], F_SETFL, O_NONBLOCK);
        fcntl(leave[0], F_SETFL, O_NONBLOCK);
        client.m_pid = fork();
        ASSERT_GE(client.m_pid, 0);
        if (client.m_pid == 0)
            RunClient(nPort, report[1], leave[0]);
        close(report[1]);
        close(leave[0]);
        client.m_nReport = report[0];
        client.m_nLeave = leave[1];
    }

    gcNetGame::s_nMaxConnections = kClients;
    bool const bHosting = gcNetGame::StartServer();
    for (Client& client : clients)
        EXPECT_EQ(write(client.m_nLeave, bHosting ? &kJoin : &kLeave, 1), 1);
    ASSERT_TRUE(bHosting);
    // The clients take what time they take: the host waits for them, or
    // for one to end.
    while (Connected() < kClients && !AnyEnded(clients))
        Frame();
    EXPECT_EQ(Connected(), kClients);
    EXPECT_EQ(State(gcValNetworkState::NumConnections), 3.0f);
    EXPECT_EQ(State(gcValNetworkState::NumPeers), 3.0f);
    EXPECT_EQ(State(gcValNetworkState::IsHost), 1.0f);

    // The seed goes to the peers that joined.
    gcNetGame::SetAllSendMaskOnOff(nwConnection::s_nSendMaskReady, 0);
    cDynamicMemPool pool("NetworkOpHost", 64 * 1024, 0);
    Owned<gcDoNetworkOp> const pAction(static_cast<gcDoNetworkOp*>(gcDoNetworkOp::New(&pool, nullptr)));
    pAction->m_nOp = gcDoNetworkOp::SynchronizeRandom;
    pAction->Evaluate();
    EXPECT_NE(gcNetGame::s_nFlags & gcNetGame::s_nSeedShared, 0u);
    unsigned int nSeed = 0, nCounter = 0;
    cGetRandomSeed(&nSeed, &nCounter);
    std::vector<uint32_t> expected;
    for (int i = 0; i < kDraws; ++i)
        expected.push_back(cRand());
    cSetRandomSeed(nSeed, nCounter);

    std::vector<std::vector<uint32_t>> drawn(kClients);
    while (!AnyEnded(clients)) {
        bool bAll = true;
        for (int i = 0; i < kClients; ++i) {
            uint32_t draws[kDraws];
            if (drawn[i].empty() && read(clients[i].m_nReport, draws, sizeof draws) == sizeof draws)
                drawn[i].assign(draws, draws + kDraws);
            bAll = bAll && !drawn[i].empty();
        }
        if (bAll)
            break;
        Frame();
    }
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(drawn[i], expected) << "client " << i;

    // One client leaves: the host drops it.
    ASSERT_EQ(write(clients[2].m_nLeave, &kLeave, 1), 1);
    for (int nFrame = 0; nFrame < kMaxFrames && State(gcValNetworkState::NumConnections) > 2.0f; ++nFrame)
        Frame();
    EXPECT_EQ(State(gcValNetworkState::NumConnections), 2.0f);

    // The host's Disconnect ends the game: its socket goes, its flags clear.
    nwSocketHandle const hSocket = nwNetwork::GetGameSocket();
    pAction->m_nOp = gcDoNetworkOp::Disconnect;
    pAction->Evaluate();
    EXPECT_EQ(nwSocket::GetSocket(hSocket), nullptr);
    EXPECT_EQ(gcNetGame::s_nFlags & ~gcNetGame::s_nStartState, 0u);
    EXPECT_EQ(State(gcValNetworkState::NumConnections), 0.0f);

    for (Client& client : clients) {
        (void)write(client.m_nLeave, &kLeave, 1);
        int nStatus = -1;
        waitpid(client.m_pid, &nStatus, 0);
        EXPECT_TRUE(WIFEXITED(nStatus));
        EXPECT_EQ(WEXITSTATUS(nStatus), 0)
            << "a client that saw no seed exits 3, one whose host went 4, one whose game stopped first 5";
        close(client.m_nReport);
        close(client.m_nLeave);
    }
    gcNetGame::s_nMaxConnections = 1;
    nwNetwork::SetGameMode(nwNetwork::nwGameMode_None);
}
