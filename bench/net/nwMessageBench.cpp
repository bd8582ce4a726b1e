// Messages through a connection: 60 messages of three fields (a 16-bit
// number, a 32-bit compact number, a float) queued on a connected
// connection by the unsequenced method, then the block's bytes dispatched
// to the class's Read, as the receiver does; the baseline writes the same
// fields with the same widths and a 16-bit header each through a plain
// cOutStream loop and reads them back with a cInStream loop.
#include "bench/BenchHelpers.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "net/nwMsgBuffer.h"
#include "net/nwSocket.h"
#include "tests/fixtures/net/FakeTransport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kMessages = 60;

class FieldsMsg : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 41;
    static nwMsgType const& Type()
    {
        static nwMsgType const* const s_pType =
            nwMsgType::InitializeType(s_nTypeId, 0, "FieldsMsg", &nwMsgNew<FieldsMsg>);
        return *s_pType;
    }
    nwMsgType const& GetType() const override { return Type(); }
    void Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const override
    {
        stream.Write(m_nShort, 16, false);
        stream.Write(m_nWord, 32, true);
        stream.Write(m_fValue, false);
    }
    void Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) override
    {
        stream.Read(m_nShort, 16, false);
        stream.Read(m_nWord, 32, true);
        stream.Read(m_fValue, false);
        s_nSum += m_nShort + m_nWord + static_cast<unsigned>(m_fValue);
    }

    unsigned m_nShort = 0, m_nWord = 0;
    float m_fValue = 0.0f;
    static inline unsigned s_nSum = 0;
};

// A socket over a recording transport with one connected connection.
class Link {
public:
    Link()
    {
        FieldsMsg::Type();
        m_hSocket = nwSocket::Create(new FakeTransport(std::make_shared<FakeWire>()), 1, 1, 0x4000);
        if (nwSocket* pSocket = nwSocket::GetSocket(m_hSocket)) {
            m_hConnection = pSocket->CreateConnection(FakeAddress(1), nullptr);
            if (nwConnection* pConnection = nwSocket::GetConnection(m_hConnection)) {
                pConnection->AllocateBuffers();
                pConnection->m_nState = nwConnection::s_nConnected;
            }
        }
    }
    ~Link()
    {
        if (nwSocket* pSocket = nwSocket::GetSocket(m_hSocket))
            pSocket->Destroy();
    }
    nwConnection* Connection() const { return nwSocket::GetConnection(m_hConnection); }

    // Queues the messages, then dispatches the pending block and empties it.
    void Pass()
    {
        nwConnection& connection = *Connection();
        FieldsMsg msg;
        for (int i = 0; i < kMessages; ++i) {
            msg.m_nShort = static_cast<unsigned>(i);
            msg.m_nWord = static_cast<unsigned>(i * 7919);
            msg.m_fValue = static_cast<float>(i);
            connection.Send(nwConnection::nwSendMethod_UnreliableUnsequenced, msg, 0, nullptr);
        }
        int32_t& nBytes = connection.m_nPendingBytes[nwConnection::nwSendMethod_UnreliableUnsequenced];
        nwConnection::DispatchMessages(connection.m_pendingBlocks[nwConnection::nwSendMethod_UnreliableUnsequenced],
                                       nBytes, m_hSocket, connection.m_address, m_hConnection, false);
        nBytes = 0;
    }

private:
    nwSocketHandle m_hSocket = 0;
    nwConnectionHandle m_hConnection = 0;
};

// The same fields, header and widths through plain stream loops.
void PlainPass()
{
    uint8_t buffer[1024];
    cOutStream out(buffer, sizeof buffer);
    for (int i = 0; i < kMessages; ++i) {
        out.Write(unsigned{FieldsMsg::s_nTypeId} | 10u << 6, 16, false);
        out.Write(static_cast<unsigned>(i), 16, false);
        out.Write(static_cast<unsigned>(i * 7919), 32, true);
        out.Write(static_cast<float>(i), false);
        out.m_nBitPos = (out.m_nBitPos + 7) & ~7;
    }
    cInStream in(buffer, (out.m_nBitPos + 7) / 8);
    for (int i = 0; i < kMessages; ++i) {
        unsigned nHeader = 0, nShort = 0, nWord = 0;
        float fValue = 0.0f;
        in.Read(nHeader, 16, false);
        in.Read(nShort, 16, false);
        in.Read(nWord, 32, true);
        in.Read(fValue, false);
        in.m_nBitPos = (in.m_nBitPos + 7) & ~7;
        FieldsMsg::s_nSum += nShort + nWord + static_cast<unsigned>(fValue);
    }
    benchmark::ClobberMemory();
}

void BM_MessagesQueuedAndDispatched(benchmark::State& state)
{
    Link link;
    if (!link.Connection()) {
        state.SkipWithError("no connection");
        return;
    }
    FieldsMsg::s_nSum = 0;
    link.Pass();
    if (FieldsMsg::s_nSum == 0) {
        state.SkipWithError("nothing was dispatched");
        return;
    }
    for (auto _ : state)
        link.Pass();
    state.SetItemsProcessed(state.iterations() * kMessages);
    // How many times slower than the plain loops.
    state.counters["x_plain"] = 1.0 / BenchSpeedVsReference([&] { link.Pass(); }, [] { PlainPass(); }, 5);
}
BENCHMARK(BM_MessagesQueuedAndDispatched)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_PlainStreamLoops(benchmark::State& state)
{
    for (auto _ : state)
        PlainPass();
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PlainStreamLoops)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
