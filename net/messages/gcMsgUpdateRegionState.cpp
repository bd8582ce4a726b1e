/*
 * Copies one streamed region's replicated groups from the server to a client. Both ends look the
 * region up by GUID among the current map's slots, so the slot it sits in need not be the same on
 * each.
 */
#include "net/messages/gcMsgUpdateRegionState.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgUpdateRegionState, 0)

namespace {

// The region with the GUID in one of the current map's slots, or null.
gcRegion* SlotRegion(cGUIDT<gcRegion> const& guid)
{
    gcMap const* const pMap = gcMap::Get();
    // The map is tested in the loop condition, so having no map ends in the null return below.
    for (int nSlot = 0; pMap && nSlot < gcMap::s_nNumRegionSlots; ++nSlot) {
        gcRegion* const pRegion = pMap->GetRegion(nSlot);
        // A null GUID matches nothing, even a region whose own GUID is null.
        if (pRegion && cGUIDT<gcRegion>(pRegion->GetGUID()) == guid && !guid.IsNull())
            return pRegion;
    }
    return nullptr;
}

} // namespace

void gcMsgUpdateRegionState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&,
                                   nwConnectionHandle hConnection) const
{
    m_region.Write(stream);
    stream.Write(m_bForced ? 1u : 0u, 1, false);
    gcRegion* const pRegion = SlotRegion(m_region);
    if (!pRegion) {
        stream.m_bSend = false;
        return;
    }
    gcMsgReceive::WriteUpdate(stream, hConnection, m_bForced, *pRegion);
}

void gcMsgUpdateRegionState::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServer(hConnection) || !gcMsgReceive::IsGateOpen()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_region.Read(stream);
    gcRegion* const pRegion = SlotRegion(m_region);
    // The world test is made on receipt only: Write sends for a region that merely sits in a slot.
    if (stream.m_bOverflow || !pRegion || !pRegion->IsInWorld()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_bForced = gcMsgReceive::ReadBit(stream);
    gcMsgReceive::ReadUpdate(stream, hConnection, m_bForced, *pRegion);
}
