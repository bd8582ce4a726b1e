// The game's map switching: finding a map in the map list, loading a map in
// place of the current one and destroying it.
#include "core/cManager.h"
#include "effects/eDynamicPointLight.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "world/e3WayLight.h"

// Gives the position of a map in the map list, or -1. A null GUID is turned away first, so an
// empty list entry can never count as a match.
int32_t gcGame::GetMapIndex(cGUIDT<gcMap> const& guid) const
{
    if (guid.IsNull())
        return -1;
    for (int i = 0; i < m_maps.GetSize(); ++i)
        if (m_maps[i] == guid)
            return i;
    return -1;
}

gcMap* gcGame::LoadMap(cGUIDT<gcMap> const& guid, bool bRegions)
{
    if (!bRegions)
        return LoadMap(guid, nullptr);
    // The local copy lives until the other overload returns, so the pointer handed to it stays
    // valid for the whole load.
    gcInitialRegions const initial = gcMap::TakeInitialRegions();
    return LoadMap(guid, &initial);
}

gcMap* gcGame::LoadMap(cGUIDT<gcMap> const& guid, gcInitialRegions const* pInitial)
{
    if (guid.IsNull())
        return nullptr;
    // A request for the map that is already current returns it untouched, before anything is torn
    // down; it does not reload the map.
    if (gcMap* pCurrent = gcMap::Get(); pCurrent && pCurrent->GetGUID() == guid)
        return pCurrent;

    gcConfig::gcMapRegionPreset const nPreset = gcMap::GetPreset(guid);
    DeleteMap();
    // The pools may be emptied only after DeleteMap, because the old map object itself lives in
    // m_mapPool.
    for (cMemPool* pPool : {&m_mapAudioPool, &m_mapVideoPool, &m_mapPool})
        pPool->GetAllocator()->FreePoolMemory();
    gcConfig const* pConfig = gcConfig::s_pInstance;
    m_mapPool.GetAllocator()->AllocPoolMemory(pConfig ? pConfig->m_nMapPoolSize[nPreset] : 0, nullptr);
    m_mapVideoPool.GetAllocator()->AllocPoolMemory(pConfig ? pConfig->m_nMapVideoPoolSize[nPreset] : 0, nullptr);
    m_mapAudioPool.GetAllocator()->AllocPoolMemory(pConfig ? pConfig->m_nMapAudioPoolSize[nPreset] : 0, nullptr);

    gcMap* pMap = cNewAligned<gcMap>(&m_mapPool, this, nPreset);
    if (!pMap)
        return nullptr;
    pMap->SetGUID(guid);
    // By now the old map is gone, so a failed load does not bring it back: the caller gets null.
    if (!pMap->Load(pInitial)) {
        delete pMap;
        return nullptr;
    }

    // The exact classes only: a light of a derived class is not the map's.
    cManager::SetLight(nullptr);
    // Both lights are cleared before the walk, so a map without one does not keep a previous
    // setting.
    cManager::Set3WayLight(nullptr);
    for (cObject* pObject = cManager::GetFirst(); pObject; pObject = cManager::GetNext(pObject)) {
        if (pObject->IsExactlyA(eDynamicPointLight::Type()))
            cManager::SetLight(pObject);
        else if (pObject->IsExactlyA(e3WayLight::Type()))
            cManager::Set3WayLight(pObject);
    }
    return pMap;
}

void gcGame::DeleteMap()
{
    if (gcMap* pMap = gcMap::Get())
        delete pMap;
}
