// The region-set readers: a region set's block or a region-set group's
// block, and what the map asks of them. Every set's name is its two regions'
// sixteen digits joined by ", " (34 characters). A group answers
// FindRegionSet for each identifier it holds (and for 0) with the first set
// that has it, as a walk of the sets finds it; FillRegionList with every
// max from 1 to 400 gives the first max entries of the group's distinct
// non-zero regions in first-seen order, writes nothing past them, and adds
// nothing when the group fills the same list again. What read writes bytes
// that read back into a new object; the pool ends as it was.
//
// Input: a leading byte whose bit 0 picks the reader (clear a group, set a
// single set), then the file.
#include "fuzz/region/FuzzRegions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxRegions = 400;
constexpr cGUIDT<gcRegion> kUnwritten{0xFEEDF00D, 0xFEEDF00D};

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz region sets", 1u << 20, 0);
    return s_pool;
}

void CheckName(gcRegionSet const& set)
{
    char name[128];
    std::memset(name, 0x7F, sizeof(name));
    set.GetName(name);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "%08X%08X, %08X%08X", set.m_regions[0].m_nFirst,
                  set.m_regions[0].m_nSecond, set.m_regions[1].m_nFirst, set.m_regions[1].m_nSecond);
    FuzzCheck(std::strlen(name) == 34 && std::strcmp(name, expected) == 0, "a set is named otherwise");
}

// The group's sets in array order, an empty entry null (keeping the index).
std::vector<gcRegionSet const*> Sets(gcRegionSetGroup const& group)
{
    std::vector<gcRegionSet const*> sets;
    for (int i = 0; i < group.m_sets.GetSize(); ++i)
        sets.push_back(group.m_sets[i]);
    return sets;
}

void CheckFind(gcRegionSetGroup const& group, std::vector<gcRegionSet const*> const& sets)
{
    auto expect = [&](uint32_t nId) {
        for (size_t i = 0; i < sets.size(); ++i)
            if (sets[i] && sets[i]->m_nId == nId)
                return int(i);
        return -1;
    };
    FuzzCheck(group.FindRegionSet(0) == expect(0), "identifier 0 finds another set");
    for (gcRegionSet const* pSet : sets)
        if (pSet)
            FuzzCheck(group.FindRegionSet(pSet->m_nId) == expect(pSet->m_nId), "an identifier finds another set");
}

// The distinct non-zero regions of the sets in first-seen order.
std::vector<cGUIDT<gcRegion>> Distinct(std::vector<gcRegionSet const*> const& sets)
{
    std::vector<cGUIDT<gcRegion>> regions;
    for (gcRegionSet const* pSet : sets) {
        if (!pSet)
            continue;
        for (cGUIDT<gcRegion> const& guid : pSet->m_regions)
            if (!guid.IsNull() && std::find(regions.begin(), regions.end(), guid) == regions.end())
                regions.push_back(guid);
    }
    return regions;
}

void CheckFill(gcRegionSetGroup const& group, std::vector<gcRegionSet const*> const& sets)
{
    std::vector<cGUIDT<gcRegion>> const regions = Distinct(sets);
    int const nLast = std::min(kMaxRegions, int(regions.size()) + 1);
    for (int nMax = 1; nMax <= nLast; ++nMax) {
        cGUIDT<gcRegion> list[kMaxRegions];
        std::fill(std::begin(list), std::end(list), kUnwritten);
        int nCount = 0;
        group.FillRegionList(list, nCount, nMax);
        int const nExpected = std::min(nMax, int(regions.size()));
        FuzzCheck(nCount == nExpected, "the list holds another count");
        FuzzCheck(std::equal(list, list + nCount, regions.begin()), "the list holds other regions");
        FuzzCheck(std::all_of(list + nCount, std::end(list), [](auto const& g) { return g == kUnwritten; }),
                  "the list is written past its count");
        group.FillRegionList(list, nCount, nMax);
        FuzzCheck(nCount == nExpected, "filling again adds regions");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    cMemPool& pool = Pool();
    FuzzPoolCheck check(pool);
    if (pData[0] & 1) {
        FuzzReadRecord<gcRegionSet>(pool, pData + 1, nSize - 1, CheckName);
    } else {
        FuzzReadRecord<gcRegionSetGroup>(pool, pData + 1, nSize - 1, [](gcRegionSetGroup const& group) {
            std::vector<gcRegionSet const*> const sets = Sets(group);
            for (gcRegionSet const* pSet : sets)
                if (pSet)
                    CheckName(*pSet);
            CheckFind(group, sets);
            CheckFill(group, sets);
        });
    }
    return 0;
}
