#pragma once
// Delivers a script message to an entity on every console (type id 24,
// flag 0). Payload: the entity's handle; the state-machine selector
// (2 bits); the message key (enumeration handle, entry sub-handle 32 bits
// compact); the script frame's four parameters (floats, compact) and two
// enumeration keys; the event parameters' stream form (gcEventParams). The
// host side passes it on, never back to its sender.
#include "core/cHandle.h"
#include "math/mOCS.h"
#include "net/nwMsg.h"
#include "script/gcEnumeration.h"
#include "script/gcEvent.h"

#include <cstdint>

class gcEntity;

class gcMsgEntitySendMessage : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(24)

    cHandleT<gcEntity> m_entity;
    // gcEntity::gcDesiredStateMachine: 0 the first machine, 1 the second, 2
    // both, 3 both in reverse order.
    uint32_t m_nSelector = 0;
    gcEnumerationKey m_messageKey;
    gcEventStackData m_stackData;
    gcEventParams m_params;
    // What the received event parameters' location and text point at.
    mOCS m_location = mOCS::Identity();
    char16_t m_sText[gcEventParams::s_nTextCapacity] = {};
};
