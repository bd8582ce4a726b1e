/*
 * Copies the current map's replicated groups from the server to a client, guarded by the map's
 * GUID so that one map's state is not read into another.
 */
#include "net/messages/gcMsgUpdateMapState.h"

#include "net/messages/gcMsgReceive.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"

GC_MSG_REGISTER(gcMsgUpdateMapState, 0)

void gcMsgUpdateMapState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&,
                                nwConnectionHandle hConnection) const
{
    // The GUID is the message's own m_map, not taken from the current map here, and goes first so
    // the receiver can refuse before reading any group.
    m_map.Write(stream);
    stream.Write(m_bForced ? 1u : 0u, 1, false);
    if (gcMap* const pMap = gcMap::Get())
        gcMsgReceive::WriteUpdate(stream, hConnection, m_bForced, *pMap);
}

void gcMsgUpdateMapState::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServer(hConnection) || !gcMsgReceive::IsGateOpen()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_map.Read(stream);
    gcMap* const pMap = gcMap::Get();
    if (stream.m_bOverflow || !(pMap->GetGUID() == m_map)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_bForced = gcMsgReceive::ReadBit(stream);
    gcMsgReceive::ReadUpdate(stream, hConnection, m_bForced, *pMap);
}
