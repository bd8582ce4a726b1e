// The transport's address parser and the command line's network keys.
//
// Input (FuzzParts): an address text, then a command line. The text goes
// to the game transport's parser: a parsed address has words 2 to 4 zero
// and a port from 1 to 65535, and its dotted form parses to the same
// address. The command line goes to the network game's reader with a
// configured port that a socket of the target's own holds, so that a
// client it starts sends only there; names are not looked up. After it the
// network game is consistent (running means a socket and a role), and
// stopping it leaves no socket.
#include "fuzz/support/FuzzSupport.h"

#include "core/cCommandLine.h"
#include "core/cStr.h"
#include "net/gcNetGame.h"
#include "net/nwConfigBase.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "net/nwUdpTransport.h"
#include "sdk/udp.h"

#include <string>

namespace {

void CheckAddress(nwUdpTransport& transport, std::string const& text)
{
    nwAddress address;
    if (!transport.ParseAddress(text.c_str(), &address))
        return;
    uint32_t const* w = address.m_nWords;
    FuzzCheck(w[1] >= 1 && w[1] <= 0xFFFF, "a parsed port is out of range");
    FuzzCheck(!w[2] && !w[3] && !w[4], "a parsed address uses words 2 to 4");
    cStr const dotted("%u.%u.%u.%u:%u", w[0] >> 24, (w[0] >> 16) & 0xFF, (w[0] >> 8) & 0xFF, w[0] & 0xFF, w[1]);
    nwAddress again;
    FuzzCheck(transport.ParseAddress(dotted.Get(), &again) && again == address,
              "the dotted form of a parsed address parses differently");
}

void CheckCommandLine(std::string const& line, uint16_t nSinkPort)
{
    nwConfigBase config(nullptr);
    config.m_nPort = nSinkPort;
    s_sCommandLine = line.c_str();
    gcNetGame::HandleCommandLine();
    s_sCommandLine = nullptr;

    uint32_t const nFlags = gcNetGame::s_nFlags;
    if (nFlags & gcNetGame::s_nRunning) {
        FuzzCheck(nwSocket::GetSocket(nwNetwork::GetGameSocket()) != nullptr, "a network game runs without a socket");
        FuzzCheck(((nFlags & gcNetGame::s_nClient) != 0) != ((nFlags & gcNetGame::s_nServer) != 0),
                  "a network game is not exactly one of client and server");
    } else {
        FuzzCheck(nwSocket::GetSocket(nwNetwork::GetGameSocket()) == nullptr,
                  "a socket is left without a network game");
    }
    // A frame of the game's network, then the end of it.
    gcNetGame::Update(cTimeValue(10));
    gcNetGame::SendAllBufferedMessages();
    gcNetGame::Stop();
    FuzzCheck(nwSocket::GetSocket(nwNetwork::GetGameSocket()) == nullptr, "Stop left the game socket");
    nwNetwork::SetGameMode(nwNetwork::nwGameMode_None);
    nwNetwork::StopInterface();
    gcNetGame::s_nFlags = 0;
    gcNetGame::s_nMaxConnections = 1;
    gcNetGame::s_hClientConnection = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    UDPHostSetNameLookup(false);
    FuzzParts const parts(pData, nSize, 2);
    // Texts end at their first zero, as the callers' C strings do.
    auto const text = [&](int i) {
        std::string_view const part = i < parts.Count() ? parts.Part(i) : std::string_view();
        return std::string(part.substr(0, part.find('\0')));
    };
    int32_t const nSink = UDPOpen(0);
    FuzzCheck(nSink >= 0, "no socket for the target");
    if (nwUdpTransport* pTransport = nwUdpTransport::Open(nwTransportType_Game, 0)) {
        CheckAddress(*pTransport, text(0));
        nwTransport::Destroy(pTransport);
    }
    CheckCommandLine(text(1), UDPGetPort(nSink));
    UDPClose(nSink);
    return 0;
}
