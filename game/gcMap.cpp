#include "game/gcMap.h"

#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cTypedGroup.h"
#include "effects/eDecalSystem.h"
#include "game/gcGame.h"
#include "game/gcRegion.h"
#include "world/eWeatherSystem.h"
#include "world/eWorld.h"

std::atomic<gcMap*> gcMap::s_pMap{nullptr};
cGUIDT<gcRegion> gcMap::s_initialRegionsToLoad[s_nNumRegionSlots];
int32_t gcMap::s_nInitialRegionSetGroup = -1;
int32_t gcMap::s_nInitialRegionSetIndex = -1;

C_TYPE_DEFINE(gcMap, gcRegionBase, .m_nTypeId = 101, .m_pDataDir = "Maps", .m_pFileExt = "map",
              .m_nFlags = cType::s_nExternalFlag);

char const* const gcMap::s_eventNames[s_nNumEvents] = {
    "OnMapStarted",    "OnMapEnded",     "OnObjectLoaded", "OnPlayerAssigned",
    "onPlayerJoining", "onPlayerJoined", "OnPlayerLeft",
};

namespace {

// Names slot nSlot's pool "Region %i" with the slot number plus one.
void NameRegionPool(cMemPool& pool, int nSlot)
{
    cStr name;
    name.Set("Region %i", nSlot + 1);
    pool.SetName(name.Get());
}

} // namespace

cBase* gcMap::New(cMemPool* pPool, cBase* pOwner)
{
    return cNewAligned<gcMap>(pPool, pOwner, gcConfig::gcMapRegionPreset_Regions);
}

gcMap::gcMap(cBase* pOwner, gcConfig::gcMapRegionPreset nPreset)
    : gcMap(pOwner, nPreset, std::make_index_sequence<s_nNumEvents>())
{
}

template <size_t... nIndices>
gcMap::gcMap(cBase* pOwner, gcConfig::gcMapRegionPreset nPreset, std::index_sequence<nIndices...>)
    : gcRegionBase(pOwner), m_events{gcEvent(this, s_eventNames[nIndices])...}, m_nPreset(nPreset),
      m_regionSetGroups(this)
{
    s_pMap.store(this, std::memory_order_release);

    cMemPool* const pOwnPool = cMemPool::GetPoolFromPtr(this);
    if (gcGame* pGame = gcGame::s_pGame) {
        if (pOwnPool) {
            pOwnPool->SetValue(cMemPool::s_videoPoolKey, &pGame->m_mapVideoPool);
            pOwnPool->SetValue(cMemPool::s_audioPoolKey, &pGame->m_mapAudioPool);
        }
        pGame->m_mapVideoPool.SetFactory(this);
        pGame->m_mapAudioPool.SetFactory(this);
    }

    // Only preset 1 streams regions into pools of their own; otherwise the
    // pools are taken out of use.
    for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot) {
        cStaticMemPool& pool = m_regionPools[nSlot];
        NameRegionPool(pool, nSlot);
        cMemAllocator* pAllocator = pool.GetAllocator();
        if (nPreset == gcConfig::gcMapRegionPreset_RegionPools)
            pAllocator->AllocPoolMemory(gcConfig::s_pInstance ? gcConfig::s_pInstance->m_nRegionPoolSize : 0, nullptr);
        else
            pAllocator->SetFlags(pAllocator->GetFlags() | cMemAllocator::FLAG_RETIRED);
    }

    cMemPool* const pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    m_pWorld = cNewAligned<eWorld>(pPool);
    m_pWeatherSystem = new (pPool) eWeatherSystem(this);
    m_pDecalSystem = new (pPool) eDecalSystem(this);
    cCreateTypedGroups<11, 17, 40, 39, 25, 15, 31, 104, 62, 122, 124, 172, 139, 68, 156, 143, 141, 80, 183, 70, 47, 197,
                       222, 58, 60, 535, 117, 136, 65, 360, 407, 412, 433, 474, 541, 543, 545, 547, 566, 522, 462, 697>(
        pPool, this, m_pGroups);
}

gcMap::~gcMap()
{
    UnloadAllRegions();
    DeleteGroups();
    gcStreamedCinematic::Delete(this);
    delete m_pWeatherSystem;
    delete m_pDecalSystem;
    if (m_pWorld) {
        m_pWorld->~eWorld();
        cMemPool::FreeToOwner(m_pWorld);
    }
    m_pWeatherSystem = nullptr;
    m_pDecalSystem = nullptr;
    m_pWorld = nullptr;
    gcMap* pThis = this;
    s_pMap.compare_exchange_strong(pThis, nullptr, std::memory_order_acq_rel);
    m_regionSetGroups.RemoveAll();
    // The game's map pools outlive the map: they must not name it.
    if (gcGame* pGame = gcGame::s_pGame)
        for (cMemPool* pPool : {&pGame->m_mapVideoPool, &pGame->m_mapAudioPool})
            if (pPool->GetFactory() == this)
                pPool->SetFactory(nullptr);
    for (int i = s_nNumEvents - 1; i >= 0; --i)
        m_events[i].GetActions().DeleteExpressions();
}

gcConfig::gcMapRegionPreset gcMap::GetPreset(cGUIDT<gcMap> const& guid)
{
    cStr path;
    cObject::BuildFilename(Type(), guid, false, false, &path);
    cObject::cFileInfo info;
    if (!cObject::GetFileInfo(path.Get(), &info))
        return gcConfig::gcMapRegionPreset_Regions;
    // The header is outside data: a preset no pool sizes exist for counts
    // as an unreadable header.
    if (info.m_nUserData >= uint32_t(gcConfig::gcMapRegionPreset_Count))
        return gcConfig::gcMapRegionPreset_Regions;
    return static_cast<gcConfig::gcMapRegionPreset>(info.m_nUserData);
}

gcMap* gcMap::LoadBackground(cGUIDT<gcMap> const& map, cGUIDT<gcLoadingScreen> const&, uint32_t)
{
    if (map.IsNull())
        return nullptr;
    // The loader thread that builds the map is not part of the build yet:
    // no map results.
    return nullptr;
}

bool gcMap::Load(bool bRegions)
{
    if (!cFactory::Load())
        return false;
    VisitReferences(GetMarkMask(), nullptr, nullptr, nullptr, s_nWalkForClean);
    if (bRegions) {
        cGUIDT<gcRegion>* const pInitial = s_initialRegionsToLoad;
        if (!pInitial[0].IsNull() || !pInitial[1].IsNull()) {
            cGUIDT<gcRegion> const guids[s_nNumRegionSlots] = {pInitial[0], pInitial[1]};
            pInitial[0] = {};
            pInitial[1] = {};
            LoadRegionSet(guids);
        }
    }
    return true;
}

void gcMap::Run()
{
    m_nState |= STATE_RUNNING;
    // The frame loop and the map's start are not part of the build yet: the
    // run ends at once.
    m_nState &= ~(STATE_RUNNING | STATE_NETWORK_LOADED_STATE);
    if (gcGame* pGame = gcGame::s_pGame)
        pGame->ResetLoadingCinematicPools();
    FireEvent(m_events[1]);
    if (gcGame* pGame = gcGame::s_pGame)
        FireEvent(pGame->m_events[2]);
    --gcEvent::s_nEnableEvents;
    RemoveFromWorld();
    ++gcEvent::s_nEnableEvents;
}

bool gcMap::Update(cTimeValue) { return !((m_nState & STATE_END_REQUESTED) && !(m_nState & STATE_PAUSED)); }

void gcMap::Draw()
{
    if (m_nState & STATE_CINEMATIC_SKIPPED)
        m_nState &= ~STATE_CINEMATIC_SKIPPED;
}

void gcMap::HandleCinematicSkip() {}

void gcMap::WaitForBackgroundLoad() {}

void gcMap::HandleStreamedCinematicLoading() {}

gcCinematicInstance* gcMap::PlayCinematic(gcCinematic*, cHandle const&, float, bool) { return nullptr; }

void gcMap::MemCardReplicate(gcReplicationVisitor& visitor) { gcRegionBase::MemCardReplicate(visitor); }

void gcMap::DeleteRegion(int nSlot)
{
    gcRegion* const pRegion = GetRegion(nSlot);
    if (!pRegion)
        return;
    uint32_t const nMark = pRegion->GetMarkMask();
    pRegion->RemoveFromWorld();
    delete pRegion;
    m_pRegions[nSlot] = nullptr;
    cStaticMemPool& pool = m_regionPools[nSlot];
    pool.GetAllocator()->Reset();
    NameRegionPool(pool, nSlot);
    // While the map is still being built, what it no longer reaches goes at
    // once; afterwards only the objects that this region alone held.
    if (m_nState & STATE_NOT_HANDED_OVER)
        Clean(false);
    else
        CleanGroups(nMark, false);
}

void gcMap::UnloadAllRegions()
{
    for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot)
        DeleteRegion(nSlot);
}

gcRegion* gcMap::LoadRegion(cGUIDT<gcRegion> const& guid, int nSlot, bool bInstall)
{
    if (guid.IsNull())
        return nullptr;
    for (int i = 0; i < s_nNumRegionSlots; ++i)
        if (gcRegion* pRegion = GetRegion(i); pRegion && pRegion->GetGUID() == guid)
            return pRegion;
    DeleteRegion(nSlot);
    auto* pRegion = new (&m_regionPools[nSlot]) gcRegion(this);
    if (!pRegion)
        return nullptr;
    uint32_t const nMark = s_nDefaultMarkMask << (nSlot + 1);
    pRegion->SetGUID(guid);
    pRegion->SetWorld(m_pWorld);
    pRegion->SetMarkMask(nMark);
    if (bInstall)
        m_pRegions[nSlot] = pRegion;
    if (!pRegion->Load()) {
        delete pRegion;
        return nullptr;
    }
    pRegion->VisitReferences(nMark, nullptr, nullptr, nullptr, s_nWalkForClean);
    return pRegion;
}

void gcMap::LoadRegionSet(cGUIDT<gcRegion> const* pGuids)
{
    DeleteRegion(0);
    DeleteRegion(1);
    LoadRegion(pGuids[0], 0, true);
    LoadRegion(pGuids[1], 1, true);
}

gcRegion* gcMap::GetRegion(int nSlot) const { return static_cast<gcRegion*>(m_pRegions[nSlot]); }

void gcMap::ForgetRegion(gcRegion const* pRegion)
{
    for (cFactory*& pSlot : m_pRegions)
        if (pSlot == pRegion)
            pSlot = nullptr;
}

cGroup** gcMap::GetGroups(int* pCount)
{
    *pCount = s_nNumGroups;
    return m_pGroups;
}

cFactory** gcMap::GetContainedFactories(int* pCount)
{
    *pCount = s_nNumRegionSlots;
    return m_pRegions;
}

void gcMap::AssignCopy(cBase const*) {}
