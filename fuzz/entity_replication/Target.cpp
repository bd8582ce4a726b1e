// Entity replication from outside bytes: a network update or a saved game
// read by gcEntity::Replicate, or a saved game's list of spawned entities
// read by gcEntity::MemoryCardReplicateDynamic, into an entity of a fixed
// template (ReplicationFuzz.h) beside a parent entity.
//
// Input: the mode byte (ReplicationFuzz.h), then the stream. Checks: the
// reads stay inside the bytes; every handle the entity keeps of what it
// read resolves to its class or to nothing (the path follower and the
// navigation positions keep typed handles of their own), and the attach
// tree has no loop; the entity then takes a
// frame of the entity update; what it holds, written in the same mode and
// read into a second entity, written again and read into a third, writes
// the same bytes both times. Everything is deleted: the active list and
// the ring as they were, the pool as it was.
#include "fuzz/entity_replication/ReplicationFuzz.h"

#include "entity/gcEntitySoundConfig.h"
#include "models/eSkin.h"
#include "platform/eSound.h"
#include "platform/eSoundData.h"

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz entity replication", 8u << 20, 0);
    return s_pool;
}

template <class T>
void CheckTyped(cHandle const& handle, char const* pWhat)
{
    cObject* const pObject = handle.Get();
    FuzzCheck(!pObject || dcast<T*>(pObject), pWhat);
}

void CheckHandles(gcEntity const& entity)
{
    CheckTyped<gcEntity>(entity.m_originator, "the originator is not an entity");
    int nDepth = 0;
    for (gcEntity const* p = &entity; p; p = p->GetParent())
        FuzzCheck(++nDepth <= gcEntity::s_nMaxChildren, "the attach tree loops");
    CheckTyped<eSkin>(entity.GetModel().m_skin, "the skin is not a skin");
    for (int i = 0; i < entity.m_sounds.GetSize(); ++i)
        if (eSound const* const pSound = entity.m_sounds[i])
            CheckTyped<eSoundData>(pSound->m_soundData, "a voice's data is not sound data");
    gcEntityTemplate const* const pTemplate = entity.GetTemplate().Get();
    if (pTemplate && pTemplate->m_rumbleConfigs.GetSize() > 0 && pTemplate->m_rumbleConfigs[0])
        if (gcEntity const* const pListener = pTemplate->m_rumbleConfigs[0]->m_listener.Get())
            CheckTyped<gcEntity>(cHandle(pListener), "the rumble listener is not an entity");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    uint8_t const nByte = pData[0];
    FuzzBytes const stream(pData + 1, pData + nSize);
    int const nActive = gcEntity::s_nActiveEntities;
    gcEntity* const pFirst = gcEntity::s_pFirstEntity;
    {
        FuzzPoolCheck check(Pool());
        FuzzReplicationWorld world(Pool());
        gcEntity* const pEntity = world.Entity(FuzzReplicationWorld::s_nEntity);
        FuzzReplicationRestore(*pEntity, stream, nByte);
        CheckHandles(*pEntity);
        CheckHandles(*world.m_pParent);
        gcEntity::UpdateAll(20);
        CheckHandles(*pEntity);

        uint8_t const nCapture = nByte & static_cast<uint8_t>(~kFuzzReplicationDynamic);
        FuzzBytes const first = FuzzReplicationCapture(*pEntity, nCapture);
        gcEntity* const pSecond = world.Entity(3);
        FuzzReplicationRestore(*pSecond, first, nCapture);
        CheckHandles(*pSecond);
        FuzzBytes const second = FuzzReplicationCapture(*pSecond, nCapture);
        gcEntity* const pThird = world.Entity(4);
        FuzzReplicationRestore(*pThird, second, nCapture);
        FuzzCheck(FuzzReplicationCapture(*pThird, nCapture) == second,
                  "a capture restored and captured again writes other bytes");
    }
    FuzzCheck(gcEntity::s_nActiveEntities == nActive && gcEntity::s_pFirstEntity == pFirst,
              "a deleted entity stays listed");
    return 0;
}
