#include "net/messages/gcMsgLoadRegions.h"

#include "core/cOutStream.h"

nwMsgType const gcMsgLoadRegions::s_type{s_nTypeId, 0, "gcMsgLoadRegions"};

gcMsgLoadRegions::gcMsgLoadRegions(cGUIDT<gcRegion> const* pRegions, bool bFlag) : m_bFlag(bFlag)
{
    m_regions[0] = pRegions[0];
    m_regions[1] = pRegions[1];
}

void gcMsgLoadRegions::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_regions[0].Write(stream);
    m_regions[1].Write(stream);
    stream.Write(m_bFlag ? 1u : 0u, 1, false);
}
