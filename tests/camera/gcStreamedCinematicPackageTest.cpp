// A streamed cinematic's package file (version 2 with its groups, version
// 1 without), copies, the slot a destroyed package leaves, and the
// package's part of a saved game.
#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "core/cGroup.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cOutStream.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/RecordFile.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for packages made in the game's loading pool. The current slot number stays 0, so each
// package takes slot 1 and a newer one replaces an older one there.
class StreamedPackageTest : public GameWithMaps {
protected:
    void TearDown() override
    {
        // Deleting an instance takes it off the active list, which is what ends this loop. It
        // comes before the pools are reset, because an instance's destructor still clears the
        // pointer in its package.
        while (gcCinematicInstance::s_pFirstActive)
            delete gcCinematicInstance::s_pFirstActive;
        Game().ResetLoadingCinematicPools();
        gcStreamedCinematic::s_nStreamedCinematic = 0;
        GameWithMaps::TearDown();
    }
    gcStreamedCinematic* Package()
    {
        auto* pPackage = new (&Game().m_loadingPool) gcStreamedCinematic(nullptr, false);
        EXPECT_NE(pPackage, nullptr);
        return pPackage;
    }
    // Gives the package's cinematic events at the times.
    static void AddEvents(gcStreamedCinematic& package, std::vector<int> const& times)
    {
        gcCinematic* pCinematic = package.GetCinematic();
        for (int nTime : times) {
            // The events come from the pool that holds the package, so they share the lifetime of
            // the pool's content. Callers pass the times in ascending order.
            auto* pEvent = new (cMemPool::GetPoolFromPtrOrFallback(&package)) gcCinematicEvent(pCinematic);
            pEvent->m_time = nTime;
            EXPECT_TRUE(pCinematic->m_events.Add(pEvent));
        }
    }
    // The bytes slice [from, to) with every block end word inside it moved
    // by nDelta.
    static Bytes Moved(Bytes const& bytes, size_t from, size_t to, int nDelta)
    {
        // End words are offsets from the start of the file, so a block that changes its place
        // needs each of them corrected, nested ones included. With nDelta -40 an end word of 200
        // becomes 160. The slice must start on a word boundary, as it is searched word by word.
        Bytes slice(bytes.begin() + from, bytes.begin() + to);
        for (size_t i = 0; i + 8 <= slice.size(); i += 4)
            if (BigEndianWordAt(slice, i) == kBlockBeginMarker) {
                // A negative nDelta is converted to unsigned here, and the wrap-around of the
                // addition gives the smaller offset.
                uint32_t const nEnd = BigEndianWordAt(slice, i + 4) + nDelta;
                for (int b = 0; b < 4; ++b)
                    slice[i + 4 + b] = static_cast<uint8_t>(nEnd >> (24 - 8 * b));
            }
        return slice;
    }
    // The first byte after a block that begins at nBlock: its end word names the end marker, which
    // is 4 bytes long.
    static uint32_t EndOf(Bytes const& bytes, size_t nBlock) { return BigEndianWordAt(bytes, nBlock + 4) + 4; }

    TestDisc m_disc;
};

TEST_F(StreamedPackageTest, APackageFileHoldsItsFactoryGroupsAndCinematicAndVersion1HasNoGroups)
{
    gcStreamedCinematic* pPackage = Package();
    AddEvents(*pPackage, {300, 900});
    pPackage->GetCinematic()->m_bInterruptible = true;
    Bytes const v2 = WriteRecordFile(m_disc, *pPackage);
    EXPECT_EQ(BigEndianWordAt(v2, 16), 2u);
    // The factory record, the groups, then the cinematic's block last.
    uint32_t const nFactoryEnd = EndOf(v2, 20);
    // The cinematic's block ends right before the package's end marker.
    uint32_t nCinematic = nFactoryEnd;
    // Walks word by word over the groups until a begin marker is found whose block leaves exactly
    // 8 bytes: the package's end marker and the trailer. Blocks of the groups, or blocks nested in
    // the cinematic, end earlier. The end word is looked at only when the marker matched.
    while (nCinematic + 8 < v2.size() &&
           !(BigEndianWordAt(v2, nCinematic) == kBlockBeginMarker && EndOf(v2, nCinematic) + 8 == v2.size()))
        nCinematic += 4;
    ASSERT_LT(nCinematic + 8, v2.size());
    EXPECT_EQ(BigEndianWordAt(v2, nCinematic + 8), 5u);
    EXPECT_EQ(EndOf(v2, nCinematic) + 8, v2.size());
    // Empties the slot before the packages that are read below take it.
    delete pPackage;

    for (int nVersion : {2, 1}) {
        Bytes bytes = v2;
        if (nVersion == 1) {
            // The factory record, then straight the cinematic.
            int const nDelta = -static_cast<int>(nCinematic - nFactoryEnd);
            // Version 1 is assembled from version 2: everything up to the end of the factory
            // record, the cinematic's block moved forward over the groups, then the last 8 bytes.
            // If the groups took 100 bytes, nDelta is -100.
            bytes = Bytes(v2.begin(), v2.begin() + nFactoryEnd);
            bytes[19] = 1;
            Bytes const cinematic = Moved(v2, nCinematic, v2.size() - 8, nDelta);
            bytes.insert(bytes.end(), cinematic.begin(), cinematic.end());
            bytes.insert(bytes.end(), v2.end() - 8, v2.end());
            // The package's own end word lies outside the moved slice, so it is lowered separately
            // by the same amount.
            uint32_t const nEnd = BigEndianWordAt(bytes, 12) + nDelta;
            for (int b = 0; b < 4; ++b)
                bytes[12 + b] = static_cast<uint8_t>(nEnd >> (24 - 8 * b));
        }
        gcStreamedCinematic* pRead = Package();
        unsigned int nEnd = 0;
        ASSERT_TRUE(ReadRecordFile(m_disc, bytes, *pRead, &nEnd, &Game().m_loadingPool)) << nVersion;
        EXPECT_EQ(nEnd, bytes.size() - 4);
        ASSERT_EQ(pRead->GetCinematic()->GetNumEvents(), 2);
        EXPECT_EQ(pRead->GetCinematic()->GetEvent(1)->m_time.m_nTicks, 900);
        EXPECT_TRUE(pRead->IsInterruptible());
        int nGroups = 0;
        cGroup** ppGroups = pRead->GetGroups(&nGroups);
        // A package has its 27 groups even when the file holds none; version 1 leaves them without
        // members, just as reading the empty groups of version 2 does.
        ASSERT_EQ(nGroups, 27);
        for (int i = 0; i < nGroups; ++i)
            EXPECT_EQ(ppGroups[i]->GetMembers(), nullptr);
        delete pRead;
    }
    // Any other version is skipped and fails.
    Bytes v3 = v2;
    // Only the low byte of the version word changes, so the end word still leads to the block's
    // real end.
    v3[19] = 3;
    gcStreamedCinematic* pRead = Package();
    unsigned int nEnd = 0;
    EXPECT_FALSE(ReadRecordFile(m_disc, v3, *pRead, &nEnd, &Game().m_loadingPool));
    EXPECT_EQ(nEnd, v3.size() - 4);
}

TEST_F(StreamedPackageTest, AnOldPackagesDestructorLeavesANewerOneInItsSlot)
{
    gcStreamedCinematic* pOld = Package();
    gcStreamedCinematic* pNew = Package();
    ASSERT_EQ(pOld->GetSlot(), pNew->GetSlot());
    int const nSlot = pNew->GetSlot();
    // The slot already points at the newer package. The destructor clears a slot only while it
    // still points at the package being destroyed.
    delete pOld;
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[nSlot], pNew);
    delete pNew;
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[nSlot], nullptr);
}

TEST_F(StreamedPackageTest, ACopyTakesTheCinematicAndFlagsButNoInstance)
{
    gcStreamedCinematic* pSource = Package();
    AddEvents(*pSource, {0, 600});
    auto* pInstance = new (&Game().m_dynamicInstancesPool) gcCinematicInstance(pSource->GetCinematic());
    // The source is playing while it is copied, so a copied instance pointer would leave two
    // packages claiming one instance.
    ASSERT_TRUE(pInstance->Play(cHandle(), 0.0f, false));
    gcStreamedCinematic* pCopy = Package();
    pCopy->AssignCopy(pSource);
    EXPECT_EQ(pCopy->GetCinematic()->GetNumEvents(), 2);
    EXPECT_EQ(pCopy->GetInstance(), nullptr);
    // The counts alone would also match if both cinematics shared their events; differing
    // addresses rule that out.
    EXPECT_NE(pCopy->GetCinematic()->GetEvent(0), pSource->GetCinematic()->GetEvent(0));
}

class StreamedPackageSaveTest : public StreamedPackageTest {
protected:
    // Returns the number of bits written. Restore returns the number of bits read, and the tests
    // compare the two, because a record that is not consumed exactly would shift whatever follows
    // it in the saved game.
    int Save(gcStreamedCinematic& package, uint8_t* pBuffer, int nSize)
    {
        cOutStream out(pBuffer, nSize);
        gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
        writer.SetMemCardStream(&out);
        package.Replicate(&writer);
        return out.m_nBitPos;
    }
    int Restore(gcStreamedCinematic& package, uint8_t const* pBuffer, int nSize)
    {
        cInStream in(pBuffer, nSize);
        gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
        reader.SetMemCardStream(&in);
        package.Replicate(&reader);
        return in.m_nBitPos;
    }
};

TEST_F(StreamedPackageSaveTest, APlayingPackageIsRestoredWithItsInstancesClock)
{
    gcStreamedCinematic* pPackage = Package();
    AddEvents(*pPackage, {0, 600, 6000});
    auto* pInstance = new (&Game().m_dynamicInstancesPool) gcCinematicInstance(pPackage->GetCinematic());
    ASSERT_TRUE(pInstance->Play(cHandle(), 1.0f, false));
    // At 900 the events at 0 and 600 are past and the one at 6000 is not, so the next event is
    // number 2. That value and the elapsed 900 are expected again after restoring.
    ASSERT_TRUE(pInstance->Update(900));
    uint8_t buffer[128] = {};
    int const nBits = Save(*pPackage, buffer, sizeof(buffer));
    // With the instance gone, the one found after Restore must have been created from the record.
    delete pInstance;
    EXPECT_EQ(pPackage->GetInstance(), nullptr);

    EXPECT_EQ(Restore(*pPackage, buffer, sizeof(buffer)), nBits);
    gcCinematicInstance* pRestored = pPackage->GetInstance();
    ASSERT_NE(pRestored, nullptr);
    EXPECT_EQ(pRestored->GetElapsed().m_nTicks, 900);
    EXPECT_EQ(pRestored->m_nNextEvent, 2);
    EXPECT_EQ(pRestored->m_fParameter, 1.0f);
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, pRestored);
}

TEST_F(StreamedPackageSaveTest, RestoringAPackageSavedWithoutInstanceDeletesThePlayingOne)
{
    gcStreamedCinematic* pPackage = Package();
    AddEvents(*pPackage, {0, 6000});
    uint8_t buffer[16] = {};
    // Without an instance the whole record is a single bit.
    EXPECT_EQ(Save(*pPackage, buffer, sizeof(buffer)), 1);
    auto* pInstance = new (&Game().m_dynamicInstancesPool) gcCinematicInstance(pPackage->GetCinematic());
    ASSERT_TRUE(pInstance->Play(cHandle(), 0.0f, false));
    EXPECT_FALSE(pPackage->GetNeedsDelete());
    // The clear bit removes an instance that is playing now. pInstance must not be used after this
    // call; the package has dropped it and the active list is empty.
    EXPECT_EQ(Restore(*pPackage, buffer, sizeof(buffer)), 1);
    EXPECT_EQ(pPackage->GetInstance(), nullptr);
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, nullptr);
    EXPECT_TRUE(pPackage->GetNeedsDelete());
}

TEST_F(StreamedPackageSaveTest, ARecordForACinematicWithoutEventsIsReadWhole)
{
    gcStreamedCinematic* pPlaying = Package();
    // The record comes from a package that can play, while the package it is restored into has no
    // events.
    AddEvents(*pPlaying, {0, 6000});
    auto* pInstance = new (&Game().m_dynamicInstancesPool) gcCinematicInstance(pPlaying->GetCinematic());
    ASSERT_TRUE(pInstance->Play(cHandle(), 0.0f, false));
    uint8_t buffer[128] = {};
    int const nBits = Save(*pPlaying, buffer, sizeof(buffer));
    gcStreamedCinematic* pEmpty = Package();
    // No instance can continue here, yet the record's bits must all be consumed. The package is
    // left without an instance and marked for deletion.
    EXPECT_EQ(Restore(*pEmpty, buffer, sizeof(buffer)), nBits);
    EXPECT_EQ(pEmpty->GetInstance(), nullptr);
    EXPECT_TRUE(pEmpty->GetNeedsDelete());
}

} // namespace

namespace {

TEST_F(StreamedPackageSaveTest, ARestoredPackageInstanceTakesNoSuccessor)
{
    // A saved record naming a successor: the package's instance would leave
    // the package for it while the package still pointed at it.
    gcStreamedCinematic* pPackage = Package();
    AddEvents(*pPackage, {0, 6000});
    // A cinematic with a GUID, registered and marked as loaded, so that the record's handle names
    // something that exists and is not dropped merely for being unresolved.
    auto* pOther = new (&Game().m_loadingPool) gcCinematic(nullptr);
    pOther->SetGUID(cGUID(0xC1, 0x77));
    ASSERT_TRUE(cManager::Add(pOther));
    pOther->SetLoadResult(true);
    uint8_t buffer[128] = {};
    cOutStream out(buffer, sizeof(buffer));
    // Written by hand in the form that Restore expects: one set bit for an instance, then its
    // record.
    out.Write(1u, 1, false);
    gcCinematicInstance::cRecord record;
    record.m_nNextEvent = 1;
    record.m_nextCinematic = cHandle(pOther);
    record.Write(out);
    int const nBits = out.m_nBitPos;
    EXPECT_EQ(Restore(*pPackage, buffer, sizeof(buffer)), nBits);
    gcCinematicInstance* pRestored = pPackage->GetInstance();
    ASSERT_NE(pRestored, nullptr);
    // The successor was read, as the bit count shows, but it is not kept on the instance.
    EXPECT_EQ(pRestored->m_nextCinematic, cHandle());
    // The instance goes before the pools are reset in TearDown, and clears the package's pointer
    // to it.
    delete pRestored;
    delete pOther;
}

} // namespace
