#pragma once
// Regions are loaded in pairs: a region set names the two regions that
// occupy the map's two region slots together, and a region-set group is a
// named list of region sets. The map holds the region-set groups.
//
// gcRegionSet block, version 2 (the only one read): u32 identifier, s32
// number of regions (always 2), that many GUIDs; a reader keeps two and
// drops any further.
// gcRegionSetGroup block, version 1 (the only one read): the named record,
// then the sets as a base array.
#include "core/cBaseArray.h"
#include "core/cGUID.h"
#include "core/cNamed.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class gcRegion;

class gcRegionSet : public cBase {
public:
    // Type id 254 under cBase, no folder.
    C_TYPE_CUSTOM_NEW(gcRegionSet)

    static constexpr unsigned int s_nVersion = 2;
    static constexpr int s_nNumRegions = 2;

    // Both regions zero, identifier 0 (New draws one).
    explicit gcRegionSet(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    // Another version is skipped: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The names of the two regions (their GUIDs' sixteen digits), joined by
    // ", ".
    void GetName(char* pBuffer) const override;
    // Both GUIDs and the identifier, from another set only.
    void AssignCopy(cBase const* pSource) override;

    // The region of slot 0 and of slot 1; zero leaves the slot empty.
    cGUIDT<gcRegion> m_regions[s_nNumRegions];
    // An odd random number drawn at creation: the key by which the map finds
    // the set.
    uint32_t m_nId = 0;
};

class gcRegionSetGroup : public cNamed {
public:
    // Type id 275 under cNamed, no folder.
    C_TYPE(gcRegionSetGroup)

    static constexpr unsigned int s_nVersion = 1;

    // Empty name, no sets.
    explicit gcRegionSetGroup(cBase* pOwner) : cNamed(pOwner), m_sets(this) {}

    void Write(cFile& file) const override;
    // Another version, or a named record that does not read, is skipped:
    // false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The name and a deep copy of the sets, from another group only.
    void AssignCopy(cBase const* pSource) override;

    // The index of the first set with the identifier; -1 when none.
    int FindRegionSet(uint32_t nId) const;
    // Appends the group's distinct non-zero region GUIDs that list[0 ..
    // rnCount - 1] lacks, in set order (region 0, then 1), while rnCount is
    // below nMax.
    void FillRegionList(cGUIDT<gcRegion>* pList, int& rnCount, int nMax) const;
    // Forgets the stored states of both regions of the set at nIndex, or of
    // every set for a negative index; nothing past the end or without a map.
    void ClearRegionSetState(int nIndex) const;

    cBaseArrayT<gcRegionSet*> m_sets;
};
