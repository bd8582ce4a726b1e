// Streamed cinematics: the slot a package takes, the full-screen tests on the
// map's state, deleting packages by owner, their configurations (block
// against spelled-out bytes, lookup), loading a package into the pools its
// configuration asks for, and the playing instances' list.
#include "camera/gcStreamedCinematic.h"

#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematicConfig.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcLoadingScreen.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/RecordFile.h"

#include <gtest/gtest.h>

namespace {

// The GUIDs share their first word and differ in the second, so a lookup that compared only the
// first would confuse them.
constexpr cGUIDT<gcStreamedCinematic> kSingle{0x5C, 1}, kChained{0x5C, 2};

// Fixture for packages made directly with NewPackage and for packages loaded through a map that
// offers them. Slots and the current slot number are static, so TearDown empties the pools and
// sets the number back to 0 for the next test.
class StreamedCinematicTest : public GameWithMaps {
protected:
    void TearDown() override
    {
        Game().ResetLoadingCinematicPools();
        gcStreamedCinematic::s_nStreamedCinematic = 0;
        GameWithMaps::TearDown();
    }
    // A package in the loading pool, owned by pOwner.
    gcStreamedCinematic* NewPackage(cBase* pOwner, bool bChainable = false)
    {
        return new (&Game().m_loadingPool) gcStreamedCinematic(pOwner, bChainable);
    }
    // A map offering kSingle (not chainable) and kChained (chainable).
    gcMap& MapOffering()
    {
        // The lookup goes from the map to its configuration groups and from there to their
        // entries. Group and entries are allocated from the map pool, like the map's other data,
        // and the one group holds both configurations.
        gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Regions);
        auto* pGroup = new (&Game().m_mapPool) gcStreamedCinematicConfigGroup(nullptr);
        for (auto [guid, bChainable] : {std::pair{kSingle, false}, std::pair{kChained, true}}) {
            auto* pConfig = new (&Game().m_mapPool) gcStreamedCinematicConfig(nullptr);
            pConfig->m_cinematic = guid;
            pConfig->m_bChainable = bChainable;
            EXPECT_TRUE(pGroup->m_entries.Add(pConfig));
        }
        EXPECT_TRUE(map.m_cinematicConfigs.Add(pGroup));
        return map;
    }
};

TEST_F(StreamedCinematicTest, APackageTakesTheSlotThatIsNotCurrentAndLeavesItWhenDestroyed)
{
    for (int nCurrent : {0, 1}) {
        gcStreamedCinematic::s_nStreamedCinematic = nCurrent;
        gcStreamedCinematic* pPackage = NewPackage(nullptr);
        ASSERT_NE(pPackage, nullptr);
        // There are two slots and a new package takes the one that is not current: slot 1 while 0
        // is current, slot 0 while 1 is.
        int const nSlot = 1 - nCurrent;
        EXPECT_EQ(pPackage->GetSlot(), nSlot);
        EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[nSlot], pPackage);
        EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[nCurrent], nullptr);
        // The loading pool names the package as its factory for as long as the package lives, and
        // the destructor takes that back together with the slot.
        EXPECT_EQ(Game().m_loadingPool.GetFactory(), pPackage);
        int nCount = 0;
        pPackage->GetGroups(&nCount);
        EXPECT_EQ(nCount, 27);
        delete pPackage;
        EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[nSlot], nullptr);
        EXPECT_EQ(Game().m_loadingPool.GetFactory(), nullptr);
    }
}

TEST_F(StreamedCinematicTest, FullScreenTestsReadTheMapsState)
{
    // No map has been built yet, and both tests must answer false without one.
    EXPECT_FALSE(gcStreamedCinematic::IsFullscreenPlaying());
    EXPECT_FALSE(gcStreamedCinematic::IsFullscreenInProgress());
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Small);
    // The rows show that playing needs 0x200000 alone, or 0x4000 together with 0x1000, and that in
    // progress needs 0x4000 together with 0x2000. Thus 0x1000 with 0x2000 gives neither, and
    // 0x7000 gives both.
    struct Case {
        uint32_t nState;
        bool bPlaying;
        bool bInProgress;
    } const kCases[] = {
        {0, false, false},
        {0x4000, false, false},
        {0x200000, true, false},
        {0x4000 | 0x1000, true, false},
        {0x4000 | 0x2000, false, true},
        {0x1000 | 0x2000, false, false},
        {0x7000, true, true},
    };
    for (Case const& c : kCases) {
        // Clears the bits of the previous row first, since SetStateBits is given only the bits of
        // this one.
        map.ClearStateBits(0xFFFFFFFF);
        map.SetStateBits(c.nState);
        EXPECT_EQ(gcStreamedCinematic::IsFullscreenPlaying(), c.bPlaying) << std::hex << c.nState;
        EXPECT_EQ(gcStreamedCinematic::IsFullscreenInProgress(), c.bInProgress) << std::hex << c.nState;
    }
}

TEST_F(StreamedCinematicTest, DeleteTakesTheCurrentPackageOrThoseOfAnOwner)
{
    cNamed owner, other;
    // The current number is switched between the two creations so that the packages land in
    // different slots: 0 while 1 is current, then 1 while 0 is current.
    gcStreamedCinematic::s_nStreamedCinematic = 1;
    gcStreamedCinematic* pInZero = NewPackage(&owner);
    gcStreamedCinematic::s_nStreamedCinematic = 0;
    gcStreamedCinematic* pInOne = NewPackage(&other);
    ASSERT_EQ(gcStreamedCinematic::s_pStreamedCinematics[0], pInZero);
    ASSERT_EQ(gcStreamedCinematic::s_pStreamedCinematics[1], pInOne);

    // An owner selects packages in whichever slot they are; the current number, 0 here, plays no
    // part in sparing the other owner's package.
    gcStreamedCinematic::Delete(&owner);
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[0], nullptr);
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[1], pInOne);
    // Null takes the current slot's (0, empty: nothing), then slot 1's.
    gcStreamedCinematic::Delete(nullptr);
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[1], pInOne);
    // The same call with null now finds a package, because only the current number has changed.
    gcStreamedCinematic::s_nStreamedCinematic = 1;
    gcStreamedCinematic::Delete(nullptr);
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[1], nullptr);
}

TEST_F(StreamedCinematicTest, ResettingTheLoadingPoolsDestroysBothPackages)
{
    gcStreamedCinematic::s_nStreamedCinematic = 1;
    ASSERT_NE(NewPackage(nullptr), nullptr);
    gcStreamedCinematic::s_nStreamedCinematic = 0;
    ASSERT_NE(NewPackage(nullptr), nullptr);
    Game().ResetLoadingCinematicPools();
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[0], nullptr);
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[1], nullptr);
    // The pool must be empty again: destroying the packages also has to release what they
    // allocated from it.
    EXPECT_EQ(Game().m_loadingPool.GetAllocator()->GetUsedSize(), 0u);
}

TEST_F(StreamedCinematicTest, TheOwnerIsTheMapOrARegionThatOffersIt)
{
    EXPECT_EQ(gcRegionBase::FindStreamedCinematicOwner(kSingle), nullptr) << "no map";
    gcMap& map = MapOffering();
    // The owner is found through the configuration alone; no package with this GUID has been
    // loaded or saved here.
    EXPECT_EQ(gcRegionBase::FindStreamedCinematicOwner(kSingle), &map);
    gcStreamedCinematicConfig const* pConfig = map.FindStreamedCinematic(kChained);
    ASSERT_NE(pConfig, nullptr);
    EXPECT_TRUE(pConfig->m_bChainable);
    // Both words must match.
    EXPECT_EQ(map.FindStreamedCinematic(cGUIDT<gcStreamedCinematic>{0x5C, 3}), nullptr);
    EXPECT_EQ(map.FindStreamedCinematic(cGUIDT<gcStreamedCinematic>{0x5D, 1}), nullptr);
    EXPECT_EQ(gcRegionBase::FindStreamedCinematicOwner(cGUIDT<gcStreamedCinematic>{0x5D, 1}), nullptr);
}

TEST_F(StreamedCinematicTest, ASinglePackageLoadsIntoTheLoadingPoolAfterAReset)
{
    SaveStreamedCinematic(kSingle);
    gcMap& map = MapOffering();
    gcStreamedCinematic* pPackage = gcRegionBase::LoadStreamedCinematic(kSingle);
    ASSERT_NE(pPackage, nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pPackage), &Game().m_loadingPool);
    EXPECT_EQ(pPackage->GetOwner(), &map);
    EXPECT_EQ(pPackage->GetGUID(), kSingle);
    EXPECT_FALSE(pPackage->IsChainable());
    // The current number is still 0, so the package went to slot 1. Loading does not make it
    // current; the test does that itself.
    EXPECT_EQ(pPackage->GetSlot(), 1);
    // The current package of the GUID comes back as it is.
    gcStreamedCinematic::s_nStreamedCinematic = 1;
    // The same pointer means that the package was neither loaded again nor destroyed by a reset of
    // its pool.
    EXPECT_EQ(gcRegionBase::LoadStreamedCinematic(kSingle), pPackage);
}

TEST_F(StreamedCinematicTest, AChainablePackageLoadsIntoTheOtherSlotsCinematicPools)
{
    SaveStreamedCinematic(kChained);
    MapOffering();
    for (int nCurrent : {0, 1}) {
        SCOPED_TRACE(nCurrent);
        // Destroys the package of the previous round, so that both rounds start with empty slots
        // and with the pools in their reset state.
        Game().ResetLoadingCinematicPools();
        gcStreamedCinematic::s_nStreamedCinematic = nCurrent;
        int const nSlot = 1 - nCurrent;
        gcStreamedCinematic* pPackage = gcRegionBase::LoadStreamedCinematic(kChained);
        ASSERT_NE(pPackage, nullptr);
        EXPECT_TRUE(pPackage->IsChainable());
        EXPECT_EQ(pPackage->GetSlot(), nSlot);
        // The loading pools are out of the lookup, the slot's half is back.
        EXPECT_EQ(cMemPool::GetPoolFromPtr(pPackage), &Game().m_cinematicPools[nSlot]);
        EXPECT_TRUE(Game().m_loadingPool.GetAllocator()->GetFlags() & cMemAllocator::FLAG_RETIRED);
        EXPECT_FALSE(Game().m_cinematicVideoPools[nSlot].GetAllocator()->GetFlags() & cMemAllocator::FLAG_RETIRED);
        // Only the half of the slot that was loaded is in use: with 0 current, the pools at index
        // 1 are active and the cinematic pool at index 0 stays retired.
        EXPECT_TRUE(Game().m_cinematicPools[nCurrent].GetAllocator()->GetFlags() & cMemAllocator::FLAG_RETIRED);
    }
}

TEST_F(StreamedCinematicTest, AChainablePackageClearsALoadingScreenFirst)
{
    SaveStreamedCinematic(kChained);
    MapOffering();
    cStaticMemPool pool("Saved loading screen", 0x10000, 0);
    {
        // The screen exists here only to be saved; it is destroyed at the end of the scope, before
        // the game loads its own from the file.
        gcLoadingScreen screen(nullptr);
        screen.SetGUID(cGUID{5, 6});
        ASSERT_TRUE(screen.Save());
    }
    ASSERT_NE(Game().LoadLoadingScreen(cGUIDT<gcLoadingScreen>{5, 6}), nullptr);
    // Nothing in the test removes the loading screen, so the chainable load itself must have
    // cleared it.
    ASSERT_NE(gcRegionBase::LoadStreamedCinematic(kChained), nullptr);
    EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, nullptr);
}

TEST_F(StreamedCinematicTest, NothingIsLeftWhenNoneOffersItOrItsFileDoesNotLoad)
{
    MapOffering();
    EXPECT_EQ(gcRegionBase::LoadStreamedCinematic(cGUIDT<gcStreamedCinematic>{}), nullptr);
    EXPECT_EQ(gcRegionBase::LoadStreamedCinematic(cGUIDT<gcStreamedCinematic>{0x5D, 1}), nullptr);
    // The map offers this GUID but no package was saved for it, so the load gets past the lookup
    // and fails at the file. The checks below show that such a failure leaves no package in either
    // slot.
    EXPECT_EQ(gcRegionBase::LoadStreamedCinematic(kSingle), nullptr) << "no file";
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[0], nullptr);
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[1], nullptr);
}

TEST_F(StreamedCinematicTest, DestroyingTheMapDestroysItsPackages)
{
    SaveStreamedCinematic(kSingle);
    MapOffering();
    ASSERT_NE(gcRegionBase::LoadStreamedCinematic(kSingle), nullptr);
    // The map is the owner of the package it loaded, and the package goes with it although it
    // lives in a different pool.
    Game().DeleteMap();
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[1], nullptr);
}

TEST(StreamedCinematicConfig, TheBlockHoldsGuidInitiatorFlagsAndSecondGuid)
{
    TestDisc disc;
    gcStreamedCinematicConfig config(nullptr);
    config.m_cinematic = cGUIDT<gcStreamedCinematic>{0x11, 0x22};
    config.m_secondGUID = cGUID{0x33, 0x44};
    config.m_bFullscreen = true;
    config.m_bChainable = false;
    // Content: GUID, the unresolved handle, one bool byte, GUID, one bool
    // byte, padding to four.
    std::vector<uint8_t> const expected = BigEndianBytes()
                                              .FileHeader()
                                              .BlockBegin(44, 3)
                                              .U32(0x11)
                                              .U32(0x22)
                                              .U32(0xFFFFFFFF)
                                              .U8(1)
                                              .U32(0x33)
                                              .U32(0x44)
                                              .U8(0)
                                              .Pad4()
                                              .BlockEnd()
                                              .FileTrailer()
                                              .Get();
    // The end word 44 follows from the layout: 8 bytes of file header and 12 of block start put
    // the content at 20, and its 8 + 4 + 1 + 8 + 1 = 22 bytes are padded to 24. The second GUID
    // starts unaligned at 33, since padding comes only at the end.
    EXPECT_EQ(WriteRecordFile(disc, config), expected);

    gcStreamedCinematicConfig read(nullptr);
    // Set to the opposite of the stored flag, so that the read has to overwrite it.
    read.m_bChainable = true;
    ASSERT_TRUE(ReadRecordFile(disc, expected, read));
    EXPECT_EQ(read.m_cinematic, config.m_cinematic);
    EXPECT_EQ(read.m_secondGUID, config.m_secondGUID);
    EXPECT_TRUE(read.m_bFullscreen);
    EXPECT_FALSE(read.m_bChainable);

    // Only version 3 is read.
    std::vector<uint8_t> version2 = expected;
    // The low byte of the version word at 16; the rest of the block stays a valid version 3 block.
    version2[19] = 2;
    EXPECT_FALSE(ReadRecordFile(disc, version2, read));
}

TEST(StreamedCinematicConfig, IsNamedAfterItsGuidWhenNoPackageHasIt)
{
    gcStreamedCinematicConfig config(nullptr);
    config.m_cinematic = cGUIDT<gcStreamedCinematic>{0xAB, 0xCD};
    char name[64];
    config.GetName(name);
    // Each GUID word is written as eight upper-case hexadecimal digits with leading zeros, 16
    // characters in all.
    EXPECT_STREQ(name, "000000AB000000CD");
}

TEST_F(StreamedCinematicTest, AnInstanceOfACinematicWithoutEventsEndsInPlayAndMarksItsPackage)
{
    gcStreamedCinematic* pPackage = NewPackage(nullptr);
    ASSERT_NE(pPackage, nullptr);
    // The cinematic of the package: an object the package owns.
    cNamed cinematic(pPackage);
    // The instance reaches the package through the owner of its cinematic and registers itself
    // there on construction. It joins the active list only by playing.
    auto* pInstance = new (&Game().m_dynamicInstancesPool) gcCinematicInstance(&cinematic);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pPackage->GetInstance(), pInstance);
    EXPECT_EQ(pInstance->m_nNextEvent, -1);
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, nullptr);
    // With no event to play, Play fails and ends the instance at once: the package loses its
    // pointer and is marked for deletion. pInstance must not be used after this.
    EXPECT_FALSE(pInstance->Play(cHandle(), 1.0f, true));
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, nullptr);
    EXPECT_EQ(pPackage->GetInstance(), nullptr);
    EXPECT_TRUE(pPackage->GetNeedsDelete());
}

} // namespace

namespace {

TEST_F(StreamedCinematicTest, ASavedGameOfNoPlayingInstancesIsOneClearBit)
{
    // The buffer starts with set bits, so the clear bit must really have been written. The first
    // bit of the stream is the lowest bit of the first byte.
    uint8_t buffer[16] = {0xFF, 0xFF};
    cOutStream out(buffer, sizeof(buffer));
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    gcCinematicInstance::MemCardReplicate(writer);
    EXPECT_EQ(out.m_nBitPos, 1);
    EXPECT_EQ(buffer[0] & 1, 0);
}

TEST_F(StreamedCinematicTest, ARestoredRecordIsReadWholeEvenWhenItsCinematicIsGone)
{
    // One record of an unknown cinematic, then the end bit, then a marker
    // that the next reader of the saved game must find.
    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof(buffer));
    // The list is a sequence of records, each preceded by a set bit, and a clear bit ends it.
    out.Write(1u, 1, false);
    cHandle().Write(out);
    cHandle().Write(out);
    out.Write(0.5f, true);
    cTimeValue(900).Write(out);
    cTimeValue(1200).Write(out);
    // The fields are written one by one, in the order and widths the reader takes them. A field
    // added to the record on either side would shift the end bit and the marker behind it.
    out.Write(3, 32, true);
    cHandle().Write(out);
    cHandle().Write(out);
    out.Write(1.0f, true);
    out.Write(0u, 1, false);
    out.Write(0x2Au, 8, false);

    cInStream in(buffer, sizeof(buffer));
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    gcCinematicInstance::MemCardReplicate(reader);
    // The handles name no cinematic, so nothing starts to play, but the reader still has to
    // consume each field.
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, nullptr);
    unsigned int nMarker = 0;
    in.Read(nMarker, 8, false);
    // The marker comes out right only if the reader stopped exactly behind the end bit; a single
    // bit more or less would change the value.
    EXPECT_EQ(nMarker, 0x2Au);
    EXPECT_FALSE(in.m_bOverflow);
}

} // namespace
