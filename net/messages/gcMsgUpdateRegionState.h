#pragma once
// An update of one streamed region's replicated state (type id 16, flag
// 0): the region's GUID, a forced bit and the replication groups of the
// region in whichever of the map's two slots holds it. A receiver whose
// slots do not hold that region in the world skips it.
#include "core/cGUID.h"
#include "net/nwMsg.h"

class gcRegion;

class gcMsgUpdateRegionState : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(16)

    bool m_bForced = false;
    cGUIDT<gcRegion> m_region;
};
