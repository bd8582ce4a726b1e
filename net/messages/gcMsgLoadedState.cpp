#include "net/messages/gcMsgLoadedState.h"

#include "core/cOutStream.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"

nwMsgType const gcMsgLoadedState::s_type{s_nTypeId, 0, "gcMsgLoadedState"};

void gcMsgLoadedState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    stream.Write(m_bReplyRequested ? 1u : 0u, 1, false);
    m_map.Write(stream);
    stream.Write(m_nLoadId, 32, true);
    m_regions[0].Write(stream);
    m_regions[1].Write(stream);
    stream.Write(m_bRunning ? 1u : 0u, 1, false);
}

gcMsgLoadedState gcMsgLoadedState::CurrentState(bool bReplyRequested)
{
    gcMsgLoadedState message;
    message.m_bReplyRequested = bReplyRequested;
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
