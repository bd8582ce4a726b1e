// The host's datagram sockets: loopback binding on port 0 read back, the
// 1,200-byte limit both ways, and the test face's seeded loss, reordering
// and duplication with their counts.
#include "sdk/udp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Two sockets on free loopback ports.
class UdpTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, so the tests do not depend on a fixed one
        // being available.
        m_nA = UDPOpen(0);
        m_nB = UDPOpen(0);
        ASSERT_GE(m_nA, 0);
        ASSERT_GE(m_nB, 0);
    }
    // Some tests call this and SetUp themselves to get new sockets, and one closes m_nA
    // beforehand, so closing a socket twice must do no harm.
    void TearDown() override
    {
        UDPClose(m_nA);
        UDPClose(m_nB);
    }
    // Reads the port at each call, because a new SetUp may bind a different one.
    UDPAddress To(int32_t nSocket) const { return {UDP_HOST_LOOPBACK, UDPGetPort(nSocket)}; }

    // Sends one byte with each value from A to B.
    void SendAToB(std::vector<uint8_t> const& values)
    {
        for (uint8_t nValue : values)
            ASSERT_TRUE(UDPSend(m_nA, To(m_nB), &nValue, 1));
    }
    // Everything B received, waiting briefly for the last datagram.
    std::vector<uint8_t> ReceivedByB(size_t nExpected)
    {
        std::vector<uint8_t> received;
        // UDPReceive refuses less room than a full datagram, so the buffer has full size even for
        // one-byte messages.
        uint8_t buffer[UDP_MAX_DATAGRAM];
        // Sleeps 1 ms after each of up to 200 tries, so a missing datagram costs a short wait and
        // then a failed comparison instead of a hang.
        for (int nTries = 0; nTries < 200; ++nTries) {
            int32_t nBytes;
            // Drains the queue until -1. A length of 0 is an empty datagram, not the end, and is
            // recorded as 0. Surplus datagrams already queued are returned too, so the caller's
            // comparison can notice them. With nExpected 0 the loop ends after one drain.
            while ((nBytes = UDPReceive(m_nB, nullptr, buffer, sizeof buffer)) >= 0)
                received.push_back(nBytes ? buffer[0] : 0);
            if (received.size() >= nExpected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return received;
    }

    int32_t m_nA = -1;
    int32_t m_nB = -1;
};

TEST_F(UdpTest, SocketsBindLoopbackPortsAndCarryDatagramsWithTheirSender)
{
    EXPECT_NE(UDPGetPort(m_nA), 0);
    EXPECT_NE(UDPGetPort(m_nA), UDPGetPort(m_nB));
    // The port is taken while the socket lives.
    EXPECT_EQ(UDPOpen(UDPGetPort(m_nA)), -1);

    uint8_t buffer[UDP_MAX_DATAGRAM];
    EXPECT_EQ(UDPReceive(m_nB, nullptr, buffer, sizeof buffer), -1) << "non-blocking: nothing waits";
    std::vector<uint8_t> const data(UDP_MAX_DATAGRAM, 0xA5);
    ASSERT_TRUE(UDPSend(m_nA, To(m_nB), data.data(), UDP_MAX_DATAGRAM));
    UDPAddress from;
    int32_t nBytes = -1;
    // Starts from -1 and polls until a datagram arrives, since a non-blocking receive may run
    // before loopback has delivered it.
    for (int nTries = 0; nTries < 200 && nBytes < 0; ++nTries) {
        nBytes = UDPReceive(m_nB, &from, buffer, sizeof buffer);
        if (nBytes < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(nBytes, UDP_MAX_DATAGRAM);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + nBytes), data);
    EXPECT_EQ(from, To(m_nA));
    // Polls that found nothing do not count as received.
    EXPECT_EQ(UDPHostGetCounts(m_nB).m_nReceived, 1u);
}

TEST_F(UdpTest, BadArgumentsAreRefused)
{
    // One byte over the limit, so the oversized send is given a buffer that really has that
    // length.
    uint8_t buffer[UDP_MAX_DATAGRAM + 1] = {};
    EXPECT_FALSE(UDPSend(m_nA, To(m_nB), buffer, UDP_MAX_DATAGRAM + 1)) << "over 1,200 bytes";
    EXPECT_FALSE(UDPSend(m_nA, To(m_nB), buffer, -1));
    EXPECT_FALSE(UDPSend(UDP_MAX_SOCKETS, To(m_nB), buffer, 1));
    EXPECT_EQ(UDPReceive(m_nB, nullptr, buffer, UDP_MAX_DATAGRAM - 1), -1) << "room for less than a datagram";
    EXPECT_EQ(UDPGetPort(-1), 0);
    UDPClose(m_nA);
    EXPECT_FALSE(UDPSend(m_nA, To(m_nB), buffer, 1)) << "a closed socket";
    EXPECT_EQ(UDPHostGetCounts(m_nA).m_nSent, 0u);
}

TEST_F(UdpTest, AnOversizedDatagramFromOutsideIsDroppedNotCutShort)
{
    // A plain system socket is needed because UDPSend itself refuses 1,201 bytes.
    // UDP_HOST_LOOPBACK is in host byte order, hence the htonl below.
    int const nFd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(nFd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(UDP_HOST_LOOPBACK);
    addr.sin_port = htons(UDPGetPort(m_nB));
    std::vector<uint8_t> big(UDP_MAX_DATAGRAM + 1, 1);
    uint8_t const small = 7;
    ASSERT_EQ(sendto(nFd, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
              static_cast<ssize_t>(big.size()));
    // Sent after the large one, so once the 7 is read the oversized datagram has already been met
    // and dropped.
    ASSERT_EQ(sendto(nFd, &small, 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 1);
    close(nFd);
    EXPECT_EQ(ReceivedByB(1), std::vector<uint8_t>{7});
    EXPECT_EQ(UDPHostGetCounts(m_nB).m_nOversized, 1u);
}

TEST_F(UdpTest, TheFaultModelLosesHoldsBackAndDuplicatesByItsSeed)
{
    struct Case {
        char const* pName;
        UDPHostFaults faults;
        std::vector<uint8_t> expected;
        UDPHostCounts counts;
    };
    // The faults are the chances of loss, reordering and duplication, then the seed; chances of 0
    // and 1 make the outcome certain. The counts begin with datagrams and bytes sent, then lost,
    // reordered and duplicated. A copy counts as sent, so four duplicated datagrams give 8. With
    // reordering, 2 goes out while 1 is held and then releases it; the even number of sends leaves
    // none held back.
    Case const cases[] = {
        {"no faults", {}, {1, 2, 3, 4}, {4, 4, 0, 0, 0, 0, 0}},
        {"all lost", {1, 0, 0, 9}, {}, {0, 0, 4, 0, 0, 0, 0}},
        {"all duplicated", {0, 0, 1, 9}, {1, 1, 2, 2, 3, 3, 4, 4}, {8, 8, 0, 0, 4, 0, 0}},
        // One held at a time: 1 waits behind 2, 3 behind 4.
        {"all reordered", {0, 1, 0, 9}, {2, 1, 4, 3}, {4, 4, 0, 2, 0, 0, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // New sockets for each case start with zero counts and an empty queue, so nothing carries
        // over from the case before.
        TearDown();
        SetUp();
        ASSERT_TRUE(UDPHostSetFaults(m_nA, c.faults));
        SendAToB({1, 2, 3, 4});
        EXPECT_EQ(ReceivedByB(c.expected.size()), c.expected);
        UDPHostCounts const counts = UDPHostGetCounts(m_nA);
        EXPECT_EQ(counts.m_nSent, c.counts.m_nSent);
        EXPECT_EQ(counts.m_nBytesSent, c.counts.m_nBytesSent) << "one byte each";
        EXPECT_EQ(counts.m_nLost, c.counts.m_nLost);
        EXPECT_EQ(counts.m_nReordered, c.counts.m_nReordered);
        EXPECT_EQ(counts.m_nDuplicated, c.counts.m_nDuplicated);
    }
}

TEST_F(UdpTest, AGivenSeedLosesTheSameDatagramsEveryRun)
{
    std::vector<uint8_t> values;
    // The values 0 to 199 are distinct and fit in a byte, so the received list shows exactly which
    // datagrams were lost.
    for (int i = 0; i < 200; ++i)
        values.push_back(static_cast<uint8_t>(i));
    std::vector<uint8_t> runs[2];
    for (std::vector<uint8_t>& run : runs) {
        TearDown();
        SetUp();
        ASSERT_TRUE(UDPHostSetFaults(m_nA, {0.1, 0, 0, 1234}));
        SendAToB(values);
        UDPHostCounts const counts = UDPHostGetCounts(m_nA);
        // The number sent is known by now, so the wait ends as soon as all survivors have arrived.
        run = ReceivedByB(counts.m_nSent);
        EXPECT_EQ(run.size(), counts.m_nSent);
        EXPECT_EQ(counts.m_nSent + counts.m_nLost, 200u);
        // Near the rate: 10% of 200 is 20.
        EXPECT_GT(counts.m_nLost, 5u);
        EXPECT_LT(counts.m_nLost, 40u);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(UdpResolve, NamesAndNumbersResolveToIPv4)
{
    uint32_t nAddress = 0;
    EXPECT_TRUE(UDPResolve("127.0.0.1", &nAddress));
    EXPECT_EQ(nAddress, UDP_HOST_LOOPBACK);
    nAddress = 0;
    EXPECT_TRUE(UDPResolve("localhost", &nAddress));
    // Only the top byte is checked, since the whole 127 block is loopback. The address is in host
    // order, with the first number highest.
    EXPECT_EQ(nAddress >> 24, 127u);
    EXPECT_FALSE(UDPResolve("", &nAddress));
    UDPHostSetNameLookup(false);
    EXPECT_FALSE(UDPResolve("localhost", &nAddress)) << "names wait for the resolver";
    EXPECT_TRUE(UDPResolve("10.1.2.3", &nAddress));
    EXPECT_EQ(nAddress, 0x0A010203u);
    UDPHostSetNameLookup(true);
    EXPECT_FALSE(UDPResolve(nullptr, &nAddress));
}

} // namespace
