/*
 * Reports which map, load and regions a console has, and uses a peer's report to decide what may
 * be sent to it. The host side first compares load ids and may answer with a map to load;
 * otherwise the connection's send mask is rebuilt from the report. A client also follows its
 * server's regions and running state. A report that asks for a reply can get this console's own
 * state back.
 */
#include "net/messages/gcMsgLoadedState.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgLoadMap.h"
#include "net/messages/gcMsgReceive.h"
#include "net/nwSocket.h"

GC_MSG_REGISTER(gcMsgLoadedState, 0)

void gcMsgLoadedState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    stream.Write(m_bReplyRequested ? 1u : 0u, 1, false);
    m_map.Write(stream);
    stream.Write(m_nLoadId, 32, true);
    m_regions[0].Write(stream);
    m_regions[1].Write(stream);
    stream.Write(m_bRunning ? 1u : 0u, 1, false);
}

void gcMsgLoadedState::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromPeer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    unsigned int nBit = 0;
    stream.Read(nBit, 1, false);
    m_bReplyRequested = nBit != 0;
    m_map.Read(stream);
    stream.Read(m_nLoadId, 32, true);
    m_regions[0].Read(stream);
    m_regions[1].Read(stream);
    stream.Read(nBit, 1, false);
    m_bRunning = nBit != 0;
    if (stream.m_bOverflow)
        return;
    // FromPeer has already resolved this handle, so the pointer is used without a null test.
    nwConnection* const pConnection = nwSocket::GetConnection(hConnection);
    bool const bHostSide = gcNetGame::IsHostSide();
    gcGame const* const pGame = gcGame::s_pGame;
    // If load 9 is pending and a peer reports load 7, it is sent load 9 and the rest of its report
    // is not used.
    if (bHostSide && m_bReplyRequested && pGame && m_nLoadId != pGame->m_mapRequest.m_nStamp) {
        // The peer is told which map to load.
        pConnection->Send(nwConnection::nwSendMethod_Reliable, gcMsgLoadMap::Current(), 0, nullptr);
        return;
    }
    if (!gcMsgReceive::IsGateOpenOutsideCinematics())
        return;
    // The old bits go before the new ones are worked out, so a region the peer no longer holds
    // loses its bit.
    gcMsgReceive::ClearReadyBits(hConnection);
    gcMap* const pMap = gcMap::Get();
    bool const bSameMap = m_map == cGUIDT<gcMap>(pMap->GetGUID());
    // The host side adds region bits to this one; a client marks its server with the ready bit
    // alone.
    uint32_t nMask = nwConnection::s_nSendMaskReady;
    if (bHostSide) {
        // A peer on another map stays not ready.
        if (!bSameMap)
            return;
        for (cGUIDT<gcRegion> const& region : m_regions)
            nMask |= gcMap::GetRegionSendMaskBit(pMap->GetRegionIndex(region));
    }
    pConnection->m_nSendMask |= nMask;
    bool const bClientFlag = (gcNetGame::s_nFlags & gcNetGame::s_nClient) != 0;
    if (bClientFlag && bSameMap) {
        pMap->LoadRegionsBackground(m_regions, nullptr, nullptr, true, false);
        if (m_bRunning)
            pMap->SetStateBits(gcMap::STATE_NETWORK_LOADED_STATE);
        else
            pMap->ClearStateBits(gcMap::STATE_NETWORK_LOADED_STATE);
    }
    uint32_t const nState = pMap->GetState();
    // The reply has its own request bit clear, so two consoles cannot go on answering each other.
    if (m_bReplyRequested &&
        ((nState & gcMap::STATE_RUNNING) || (bClientFlag && (nState & gcMap::STATE_WAITING_FOR_SERVER))))
        pConnection->Send(nwConnection::nwSendMethod_Reliable, CurrentState(false), 1, nullptr);
}

gcMsgLoadedState gcMsgLoadedState::CurrentState(bool bReplyRequested)
{
    gcMsgLoadedState message;
    message.m_bReplyRequested = bReplyRequested;
    // Load id 0 in this report makes a host side with another pending id answer with the map to
    // load, if a reply was requested.
    if (!gcNetGame::IsMapReady())
        return message;
    gcMap const* const pMap = gcMap::Get();
    message.m_nLoadId = pMap->GetLoadRequestId();
    message.m_map = cGUIDT<gcMap>(pMap->GetGUID());
    message.m_bRunning = (pMap->GetState() & gcMap::STATE_RUNNING) != 0;
    if (message.m_bRunning)
        pMap->GetLoadingRegions(message.m_regions);
    return message;
}
