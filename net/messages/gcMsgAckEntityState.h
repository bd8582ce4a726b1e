#pragma once
// An acknowledgement of entity state (type id 7, flag 1): the entity's
// object key, which byte of each group's CRC goes (a random bit), a
// dynamic bit, the template's handle for a dynamic entity, then one CRC
// byte per group of the writer's copy. The receiver resends in full every
// group whose byte disagrees; a peer that names an entity the receiver no
// longer has is told to destroy it.
#include "core/cHandle.h"
#include "net/nwMsg.h"

class gcEntity;

class gcMsgAckEntityState : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(7)

    gcMsgAckEntityState() = default;
    explicit gcMsgAckEntityState(cHandleT<gcEntity> entity) : m_entity(entity) {}

    // Written from this entity (the send is cancelled when it is gone); on
    // receipt, the entity acknowledged.
    cHandleT<gcEntity> m_entity;
};
