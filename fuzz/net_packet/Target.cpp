// Packets from peers through the game socket's reader (nwSocket::ReceivePackets
// over a fake transport), hosting or not, from a connected peer, a
// connecting one and an address without a connection: every block kind,
// the reliable method's early and resend buffers, the registered messages.
//
// After every packet each connection's buffers hold no more than their
// size, its pending blocks fit a block and its numbers are 10 bits; the
// connections' updates and flushes run, every packet sent fits 1,200 bytes,
// and the network pool is as it was once the socket is gone.
#include "fuzz/net_packet/FuzzNetPacket.h"

#include "core/cMemPool.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"

#include <string_view>

namespace {

void CheckConnections(nwSocket const& socket)
{
    for (int i = 0; i < socket.GetMaxConnections(); ++i) {
        nwConnection const* const pConnection = nwSocket::GetConnection(socket.GetConnection(i));
        if (!pConnection)
            continue;
        FuzzCheck(pConnection->m_nEarlyUsed >= 0 && pConnection->m_nEarlyUsed <= s_nFuzzBufferSize,
                  "the early-block buffer holds more than its size");
        FuzzCheck(pConnection->m_nResendUsed >= 0 && pConnection->m_nResendUsed <= s_nFuzzBufferSize,
                  "the resend buffer holds more than its size");
        for (int nMethod = 0; nMethod < nwConnection::nwSendMethod_Count; ++nMethod) {
            FuzzCheck(pConnection->m_nPendingBytes[nMethod] >= 0 &&
                          pConnection->m_nPendingBytes[nMethod] < nwConnection::s_nBlockCapacity,
                      "a pending block does not fit a block");
            FuzzCheck(pConnection->m_nLastTaken[nMethod] <= nwConnection::s_nNumberMask &&
                          pConnection->m_nLastSent[nMethod] <= nwConnection::s_nNumberMask,
                      "a block number is wider than 10 bits");
        }
        FuzzCheck(pConnection->m_nState <= nwConnection::s_nLobbyConnecting, "a connection is in no state");
    }
}

void CheckSent(FakeWire& wire)
{
    for (FakePacket const& packet : wire.TakeSent())
        FuzzCheck(packet.m_bytes.size() <= static_cast<size_t>(nwConnection::s_nPacketCapacity),
                  "a packet sent is larger than 1,200 bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    FuzzPoolCheck poolCheck(*nwNetwork::GetMemPool());
    FuzzNetSocket fuzz((pData[0] & s_nFuzzHosting) != 0);
    FuzzParts const parts(pData + 1, nSize - 1, 64);
    for (int i = 0; i < parts.Count(); ++i) {
        std::string_view const part = parts.Part(i);
        if (part.empty())
            continue;
        auto const nSender = static_cast<uint32_t>(static_cast<uint8_t>(part[0]) % 3 + 1);
        fuzz.Wire()->Inject(FakeAddress(nSender), FuzzBytes(part.begin() + 1, part.end()));
        // Receives the packet, then runs the timers (acknowledgements,
        // resends, connect repeats) and destroys what closed.
        nwSocket::UpdateAll(cTimeValue(97));
        CheckConnections(fuzz.Socket());
        fuzz.Socket().FlushAll();
        CheckSent(*fuzz.Wire());
    }
    nwSocket::UpdateAll(cTimeValue(cTimeValue::TICKS_PER_SECOND));
    fuzz.Socket().FlushAll();
    CheckSent(*fuzz.Wire());
    return 0;
}
