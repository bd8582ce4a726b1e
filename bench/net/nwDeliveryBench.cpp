// Reliable delivery process to process on 127.0.0.1: a client sends 600
// reliable messages to a host in a child process, both losing 10% of what
// they send (and reordering and duplicating 5%), until the host has them
// all in order; wall time, and the datagrams and bytes both sides sent per
// message. The baseline is the same link without faults.
#include "bench/BenchHelpers.h"
#include "tests/fixtures/net/LossyLink.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kMessages = 600;
constexpr int kMaxPasses = 20000;

struct Traffic {
    uint32_t m_nDatagrams = 0;
    uint32_t m_nBytes = 0;
    bool m_bComplete = false;
};

// The host's side: serves until every message arrived in order, reports
// its traffic, and serves a little longer so that its last
// acknowledgements reach the client.
[[noreturn]] void Host(nwUdpTransport* pTransport, double fLoss, int nReportFd)
{
    LossySide host(pTransport, 2, 0, false);
    UDPHostSetFaults(host.m_nKitSocket, {fLoss, fLoss / 2, fLoss / 2, 2});
    nwSocket* const pSocket = host.Socket();
    if (!pSocket)
        _exit(2);
    pSocket->SetHosting(true);
    int nPass = 0;
    for (; nPass < kMaxPasses && !host.Received(kMessages); ++nPass)
        host.Pass(pSocket->GetConnection(0));
    UDPHostCounts const counts = UDPHostGetCounts(host.m_nKitSocket);
    std::vector<unsigned> const& got = NumberedMsg::s_received[nwConnection::nwSendMethod_Reliable];
    Traffic traffic{counts.m_nSent, counts.m_nBytesSent, got.size() == size_t{kMessages}};
    for (size_t i = 0; i < got.size(); ++i)
        traffic.m_bComplete &= got[i] == i;
    ssize_t const nWritten = write(nReportFd, &traffic, sizeof traffic);
    for (int i = 0; i < 200; ++i)
        host.Pass(pSocket->GetConnection(0));
    _exit(nWritten == sizeof traffic ? 0 : 3);
}

// One delivery; false when it did not complete. Adds both sides' traffic.
bool Deliver(double fLoss, Traffic* pTraffic, double* pfSeconds)
{
    NumberedMsg::Type();
    nwUdpTransport* const pHostTransport = nwUdpTransport::Open(nwTransportType_Host, 0);
    if (!pHostTransport)
        return false;
    unsigned short const nHostPort = pHostTransport->GetPort();
    int report[2];
    if (pipe(report) != 0)
        return false;
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    auto const t0 = std::chrono::steady_clock::now();
    pid_t const pid = fork();
    if (pid == 0)
        Host(pHostTransport, fLoss, report[1]);
    nwTransport::Destroy(pHostTransport);

    bool bDone = false;
    Traffic host;
    {
        LossySide client(nwUdpTransport::Open(nwTransportType_Game, 0), 1, kMessages, false);
        UDPHostSetFaults(client.m_nKitSocket, {fLoss, fLoss / 2, fLoss / 2, 1});
        nwSocket* const pSocket = client.Socket();
        nwConnectionHandle const hServer =
            pSocket ? pSocket->Connect(nwAddress{{UDP_HOST_LOOPBACK, nHostPort, 0, 0, 0}}, "", false, nullptr) : 0;
        for (int nPass = 0; hServer && nPass < kMaxPasses && !bDone; ++nPass) {
            client.Pass(hServer);
            bDone = read(report[0], &host, sizeof host) == sizeof host;
        }
        *pfSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        UDPHostCounts const counts = UDPHostGetCounts(client.m_nKitSocket);
        pTraffic->m_nDatagrams += counts.m_nSent + host.m_nDatagrams;
        pTraffic->m_nBytes += counts.m_nBytesSent + host.m_nBytes;
        if (pSocket)
            pSocket->Destroy();
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    close(report[0]);
    close(report[1]);
    return bDone && host.m_bComplete;
}

void Run(benchmark::State& state, double fLoss)
{
    Traffic traffic;
    int nRuns = 0;
    for (auto _ : state) {
        double fSeconds = 0;
        if (!Deliver(fLoss, &traffic, &fSeconds)) {
            state.SkipWithError("the messages did not all arrive in order");
            return;
        }
        state.SetIterationTime(fSeconds);
        ++nRuns;
    }
    double const fMessages = double(nRuns) * kMessages;
    state.counters["datagrams_per_msg"] = traffic.m_nDatagrams / fMessages;
    state.counters["bytes_per_msg"] = traffic.m_nBytes / fMessages;
    state.SetItemsProcessed(static_cast<int64_t>(fMessages));
}

void BM_ReliableDeliveryAt10PercentLoss(benchmark::State& state) { Run(state, 0.10); }
BENCHMARK(BM_ReliableDeliveryAt10PercentLoss)
    ->Apply(MinOfRuns)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReliableDeliveryLossless(benchmark::State& state) { Run(state, 0.0); }
BENCHMARK(BM_ReliableDeliveryLossless)->Apply(MinOfRuns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
