#pragma once
// The network message that tells the clients which two regions to load,
// with the flag their load takes as its several flag.
//
// Declared so far as far as its senders need it: the message class with its
// stream form and its handling on receipt come with the network messages.
// No game socket exists, so sending to all connections hands the message to
// s_pSend, which a transport (or a test) installs; null sends nothing.
#include "core/cGUID.h"

#include <cstdint>

class gcRegion;

struct gcMsgLoadRegions {
    // The message's type number.
    static constexpr int s_nType = 27;

    // Copies the two region GUIDs and the flag.
    gcMsgLoadRegions(cGUIDT<gcRegion> const* pRegions, bool bFlag);

    cGUIDT<gcRegion> m_regions[2];
    bool m_bFlag = false;

    // Sends the message to every connection with the send method and flags.
    static void SendToAll(gcMsgLoadRegions const& message, int nSendMethod, uint32_t nFlags);
    static void (*s_pSend)(gcMsgLoadRegions const& message, int nSendMethod, uint32_t nFlags);
};
