#pragma once
// The network message by which the host side tells the clients which map to
// load next (type id 12, flag 0). Payload: the map's GUID, the load id
// (32 bits unsigned, compact), the loading screen's GUID and the two
// regions' GUIDs.
// A client takes them as its pending map request and, when the load id is
// not its current map's, ends its map to load that one.
#include "core/cGUID.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcLoadingScreen;
class gcMap;
class gcRegion;

class gcMsgLoadMap : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(12)

    // The game's pending map request (map, loading screen, load id). Its
    // regions are those of the current map's two slots when the map is
    // ready (gcNetGame::IsMapReady), is the requested map and is not
    // running; else null.
    static gcMsgLoadMap Current();

    cGUIDT<gcMap> m_map;
    uint32_t m_nLoadId = 0;
    cGUIDT<gcLoadingScreen> m_loadingScreen;
    cGUIDT<gcRegion> m_regions[2];
};
