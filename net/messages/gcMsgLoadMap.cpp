#include "net/messages/gcMsgLoadMap.h"

#include "core/cOutStream.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"

nwMsgType const gcMsgLoadMap::s_type{s_nTypeId, 0, "gcMsgLoadMap"};

void gcMsgLoadMap::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_map.Write(stream);
    stream.Write(m_nLoadId, 32, true);
    m_loadingScreen.Write(stream);
    m_regions[0].Write(stream);
    m_regions[1].Write(stream);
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
