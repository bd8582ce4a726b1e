#pragma once
// What the entity-replication target and its seeds share: one entity
// template with every controller kind built so far (simple, stationary),
// a partial controller, two controllable dynamic-model sub-geometries on a
// rig's model, a replicated sound slot with its sound data, a rumble
// configuration, a variable set, a timer set and a relationship set; a
// loaded parent entity; and entities of the template in a world, made
// with the same GUIDs every time, so that the keys the seeds write name
// the target's entities.
#include "core/cMemPool.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eWorld.h"

#include <cstdint>
#include <vector>

class eSoundData;

// The input's first byte: bit 0 a saved game (else a network update), bit
// 1 a full-state network update, bit 2 the saved game's list of spawned
// entities (MemoryCardReplicateDynamic) around the entity's groups.
enum : uint8_t {
    kFuzzReplicationSaved = 0x1,
    kFuzzReplicationForced = 0x2,
    kFuzzReplicationDynamic = 0x4,
};

// A partial controller of the fuzz template (1008), and its template
// (1009).
class FuzzPartialController : public gcPartialEntityController {
    C_TYPE(FuzzPartialController)

public:
    explicit FuzzPartialController(cBase* pOwner) : gcPartialEntityController(pOwner) {}
};

class FuzzPartialTemplate : public gcPartialEntityControllerTemplate {
    C_TYPE(FuzzPartialTemplate)

public:
    explicit FuzzPartialTemplate(cBase* pOwner) : gcPartialEntityControllerTemplate(pOwner) {}
    void AssignCopy(cBase const*) override {}
    cType const* GetInstanceType() const override { return FuzzPartialController::Type(); }
};

class FuzzReplicationWorld {
public:
    // The entity id of the parent, and of the one the seeds write.
    static constexpr uint32_t s_nParent = 1;
    static constexpr uint32_t s_nEntity = 2;

    explicit FuzzReplicationWorld(cMemPool& pool);
    // Every entity destroyed (off the active list and the attach tree),
    // then deleted with the factory.
    ~FuzzReplicationWorld();
    FuzzReplicationWorld(FuzzReplicationWorld const&) = delete;
    FuzzReplicationWorld& operator=(FuzzReplicationWorld const&) = delete;

    // A loaded entity of the template with id nId, reset and in the world.
    gcEntity* Entity(uint32_t nId);

    gcEntityTemplate* m_pTemplate = nullptr;
    eSoundData* m_pSound = nullptr;
    gcEntity* m_pParent = nullptr;

private:
    cMemPool& m_pool;
    TestFactory* m_pFactory = nullptr;
    eWorld m_world;
};

// entity's groups written in nByte's mode (a network update without a
// connection's history, so that every group is written).
FuzzBytes FuzzReplicationCapture(gcEntity& entity, uint8_t nByte);
// The bytes read into entity in nByte's mode, by MemoryCardReplicateDynamic
// when nByte asks for it, else by the entity's Replicate; whether the stream
// stayed sound.
bool FuzzReplicationRestore(gcEntity& entity, FuzzBytes const& bytes, uint8_t nByte);
