// Regions and their region base: the region's groups and events, its
// companions, its block and the region base's (the old forms with their
// "Main" configuration group and skipped members, and a damaged count),
// entering and leaving the world.
#include "game/gcRegion.h"

#include "camera/gcStreamedCinematicConfig.h"
#include "core/cFile.h"
#include "core/cGroup.h"
#include "core/cWriteBlock.h"
#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "game/gcMap.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"
#include "tests/fixtures/game/GameEventProbe.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/script/AppendStatement.h"

#include <gtest/gtest.h>

namespace {

// Checks a region from the outside: its group array, the bytes it writes, what it takes back from
// a file or a bit stream, and what a copy shares with its source. The fixture gives every test a
// fresh region in a pool of its own, on top of the game that GameWithMaps sets up. The block tests
// go through one file: a test writes it, from the region or by hand, and ReadBack loads it into
// that same region. Tests that need a second region build it themselves and delete it before they
// end.
constexpr char kPath[] = "region.bin";

class RegionTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        // The game has to exist first: a newly built region's pool already refers to the map's
        // audio pool, which is a member of the game.
        GameWithMaps::SetUp();
        m_pRegion = new (&m_pool) gcRegion(nullptr);
        ASSERT_NE(m_pRegion, nullptr);
    }
    void TearDown() override
    {
        // The region goes while the game and its pool are still there. The pools are members, so
        // they last until the fixture is destroyed, after TearDown.
        delete m_pRegion;
        GameWithMaps::TearDown();
    }
    // Reads the file at kPath into the region; *pEnd gets the position the
    // read left.
    bool ReadBack(unsigned int* pEnd = nullptr)
    {
        cFile file;
        // EXPECT and not ASSERT, since a function that returns a value cannot use googletest's
        // fatal assertions.
        EXPECT_TRUE(file.Open(kPath));
        bool const bRead = m_pRegion->Read(file, &m_pool);
        // Taken before the close and also after a failed read, so that a test can see how far a
        // rejected block was skipped.
        if (pEnd)
            *pEnd = file.GetCurrentPos();
        file.Close(true);
        return bRead && !file.HasFailed();
    }

    cStaticMemPool m_pool{"Region under test", 0x40000, 0};
    // Holds a second region apart from the first, so that resetting or emptying one region's pool
    // cannot touch the other's objects.
    cStaticMemPool m_otherPool{"Other region", 0x40000, 0};
    gcRegion* m_pRegion = nullptr;
};

TEST_F(RegionTest, HasItsTwelveGroupsTwoEventsAndTheMapsCompanions)
{
    int nCount = 0;
    cGroup** ppGroups = m_pRegion->GetGroups(&nCount);
    // Fatal, because the loop below runs to nCount and would index past the twelve ids if there
    // were more groups.
    ASSERT_EQ(nCount, 12);
    // The order matters as well as the set: other code finds a group by its index. Index 5, id
    // 222, is the group that owns timers in the last test.
    unsigned int const kIds[12] = {68, 25, 197, 80, 156, 222, 104, 141, 360, 474, 545, 566};
    for (int i = 0; i < nCount; ++i) {
        ASSERT_NE(ppGroups[i], nullptr) << i;
        EXPECT_EQ(ppGroups[i]->GetType()->GetTypeId(), kIds[i]) << i;
        EXPECT_EQ(ppGroups[i]->GetOwner(), m_pRegion) << i;
    }
    EXPECT_STREQ(m_pRegion->m_onRegionLoaded.GetEventName(), "OnRegionLoaded");
    EXPECT_STREQ(m_pRegion->m_onRegionUnloading.GetEventName(), "OnRegionUnloading");
    EXPECT_TRUE(m_pRegion->AllowParentCreate());
    // Nothing but the construction has happened so far, so the pool's factory and its audio pool
    // value are in place before any read.
    EXPECT_EQ(m_pool.GetFactory(), m_pRegion);
    void* pValue = nullptr;
    ASSERT_TRUE(m_pool.GetValue(cMemPool::s_audioPoolKey, &pValue));
    EXPECT_EQ(pValue, &Game().m_mapAudioPool);
}

TEST_F(RegionTest, ItsBlockNestsTheRegionBaseAndKeepsTheConfigurations)
{
    auto* pGroup = new (&m_pool) gcStreamedCinematicConfigGroup(nullptr);
    auto* pConfig = new (&m_pool) gcStreamedCinematicConfig(nullptr);
    pConfig->m_cinematic = cGUIDT<gcStreamedCinematic>{0x5C, 7};
    pConfig->m_bFullscreen = true;
    ASSERT_TRUE(pGroup->m_entries.Add(pConfig));
    ASSERT_TRUE(m_pRegion->m_cinematicConfigs.Add(pGroup));
    {
        cFile file;
        ASSERT_TRUE(file.Create(kPath));
        m_pRegion->Write(file);
        file.Close(false);
    }
    std::vector<uint8_t> const bytes = m_disc.GetFile(kPath);
    // The file has 8 bytes before the block. A block starts with 12 bytes, the marker first and
    // the version last, so the region's marker is at 8 and its version at 16. The region base
    // follows at once, with its marker at 20 and its version at 28.
    EXPECT_EQ(BigEndianWordAt(bytes, 8), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(bytes, 16), 4u) << "the region's version";
    EXPECT_EQ(BigEndianWordAt(bytes, 20), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(bytes, 28), 6u) << "the region base's version";

    // Emptied first, so that the one group found after the read must have come from the file.
    m_pRegion->m_cinematicConfigs.RemoveAll();
    ASSERT_TRUE(ReadBack());
    ASSERT_EQ(m_pRegion->m_cinematicConfigs.GetSize(), 1);
    gcStreamedCinematicConfig const* pRead = m_pRegion->FindStreamedCinematic(cGUIDT<gcStreamedCinematic>{0x5C, 7});
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(pRead->m_bFullscreen);
    EXPECT_EQ(m_pRegion->m_cinematicConfigs[0]->GetOwner(), m_pRegion);
}

// A region block of version 3 around a region base of version 3: the
// factory record, no groups, nObsolete members (each a null one), then the
// configurations of one group, here one entry; then the loaded event.
void WriteVersion3(gcRegion const& region, int nObsolete, int nStoredObsolete)
{
    cFile file;
    ASSERT_TRUE(file.Create(kPath));
    {
        cWriteBlock outer(file, 3);
        {
            // The inner scope ends the base's block before the event is written, which places the
            // event in the outer block, behind the base.
            cWriteBlock base(file, 3);
            // The qualified call bypasses the virtual Write and puts out the factory's part alone;
            // the region's own Write would produce the current form.
            region.cFactory::Write(file);
            base.Write(int{0});
            // The stored count is separate from the number of members written below, so a caller
            // can make the two disagree.
            base.Write(nStoredObsolete);
            for (int i = 0; i < nObsolete; ++i)
                base.Write(cWriteBlock::s_nNullType);
            // One entry, written straight into the base's block with no group around it, as the
            // old form has it.
            base.Write(int{1});
            gcStreamedCinematicConfig config(nullptr);
            config.m_cinematic = cGUIDT<gcStreamedCinematic>{0x5C, 8};
            base.WriteBase(&config);
        }
        region.m_onRegionLoaded.Write(file);
    }
    file.Close(false);
}

TEST_F(RegionTest, AVersionThreeBlockSkipsItsOldMembersAndYieldsOneMainGroup)
{
    WriteVersion3(*m_pRegion, 2, 2);
    ASSERT_TRUE(ReadBack());
    ASSERT_EQ(m_pRegion->m_cinematicConfigs.GetSize(), 1);
    gcStreamedCinematicConfigGroup const* pMain = m_pRegion->m_cinematicConfigs[0];
    ASSERT_NE(pMain, nullptr);
    // The old form stores its entries without a group, so both the group and its name are made by
    // the read.
    EXPECT_STREQ(pMain->GetName(), "Main");
    EXPECT_EQ(pMain->GetOwner(), m_pRegion);
    ASSERT_EQ(pMain->m_entries.GetSize(), 1);
    EXPECT_EQ(pMain->m_entries[0]->m_cinematic, (cGUIDT<gcStreamedCinematic>{0x5C, 8}));
    // A version 3 block carries the loaded event alone; the unloading event has nothing to read
    // and stays without actions.
    EXPECT_EQ(m_pRegion->m_onRegionUnloading.GetActions().GetCount(), 0);
}

TEST_F(RegionTest, AnObsoleteCountTheBlockCannotHoldFailsTheRead)
{
    // One count is negative, the other huge. At four bytes a member, 0x40000000 members need
    // 0x100000000 bytes, which is 0 in 32 bits, so a size check that multiplies in 32 bits would
    // let it through.
    for (int nStored : {-1, 0x40000000}) {
        SCOPED_TRACE(nStored);
        // Two members are written in both cases, so the count is the one thing wrong with the
        // block.
        WriteVersion3(*m_pRegion, 2, nStored);
        unsigned int const nSize = unsigned(m_disc.GetFile(kPath).size());
        unsigned int nEnd = 0;
        EXPECT_FALSE(ReadBack(&nEnd));
        // The region's block is skipped whole: only the trailer is left.
        EXPECT_EQ(nEnd, nSize - 4);
    }
}

TEST_F(RegionTest, OtherVersionsAreSkipped)
{
    // The neighbours on either side of 3 and 4, the versions read back above.
    for (unsigned int nVersion : {2u, 5u}) {
        cFile file;
        ASSERT_TRUE(file.Create(kPath));
        {
            cWriteBlock outer(file, nVersion);
            outer.Write(int{7});
        }
        file.Close(false);
        unsigned int nEnd = 0;
        EXPECT_FALSE(ReadBack(&nEnd)) << nVersion;
        // 8 bytes before the block, 12 of block header, 4 for the int and 4 to close the block
        // make 28; the file's trailer is left unread.
        EXPECT_EQ(nEnd, 28u) << nVersion;
    }
}

TEST_F(RegionTest, EntersTheWorldOnceAndFiresUnloadingOnlyWhenItLeaves)
{
    // The list is static and may still hold events fired by an earlier test.
    gcTestEventProbe::s_fired.clear();
    AppendStatement(m_pRegion->m_onRegionUnloading.GetActions(),
                    new (&m_pool) gcTestEventProbe(&m_pRegion->m_onRegionUnloading));
    // A timer that starts with its region, and one that does not.
    auto* pStarts = static_cast<gcTimer*>(m_pRegion->CreateObject(gcTimer::Type(), cGUID{0x71, 1}, false, 0, false));
    auto* pWaits = static_cast<gcTimer*>(m_pRegion->CreateObject(gcTimer::Type(), cGUID{0x71, 2}, false, 0, false));
    ASSERT_NE(pStarts, nullptr);
    ASSERT_NE(pWaits, nullptr);
    pStarts->m_nFlags = gcTimer::FLAG_START_WITH_REGION;
    pStarts->m_duration = 600;

    // A region that is not in the world refuses to leave it, and the refusal must not fire the
    // unloading event.
    EXPECT_FALSE(m_pRegion->RemoveFromWorld());
    EXPECT_TRUE(gcTestEventProbe::s_fired.empty());
    EXPECT_TRUE(m_pRegion->AddToWorld());
    EXPECT_TRUE(m_pRegion->IsInWorld());
    EXPECT_TRUE(pStarts->IsRunning());
    EXPECT_FALSE(pWaits->IsRunning());
    // A second entry is refused and leaves the region in the world, so the removal below still
    // succeeds.
    EXPECT_FALSE(m_pRegion->AddToWorld());

    EXPECT_TRUE(m_pRegion->RemoveFromWorld());
    EXPECT_EQ(FiredNames(), std::vector<std::string>{"OnRegionUnloading"});
    EXPECT_FALSE(m_pRegion->IsInWorld());
    // The region's timers stop with it.
    EXPECT_FALSE(pStarts->IsRunning());
    gcTimer::UpdateAll(0);
}

// Two triggers and a timer, created in the region with fixed GUIDs.
struct ReplicatedContent {
    explicit ReplicatedContent(gcRegion& region)
    {
        // Equal GUIDs and an equal creation order make two regions match object for object. The
        // saved stream holds no identities, so a state finds its object by position.
        for (uint32_t i = 0; i < 2; ++i)
            pTriggers[i] =
                static_cast<gcTrigger*>(region.CreateObject(gcTrigger::Type(), cGUID{0x72, i}, false, 0, false));
        pTimer = static_cast<gcTimer*>(region.CreateObject(gcTimer::Type(), cGUID{0x71, 1}, false, 0, false));
    }
    gcTrigger* pTriggers[2] = {};
    gcTimer* pTimer = nullptr;
};

TEST_F(RegionTest, ASavedGameCarriesTriggersPortalsAndTimersInGroupOrder)
{
    BuildMap(gcConfig::gcMapRegionPreset_Small);
    ReplicatedContent const written(*m_pRegion);
    ASSERT_NE(written.pTimer, nullptr);
    // The triggers get different states, so that a swapped order would show in the bits.
    written.pTriggers[1]->Activate(true);
    written.pTimer->m_duration = 600;
    written.pTimer->Activate(true, true);
    // Set after Activate, so that 250 is what gets saved whatever starting does to the elapsed
    // time.
    written.pTimer->m_elapsed = 250;

    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof(buffer));
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    m_pRegion->MemCardReplicate(writer);

    // Each list: its present bit, then its content; no room set, so no
    // portals (a count of 0 takes two bits with the shortcut).
    uint8_t expectedBuffer[64] = {};
    cOutStream expected(expectedBuffer, sizeof(expectedBuffer));
    // Read in order: triggers present, the first off, the second on; portals present with a count
    // of 0; timers present, one running, then its duration and elapsed time.
    expected.Write(1u, 1, false);
    expected.Write(0u, 1, false);
    expected.Write(1u, 1, false);
    expected.Write(1u, 1, false);
    expected.Write(0, 8, true);
    expected.Write(1u, 1, false);
    expected.Write(1u, 1, false);
    expected.Write(600, 32, true);
    expected.Write(250, 32, true);
    // Compared first because both buffers start zeroed: missing zero bits at the end would not
    // show in the bytes.
    ASSERT_EQ(out.m_nBitPos, expected.m_nBitPos);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 16), std::vector<uint8_t>(expectedBuffer, expectedBuffer + 16));

    // A region holding the same objects takes the states over.
    gcRegion* pOther = new (&m_otherPool) gcRegion(nullptr);
    ASSERT_NE(pOther, nullptr);
    ReplicatedContent const read(*pOther);
    ASSERT_NE(read.pTimer, nullptr);
    cInStream in(buffer, sizeof(buffer));
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    pOther->MemCardReplicate(reader);
    EXPECT_FALSE(read.pTriggers[0]->IsEnabled());
    EXPECT_TRUE(read.pTriggers[1]->IsEnabled());
    EXPECT_TRUE(read.pTimer->IsRunning());
    EXPECT_EQ(int(read.pTimer->m_duration), 600);
    EXPECT_EQ(int(read.pTimer->m_elapsed), 250);
    // The reader has to stop at the very bit where the writer did, or whatever follows in a save
    // would be misread.
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    m_pRegion->RemoveFromWorld();
    // Timers and triggers of both regions are switched off while both still exist; the read
    // pointers lead into pOther, which is deleted last.
    gcTimer::DeactivateAll(&m_pool);
    gcTimer::DeactivateAll(&m_otherPool);
    for (gcTrigger* pTrigger : written.pTriggers)
        pTrigger->Activate(false);
    for (gcTrigger* pTrigger : read.pTriggers)
        pTrigger->Activate(false);
    delete pOther;
}

TEST_F(RegionTest, ACopyKeepsItsOwnGroupsAndCopiesTheStatements)
{
    AppendStatement(m_pRegion->m_onRegionLoaded.GetActions(),
                    new (&m_pool) gcTestEventProbe(&m_pRegion->m_onRegionLoaded));
    gcRegion* pCopy = new (&m_pool) gcRegion(nullptr);
    ASSERT_NE(pCopy, nullptr);
    pCopy->AssignCopy(m_pRegion);
    EXPECT_EQ(pCopy->m_onRegionLoaded.GetActions().GetCount(), 1);
    // The count alone would also fit a shared list; different first statements show that the copy
    // has its own.
    EXPECT_NE(pCopy->m_onRegionLoaded.GetActions().GetFirst(), m_pRegion->m_onRegionLoaded.GetActions().GetFirst());
    int nCount = 0;
    EXPECT_NE(pCopy->GetGroups(&nCount)[0], m_pRegion->GetGroups(&nCount)[0]);
    // Both end without deleting the other's groups.
    delete pCopy;
}

// A region streamed into a slot keeps its groups in the slot's pool, which
// DeleteRegion resets: a copy made elsewhere holds groups of its own, in its
// own pool and owned by it, and goes on working after the source's slot is
// released.
TEST_F(RegionTest, ACopyOutlivesTheSlotOfItsSource)
{
    SaveRegion(cGUID{0x52, 1});
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
    map.ClearStateBits(gcMap::STATE_NOT_HANDED_OVER);
    gcRegion* pSource = map.LoadRegion(cGUIDT<gcRegion>{0x52, 1}, 0, true);
    ASSERT_NE(pSource, nullptr);
    gcRegion* pCopy = new (&m_otherPool) gcRegion(nullptr);
    ASSERT_NE(pCopy, nullptr);
    pCopy->AssignCopy(pSource);
    // From here on pSource and everything in its slot is gone, so the checks below use the copy
    // alone.
    map.DeleteRegion(0);
    int nCount = 0;
    cGroup** const ppGroups = pCopy->GetGroups(&nCount);
    ASSERT_EQ(nCount, gcRegion::s_nNumGroups);
    for (int i = 0; i < nCount; ++i) {
        ASSERT_NE(ppGroups[i], nullptr) << i;
        EXPECT_EQ(ppGroups[i]->GetOwner(), pCopy) << i;
        EXPECT_EQ(cMemPool::GetPoolFromPtr(ppGroups[i]), &m_otherPool) << i;
    }
    cObject* pTimer = pCopy->CreateObject(gcTimer::Type(), cGUID{0x71, 1}, false, 0, false);
    ASSERT_NE(pTimer, nullptr);
    // Creating a timer goes through the copy's own timer group, which shows that the group still
    // works and is not merely present.
    EXPECT_EQ(pTimer->GetOwner(), ppGroups[5]);
    delete pCopy;
}

} // namespace
