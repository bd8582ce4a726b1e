/*
 * Announces a cinematic to clients and then starts it there, in two phases told apart by the first
 * bit. Phase 0 only runs the entities' starting hook. Phase 1 runs the started hook, reads the
 * details and hands a streamed or an ordinary cinematic to the map.
 */
#include "net/messages/gcMsgPlayCinematic.h"

#include "camera/gcCinematic.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgPlayCinematic, 0)

void gcMsgPlayCinematic::Write(cOutStream& stream, nwSocketHandle, nwAddress const&,
                               nwConnectionHandle hConnection) const
{
    stream.Write(m_nPhase, 1, false);
    // Phase 0 is this single bit, and Read likewise stops after it.
    if (m_nPhase != 1)
        return;
    m_streamedCinematic.Write(stream);
    m_cinematic.Write(stream);
    m_initiator.Write(stream);
    stream.Write(m_bFullscreen ? 1u : 0u, 1, false);
    stream.Write(m_bStreamed ? 1u : 0u, 1, false);
    stream.Write(m_fParameter, true);
    // Written for one connection (a message to all is written with none).
    if (m_bFullscreen)
        gcMsgReceive::ClearReadyBits(hConnection);
}

void gcMsgPlayCinematic::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    stream.Read(m_nPhase, 1, false);
    if (stream.m_bOverflow)
        return;
    if (m_nPhase == 0) {
        gcEntity::OnFullscreenCinematicStarting();
        return;
    }
    // The hooks and the mask run whether or not a map can start it.
    gcEntity::OnFullscreenCinematicStarted();
    m_streamedCinematic.Read(stream);
    m_cinematic.Read(stream);
    m_initiator.Read(stream);
    m_bFullscreen = gcMsgReceive::ReadBit(stream);
    m_bStreamed = gcMsgReceive::ReadBit(stream);
    stream.Read(m_fParameter, true);
    if (stream.m_bOverflow)
        return;
    // Sender and receiver each clear the bits for their own end of the connection; a later
    // gcMsgLoadedState sets them again.
    if (m_bFullscreen)
        gcMsgReceive::ClearReadyBits(hConnection);
    // The plain gate is used here, so a full-screen cinematic in progress does not block this
    // message.
    if (!gcMsgReceive::IsGateOpen())
        return;
    gcMap* const pMap = gcMap::Get();
    if (m_bStreamed)
        pMap->QueueStreamedCinematic(m_streamedCinematic);
    else
        pMap->PlayCinematic(dcast<gcCinematic*>(m_cinematic.Get()), m_initiator, m_fParameter, false);
}
