// Two processes on 127.0.0.1, a host and a client, each losing 10% of what
// it sends and reordering and duplicating some of it: every reliable
// message arrives once and in order both ways, no unreliable block arrives
// twice or late, and a host that falls silent times the client out.
#include "net/nwSocket.h"

#include "tests/fixtures/net/LossyLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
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

// The host's side, in the child: serves until the client says it has
// everything and it has everything itself, reports, and falls silent.
[[noreturn]] void RunHost(nwUdpTransport* pTransport, int nDoneFd, int nReportFd)
{
    LossySide host(pTransport, 2, kReliable, true);
    nwSocket* const pSocket = host.Socket();
    if (!pSocket)
        _exit(2);
    pSocket->SetHosting(true);
    bool bClientDone = false;
    for (int nPass = 0; nPass < kMaxPasses && !(bClientDone && host.Received(kReliable)); ++nPass) {
        host.Pass(pSocket->GetConnection(0));
        char c;
        bClientDone |= read(nDoneFd, &c, 1) == 1;
    }
    Report const report = Observe(host.m_nKitSocket);
    ssize_t const nWritten = write(nReportFd, &report, sizeof report);
    // Silent from here: no disconnect block, the process simply stops.
    _exit(nWritten == sizeof report ? 0 : 3);
}

TEST(TwoProcesses, ReliableMessagesArriveOnceInOrderThroughLossAndASilentHostTimesOut)
{
    NumberedMsg::Type();
    nwUdpTransport* const pHostTransport = nwUdpTransport::Open(nwTransportType_Host, 0);
    ASSERT_NE(pHostTransport, nullptr);
    unsigned short const nHostPort = pHostTransport->GetPort();
    int done[2], report[2];
    ASSERT_EQ(pipe(done), 0);
    ASSERT_EQ(pipe(report), 0);
    fcntl(done[0], F_SETFL, O_NONBLOCK);
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    pid_t const pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        RunHost(pHostTransport, done[0], report[1]);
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

    Report host;
    bool bReported = false, bToldDone = false;
    int nPass = 0;
    for (; nPass < kMaxPasses && !bReported && !s_nError; ++nPass) {
        client.Pass(hServer);
        if (client.Received(kReliable) && !bToldDone)
            bToldDone = write(done[1], "d", 1) == 1;
        bReported = read(report[0], &host, sizeof host) == sizeof host;
    }
    ASSERT_TRUE(bReported) << "the host never finished; client error " << s_nError;
    Report mine = Observe(client.m_nKitSocket);

    // The host is silent now: the client times out after 6,000 ticks.
    int nSilentPasses = 0;
    for (; nSilentPasses < 1000 && !s_nError; ++nSilentPasses)
        client.Pass(hServer);
    EXPECT_EQ(s_nError, nwConnection::nwConnectionError_Timeout);
    EXPECT_GE(nSilentPasses * 10, 6000 - 300) << "not before the peer was silent for the timeout";
    int nStatus = -1;
    waitpid(pid, &nStatus, 0);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    pSocket->Destroy();
    for (int fd : {done[0], done[1], report[0], report[1]})
        close(fd);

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
