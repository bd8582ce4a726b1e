// The messages that join a client, keep map and region loading in step and
// share the random seed: their bytes, the receive gate, the load-map and
// loaded-state rules, the player name's bound, and who may send them.
#include "core/cRand.h"
#include "game/gcRegionSet.h"
#include "net/messages/gcMsgAssignPlayerId.h"
#include "net/messages/gcMsgConnected.h"
#include "net/messages/gcMsgLoadMap.h"
#include "net/messages/gcMsgLoadedState.h"
#include "net/messages/gcMsgRequestPlayerId.h"
#include "net/messages/gcMsgSynchronize.h"
#include "net/messages/gcMsgUpdateGameState.h"
#include "net/messages/gcMsgUpdateMapState.h"
#include "script/gcConstant.h"
#include "tests/fixtures/TestRecords.h"
#include "tests/fixtures/net/GameMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class LoadingMessagesTest : public GameMessages {
protected:
    static constexpr cGUIDT<gcRegion> kR0{0x52, 1};
    static constexpr cGUIDT<gcRegion> kR1{0x54, 1};
    static constexpr cGUIDT<gcRegion> kUnknown{0x56, 1};

    void SetUp() override
    {
        GameMessages::SetUp();
        // One region set naming R0 and R1: their region indices are 0 and 1.
        auto* pGroup = static_cast<gcRegionSetGroup*>(gcRegionSetGroup::New(TestRecordPool(), nullptr));
        auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(TestRecordPool(), nullptr));
        pSet->m_regions[0] = kR0;
        pSet->m_regions[1] = kR1;
        ASSERT_TRUE(pGroup->m_sets.Add(pSet));
        ASSERT_TRUE(m_pMap->m_regionSetGroups.Add(pGroup));
        Game().m_mapRequest = {0x77, kMap, cGUIDT<gcLoadingScreen>(0x3AB, 9)};
    }
    void TearDown() override
    {
        gcMap::s_initialRegionsToLoad[0] = gcMap::s_initialRegionsToLoad[1] = {};
        GameMessages::TearDown();
    }

    gcMsgLoadedState LoadedState(bool bReply, cGUIDT<gcMap> map, uint32_t nLoadId, cGUIDT<gcRegion> r0 = {},
                                 cGUIDT<gcRegion> r1 = {})
    {
        gcMsgLoadedState state;
        state.m_bReplyRequested = bReply;
        state.m_map = map;
        state.m_nLoadId = nLoadId;
        state.m_regions[0] = r0;
        state.m_regions[1] = r1;
        return state;
    }
};

TEST_F(LoadingMessagesTest, PayloadsUseTheShortFormsOf0And1)
{
    gcMsgRequestPlayerId request;
    request.m_nControllerId = 0;
    request.m_nLoadId = 1;
    EXPECT_EQ(Write(request), (std::vector<uint8_t>{0xD5}));
    cSetRandomSeed(0, 1);
    EXPECT_EQ(Write(gcMsgSynchronize()), (std::vector<uint8_t>{0x0D}));
    std::vector<uint8_t> const connected = Write(gcMsgConnected(-1));
    EXPECT_EQ(connected, (std::vector<uint8_t>{0xFE, 0x01}));
    BeClient();
    EXPECT_EQ(Receive<gcMsgConnected>(connected, A()).m_nClientId, -1);
    EXPECT_EQ(gcNetGame::s_nServerClientId, -1);
}

TEST_F(LoadingMessagesTest, AClosedGateSkipsTheWholePayloadAndChangesNothing)
{
    BeClient();
    gcMsgAssignPlayerId assign;
    assign.m_nControllerId = 1;
    assign.m_nPlayer = 2;
    std::strcpy(assign.m_sName, "Far");
    std::vector<uint8_t> const payload = Write(assign);
    std::string const before = gcPlayer::s_players[2].m_sName;
    for (bool bLoaded : {false, true}) {
        SCOPED_TRACE(bLoaded);
        uint16_t const nFlags = m_pMap->GetFlags() & ~cObject::FLAG_LOADED;
        m_pMap->SetFlags(bLoaded ? nFlags | cObject::FLAG_LOADED : nFlags);
        Receive<gcMsgAssignPlayerId>(payload, A());
        EXPECT_EQ(std::string(gcPlayer::s_players[2].m_sName), bLoaded ? "Far" : before);
        if (!bLoaded) {
            EXPECT_EQ(m_nBitsRead, static_cast<int>(payload.size()) * 8);
        }
    }
}

TEST_F(LoadingMessagesTest, ALoadMapTakesThePendingRequestAndEndsTheMapOnlyForAnotherLoad)
{
    BeClient();
    struct Case {
        uint32_t nLoadId;
        bool bEnds;
    } const kCases[] = {
        {m_pMap->GetLoadRequestId(), false}, // the current load: 0 here, so the pending id is drawn
        {0x4321, true},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.nLoadId);
        m_pMap->ClearStateBits(gcMap::STATE_END_REQUESTED);
        m_pPeers->A().m_nSendMask = 0x3FFFF;
        gcMsgLoadMap load;
        load.m_map = cGUIDT<gcMap>(0x3B0, 2);
        load.m_nLoadId = c.nLoadId;
        load.m_regions[1] = kR1;
        Receive<gcMsgLoadMap>(Write(load), A());
        EXPECT_EQ(Game().m_mapRequest.m_map, load.m_map);
        if (c.nLoadId == 0) {
            EXPECT_EQ(Game().m_mapRequest.m_nStamp & 1u, 1u) << "a random odd id";
        } else {
            EXPECT_EQ(Game().m_mapRequest.m_nStamp, c.nLoadId);
        }
        EXPECT_EQ(gcMap::s_initialRegionsToLoad[1], kR1);
        EXPECT_EQ((m_pMap->GetState() & gcMap::STATE_END_REQUESTED) != 0, c.bEnds);
        EXPECT_EQ(m_pPeers->A().m_nSendMask, 0x30000u) << "the low 16 bits go always";
    }
}

// The server repeats its load until the client is ready: once the load
// has taken its initial regions, a repeat does not set them again (they
// would go to the next map loaded, and the loader thread reads them while
// it loads); another load sets them.
TEST_F(LoadingMessagesTest, ARepeatedLoadMapLeavesTheInitialRegionsAlone)
{
    BeClient();
    gcMsgLoadMap load;
    load.m_map = cGUIDT<gcMap>(0x3B0, 2);
    load.m_nLoadId = 0x4321;
    load.m_regions[1] = kR1;
    Receive<gcMsgLoadMap>(Write(load), A());
    ASSERT_EQ(gcMap::s_initialRegionsToLoad[1], kR1);
    // The loader's map load takes them.
    gcMap::s_initialRegionsToLoad[1] = {};
    Receive<gcMsgLoadMap>(Write(load), A());
    EXPECT_TRUE(gcMap::s_initialRegionsToLoad[1].IsNull()) << "a repeat of the same load";
    EXPECT_EQ(Game().m_mapRequest.m_nStamp, 0x4321u);
    load.m_nLoadId = 0x4323;
    Receive<gcMsgLoadMap>(Write(load), A());
    EXPECT_EQ(gcMap::s_initialRegionsToLoad[1], kR1) << "another load";
}

TEST_F(LoadingMessagesTest, TheHostMarksAPeerOnItsMapReadyWithABitPerRegionItHolds)
{
    BeServer();
    struct Case {
        char const* pWhat;
        cGUIDT<gcMap> map;
        cGUIDT<gcRegion> regions[2];
        uint32_t nMask;
    } const kCases[] = {
        {"same map, R1 and a region no set names", kMap, {kR1, kUnknown}, 0x1 | 0x4},
        {"same map, R0 and R1", kMap, {kR0, kR1}, 0x1 | 0x2 | 0x4},
        {"another map with the same load id", cGUIDT<gcMap>(0x3B0, 2), {kR0, kR1}, 0},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        m_pPeers->B().m_nSendMask = 0xFFFF;
        Receive<gcMsgLoadedState>(Write(LoadedState(true, c.map, 0x77, c.regions[0], c.regions[1])), B());
        EXPECT_EQ(m_pPeers->B().m_nSendMask, c.nMask);
    }
    // The host's map runs: a peer on its map that asked gets its state.
    EXPECT_EQ(TypesTo(m_pPeers->B()), (std::vector<int>{13, 13})) << "two answers, none for the other map";
    // A reply with another load id is told which map to load, and nothing
    // else happens.
    TwoPeers::Clear(m_pPeers->B());
    m_pPeers->B().m_nSendMask = 0x7;
    Receive<gcMsgLoadedState>(Write(LoadedState(true, kMap, 0x78)), B());
    EXPECT_EQ(TypesTo(m_pPeers->B()), (std::vector<int>{12}));
    EXPECT_EQ(m_pPeers->B().m_nSendMask, 0x7u);
}

TEST_F(LoadingMessagesTest, AClientMarksItsServerReadyAndKeepsWhetherTheServersMapRuns)
{
    BeClient();
    m_pPeers->A().m_nSendMask = 0;
    gcMsgLoadedState state = LoadedState(false, kMap, 0x77, kR0, kR1);
    state.m_bRunning = true;
    Receive<gcMsgLoadedState>(Write(state), A());
    EXPECT_EQ(m_pPeers->A().m_nSendMask, 0x1u) << "the ready bit only";
    EXPECT_TRUE(m_pMap->GetState() & gcMap::STATE_NETWORK_LOADED_STATE);
    state.m_bRunning = false;
    Receive<gcMsgLoadedState>(Write(state), A());
    EXPECT_FALSE(m_pMap->GetState() & gcMap::STATE_NETWORK_LOADED_STATE);
}

TEST_F(LoadingMessagesTest, AMapStateForAnotherMapConsumesItsPayload)
{
    BeClient();
    gcMsgUpdateMapState state;
    state.m_map = cGUIDT<gcMap>(0x3B0, 2);
    state.m_bForced = true;
    std::vector<uint8_t> const payload = Write(state, 0, true);
    Receive<gcMsgUpdateMapState>(payload, A());
    EXPECT_EQ(m_nBitsRead, static_cast<int>(payload.size()) * 8);
}

TEST_F(LoadingMessagesTest, APlayerNameOf25CharactersArrivesAsItsFirst19)
{
    BeClient();
    uint8_t bytes[64] = {};
    cOutStream out(bytes, sizeof bytes);
    out.Write(-1, 5, true);
    out.Write(3, 5, true);
    cHandle().Write(out);
    std::string const name = "abcdefghijklmnopqrstuvwxy";
    out.Write(static_cast<unsigned>(name.size()), 16, true);
    for (char c : name)
        out.Write(static_cast<unsigned>(c), 8, false);
    std::vector<uint8_t> const payload = TwoPeers::Bytes(out);
    Receive<gcMsgAssignPlayerId>(payload, A());
    EXPECT_EQ(std::string(gcPlayer::s_players[3].m_sName), name.substr(0, 19));
    EXPECT_EQ(m_nBitsRead, out.m_nBitPos) << "every character is consumed";
}

TEST_F(LoadingMessagesTest, AfterASynchroniseBothConsolesDrawTheSameNumbers)
{
    cSetRandomSeed(0x1234, 17);
    std::vector<uint8_t> const payload = Write(gcMsgSynchronize());
    std::vector<uint32_t> expected;
    for (int i = 0; i < 4; ++i)
        expected.push_back(cRand());
    cSetRandomSeed(99, 0);
    BeClient();
    Receive<gcMsgSynchronize>(payload, A());
    for (uint32_t nExpected : expected)
        EXPECT_EQ(cRand(), nExpected);
    // A check draws one number on each side.
    std::vector<uint8_t> const check = Write(gcMsgCheckSynchronization());
    uint32_t const nNext = cRand();
    cSetRandomSeed(0x1234, 17 + 4);
    Receive<gcMsgCheckSynchronization>(check, A());
    EXPECT_EQ(cRand(), nNext);
}

// A payload cut short (the stream runs out) applies nothing of what it
// carried.
TEST_F(LoadingMessagesTest, APayloadCutShortAppliesNothing)
{
    BeClient();
    gcMsgLoadMap load;
    load.m_map = cGUIDT<gcMap>(0x3B0, 2);
    load.m_nLoadId = 0x4321;
    std::vector<uint8_t> payload = Write(load);
    payload.resize(payload.size() - 2);
    Receive<gcMsgLoadMap>(payload, A());
    EXPECT_EQ(Game().m_mapRequest.m_map, kMap);
    EXPECT_EQ(Game().m_mapRequest.m_nStamp, 0x77u);
    EXPECT_FALSE(m_pMap->GetState() & gcMap::STATE_END_REQUESTED);

    gcMsgConnected const connected(5);
    std::vector<uint8_t> bits = Write(connected);
    bits.resize(1);
    gcNetGame::s_nServerClientId = 2;
    Receive<gcMsgConnected>(bits, A());
    EXPECT_EQ(gcNetGame::s_nServerClientId, 2);
}

// Controller ids come from a peer in 5 bits: one outside -1 to 3 names no
// controller, and the message is ignored.
TEST_F(LoadingMessagesTest, AControllerIdOutsideTheFourIsIgnored)
{
    for (int nController : {4, 15, -2, -16}) {
        SCOPED_TRACE(nController);
        BeServer();
        gcMsgRequestPlayerId request;
        request.m_nControllerId = nController;
        request.m_nLoadId = m_pMap->GetLoadRequestId();
        Receive<gcMsgRequestPlayerId>(Write(request), B());
        EXPECT_EQ(gcPlayer::GetPlayerForConnection(B()), nullptr);
        BeClient();
        gcMsgAssignPlayerId assign;
        assign.m_nControllerId = nController;
        assign.m_nPlayer = 4;
        Receive<gcMsgAssignPlayerId>(Write(assign), A());
        EXPECT_EQ(gcPlayer::s_players[4].m_nController, -1);
    }
    // In range, the request reserves a player.
    BeServer();
    gcMsgRequestPlayerId request;
    request.m_nControllerId = 3;
    request.m_nLoadId = m_pMap->GetLoadRequestId();
    Receive<gcMsgRequestPlayerId>(Write(request), B());
    EXPECT_NE(gcPlayer::GetPlayerForConnection(B()), nullptr);
}

// A client's requests are claims on records every console needs: one
// record per controller of a connection, and at most the console's four.
TEST_F(LoadingMessagesTest, AClientHoldsOneRecordPerControllerAndAtMostFour)
{
    BeServer();
    gcPlayer::Reset();
    auto const request = [&](int nController, nwConnectionHandle hFrom) {
        gcMsgRequestPlayerId message;
        message.m_nControllerId = nController;
        message.m_nLoadId = m_pMap->GetLoadRequestId();
        Receive<gcMsgRequestPlayerId>(Write(message), hFrom);
    };
    auto const held = [](nwConnectionHandle hConnection) {
        int nHeld = 0;
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            nHeld += gcPlayer::s_players[i].m_hConnection == hConnection;
        return nHeld;
    };
    // Eight requests from B: each of its four controllers twice.
    for (int i = 0; i < 8; ++i)
        request(i % 4, B());
    EXPECT_EQ(held(B()), 4);
    EXPECT_EQ(m_pPeers->B().m_nState, nwConnection::s_nConnected) << "a repeat is no fault";
    request(0, A());
    EXPECT_EQ(held(A()), 1);
    EXPECT_GE(gcPlayer::FindAvailablePlayer(), 0) << "records are left for the host's own controllers";
    // A fifth record for B is refused as when none is free: B is closed.
    request(-1, B());
    EXPECT_EQ(held(B()), 4);
    EXPECT_EQ(m_pPeers->B().m_nState, nwConnection::s_nClosed);
    BeOffline();
    gcPlayer::Reset();
}

// Who may send what: a client's word at the host, a host's at a client and
// a message without a connection change nothing.
TEST_F(LoadingMessagesTest, MessagesFromTheWrongSideOrWithoutAConnectionDoNothing)
{
    gcMsgLoadMap load;
    load.m_map = cGUIDT<gcMap>(0x3B0, 2);
    load.m_nLoadId = 0x999;
    gcMsgRequestPlayerId request;
    request.m_nControllerId = 1;
    request.m_nLoadId = m_pMap->GetLoadRequestId();
    cSetRandomSeed(5, 6);
    std::vector<uint8_t> const seed = Write(gcMsgSynchronize());
    struct Case {
        char const* pWhat;
        bool bClient;
        int nFrom; // 0 no connection, 1 A (a client's server), 2 B
        int nId;
        std::vector<uint8_t> payload;
    } const kCases[] = {
        {"a client's load-map at the host", false, 2, 12, Write(load)},
        {"a client's synchronise at the host", false, 2, 34, seed},
        {"a player request at a client", true, 1, 10, Write(request)},
        {"a connectionless load-map at a client", true, 0, 12, Write(load)},
        {"a load-map from another peer than the server", true, 2, 12, Write(load)},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        c.bClient ? BeClient() : BeServer();
        cSetRandomSeed(1, 2);
        nwConnectionHandle const hFrom = c.nFrom == 0 ? 0 : c.nFrom == 1 ? A() : B();
        if (c.nId == 12)
            Receive<gcMsgLoadMap>(c.payload, hFrom);
        else if (c.nId == 34)
            Receive<gcMsgSynchronize>(c.payload, hFrom);
        else
            Receive<gcMsgRequestPlayerId>(c.payload, hFrom);
        EXPECT_EQ(Game().m_mapRequest.m_nStamp, 0x77u);
        EXPECT_FALSE(m_pMap->GetState() & gcMap::STATE_END_REQUESTED);
        unsigned int nSeed = 0, nCounter = 0;
        cGetRandomSeed(&nSeed, &nCounter);
        EXPECT_EQ(nSeed, 1u);
        EXPECT_EQ(gcPlayer::GetPlayerForConnection(hFrom), nullptr);
        EXPECT_EQ(m_nBitsRead, static_cast<int>(c.payload.size()) * 8);
    }
}

// The game's state: the server's word at a client is read into the game's
// variables; the same payload from a client at the host, from another peer
// at a client or without a connection changes nothing and is consumed whole.
TEST_F(LoadingMessagesTest, OnlyTheServersGameStateIsReadIntoTheGame)
{
    auto* const pVariable =
        static_cast<gcVariable*>(Game().CreateObject(gcVariable::Type(), cGUID{0x7A, 3}, false, 0, false));
    ASSERT_NE(pVariable, nullptr);
    pVariable->SetValue(3.0f);
    gcMsgUpdateGameState state;
    state.m_bForced = true;
    std::vector<uint8_t> const payload = Write(state, A());
    ASSERT_FALSE(payload.empty());
    struct Case {
        char const* pWhat;
        bool bClient;
        int nFrom; // 0 no connection, 1 A (a client's server), 2 B
        float fValue;
    } const kCases[] = {
        {"the server's game state at a client", true, 1, 3.0f},
        {"a client's game state at the host", false, 2, 0.0f},
        {"another peer's game state at a client", true, 2, 0.0f},
        {"a connectionless game state at a client", true, 0, 0.0f},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        c.bClient ? BeClient() : BeServer();
        pVariable->SetValue(0.0f);
        Receive<gcMsgUpdateGameState>(payload, c.nFrom == 0 ? 0 : c.nFrom == 1 ? A() : B());
        EXPECT_EQ(pVariable->GetValue(), c.fValue);
        // A skipped payload is consumed to its last byte.
        if (c.fValue == 0.0f) {
            EXPECT_EQ(m_nBitsRead, static_cast<int>(payload.size()) * 8);
        }
    }
}

} // namespace
