/*
 * Carries two region GUIDs and a flag from the server to its clients, which start a background
 * load of them if their map is running.
 */
#include "net/messages/gcMsgLoadRegions.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcMap.h"
#include "game/gcRegionSet.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgLoadRegions, 0)

gcMsgLoadRegions::gcMsgLoadRegions(cGUIDT<gcRegion> const* pRegions, bool bFlag) : m_bFlag(bFlag)
{
    // The caller's array must hold two GUIDs; a null pointer is not tested for.
    m_regions[0] = pRegions[0];
    m_regions[1] = pRegions[1];
}

gcMsgLoadRegions::gcMsgLoadRegions(int nGroup, int nSet, bool bFlag) : m_bFlag(bFlag)
{
    gcMap const* const pMap = gcMap::Get();
    // Without a map or a matching set, both GUIDs keep their default null value and the message
    // can still be sent.
    if (gcRegionSet const* const pSet = pMap ? pMap->GetRegionSet(nGroup, nSet) : nullptr) {
        m_regions[0] = pSet->m_regions[0];
        m_regions[1] = pSet->m_regions[1];
    }
}

void gcMsgLoadRegions::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_regions[0].Write(stream);
    m_regions[1].Write(stream);
    stream.Write(m_bFlag ? 1u : 0u, 1, false);
}

void gcMsgLoadRegions::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_regions[0].Read(stream);
    m_regions[1].Read(stream);
    unsigned int nFlag = 0;
    stream.Read(nFlag, 1, false);
    m_bFlag = nFlag != 0;
    gcMap* const pMap = gcMap::Get();
    // A client whose map is not running drops the order here; nothing is stored for later.
    if (stream.m_bOverflow || !pMap || !(pMap->GetState() & gcMap::STATE_RUNNING))
        return;
    pMap->LoadRegionsBackground(m_regions, nullptr, nullptr, m_bFlag, false);
}
