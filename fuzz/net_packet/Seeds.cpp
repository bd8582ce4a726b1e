// Seeds of the packet target, every packet made by the socket's and the
// connections' own writers on a socket of the target's kind: the accept
// for the connecting peer; connect requests with the right and a wrong
// password and a repeat; a reject; blocks of all three methods holding the
// network layer's messages, in order and reversed (the early-block path)
// and resent; acknowledgement, ping and pong; a disconnect; and
// connectionless messages with a right and a wrong check word.
#include "fuzz/net_packet/FuzzNetPacket.h"

#include "core/cOutStream.h"
#include "net/nwMsgVoice.h"
#include "net/nwMsgVoiceUpdateStatus.h"
#include "net/nwPacket.h"
#include "net/nwSocket.h"

#include <algorithm>
#include <functional>

namespace {

using Packets = std::vector<FuzzBytes>;

// What a writer socket sends while act runs on it, given its connection to
// peer 1 made by Accept (the accepted message flushed away first unless
// bKeepAccept) and its wire.
Packets Sent(std::function<void(nwSocket&, nwConnection&, FakeWire&)> const& act, bool bKeepAccept = false)
{
    auto const pWire = std::make_shared<FakeWire>();
    nwSocket* const pSocket = nwSocket::GetSocket(
        nwSocket::Create(new FakeTransport(pWire), s_nFuzzVersion, s_nFuzzConnections, s_nFuzzBufferSize));
    FuzzCheck(pSocket != nullptr, "the writer socket was not made");
    nwConnection* const pConnection = nwSocket::GetConnection(pSocket->CreateConnection(FakeAddress(1), nullptr));
    FuzzCheck(pConnection && pConnection->Accept(), "the writer connection was not made");
    if (!bKeepAccept) {
        pConnection->FlushAll();
        pWire->TakeSent();
    }
    act(*pSocket, *pConnection, *pWire);
    Packets packets;
    for (FakePacket const& packet : pWire->TakeSent())
        packets.push_back(packet.m_bytes);
    pWire->m_bSendWorks = false; // the disconnect of Destroy is not wanted
    pSocket->Destroy();
    return packets;
}

// The packets as one input from sender nSender.
FuzzBytes From(uint8_t nOptions, uint8_t nSender, Packets const& packets)
{
    std::vector<std::pair<uint8_t, FuzzBytes>> sent;
    for (FuzzBytes const& packet : packets)
        sent.emplace_back(nSender, packet);
    return FuzzNetInput(nOptions, sent);
}

void SendStatuses(nwConnection& connection)
{
    nwMsgVoice voice;
    voice.m_nTalker = 1;
    voice.m_nLength = 16;
    for (int i = 0; i < voice.m_nLength; ++i)
        voice.m_data[i] = static_cast<char>(i * 7);
    connection.Send(nwConnection::nwSendMethod_Reliable, voice, 0, nullptr);
    for (uint8_t nKind = 0; nKind < 4; ++nKind) {
        nwMsgVoiceUpdateStatus status;
        status.m_nTalker = -1;
        status.m_nKind = nKind;
        status.m_nTarget = static_cast<int8_t>(nKind == 0 ? 2 : 0);
        status.m_bFlag = true;
        status.m_bFlags[1] = true;
        status.m_nChannel = 3;
        status.m_bAllow = true;
        connection.Send(static_cast<nwConnection::nwSendMethod>(nKind % 3), status, 0, nullptr);
        connection.Send(nwConnection::nwSendMethod_Reliable, status, 0, nullptr);
    }
}

// A connectionless block holding a voice status, its check word made by
// the socket (flipped when bWrong).
Packets Connectionless(bool bWrong)
{
    return Sent([bWrong](nwSocket& socket, nwConnection&, FakeWire&) {
        nwOutPacket packet;
        uint32_t const nRandom = 0x5EED;
        packet.Write(unsigned{nwConnection::nwBlockKind_Connectionless}, 4, false);
        packet.Write(nRandom, 32, true);
        packet.Write(socket.CheckWord(nRandom) ^ (bWrong ? 1u : 0u), 32, true);
        uint8_t buffer[nwConnection::s_nPacketCapacity] = {};
        cOutStream message(buffer, sizeof buffer);
        nwMsgVoiceUpdateStatus status;
        status.m_nKind = 2;
        nwConnection::BuildMessage(status, message, socket.GetHandle(), nwAddress{}, 0);
        auto const nBytes = static_cast<unsigned>((message.m_nBitPos + 7) / 8);
        packet.m_nBitPos = (packet.m_nBitPos + 7) & ~7;
        packet.Write(unsigned{nwMsgVoiceUpdateStatus::s_nTypeId}, 6, false);
        packet.Write(nBytes, 10, false);
        packet.WriteRaw(static_cast<int>(nBytes), buffer);
        socket.GetTransport()->Send(FakeAddress(1), packet);
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    // The accept as the server's first flush sends it, for the connecting
    // peer.
    seeds.Add("accept",
              From(0, 2, Sent([](nwSocket&, nwConnection& connection, FakeWire&) { connection.FlushAll(); }, true)));

    for (uint8_t const nOptions : {uint8_t{0}, s_nFuzzHosting}) {
        std::string const prefix = nOptions ? "host_" : "client_";
        Packets const connect =
            Sent([](nwSocket& socket, nwConnection&, FakeWire&) { socket.SendConnect(FakeAddress(3), "pw"); });
        seeds.Add(prefix + "connect", From(nOptions, 3, connect));
        seeds.Add(prefix + "connect_repeat", From(nOptions, 1, connect));
        seeds.Add(prefix + "connect_password", From(nOptions, 3, Sent([](nwSocket& socket, nwConnection&, FakeWire&) {
                                                        socket.SendConnect(FakeAddress(3), "px");
                                                    })));

        Packets const messages = Sent([](nwSocket&, nwConnection& connection, FakeWire&) {
            SendStatuses(connection);
            connection.FlushAll();
        });
        seeds.Add(prefix + "messages", From(nOptions, 1, messages));
        Packets reversed = messages;
        std::reverse(reversed.begin(), reversed.end());
        seeds.Add(prefix + "messages_reversed", From(nOptions, 1, reversed));

        seeds.Add(prefix + "resent", From(nOptions, 1, Sent([](nwSocket&, nwConnection& connection, FakeWire&) {
                                              SendStatuses(connection);
                                              connection.FlushAll();
                                              connection.Update(nwConnection::s_resendDelay);
                                              connection.FlushAll();
                                          })));
        seeds.Add(prefix + "connectionless", From(nOptions, 3, Connectionless(false)));
        seeds.Add(prefix + "connectionless_wrong", From(nOptions, 1, Connectionless(true)));
    }

    seeds.Add("reject", From(0, 2, Sent([](nwSocket& socket, nwConnection&, FakeWire&) {
                                 socket.SendReject(FakeAddress(2), nwConnection::nwConnectionError_BadPassword);
                             })));
    // Acknowledgement and ping after a while, then the pong that answers the
    // ping the writer got back.
    seeds.Add("control", From(0, 1, Sent([](nwSocket& socket, nwConnection& connection, FakeWire& wire) {
                                  connection.Update(cTimeValue::TICKS_PER_SECOND);
                                  connection.FlushAll();
                                  wire.Inject(FakeAddress(1), wire.m_sent.back().m_bytes);
                                  socket.ReceivePackets();
                                  connection.FlushAll();
                              })));
    seeds.Add("disconnect",
              From(0, 1, Sent([](nwSocket&, nwConnection& connection, FakeWire&) { connection.Close(); })));
}
