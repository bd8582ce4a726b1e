// The network state, headset, statistics-tracking and Store values: their
// stored forms through the family checks (and the statistics value's block
// against its bytes), the network state offline, on a client and on a
// server, the round trip in whole ticks and the link quality, the headset's
// settings, the statistics service's state and the numbers of its
// documents (read and written in the C locale's form), and the Store's
// answers by name.
#include "values/gcValNetworkState.h"

#include "core/cXML.h"
#include "net/gcNetGame.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/TwoPeers.h"
#include "tests/fixtures/net/FakeTransport.h"
#include "tests/fixtures/net/LobbyDouble.h"
#include "tests/fixtures/script/StringFixture.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using State = gcValNetworkState;
using Calls = std::vector<std::string>;

} // namespace

TEST_F(ValueFamilyTest, NetworkHeadsetStatisticsAndStoreValues)
{
    CheckFamily({
        {"gcValNetworkState", "NetworkState.?\?\?(  )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<State&>(base);
             // IsValidInterface is the selector that evaluates the interface index, so the literal
             // 2.0 has a place in the filled text, as "( 2.000 )".
             v.m_nSelector = State::IsValidInterface;
             v.m_interfaceIndex.Set(test.Literal(2.0f, v));
         },
         "NetworkState.?\?\?( 2.000 )", 1},
        {"gcValHeadset", "Headset[?\?\?]",
         [](cBase& base, ActionFamilyTest&) { static_cast<gcValHeadset&>(base).m_nSelector = 2; }, "Headset[?\?\?]", 0},
        {"gcValStatsTracking", "StatsTracking.?\?\?",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<gcValStatsTracking&>(base);
             // NumberA takes its operand from the path. The index is set as well, yet the expected
             // text shows just "[text]", so the printed form leaves the index out.
             v.m_nSelector = gcValStatsTracking::NumberA;
             v.m_index.Set(test.Literal(1.0f, v));
             v.m_pPath.Set(gcTestStringLValue::New(test.Pool(), &v));
         },
         "StatsTracking.?\?\?[text]", 1},
        {"gcValStoreInfo", "Store.Get?\?\?( ?\?\? )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<gcValStoreInfo&>(base);
             v.m_nSelector = gcValStoreInfo::Truth;
             v.m_pName.Set(gcTestStringLValue::New(test.Pool(), &v));
         },
         "Store.Get?\?\?( text )", 0},
    });
}

// Version 1 of the statistics value spelled out: the settable-value block
// (holding the value block), selector 7, the index as a version-1 block of
// a literal (its type id and block), then the path stored bare (its type
// id and the settable string's two blocks).
TEST_F(ValueFamilyTest, TheStatisticsValueAgainstItsBytes)
{
    Owned<gcValStatsTracking> const pValue(static_cast<gcValStatsTracking*>(gcValStatsTracking::New(&m_pool, nullptr)));
    // The index is deliberately left unset here, which fixes the bytes of an empty value block
    // further down.
    pValue->m_nSelector = gcValStatsTracking::NumberA;
    pValue->m_pPath.Set(gcTestStringLValue::New(&m_pool, pValue.get()));
    BigEndianBytes b;
    // Outer block at 8; the settable-value block at 20 holding the value
    // block at 32 (its empty block at 44).
    b.FileHeader().BlockBegin(128, 1);
    // The first argument of BlockBegin is the offset where the block's content ends. A block opens
    // with 12 bytes and closes with 4: the innermost starts at 44, so its empty content ends at
    // 56; its close brings the next one to 60, and that close brings the outer one to 64. A field
    // added to any of these blocks shifts all later offsets.
    b.BlockBegin(64, 1).BlockBegin(60, 1).BlockBegin(56, 1).BlockEnd().BlockEnd().BlockEnd();
    // The three closes end at 68, so the selector takes 68 to 72 and the index block starts at 72.
    b.U32(7);
    // With no index set, the block holds 0xFFFFFFFF where a type id would stand and nothing after
    // it: 72 plus 12 for the opening plus 4 for the word gives the end at 88.
    b.BlockBegin(88, 1).U32(0xFFFFFFFFu).BlockEnd();
    // The path has no block around it, so its type id follows directly at 92. Its two nested
    // blocks start at 96 and 108, which gives content ends of 120 and 124, and the last close
    // lands on 128, the end of the outermost block.
    b.U32(992).BlockBegin(124, 1).BlockBegin(120, 1).BlockEnd().BlockEnd();
    b.BlockEnd();
    std::vector<uint8_t> const bytes = Written(*pValue);
    std::vector<uint8_t> const& spelled = b.Get();
    // This must stop the test on a short result, because the next line builds a range of
    // spelled.size() bytes from the start of the written ones. Just that prefix is compared; bytes
    // after it are not looked at.
    ASSERT_GE(bytes.size(), spelled.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(spelled.size())), spelled);

    Owned<gcValStatsTracking> const pRead(static_cast<gcValStatsTracking*>(gcValStatsTracking::New(&m_pool, nullptr)));
    ASSERT_TRUE(ReadBytes(bytes, *pRead));
    EXPECT_EQ(pRead->m_nSelector, gcValStatsTracking::NumberA);
    // The 0xFFFFFFFF word reads back as no index at all, not as a default literal.
    EXPECT_EQ(pRead->m_index.Get(), nullptr);
    ASSERT_NE(pRead->m_pPath.Get(), nullptr);
    EXPECT_EQ(pRead->m_pPath.Get()->GetType(), gcTestStringLValue::Type());
}

namespace {

// The network layer as each test leaves it: offline, no socket.
class NetworkStateTest : public StringTest {
protected:
    // The flags, the client handle, the connection limit and the game mode are static, so a test
    // that changes them would leak into the next. The limit goes back to 1 because the offline
    // case expects MaxConnections to answer 1.0.
    void TearDown() override
    {
        gcNetGame::s_nFlags = 0;
        gcNetGame::s_hClientConnection = 0;
        gcNetGame::s_nMaxConnections = 1;
        nwNetwork::SetGameMode(nwNetwork::nwGameMode_None);
        StringTest::TearDown();
    }
    template <class V>
    Owned<V> New(int32_t nSelector)
    {
        // New hands back a base pointer, so the caller's V must be the class whose New is called.
        // The null second argument leaves the value without an owner, and Owned takes that role.
        Owned<V> p(static_cast<V*>(V::New(&m_pool, nullptr)));
        p->m_nSelector = nSelector;
        return p;
    }
    // The temporary value lives until the end of the full expression, so it is released after
    // Evaluate has returned. Inside the tests, State(...) finds this method, while State:: finds
    // the alias above, since a name before :: is looked up among types and namespaces only.
    float State(int32_t nSelector) { return New<gcValNetworkState>(nSelector)->Evaluate(); }
};

} // namespace

TEST_F(NetworkStateTest, Offline)
{
    struct Case {
        int32_t nSelector;
        float fResult;
    };
    // Offline does not mean zero throughout: the local machine counts as host, no interface is
    // selected (-1.0), one connection is the limit, and with no connection the ping reads a full
    // second while the quality reads 0.0. The last two rows are selectors outside the known range
    // and must give 0.0.
    Case const cases[] = {
        {State::IsNetworkMode, 0.0f},
        {State::IsClient, 0.0f},
        {State::IsHost, 1.0f},
        {State::IsConnecting, 0.0f},
        {State::IsConnected, 0.0f},
        {State::ServerReady, 0.0f},
        {State::NumInterfaces, 0.0f},
        {State::SelectedInterface, -1.0f},
        {State::IsValidInterface, 0.0f},
        {State::NumConnections, 0.0f},
        {State::NumPeers, 0.0f},
        {State::MaxConnections, 1.0f},
        {State::LastError, 0.0f},
        {State::CableConnected, 1.0f},
        {State::InterfaceNeedsStart, 1.0f},
        {State::IsOffline, 1.0f},
        {State::IsLan, 0.0f},
        {State::Ping, 1.0f},
        {State::Quality, 0.0f},
        {27, 0.0f},
        {-1, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nSelector);
        EXPECT_EQ(State(c.nSelector), c.fResult);
    }
    // The game mode alone moves these three answers; the running flags are still 0.
    nwNetwork::SetGameMode(nwNetwork::nwGameMode_AdHoc);
    EXPECT_EQ(State(State::IsNetworkMode), 1.0f);
    EXPECT_EQ(State(State::IsAdhoc), 1.0f);
    EXPECT_EQ(State(State::IsOffline), 0.0f);
}

TEST_F(NetworkStateTest, OnlyIsValidInterfaceEvaluatesTheIndex)
{
    // The range runs from one below the first selector to 27, which the offline table also treats
    // as unknown, so a new selector that evaluates the index by mistake is caught here.
    for (int32_t nSelector = -1; nSelector <= 27; ++nSelector) {
        SCOPED_TRACE(nSelector);
        auto p = New<gcValNetworkState>(nSelector);
        // The literal counts its own evaluations, and a new one is made for each selector, so the
        // expected count is exactly 1 or 0 for the single Evaluate below.
        auto* pLiteral = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, p.get()));
        pLiteral->m_fValue = 1.9f;
        p->m_interfaceIndex.Set(pLiteral);
        p->Evaluate();
        EXPECT_EQ(pLiteral->m_nEvaluations, nSelector == State::IsValidInterface ? 1 : 0);
    }
}

TEST_F(NetworkStateTest, AClientsConnection)
{
    TwoPeers peers;
    // The client flag is what takes away the host answer that an offline game gives.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    EXPECT_EQ(State(State::IsHost), 0.0f) << "a networked client";
    EXPECT_EQ(State(State::IsClient), 1.0f);
    struct Case {
        uint32_t nState;
        float fConnecting, fConnected;
    };
    // Both connecting states count as connecting, including the one that goes through the lobby. A
    // closed connection is neither connecting nor connected, though it still counts as a
    // connection and a peer.
    for (Case const c :
         {Case{nwConnection::s_nConnecting, 1.0f, 0.0f}, Case{nwConnection::s_nLobbyConnecting, 1.0f, 0.0f},
          Case{nwConnection::s_nConnected, 0.0f, 1.0f}, Case{nwConnection::s_nClosed, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.nState);
        peers.A().m_nState = c.nState;
        EXPECT_EQ(State(State::IsConnecting), c.fConnecting);
        EXPECT_EQ(State(State::IsConnected), c.fConnected);
        EXPECT_EQ(State(State::NumConnections), 1.0f) << "the client's connection counts whatever its state";
        EXPECT_EQ(State(State::NumPeers), 1.0f);
    }
    // The loop leaves the connection closed, so the change from 0.0 to 1.0 below comes from the
    // send mask's ready bit and not from the connection's state.
    EXPECT_EQ(State(State::ServerReady), 0.0f);
    peers.A().m_nSendMask |= nwConnection::s_nSendMaskReady;
    EXPECT_EQ(State(State::ServerReady), 1.0f);

    // The server with bit 2: the host again.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    EXPECT_EQ(State(State::IsHost), 1.0f);
}

TEST_F(NetworkStateTest, PingIsWholeTicksAndQualityFallsFromAQuarterSecond)
{
    TwoPeers peers;
    struct Case {
        float fRoundTrip;
        float fPing;
        float fQuality;
    };
    // The ping is the round trip times 600, cut to a whole tick: 0.0999 s is 59.94 ticks and reads
    // as 59, not 60. The quality uses the uncut time and falls in a line from 1.0 at 0.25 s to 0.0
    // at 0.6 s, so 0.425 s gives 1 - 0.175 / 0.35 = 0.5. At 0.2505 s the ping is already cut to
    // 0.25 while the quality is slightly below 1.0.
    Case const cases[] = {
        {0.2505f, 150.0f / 600.0f, 1.0f - (0.2505f - 0.25f) / 0.35f},
        {0.0999f, 59.0f * (1.0f / 600.0f), 1.0f},
        {0.0f, 0.0f, 1.0f},
        {0.425f, 255.0f * (1.0f / 600.0f), 0.5f},
        {0.6f, 360.0f * (1.0f / 600.0f), 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fRoundTrip);
        peers.A().m_fSmoothedRoundTrip = c.fRoundTrip;
        EXPECT_FLOAT_EQ(State(State::Ping), c.fPing);
        EXPECT_FLOAT_EQ(State(State::Quality), c.fQuality);
    }
    peers.A().m_fSmoothedRoundTrip = 0.2505f;
    // The tolerance of 1e-6 is far below the 0.0005 s that the cut removes, so an uncut ping would
    // fail here.
    EXPECT_NEAR(State(State::Ping), 0.25f, 1e-6f);
}

TEST_F(NetworkStateTest, AServerCountsItsOpenConnections)
{
    auto pWire = std::make_shared<FakeWire>();
    nwSocketHandle const hSocket = nwSocket::Create(new FakeTransport(pWire), 1, 4, 0x400);
    nwSocket* const pSocket = nwSocket::GetSocket(hSocket);
    ASSERT_NE(pSocket, nullptr);
    // The server's count goes through this handle. The fixture's TearDown does not reset it, so
    // the test has to clear it itself.
    nwNetwork::s_hGameSocket = hSocket;
    // One of the three is closed and is not counted, while the one still connecting is, hence the
    // expected 2.0.
    uint32_t const states[] = {nwConnection::s_nConnected, nwConnection::s_nClosed, nwConnection::s_nConnecting};
    for (uint32_t i = 0; i < 3; ++i) {
        // Each connection gets an address of its own, from 1 to 3.
        nwConnectionHandle const h = pSocket->CreateConnection(FakeAddress(i + 1), nullptr);
        // A null connection has to end the test here, before the state is written through the same
        // lookup.
        ASSERT_NE(nwSocket::GetConnection(h), nullptr);
        nwSocket::GetConnection(h)->m_nState = states[i];
    }
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    EXPECT_EQ(State(State::NumConnections), 2.0f);
    EXPECT_EQ(State(State::NumPeers), 2.0f);
    pSocket->Destroy();
    // The running and server flags stay set, so the 0.0 that follows comes from the missing socket
    // and not from being offline.
    nwNetwork::s_hGameSocket = 0;
    EXPECT_EQ(State(State::NumConnections), 0.0f);
}

TEST_F(NetworkStateTest, TheHeadsetAnswersThatThereIsNone)
{
    // Zero is the fixed answer for the named selectors and for the bare number 3 alike, so scripts
    // asking about voice find nothing to use.
    EXPECT_EQ(New<gcValHeadset>(gcValHeadset::HeadsetAvailable)->Evaluate(), 0.0f);
    EXPECT_EQ(New<gcValHeadset>(gcValHeadset::Channel)->Evaluate(), 0.0f);
    EXPECT_EQ(New<gcValHeadset>(gcValHeadset::VoiceAllowed)->Evaluate(), 0.0f);
    EXPECT_EQ(New<gcValHeadset>(3)->Evaluate(), 0.0f);
}

namespace {

// The statistics double installed with a document A and B of its own.
class StatsValueTest : public NetworkStateTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the documents are allocated from the fixture's pool.
        NetworkStateTest::SetUp();
        m_stats.Install();
        m_pA = new (&m_pool) cXML(&m_pool);
        m_pB = new (&m_pool) cXML(&m_pool);
        m_stats.m_pDocumentA = m_pA;
        // The readable and the writable document A are the same object, so a number stored by Set
        // can be read back by Evaluate. The double keeps plain pointers; this fixture owns both
        // documents.
        m_stats.m_pWritableA = m_pA;
        m_stats.m_pDocumentB = m_pB;
    }
    void TearDown() override
    {
        // The documents are deleted before the base class tears down, because they were made from
        // its pool.
        delete m_pA;
        delete m_pB;
        NetworkStateTest::TearDown();
    }
    // A value of the selector with an index and a path.
    Owned<gcValStatsTracking> Stats(int32_t nSelector, char16_t const* pPath, float fIndex = 3.7f)
    {
        auto p = New<gcValStatsTracking>(nSelector);
        // The default of 3.7 is chosen so that the calls recorded by the double show the index cut
        // to 3 and not rounded to 4.
        p->m_index.Set(Number(fIndex, p.get()));
        // A null path leaves the operand unset, which differs from a path with empty text.
        if (pPath)
            p->m_pPath.Set(TextValue(pPath, p.get()));
        return p;
    }

    StatsTrackingDouble m_stats;
    cXML* m_pA = nullptr;
    cXML* m_pB = nullptr;
};

} // namespace

TEST_F(StatsValueTest, WithoutTheServiceEverySelectorIsZeroAndSetDoesNothing)
{
    // Install in SetUp puts the service back for the next test.
    nwStatsTracking::s_pService = nullptr;
    ASSERT_TRUE(m_pA->SetText("a.b", "5", true));
    for (int32_t nSelector = -1; nSelector <= 13; ++nSelector) {
        SCOPED_TRACE(nSelector);
        auto p = New<gcValStatsTracking>(nSelector);
        auto* pLiteral = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, p.get()));
        p->m_index.Set(pLiteral);
        p->m_pPath.Set(TextValue(u"a.b", p.get()));
        EXPECT_EQ(p->Evaluate(), 0.0f);
        p->Set(9.0f);
        // The index must stay unevaluated after both Evaluate and Set: the service is checked
        // before any operand is touched.
        EXPECT_EQ(pLiteral->m_nEvaluations, 0);
    }
    // The path names an existing node, so a Set that went through would have replaced the 5 with a
    // 9.
    EXPECT_STREQ(m_pA->GetText("a.b"), "5");
}

TEST_F(StatsValueTest, TheServicesStateAndPerIndexTruths)
{
    m_stats.m_nSignedAnswer = -5;
    m_stats.m_bFlag = true;
    // The state 7 matches none of the three selectors, so all of them must read 0.0.
    for (int nState : {0, 1, 2, 7}) {
        SCOPED_TRACE(nState);
        m_stats.m_nState = nState;
        EXPECT_EQ(Stats(gcValStatsTracking::IsState2, nullptr)->Evaluate(), nState == 2 ? 1.0f : 0.0f);
        EXPECT_EQ(Stats(gcValStatsTracking::IsState1, nullptr)->Evaluate(), nState == 1 ? 1.0f : 0.0f);
        EXPECT_EQ(Stats(gcValStatsTracking::IsState0, nullptr)->Evaluate(), nState == 0 ? 1.0f : 0.0f);
    }
    // This answer is passed on as a signed number and not reduced to 0.0 or 1.0.
    EXPECT_EQ(Stats(gcValStatsTracking::Query3, nullptr)->Evaluate(), -5.0f);
    // Calls recorded so far are dropped, so the list below holds those of selectors 4 to 6 alone,
    // in order and with the cut index 3.
    m_stats.m_calls.clear();
    for (int32_t nSelector : {4, 5, 6})
        EXPECT_EQ(Stats(nSelector, nullptr)->Evaluate(), 1.0f);
    EXPECT_EQ(m_stats.m_calls, (Calls{"StatsFlag4(3)", "StatsFlag5(3)", "StatsFlag6(3)"}));
    EXPECT_EQ(Stats(13, nullptr)->Evaluate(), 0.0f);
}

TEST_F(StatsValueTest, NumbersCountsAndAttributesOfTheDocuments)
{
    // Both documents have a stats.score with different numbers, so a selector that reads the wrong
    // document gives a wrong result instead of passing by chance.
    ASSERT_TRUE(m_pA->SetText("stats.score", "12.5", true));
    ASSERT_TRUE(m_pA->SetText("stats.name", "abc", true));
    // Leading spaces are skipped and reading stops at the "x", which gives -3.25.
    ASSERT_TRUE(m_pA->SetText("stats.lead", "  -3.25xyz", true));
    ASSERT_TRUE(m_pA->SetText("stats.item", "1", true));
    // The second item makes CountA answer 2.0; document B has no items and answers 0.0 for the
    // same path.
    ASSERT_TRUE(m_pA->SetText("stats.item[1]", "2", true));
    ASSERT_TRUE(m_pA->SetText("stats@version", "4", true));
    ASSERT_TRUE(m_pB->SetText("stats.score", "99", true));
    struct Case {
        int32_t nSelector;
        char16_t const* pPath;
        float fResult;
    };
    Case const cases[] = {
        {gcValStatsTracking::NumberA, u"stats.score", 12.5f},
        {gcValStatsTracking::NumberB, u"stats.score", 99.0f},
        // Text holding no number reads 0.0; a number's start is read.
        {gcValStatsTracking::NumberA, u"stats.name", 0.0f},
        {gcValStatsTracking::NumberA, u"stats.lead", -3.25f},
        {gcValStatsTracking::NumberA, u"stats.none", 0.0f},
        {gcValStatsTracking::CountA, u"stats.item", 2.0f},
        {gcValStatsTracking::CountA, u"stats.none", 0.0f},
        {gcValStatsTracking::CountB, u"stats.item", 0.0f},
        {gcValStatsTracking::HasAttributeA, u"stats@version", 1.0f},
        {gcValStatsTracking::HasAttributeA, u"stats.score", 0.0f},
        {gcValStatsTracking::HasAttributeB, u"stats@version", 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nSelector << " "
                                        << std::string(c.pPath, c.pPath + std::char_traits<char16_t>::length(c.pPath)));
        m_stats.m_documentsAsked.clear();
        EXPECT_EQ(Stats(c.nSelector, c.pPath)->Evaluate(), c.fResult);
        // The odd selectors 7, 9 and 11 ask document A, the even ones document B. The list must
        // hold exactly one entry, the letter with the cut index, so a second request for the
        // document would fail too.
        bool const bA = c.nSelector == 7 || c.nSelector == 9 || c.nSelector == 11;
        EXPECT_EQ(m_stats.m_documentsAsked, (Calls{bA ? "A3" : "B3"}));
    }

    // Without a path or an index: nothing asked; without a document: 0.0.
    for (int32_t nSelector = gcValStatsTracking::NumberA; nSelector <= gcValStatsTracking::HasAttributeB; ++nSelector) {
        SCOPED_TRACE(nSelector);
        m_stats.m_documentsAsked.clear();
        EXPECT_EQ(Stats(nSelector, nullptr)->Evaluate(), 0.0f);
        // The call above has an index but no path; this value has a path but no index. Either gap
        // must give 0.0 before the service is asked for a document.
        auto pNoIndex = New<gcValStatsTracking>(nSelector);
        pNoIndex->m_pPath.Set(TextValue(u"stats.score", pNoIndex.get()));
        EXPECT_EQ(pNoIndex->Evaluate(), 0.0f);
        EXPECT_TRUE(m_stats.m_documentsAsked.empty());
    }
    m_stats.m_pDocumentA = nullptr;
    EXPECT_EQ(Stats(gcValStatsTracking::NumberA, u"stats.score")->Evaluate(), 0.0f);
}

TEST_F(StatsValueTest, NumberAStoresTheNumberInTheCLocalesForm)
{
    struct Case {
        float fValue;
        char const* pText;
    };
    // The numbers keep six significant digits: 123456 is stored in full, while 1234567 becomes
    // 1.23457e+06. The exponent form starts at a million, and 0.0001 still has the plain form.
    for (Case const c : {Case{1000000.0f, "1e+06"}, Case{0.5f, "0.5"}, Case{-2.25f, "-2.25"}, Case{123456.0f, "123456"},
                         Case{1234567.0f, "1.23457e+06"}, Case{0.0001f, "0.0001"}}) {
        SCOPED_TRACE(c.pText);
        // The same path is used for each case, so the first Set creates the nodes and the later
        // ones replace the text.
        Stats(gcValStatsTracking::NumberA, u"stats.new.value")->Set(c.fValue);
        EXPECT_STREQ(m_pA->GetText("stats.new.value"), c.pText) << "missing nodes made";
    }
    // A locale with a decimal comma changes neither way.
    char const* const pSaved = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string it returned.
    std::string const saved = pSaved ? pSaved : "C";
    // The second locale is tried if the first is not installed. With neither present the comma
    // check is skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        Stats(gcValStatsTracking::NumberA, u"stats.comma")->Set(0.5f);
        EXPECT_STREQ(m_pA->GetText("stats.comma"), "0.5");
        EXPECT_EQ(Stats(gcValStatsTracking::NumberA, u"stats.comma")->Evaluate(), 0.5f);
    }
    // The locale belongs to the whole process, so it has to be restored. The checks above are
    // EXPECT and not ASSERT, so a failure among them still reaches this line.
    std::setlocale(LC_NUMERIC, saved.c_str());

    // Only NumberA writes, and only with a writable document.
    Stats(gcValStatsTracking::NumberB, u"stats.b")->Set(1.0f);
    EXPECT_EQ(m_pA->GetText("stats.b"), nullptr);
    // Document A can still be read at this point; Set looks at the writable pointer, and without
    // it no node is made.
    m_stats.m_pWritableA = nullptr;
    Stats(gcValStatsTracking::NumberA, u"stats.c")->Set(1.0f);
    EXPECT_EQ(m_pA->GetText("stats.c"), nullptr);
}

TEST_F(StatsValueTest, ThePathIsCutTo1023Characters)
{
    // The name is seven characters over the limit, so the substr below is the path as it stands
    // after the cut.
    std::string const name(1030, 'p');
    std::u16string const wide(name.begin(), name.end());
    // The path names one element of a name too long for the document:
    // whatever it reads, the cut path is what the document is asked.
    Stats(gcValStatsTracking::NumberA, wide.c_str())->Set(1.0f);
    EXPECT_EQ(m_pA->GetText(name.substr(0, 1023).c_str()), nullptr);
}

TEST_F(NetworkStateTest, TheStoreAnswersByName)
{
    LobbyDouble lobby;
    lobby.Install();
    lobby.m_fStoreNumber = 2.5f;
    lobby.m_bStoreTruth = true;
    // Store names are cut to 63 characters, so seven of these 70 are lost in the recorded calls.
    std::u16string const longName(70, u's');
    auto p = New<gcValStoreInfo>(gcValStoreInfo::Number);
    p->m_pName.Set(TextValue(longName.c_str(), p.get()));
    EXPECT_EQ(p->Evaluate(), 2.5f);
    p->m_nSelector = gcValStoreInfo::Truth;
    EXPECT_EQ(p->Evaluate(), 1.0f);
    // An unknown selector gives 0.0 and sends no query: three evaluations leave two entries in the
    // list below.
    p->m_nSelector = 5;
    EXPECT_EQ(p->Evaluate(), 0.0f) << "the name read all the same";
    std::string const cut(63, 's');
    EXPECT_EQ(lobby.m_calls, (Calls{"StoreQuery0(" + cut + ")", "StoreQuery1(" + cut + ")"}));

    // No name: the empty name is asked.
    lobby.m_calls.clear();
    // An unset name does not stop the query, unlike an unset path in the statistics value.
    New<gcValStoreInfo>(gcValStoreInfo::Number)->Evaluate();
    EXPECT_EQ(lobby.m_calls, (Calls{"StoreQuery0()"}));

    nwNetwork::s_pLobby = nullptr;
    EXPECT_EQ(p->Evaluate(), 0.0f);
}
