#pragma once
// The network message by which the host side tells the clients which map to
// load next (type id 12): the map, the load id, the loading screen and the
// map's two regions.
//
// Only the fields and the message for the game's pending map request are
// here; the stream form and its handling on receipt come with the network
// messages. Sending goes through gcMsgSendHook.
#include "core/cGUID.h"
#include "net/gcMsgSendHook.h"

#include <cstdint>

class gcLoadingScreen;
class gcMap;
class gcRegion;

struct gcMsgLoadMap : gcMsgSendHook<gcMsgLoadMap> {
    static constexpr uint8_t s_nTypeId = 12;

    cGUIDT<gcMap> m_map;
    uint32_t m_nLoadId = 0;
    cGUIDT<gcLoadingScreen> m_loadingScreen;
    cGUIDT<gcRegion> m_regions[2];

    // The game's pending map request (map, loading screen, load id). Its
    // regions are those of the current map's two slots when the map is
    // ready (gcNetGame::IsMapReady), is the requested map and is not
    // running; else null.
    static gcMsgLoadMap Current();
};
