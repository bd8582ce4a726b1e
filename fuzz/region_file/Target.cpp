// A region's file as region streaming loads it: gcMap::LoadRegion into slot
// 0 of a running map of preset 1 (install true, in the calling thread), so
// that the region is read in the slot's pool under the slot's mark, its
// references walked, and what it cannot hold made in the map. A region that
// loads enters the map's world, leaves it (its state stored in the map),
// enters again (the state replayed) and leaves; the region-state store
// keeps its invariant throughout. The file it then saves loads again
// through the slot into a region that writes the same bytes. After DeleteRegion the slot is empty,
// its pool back to nothing used and named "Region 1"; a region that fails to
// load leaves the slot the same. The map's pool ends as it was.
//
// Input: the region's file.
#include "fuzz/map_state/FuzzMapState.h"

#include "core/cStr.h"

#include <cstring>
#include <string>

namespace {

constexpr int kSlot = 0;

cMemPool& MapPool()
{
    static cDynamicMemPool s_pool("Fuzz region file map", 4u << 20, 0);
    return s_pool;
}

// The disc path of region A's file.
std::string const& RegionPath()
{
    static std::string const s_path = [] {
        FuzzMapGame();
        cStaticMemPool pool("Fuzz region file path", 256 * 1024, 0);
        auto* pRegion = static_cast<gcRegion*>(gcRegion::New(&pool, nullptr));
        FuzzCheck(pRegion != nullptr, "the region cannot be made");
        pRegion->SetGUID(kFuzzRegionA);
        cStr path;
        pRegion->GetFilename(&path);
        std::string text = path.Get();
        delete pRegion;
        return text;
    }();
    return s_path;
}

// The slot is empty and its pool as DeleteRegion leaves it.
void CheckSlotReleased(gcMap& map)
{
    FuzzCheck(map.GetRegion(kSlot) == nullptr, "the slot still holds a region");
    cStaticMemPool const& pool = map.GetRegionPool(kSlot);
    FuzzCheck(pool.GetAllocator()->GetUsedSize() == 0, "the slot's pool keeps memory");
    FuzzCheck(std::strcmp(pool.GetName(), "Region 1") == 0, "the slot's pool is not named again");
}

void CountVisit(cBase*, cBase* pChild, void* pData)
{
    FuzzCheck(pChild != nullptr, "the walk visits nothing");
    ++*static_cast<int*>(pData);
}

// A loaded region's life in the map; then it saves its own file (writing
// on for the save only) and gives the bytes it writes.
FuzzBytes Exercise(gcMap& map, gcRegion& region)
{
    FuzzCheck(cMemPool::GetPoolFromPtr(&region) == &map.GetRegionPool(kSlot), "the region is not in its slot's pool");
    FuzzCheck(region.GetMarkMask() == gcRegion::s_nDefaultMarkMask << (kSlot + 1), "the region has another mark");
    int nGroups = 0;
    region.GetGroups(&nGroups);
    FuzzCheck(nGroups == gcRegion::s_nNumGroups, "the group table changed");
    int nVisits = 0;
    region.VisitReferences(region.GetMarkMask(), nullptr, CountVisit, &nVisits, 0);
    FuzzCheck(nVisits > 0, "the walk reaches no group");

    int const nIndex = map.GetRegionIndex(kFuzzRegionA);
    FuzzCheck(nIndex >= 0, "the region has no index");
    for (int nPass = 0; nPass < 2; ++nPass) {
        region.AddToWorld();
        FuzzCheck(region.IsInWorld(), "the region does not enter the world");
        FuzzCheckRegionStore(map);
        FuzzCheck(region.RemoveFromWorld(), "the region does not leave the world");
        FuzzCheckRegionStore(map);
    }
    FuzzDiscWriting writing;
    FuzzCheck(region.Save(), "the region cannot save itself");
    return FuzzDisc::Written(region);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    std::string const& path = RegionPath();
    FuzzPoolCheck mapCheck(MapPool());
    gcMap* const pMap = FuzzNewMapOfRegionSets(MapPool(), gcConfig::gcMapRegionPreset_RegionPools);
    gcMap& map = *pMap;
    // Handed over: a deletion releases only what the slot's region held.
    map.ClearStateBits(gcMap::STATE_NOT_HANDED_OVER);

    FuzzDisc::Put(path, pData, nSize);
    gcRegion* pRegion = map.LoadRegion(kFuzzRegionA, kSlot, true);
    FuzzCheck(map.GetRegion(kSlot) == pRegion, "the slot does not hold what loaded");
    if (pRegion) {
        FuzzBytes const written = Exercise(map, *pRegion);
        map.DeleteRegion(kSlot);
        CheckSlotReleased(map);

        pRegion = map.LoadRegion(kFuzzRegionA, kSlot, true);
        FuzzCheck(pRegion != nullptr, "what the region saved does not load");
        FuzzCheck(FuzzDisc::Written(*pRegion) == written, "what loaded back writes other bytes");
        map.DeleteRegion(kSlot);
    }
    CheckSlotReleased(map);
    // The input and whatever a save put beside it.
    FuzzDisc::Clear();

    map.ClearStateBits(gcMap::STATE_RUNNING);
    delete pMap;
    return 0;
}
