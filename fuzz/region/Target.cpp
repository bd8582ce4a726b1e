// The region readers: a region loaded from its file as region streaming
// loads it (cObject::Load through gcRegion::Read and the region base's
// block, with its groups and streamed-cinematic configurations, the old
// forms included), and the blocks of a region-set group and of a
// streamed-cinematic configuration group.
//
// Input: a leading byte picks the reader (0 the region's file, 1 a
// region-set group, 2 a configuration group; others wrap), then the file.
// What read writes bytes that read back into a new object; a region keeps
// its twelve groups, and everything ends with the pool as it was.
#include "fuzz/region/FuzzRegions.h"

#include "core/cStr.h"

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz region", 1u << 20, 0);
    return s_pool;
}

gcRegion* NewRegion(cMemPool& pool)
{
    auto* pRegion = static_cast<gcRegion*>(gcRegion::New(&pool, nullptr));
    FuzzCheck(pRegion != nullptr, "the region cannot be made");
    pRegion->SetGUID(cGUID{0x52, 1});
    return pRegion;
}

void Region(cMemPool& pool, uint8_t const* pData, size_t nSize)
{
    gcRegion* pRegion = NewRegion(pool);
    cStr path;
    pRegion->GetFilename(&path);
    FuzzDisc::Put(path.Get(), pData, nSize);
    bool const bRead = pRegion->Load();
    int nGroups = 0;
    pRegion->GetGroups(&nGroups);
    FuzzCheck(nGroups == gcRegion::s_nNumGroups, "the group table changed");
    if (bRead) {
        FuzzBytes const first = FuzzDisc::Written(*pRegion);
        delete pRegion;
        pRegion = NewRegion(pool);
        FuzzBytes const written = FuzzRewritten(first, *pRegion, &pool);
        delete pRegion;
        pRegion = NewRegion(pool);
        FuzzCheckReadsBack(written, *pRegion, &pool);
    }
    delete pRegion;
    FuzzDisc::Remove(path.Get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    cMemPool& pool = Pool();
    FuzzPoolCheck check(pool);
    switch (pData[0] % 3) {
    case 0: Region(pool, pData + 1, nSize - 1); break;
    case 1: FuzzReadRecord<gcRegionSetGroup>(pool, pData + 1, nSize - 1, [](gcRegionSetGroup&) {}); break;
    default:
        FuzzReadRecord<gcStreamedCinematicConfigGroup>(pool, pData + 1, nSize - 1,
                                                       [](gcStreamedCinematicConfigGroup&) {});
        break;
    }
    return 0;
}
