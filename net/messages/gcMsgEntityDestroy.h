#pragma once
// The network message by which a peer tells the others that a dynamic
// entity it controls was destroyed (type id 22, flag 0). Payload: the
// entity's key (cObjectKey stream form).
//
// Only the sending side is here: no creation function is registered for
// the type, so no received message of it is built and read.
#include "core/cObjectKey.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcMsgEntityDestroy : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 22;
    static nwMsgType const s_type;

    explicit gcMsgEntityDestroy(cObjectKey const& key) : m_key(key) {}

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const override;
    // Receiving is not built (see above): nothing is read.
    void Read(cInStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) override {}

    cObjectKey m_key;
};
