// Reliable delivery process to process on 127.0.0.1: a client sends 600
// reliable messages to a host in a child process, both losing 10% of what
// they send (and, in one run, reordering and duplicating 5%), until the
// host has them all in order. Timed: the CPU time both processes spend,
// not the wall time, which the 300 us pause of every pass on both sides
// fills; also the wall time, the passes and the datagrams and bytes both
// sides sent per message. Baselines: the same link without faults, and
// (when the build found it) ENet in the same layout, its messages of the
// same size sent reliably at the same pace, its intercept callback
// dropping 10% of what each side receives by the same seeded generator.
// The intercept can only drop, so ENet's pair is the run with loss alone.
// ENet is linked into this benchmark only.
#include "bench/BenchHelpers.h"
#include "tests/fixtures/net/LossyLink.h"

#include <benchmark/benchmark.h>
#if ENGINE_HAVE_ENET
#include <enet/enet.h>
#endif

#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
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

// What one delivery cost: the CPU time of both processes, the wall time and
// the client's passes.
struct Cost {
    double m_fCpuSeconds = 0;
    double m_fWallSeconds = 0;
    int m_nPasses = 0;
};

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Waits for the child and gives the CPU time it spent.
double WaitCpuSeconds(pid_t pid)
{
    int nStatus = 0;
    rusage usage{};
    if (wait4(pid, &nStatus, 0, &usage) != pid)
        return 0;
    auto seconds = [](timeval const& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The faults of one side: loss, and reordering and duplication at half the
// loss when bReorder.
UDPHostFaults Faults(double fLoss, bool bReorder, uint64_t nSeed)
{
    double const fOther = bReorder ? fLoss / 2 : 0.0;
    return {fLoss, fOther, fOther, nSeed};
}

// The host's side: serves until every message arrived in order, reports
// its traffic, and serves a little longer so that its last
// acknowledgements reach the client.
[[noreturn]] void Host(nwUdpTransport* pTransport, double fLoss, bool bReorder, int nReportFd)
{
    LossySide host(pTransport, 2, 0, false);
    UDPHostSetFaults(host.m_nKitSocket, Faults(fLoss, bReorder, 2));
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
bool Deliver(double fLoss, bool bReorder, Traffic* pTraffic, Cost* pCost)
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
    double const fCpu0 = ProcessCpuSeconds();
    pid_t const pid = fork();
    if (pid == 0)
        Host(pHostTransport, fLoss, bReorder, report[1]);
    nwTransport::Destroy(pHostTransport);

    bool bDone = false;
    Traffic host;
    {
        LossySide client(nwUdpTransport::Open(nwTransportType_Game, 0), 1, kMessages, false);
        UDPHostSetFaults(client.m_nKitSocket, Faults(fLoss, bReorder, 1));
        nwSocket* const pSocket = client.Socket();
        nwConnectionHandle const hServer =
            pSocket ? pSocket->Connect(nwAddress{{UDP_HOST_LOOPBACK, nHostPort, 0, 0, 0}}, "", false, nullptr) : 0;
        int nPass = 0;
        for (; hServer && nPass < kMaxPasses && !bDone; ++nPass) {
            client.Pass(hServer);
            bDone = read(report[0], &host, sizeof host) == sizeof host;
        }
        pCost->m_fWallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        pCost->m_fCpuSeconds = ProcessCpuSeconds() - fCpu0;
        pCost->m_nPasses = nPass;
        UDPHostCounts const counts = UDPHostGetCounts(client.m_nKitSocket);
        pTraffic->m_nDatagrams += counts.m_nSent + host.m_nDatagrams;
        pTraffic->m_nBytes += counts.m_nBytesSent + host.m_nBytes;
        if (pSocket)
            pSocket->Destroy();
    }
    // The host serves 200 passes after its report: its CPU time includes
    // them, as ENet's host's does.
    pCost->m_fCpuSeconds += WaitCpuSeconds(pid);
    close(report[0]);
    close(report[1]);
    return bDone && host.m_bComplete;
}

// Times the deliveries by their CPU time and reports the rest per message.
template <class F>
void Measure(benchmark::State& state, F&& deliver)
{
    Traffic traffic;
    Cost total;
    int nRuns = 0;
    for (auto _ : state) {
        Cost cost;
        if (!deliver(&traffic, &cost)) {
            state.SkipWithError("the messages did not all arrive in order");
            return;
        }
        state.SetIterationTime(cost.m_fCpuSeconds);
        total.m_fWallSeconds += cost.m_fWallSeconds;
        total.m_nPasses += cost.m_nPasses;
        ++nRuns;
    }
    double const fMessages = double(nRuns) * kMessages;
    state.counters["datagrams_per_msg"] = traffic.m_nDatagrams / fMessages;
    state.counters["bytes_per_msg"] = traffic.m_nBytes / fMessages;
    state.counters["passes_per_msg"] = total.m_nPasses / fMessages;
    state.counters["wall_ms"] = total.m_fWallSeconds * 1000.0 / nRuns;
    state.SetItemsProcessed(static_cast<int64_t>(fMessages));
}

void Run(benchmark::State& state, double fLoss, bool bReorder)
{
    Measure(state, [&](Traffic* pTraffic, Cost* pCost) { return Deliver(fLoss, bReorder, pTraffic, pCost); });
}

// The fault model's generator (splitmix64), the same rule as the kit's.
struct DropRule {
    uint64_t m_nState;
    double m_fRate;
    bool Drop()
    {
        uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53 < m_fRate;
    }
};

#if ENGINE_HAVE_ENET
DropRule s_enetDrop{1, 0.0};

int EnetIntercept(ENetHost*, ENetEvent*) { return s_enetDrop.Drop() ? 1 : 0; }

// One frame's pace: the same wait as a side of our link.
void EnetPass(ENetHost* pHost, std::vector<unsigned>* pReceived)
{
    ENetEvent event;
    while (enet_host_service(pHost, &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            if (pReceived && event.packet->dataLength == 5) {
                unsigned nNumber = 0;
                std::memcpy(&nNumber, event.packet->data + 1, 4);
                pReceived->push_back(nNumber);
            }
            enet_packet_destroy(event.packet);
        }
    }
    enet_host_flush(pHost);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
}

[[noreturn]] void EnetHost(int nPortFd, int nReportFd)
{
    s_enetDrop = {2, 0.10};
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* const pHost = enet_host_create(&address, 1, 1, 0, 0);
    if (!pHost)
        _exit(2);
    pHost->intercept = EnetIntercept;
    ENetAddress bound{};
    enet_socket_get_address(pHost->socket, &bound);
    if (write(nPortFd, &bound.port, sizeof bound.port) != sizeof bound.port)
        _exit(3);
    std::vector<unsigned> received;
    for (int nPass = 0; nPass < kMaxPasses && received.size() < size_t{kMessages}; ++nPass)
        EnetPass(pHost, &received);
    Traffic traffic{pHost->totalSentPackets, pHost->totalSentData, received.size() == size_t{kMessages}};
    for (size_t i = 0; i < received.size(); ++i)
        traffic.m_bComplete &= received[i] == i;
    ssize_t const nWritten = write(nReportFd, &traffic, sizeof traffic);
    for (int i = 0; i < 200; ++i)
        EnetPass(pHost, nullptr);
    _exit(nWritten == sizeof traffic ? 0 : 3);
}

bool EnetDeliver(Traffic* pTraffic, Cost* pCost)
{
    int port[2], report[2];
    if (pipe(port) != 0 || pipe(report) != 0)
        return false;
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    auto const t0 = std::chrono::steady_clock::now();
    double const fCpu0 = ProcessCpuSeconds();
    pid_t const pid = fork();
    if (pid == 0)
        EnetHost(port[1], report[1]);
    ENetAddress server{};
    enet_address_set_host_ip(&server, "127.0.0.1");
    bool bDone = false;
    Traffic host;
    if (read(port[0], &server.port, sizeof server.port) == sizeof server.port) {
        s_enetDrop = {1, 0.10};
        ENetHost* const pClient = enet_host_create(nullptr, 1, 1, 0, 0);
        pClient->intercept = EnetIntercept;
        ENetPeer* const pPeer = enet_host_connect(pClient, &server, 1, 0);
        int nSent = 0;
        int nPass = 0;
        for (; nPass < kMaxPasses && !bDone; ++nPass) {
            for (int i = 0; i < 3 && nSent < kMessages && pPeer->state == ENET_PEER_STATE_CONNECTED; ++i, ++nSent) {
                uint8_t bytes[5] = {2};
                std::memcpy(bytes + 1, &nSent, 4);
                enet_peer_send(pPeer, 0, enet_packet_create(bytes, sizeof bytes, ENET_PACKET_FLAG_RELIABLE));
            }
            EnetPass(pClient, nullptr);
            bDone = read(report[0], &host, sizeof host) == sizeof host;
        }
        pCost->m_fWallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        pCost->m_fCpuSeconds = ProcessCpuSeconds() - fCpu0;
        pCost->m_nPasses = nPass;
        pTraffic->m_nDatagrams += pClient->totalSentPackets + host.m_nDatagrams;
        pTraffic->m_nBytes += pClient->totalSentData + host.m_nBytes;
        enet_host_destroy(pClient);
    }
    pCost->m_fCpuSeconds += WaitCpuSeconds(pid);
    for (int fd : {port[0], port[1], report[0], report[1]})
        close(fd);
    return bDone && host.m_bComplete;
}

void BM_EnetReliableDeliveryAt10PercentLoss(benchmark::State& state)
{
    if (enet_initialize() != 0) {
        state.SkipWithError("ENet did not start");
        return;
    }
    Measure(state, EnetDeliver);
    enet_deinitialize();
}
BENCHMARK(BM_EnetReliableDeliveryAt10PercentLoss)
    ->Apply(MinOfRuns)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

// ENet's pair: loss alone.
void BM_ReliableDeliveryAt10PercentLoss(benchmark::State& state) { Run(state, 0.10, false); }
BENCHMARK(BM_ReliableDeliveryAt10PercentLoss)
    ->Apply(MinOfRuns)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReliableDeliveryAt10PercentLossReorderedAndDuplicated(benchmark::State& state) { Run(state, 0.10, true); }
BENCHMARK(BM_ReliableDeliveryAt10PercentLossReorderedAndDuplicated)
    ->Apply(MinOfRuns)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReliableDeliveryLossless(benchmark::State& state) { Run(state, 0.0, false); }
BENCHMARK(BM_ReliableDeliveryLossless)->Apply(MinOfRuns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
