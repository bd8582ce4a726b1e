#pragma once
// The server tells a joining client which player it got (type id 11): the
// client's controller, the player number, the player's entity and name.
// The client binds the entity and assigns the controller, which fires the
// assignment events there.
#include "core/cHandle.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcEntity;

class gcMsgAssignPlayerId : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(11)

    int32_t m_nControllerId = -1;
    int32_t m_nPlayer = -1;
    cHandleT<gcEntity> m_entity;
    char m_sName[20] = {};
};
