/*
 * Gives the message receivers their shared tests and helpers. A Read asks the gate and sender
 * tests first and calls Skip when one fails; only then does it look up, create or judge entities.
 * The sender tests rest on the connection handle, whose low byte is the slot from which client ids
 * are derived. Host side and client take different branches in many of them, because a client
 * accepts its server's word while the host side checks each client.
 */
#include "net/messages/gcMsgReceive.h"

#include "camera/gcStreamedCinematic.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"
#include "net/nwSocket.h"

bool gcMsgReceive::IsGateOpen() { return gcNetGame::IsMapReady(); }

bool gcMsgReceive::IsGateOpenOutsideCinematics()
{
    return IsGateOpen() && !gcStreamedCinematic::IsFullscreenInProgress();
}

bool gcMsgReceive::IsMapRunning()
{
    // The gate comes first because it guarantees a current map; only then may the map's state be
    // read.
    return IsGateOpenOutsideCinematics() && (gcMap::Get()->GetState() & gcMap::STATE_RUNNING);
}

bool gcMsgReceive::FromPeer(nwConnectionHandle hConnection) { return nwSocket::GetConnection(hConnection) != nullptr; }

bool gcMsgReceive::FromServer(nwConnectionHandle hConnection)
{
    return !gcNetGame::IsHostSide() && hConnection == gcNetGame::s_hClientConnection && FromPeer(hConnection);
}

bool gcMsgReceive::FromClient(nwConnectionHandle hConnection)
{
    return gcNetGame::IsHostSide() && FromPeer(hConnection);
}

bool gcMsgReceive::FromServerOrClient(nwConnectionHandle hConnection)
{
    return FromServer(hConnection) || FromClient(hConnection);
}

bool gcMsgReceive::IsOwnedBySender(gcEntity const& entity, nwConnectionHandle hConnection)
{
    // Id 0 stands for the server, so client ids start at 1: a handle with low byte 3 owns entities
    // with id 4.
    return !gcNetGame::IsHostSide() || entity.GetNetClientId() == Slot(hConnection) + 1;
}

bool gcMsgReceive::MayBeMovedBySender(gcEntity const& entity, nwConnectionHandle hConnection)
{
    // A negative player index means the entity is no player's, and then a client may move it.
    return !gcNetGame::IsHostSide() || entity.GetPlayerIndex() < 0 || IsOwnedBySender(entity, hConnection);
}

bool gcMsgReceive::ReadBit(cInStream& stream)
{
    unsigned int nBit = 0;
    stream.Read(nBit, 1, false);
    return nBit != 0;
}

// The size is in bytes and the position in bits: a 20-byte payload ends at bit 160.
void gcMsgReceive::Skip(cInStream& stream) { stream.m_nBitPos = stream.m_nSize * 8; }

void gcMsgReceive::ClearReadyBits(nwConnectionHandle hConnection)
{
    if (nwConnection* const pConnection = nwSocket::GetConnection(hConnection))
        pConnection->m_nSendMask &= ~0xFFFFu;
}

gcEntity* gcMsgReceive::FindEntity(cObjectKey const& key) { return dcast<gcEntity*>(cManager::Find(key)); }

int gcMsgReceive::CreatorClientId(nwConnectionHandle hConnection)
{
    return (gcNetGame::s_nFlags & gcNetGame::s_nClient) ? 0 : Slot(hConnection) + 1;
}

gcEntity* gcMsgReceive::CreateDynamic(cHandle const& templateHandle, cObjectKey const& key,
                                      nwConnectionHandle hConnection)
{
    // The lookup comes before the limit, so a peer at its limit can still name an entity that
    // exists.
    if (gcEntity* const pFound = FindEntity(key))
        return pFound;
    bool const bHost = gcNetGame::IsHostSide();
    if (bHost && gcEntity::CountMadeFor(hConnection) >= gcEntity::s_nMaxEntitiesPerPeer)
        return nullptr;
    gcEntity* const pEntity = gcEntity::FindOrCreateDynamic(templateHandle, key, CreatorClientId(hConnection));
    // Recording the connection makes the entity count towards that peer's limit in later calls.
    if (pEntity && bHost)
        pEntity->m_hMadeFor = hConnection;
    return pEntity;
}

// In a ring even the last entity has a successor, so a null link means it is not in the ring.
bool gcMsgReceive::IsInWorld(gcEntity const& entity) { return entity.m_pNextEntity != nullptr; }

void gcMsgReceive::WriteTemplate(cOutStream& stream, gcEntity const& entity)
{
    bool const bDynamic = entity.IsDynamic();
    stream.Write(bDynamic ? 1u : 0u, 1, false);
    if (bDynamic)
        entity.GetTemplate().Write(stream);
}

cHandle gcMsgReceive::ReadTemplate(cInStream& stream, bool* pbDynamic)
{
    unsigned int nDynamic = 0;
    stream.Read(nDynamic, 1, false);
    *pbDynamic = nDynamic != 0;
    cHandle templateHandle;
    if (nDynamic)
        templateHandle.Read(stream);
    return templateHandle;
}

bool gcMsgReceive::IsOfTemplate(gcEntity const& entity, cHandle const& templateHandle)
{
    // Compares the objects that the two handles resolve to, not the handles themselves.
    return entity.GetTemplate().cHandle::Get() == templateHandle.Get();
}
