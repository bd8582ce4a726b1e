// Two processes on 127.0.0.1, a host and a client, each losing 10% of what
// it sends and reordering and duplicating some of it: every reliable
// message arrives once and in order both ways, no unreliable block arrives
// twice or late, and a host that falls silent times the client out.
#include "net/nwSocket.h"

#include "tests/fixtures/net/LossyLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kReliable = 150;
constexpr int kMaxPasses = 6000;

// What one side saw of the other's traffic.
struct Report {
    int32_t m_nReliableCount = 0;
    bool m_bReliableInOrder = false;
    bool m_bUnreliableRising = false;
    int32_t m_nUnreliableCount = 0;
    uint32_t m_nLost = 0, m_nReordered = 0, m_nDuplicated = 0;
};

Report Observe(int32_t nKitSocket)
{
    Report report;
    std::vector<unsigned> const& reliable = NumberedMsg::s_received[nwConnection::nwSendMethod_Reliable];
    report.m_nReliableCount = static_cast<int32_t>(reliable.size());
    report.m_bReliableInOrder = true;
    for (size_t i = 0; i < reliable.size(); ++i)
        report.m_bReliableInOrder &= reliable[i] == i;
    report.m_bUnreliableRising = true;
    for (int nMethod : {0, 1}) {
        std::vector<unsigned> const& got = NumberedMsg::s_received[nMethod];
        report.m_nUnreliableCount += static_cast<int32_t>(got.size());
        for (size_t i = 1; i < got.size(); ++i)
            report.m_bUnreliableRising &= got[i] > got[i - 1];
    }
    UDPHostCounts const counts = UDPHostGetCounts(nKitSocket);
    report.m_nLost = counts.m_nLost;
    report.m_nReordered = counts.m_nReordered;
    report.m_nDuplicated = counts.m_nDuplicated;
    return report;
}

// The two processes run their frames in step over a stream socket pair:
// after each frame a side sends one byte and waits for the other's, so
// neither runs ahead of the other by more than a frame however the machine
// schedules them, and the client's clock cannot outrun a host that is merely
// slow. The client's byte says whether it has everything; the host's last
// byte is kFinished, followed by its report.
constexpr char kPassed = 'p';
constexpr char kClientDone = 'd';
constexpr char kFinished = 'f';

bool SendByte(int nFd, char c) { return send(nFd, &c, 1, MSG_NOSIGNAL) == 1; }

// The next byte from the other process; 0 when it has gone.
char ReceiveByte(int nFd)
{
    char c = 0;
    return recv(nFd, &c, 1, MSG_WAITALL) == 1 ? c : 0;
}

// The host's side, in the child: serves until the client says it has
// everything and it has everything itself, reports, and falls silent.
[[noreturn]] void RunHost(nwUdpTransport* pTransport, int nFd)
{
    LossySide host(pTransport, 2, kReliable, true);
    nwSocket* const pSocket = host.Socket();
    if (!pSocket)
        _exit(2);
    pSocket->SetHosting(true);
    bool bClientDone = false;
    for (int nPass = 1;; ++nPass) {
        host.Pass(pSocket->GetConnection(0));
        if ((bClientDone && host.Received(kReliable)) || nPass == kMaxPasses)
            break;
        if (!SendByte(nFd, kPassed))
            _exit(3);
        char const c = ReceiveByte(nFd);
        if (!c)
            _exit(4);
        bClientDone |= c == kClientDone;
    }
    Report const report = Observe(host.m_nKitSocket);
    bool const bSent = SendByte(nFd, kFinished) && send(nFd, &report, sizeof report, MSG_NOSIGNAL) == sizeof report;
    // Silent from here: no disconnect block, the process simply stops.
    _exit(bSent ? 0 : 5);
}

TEST(TwoProcesses, ReliableMessagesArriveOnceInOrderThroughLossAndASilentHostTimesOut)
{
    NumberedMsg::Type();
    nwUdpTransport* const pHostTransport = nwUdpTransport::Open(nwTransportType_Host, 0);
    ASSERT_NE(pHostTransport, nullptr);
    unsigned short const nHostPort = pHostTransport->GetPort();
    int link[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, link), 0);
    pid_t const pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(link[0]);
        RunHost(pHostTransport, link[1]);
    }
    close(link[1]);
    nwTransport::Destroy(pHostTransport);

    static int s_nError = 0;
    s_nError = 0;
    LossySide client(nwUdpTransport::Open(nwTransportType_Game, 0), 1, kReliable, true);
    nwSocket* const pSocket = client.Socket();
    ASSERT_NE(pSocket, nullptr);
    nwConnectionHandle const hServer =
        pSocket->Connect(nwAddress{{UDP_HOST_LOOPBACK, nHostPort, 0, 0, 0}}, "", false,
                         [](nwConnectionHandle, nwConnection::nwConnectionError nError) { s_nError = nError; });
    ASSERT_NE(hServer, 0u);

    // The client's frames, each noting whether a datagram arrived in it: the
    // silence is counted from the frame that took the host's last one.
    int nPass = 0, nLastReceivePass = 0;
    uint32_t nReceived = 0;
    auto const clientPass = [&] {
        client.Pass(hServer);
        ++nPass;
        uint32_t const nNow = UDPHostGetCounts(client.m_nKitSocket).m_nReceived;
        if (nNow != nReceived)
            nLastReceivePass = nPass;
        nReceived = nNow;
    };

    Report host;
    bool bReported = false;
    char cHost = kPassed;
    while (cHost == kPassed && !s_nError) {
        clientPass();
        // A host that has finished has gone: its last byte is waiting.
        SendByte(link[0], client.Received(kReliable) ? kClientDone : kPassed);
        cHost = ReceiveByte(link[0]);
    }
    if (cHost == kFinished)
        bReported = recv(link[0], &host, sizeof host, MSG_WAITALL) == sizeof host;
    close(link[0]);
    int nStatus = -1;
    if (!bReported)
        waitpid(pid, &nStatus, 0);
    ASSERT_TRUE(bReported) << "the host never finished; client error " << s_nError << ", host status " << nStatus;
    Report mine = Observe(client.m_nKitSocket);

    // The host is silent now: the client times out 6,000 ticks after the
    // last datagram it took, within a frame.
    int const nFinishedPass = nPass;
    while (nPass < nFinishedPass + 1000 && !s_nError)
        clientPass();
    EXPECT_EQ(s_nError, nwConnection::nwConnectionError_Timeout);
    int const nSilentTicks = (nPass - nLastReceivePass) * LossySide::s_step.m_nTicks;
    EXPECT_GE(nSilentTicks, 6000) << "not before the peer was silent for the timeout";
    EXPECT_LE(nSilentTicks, 6000 + 2 * LossySide::s_step.m_nTicks) << "late after the peer fell silent";
    waitpid(pid, &nStatus, 0);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    pSocket->Destroy();

    for (Report const* pReport : {&mine, &host}) {
        SCOPED_TRACE(pReport == &mine ? "received by the client" : "received by the host");
        EXPECT_EQ(pReport->m_nReliableCount, kReliable);
        EXPECT_TRUE(pReport->m_bReliableInOrder);
        EXPECT_TRUE(pReport->m_bUnreliableRising) << "an unreliable block came twice or late";
        EXPECT_GT(pReport->m_nUnreliableCount, 0);
        // The faults were really applied on this side's sends.
        EXPECT_GT(pReport->m_nLost, 0u);
        EXPECT_GT(pReport->m_nReordered, 0u);
        EXPECT_GT(pReport->m_nDuplicated, 0u);
    }
}

} // namespace
