#pragma once
// Plays or stops a two-dimensional sound on the other consoles (type id
// 46, flag 0): the sound data's handle and the stop bit. A sound the
// receiver does not have is ignored.
#include "core/cHandle.h"
#include "net/nwMsg.h"

class eSoundData;

class gcMsgPlaySound : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(46)

    cHandleT<eSoundData> m_sound;
    bool m_bStop = false;
};
