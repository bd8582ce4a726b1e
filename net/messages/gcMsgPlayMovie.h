#pragma once
// The host side plays a movie on every console (type id 5, flag 0): the
// movie's name, the skippable flag, an external cinematic's handle (its
// embedded cinematic runs as the movie's timeline), the initiator's handle
// and the start time (float, compact; it matters only with a cinematic).
// The movie plays inside the receiver's Read, which runs its own frame loop
// until the movie ends.
//
// The name becomes a path on the disc ("Movies/<name>.thp"): only a plain
// name is played, one without path separators or "..".
#include "core/cHandle.h"
#include "core/cName.h"
#include "net/nwMsg.h"

class gcMsgPlayMovie : public nwMsg {
public:
    NW_MSG_REGISTERED_MEMBERS(5)

    // Whether a peer's movie name may be played: not empty, no '/', '\\',
    // ':' or "..".
    static bool IsPlainName(char const* pName);

    cName m_name;
    bool m_bFlag = false;
    // A gcExternalCinematic.
    cHandle m_cinematic;
    cHandle m_initiator;
    float m_fStartTime = 0.0f;
};
