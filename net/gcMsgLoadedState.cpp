/*
 * Snapshots this console's map state into a message, stage by stage, so an early exit leaves the
 * remaining fields at their defaults.
 */
#include "net/gcMsgLoadedState.h"

#include "game/gcMap.h"
#include "net/gcNetGame.h"

gcMsgLoadedState gcMsgLoadedState::CurrentState(bool bReplyRequested)
{
    gcMsgLoadedState message;
    message.m_bReplyRequested = bReplyRequested;
    // Without a built, loaded map, the load id stays 0.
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
