#pragma once
// One entity rides on another (type id 26, flag 0): the child's and the
// parent's handles, the parent's node (9 bits signed; -1 its root) and the
// activate flag. Sent through the parent's delivery rule.
#include "core/cHandle.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcEntity;

class gcMsgAttachEntity : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(26)

    gcMsgAttachEntity() = default;
    gcMsgAttachEntity(cHandleT<gcEntity> child, cHandleT<gcEntity> parent, int nNode, bool bFlag)
        : m_child(child), m_parent(parent), m_nNode(static_cast<int16_t>(nNode)), m_bFlag(bFlag)
    {
    }

    cHandleT<gcEntity> m_child;
    cHandleT<gcEntity> m_parent;
    // A node the parent's model lacks stands for the model's own frame.
    int16_t m_nNode = -1;
    bool m_bFlag = false;
};
