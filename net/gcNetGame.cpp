#include "net/gcNetGame.h"

#include "core/cCommandLine.h"
#include "core/cRand.h"
#include "core/cStr.h"
#include "core/cThread.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcGame.h"
#include "game/gcGameGlobals.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "game/gcRegion.h"
#include "net/gcReplicationVisitor.h"
#include "net/gcReplicationGroup.h"
#include "net/messages/gcMsgLoadedState.h"
#include "net/messages/gcMsgUpdateEntityState.h"
#include "net/nwConfigBase.h"
#include "net/nwHeadset.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "net/nwUdpTransport.h"
#include "platform/eConfigBase.h"
#include "platform/eInputJoystick.h"
#include "script/gcEnumeration.h"
#include "sdk/os.h"
#include "script/gcEvent.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

uint32_t gcNetGame::s_nFlags = 0;
int32_t gcNetGame::s_nMaxConnections = 1;
int32_t gcNetGame::s_nServerClientId = 0;
nwConnectionHandle gcNetGame::s_hClientConnection = 0;

namespace {

// The server as the command line named it ("host:port"), for the messages
// below; empty for a client started otherwise (the lobby's).
char s_sServerText[64] = "";
// The client connection already told as connected: the join starts once
// per connection.
nwConnectionHandle s_hJoinedConnection = 0;

// The program's one line on stderr about the network game: what happened
// and, where it helps, what to do. Never given the password.
[[gnu::format(printf, 1, 2)]] void TellNetwork(char const* pFormat, ...)
{
    char sLine[256];
    va_list arguments;
    va_start(arguments, pFormat);
    std::vsnprintf(sLine, sizeof sLine, pFormat, arguments);
    va_end(arguments);
    OSHostReport("net: %s", sLine);
}

// Ends the network game whatever its flags say: what Stop does once it has
// seen flag 0x1, and what the loss of the server does.
void EndNetworkGame()
{
    nwHeadset::RemoveLocalTalker();
    if (nwLobby* pLobby = nwNetwork::GetLobby())
        pLobby->LeaveGame();
    if (nwSocket* pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket()))
        pSocket->Destroy();
    gcNetGame::s_nServerClientId = 0;
    gcNetGame::s_nFlags &=
        ~(gcNetGame::s_nRunning | gcNetGame::s_nClient | gcNetGame::s_nServer | gcNetGame::s_nSeedShared);
}

// Runs one of the game's events with the frame given, under the usual rules
// (events enabled, a non-empty action list).
void RunGameEvent(int nEvent, gcEventStackData& frame)
{
    gcGame* const pGame = gcGame::s_pGame;
    if (!pGame)
        return;
    gcEventParams params;
    params.m_bHandled = true;
    pGame->m_events[nEvent].Run(&params, frame);
}

// The server for the lines below.
char const* ServerText() { return s_sServerText[0] ? s_sServerText : "the host"; }

// What an error code means to a person, with what to do where that helps;
// the client's line names its server, the host's the peer's slot.
char const* ErrorText(nwConnection::nwConnectionError nError)
{
    switch (nError) {
    case nwConnection::nwConnectionError_BadCheckWord: return "refused: the host runs another game version";
    case nwConnection::nwConnectionError_BadPassword:
        return "refused: wrong password (ENGINE_NET_PASSWORD must be the host's)";
    case nwConnection::nwConnectionError_NoBufferMemory: return "refused: no memory for the connection's buffers";
    case nwConnection::nwConnectionError_NoConnection:
        return "refused: the game is full (the host takes /max_connections peers)";
    case nwConnection::nwConnectionError_Refused: return "refused: the host takes no peers now";
    case nwConnection::nwConnectionError_Disconnected:
        return "disconnected: the connection was closed, or the peer cannot be reached";
    case nwConnection::nwConnectionError_Timeout: return "timed out: nothing heard for 10 seconds";
    case nwConnection::nwConnectionError_MessageTooLarge: return "disconnected: a message too large to send";
    case nwConnection::nwConnectionError_ResendBufferFull:
        return "disconnected: too much traffic waiting for acknowledgement";
    default: return "disconnected";
    }
}

void TellConnectionError(nwConnectionHandle hConnection, nwConnection::nwConnectionError nError, bool bServerLost)
{
    // A client that never heard its host may have the wrong host or port.
    char const* const pHint =
        nError == nwConnection::nwConnectionError_Timeout ? " (is the host running, on that port?)" : "";
    if (bServerLost)
        TellNetwork("%s: %s%s", ServerText(), ErrorText(nError), pHint);
    else
        TellNetwork("peer %u: %s", unsigned{hConnection & 0xFF}, ErrorText(nError));
}

// The client's connection was accepted: the program says so, the game's
// connection callback runs, and a client without a map tells the server
// so, as a map start tells it what it holds: the server answers a client on
// no map load (or another) with the map to load. Without it a client that
// joins after the server's map started would wait for a map forever.
void JoinServer()
{
    s_hJoinedConnection = gcNetGame::s_hClientConnection;
    TellNetwork("connected to %s", ServerText());
    if (nwNetwork::s_networkConnEst)
        nwNetwork::s_networkConnEst();
    // A loaded map's start tells the server itself.
    if (!gcNetGame::IsMapReady())
        gcNetGame::SendToServer(nwConnection::nwSendMethod_Reliable, gcMsgLoadedState::CurrentState(true), 0);
}

void SetSendMaskOnOff(nwConnection* pConnection, uint32_t nOn, uint32_t nOff)
{
    if (pConnection)
        pConnection->m_nSendMask = (pConnection->m_nSendMask | nOn) & ~nOff;
}

// A reset visit of connection slot nSlot.
gcReplicationVisitor SlotReset(int nSlot)
{
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_RESET);
    visitor.SetNetConnection(nSlot);
    return visitor;
}

} // namespace

void gcNetGame::SetAllSendMaskOnOff(uint32_t nOn, uint32_t nOff)
{
    SetSendMaskOnOff(nwSocket::GetConnection(s_hClientConnection), nOn, nOff);
    nwSocket const* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket());
    for (int i = 0; pSocket && i < pSocket->GetMaxConnections(); ++i)
        SetSendMaskOnOff(nwSocket::GetConnection(pSocket->GetConnection(i)), nOn, nOff);
}

void gcNetGame::ResetAllNetworkConnections() { ResetNetworkConnection(0); }

void gcNetGame::ResetNetworkConnection(int nSlot)
{
    if (gcGame* pGame = gcGame::s_pGame) {
        gcReplicationVisitor visitor = SlotReset(nSlot);
        pGame->Replicate(&visitor);
    }
    gcPlayer::ResetNetConnection(nSlot);
    if (gcMap* pMap = gcMap::GetBuilt()) {
        gcReplicationVisitor visitor = SlotReset(nSlot);
        pMap->Replicate(&visitor);
        gcEntity::ResetNetConnection(nSlot);
    }
}

void gcNetGame::SendToAll(nwConnection::nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask,
                          nwConnectionHandle hExcept)
{
    if (nwSocket* pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket()))
        pSocket->SendToAll(nMethod, msg, nMask, hExcept);
}

void gcNetGame::SendToServer(nwConnection::nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask)
{
    if (nwConnection* pConnection = nwSocket::GetConnection(s_hClientConnection))
        pConnection->Send(nMethod, msg, nMask, nullptr);
}

bool gcNetGame::IsMapReady()
{
    gcMap const* const pMap = gcMap::GetBuilt();
    return pMap && (pMap->GetFlags() & cObject::FLAG_LOADED);
}

bool gcNetGame::IsServerReady()
{
    nwConnection const* const pConnection = nwSocket::GetConnection(s_hClientConnection);
    return pConnection && pConnection->IsReady();
}

bool gcNetGame::AreClientsInSync()
{
    if (!(s_nFlags & s_nRunning) || (s_nFlags & s_nClient))
        return true;
    nwSocket const* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket());
    if (s_nMaxConnections == 0 || !pSocket)
        return true;
    // Joined, and holding every region of the map's two streamed slots.
    uint32_t nRequired = nwConnection::s_nSendMaskReady;
    if (gcMap const* const pMap = gcMap::GetBuilt()) {
        for (int nSlot = 0; nSlot < gcMap::s_nNumRegionSlots; ++nSlot) {
            if (gcRegion const* const pRegion = pMap->GetRegion(nSlot))
                nRequired |= gcMap::GetRegionSendMaskBit(pMap->GetRegionIndex(cGUIDT<gcRegion>(pRegion->GetGUID())));
        }
    }
    for (int i = 0; i < pSocket->GetMaxConnections(); ++i) {
        nwConnection const* const pConnection = nwSocket::GetConnection(pSocket->GetConnection(i));
        // Peers that have not joined are not waited for.
        if (pConnection && pConnection->IsReady() && (pConnection->m_nSendMask & nRequired) != nRequired)
            return false;
    }
    return true;
}

void gcNetGame::Update(cTimeValue step)
{
    nwNetwork::Update(step);
    gcEntity::DestroyMadeForLostPeers();
    nwConnection const* const pServer = nwSocket::GetConnection(s_hClientConnection);
    if ((s_nFlags & s_nClient) && pServer && pServer->m_nState == nwConnection::s_nConnected &&
        s_hJoinedConnection != s_hClientConnection)
        JoinServer();
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (pLobby && pLobby->IsNotificationPending()) {
        gcEventStackData frame;
        RunGameEvent(gcGame::EVENT_LOBBY_NOTIFICATION, frame);
    }
}

namespace {

// Whether this console sends the entity's state: an entity of one owner
// (network mode 0) in the game's world, active, that this console
// controls. Simulated and local entities are left to their own rules.
bool SendsState(gcEntity const& entity)
{
    uint32_t constexpr nModes = gcEntity::FLAG_NET_OWNED | gcEntity::FLAG_NET_SIMULATED | gcEntity::FLAG_NET_LOCAL;
    return (entity.m_nFlags & nModes) == gcEntity::FLAG_NET_OWNED && entity.IsActive() && entity.GetModel().m_pWorld &&
        entity.IsLocallyControlled();
}

// The state pass of a frame: each joined peer gets the state of every
// entity this console controls, group by group by the replication's delta
// rules (a group the peer holds unchanged stays out, a message with no
// group is not sent), unreliably: a lost state is superseded by a later
// one, and a changed group goes again for its resend count. Only while the
// map runs: the peers' own map starts decide when states apply.
void ReplicateToPeers(nwSocket const& socket)
{
    gcMap const* const pMap = gcMap::GetBuilt();
    if (!gcNetGame::IsMapReady() || !(pMap->GetState() & gcMap::STATE_RUNNING))
        return;
    ++gcReplicationGroup::s_nUpdateCount;
    for (int nSlot = 0; nSlot < socket.GetMaxConnections(); ++nSlot) {
        nwConnection* const pConnection = nwSocket::GetConnection(socket.GetConnection(nSlot));
        for (gcEntity* pEntity = gcEntity::s_pFirstEntity; pEntity && pConnection && pConnection->IsReady();
             pEntity = pEntity->GetNextInRing())
            if (SendsState(*pEntity))
                pConnection->Send(nwConnection::nwSendMethod_Unreliable,
                                  gcMsgUpdateEntityState(cHandleT<gcEntity>(pEntity), false), 1, nullptr);
    }
}

} // namespace

void gcNetGame::SendAllBufferedMessages()
{
    if (nwSocket* pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket())) {
        ReplicateToPeers(*pSocket);
        pSocket->FlushAll();
    }
}

void gcNetGame::OnConnectionError(nwConnectionHandle hConnection, nwConnection::nwConnectionError nError)
{
    // The player bound to the connection, before the socket (and with it
    // the connection) may go.
    gcPlayer const* const pPlayer = gcPlayer::GetPlayerForConnection(hConnection);
    bool const bServerLost = hConnection == s_hClientConnection && (s_nFlags & s_nRunning);
    TellConnectionError(hConnection, nError, bServerLost);
    if (bServerLost)
        EndNetworkGame();
    gcEventStackData frame;
    frame.m_fParams[0] = pPlayer ? static_cast<float>(pPlayer->GetIndex() + 1) : -1.0f;
    // A peer's reject code is any signed value: only the known codes name
    // an entry.
    gcGameGlobals const* const pGlobals = gcGameGlobals::s_pInstance;
    gcEnumeration const* const pErrors = pGlobals ? pGlobals->m_connectionErrors.Get() : nullptr;
    if (pErrors && nError >= 0 && nError < nwConnection::nwConnectionError_Count)
        frame.m_enumParams[0] = pErrors->Get(nError);
    RunGameEvent(gcGame::EVENT_CONNECTION_ERROR, frame);
}

namespace {

// The mode "net_mode" names, compared ignoring case; the local area
// network for any other value and without the key.
nwNetwork::nwGameMode CommandLineMode()
{
    cStr value;
    if (cGetCommandLineValue("net_mode", &value)) {
        if (cStrCompare(value.Get(), "adhoc", true) == 0)
            return nwNetwork::nwGameMode_AdHoc;
        if (cStrCompare(value.Get(), "internet", true) == 0)
            return nwNetwork::nwGameMode_Internet;
    }
    return nwNetwork::nwGameMode_LAN;
}

// Sets the mode and starts the network interface, updating the network
// until it leaves its starting state.
void StartInterface(nwNetwork::nwGameMode nMode)
{
    nwNetwork::SetGameMode(nMode);
    nwNetwork::ListInterfaces();
    nwNetwork::SetInterface(nwNetwork::GetSelectedInterface());
    nwNetwork::StartInterface();
    while (nwNetwork::IsInterfaceStarting() && !nwNetwork::IsInterfaceStarted()) {
        nwNetwork::Update(eConfigBase::s_updateTime);
        cThread::Yield();
    }
}

} // namespace

void gcNetGame::GetPasswordSetting(char (&sPassword)[s_nPasswordSize])
{
    char const* const pSetting = std::getenv(s_sPasswordSetting);
    cStrCopy(sPassword, pSetting ? pSetting : "", s_nPasswordSize);
}

void gcNetGame::HandleCommandLine()
{
    cStr value;
    if (cGetCommandLineValue("max_connections", &value))
        s_nMaxConnections = cAtoI(value.Get());
    nwNetwork::nwGameMode const nMode = CommandLineMode();
    // "server" only starts the network interface.
    if (cGetCommandLineValue("server", nullptr)) {
        StartInterface(nMode);
        return;
    }
    if (cGetCommandLineValue("host", nullptr)) {
        StartInterface(nMode);
        unsigned const nPort = nwNetwork::GetConfiguredPort();
        if (StartServer())
            TellNetwork("hosting on port %u for %d peers", nPort, int{s_nMaxConnections});
        else
            TellNetwork("cannot host on port %u: another program holds it, or it cannot be opened", nPort);
        return;
    }
    cStr host;
    if (!cGetCommandLineValue("connect", &host))
        return;
    int const nController = eInputJoystick::GetFirstPresentController();
    gcPlayer::s_nDefaultController = nController < 0 ? 0 : nController;
    // The client loads what the server names.
    if (gcGame* pGame = gcGame::s_pGame) {
        pGame->m_mapRequest.m_map = {};
        pGame->m_mapRequest.m_loadingScreen = {};
        pGame->m_mapRequest.m_nStamp = cIRand() | 1;
    }
    for (cGUIDT<gcRegion>& region : gcMap::s_initialRegionsToLoad)
        region = {};
    StartInterface(nMode);
    // A socket of no connections on any port, only to parse the address.
    nwSocket* const pParser = nwSocket::GetSocket(nwNetwork::CreateGameSocket(0, 0));
    if (!pParser) {
        TellNetwork("cannot join %s: no network socket could be opened", host.Get());
        return;
    }
    cStr const address("%s:%i", host.Get(), int{nwNetwork::GetConfiguredPort()});
    nwAddress server;
    bool const bParsed = pParser->AddressFromString(address.Get(), &server);
    // Destroyed whether or not the text parsed: no socket of no
    // connections is left as the game socket.
    pParser->Destroy();
    nwNetwork::s_hGameSocket = 0;
    if (!bParsed) {
        TellNetwork("cannot join %s: not a host name or address (give /connect=HOST, such as 127.0.0.1)",
                    address.Get());
        return;
    }
    char sPassword[s_nPasswordSize];
    GetPasswordSetting(sPassword);
    if (StartClient(false, server, sPassword)) {
        cStrCopy(s_sServerText, address.Get(), static_cast<int>(sizeof s_sServerText));
        TellNetwork("connecting to %s", ServerText());
    } else
        TellNetwork("cannot join %s: no network socket could be opened", address.Get());
}

namespace {

// A hosting socket accepts peers while this console hosts.
bool AcceptPeer() { return (gcNetGame::s_nFlags & gcNetGame::s_nServer) != 0; }

// An accepted peer: the game's own notice of an established connection.
void PeerConnected(nwConnectionHandle hConnection)
{
    TellNetwork("peer %u: connected", unsigned{hConnection & 0xFF});
    if (nwNetwork::s_networkConnEst)
        nwNetwork::s_networkConnEst();
}

} // namespace

bool gcNetGame::StartClient(bool bLobby, nwAddress const& server, char const* pPassword)
{
    Stop();
    s_sServerText[0] = '\0';
    s_nFlags |= s_nRunning | s_nClient;
    nwConfigBase const* const pConfig = nwConfigBase::s_pInstance;
    if (pConfig && pConfig->m_bStartState)
        s_nFlags |= s_nStartState;
    else
        s_nFlags &= ~s_nStartState;
    nwSocket* const pSocket = nwSocket::GetSocket(nwNetwork::CreateGameSocket(1, nwNetwork::s_nConfiguredPort));
    if (!pSocket) {
        Stop();
        return false;
    }
    s_hClientConnection = pSocket->Connect(server, pPassword, bLobby, OnConnectionError);
    if (!nwSocket::GetConnection(s_hClientConnection)) {
        Stop();
        return false;
    }
    s_nServerClientId = -1;
    nwHeadset::AddLocalTalker();
    return true;
}

bool gcNetGame::StartServer()
{
    Stop();
    s_nFlags |= s_nRunning | s_nServer;
    // Not the game transport, which moves to a free port when the
    // configured one is taken: a host must be where its peers look.
    if (nwSocket* pOld = nwSocket::GetSocket(nwNetwork::GetGameSocket()))
        pOld->Destroy();
    // The table takes what the network pool and the replication history
    // hold room for, whatever "max_connections" asks.
    int const nMaxConnections = std::clamp(s_nMaxConnections, 0, nwNetwork::s_nMaxGameConnections);
    if (nMaxConnections != s_nMaxConnections)
        TellNetwork("/max_connections=%i is outside what a host takes (0 to %i): it accepts %i connections",
                    static_cast<int>(s_nMaxConnections), nwNetwork::s_nMaxGameConnections, nMaxConnections);
    nwNetwork::s_hGameSocket = nwSocket::Create(nwTransportType_Host, nwNetwork::GetConfiguredPort(),
                                                static_cast<unsigned>(nwNetwork::GetGameVersion()), nMaxConnections,
                                                nwNetwork::GetConfiguredBufferSize());
    nwSocket* const pSocket = nwSocket::GetSocket(nwNetwork::s_hGameSocket);
    if (!pSocket) {
        nwNetwork::s_hGameSocket = 0;
        Stop();
        return false;
    }
    char sPassword[s_nPasswordSize];
    GetPasswordSetting(sPassword);
    pSocket->SetPassword(sPassword);
    pSocket->SetCallbacks(AcceptPeer, PeerConnected, OnConnectionError);
    pSocket->SetHosting(true);
    s_nServerClientId = 0;
    nwHeadset::AddLocalTalker();
    return true;
}

void gcNetGame::Stop()
{
    if (s_nFlags & s_nRunning)
        EndNetworkGame();
}
