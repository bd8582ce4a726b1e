#pragma once
// The server hands an entity's control to a network client (type id 20,
// flag 0): the entity's handle and its network client id (8 bits signed,
// taken from the entity when written). The receiver records the owner
// without sending a state message.
#include "core/cHandle.h"
#include "net/nwMsg.h"

class gcEntity;

class gcMsgAssignEntityControl : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(20)

    gcMsgAssignEntityControl() = default;
    explicit gcMsgAssignEntityControl(cHandleT<gcEntity> entity) : m_entity(entity) {}

    // The send is cancelled when it is gone.
    cHandleT<gcEntity> m_entity;
};
