// Reliable delivery process to process on 127.0.0.1: a client sends 600
// reliable messages to a host in a child process, both losing 10% of what
// they send (and reordering and duplicating 5%), until the host has them
// all in order; wall time, and the datagrams and bytes both sides sent per
// message. Baselines: the same link without faults, and (when the build
// found it) ENet in the same layout, its messages of the same size sent
// reliably at the same pace, its intercept callback dropping 10% of what
// each side receives by the same seeded generator. ENet is linked into this
// benchmark only.
#include "bench/BenchHelpers.h"
#include "tests/fixtures/net/LossyLink.h"

#include <benchmark/benchmark.h>
#if ENGINE_HAVE_ENET
#include <enet/enet.h>
#endif

#include <chrono>
#include <cstring>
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

bool EnetDeliver(Traffic* pTraffic, double* pfSeconds)
{
    int port[2], report[2];
    if (pipe(port) != 0 || pipe(report) != 0)
        return false;
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    auto const t0 = std::chrono::steady_clock::now();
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
        for (int nPass = 0; nPass < kMaxPasses && !bDone; ++nPass) {
            for (int i = 0; i < 3 && nSent < kMessages && pPeer->state == ENET_PEER_STATE_CONNECTED; ++i, ++nSent) {
                uint8_t bytes[5] = {2};
                std::memcpy(bytes + 1, &nSent, 4);
                enet_peer_send(pPeer, 0, enet_packet_create(bytes, sizeof bytes, ENET_PACKET_FLAG_RELIABLE));
            }
            EnetPass(pClient, nullptr);
            bDone = read(report[0], &host, sizeof host) == sizeof host;
        }
        *pfSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        pTraffic->m_nDatagrams += pClient->totalSentPackets + host.m_nDatagrams;
        pTraffic->m_nBytes += pClient->totalSentData + host.m_nBytes;
        enet_host_destroy(pClient);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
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
    Traffic traffic;
    int nRuns = 0;
    for (auto _ : state) {
        double fSeconds = 0;
        if (!EnetDeliver(&traffic, &fSeconds)) {
            state.SkipWithError("the messages did not all arrive in order");
            break;
        }
        state.SetIterationTime(fSeconds);
        ++nRuns;
    }
    enet_deinitialize();
    double const fMessages = double(nRuns) * kMessages;
    state.counters["datagrams_per_msg"] = traffic.m_nDatagrams / fMessages;
    state.counters["bytes_per_msg"] = traffic.m_nBytes / fMessages;
    state.SetItemsProcessed(static_cast<int64_t>(fMessages));
}
BENCHMARK(BM_EnetReliableDeliveryAt10PercentLoss)
    ->Apply(MinOfRuns)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

void BM_ReliableDeliveryAt10PercentLoss(benchmark::State& state) { Run(state, 0.10); }
BENCHMARK(BM_ReliableDeliveryAt10PercentLoss)
    ->Apply(MinOfRuns)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReliableDeliveryLossless(benchmark::State& state) { Run(state, 0.0); }
BENCHMARK(BM_ReliableDeliveryLossless)->Apply(MinOfRuns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
