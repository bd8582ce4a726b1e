/*
 * Keeps the fixed table of player records and binds each to a local controller or a client's
 * connection, and to an entity. A local join runs from BindLocalController through
 * AssignLocalControllers to AssignController, which fires the join events at once. On a client the
 * same path sends a request instead; the server reserves a record in AssignClientPlayerId, and
 * UpdateAll completes it through HandleClientAssignment once map and connection are ready.
 * Replicate carries the records over the network and into saved games, and binds what it reads
 * through SetEntity, which keeps the entity's player index in step with the record.
 */
#include "game/gcPlayer.h"

#include "camera/gcStreamedCinematic.h"
#include "camera/gcViewport.h"
#include "core/cFile.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "net/messages/gcMsgAckPlayerState.h"
#include "net/messages/gcMsgAssignPlayerId.h"
#include "net/messages/gcMsgRequestPlayerId.h"
#include "net/messages/gcMsgUpdateGameState.h"
#include "net/messages/gcMsgUpdateMapState.h"
#include "net/messages/gcMsgUpdatePlayerState.h"
#include "net/gcNetGame.h"
#include "net/gcNetText.h"
#include "net/gcReplicationVisitor.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputKeyboard.h"
#include "platform/eInputMouse.h"
#include "script/gcEvent.h"

#include <cstdio>
#include <cstring>

C_TYPE_DEFINE(gcPlayer, cBase, .m_nTypeId = 190);

// AssignClientPlayerId lets one connection hold this many records, one for each controller, so the
// two limits must agree.
static_assert(gcPlayer::s_nMaxPlayersPerConnection == eInputJoystick::s_nNumControllers);

namespace {

// The table comes after the type record's registration above.
gcPlayer s_playerList[gcPlayer::s_nNumPlayers] = {
    gcPlayer(nullptr), gcPlayer(nullptr), gcPlayer(nullptr), gcPlayer(nullptr),
    gcPlayer(nullptr), gcPlayer(nullptr), gcPlayer(nullptr), gcPlayer(nullptr),
};

// The map's player events, by their index in its event table.
constexpr int kMapEventPlayerAssigned = 3;
constexpr int kMapEventPlayerJoining = 4;
constexpr int kMapEventPlayerJoined = 5;
constexpr int kMapEventPlayerLeft = 6;

// The join inputs: the remotes' button entries and the keyboard's key
// entries that join, and the mouse's button entry.
constexpr int kJoinButtons[] = {30, 32};
// Keys and the mouse button have no controller of their own: FindPressingController reports them
// as controller 0.
constexpr int kJoinKeys[] = {61, 94};
constexpr int kJoinMouseButton = 1;

// False when no net game runs, so code under !IsClient() serves both offline play and the server.
bool IsClient()
{
    return (gcNetGame::s_nFlags & (gcNetGame::s_nRunning | gcNetGame::s_nServer)) == gcNetGame::s_nRunning;
}

// Needs both bits: offline play is neither server nor client.
bool IsServer()
{
    uint32_t constexpr nBoth = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    return (gcNetGame::s_nFlags & nBoth) == nBoth;
}

// While this flag is set, the state messages of this code are held back, and Replicate adds the
// entity's net client id to the stream. Writer and reader must agree on it, or the reader loses
// its place.
bool IsBuffered() { return (gcNetGame::s_nFlags & gcNetGame::s_nStartState) != 0; }

// The current map when it has been loaded, else null.
gcMap* LoadedMap()
{
    gcMap* const pMap = gcMap::Get();
    return pMap && (pMap->GetFlags() & cObject::FLAG_LOADED) ? pMap : nullptr;
}

// Runs a player event: the player's entity as Initiator, handled, and the
// two numeric parameters.
void FirePlayerEvent(gcEvent const& event, gcPlayer const& player, float fParam1, float fParam2)
{
    gcEventParams params;
    // Resolved anew for each event, so an entity bound by the script of one event is the initiator
    // of the next. Null when the player has none.
    params.m_pInitiator = player.m_entity.Get();
    params.m_bHandled = true;
    gcEventStackData stackData;
    stackData.m_fParams[0] = fParam1;
    stackData.m_fParams[1] = fParam2;
    event.Run(&params, stackData);
}

void FireGameEvent(int nEvent, gcPlayer const& player, float fParam1, float fParam2)
{
    if (gcGame::s_pGame)
        FirePlayerEvent(gcGame::s_pGame->m_events[nEvent], player, fParam1, fParam2);
}

void FireMapEvent(int nEvent, gcPlayer const& player, float fParam1, float fParam2)
{
    if (gcMap* const pMap = gcMap::Get())
        FirePlayerEvent(pMap->m_events[nEvent], player, fParam1, fParam2);
}

// Sends msg on the connection when it still exists.
void SendOn(nwConnectionHandle hConnection, nwConnection::nwSendMethod nMethod, nwMsg const& msg, unsigned nMask)
{
    if (nwConnection* const pConnection = nwSocket::GetConnection(hConnection))
        pConnection->Send(nMethod, msg, nMask, nullptr);
}

// Copies at most 19 characters of pName, terminated.
void CopyName(char (&name)[gcPlayer::s_nNameSize], char const* pName)
{
    // strncpy writes no terminator when the name fills the space, hence the line below. It fills
    // the rest of a shorter name with zeros, so the copies of the whole array carry no leftovers
    // of an older name.
    std::strncpy(name, pName, gcPlayer::s_nNameSize - 1);
    name[gcPlayer::s_nNameSize - 1] = '\0';
}

} // namespace

gcPlayer* const gcPlayer::s_players = s_playerList;
int32_t gcPlayer::s_nDefaultController = -1;
// The controller bound to each local join slot, -1 for a free slot. Controller 0 is valid, so
// tests must be for negative values.
int32_t gcPlayer::s_nLocalControllerId[s_nNumPlayers] = {-1, -1, -1, -1, -1, -1, -1, -1};
float gcPlayer::s_fLocalJoinParam[s_nNumPlayers] = {};

gcPlayer::gcPlayer(cBase* pOwner) : cBase(pOwner)
{
    // Compared as addresses only: the table may still be under construction.
    auto const nAddress = reinterpret_cast<uintptr_t>(this);
    auto const nTable = reinterpret_cast<uintptr_t>(s_playerList);
    // The index comes from the distance to the table's start: a record two sizes in is named
    // "Player2". An object outside the table gets no name here.
    if (nAddress >= nTable && nAddress < nTable + sizeof(s_playerList))
        std::snprintf(m_sName, sizeof(m_sName), "Player%i", static_cast<int>((nAddress - nTable) / sizeof(gcPlayer)));
}

void gcPlayer::Write(cFile& file) const { cWriteBlock block(file, 1); }

bool gcPlayer::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, 1, true);
    // Version 1 has no contents, as Write shows. A block of another version is skipped whole, so
    // the file stands behind it, and reported as a failure.
    if (block.GetVersion() != 1) {
        block.Skip();
        return false;
    }
    return true;
}

// The cast turns a negative index into a huge one, so a single comparison rejects both ends: -1
// becomes 4294967295.
gcPlayer* gcPlayer::Get(int i) { return static_cast<unsigned>(i) < s_nNumPlayers ? &s_playerList[i] : nullptr; }

int gcPlayer::GetIndex() const
{
    auto const nAddress = reinterpret_cast<uintptr_t>(this);
    auto const nTable = reinterpret_cast<uintptr_t>(s_playerList);
    // A gcPlayer outside the table, such as a copy, has no index. Pointer subtraction is valid
    // just within the table, so the range is tested first.
    if (nAddress < nTable || nAddress >= nTable + sizeof(s_playerList))
        return -1;
    return static_cast<int>(this - s_playerList);
}

// Copies the whole array whatever the name's length: pBuffer needs room for s_nNameSize
// characters.
void gcPlayer::GetName(char* pBuffer) const { std::memcpy(pBuffer, m_sName, sizeof m_sName); }

gcCamera* gcPlayer::GetCamera() const
{
    // Reset gives record i viewport i without regard to how many viewports exist, so an index past
    // their number is normal and means no camera.
    if (m_nViewport < 0 || m_nViewport >= gcViewport::s_nNumViewports || !gcViewport::s_viewports)
        return nullptr;
    return &gcViewport::s_viewports[m_nViewport].m_camera;
}

void gcPlayer::SetEntity(cHandleT<gcEntity> entity)
{
    // A handle naming a live object of another class binds none.
    if (!entity.Get() && entity.cHandle::Get())
        entity = cHandleT<gcEntity>();
    // Handles are compared, not objects. A handle that resolves to nothing at all passes the check
    // above and is stored, but then no entity is told its index.
    if (entity == m_entity)
        return;
    // The old entity loses its index before the new one gets its own, so the two never name the
    // same player through this call.
    if (gcEntity* const pOld = m_entity.Get())
        pOld->SetPlayerIndex(-1);
    m_entity = entity;
    if (gcEntity* const pNew = m_entity.Get())
        pNew->SetPlayerIndex(GetIndex());
}

gcPlayer* gcPlayer::GetPlayerForConnection(nwConnectionHandle hConnection)
{
    // A record can keep the handle of a connection that has closed; this test stops such a handle
    // from finding it.
    if (!nwSocket::GetConnection(hConnection))
        return nullptr;
    for (gcPlayer& player : s_playerList)
        if (player.m_hConnection == hConnection)
            return &player;
    return nullptr;
}

gcPlayer* gcPlayer::GetPlayerForCamera(gcCamera const* pCamera)
{
    // GetCamera gives null for a negative viewport, so without the first test a null pCamera would
    // match a record that has no viewport.
    for (gcPlayer& player : s_playerList)
        if (player.m_nViewport >= 0 && player.GetCamera() == pCamera)
            return &player;
    return nullptr;
}

// Gives the lowest record with neither a controller nor a live connection, or -1. A record
// reserved for a client has no controller yet, but its connection keeps it taken.
int gcPlayer::FindAvailablePlayer()
{
    for (int i = 0; i < s_nNumPlayers; ++i)
        if (s_playerList[i].m_nController < 0 && !nwSocket::GetConnection(s_playerList[i].m_hConnection))
            return i;
    return -1;
}

// Names, play times and the local controller bindings survive, so AssignLocalControllers can bind
// the same controllers again. A client keeps its connection fields too and starts with no local
// record; AssignController marks those it is given.
void gcPlayer::Reset()
{
    bool const bClient = (gcNetGame::s_nFlags & gcNetGame::s_nClient) != 0;
    for (int i = 0; i < s_nNumPlayers; ++i) {
        gcPlayer& player = s_playerList[i];
        if (bClient) {
            player.m_bLocal = false;
        } else {
            player.m_bLocal = true;
            player.m_hConnection = 0;
            player.m_bAssignmentPending = false;
            player.m_nClientController = -1;
        }
        player.m_bAssigning = false;
        player.m_nController = -1;
        player.m_nViewport = i;
        player.m_fJoinParam = 0.0f;
        player.m_entity = {};
    }
}

void gcPlayer::UpdateAll(cTimeValue dt)
{
    for (int i = 0; i < s_nNumPlayers; ++i) {
        gcPlayer& player = s_playerList[i];
        if (IsServer()) {
            gcEntity* const pEntity = player.m_entity.Get();
            // Leaving is noticed by polling: a record that is not local, has an entity and whose
            // connection no longer exists.
            if (pEntity && !player.m_bLocal && !nwSocket::GetConnection(player.m_hConnection)) {
                // The client went away.
                FireMapEvent(kMapEventPlayerLeft, player, static_cast<float>(i + 1), 0.0f);
                FireGameEvent(gcGame::EVENT_PLAYER_LEFT, player, static_cast<float>(i + 1), 0.0f);
                // The events may have destroyed or rebound the entity.
                if (gcEntity* const pLeft = player.m_entity.Get()) {
                    pLeft->SetPlayerIndex(-1);
                    pLeft->Destroy(0);
                    // A placed entity stays bound to the record; if the record goes to another
                    // client, HandleClientAssignment resets and reactivates it.
                    if (pLeft->IsDynamic())
                        player.m_entity = {};
                }
                // Marking the record local keeps the leaving events from firing again next frame,
                // even when a placed entity is still bound. The old connection handle stays, so
                // searches by connection must skip local records.
                player.m_bLocal = true;
                player.m_bAssignmentPending = false;
                player.m_nClientController = -1;
            }
            // HandleClientAssignment leaves this flag set while it has to wait, so it is tried
            // again each frame. If the connection has gone meanwhile, the record is released here
            // without leaving events.
            if (player.m_bAssignmentPending) {
                if (nwSocket::GetConnection(player.m_hConnection)) {
                    player.HandleClientAssignment();
                } else {
                    player.m_bAssignmentPending = false;
                    player.m_bLocal = true;
                    player.m_nClientController = -1;
                }
            }
        }
        // The rest of the pass counts play time: it needs a live entity and stands still during a
        // fullscreen cinematic.
        if (!player.m_entity.Get() || gcStreamedCinematic::IsFullscreenPlaying())
            continue;
        // Time on the game's start map does not count. The test is left out while a map is
        // loading, so that time is added whatever the current map.
        if (!gcBackgroundLoader::Get()->IsLoadingMap() && gcGame::s_pGame) {
            gcMap const* const pMap = LoadedMap();
            if (pMap && pMap->GetGUID() == gcGame::s_pGame->m_startMap)
                continue;
        }
        player.m_nPlayTime += static_cast<uint32_t>(dt.m_nTicks);
    }
}

// Joysticks go first, in controller order: a button on controller 2 and a join key in the same
// frame give 2. Returns -1 when nothing is pressed.
int gcPlayer::FindPressingController()
{
    for (int c = 0; c < eInputJoystick::s_nNumControllers; ++c)
        for (int nButton : kJoinButtons)
            if (eInputJoystick::s_state[c].m_buttons[nButton].m_bPressed)
                return c;
    for (int nKey : kJoinKeys)
        if (eInputKeyboard::s_state.m_buttons[nKey].m_bPressed)
            return 0;
    return eInputMouse::s_state.m_buttons[kJoinMouseButton].m_bPressed ? 0 : -1;
}

// Gives the slot newly bound, or -1 when nothing is pressed, the controller is already bound or no
// slot is free. With controller 0 bound, a join key changes nothing, as it also counts as 0. This
// just records the binding; AssignLocalControllers gives out the player.
int gcPlayer::BindLocalController()
{
    int const nController = FindPressingController();
    if (nController < 0)
        return -1;
    for (int32_t const nBound : s_nLocalControllerId)
        if (nBound == nController)
            return -1;
    for (int nSlot = 0; nSlot < s_nNumPlayers; ++nSlot) {
        if (s_nLocalControllerId[nSlot] < 0) {
            s_nLocalControllerId[nSlot] = nController;
            return nSlot;
        }
    }
    return -1;
}

void gcPlayer::AssignLocalControllers(bool bFireEvents)
{
    bool bAnyBound = false;
    for (int32_t const nController : s_nLocalControllerId)
        bAnyBound = bAnyBound || nController >= 0;
    // With no binding at all, slot 0 takes the default controller. If that is still -1, the loop
    // below skips the slot and nobody is assigned.
    if (!bAnyBound)
        s_nLocalControllerId[0] = s_nDefaultController;
    for (int nSlot = 0; nSlot < s_nNumPlayers; ++nSlot)
        AssignLocalController(nSlot, bFireEvents);
}

// The slot supplies the controller and join parameter, while the player record is chosen apart
// from it: the first free one here, or the server's choice when this is a client.
void gcPlayer::AssignLocalController(int nSlot, bool bFireEvents)
{
    if (static_cast<unsigned>(nSlot) >= s_nNumPlayers || s_nLocalControllerId[nSlot] < 0)
        return;
    nwLobby const* const pLobby = nwNetwork::GetLobby();
    if (!IsClient()) {
        int const nPlayer = FindAvailablePlayer();
        if (nPlayer < 0)
            return;
        gcPlayer& player = s_playerList[nPlayer];
        // Outside a running net game, or without a lobby, the record keeps the name it has, at
        // first the constructor's.
        if ((gcNetGame::s_nFlags & gcNetGame::s_nRunning) && pLobby)
            CopyName(player.m_sName, pLobby->GetLocalUserName());
        // Must come before AssignController, whose join events pass this value on.
        player.m_fJoinParam = s_fLocalJoinParam[nSlot];
        player.AssignController(s_nLocalControllerId[nSlot], bFireEvents);
        return;
    }
    gcMsgRequestPlayerId request;
    request.m_nControllerId = s_nLocalControllerId[nSlot];
    CopyName(request.m_sName, pLobby ? pLobby->GetLocalUserName() : "");
    request.m_fJoinParam = s_fLocalJoinParam[nSlot];
    gcMap const* const pMap = gcMap::Get();
    // Tells the server which map load the request belongs to; 0 when there is no map.
    request.m_nLoadId = pMap ? pMap->GetLoadRequestId() : 0;
    gcNetGame::SendToServer(nwConnection::nwSendMethod_Reliable, request, 0);
}

void gcPlayer::AssignController(int nController, bool bFireEvents)
{
    if (nController < 0) {
        ResetController(GetIndex());
        return;
    }
    int const nIndex = GetIndex();
    m_nController = nController;
    m_bLocal = true;
    // True just while the events below run; every path from here must reach the line that clears
    // it.
    m_bAssigning = true;
    // A client fires no join events of its own: for its players the server fires them in
    // HandleClientAssignment.
    if (!IsClient() && bFireEvents) {
        auto const fIndex = static_cast<float>(nIndex);
        FireGameEvent(gcGame::EVENT_PLAYER_JOINING, *this, fIndex, m_fJoinParam);
        FireMapEvent(kMapEventPlayerJoining, *this, fIndex, m_fJoinParam);
        FireGameEvent(gcGame::EVENT_PLAYER_JOINED, *this, fIndex, m_fJoinParam);
        FireMapEvent(kMapEventPlayerJoined, *this, fIndex, m_fJoinParam);
    }
    // Tested after the join events because their scripts may bind the entity. The assigned event
    // carries the controller as its second parameter, where the join events carry the join
    // parameter.
    if (m_entity.Get()) {
        FireGameEvent(gcGame::EVENT_PLAYER_ASSIGNED, *this, static_cast<float>(nIndex),
                      static_cast<float>(nController));
        if (LoadedMap())
            FireMapEvent(kMapEventPlayerAssigned, *this, static_cast<float>(nIndex), static_cast<float>(nController));
    }
    m_bAssigning = false;
}

void gcPlayer::ResetController(int nIndex)
{
    // A gcPlayer outside the table passes index -1 through AssignController, and nothing happens.
    // The entity, name and connection of a valid record are left alone.
    gcPlayer* const pPlayer = Get(nIndex);
    if (!pPlayer)
        return;
    pPlayer->m_nController = -1;
    s_nLocalControllerId[nIndex] = -1;
    s_fLocalJoinParam[nIndex] = 0.0f;
}

bool gcPlayer::AssignClientPlayerId(nwConnectionHandle hConnection, int nClientController, char const* pName,
                                    float fJoinParam)
{
    // A request is the client's claim: one record per controller of the
    // connection, and no more records than a console has controllers, so
    // that one peer cannot take the records every other console needs. A
    // repeat keeps the record already held.
    int nHeld = 0;
    for (gcPlayer const& player : s_playerList) {
        // UpdateAll releases a record by marking it local and leaves the connection handle in it,
        // so a local record must not count as held.
        if (player.m_bLocal || player.m_hConnection != hConnection)
            continue;
        // A repeated request succeeds, but its name and join parameter are ignored.
        if (player.m_nClientController == nClientController)
            return true;
        ++nHeld;
    }
    if (nHeld >= s_nMaxPlayersPerConnection)
        return false;
    int const nPlayer = FindAvailablePlayer();
    if (nPlayer < 0)
        return false;
    gcPlayer& player = s_playerList[nPlayer];
    player.m_hConnection = hConnection;
    player.m_bLocal = false;
    // This only reserves the record. UpdateAll sees the flag and does the assignment, in this
    // frame or a later one.
    player.m_bAssignmentPending = true;
    player.m_nClientController = nClientController;
    CopyName(player.m_sName, pName);
    player.m_fJoinParam = fJoinParam;
    return true;
}

void gcPlayer::HandleClientAssignment()
{
    nwConnection const* const pConnection = nwSocket::GetConnection(m_hConnection);
    gcMap* const pMap = LoadedMap();
    // Returning here keeps the request pending. Nothing above this point may change state, since
    // it runs again each frame until all conditions hold.
    if (!pMap || gcStreamedCinematic::IsFullscreenPlaying() || !pConnection || !pConnection->IsReady())
        return;

    // The client starts from a fresh entity: a dynamic one goes, a placed
    // one is handed back to the server and rebuilt.
    if (gcEntity* const pOld = m_entity.Get()) {
        if (pOld->IsDynamic()) {
            pOld->Destroy(0);
            SetEntity({});
        } else {
            pOld->SetNetClientId(0, 0);
            pOld->Destroy(0);
            pOld->Reset(cMemPool::GetPoolFromPtr(pOld), true);
            // The reset entity goes back to its starting primary controller, and the change is
            // applied before the entity is activated.
            if (pOld->HasTemplate() && pOld->GetNumPrimaryControllers() > 0) {
                pOld->SetPrimaryController(pOld->GetStartPrimaryController(), false);
                pOld->ApplyPrimaryControllerChange();
            }
            pOld->Activate(false);
        }
    }

    // Everything goes to the client's slot in full from now on.
    int const nSlot = static_cast<int>(m_hConnection & 0xFFu);
    gcReplicationVisitor reset(gcReplicationVisitor::MODE_NET_RESET);
    reset.SetNetConnection(nSlot);
    if (gcGame::s_pGame)
        gcGame::s_pGame->Replicate(&reset);
    // The players are reset along with game, map and entities. All four come before the sends
    // below, so that these already work from the reset state.
    ResetNetConnection(nSlot);
    pMap->Replicate(&reset);
    gcEntity::ResetNetConnection(nSlot);

    if (!IsBuffered()) {
        gcMsgUpdateGameState gameState;
        gameState.m_bForced = true;
        SendOn(m_hConnection, nwConnection::nwSendMethod_Reliable, gameState, 1);
        gcMsgUpdateMapState mapState;
        mapState.m_bForced = true;
        mapState.m_map = cGUIDT<gcMap>(pMap->GetGUID());
        SendOn(m_hConnection, nwConnection::nwSendMethod_Reliable, mapState, 1);
    }

    m_bAssigning = true;
    int const nIndex = GetIndex();
    auto const fIndex = static_cast<float>(nIndex);
    FireGameEvent(gcGame::EVENT_PLAYER_JOINING, *this, fIndex, m_fJoinParam);
    FireMapEvent(kMapEventPlayerJoining, *this, fIndex, m_fJoinParam);
    // Looked up again because the old entity is gone or rebuilt and the joining events are what
    // may bind one.
    if (gcEntity* const pEntity = m_entity.Get()) {
        if (!IsBuffered())
            gcEntity::InitialNetUpdate(m_hConnection);
        // Client ids are slots plus one, as 0 stands for the server: slot 3 becomes id 4.
        // Replicate uses the same numbering when it creates an entity for a client.
        pEntity->SetNetClientId(nSlot + 1, m_hConnection);
        gcMsgAssignPlayerId assign;
        // The client's own controller number from its request, sent back so that it can match the
        // answer to the controller that asked.
        assign.m_nControllerId = m_nClientController;
        assign.m_nPlayer = nIndex;
        assign.m_entity = m_entity;
        std::memcpy(assign.m_sName, m_sName, sizeof m_sName);
        SendOn(m_hConnection, nwConnection::nwSendMethod_Reliable, assign, 1);
        // Sends the new binding to the other clients. NetReplicate leaves out the connection that
        // owns the record, which is told by the message above.
        NetReplicateAll(true);
        FireGameEvent(gcGame::EVENT_PLAYER_JOINED, *this, fIndex, m_fJoinParam);
        FireMapEvent(kMapEventPlayerJoined, *this, fIndex, m_fJoinParam);
    } else if (nwConnection* const pRefused = nwSocket::GetConnection(m_hConnection)) {
        // No script bound an entity: the client is refused.
        pRefused->Close();
    }
    m_bAssigning = false;
    // Cleared for a refused client as well, so the joining events run once for each request.
    m_bAssignmentPending = false;
}

void gcPlayer::AssignCopy(cBase const* pSource)
{
    auto const* pPlayer = dcast<gcPlayer const*>(pSource);
    if (!pPlayer || pPlayer == this)
        return;
    // Copied without SetEntity, so the entity's player index still names the source record.
    m_entity = pPlayer->m_entity;
    std::memcpy(m_sName, pPlayer->m_sName, sizeof(m_sName));
    m_nController = pPlayer->m_nController;
    m_nClientController = pPlayer->m_nClientController;
    m_hConnection = pPlayer->m_hConnection;
    m_nPlayTime = pPlayer->m_nPlayTime;
    m_nViewport = pPlayer->m_nViewport;
    m_bLocal = pPlayer->m_bLocal;
    m_bAssignmentPending = pPlayer->m_bAssignmentPending;
    m_bAssigning = pPlayer->m_bAssigning;
    m_fJoinParam = pPlayer->m_fJoinParam;
    m_replicationGroup = pPlayer->m_replicationGroup;
}

void gcPlayer::Replicate(gcReplicationVisitor* pVisitor)
{
    // Lowered for the whole call and raised again at the end. A return in between would leave the
    // count off by one for everyone.
    --gcEvent::s_nEnableEvents;
    bool const bNetwork = (pVisitor->GetMode() & gcReplicationVisitor::MODE_NET_MASK) != 0;
    if (pVisitor->GetMode() & gcReplicationVisitor::MODE_WRITE) {
        if (cOutStream* pStream = pVisitor->BeginWrite(&m_replicationGroup, s_nReplicateInterval)) {
            gcEntity const* const pEntity = m_entity.Get();
            // A dynamic entity may not exist at the reader, so it goes as template and key, from
            // which it can be created. Any other goes as a plain handle. The leading bit tells the
            // reader which form follows.
            if (pEntity && pEntity->IsDynamic()) {
                pStream->Write(1u, 1, false);
                pEntity->GetTemplate().Write(*pStream);
                cObjectKey(pEntity->GetGUID()).Write(*pStream);
            } else {
                pStream->Write(0u, 1, false);
                m_entity.Write(*pStream);
            }
            if (bNetwork) {
                gcWriteNetText(*pStream, m_sName);
                if (IsBuffered())
                    pStream->Write(pEntity ? pEntity->GetNetClientId() : 0, 8, true);
            }
            pVisitor->EndWrite();
        }
    } else if (pVisitor->GetMode() & gcReplicationVisitor::MODE_READ) {
        if (cInStream* pStream = pVisitor->BeginRead(&m_replicationGroup)) {
            unsigned int nDynamic = 0;
            pStream->Read(nDynamic, 1, false);
            cHandleT<gcEntity> entity;
            if (nDynamic) {
                cHandle templateHandle;
                templateHandle.Read(*pStream);
                cObjectKey key;
                key.Read(*pStream);
                // Template and key are read before this test, so the stream stays in step when the
                // map is not ready. The handle then stays empty and SetEntity unbinds the player.
                if (gcNetGame::IsMapReady())
                    entity = cHandleT<gcEntity>(gcEntity::FindOrCreateDynamic(
                        templateHandle, key, IsClient() ? 0 : pVisitor->GetNetConnection() + 1));
            } else {
                entity.Read(*pStream);
            }
            if (bNetwork) {
                gcReadNetText(*pStream, m_sName);
                if (IsBuffered()) {
                    int nClientId = 0;
                    // Read even when no entity was found, because the writer stores the id either
                    // way, as 0 without an entity.
                    pStream->Read(nClientId, 8, true);
                    if (gcEntity* const pEntity = entity.Get())
                        pEntity->SetNetClientId(nClientId, 0);
                }
            }
            SetEntity(entity);
            pVisitor->EndRead();
        }
    }
    ++gcEvent::s_nEnableEvents;
}

void gcPlayer::NetReplicate(int nCount, nwConnectionHandle const* pConnections, bool bFull)
{
    for (int c = 0; c < nCount; ++c) {
        nwConnectionHandle const hConnection = pConnections[c];
        nwConnection const* const pConnection = nwSocket::GetConnection(hConnection);
        if (!pConnection || !pConnection->IsReady())
            continue;
        // Each send may end the connection, so it is looked up again for each player and
        // pConnection is not used past this point.
        for (int i = 0; i < s_nNumPlayers && nwSocket::GetConnection(hConnection); ++i) {
            if (IsClient()) {
                // One value in eight passes, 7 of 0 to 7, drawn anew for each player. This thins
                // out the acknowledgements; a lost one does no lasting harm, as others follow.
                if (!IsBuffered() && (cIRand() & 7u) == 7u) {
                    gcMsgAckPlayerState ack;
                    ack.m_nPlayer = static_cast<uint32_t>(i);
                    SendOn(hConnection, nwConnection::nwSendMethod_Unreliable, ack, 1);
                }
            } else if (s_playerList[i].m_hConnection != hConnection) {
                gcMsgUpdatePlayerState update;
                update.m_nPlayer = static_cast<uint32_t>(i);
                update.m_bForced = bFull;
                SendOn(hConnection, nwConnection::nwSendMethod_Reliable, update, 1);
            }
        }
    }
}

void gcPlayer::NetReplicateAll(bool bFull)
{
    nwSocket const* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket());
    if (!pSocket)
        return;
    // Every slot of the socket fits: the list has the table's room.
    nwConnectionHandle connections[256];
    int nCount = 0;
    // Empty slots are passed over, so the list is dense and its positions are not slot numbers.
    // Its 256 places match the one byte a handle has for its slot.
    for (int i = 0; i < pSocket->GetMaxConnections() && nCount < static_cast<int>(std::size(connections)); ++i)
        if (nwConnectionHandle const hConnection = pSocket->GetConnection(i))
            connections[nCount++] = hConnection;
    NetReplicate(nCount, connections, bFull);
}

void gcPlayer::ResetNetConnection(int nSlot)
{
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_RESET);
    visitor.SetNetConnection(nSlot);
    for (gcPlayer& player : s_playerList)
        player.Replicate(&visitor);
}

void gcPlayer::MemCardReplicate(gcReplicationVisitor& visitor)
{
    // The stream holds no player index, so saving and loading must both go through the table in
    // this order. With a visitor outside the network modes a record is just its entity reference;
    // names are not included.
    for (int i = 0; i < s_nNumPlayers; ++i)
        s_players[i].Replicate(&visitor);
}
