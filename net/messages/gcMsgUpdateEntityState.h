#pragma once
// Entity state (type id 17, flag 1) and simulated entity state (type id 23,
// flag 1): a forced bit, the entity's object key, a dynamic bit, the
// template's handle for a dynamic entity, then the entity's replication
// groups (only those changed for the receiving connection, or all when
// forced). The receiver finds the entity by key, or creates a dynamic one
// of that template, and reads the groups into it.
//
// The simulated form is written and read alike; the host side relays what
// it receives to every other connection.
#include "core/cHandle.h"
#include "net/nwMsg.h"

class gcEntity;

class gcMsgUpdateEntityState : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(17)

    gcMsgUpdateEntityState() = default;
    gcMsgUpdateEntityState(cHandleT<gcEntity> entity, bool bForced) : m_entity(entity), m_bForced(bForced) {}

    // Written from this entity; the send is cancelled when it is gone or its
    // network client id is negative, and when no group goes out. On
    // receipt, the entity found or made (none when neither).
    cHandleT<gcEntity> m_entity;
    bool m_bForced = false;

protected:
    // Reads the payload and applies it (see the header comment).
    void ReadState(cInStream& stream, nwConnectionHandle hConnection);
};

class gcMsgUpdateEntityStateSimulated : public gcMsgUpdateEntityState {
public:
    static constexpr uint8_t s_nTypeId = 23;
    static nwMsgType const& Type();
    nwMsgType const& GetType() const override { return Type(); }
    void Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address,
              nwConnectionHandle hConnection) override;

    gcMsgUpdateEntityStateSimulated() : gcMsgUpdateEntityState(cHandleT<gcEntity>(), true) {}
    explicit gcMsgUpdateEntityStateSimulated(cHandleT<gcEntity> entity) : gcMsgUpdateEntityState(entity, true) {}
};
