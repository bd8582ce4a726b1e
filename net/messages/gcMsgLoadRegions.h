#pragma once
// The network message by which the host side tells the clients which two
// regions to load (type id 27, flag 0). Payload: the two regions' GUIDs,
// then the flag bit their load takes as its several flag.
// A client whose map runs loads them in the background.
#include "core/cGUID.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcRegion;

class gcMsgLoadRegions : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(27)

    gcMsgLoadRegions() = default;
    // Copies the two region GUIDs and the flag.
    gcMsgLoadRegions(cGUIDT<gcRegion> const* pRegions, bool bFlag);
    // The two regions of set nSet of the current map's region-set group
    // nGroup; null GUIDs without a map or for indices outside the arrays.
    gcMsgLoadRegions(int nGroup, int nSet, bool bFlag);

    cGUIDT<gcRegion> m_regions[2];
    bool m_bFlag = false;
};
