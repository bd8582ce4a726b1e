/*
 * Builds and tears down the loaded level, loads its file, fills its two region slots and keeps the
 * packed store of region states. Construction publishes the map and ties the pools to it before
 * the world, the systems and the groups exist; destruction empties the region slots first, while
 * all of these still stand. Load reads the file, marks what the map reaches, loads queued objects
 * and then chooses the starting regions. Each slot has its own pool and marks, by which
 * DeleteRegion releases what a region brought in. Region states and network send bits are both
 * keyed by a region's position in the list FillRegionList builds.
 */
#include "game/gcMap.h"

#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cTypedGroup.h"
#include "effects/eDecalSystem.h"
#include "entity/gcEntity.h"
#include "camera/gcViewport.h"
#include "core/cUpdateOS.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcGame.h"
#include "game/gcRenderLoop.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "platform/eAudio.h"
#include "game/gcRegion.h"
#include "game/gcRegionSet.h"

#include <cstring>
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

// Releases everything slot nSlot's pool holds in one reset and names it
// again: the slot's region has gone.
void ReleaseRegionPool(cStaticMemPool& pool, int nSlot)
{
    // Both callers delete the region first, because it lies in this pool and its destructor could
    // not run on memory already given up.
    pool.GetAllocator()->Reset();
    NameRegionPool(pool, nSlot);
}

} // namespace

cBase* gcMap::New(cMemPool* pPool, cBase* pOwner)
{
    // This signature has no room for a preset, so a map made here gets the one without streaming
    // pools, and the constructor retires both region pools.
    return cNewAligned<gcMap>(pPool, pOwner, gcConfig::gcMapRegionPreset_Regions);
}

gcMap* gcMap::GetBuilt()
{
    gcBackgroundLoader const* const pLoader = gcBackgroundLoader::Find();
    return pLoader && pLoader->IsLoadingMap() ? nullptr : Get();
}

gcMap::gcMap(cBase* pOwner, gcConfig::gcMapRegionPreset nPreset)
    : gcMap(pOwner, nPreset, std::make_index_sequence<s_nNumEvents>())
{
}

// The index pack 0 to 6 expands into one initialiser per event, so m_events[3] is built with
// s_eventNames[3], "OnPlayerAssigned". Reordering the names therefore reorders the events.
template <size_t... nIndices>
gcMap::gcMap(cBase* pOwner, gcConfig::gcMapRegionPreset nPreset, std::index_sequence<nIndices...>)
    : gcRegionBase(pOwner), m_events{gcEvent(this, s_eventNames[nIndices])...}, m_nPreset(nPreset),
      m_regionSetGroups(this)
{
    // The release store pairs with the acquire load in Get. It comes before the world and the
    // groups are made, so a non-null Get does not mean a finished map; GetBuilt covers that by
    // giving null while the loader is at work.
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
    // The 42 type ids match the 42 slots of m_pGroups; s_nNumGroups, which GetGroups reports, has
    // to change with the list.
    cCreateTypedGroups<11, 17, 40, 39, 25, 15, 31, 104, 62, 122, 124, 172, 139, 68, 156, 143, 141, 80, 183, 70, 47, 197,
                       222, 58, 60, 535, 117, 136, 65, 360, 407, 412, 433, 474, 541, 543, 545, 547, 566, 522, 462, 697>(
        pPool, this, m_pGroups);
}

gcMap::~gcMap()
{
    // DeleteRegion still looks up the region's index in the region-set groups and cleans the map's
    // groups, so it has to run before either is taken down.
    UnloadAllRegions();
    // The entities leave the active list and the attach tree before their
    // group frees them.
    gcEntity::DestroyAll(cMemPool::GetPoolFromPtr(this));
    DeleteGroups();
    gcStreamedCinematic::Delete(this);
    delete m_pWeatherSystem;
    delete m_pDecalSystem;
    // The world came from cNewAligned, so it is ended in two steps: the destructor by hand, then
    // its bytes back to the pool that owns them.
    if (m_pWorld) {
        m_pWorld->~eWorld();
        cMemPool::FreeToOwner(m_pWorld);
    }
    // Get still returns this map until the exchange below, so the pointers are cleared first and
    // do not dangle in a map that counts as current.
    m_pWeatherSystem = nullptr;
    m_pDecalSystem = nullptr;
    m_pWorld = nullptr;
    gcMap* pThis = this;
    // The exchange clears s_pMap only while it names this map; one built in the meantime stays
    // current. The local copy is needed because a failed exchange writes the value it found into
    // it.
    s_pMap.compare_exchange_strong(pThis, nullptr, std::memory_order_acq_rel);
    m_regionSetGroups.RemoveAll();
    for (int i = s_nNumEvents - 1; i >= 0; --i)
        m_events[i].GetActions().DeleteExpressions();
}

// The preset is taken from the file header's user data, the value GetUserData supplies, so it is
// known before a map object exists; the constructor needs it to set up the region pools.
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

gcMap* gcMap::LoadBackground(cGUIDT<gcMap> const& map, cGUIDT<gcLoadingScreen> const& loadingScreen,
                             uint32_t nRequestId)
{
    if (map.IsNull())
        return nullptr;
    gcBackgroundLoader* const pLoader = gcBackgroundLoader::Get();
    pLoader->Load(map, loadingScreen);
    gcMap* const pMap = pLoader->m_pLoadedMap;
    // The loader lets go of the map here, so the caller alone holds the pointer from now on.
    pLoader->m_pLoadedMap = nullptr;
    pLoader->m_nPollCount = 0;
    if (pMap) {
        pMap->m_nLoadRequestId = nRequestId;
        // From here on DeleteRegion cleans by the marks of the region it deletes and no longer
        // runs the full Clean.
        pMap->m_nState &= ~STATE_NOT_HANDED_OVER;
    }
    return pMap;
}

gcInitialRegions gcMap::TakeInitialRegions()
{
    gcInitialRegions const initial{
        {s_initialRegionsToLoad[0], s_initialRegionsToLoad[1]}, s_nInitialRegionSetGroup, s_nInitialRegionSetIndex};
    for (cGUIDT<gcRegion>& region : s_initialRegionsToLoad)
        region = {};
    s_nInitialRegionSetGroup = -1;
    s_nInitialRegionSetIndex = -1;
    return initial;
}

bool gcMap::Load(bool bRegions)
{
    // Without regions the statics are not taken, so a start request set earlier stays for a later
    // load.
    if (!bRegions)
        return Load(nullptr);
    gcInitialRegions const initial = TakeInitialRegions();
    return Load(&initial);
}

bool gcMap::Load(gcInitialRegions const* pInitial)
{
    if (!cFactory::Load())
        return false;
    // The walk has no visitor: it is run for the marks it leaves on what the map reaches, by which
    // later cleaning tells those objects from the ones a region alone held.
    VisitReferences(GetMarkMask(), nullptr, nullptr, nullptr, s_nWalkForClean);
    // Objects queued before the map existed (a restored saved game) load
    // with it; OnObjectsLoaded announces them when the map starts.
    if (s_nObjectsToLoad > 0)
        gcBackgroundLoader::LoadObjects(s_nObjectsToLoad, s_objectsToLoad);
    if (pInitial) {
        int nGroup = -1;
        int nSet = -1;
        // One non-zero GUID is enough: with only the second one set, slot 0 stays empty, slot 1 is
        // loaded and the set indices are ignored. A pair of indices that names no set loads
        // nothing and does not fall back to the start region set, since the branch is already
        // chosen.
        if (!pInitial->m_regions[0].IsNull() || !pInitial->m_regions[1].IsNull()) {
            LoadRegionSet(pInitial->m_regions);
        } else if (pInitial->m_nSetGroup >= 0 && pInitial->m_nSetIndex >= 0) {
            LoadRegionSet(pInitial->m_nSetGroup, pInitial->m_nSetIndex);
        } else if (m_nStartRegionSet != 0 && FindRegionSet(m_nStartRegionSet, &nGroup, &nSet)) {
            LoadRegionSet(nGroup, nSet);
        }
    }
    return true;
}

void gcMap::MemCardReplicate(gcReplicationVisitor& visitor)
{
    // The same calls serve writing and reading, so their order is the layout of the saved data;
    // moving one changes the format.
    MemCardReplicateStreamedCinematicLoad(visitor);
    // The saved game's dynamic entities replace the live ones.
    if (visitor.GetMode() & gcReplicationVisitor::MODE_READ)
        gcEntity::DestroyAllDynamic();
    gcEntity::MemoryCardReplicateDynamic(visitor);
    MemCardReplicateStreamedCinematic(visitor);
    gcRegionBase::MemCardReplicate(visitor);
}

void gcMap::DeleteRegion(int nSlot)
{
    gcRegion* const pRegion = GetRegion(nSlot);
    if (!pRegion)
        return;
    // The marks are fetched now because the cleaning below needs them after the region is gone.
    uint32_t const nMark = pRegion->GetMarkMask();
    // Index 3, for example, gives the bit 2 << 3 = 16. A region that no set names has index -1 and
    // the bit is 0.
    gcNetGame::SetAllSendMaskOnOff(0, GetRegionSendMaskBit(GetRegionIndex(cGUIDT<gcRegion>(pRegion->GetGUID()))));
    pRegion->RemoveFromWorld();
    delete pRegion;
    m_pRegions[nSlot] = nullptr;
    ReleaseRegionPool(m_regionPools[nSlot], nSlot);
    // While the map is still being built, what it no longer reaches goes at
    // once; afterwards only the objects that this region alone held.
    if (m_nState & STATE_NOT_HANDED_OVER)
        Clean(false);
    else
        CleanGroups(nMark, false);
    // The dynamic entities whose objects went with it go too.
    gcEntity::CleanDynamic(0);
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
    // A hit in either slot returns before nSlot is touched: asking for slot 0's region with nSlot
    // 1 gives that region back and leaves slot 1 as it was.
    for (int i = 0; i < s_nNumRegionSlots; ++i)
        if (gcRegion* pRegion = GetRegion(i); pRegion && pRegion->GetGUID() == guid)
            return pRegion;
    DeleteRegion(nSlot);
    auto* pRegion = new (&m_regionPools[nSlot]) gcRegion(this);
    if (!pRegion)
        return nullptr;
    // Slot 0 gets the default mask shifted by one and slot 1 by two, so DeleteRegion can clean by
    // the marks of one region.
    uint32_t const nMark = s_nDefaultMarkMask << (nSlot + 1);
    pRegion->SetGUID(guid);
    pRegion->SetWorld(m_pWorld);
    pRegion->SetMarkMask(nMark);
    // The region enters its slot before its file is read, so GetRegion already finds it during the
    // load.
    if (bInstall)
        m_pRegions[nSlot] = pRegion;
    if (!pRegion->Load()) {
        // Deleting the region frees nothing of a slot pool: without the reset,
        // every failed load would keep its bytes until the pool is full.
        delete pRegion;
        ReleaseRegionPool(m_regionPools[nSlot], nSlot);
        return nullptr;
    }
    pRegion->VisitReferences(nMark, nullptr, nullptr, nullptr, s_nWalkForClean);
    return pRegion;
}

void gcMap::LoadRegionSet(cGUIDT<gcRegion> const* pGuids)
{
    // Both slots are emptied before anything loads, so LoadRegion cannot match a region of the
    // former set. If the two GUIDs are equal and the first load succeeds, the second call finds
    // that region in slot 0 and slot 1 stays empty.
    DeleteRegion(0);
    DeleteRegion(1);
    LoadRegion(pGuids[0], 0, true);
    LoadRegion(pGuids[1], 1, true);
}

gcRegion* gcMap::GetRegion(int nSlot) const { return static_cast<gcRegion*>(m_pRegions[nSlot]); }

void gcMap::LoadRegionSet(int nGroup, int nSet)
{
    if (gcRegionSet const* const pSet = GetRegionSet(nGroup, nSet))
        LoadRegionSet(pSet->m_regions);
}

bool gcMap::FindRegionSet(uint32_t nId, int* pGroup, int* pSet) const
{
    // *pSet is written for each group tried, so after a false return it can hold a miss value
    // while *pGroup is untouched; callers may use the two only after true. Null groups are skipped
    // but still counted in the index.
    for (int i = 0; i < m_regionSetGroups.GetSize(); ++i) {
        gcRegionSetGroup const* pGroupObject = m_regionSetGroups[i];
        if (!pGroupObject)
            continue;
        *pSet = pGroupObject->FindRegionSet(nId);
        if (*pSet >= 0) {
            *pGroup = i;
            return true;
        }
    }
    return false;
}

int gcMap::FillRegionList(cGUIDT<gcRegion>* pList, int nMax) const
{
    // The count runs on from group to group, so the list is one sequence and a region's position
    // depends on the sets before it.
    int nCount = 0;
    for (int i = 0; i < m_regionSetGroups.GetSize(); ++i)
        if (gcRegionSetGroup const* pGroup = m_regionSetGroups[i])
            pGroup->FillRegionList(pList, nCount, nMax);
    return nCount;
}

int gcMap::GetRegionIndex(cGUIDT<gcRegion> const& guid) const
{
    if (guid.IsNull())
        return -1;
    cGUIDT<gcRegion> list[s_nMaxRegions];
    // A region beyond the first 400 is not in the list and gets -1, just like one no set names; it
    // then has no stored state.
    int const nCount = FillRegionList(list, s_nMaxRegions);
    for (int i = 0; i < nCount; ++i)
        if (list[i] == guid)
            return i;
    return -1;
}

int gcMap::GetRegionStateSize(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_regionStateOffsets.GetSize() || m_regionStateOffsets[nIndex] < 0)
        return -1;
    int const nOffset = m_regionStateOffsets[nIndex];
    // Sizes are not stored; a state ends where the next higher offset begins, or at the used
    // bytes. With offsets {100, 0, -1} and 250 bytes used, index 1 has 100 - 0 = 100 bytes and
    // index 0 has 250 - 100 = 150.
    int nNext = m_nRegionStatesUsed;
    for (int i = 0; i < m_regionStateOffsets.GetSize(); ++i)
        if (int const n = m_regionStateOffsets[i]; n > nOffset && n < nNext)
            nNext = n;
    return nNext - nOffset;
}

void gcMap::ClearRegionState(cGUIDT<gcRegion> const& guid)
{
    int const nIndex = GetRegionIndex(guid);
    int const nSize = GetRegionStateSize(nIndex);
    // An index of -1 ends here too, since GetRegionStateSize answers it with -1.
    if (nSize < 0)
        return;
    int const nOffset = m_regionStateOffsets[nIndex];
    if (nOffset + nSize < m_nRegionStatesUsed) {
        unsigned char* pBuffer = m_regionStates.GetData();
        // The ranges may overlap, hence memmove. With offsets {100, 0, -1} and 250 bytes used,
        // clearing index 1 moves 150 bytes from 100 down to 0; index 0 then starts at 0 and 150
        // bytes remain used. Offsets and bytes must move together, or later states would be read
        // from the wrong place.
        std::memmove(pBuffer + nOffset, pBuffer + nOffset + nSize, size_t(m_nRegionStatesUsed - nOffset - nSize));
        for (int i = 0; i < m_regionStateOffsets.GetSize(); ++i)
            if (m_regionStateOffsets[i] > nOffset)
                m_regionStateOffsets[i] -= nSize;
    }
    m_regionStateOffsets[nIndex] = -1;
    m_nRegionStatesUsed -= nSize;
}

void gcMap::ResetRegionStates()
{
    for (int i = 0; i < m_regionStateOffsets.GetSize(); ++i)
        m_regionStateOffsets[i] = -1;
    m_nRegionStatesUsed = 0;
}

void gcMap::Reset(cMemPool*, bool)
{
    int const nSize = gcConfig::s_pInstance ? gcConfig::s_pInstance->m_nRegionStateSize : 0;
    m_regionStates.SetSize(nSize, 0);
    cGUIDT<gcRegion> list[s_nMaxRegions];
    m_regionStateOffsets.SetSize(FillRegionList(list, s_nMaxRegions), 0);
    // New offset entries start as 0, which would count as a state at the start of the buffer; this
    // turns them and the kept ones into -1.
    ResetRegionStates();
}

void gcMap::ForgetRegion(gcRegion const* pRegion)
{
    // Only addresses are compared, and a region that was never installed matches no slot. The loop
    // variable is a reference so that the null reaches m_pRegions itself.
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
