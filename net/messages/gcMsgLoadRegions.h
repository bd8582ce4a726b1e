#pragma once
// The network message by which the host side tells the clients which two
// regions to load (type id 27, flag 0). Payload: the two regions' GUIDs,
// then the flag bit their load takes as its several flag.
//
// Only the sending side is here: no creation function is registered for
// the type, so no received message of it is built and read.
#include "core/cGUID.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcRegion;

class gcMsgLoadRegions : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 27;
    static nwMsgType const s_type;

    // Copies the two region GUIDs and the flag.
    gcMsgLoadRegions(cGUIDT<gcRegion> const* pRegions, bool bFlag);

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
               nwConnectionHandle hConnection) const override;
    // Receiving is not built (see above): nothing is read.
    void Read(cInStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) override {}

    cGUIDT<gcRegion> m_regions[2];
    bool m_bFlag = false;
};
