// The players inside a game with a map: entity binding, play time, the
// join slots and their events, the server's handling of a joining client
// over a connection of a socket made for the test, a client's request, a
// client that went away, and the replication record of bound entities.
#include "core/cInStream.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcPlayer.h"
#include "net/messages/gcMsgAssignPlayerId.h"
#include "net/messages/gcMsgRequestPlayerId.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputKeyboard.h"
#include "platform/eInputMouse.h"
#include "script/gcEvent.h"
#include "tests/fixtures/IRandAt.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/JoinTables.h"
#include "tests/fixtures/net/FakeTransport.h"
#include "tests/fixtures/script/AppendStatement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One run of a probed event: its name, the two numeric parameters and the
// initiator.
struct PlayerEvent {
    std::string m_sName;
    float m_fParam1;
    float m_fParam2;
    // Recorded as a raw pointer and compared by address. The record owns nothing, so the entity
    // has to stay alive as long as the test still looks at it.
    cBase* m_pInitiator;
    // Compares the floats exactly. That works because the tests use values such as 2.5 and 0.25,
    // which binary floats hold without rounding.
    bool operator==(PlayerEvent const&) const = default;
};

// A statement that records the event it runs in, then calls s_onRun.
class gcTestPlayerEventProbe : public gcAction {
    C_TYPE(gcTestPlayerEventProbe)

public:
    explicit gcTestPlayerEventProbe(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const*) override {}
    float Evaluate() const override
    {
        // The name and parameters are copied out of the running event's frame at once, so the
        // records can still be compared after the event has ended.
        gcEventStackData const* const pFrame = gcEvent::GetCurStackData();
        std::string const name = gcEvent::gcStack::s_pCurStackItem->m_pEvent->GetEventName();
        // The record is pushed before the callback runs. An entity bound by the callback therefore
        // shows up as the initiator from the next event on, not in the record of the event that
        // bound it.
        s_fired.push_back({name, pFrame->m_fParams[0], pFrame->m_fParams[1], gcEvent::GetCurParams()->m_pInitiator});
        // Calling an empty std::function throws, so tests without a callback need this check.
        if (s_onRun)
            s_onRun(name);
        return 1.0f;
    }
    void GetText(char*) const override {}

    // Shared by the probes of all events, so one vector shows the order in which different events
    // ran. It also outlives a test, which is why SetUp clears it.
    static inline std::vector<PlayerEvent> s_fired;
    // Lets a test act as the game's script while an event runs, for example by binding an entity
    // during the joining event, or check state at that exact moment.
    static inline std::function<void(std::string const&)> s_onRun;
};

} // namespace

C_TYPE_DEFINE(gcTestPlayerEventProbe, gcAction, .m_nTypeId = 946);

namespace {

// The time passed to each UpdateAll call. The play time test expects the counter to grow by this
// same number.
constexpr cTimeValue kStep = 10;

// The messages queued on a connection by one send method: type id and
// payload.
struct QueuedMessage {
    unsigned m_nId;
    std::vector<uint8_t> m_payload;
};

// Walks the pending bytes from front to back and copies each message out without consuming it, so
// a test can look at the same queue twice. An empty queue gives an empty vector.
std::vector<QueuedMessage> Queued(nwConnection const& connection, nwConnection::nwSendMethod nMethod)
{
    std::vector<QueuedMessage> messages;
    // Each send method has a block and a byte count of its own, so reliable and unreliable
    // messages are looked at separately.
    uint8_t const* const pBlock = connection.m_pendingBlocks[nMethod];
    for (int i = 0; i + 2 <= connection.m_nPendingBytes[nMethod];) {
        // Low bits first: the 6-bit type id, then the 10-bit length.
        unsigned const nHeader = pBlock[i] | unsigned{pBlock[i + 1]} << 8;
        // With the header bytes 0x4A 0x01 the header is 0x014A: the low six bits give id 10 and
        // the shift gives a length of 5. The next header then starts 7 bytes further on.
        auto const nLength = static_cast<int>(nHeader >> 6);
        messages.push_back({nHeader & 0x3Fu, std::vector<uint8_t>(pBlock + i + 2, pBlock + i + 2 + nLength)});
        i += 2 + nLength;
    }
    return messages;
}

std::vector<unsigned> QueuedIds(nwConnection const& connection, nwConnection::nwSendMethod nMethod)
{
    std::vector<unsigned> ids;
    for (QueuedMessage const& message : Queued(connection, nMethod))
        ids.push_back(message.m_nId);
    return ids;
}

// Bytes of a stream written in the test, padded to whole bytes.
std::vector<uint8_t> Bytes(cOutStream const& stream)
{
    // Rounds up to whole bytes: 34 bits give (34 + 7) / 8 = 5 bytes. The arrays written to start
    // zeroed, so the unused bits of the last byte cannot differ because of old contents.
    return std::vector<uint8_t>(stream.m_pBuffer, stream.m_pBuffer + (stream.m_nBitPos + 7) / 8);
}

// Builds a small loaded map and hangs a probe on every event of the game and of that map. The
// players, net flags, socket handle and probe are static state shared by all tests, so SetUp and
// TearDown put them into a known state around each one.
class PlayerGameTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        // Saved before the first write to the players or join slots; TearDown restores from this
        // copy.
        m_joinTables.Save();
        m_pMap = &BuildMap(gcConfig::gcMapRegionPreset_Small);
        // Gives the map an identity that can be named. The play time test makes this map the start
        // map by storing its GUID in the game.
        m_pMap->SetGUID(cGUID{0x4D, 1});
        SetMapLoaded(true);
        // Reset keeps network bindings while the client flag is set. It clears the records fully
        // here because TearDown leaves the net flags at 0.
        gcPlayer::Reset();
        gcTestPlayerEventProbe::s_fired.clear();
        gcTestPlayerEventProbe::s_onRun = nullptr;
        cMemPool* const pPool = cMemPool::GetPoolFromPtrOrFallback(&Game());
        // A record does not say who owned the event. One that exists in both the game and the map,
        // such as OnPlayerAssigned, therefore shows up as two equal records.
        for (gcEvent& event : Game().m_events)
            AppendStatement(event.GetActions(), new (pPool) gcTestPlayerEventProbe(&event));
        for (gcEvent& event : m_pMap->m_events)
            AppendStatement(event.GetActions(), new (pPool) gcTestPlayerEventProbe(&event));
    }
    void TearDown() override
    {
        // The callbacks capture locals of the test body by reference. Those are gone by now, so
        // the callback is dropped before anything else is torn down.
        gcTestPlayerEventProbe::s_onRun = nullptr;
        // Tests that made no socket, or destroyed theirs already, leave the handle at 0, so the
        // lookup result is checked before use.
        if (nwSocket* const pSocket = nwSocket::GetSocket(nwNetwork::s_hGameSocket))
            pSocket->Destroy();
        nwNetwork::s_hGameSocket = 0;
        gcNetGame::s_nFlags = 0;
        gcNetGame::s_hClientConnection = 0;
        m_joinTables.Restore();
        GameWithMaps::TearDown();
        // Counted only after the base class has torn the game down, so an entity that is still
        // counted as active shows up in the test that caused it.
        EXPECT_EQ(gcEntity::s_nActiveEntities, 0);
    }

    // The map's loaded flag.
    void SetMapLoaded(bool bLoaded)
    {
        // Takes the loaded bit out first and adds it back only when asked, so the map's other
        // flags stay as they were.
        uint16_t const nFlags = m_pMap->GetFlags() & ~cObject::FLAG_LOADED;
        m_pMap->SetFlags(bLoaded ? nFlags | cObject::FLAG_LOADED : nFlags);
    }

    // The number becomes the first GUID word and the second is always 7. Entities living in the
    // same map need different numbers, which is why the tests with loops choose the number by
    // round.
    gcEntity* MakeEntity(uint32_t nGUID)
    {
        auto* const pEntity =
            static_cast<gcEntity*>(m_pMap->CreateObject(gcEntity::Type(), cGUID{nGUID, 7}, false, 0, true));
        EXPECT_NE(pEntity, nullptr);
        pEntity->SetLoadResult(true);
        return pEntity;
    }

    // A server with one connection to a client, connected; ready when
    // bReady (the client has joined the game).
    nwConnection& ServeOneClient(bool bReady)
    {
        // Replaces the whole flag word. A test that wants to be the client has to set its own
        // flags after this call, not before it.
        gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
        nwNetwork::s_hGameSocket = nwSocket::Create(new FakeTransport(std::make_shared<FakeWire>()), 1, 2, 0x1000);
        nwSocket* const pSocket = nwSocket::GetSocket(nwNetwork::s_hGameSocket);
        EXPECT_NE(pSocket, nullptr);
        nwConnection* const pConnection = nwSocket::GetConnection(pSocket->CreateConnection(nwAddress{}, nullptr));
        EXPECT_NE(pConnection, nullptr);
        EXPECT_TRUE(pConnection->AllocateBuffers());
        // No handshake runs here; the state and the send mask are written straight into the
        // connection.
        pConnection->m_nState = nwConnection::s_nConnected;
        // A mask of 0 stands for a client that is connected but has not joined yet. Pending joins
        // wait and player updates are held back until the ready mask is set.
        pConnection->m_nSendMask = bReady ? nwConnection::s_nSendMaskReady : 0;
        // The reference is good only while the socket lives. Tests that loop destroy the socket at
        // the end of a round and fetch a new connection in the next.
        return *pConnection;
    }

    static std::vector<std::string> FiredNames()
    {
        std::vector<std::string> names;
        for (PlayerEvent const& fired : gcTestPlayerEventProbe::s_fired)
            names.push_back(fired.m_sName);
        return names;
    }

    gcMap* m_pMap = nullptr;
    JoinTables m_joinTables;
};

// Needs no game, since Get only hands out addresses within the static table. Index 7 is the last
// entry, and 8 and -1 lie just outside on either side.
TEST(Player, GetAcceptsTheEightIndicesOnly)
{
    EXPECT_EQ(gcPlayer::Get(8), nullptr);
    EXPECT_EQ(gcPlayer::Get(-1), nullptr);
    EXPECT_EQ(gcPlayer::Get(7), &gcPlayer::s_players[7]);
    EXPECT_EQ(gcPlayer::Get(7)->GetIndex(), 7);
    EXPECT_EQ(gcPlayer::Get(0), &gcPlayer::s_players[0]);
}

// The link has two sides, the player's handle and the index stored in the entity. SetEntity must
// release the old entity to -1 when it binds the new one, or two entities would claim the same
// player.
TEST_F(PlayerGameTest, SetEntityMovesThePlayerIndexToTheNewEntity)
{
    gcEntity* const pFirst = MakeEntity(1);
    gcEntity* const pSecond = MakeEntity(2);
    gcPlayer& player = gcPlayer::s_players[3];
    player.SetEntity(cHandleT<gcEntity>(pFirst));
    EXPECT_EQ(pFirst->GetPlayerIndex(), 3);
    EXPECT_EQ(pFirst->GetPlayer(), &player);
    player.SetEntity(cHandleT<gcEntity>(pSecond));
    EXPECT_EQ(pFirst->GetPlayerIndex(), -1);
    EXPECT_EQ(pSecond->GetPlayerIndex(), 3);
    // The bound handle again changes nothing.
    pSecond->SetPlayerIndex(5);
    // The index 5 was planted as a marker. Had SetEntity run its binding again for the same
    // handle, the index would be back at 3.
    player.SetEntity(cHandleT<gcEntity>(pSecond));
    EXPECT_EQ(pSecond->GetPlayerIndex(), 5);
}

TEST_F(PlayerGameTest, PlayTimeGrowsOnlyWithAnEntityOutsideTheStartMapAndFullscreenCinematics)
{
    struct Case {
        char const* pName;
        bool bEntity;
        bool bStartMap;
        bool bCinematicQueued;
        // The expected change of the counter: in the second row it goes from 100 to 110, in the
        // others it stays at 100.
        uint32_t nGrowth;
    } const cases[] = {
        {"no entity", false, false, false, 0},
        {"entity", true, false, false, static_cast<uint32_t>(int(kStep))},
        {"entity on the start map, loader idle", true, true, false, 0},
        {"fullscreen cinematic queued", true, false, true, 0},
    };
    gcEntity* const pEntity = MakeEntity(1);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        gcPlayer& player = gcPlayer::s_players[1];
        player.SetEntity(c.bEntity ? cHandleT<gcEntity>(pEntity) : cHandleT<gcEntity>());
        // The start map is known by GUID only, so an empty GUID makes the current map an ordinary
        // one.
        Game().m_startMap = c.bStartMap ? cGUIDT<gcMap>(m_pMap->GetGUID()) : cGUIDT<gcMap>();
        // The map is shared by all rows, so the bit has to be cleared explicitly for the rows that
        // do not want it.
        if (c.bCinematicQueued)
            m_pMap->SetStateBits(gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED);
        else
            m_pMap->ClearStateBits(gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED);
        player.m_nPlayTime = 100;
        gcPlayer::UpdateAll(kStep);
        EXPECT_EQ(player.m_nPlayTime, 100 + c.nGrowth);
        // Player 2 has no entity in this test. The check only asks that its field and its getter
        // agree.
        EXPECT_EQ(gcPlayer::s_players[2].m_nPlayTime, gcPlayer::s_players[2].GetPlayTime());
    }
}

TEST_F(PlayerGameTest, TheDefaultControllerJoinsPlayerZeroWithTheFourJoinEventsInOrder)
{
    gcPlayer::s_nDefaultController = 0;
    // The join parameter belongs to the slot and comes back as the second parameter of each join
    // event below.
    gcPlayer::s_fLocalJoinParam[0] = 2.5f;
    gcPlayer::AssignLocalControllers(true);
    EXPECT_EQ(gcPlayer::s_players[0].m_nController, 0);
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[0], 0);
    EXPECT_EQ(gcPlayer::s_players[1].m_nController, -1);
    // The first parameter is the player's index and the second the slot's join parameter. The
    // initiator is null because no entity is bound to player 0; a local player still completes the
    // join without one.
    std::vector<PlayerEvent> const expected = {
        {"OnPlayerJoining", 0.0f, 2.5f, nullptr},
        {"onPlayerJoining", 0.0f, 2.5f, nullptr},
        {"OnPlayerJoined", 0.0f, 2.5f, nullptr},
        {"onPlayerJoined", 0.0f, 2.5f, nullptr},
    };
    EXPECT_EQ(gcTestPlayerEventProbe::s_fired, expected);
    EXPECT_FALSE(gcPlayer::s_players[0].m_bAssigning);

    // Without events (a saved game restored into the map) nothing fires.
    gcTestPlayerEventProbe::s_fired.clear();
    // Reset puts the controller back to -1, so the 0 found after the second call can only come
    // from that call. The assignment still happens; only its events are left out.
    gcPlayer::Reset();
    gcPlayer::AssignLocalControllers(false);
    EXPECT_EQ(gcPlayer::s_players[0].m_nController, 0);
    EXPECT_TRUE(gcTestPlayerEventProbe::s_fired.empty());
}

TEST_F(PlayerGameTest, ADefaultOfMinusOneJoinsNobody)
{
    // With -1 there is no default controller to assign, so all records keep -1 and not even the
    // joining events run.
    gcPlayer::s_nDefaultController = -1;
    gcPlayer::AssignLocalControllers(true);
    for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
        EXPECT_EQ(gcPlayer::s_players[i].m_nController, -1);
    EXPECT_TRUE(gcTestPlayerEventProbe::s_fired.empty());
}

TEST_F(PlayerGameTest, TheAssignedEventsNeedAnEntityAndTheMapsALoadedMap)
{
    struct Case {
        bool bEntity;
        bool bMapLoaded;
        // One name means only the game's event ran. The second, equal name is the map's event,
        // which needs the loaded flag.
        std::vector<std::string> events;
    } const cases[] = {
        {false, true, {}},
        {true, false, {"OnPlayerAssigned"}},
        {true, true, {"OnPlayerAssigned", "OnPlayerAssigned"}},
    };
    gcEntity* const pEntity = MakeEntity(1);
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bEntity << c.bMapLoaded);
        gcPlayer& player = gcPlayer::s_players[2];
        player.SetEntity(c.bEntity ? cHandleT<gcEntity>(pEntity) : cHandleT<gcEntity>());
        SetMapLoaded(c.bMapLoaded);
        // Cleared in each round, so the comparison counts the events of this row's assignment
        // alone.
        gcTestPlayerEventProbe::s_fired.clear();
        player.AssignController(3, false);
        EXPECT_EQ(FiredNames(), c.events);
        // Both records must carry the player's index 2, the controller 3 and the bound entity as
        // initiator, whether the game or the map ran the event.
        for (PlayerEvent const& fired : gcTestPlayerEventProbe::s_fired)
            EXPECT_EQ(fired, (PlayerEvent{"OnPlayerAssigned", 2.0f, 3.0f, pEntity}));
        EXPECT_EQ(player.m_nController, 3);
    }
}

TEST_F(PlayerGameTest, ANegativeControllerFreesThePlayerAndTheJoinSlotOfItsNumberSilently)
{
    // The slot number equals the player's number, 4, and not the controller's, 1. This shows which
    // of the two AssignController uses to find the slot it frees.
    gcPlayer::s_nLocalControllerId[4] = 1;
    gcPlayer::s_fLocalJoinParam[4] = 3.0f;
    gcPlayer& player = gcPlayer::s_players[4];
    player.SetEntity(cHandleT<gcEntity>(MakeEntity(1)));
    player.AssignController(1, true);
    // The assignment above fires events because an entity is bound. They are dropped, so the empty
    // list at the end speaks for the release alone.
    gcTestPlayerEventProbe::s_fired.clear();
    player.AssignController(-1, true);
    EXPECT_EQ(player.m_nController, -1);
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[4], -1);
    EXPECT_EQ(gcPlayer::s_fLocalJoinParam[4], 0.0f);
    EXPECT_TRUE(gcTestPlayerEventProbe::s_fired.empty());
}

TEST_F(PlayerGameTest, AJoinInputBindsItsControllerOnce)
{
    struct Case {
        char const* pName;
        eInput::eButtonState* pButton;
        // The controller that should end up in the slot, or -1 for an input that does not join.
        // Keyboard and mouse count as controller 0, as remote 0 does.
        int nController;
    } const cases[] = {
        {"remote 0, entry 30", &eInputJoystick::s_state[0].m_buttons[30], 0},
        {"remote 2, entry 32", &eInputJoystick::s_state[2].m_buttons[32], 2},
        {"remote 3, entry 30", &eInputJoystick::s_state[3].m_buttons[30], 3},
        {"key 61", &eInputKeyboard::s_state.m_buttons[61], 0},
        {"key 94", &eInputKeyboard::s_state.m_buttons[94], 0},
        {"mouse button 1", &eInputMouse::s_state.m_buttons[1], 0},
        {"another remote entry", &eInputJoystick::s_state[1].m_buttons[31], -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        std::fill(std::begin(gcPlayer::s_nLocalControllerId), std::end(gcPlayer::s_nLocalControllerId), -1);
        // Slot 0 is taken by a controller that no row uses, so the first free slot is 1. A bound
        // row therefore returns 1, which cannot be confused with the controller number 0.
        gcPlayer::s_nLocalControllerId[0] = 7;
        c.pButton->m_bPressed = true;
        int const nSlot = gcPlayer::BindLocalController();
        EXPECT_EQ(nSlot, c.nController < 0 ? -1 : 1);
        if (nSlot >= 0) {
            EXPECT_EQ(gcPlayer::s_nLocalControllerId[nSlot], c.nController);
        }
        // A second press of the bound controller binds nothing more.
        EXPECT_EQ(gcPlayer::BindLocalController(), -1);
        if (c.nController >= 0) {
            EXPECT_EQ(std::count(std::begin(gcPlayer::s_nLocalControllerId), std::end(gcPlayer::s_nLocalControllerId),
                                 c.nController),
                      1);
        }
        // The input tables are static, so a button left down would join again in the next row.
        c.pButton->m_bPressed = false;
    }
    // Every slot taken: nothing is bound.
    std::fill(std::begin(gcPlayer::s_nLocalControllerId), std::end(gcPlayer::s_nLocalControllerId), 9);
    // Controller 1 is in no slot, as all of them hold 9, so only the lack of a free slot can make
    // the call return -1.
    eInputJoystick::s_state[1].m_buttons[30].m_bPressed = true;
    EXPECT_EQ(gcPlayer::BindLocalController(), -1);
}

TEST_F(PlayerGameTest, AClientAsksTheServerForAPlayerAndChangesNoneItself)
{
    nwConnection& connection = ServeOneClient(true);
    // ServeOneClient has set the server flags, so they are replaced afterwards. The connection it
    // made now serves as the client's link to its server.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    gcNetGame::s_hClientConnection = connection.GetHandle();
    gcPlayer::s_nLocalControllerId[0] = 2;
    gcPlayer::s_fLocalJoinParam[0] = 1.5f;
    gcPlayer::AssignLocalController(0, true);
    // The request alone leaves the records untouched. They change on the client when the server's
    // assignment arrives.
    for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
        EXPECT_EQ(gcPlayer::s_players[i].m_nController, -1);
    EXPECT_TRUE(gcTestPlayerEventProbe::s_fired.empty());

    std::vector<QueuedMessage> const sent = Queued(connection, nwConnection::nwSendMethod_Reliable);
    ASSERT_EQ(sent.size(), 1u);
    // The ids in these tests: 10 is the request for a player, 11 the assignment, 9 a player update
    // and 8 an acknowledgement.
    EXPECT_EQ(sent[0].m_nId, 10u);
    uint8_t expected[16] = {};
    cOutStream out(expected, sizeof expected);
    out.Write(2, 5, true);   // controller
    out.Write(0u, 16, true); // no lobby: an empty name
    out.Write(1.5f, true);   // join parameter
    // The load id ties the request to this loading of the map; the receiving side ignores a
    // request whose id differs from its own.
    out.Write(m_pMap->GetLoadRequestId(), 32, true);
    EXPECT_EQ(sent[0].m_payload, Bytes(out));
}

TEST_F(PlayerGameTest, TheServerCompletesAJoinOnceTheMapIsLoadedAndTheConnectionReady)
{
    nwConnection& connection = ServeOneClient(false);
    nwConnectionHandle const hConnection = connection.GetHandle();
    // Only reserves a record. The join itself waits for a later UpdateAll, which needs both a
    // loaded map and a ready connection.
    ASSERT_TRUE(gcPlayer::AssignClientPlayerId(hConnection, 3, "A name longer than nineteen", 0.25f));
    gcPlayer& player = gcPlayer::s_players[0];
    EXPECT_FALSE(player.m_bLocal);
    EXPECT_TRUE(player.m_bAssignmentPending);
    // The name is cut to 19 characters plus the terminator. The last character kept is the space
    // after "than".
    EXPECT_STREQ(player.m_sName, "A name longer than ");
    // The reserved record already counts as taken, so a second client asking before the first join
    // completes would get player 1.
    EXPECT_EQ(gcPlayer::FindAvailablePlayer(), 1);
    EXPECT_EQ(gcPlayer::GetPlayerForConnection(hConnection), &player);

    // Not ready, then ready but no loaded map: the join waits.
    gcPlayer::UpdateAll(kStep);
    // The two conditions are tried one at a time: the update above ran with a loaded map and a
    // connection that was not ready, the next one runs the other way round.
    SetMapLoaded(false);
    connection.m_nSendMask = nwConnection::s_nSendMaskReady;
    gcPlayer::UpdateAll(kStep);
    EXPECT_TRUE(player.m_bAssignmentPending);
    EXPECT_TRUE(gcTestPlayerEventProbe::s_fired.empty());
    EXPECT_TRUE(Queued(connection, nwConnection::nwSendMethod_Reliable).empty());

    // The game's joining event binds an entity.
    gcEntity* const pEntity = MakeEntity(0x51);
    // Without an entity bound by the end of the joining events the connection would be closed. The
    // comparison is case sensitive, so only the first of the two joining events binds it.
    gcTestPlayerEventProbe::s_onRun = [&](std::string const& name) {
        if (name == "OnPlayerJoining")
            gcPlayer::Get(0)->SetEntity(cHandleT<gcEntity>(pEntity));
    };
    SetMapLoaded(true);
    gcPlayer::UpdateAll(kStep);
    EXPECT_FALSE(player.m_bAssignmentPending);
    EXPECT_FALSE(player.m_bAssigning);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nConnected);
    // The client id is the low byte of the handle, the connection's slot, plus one: slot 0 gives
    // client id 1.
    EXPECT_EQ(pEntity->GetNetClientId(), static_cast<int>(hConnection & 0xFF) + 1);
    EXPECT_EQ(FiredNames(),
              (std::vector<std::string>{"OnPlayerJoining", "onPlayerJoining", "OnPlayerJoined", "onPlayerJoined"}));
    // The initiator is the entity here, although the first joining event still ran without one.
    // The player's entity is looked up again for the later events.
    EXPECT_EQ(gcTestPlayerEventProbe::s_fired.back(), (PlayerEvent{"onPlayerJoined", 0.0f, 0.25f, pEntity}));

    // The assignment: the client's controller, the player, its entity and
    // its name.
    std::vector<QueuedMessage> const sent = Queued(connection, nwConnection::nwSendMethod_Reliable);
    // Searched by id instead of position, so other reliable messages queued by the same update do
    // not disturb the check.
    auto const assign = std::find_if(sent.begin(), sent.end(), [](QueuedMessage const& m) { return m.m_nId == 11; });
    ASSERT_NE(assign, sent.end());
    uint8_t expected[64] = {};
    cOutStream out(expected, sizeof expected);
    out.Write(3, 5, true);
    out.Write(0, 5, true);
    out.Write(cObjectKey(pEntity->GetGUID()).m_nKey, 32, true);
    // The length counts the 19 characters kept, without a terminator; the characters follow one
    // byte each.
    out.Write(19u, 16, true);
    for (char c : std::string("A name longer than "))
        out.Write(static_cast<unsigned>(c), 8, false);
    EXPECT_EQ(assign->m_payload, Bytes(out));
}

TEST_F(PlayerGameTest, AJoiningClientsOldEntityIsRebuiltOrDestroyedBeforeTheJoinEvents)
{
    auto* const pTemplate =
        static_cast<gcEntityTemplate*>(m_pMap->CreateObject(gcEntityTemplate::Type(), cGUID{0x81, 3}, false, 0, true));
    ASSERT_NE(pTemplate, nullptr);
    // The first round takes a placed entity, which is rebuilt in place and stays bound. The second
    // takes a dynamic one, which is destroyed and unbound.
    for (bool bDynamic : {false, true}) {
        SCOPED_TRACE(bDynamic);
        nwConnection& connection = ServeOneClient(true);
        ASSERT_TRUE(gcPlayer::AssignClientPlayerId(connection.GetHandle(), 0, "Client", 0.0f));
        gcPlayer& player = gcPlayer::s_players[0];
        gcEntity* const pOld = MakeEntity(bDynamic ? 0xA1 : 0xA2);
        pOld->m_template = cHandleT<gcEntityTemplate>(pTemplate);
        pOld->Activate(true);
        // An old client id that can be recognised: the rebuild sets it to 0, while the dynamic
        // entity, which is only marked for destruction, still shows 2.
        pOld->SetNetClientId(2, 0);
        if (bDynamic)
            pOld->m_nFlags |= gcEntity::FLAG_DYNAMIC;
        player.SetEntity(cHandleT<gcEntity>(pOld));
        bool bSeen = false;
        gcTestPlayerEventProbe::s_onRun = [&](std::string const& name) {
            if (name != "OnPlayerJoining")
                return;
            // Proves that the callback ran at all. Without this flag the checks inside could be
            // skipped and the test would still pass.
            bSeen = true;
            EXPECT_EQ(pOld->GetNetClientId(), bDynamic ? 2 : 0);
            EXPECT_FALSE(pOld->IsActive());
            if (bDynamic) {
                EXPECT_TRUE(pOld->m_nFlags & gcEntity::FLAG_DESTROYING);
                EXPECT_EQ(player.m_entity, cHandleT<gcEntity>());
            } else {
                // Destroyed, then rebuilt from its template: ready to start
                // again, still the player's.
                EXPECT_FALSE(pOld->m_nFlags & gcEntity::FLAG_DESTROYING);
                EXPECT_TRUE(pOld->m_nFlags & gcEntity::FLAG_FIRST_UPDATE_DUE);
                EXPECT_EQ(player.m_entity.Get(), pOld);
            }
        };
        gcPlayer::UpdateAll(kStep);
        EXPECT_TRUE(bSeen);
        // The callback holds references to locals of this round, so it is dropped before the round
        // ends.
        gcTestPlayerEventProbe::s_onRun = nullptr;
        // The flag was put by hand on an entity the map made. It has to come off before
        // RemoveAllInactive, so that the entity is not treated as a dynamic one there.
        pOld->m_nFlags &= ~gcEntity::FLAG_DYNAMIC;
        gcEntity::RemoveAllInactive();
        player.SetEntity({});
        nwSocket::GetSocket(nwNetwork::s_hGameSocket)->Destroy();
        nwNetwork::s_hGameSocket = 0;
    }
}

TEST_F(PlayerGameTest, AJoinWithoutABoundEntityClosesTheConnection)
{
    nwConnection& connection = ServeOneClient(true);
    // No callback binds an entity in this test, so the record is still without one after both
    // joining events. The joined events and the assignment message must then not follow.
    ASSERT_TRUE(gcPlayer::AssignClientPlayerId(connection.GetHandle(), 0, "Client", 0.0f));
    gcPlayer::UpdateAll(kStep);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nClosed);
    EXPECT_FALSE(gcPlayer::s_players[0].m_bAssignmentPending);
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"OnPlayerJoining", "onPlayerJoining"}));
    std::vector<unsigned> const ids = QueuedIds(connection, nwConnection::nwSendMethod_Reliable);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 11u), 0);
}

TEST_F(PlayerGameTest, AClientThatWentAwayLeavesTheMapThenTheGameAndLosesItsEntity)
{
    for (bool bDynamic : {false, true}) {
        SCOPED_TRACE(bDynamic);
        nwConnection& connection = ServeOneClient(true);
        nwConnectionHandle const hConnection = connection.GetHandle();
        gcPlayer& player = gcPlayer::s_players[2];
        gcEntity* const pEntity = MakeEntity(bDynamic ? 0x61 : 0x62);
        if (bDynamic)
            pEntity->m_nFlags |= gcEntity::FLAG_DYNAMIC;
        player.SetEntity(cHandleT<gcEntity>(pEntity));
        // The record is filled in by hand as that of a joined remote client, so the test needs no
        // join and no join events.
        player.m_bLocal = false;
        player.m_hConnection = hConnection;
        // The entity is destroyed only after both events.
        gcTestPlayerEventProbe::s_onRun = [&](std::string const&) {
            EXPECT_FALSE(pEntity->m_nFlags & gcEntity::FLAG_DESTROYING);
        };
        gcTestPlayerEventProbe::s_fired.clear();
        // The player's handle now names a connection that no longer exists. Nothing tells the
        // player; the next UpdateAll has to find out.
        nwSocket::GetSocket(nwNetwork::s_hGameSocket)->DestroyConnection(hConnection);
        gcPlayer::UpdateAll(kStep);
        // The first parameter is 3 for player 2: these events carry the index plus one, unlike the
        // join events, which carry the index itself. The two equal records come from the map and
        // the game.
        std::vector<PlayerEvent> const expected = {
            {"OnPlayerLeft", 3.0f, 0.0f, pEntity},
            {"OnPlayerLeft", 3.0f, 0.0f, pEntity},
        };
        EXPECT_EQ(gcTestPlayerEventProbe::s_fired, expected);
        EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_DESTROYING);
        EXPECT_EQ(pEntity->GetPlayerIndex(), -1);
        EXPECT_EQ(player.m_entity.Get(), bDynamic ? nullptr : pEntity) << "a placed entity's handle stays";
        EXPECT_TRUE(player.m_bLocal);
        // The record turns local, but the stale handle value is left in it, so the handle alone
        // does not show that a player is remote.
        EXPECT_EQ(player.m_hConnection, hConnection);
        gcTestPlayerEventProbe::s_onRun = nullptr;
        // The dynamic flag set by hand: the map frees the entity itself.
        pEntity->m_nFlags &= ~gcEntity::FLAG_DYNAMIC;
        gcEntity::RemoveAllInactive();
        nwSocket::GetSocket(nwNetwork::s_hGameSocket)->Destroy();
        nwNetwork::s_hGameSocket = 0;
    }
}

TEST_F(PlayerGameTest, ResetFreesEveryRecordButAClientKeepsItsNetworkBinding)
{
    for (bool bClient : {false, true}) {
        SCOPED_TRACE(bClient);
        // The client flag is the only difference between the rounds, and Reset reads it to decide
        // whether the network fields survive.
        gcNetGame::s_nFlags = bClient ? gcNetGame::s_nRunning | gcNetGame::s_nClient : 0;
        gcPlayer& player = gcPlayer::s_players[3];
        player.SetEntity(cHandleT<gcEntity>(MakeEntity(bClient ? 2 : 1)));
        std::strcpy(player.m_sName, "Kept");
        player.m_nPlayTime = 77;
        // The fields get values other than those Reset writes, so each check below shows whether a
        // field was cleared or kept.
        player.m_nController = 1;
        player.m_nClientController = 2;
        player.m_hConnection = 0x10001;
        player.m_bLocal = false;
        player.m_bAssignmentPending = true;
        player.m_nViewport = 0;
        player.m_fJoinParam = 4.0f;
        gcPlayer::Reset();
        EXPECT_EQ(player.m_entity, cHandleT<gcEntity>());
        // The name and the play time survive in both rounds, so code that reuses a record cannot
        // count on Reset to clear them.
        EXPECT_STREQ(player.m_sName, "Kept");
        EXPECT_EQ(player.m_nPlayTime, 77u);
        EXPECT_EQ(player.m_nController, -1);
        EXPECT_EQ(player.m_nViewport, 3);
        EXPECT_EQ(player.m_fJoinParam, 0.0f);
        EXPECT_EQ(player.m_bLocal, !bClient);
        EXPECT_EQ(player.m_hConnection, bClient ? 0x10001u : 0u);
        EXPECT_EQ(player.m_bAssignmentPending, bClient);
        EXPECT_EQ(player.m_nClientController, bClient ? 2 : -1);
    }
}

TEST_F(PlayerGameTest, TheServerUpdatesEveryPlayerButTheConnectionsOwn)
{
    nwConnection& connection = ServeOneClient(true);
    // Makes player 4 the connection's own, which is why 4 is missing from the list of updates
    // below.
    gcPlayer::s_players[4].m_hConnection = connection.GetHandle();
    gcPlayer::NetReplicateAll(true);
    std::vector<QueuedMessage> const sent = Queued(connection, nwConnection::nwSendMethod_Reliable);
    std::vector<unsigned> players;
    for (QueuedMessage const& message : sent) {
        EXPECT_EQ(message.m_nId, 9u);
        // The forced bit, then the player number with the shortcut.
        cInStream in(message.m_payload.data(), static_cast<int>(message.m_payload.size()));
        unsigned nForced = 0, nPlayer = 0;
        // The stream has to be read in the order it was written, with the same bit counts, or the
        // player number comes out wrong.
        in.Read(nForced, 1, false);
        in.Read(nPlayer, 4, true);
        EXPECT_EQ(nForced, 1u);
        players.push_back(nPlayer);
    }
    EXPECT_EQ(players, (std::vector<unsigned>{0, 1, 2, 3, 5, 6, 7}));

    // A connection that has not joined the game gets nothing.
    connection.m_nPendingBytes[nwConnection::nwSendMethod_Reliable] = 0;
    connection.m_nSendMask = 0;
    gcPlayer::NetReplicateAll(true);
    EXPECT_TRUE(Queued(connection, nwConnection::nwSendMethod_Reliable).empty());
}

TEST_F(PlayerGameTest, NetReplicateAllReachesEveryOpenConnection)
{
    // More connections than the three the list once held.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    nwNetwork::s_hGameSocket = nwSocket::Create(new FakeTransport(std::make_shared<FakeWire>()), 1, 6, 0x1000);
    nwSocket* const pSocket = nwSocket::GetSocket(nwNetwork::s_hGameSocket);
    ASSERT_NE(pSocket, nullptr);
    std::vector<nwConnection*> connections;
    for (int i = 0; i < 5; ++i) {
        nwConnection* const pConnection = nwSocket::GetConnection(pSocket->CreateConnection(nwAddress{}, nullptr));
        ASSERT_NE(pConnection, nullptr);
        // Each connection needs the connected state and the ready mask by hand, as in
        // ServeOneClient.
        pConnection->m_nState = nwConnection::s_nConnected;
        pConnection->m_nSendMask = nwConnection::s_nSendMaskReady;
        connections.push_back(pConnection);
    }
    gcPlayer::NetReplicateAll(false);
    // Eight messages each, not seven, because no player belongs to one of these connections. The
    // update is not forced; a connection with no history yet gets all players anyway.
    for (nwConnection const* pConnection : connections)
        EXPECT_EQ(Queued(*pConnection, nwConnection::nwSendMethod_Reliable).size(), 8u);
}

TEST_F(PlayerGameTest, ASecondConnectionKeepsAHistoryOfItsOwn)
{
    nwConnection& first = ServeOneClient(true);
    nwSocket* const pSocket = nwSocket::GetSocket(nwNetwork::s_hGameSocket);
    nwConnection* const pSecond = nwSocket::GetConnection(pSocket->CreateConnection(nwAddress{}, nullptr));
    ASSERT_NE(pSecond, nullptr);
    // The low byte of the handle is the slot that indexes the history arrays, so the checks on
    // entries 0 and 1 below depend on it.
    ASSERT_EQ(pSecond->GetHandle() & 0xFFu, 1u);
    pSecond->m_nState = nwConnection::s_nConnected;
    pSecond->m_nSendMask = nwConnection::s_nSendMaskReady;
    // Copied by value, because the group itself is changed by the calls below. Entry 0 of this
    // copy is compared with entry 0 afterwards.
    gcReplicationGroup const before = gcPlayer::s_players[0].m_replicationGroup;
    nwConnectionHandle const hSecond = pSecond->GetHandle();
    // Slot 1 has a history of its own: the first update sends every
    // player, the next ones within the interval nothing, and slot 0's
    // history is left as it was.
    for (int nCall = 0; nCall < 3; ++nCall)
        gcPlayer::NetReplicate(1, &hSecond, false);
    // Eight messages after three calls, not 24: the second and third call found the history
    // written by the first.
    EXPECT_EQ(Queued(*pSecond, nwConnection::nwSendMethod_Reliable).size(), 8u);
    gcReplicationGroup const& after = gcPlayer::s_players[0].m_replicationGroup;
    EXPECT_EQ(after.m_nAckCRC[0], before.m_nAckCRC[0]);
    EXPECT_EQ(after.m_nStamp[0], before.m_nStamp[0]);
    EXPECT_EQ(after.m_nResendCount[0], before.m_nResendCount[0]);
    EXPECT_NE(after.m_nAckCRC[1], 0);
    EXPECT_TRUE(Queued(first, nwConnection::nwSendMethod_Reliable).empty());
}

TEST_F(PlayerGameTest, AClientAcknowledgesOneTimeInEightUnlessBuffered)
{
    nwConnection& connection = ServeOneClient(true);
    for (bool bBuffered : {false, true}) {
        SCOPED_TRACE(bBuffered);
        // The start state flag is what makes the game a buffered one; with it set, no
        // acknowledgement may go out at all.
        gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient | (bBuffered ? gcNetGame::s_nStartState : 0);
        // Pins the random numbers for the round, so the number of acknowledgements is the same
        // from run to run.
        IRandAt const pinned(0x1234, 0);
        nwConnectionHandle const hConnection = connection.GetHandle();
        int nAcks = 0;
        // Every player's group is due for an acknowledgement at each call.
        uint16_t const nSavedCount = gcReplicationGroup::s_nUpdateCount;
        // With the count at 100 and the stamps at 0, every group looks long overdue. The count is
        // static, so it is put back after the loop; the checks in between do not leave the test
        // early.
        gcReplicationGroup::s_nUpdateCount = 100;
        for (int nCall = 0; nCall < 400; ++nCall) {
            for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
                gcPlayer::s_players[i].m_replicationGroup.m_nStamp[0] = 0;
            // Emptied before each call, so acknowledgements of earlier calls are not counted
            // again.
            connection.m_nPendingBytes[nwConnection::nwSendMethod_Unreliable] = 0;
            gcPlayer::NetReplicate(1, &hConnection, false);
            for (QueuedMessage const& message : Queued(connection, nwConnection::nwSendMethod_Unreliable)) {
                EXPECT_EQ(message.m_nId, 8u);
                ++nAcks;
            }
            EXPECT_TRUE(Queued(connection, nwConnection::nwSendMethod_Reliable).empty());
        }
        gcReplicationGroup::s_nUpdateCount = nSavedCount;
        // 3,200 chances.
        if (bBuffered) {
            EXPECT_EQ(nAcks, 0);
        } else {
            // 400 calls for 8 players at one in eight give about 400. The spread of such a count
            // is roughly 19, so the bounds lie more than five times that away.
            EXPECT_GT(nAcks, 300);
            EXPECT_LT(nAcks, 500);
        }
    }
}

TEST_F(PlayerGameTest, TheRequestAndAssignmentReceiversActOnlyOnTheLoadedMap)
{
    nwConnection& connection = ServeOneClient(true);
    nwConnectionHandle const hConnection = connection.GetHandle();
    // A request for another map load is ignored; one for this map reserves
    // a player; one that finds no player free closes the connection.
    gcMsgRequestPlayerId request;
    request.m_nControllerId = 1;
    std::strcpy(request.m_sName, "Guest");
    uint8_t bytes[64] = {};
    // Sends a message through its own Write and Read over a zeroed buffer. Read is also what acts
    // on the message, so each call is a complete delivery.
    auto deliver = [&](nwMsg const& sent, nwMsg& received) {
        std::fill(std::begin(bytes), std::end(bytes), 0);
        cOutStream out(bytes, sizeof bytes);
        sent.Write(out, 0, nwAddress{}, hConnection);
        cInStream in(bytes, sizeof bytes);
        received.Read(in, 0, nwAddress{}, hConnection);
    };
    gcMsgRequestPlayerId received;
    // One more than the current load id stands for a request made for another loading of the map.
    request.m_nLoadId = m_pMap->GetLoadRequestId() + 1;
    deliver(request, received);
    EXPECT_EQ(gcPlayer::GetPlayerForConnection(hConnection), nullptr);
    request.m_nLoadId = m_pMap->GetLoadRequestId();
    deliver(request, received);
    gcPlayer const* const pReserved = gcPlayer::GetPlayerForConnection(hConnection);
    ASSERT_NE(pReserved, nullptr);
    EXPECT_STREQ(pReserved->m_sName, "Guest");
    EXPECT_EQ(pReserved->m_nClientController, 1);
    // All other players get a controller and so count as taken. The reserved one keeps -1, and its
    // reservation alone has to keep it from being handed out again.
    for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
        gcPlayer::s_players[i].m_nController = i == pReserved->GetIndex() ? -1 : 0;
    // The same controller again keeps its record; another finds none free.
    deliver(request, received);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nConnected);
    // A different controller on the same connection asks for a further player. As none is free,
    // the whole connection is closed and not just the request refused.
    request.m_nControllerId = 2;
    deliver(request, received);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nClosed);

    // The client's side of the assignment: ignored while no loaded map
    // exists and for a number outside the eight.
    // The assignment acts only when it comes by the client's connection to
    // its server.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    gcNetGame::s_hClientConnection = hConnection;
    gcPlayer::Reset();
    gcEntity* const pEntity = MakeEntity(0x90);
    gcMsgAssignPlayerId assign;
    assign.m_nControllerId = 2;
    assign.m_entity = cHandleT<gcEntity>(pEntity);
    std::strcpy(assign.m_sName, "Mine");
    gcMsgAssignPlayerId assigned;
    // The two numbers just outside the table. Neither may touch a record, which the loop over the
    // entities checks after the third delivery.
    for (int nPlayer : {-1, 8}) {
        assign.m_nPlayer = nPlayer;
        deliver(assign, assigned);
    }
    assign.m_nPlayer = 6;
    // Now the player number is valid, so only the missing loaded map can make the receiver ignore
    // the message.
    SetMapLoaded(false);
    deliver(assign, assigned);
    for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
        EXPECT_EQ(gcPlayer::s_players[i].m_entity, cHandleT<gcEntity>());
    SetMapLoaded(true);
    gcTestPlayerEventProbe::s_fired.clear();
    deliver(assign, assigned);
    gcPlayer const& player = gcPlayer::s_players[6];
    EXPECT_EQ(player.m_entity.Get(), pEntity);
    EXPECT_EQ(player.m_nController, 2);
    EXPECT_STREQ(player.m_sName, "Mine");
    // On a client only the assignment events fire.
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"OnPlayerAssigned", "OnPlayerAssigned"}));
    gcNetGame::s_hClientConnection = 0;
}

// The replication record written by the players and read back, against
// bits written out here.
class PlayerRecordTest : public PlayerGameTest {
protected:
    // Returns the bits that Replicate writes for the given mode. The record also stays in
    // m_buffer, so a test can read back what the last call wrote.
    std::vector<uint8_t> Written(gcPlayer& player, uint32_t nMode)
    {
        std::fill(std::begin(m_buffer), std::end(m_buffer), 0);
        cOutStream out(m_buffer, sizeof m_buffer);
        gcReplicationVisitor visitor(nMode);
        // Any network bit in the mode selects the network stream; without one the visitor writes
        // to the memory card stream.
        if (nMode & gcReplicationVisitor::MODE_NET_MASK)
            visitor.SetNetStream(&out, 0, true, false);
        else
            visitor.SetMemCardStream(&out);
        player.Replicate(&visitor);
        return Bytes(out);
    }
    uint8_t m_buffer[128] = {};
};

TEST_F(PlayerRecordTest, APlacedEntityGoesAsItsHandleAndTheNameOnlyInNetworkForms)
{
    gcEntity* const pEntity = MakeEntity(0x71);
    gcPlayer& player = gcPlayer::s_players[0];
    player.SetEntity(cHandleT<gcEntity>(pEntity));
    std::strcpy(player.m_sName, "Ann");
    uint32_t const nKey = cObjectKey(pEntity->GetGUID()).m_nKey;

    // The network form comes second, so m_buffer holds it, name included, when the reading part
    // starts.
    for (bool bNetwork : {false, true}) {
        SCOPED_TRACE(bNetwork);
        uint8_t expected[32] = {};
        cOutStream out(expected, sizeof expected);
        out.Write(1u, 1, false);   // present
        out.Write(0u, 1, false);   // placed
        out.Write(nKey, 32, true); // the entity's handle
        if (bNetwork) {
            out.Write(3u, 16, true);
            for (char c : std::string("Ann"))
                out.Write(static_cast<unsigned>(c), 8, false);
        }
        EXPECT_EQ(
            Written(player,
                    bNetwork ? gcReplicationVisitor::MODE_NET_UPDATE_WRITE : gcReplicationVisitor::MODE_SAVE_WRITE),
            Bytes(out));
    }

    // Read back into a player of no entity: bound again, the index set.
    gcPlayer& other = gcPlayer::s_players[5];
    cInStream in(m_buffer, sizeof m_buffer);
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_NET_UPDATE_READ);
    reader.SetNetStream(&in, 0, true, false);
    other.Replicate(&reader);
    // The record names the entity by key, so reading it into player 5 binds the same entity and
    // moves its index from 0 to 5.
    EXPECT_EQ(other.m_entity.Get(), pEntity);
    EXPECT_EQ(pEntity->GetPlayerIndex(), 5);
    EXPECT_STREQ(other.m_sName, "Ann");
}

TEST_F(PlayerRecordTest, ADynamicEntityGoesAsItsTemplateAndKeyAndIsFoundByTheKey)
{
    auto* const pTemplate =
        static_cast<gcEntityTemplate*>(m_pMap->CreateObject(gcEntityTemplate::Type(), cGUID{0x80, 3}, false, 0, true));
    ASSERT_NE(pTemplate, nullptr);
    pTemplate->SetLoadResult(true);
    gcEntity* const pEntity = MakeEntity(0x72);
    pEntity->m_template = cHandleT<gcEntityTemplate>(pTemplate);
    // The flag is what changes the record's form: the template's key and the entity's own key are
    // written instead of a single handle.
    pEntity->m_nFlags |= gcEntity::FLAG_DYNAMIC;
    gcPlayer& player = gcPlayer::s_players[1];
    player.SetEntity(cHandleT<gcEntity>(pEntity));

    uint8_t expected[32] = {};
    cOutStream out(expected, sizeof expected);
    out.Write(1u, 1, false); // present
    out.Write(1u, 1, false); // dynamic
    out.Write(cObjectKey(pTemplate->GetGUID()).m_nKey, 32, true);
    out.Write(0x72u ^ 7u, 32, true); // the entity's key: its GUID's words combined
    EXPECT_EQ(Written(player, gcReplicationVisitor::MODE_SAVE_WRITE), Bytes(out));

    // Reading finds the entity of that key: no second one is made.
    player.SetEntity({});
    cInStream in(m_buffer, sizeof m_buffer);
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    player.Replicate(&reader);
    EXPECT_EQ(player.m_entity.Get(), pEntity);
    EXPECT_EQ(pEntity->GetPlayerIndex(), 1);
    // The flag was set by hand, so it is taken off before the fixture tears the map down.
    pEntity->m_nFlags &= ~gcEntity::FLAG_DYNAMIC;
}

TEST_F(PlayerRecordTest, ABufferedGameCarriesTheClientIdAfterTheName)
{
    gcNetGame::s_nFlags = gcNetGame::s_nStartState;
    gcEntity* const pEntity = MakeEntity(0x73);
    gcPlayer& player = gcPlayer::s_players[0];
    player.SetEntity(cHandleT<gcEntity>(pEntity));
    // The entity holds client id 2 while the stream below carries 3, so the check at the end shows
    // that the id was really read.
    pEntity->SetNetClientId(2, 0);
    std::string const name(25, 'x');
    // 19 characters and the terminator are as much as the name field takes.
    std::memcpy(player.m_sName, name.data(), 19);
    player.m_sName[19] = '\0';

    // A 25-character name in the stream: 19 kept, the id still read right.
    uint8_t bytes[64] = {};
    cOutStream out(bytes, sizeof bytes);
    out.Write(1u, 1, false);
    out.Write(0u, 1, false);
    out.Write(cObjectKey(pEntity->GetGUID()).m_nKey, 32, true);
    // The stream announces more characters than the field holds. The reader has to step over all
    // 25, or it would take the client id from the middle of the name.
    out.Write(25u, 16, true);
    for (char c : name)
        out.Write(static_cast<unsigned>(c), 8, false);
    out.Write(3, 8, true);
    gcPlayer& reader = gcPlayer::s_players[6];
    cInStream in(bytes, sizeof bytes);
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_READ);
    visitor.SetNetStream(&in, 0, true, false);
    reader.Replicate(&visitor);
    EXPECT_EQ(std::string(reader.m_sName), name.substr(0, 19));
    EXPECT_EQ(pEntity->GetNetClientId(), 3);
    // Equal positions show that the reader used exactly the bits written, neither stopping short
    // after the cut name nor running past the client id.
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
}

} // namespace
