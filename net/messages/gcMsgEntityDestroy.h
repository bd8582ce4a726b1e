#pragma once
// A peer tells the others that an entity is gone (type id 22, flag 0):
// the entity's object key. The host side relays it to its other
// connections, except for a player's entity, which no peer's word removes.
#include "core/cObjectKey.h"
#include "net/nwMsg.h"

class gcMsgEntityDestroy : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(22)

    gcMsgEntityDestroy() = default;
    explicit gcMsgEntityDestroy(cObjectKey const& key) : m_key(key) {}

    cObjectKey m_key;
};
