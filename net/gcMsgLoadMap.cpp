/*
 * Copies the game's pending map request into a message returned by value; without a game, the
 * request fields keep their defaults.
 */
#include "net/gcMsgLoadMap.h"

#include "game/gcGame.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"

gcMsgLoadMap gcMsgLoadMap::Current()
{
    gcMsgLoadMap message;
    if (gcGame const* pGame = gcGame::s_pGame) {
        message.m_map = pGame->m_mapRequest.m_map;
        message.m_nLoadId = pGame->m_mapRequest.m_nStamp;
        message.m_loadingScreen = pGame->m_mapRequest.m_loadingScreen;
    }
    gcMap const* const pMap = gcMap::Get();
    // Tests against the map id copied above, so that copy must come first.
    if (gcNetGame::IsMapReady() && pMap->GetGUID() == message.m_map && !(pMap->GetState() & gcMap::STATE_RUNNING))
        pMap->GetLoadedRegions(message.m_regions);
    return message;
}
