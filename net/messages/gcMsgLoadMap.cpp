#include "net/messages/gcMsgLoadMap.h"

#include "camera/gcStreamedCinematic.h"
#include "camera/gcViewport.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgLoadMap, 0)

void gcMsgLoadMap::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_map.Write(stream);
    stream.Write(m_nLoadId, 32, true);
    m_loadingScreen.Write(stream);
    m_regions[0].Write(stream);
    m_regions[1].Write(stream);
}

void gcMsgLoadMap::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    // Only the server says which map its clients load.
    if (!gcMsgReceive::FromServer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_map.Read(stream);
    stream.Read(m_nLoadId, 32, true);
    m_loadingScreen.Read(stream);
    m_regions[0].Read(stream);
    m_regions[1].Read(stream);
    if (stream.m_bOverflow)
        return;
    // The server sends its load again until the client is ready. A repeat of
    // the load already requested leaves the initial regions alone: that
    // load has taken them with its job, or will, and set again they would
    // go to the next map the game loads.
    bool bRepeat = false;
    if (gcGame* const pGame = gcGame::s_pGame) {
        bRepeat = m_nLoadId != 0 && pGame->m_mapRequest.m_nStamp == m_nLoadId && pGame->m_mapRequest.m_map == m_map;
        pGame->m_mapRequest.m_map = m_map;
        pGame->m_mapRequest.m_loadingScreen = m_loadingScreen;
        // A load is never id 0.
        pGame->m_mapRequest.m_nStamp = m_nLoadId ? m_nLoadId : cIRand() | 1u;
    }
    if (!bRepeat) {
        gcMap::s_initialRegionsToLoad[0] = m_regions[0];
        gcMap::s_initialRegionsToLoad[1] = m_regions[1];
    }
    if (gcMsgReceive::IsGateOpenOutsideCinematics() && m_nLoadId != gcMap::Get()->GetLoadRequestId()) {
        // The game loop then loads the pending map.
        gcMap::Get()->SetStateBits(gcMap::STATE_END_REQUESTED);
        gcViewport::CloseAllDialogs();
    }
    gcMsgReceive::ClearReadyBits(hConnection);
}

gcMsgLoadMap gcMsgLoadMap::Current()
{
    gcMsgLoadMap message;
    if (gcGame const* pGame = gcGame::s_pGame) {
        message.m_map = pGame->m_mapRequest.m_map;
        message.m_nLoadId = pGame->m_mapRequest.m_nStamp;
        message.m_loadingScreen = pGame->m_mapRequest.m_loadingScreen;
    }
    gcMap const* const pMap = gcMap::Get();
    if (gcNetGame::IsMapReady() && pMap->GetGUID() == message.m_map && !(pMap->GetState() & gcMap::STATE_RUNNING))
        pMap->GetLoadedRegions(message.m_regions);
    return message;
}
