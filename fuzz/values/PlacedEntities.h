#pragma once
// The fixed world the values target evaluates its values in, so that
// selectors, kinds, entry indexes and temporary indexes outside their
// tables meet live data: the entity-reference world
// (fuzz/entity_refs/EntityRefsWorld.h: three entities of a template, a
// relationship set, bound players, a running frame) with a loaded map, the
// entities placed above an active navigation-mesh strip, the first one
// moving (a controller state of its own, allowed a navigation position), a
// world point in the frame's second temporary object and an event location.
// Made for one input and taken down after it: the map, the mesh and the
// active meshes as they were.
#include "fuzz/entity_refs/EntityRefsWorld.h"

#include "core/cManager.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "game/gcMap.h"
#include "math/mOCS.h"
#include "script/values/gcValue.h"
#include "tests/world/eNavMeshTestMeshes.h"
#include "world/eNavMesh.h"
#include "world/ePoint.h"

class PlacedEntities {
public:
    explicit PlacedEntities(cMemPool& pool) : m_world(pool)
    {
        m_pMap = static_cast<gcMap*>(gcMap::New(&MapPool(), nullptr));
        FuzzCheck(m_pMap != nullptr, "the map cannot be made");
        mVec3 const positions[EntityRefsWorld::s_nEntities] = {
            {1.0f, 0.5f, 0.5f}, {5.0f, 1.5f, 2.0f}, {3.0f, 0.5f, 0.0f}};
        for (int i = 0; i < EntityRefsWorld::s_nEntities; ++i) {
            mOCS frame = mOCS::Identity();
            frame.SetHPR(30.0f * static_cast<float>(i), 0.0f, 0.0f);
            frame.position = positions[i];
            m_world.m_pEntities[i]->GetModel().PlaceAt(frame);
        }
        gcEntity& mover = *m_world.m_pEntities[0];
        // The entity deletes it.
        mover.m_pCommonState = new (cMemPool::GetPoolFromPtr(&mover)) gcEntityControllerCommonState;
        FuzzCheck(mover.m_pCommonState != nullptr, "a controller state cannot be made");
        mover.m_pCommonState->m_velocity.Set(1.0f, 2.0f, 0.0f);
        mover.m_pCommonState->m_nFlags = gcEntityControllerCommonState::FLAG_NAV_CONSTRAINED;

        m_pPoint = new (&pool) ePoint(nullptr);
        FuzzCheck(m_pPoint != nullptr, "a point cannot be made");
        m_pPoint->m_frame = mOCS::Identity();
        m_pPoint->m_frame.position.Set(6.0f, 1.5f, 1.0f);
        m_world.m_data.m_pTempObjects[1] = m_pPoint;
        m_location = mOCS::Identity();
        m_location.position.Set(2.0f, 1.5f, 3.0f);
        m_world.m_params.m_pLocation = &m_location;

        m_pMesh = new (&pool) eNavMesh(nullptr);
        FuzzCheck(m_pMesh != nullptr, "a mesh cannot be made");
        cManager::Add(m_pMesh);
        MakeStrip(*m_pMesh, 4, 2.0f, 0.0f, {0.0f, 0.0f, 0.0f});
        m_pMesh->Activate(true);
    }
    ~PlacedEntities()
    {
        m_world.m_data.m_pTempObjects[1] = nullptr;
        m_world.m_params.m_pLocation = nullptr;
        cManager::Remove(m_pMesh);
        delete m_pMesh;
        for (eNavMesh*& pSlot : eNavMesh::s_pActiveNavMeshes)
            pSlot = nullptr;
        eNavMesh::s_nActiveNavMeshes = 0;
        delete m_pPoint;
        delete m_pMap;
    }
    PlacedEntities(PlacedEntities const&) = delete;
    PlacedEntities& operator=(PlacedEntities const&) = delete;

    // The value evaluated inside the world's running frame.
    float Evaluate(gcValue const& value)
    {
        gcEvent::gcScope const scope(nullptr, &m_world.m_params, &m_world.m_data);
        return value.Evaluate();
    }

private:
    static cMemPool& MapPool()
    {
        static cDynamicMemPool s_pool("Fuzz values map", 2u << 20, 0);
        return s_pool;
    }

    EntityRefsWorld m_world;
    gcMap* m_pMap = nullptr;
    ePoint* m_pPoint = nullptr;
    eNavMesh* m_pMesh = nullptr;
    mOCS m_location;
};
