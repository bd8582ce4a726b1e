/*
 * Copies two region GUIDs and a flag into a message and passes it to a replaceable hook.
 */
#include "net/gcMsgLoadRegions.h"

void (*gcMsgLoadRegions::s_pSend)(gcMsgLoadRegions const&, int, uint32_t) = nullptr;

gcMsgLoadRegions::gcMsgLoadRegions(cGUIDT<gcRegion> const* pRegions, bool bFlag) : m_bFlag(bFlag)
{
    // pRegions must point to at least two GUIDs.
    m_regions[0] = pRegions[0];
    m_regions[1] = pRegions[1];
}

void gcMsgLoadRegions::SendToAll(gcMsgLoadRegions const& message, int nSendMethod, uint32_t nFlags)
{
    if (s_pSend)
        s_pSend(message, nSendMethod, nFlags);
}
