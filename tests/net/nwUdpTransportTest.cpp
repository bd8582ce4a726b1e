// The game's transport over the host's datagram sockets: "host:port"
// parsing into the address words, ports bound and read back (port 0, a
// taken port for each type), and packets carried with their sender.
#include "net/nwUdpTransport.h"

#include "net/nwPacket.h"
#include "sdk/udp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Each test opens its own transports through Open, whose unique_ptr hands them to
// nwTransport::Destroy at scope exit, even when an ASSERT returns early. Ports are requested as 0
// and read back with GetPort, so no test needs a fixed port to be free. The packet test runs both
// ends in one process, sending over loopback and polling the receiver.
struct TransportDeleter {
    void operator()(nwTransport* pTransport) const { nwTransport::Destroy(pTransport); }
};
using TransportPtr = std::unique_ptr<nwUdpTransport, TransportDeleter>;

// The cast is unchecked, so nType must be one for which Create makes a UDP transport. A null from
// Create passes through as an empty pointer, which the port test compares with nullptr.
TransportPtr Open(nwTransportType nType, unsigned short nPort)
{
    return TransportPtr(static_cast<nwUdpTransport*>(nwTransport::Create(nType, nPort)));
}

TEST(UdpTransport, ParsesHostAndPortIntoTheAddressWords)
{
    TransportPtr transport = Open(nwTransportType_Game, 0);
    ASSERT_NE(transport, nullptr);
    struct Case {
        char const* pText;
        bool bParsed;
        uint32_t nHost, nPort;
    };
    Case const cases[] = {
        {"127.0.0.1:9876", true, 0x7F000001, 9876},
        {"10.0.0.2:1", true, 0x0A000002, 1},
        {"192.168.1.20:65535", true, 0xC0A80114, 65535},
        {"localhost:80", true, 0x7F000001, 80},
        {"127.0.0.1:0", false, 0, 0},
        {"127.0.0.1:65536", false, 0, 0},
        {"127.0.0.1:", false, 0, 0},
        {":9876", false, 0, 0},
        {"127.0.0.1", false, 0, 0},
        {"127.0.0.1:98x6", false, 0, 0},
        {"127.0.0.1:-1", false, 0, 0},
        {"127.0.0.1:+80", false, 0, 0},
        {"127.0.0.1:0000080", false, 0, 0},
        {"", false, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pText);
        nwAddress address;
        // Junk in the last word shows whether a successful parse also clears the words after host
        // and port.
        address.m_nWords[4] = 0xDEAD;
        ASSERT_EQ(transport->ParseAddress(c.pText, &address), c.bParsed);
        if (c.bParsed) {
            EXPECT_EQ(address, (nwAddress{{c.nHost, c.nPort, 0, 0, 0}}));
        }
    }
    EXPECT_FALSE(transport->ParseAddress(nullptr, nullptr));
}

TEST(UdpTransport, PortsBindAsTheTypeSays)
{
    // Stays open to the end of the test, which keeps nPort taken for the opens below.
    TransportPtr host = Open(nwTransportType_Host, 0);
    ASSERT_NE(host, nullptr);
    unsigned short const nPort = host->GetPort();
    EXPECT_NE(nPort, 0) << "port 0 binds a free port";
    // A taken port: the game type moves to a free one, the host type fails.
    TransportPtr client = Open(nwTransportType_Game, nPort);
    ASSERT_NE(client, nullptr);
    EXPECT_NE(client->GetPort(), nPort);
    EXPECT_EQ(Open(nwTransportType_Host, nPort), nullptr);
    EXPECT_EQ(Open(static_cast<nwTransportType>(2), 0), nullptr) << "no such type";
}

TEST(UdpTransport, CarriesPacketsWithTheirSender)
{
    TransportPtr a = Open(nwTransportType_Game, 0);
    TransportPtr b = Open(nwTransportType_Game, 0);
    ASSERT_TRUE(a && b);
    nwAddress const toB{{UDP_HOST_LOOPBACK, b->GetPort(), 0, 0, 0}};

    nwOutPacket empty;
    EXPECT_TRUE(a->Send(toB, empty)) << "an empty packet counts as sent";
    nwOutPacket packet;
    // 8 + 3 bits make 11, rounded up to the two bytes expected below: 0x19 fills the first and 5
    // sits in the low bits of the second.
    packet.Write(0x19u, 8, false);
    packet.Write(5u, 3, false);
    ASSERT_TRUE(a->Send(toB, packet));
    // An address of another transport's words is refused.
    for (nwAddress const& bad :
         {nwAddress{{UDP_HOST_LOOPBACK, 0, 0, 0, 0}}, nwAddress{{UDP_HOST_LOOPBACK, 0x10000, 0, 0, 0}},
          nwAddress{{UDP_HOST_LOOPBACK, b->GetPort(), 1, 0, 0}}})
        EXPECT_FALSE(a->Send(bad, packet));

    nwInPacket in;
    nwAddress from;
    int nLength = -1;
    bool bReceived = false;
    // Stops at the first success, so a later call cannot overwrite the outputs; otherwise it gives
    // up after 200 tries with a 1 ms sleep after each.
    for (int nTries = 0; nTries < 200 && !(bReceived = b->Receive(&in, &from, &nLength)); ++nTries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(bReceived);
    EXPECT_EQ(nLength, 2) << "only the non-empty packet arrives";
    EXPECT_EQ(in.m_nBitPos, 0) << "no header of the transport's own";
    EXPECT_EQ(in.m_data[0], 0x19);
    EXPECT_EQ(in.m_data[1], 5);
    EXPECT_EQ(from, (nwAddress{{UDP_HOST_LOOPBACK, a->GetPort(), 0, 0, 0}}));
    // Nothing more is queued, and the failed call must reset the sender and the length of 2 left
    // by the previous one.
    EXPECT_FALSE(b->Receive(&in, &from, &nLength));
    EXPECT_EQ(from, nwAddress{});
    EXPECT_EQ(nLength, 0);
}

} // namespace
