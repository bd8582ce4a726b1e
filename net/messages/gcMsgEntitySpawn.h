#pragma once
// The server tells a joining client about one of its dynamic entities
// (type id 6, flag 1): the entity's template handle and its object key.
// The client creates the entity when it has none with that key.
#include "core/cHandle.h"
#include "net/nwMsg.h"

class gcEntity;

class gcMsgEntitySpawn : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(6)

    gcMsgEntitySpawn() = default;
    explicit gcMsgEntitySpawn(cHandleT<gcEntity> entity) : m_entity(entity) {}

    // Written from this entity (the send is cancelled when it is gone); on
    // receipt, the entity found or made (none when neither).
    cHandleT<gcEntity> m_entity;
};
