/*
 * Sets up the socket each input runs against, with one accepted peer and one still connecting, and
 * packs packets into the byte layout the target takes apart.
 */
#include "fuzz/net_packet/FuzzNetPacket.h"

#include "net/nwSocket.h"

FuzzNetSocket::FuzzNetSocket(bool bHosting)
{
    nwSocketHandle const hSocket =
        nwSocket::Create(new FakeTransport(m_pWire), s_nFuzzVersion, s_nFuzzConnections, s_nFuzzBufferSize);
    m_pSocket = nwSocket::GetSocket(hSocket);
    FuzzCheck(m_pSocket != nullptr, "the socket was not made");
    m_pSocket->SetHosting(bHosting);
    m_pSocket->SetPassword("pw");
    // Calling Accept directly makes peer 1 connected without any packet from it.
    nwConnection* const pConnected = nwSocket::GetConnection(m_pSocket->CreateConnection(FakeAddress(1), nullptr));
    FuzzCheck(pConnected && pConnected->Accept(), "the connected peer was not made");
    FuzzCheck(m_pSocket->Connect(FakeAddress(2), "pw", false, nullptr) != 0, "the connecting peer was not made");
    // Drops whatever the setup sent, so a later TakeSent returns only traffic from after
    // construction.
    m_pWire->TakeSent();
}

FuzzNetSocket::~FuzzNetSocket()
{
    if (nwSocket::GetSocket(m_pSocket->GetHandle()))
        m_pSocket->Destroy();
}

FuzzBytes FuzzNetInput(uint8_t nOptions, std::vector<std::pair<uint8_t, FuzzBytes>> const& packets)
{
    std::vector<FuzzBytes> parts;
    for (auto const& [nSender, bytes] : packets) {
        FuzzBytes part{nSender};
        part.insert(part.end(), bytes.begin(), bytes.end());
        parts.push_back(part);
    }
    // The option byte stays outside the join because the target reads it before splitting the
    // rest.
    FuzzBytes input{nOptions};
    FuzzBytes const joined = FuzzParts::Join(parts);
    input.insert(input.end(), joined.begin(), joined.end());
    return input;
}
