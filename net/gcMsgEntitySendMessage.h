#pragma once
// The network message by which the send-message action hands a script
// message for an entity to the peers (type id 24, flag 0). Payload, in
// order: the entity's handle; the state-machine selector (2 bits); the
// message key (enumeration handle, entry sub-handle u32); the frame's four
// parameters (floats); the frame's two enumeration keys (as the message
// key); the event parameters' stream form (gcEventParams::Write).
//
// Only the sending side is here: no creation function is registered for
// the type, so no received message of it is built and read.
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "net/nwMsg.h"
#include "script/gcEvent.h"

#include <cstdint>

class gcMsgEntitySendMessage : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 24;
    static inline nwMsgType const s_type{s_nTypeId, 0, "gcMsgEntitySendMessage"};

    gcMsgEntitySendMessage(gcEntity const* pEntity, gcEnumerationKey const& key,
                           gcEntity::gcDesiredStateMachine nMachine, gcEventStackData const& stackData,
                           gcEventParams const& params)
        : m_entity(pEntity), m_key(key), m_nMachine(nMachine), m_stackData(stackData), m_params(params)
    {
    }

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const override
    {
        m_entity.Write(stream);
        stream.Write(static_cast<unsigned int>(m_nMachine), 2, false);
        WriteKey(stream, m_key);
        for (float const fParam : m_stackData.m_fParams)
            stream.Write(fParam, false);
        for (gcEnumerationKey const& param : m_stackData.m_enumParams)
            WriteKey(stream, param);
        m_params.Write(stream);
    }
    // Receiving is not built (see above): nothing is read.
    void Read(cInStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) override {}

    cHandleT<gcEntity> m_entity;
    gcEnumerationKey m_key;
    gcEntity::gcDesiredStateMachine m_nMachine;
    gcEventStackData m_stackData;
    gcEventParams m_params;

private:
    static void WriteKey(cOutStream& stream, gcEnumerationKey const& key)
    {
        key.m_handle.Write(stream);
        stream.Write(key.m_subHandle.m_nSubHandle, 32, false);
    }
};
