// Seeds of the entity-replication target, written by the entity's own
// replication in the target's world: an active entity with a current
// controller, changed variables, a timer, a relationship, an originator, a
// playing voice and a rumble listener, in a network update (plain and full
// state) and a saved game; the same attached to the parent; the same being
// destroyed with a fade; and a saved game's list of spawned entities
// holding it.
#include "fuzz/entity_replication/ReplicationFuzz.h"

#include "entity/gcEntitySoundConfig.h"
#include "platform/eSound.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz entity replication seeds", 8u << 20, 0);
    FuzzReplicationWorld world(pool);
    gcEntity* const pEntity = world.Entity(FuzzReplicationWorld::s_nEntity);
    pEntity->SetPrimaryController(0, true);
    pEntity->Activate(true);
    pEntity->m_variables[0][0] = 2.5f;
    pEntity->m_variables[0][2] = 70000.0f;
    pEntity->m_timers[0][2] = 300;
    pEntity->m_relationshipOverrides[0][1] = cHandle(world.m_pParent);
    pEntity->SetOriginator(world.m_pParent);
    eSound& sound = *pEntity->m_sounds[0];
    sound.m_soundData = cHandleT<eSoundData>(world.m_pSound);
    sound.m_playTime = 200;
    sound.m_fPitch = 1.0f;
    sound.SetSoundFlagsOnOff(eSound::FLAG_ON, 0);
    world.m_pTemplate->m_rumbleConfigs[0]->m_listener = cHandleT<gcEntity>(world.m_pParent);

    struct Mode {
        char const* pName;
        uint8_t nByte;
    };
    Mode const modes[] = {
        {"net_update", 0},
        {"net_full", kFuzzReplicationForced},
        {"saved_game", kFuzzReplicationSaved},
    };
    auto const all = [&](char const* pSuffix) {
        for (Mode const& mode : modes)
            seeds.Add(std::string(mode.pName) + pSuffix,
                      FuzzPrefixed(mode.nByte, FuzzReplicationCapture(*pEntity, mode.nByte)));
    };
    all("");
    pEntity->m_nFlags |= gcEntity::FLAG_DYNAMIC;
    seeds.Add("spawned_list",
              FuzzPrefixed(kFuzzReplicationDynamic, FuzzReplicationCapture(*pEntity, kFuzzReplicationDynamic)));
    pEntity->m_nFlags &= ~gcEntity::FLAG_DYNAMIC;
    pEntity->AttachToParent(world.m_pParent, -1, true);
    all("_attached");
    pEntity->Destroy(120);
    all("_destroyed");
    world.m_pTemplate->m_rumbleConfigs[0]->m_listener = cHandleT<gcEntity>();
}
