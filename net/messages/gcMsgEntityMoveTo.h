#pragma once
// Moves an entity on the console that controls it (type id 25, flag 0):
// the entity's handle and the kind (2 bits). Kind 0 snaps to a frame:
// position x, y, z as fixed 14.11 (not compact) and heading, pitch, roll
// in degrees as fixed 9.2 (compact). Kind 1 glides to a target entity: its
// handle, the node (10 bits signed), the duration and the position-only
// flag. The host side passes it on, never back to its sender.
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mOCS.h"
#include "net/nwMsg.h"

#include <cstdint>

class gcEntity;

class gcMsgEntityMoveTo : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(25)

    static constexpr uint32_t s_nKindSnap = 0;
    static constexpr uint32_t s_nKindLerp = 1;

    uint32_t m_nKind = s_nKindSnap;
    cHandleT<gcEntity> m_entity;
    mOCS m_frame = mOCS::Identity();
    cHandleT<gcEntity> m_target;
    // Used as 16 bits; a node the target's model lacks stands for its own
    // frame.
    int32_t m_nNode = -1;
    cTimeValue m_duration = 0;
    bool m_bFlag = false;
};
