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
#include "net/nwConfigBase.h"
#include "net/nwHeadset.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "net/nwUdpTransport.h"
#include "platform/eConfigBase.h"
#include "platform/eInputJoystick.h"
#include "script/gcEnumeration.h"
#include "script/gcEvent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

uint32_t gcNetGame::s_nFlags = 0;
int32_t gcNetGame::s_nMaxConnections = 1;
int32_t gcNetGame::s_nServerClientId = 0;
nwConnectionHandle gcNetGame::s_hClientConnection = 0;

namespace {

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
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (pLobby && pLobby->IsNotificationPending()) {
        gcEventStackData frame;
        RunGameEvent(gcGame::EVENT_LOBBY_NOTIFICATION, frame);
    }
}

void gcNetGame::SendAllBufferedMessages()
{
    if (nwSocket* pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket()))
        pSocket->FlushAll();
}

void gcNetGame::OnConnectionError(nwConnectionHandle hConnection, nwConnection::nwConnectionError nError)
{
    // The player bound to the connection, before the socket (and with it
    // the connection) may go.
    gcPlayer const* const pPlayer = gcPlayer::GetPlayerForConnection(hConnection);
    if (hConnection == s_hClientConnection && (s_nFlags & s_nRunning))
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
        StartServer();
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
    if (!pParser)
        return;
    cStr const address("%s:%i", host.Get(), int{nwNetwork::GetConfiguredPort()});
    nwAddress server;
    bool const bParsed = pParser->AddressFromString(address.Get(), &server);
    // Destroyed whether or not the text parsed: no socket of no
    // connections is left as the game socket.
    pParser->Destroy();
    nwNetwork::s_hGameSocket = 0;
    if (!bParsed)
        return;
    char sPassword[s_nPasswordSize];
    GetPasswordSetting(sPassword);
    StartClient(false, server, sPassword);
}

namespace {

// A hosting socket accepts peers while this console hosts.
bool AcceptPeer() { return (gcNetGame::s_nFlags & gcNetGame::s_nServer) != 0; }

// An accepted peer: the game's own notice of an established connection.
void PeerConnected(nwConnectionHandle)
{
    if (nwNetwork::s_networkConnEst)
        nwNetwork::s_networkConnEst();
}

} // namespace

bool gcNetGame::StartClient(bool bLobby, nwAddress const& server, char const* pPassword)
{
    Stop();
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
        std::fprintf(stderr, "max_connections=%i is outside what a host takes (0 to %i): it accepts %i connections.\n",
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
