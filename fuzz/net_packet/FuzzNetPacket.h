#pragma once
// What the packet target and its seeds share: a game socket over the tests'
// fake transport with a connected peer (address 1) and a connecting one
// (address 2); address 3 has no connection. The input is an option byte
// (bit 0: the socket hosts, with the password "pw") and then packets split
// at the part separator, each a sender byte (modulo 3: peers 1, 2, 3)
// followed by the packet's bytes.
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/net/FakeTransport.h"

#include <cstdint>
#include <memory>

class nwSocket;

// The game version, connection count and reliable buffer size of the
// target's socket.
inline constexpr unsigned s_nFuzzVersion = 101;
inline constexpr int s_nFuzzConnections = 3;
inline constexpr int s_nFuzzBufferSize = 0x800;
inline constexpr uint8_t s_nFuzzHosting = 0x1;

// The socket for one input, its wire and its two peers' connections set
// up; destroyed at the end of the scope.
class FuzzNetSocket {
public:
    explicit FuzzNetSocket(bool bHosting);
    ~FuzzNetSocket();
    FuzzNetSocket(FuzzNetSocket const&) = delete;
    FuzzNetSocket& operator=(FuzzNetSocket const&) = delete;

    nwSocket& Socket() const { return *m_pSocket; }
    std::shared_ptr<FakeWire> const& Wire() const { return m_pWire; }

private:
    std::shared_ptr<FakeWire> m_pWire = std::make_shared<FakeWire>();
    nwSocket* m_pSocket = nullptr;
};

// One input of the target: the option byte and the packets with their
// senders (1 to 3).
FuzzBytes FuzzNetInput(uint8_t nOptions, std::vector<std::pair<uint8_t, FuzzBytes>> const& packets);
