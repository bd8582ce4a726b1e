// Region sets and their groups: the set's block against spelled-out bytes,
// its name, the group's lookups and region list, and the map's region index
// and region-state store built on them.
#include "game/gcRegionSet.h"

#include "core/cMemPool.h"
#include "game/gcMap.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/RecordFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// kA, kB and kC differ in both halves, so a mix-up of halves or regions shows. kZero stands for an
// empty place in a set: region lists skip it and the map gives it the index -1.
constexpr cGUIDT<gcRegion> kA{0xA, 1}, kB{0xB, 2}, kC{0xC, 3}, kZero;

// A set of the two regions with the identifier, owned by nobody, in the test
// records' pool.
gcRegionSet* NewSet(cGUIDT<gcRegion> const& first, cGUIDT<gcRegion> const& second, uint32_t nId)
{
    // With a null owner nothing else deletes the set, so the caller must delete it or add it to a
    // group. The identifier that New draws is overwritten below to make lookups and bytes
    // predictable.
    auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(TestRecordPool(), nullptr));
    pSet->m_regions[0] = first;
    pSet->m_regions[1] = second;
    pSet->m_nId = nId;
    return pSet;
}

TEST(RegionSet, ANewSetDrawsAnOddIdentifierAndNamesNoRegion)
{
    // One odd identifier could be luck. If the low bit were random, eight in a row would pass once
    // in 256 runs.
    for (int i = 0; i < 8; ++i) {
        gcRegionSet* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(TestRecordPool(), nullptr));
        EXPECT_EQ(pSet->m_nId & 1u, 1u);
        EXPECT_TRUE(pSet->m_regions[0].IsNull());
        EXPECT_TRUE(pSet->m_regions[1].IsNull());
        delete pSet;
    }
}

TEST(RegionSet, TheBlockHoldsTheIdentifierACountOfTwoAndTheGuids)
{
    TestDisc disc;
    gcRegionSet* pSet = NewSet(kA, kB, 0x1235);
    // The block's length of 44 is its six words, 24 bytes, plus 20 bytes of the block's own. The 2
    // beside it is the version, and the second word is the count of GUIDs, each written as two
    // words.
    std::vector<uint8_t> const expected = BigEndianBytes()
                                              .FileHeader()
                                              .BlockBegin(44, 2)
                                              .U32(0x1235)
                                              .U32(2)
                                              .U32(0xA)
                                              .U32(1)
                                              .U32(0xB)
                                              .U32(2)
                                              .BlockEnd()
                                              .FileTrailer()
                                              .Get();
    EXPECT_EQ(WriteRecordFile(disc, *pSet), expected);
    delete pSet;

    // Starts from zeros, so the values checked below can only have come from the file.
    gcRegionSet* pRead = NewSet(kZero, kZero, 0);
    ASSERT_TRUE(ReadRecordFile(disc, expected, *pRead));
    EXPECT_EQ(pRead->m_nId, 0x1235u);
    EXPECT_EQ(pRead->m_regions[0], kA);
    EXPECT_EQ(pRead->m_regions[1], kB);
    delete pRead;
}

TEST(RegionSet, AReaderKeepsTwoGuidsAndRefusesACountTheBlockCannotHold)
{
    TestDisc disc;
    gcRegionSet* pSet = NewSet(kZero, kZero, 0);
    // Three GUIDs: the third is read and dropped.
    std::vector<uint8_t> const three = BigEndianBytes()
                                           .FileHeader()
                                           .BlockBegin(52, 2)
                                           .U32(7)
                                           .U32(3)
                                           .U32(0xA)
                                           .U32(1)
                                           .U32(0xB)
                                           .U32(2)
                                           .U32(0xC)
                                           .U32(3)
                                           .BlockEnd()
                                           .FileTrailer()
                                           .Get();
    // The block has 52 bytes, eight words plus 20, and starts after 4 bytes, so reading must end
    // at 56. Stopping after the second GUID would leave the position 8 bytes short.
    unsigned int nEnd = 0;
    ASSERT_TRUE(ReadRecordFile(disc, three, *pSet, &nEnd));
    EXPECT_EQ(pSet->m_regions[0], kA);
    EXPECT_EQ(pSet->m_regions[1], kB);
    EXPECT_EQ(nEnd, 56u);

    // Version 2 is the one accepted. 0xFFFFFFFF is -1 as a signed count. 0x10000000 GUIDs of 8
    // bytes would take 0x80000000 bytes, which no longer fits a signed 32-bit size, so a check
    // that multiplies first could be fooled.
    struct Case {
        char const* pWhat;
        uint32_t nVersion;
        uint32_t nCount;
    } const kRefused[] = {{"version 1", 1, 2},
                          {"version 3", 3, 2},
                          {"negative count", 2, 0xFFFFFFFF},
                          {"count beyond the block", 2, 0x10000000}};
    for (Case const& c : kRefused) {
        std::vector<uint8_t> const bytes =
            BigEndianBytes().FileHeader().BlockBegin(32, c.nVersion).U32(7).U32(c.nCount).U32(0xC).BlockEnd().Get();
        EXPECT_FALSE(ReadRecordFile(disc, bytes, *pSet, &nEnd)) << c.pWhat;
        // A refused block is still passed over to its end, 4 + 32 = 36, so whatever follows it in
        // a file can be read.
        EXPECT_EQ(nEnd, 36u) << c.pWhat;
    }
    delete pSet;
}

TEST(RegionSet, IsNamedByBothRegionsDigits)
{
    // Each half of a GUID is printed as eight hexadecimal digits with leading zeros: 0x12AB gives
    // 000012AB and 0xC gives 0000000C. Two regions of 16 digits and the separator of two
    // characters make 34.
    gcRegionSet* pSet = NewSet(cGUIDT<gcRegion>{0x12AB, 0xC}, kZero, 1);
    char name[128];
    pSet->GetName(name);
    EXPECT_STREQ(name, "000012AB0000000C, 0000000000000000");
    EXPECT_EQ(std::strlen(name), 34u);
    delete pSet;
}

// A group holding sets of the pairs, owned by nobody.
gcRegionSetGroup* NewGroup(std::initializer_list<std::pair<cGUIDT<gcRegion>, cGUIDT<gcRegion>>> pairs)
{
    // The sets get the identifiers 1, 3, 5 and so on in the order of the pairs, odd like those
    // that New draws; the lookup tests count on these numbers. Tests delete the group and not its
    // sets.
    auto* pGroup = static_cast<gcRegionSetGroup*>(gcRegionSetGroup::New(TestRecordPool(), nullptr));
    uint32_t nId = 1;
    for (auto const& [first, second] : pairs) {
        // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and so cannot
        // stand in a function that returns a pointer.
        EXPECT_TRUE(pGroup->m_sets.Add(NewSet(first, second, nId)));
        nId += 2;
    }
    return pGroup;
}

TEST(RegionSetGroup, FindsASetByIdentifierOnly)
{
    gcRegionSetGroup* pGroup = NewGroup({{kA, kB}, {kB, kC}});
    // The result is the position in the group, not the identifier: 1 is at position 0 and 3 at
    // position 1. Identifiers that no set has give -1.
    EXPECT_EQ(pGroup->FindRegionSet(1), 0);
    EXPECT_EQ(pGroup->FindRegionSet(3), 1);
    EXPECT_EQ(pGroup->FindRegionSet(0), -1);
    EXPECT_EQ(pGroup->FindRegionSet(5), -1);
    delete pGroup;
}

TEST(RegionSetGroup, ListsEachRegionOnceInFirstSeenOrderUpToTheMaximum)
{
    // Read in order, the pairs give A and B, then B again and an empty place, then C and A again,
    // which leaves A, B, C. A maximum of 2 cuts that to A, B, and a maximum of 0 adds nothing.
    gcRegionSetGroup* pGroup = NewGroup({{kA, kB}, {kB, kZero}, {kC, kA}});
    struct Case {
        int nMax;
        int nCount;
    } const kCases[] = {{400, 3}, {2, 2}, {1, 1}, {0, 0}};
    for (Case const& c : kCases) {
        cGUIDT<gcRegion> list[4];
        int nCount = 0;
        pGroup->FillRegionList(list, nCount, c.nMax);
        ASSERT_EQ(nCount, c.nCount) << c.nMax;
        cGUIDT<gcRegion> const kOrder[] = {kA, kB, kC};
        for (int i = 0; i < nCount; ++i)
            EXPECT_EQ(list[i], kOrder[i]) << c.nMax << " " << i;
    }
    // A list already holding a region does not get it again.
    cGUIDT<gcRegion> list[4] = {kC};
    // The count is both input and output: it says how many entries the list already holds, and new
    // regions go after them. C is there already, so A and B are added and the count goes from 1 to
    // 3.
    int nCount = 1;
    pGroup->FillRegionList(list, nCount, 4);
    EXPECT_EQ(nCount, 3);
    EXPECT_EQ(list[1], kA);
    EXPECT_EQ(list[2], kB);
    delete pGroup;
}

TEST(RegionSetGroup, ItsBlockRoundTripsNameAndSets)
{
    TestDisc disc;
    gcRegionSetGroup* pGroup = NewGroup({{kA, kB}, {kC, kZero}});
    cName name;
    name.Set("%s", "Main");
    pGroup->SetName(name);
    std::vector<uint8_t> const bytes = WriteRecordFile(disc, *pGroup);
    EXPECT_EQ(BigEndianWordAt(bytes, 16), 1u) << "version";
    // Reads into a group without sets, so both sets found afterwards come from the file.
    gcRegionSetGroup* pRead = NewGroup({});
    ASSERT_TRUE(ReadRecordFile(disc, bytes, *pRead));
    EXPECT_STREQ(pRead->GetName(), "Main");
    ASSERT_EQ(pRead->m_sets.GetSize(), 2);
    EXPECT_EQ(pRead->m_sets[0]->m_regions[1], kB);
    EXPECT_EQ(pRead->m_sets[1]->m_regions[0], kC);
    EXPECT_EQ(pRead->m_sets[1]->m_nId, 3u);
    // Reading also makes the group the owner of the sets it creates.
    EXPECT_EQ(pRead->m_sets[0]->GetOwner(), pRead);
    delete pRead;
    delete pGroup;
}

// A map with two region-set groups: {A, B}, {B, C} and {C, A}.
class MapRegionIndexTest : public GameWithMaps {
protected:
    gcMap& Build()
    {
        gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Regions);
        EXPECT_TRUE(map.m_regionSetGroups.Add(NewGroup({{kA, kB}, {kB, kC}})));
        EXPECT_TRUE(map.m_regionSetGroups.Add(NewGroup({{kC, kA}})));
        // NewGroup numbers from 1 each time, so this set would share its identifier with the first
        // set of the other group. Changing it to 9 makes a lookup across the whole map
        // unambiguous.
        map.m_regionSetGroups[1]->m_sets[0]->m_nId = 9;
        // Reset comes after both groups are added, so that it sees all their regions.
        map.Reset(nullptr, false);
        return map;
    }
};

TEST_F(MapRegionIndexTest, NumbersTheRegionsOfAllGroupsOnce)
{
    gcMap& map = Build();
    // Numbers follow the first sight of a region across the groups: A, B and C come from the first
    // group, and the second group's C and A add nothing.
    EXPECT_EQ(map.GetRegionIndex(kA), 0);
    EXPECT_EQ(map.GetRegionIndex(kB), 1);
    EXPECT_EQ(map.GetRegionIndex(kC), 2);
    EXPECT_EQ(map.GetRegionIndex(kZero), -1);
    EXPECT_EQ(map.GetRegionIndex(cGUIDT<gcRegion>{0xD, 4}), -1);
    int nGroup = -1, nSet = -1;
    ASSERT_TRUE(map.FindRegionSet(9, &nGroup, &nSet));
    EXPECT_EQ(nGroup, 1);
    EXPECT_EQ(nSet, 0);
    // The identifiers in this map are 1, 3 and 9, so 5 finds no set.
    EXPECT_FALSE(map.FindRegionSet(5, &nGroup, &nSet));
    // The store is sized by the configuration and the index.
    EXPECT_EQ(map.m_regionStates.GetSize(), m_config->m_nRegionStateSize);
    ASSERT_EQ(map.m_regionStateOffsets.GetSize(), 3);
    // An offset of -1 means that the region has no state stored.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(map.m_regionStateOffsets[i], -1);
    EXPECT_EQ(map.m_nRegionStatesUsed, 0);
}

TEST_F(MapRegionIndexTest, ClearingAStateMovesTheLaterStatesDown)
{
    // The states lie in another order than the region indices, so a state's size has to come from
    // the next higher offset, or from the used total for the last one: B is 5 - 0 = 5, A is 15 - 5
    // = 10 and C is 19 - 15 = 4.
    gcMap& map = Build();
    // A: 10 bytes at 5, B: 5 bytes at 0, C: 4 bytes at 15.
    unsigned char* pBytes = map.m_regionStates.GetData();
    // Every byte holds its own position, so after a move its value tells where it came from.
    for (int i = 0; i < 19; ++i)
        pBytes[i] = static_cast<unsigned char>(i);
    map.m_regionStateOffsets[0] = 5;
    map.m_regionStateOffsets[1] = 0;
    map.m_regionStateOffsets[2] = 15;
    map.m_nRegionStatesUsed = 19;
    EXPECT_EQ(map.GetRegionStateSize(0), 10);
    EXPECT_EQ(map.GetRegionStateSize(1), 5);
    EXPECT_EQ(map.GetRegionStateSize(2), 4);
    EXPECT_EQ(map.GetRegionStateSize(-1), -1);

    // Removing A's 10 bytes moves C from 15 to 5 and lowers the total from 19 to 9. B lies below
    // the gap and keeps its offset.
    map.ClearRegionState(kA);
    EXPECT_EQ(map.m_regionStateOffsets[0], -1);
    EXPECT_EQ(map.m_regionStateOffsets[1], 0);
    EXPECT_EQ(map.m_regionStateOffsets[2], 5);
    EXPECT_EQ(map.m_nRegionStatesUsed, 9);
    // The bytes must move along with the offset: 5 to 8 now hold 15 to 18, which were C's.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pBytes[5 + i], 15 + i) << i;
    EXPECT_EQ(map.GetRegionStateSize(0), -1);

    // The last state goes without moving anything; a cleared one again
    // changes nothing.
    map.ClearRegionState(kC);
    EXPECT_EQ(map.m_nRegionStatesUsed, 5);
    map.ClearRegionState(kC);
    EXPECT_EQ(map.m_nRegionStatesUsed, 5);
}

TEST_F(MapRegionIndexTest, AGroupClearsTheStatesOfOneSetOrAll)
{
    gcMap& map = Build();
    // Gives each region one byte, A at 0, B at 1 and C at 2. Only offsets and the total are set,
    // as this test does not look at the contents.
    auto const Store = [&] {
        map.m_regionStateOffsets[0] = 0;
        map.m_regionStateOffsets[1] = 1;
        map.m_regionStateOffsets[2] = 2;
        map.m_nRegionStatesUsed = 3;
    };
    // The group can be const because the states that it clears are kept in the map.
    gcRegionSetGroup const& group = *map.m_regionSetGroups[0];
    Store();
    group.ClearRegionSetState(2);
    EXPECT_EQ(map.m_nRegionStatesUsed, 3) << "an index past the end does nothing";
    // Set 1 is {B, C}, so both of its regions lose their states while A, which is not in it, keeps
    // its own.
    group.ClearRegionSetState(1);
    EXPECT_EQ(map.m_regionStateOffsets[0], 0);
    EXPECT_EQ(map.m_regionStateOffsets[1], -1);
    EXPECT_EQ(map.m_regionStateOffsets[2], -1);
    Store();
    // -1 stands for all sets of the group. B is in both of them, so it is met a second time when
    // already cleared, which must not lower the total again.
    group.ClearRegionSetState(-1);
    EXPECT_EQ(map.m_nRegionStatesUsed, 0);
}

TEST_F(MapRegionIndexTest, ARegionSetLoadsByGroupAndIndexOnlyWhenBothExist)
{
    // Both regions are saved first, so that the load at the end has something to find.
    SaveRegion(kA);
    SaveRegion(kB);
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
    ASSERT_TRUE(map.m_regionSetGroups.Add(NewGroup({{kA, kB}})));
    // Each pair has one good index and one bad, either past the end or -1, so both the group and
    // the set must be checked on their own.
    for (auto [nGroup, nSet] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{0, -1}}) {
        map.LoadRegionSet(nGroup, nSet);
        EXPECT_EQ(map.GetRegion(0), nullptr) << nGroup << " " << nSet;
    }
    map.LoadRegionSet(0, 0);
    // These two stop the test on null because the lines after them dereference the regions. The
    // set's first region is expected at 0 and its second at 1.
    ASSERT_NE(map.GetRegion(0), nullptr);
    ASSERT_NE(map.GetRegion(1), nullptr);
    EXPECT_EQ(map.GetRegion(0)->GetGUID(), kA);
    EXPECT_EQ(map.GetRegion(1)->GetGUID(), kB);
}

} // namespace
