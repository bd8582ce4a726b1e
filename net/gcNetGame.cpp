#include "net/gcNetGame.h"

#include "core/cCommandLine.h"
#include "core/cRand.h"
#include "core/cStr.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "net/gcMsgPlayCinematic.h"
#include "net/gcReplicationVisitor.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "platform/eInputJoystick.h"

uint32_t gcNetGame::s_nFlags = 0;
int32_t gcNetGame::s_nMaxConnections = 1;
int32_t gcNetGame::s_nServerClientId = 0;
nwConnectionHandle gcNetGame::s_hClientConnection = 0;

void (*gcMsgPlayCinematic::s_pSend)(gcMsgPlayCinematic const&, int, uint32_t) = nullptr;

void gcNetGame::Update(cTimeValue) {}

void gcNetGame::SendAllBufferedMessages() {}

namespace {

void SetSendMaskOnOff(nwConnection* pConnection, uint32_t nOn, uint32_t nOff)
{
    if (pConnection)
        pConnection->m_nSendMask = (pConnection->m_nSendMask | nOn) & ~nOff;
}

// A reset visit of connection slot 0.
gcReplicationVisitor SlotZeroReset()
{
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_RESET);
    visitor.SetNetConnection(0);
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

void gcNetGame::ResetAllNetworkConnections()
{
    if (gcGame* pGame = gcGame::s_pGame) {
        gcReplicationVisitor visitor = SlotZeroReset();
        pGame->Replicate(&visitor);
    }
    gcPlayer::ResetNetConnection(0);
    if (gcMap* pMap = gcMap::Get()) {
        gcReplicationVisitor visitor = SlotZeroReset();
        pMap->Replicate(&visitor);
        gcEntity::ResetNetConnection(0);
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
    if (gcBackgroundLoader::Get()->IsLoadingMap())
        return false;
    gcMap const* const pMap = gcMap::Get();
    return pMap && (pMap->GetFlags() & cObject::FLAG_LOADED);
}

// The client's connection never resolves without a transport.
bool gcNetGame::IsServerReady() { return false; }

void gcNetGame::HandleCommandLine()
{
    cStr value;
    if (cGetCommandLineValue("max_connections", &value))
        s_nMaxConnections = cAtoI(value.Get());
    // "server" only starts the network interface, of which there is none.
    if (cGetCommandLineValue("server", &value) || !cGetCommandLineValue("connect", &value))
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
    // Starting the client needs a socket to parse the address with; none can
    // be made without a transport, so nothing more happens.
}

void gcNetGame::Stop()
{
    if (!(s_nFlags & s_nRunning))
        return;
    s_nServerClientId = 0;
    s_nFlags &= ~(s_nRunning | s_nClient | s_nServer | s_nSeedShared);
}
