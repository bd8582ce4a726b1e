#pragma once
// The server's update of the current map's replicated state for a joining
// client (type id 15): the map's GUID, a forced bit and the map's
// replication groups; a receiver on another map skips it.
#include "core/cGUID.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcMap;

class gcMsgUpdateMapState : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(15)

    bool m_bForced = false;
    cGUIDT<gcMap> m_map;
};
