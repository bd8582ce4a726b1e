#pragma once
// The network message by which the server asks every client for its loaded
// state at the start of a map (type id 31, flag 0). It carries nothing.
//
// Only the sending side is here: no creation function is registered for
// the type, so no received message of it is built and read.
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgRequestLoadedState : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 31;
    static nwMsgType const s_type;

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) const override {}
    // Receiving is not built (see above): nothing is read.
    void Read(cInStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) override {}
};
