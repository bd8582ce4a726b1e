// Dynamic instances: entities spawned from a template while the game runs,
// each built in one block of the game's "Dynamic Instances" pool and freed
// with that block.
#include "camera/gcStreamedCinematic.h"
#include "core/cManager.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cRand.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"

gcEntity* gcEntityTemplate::CreateDynamicInstance(cGUID const& guid, int nControllerIndex, int nNetClientId)
{
    if (gcEntity::s_nActiveEntities >= gcEntity::s_nMaxActiveEntities || !gcGame::s_pGame)
        return nullptr;
    cMemPool* const pPool = &gcGame::s_pGame->m_dynamicInstancesPool;
    gcEntity* pEntity = nullptr;
    void* pUnused = nullptr;
    {
        // The entity and every part its reset builds are carved from the
        // block. A size the pool cannot reserve (0, or one near 2^32) or a
        // block too small gives ordinary chunks of the same pool: the spawn
        // goes on, freed piece by piece instead of in one step.
        cMemBlockAllocation block(pPool, m_nInstanceSize, false);
        pEntity = new (pPool) gcEntity(this);
        if (!pEntity) {
            pUnused = block.GetSize() == 0 ? block.GetMemory() : nullptr;
        } else {
            cGUID id = guid;
            if (id.IsNull()) {
                // Peers draw the same GUIDs from the shared source; a
                // local-only instance is never announced and takes the
                // console's own.
                uint32_t (*const pDraw)() = m_nReplicationMode == REPLICATION_LOCAL_ONLY ? cIRand : cRand;
                id.m_nFirst = pDraw();
                id.m_nSecond = pDraw();
            }
            pEntity->SetGUID(id);
            pEntity->m_template = cHandleT<gcEntityTemplate>(this);
            if (nControllerIndex >= 0)
                pEntity->m_nInitialController = static_cast<int8_t>(nControllerIndex);
            pEntity->Reset(pPool, true);
            pEntity->GenerateName(GetName());
            pEntity->m_nFlags |= gcEntity::FLAG_DYNAMIC;
            pEntity->m_nNetClientId =
                static_cast<int8_t>(nNetClientId < 0 ? gcNetGame::s_nServerClientId : nNetClientId);
            if (gcStreamedCinematic::IsFullscreenInProgress())
                pEntity->m_nFlags |= gcEntity::FLAG_CINEMATIC_SPAWN;
            pEntity->SetLoadResult(true);
            pEntity->SetBlockSize(m_nInstanceSize);
        }
    }
    if (pUnused) {
        // A reservation nothing was carved from goes back whole.
        cMemBlockAllocation release(pUnused, false);
    }
    if (!pEntity)
        return nullptr;
    if (!cManager::Add(pEntity)) {
        FreeDynamicInstance(pEntity);
        return nullptr;
    }
    gcMap* const pMap = gcMap::Get();
    pEntity->AddToWorld(pMap ? pMap->GetWorld() : nullptr);
    return pEntity;
}

void gcEntityTemplate::FreeDynamicInstance(gcEntity* pEntity)
{
    if (!pEntity)
        return;
    // Frees inside the entity's block are not given back one by one: the
    // scope releases the whole block when it ends.
    cMemBlockAllocation scope(pEntity, cMemPool::GetPoolFromPtr(pEntity));
    delete pEntity;
}
