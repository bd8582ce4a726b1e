// Loading screens: the current one, the pools it owns, its 20 groups, and
// its block (version 2 with groups, version 1 without, others refused).
#include "game/gcLoadingScreen.h"

#include "core/cFile.h"
#include "core/cGroup.h"
#include "core/cMemPool.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/RecordFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using L = gcLoadingScreen;

// Fixture whose game pool, holding the video and audio pools under their keys, is the one the
// loading screen is created in. The tests follow its lifetime, its groups, and blocks written,
// altered and read back through a test disc. The current screen is a static pointer, so each test
// deletes the screen it creates before the next one starts.
class LoadingScreenTest : public testing::Test {
protected:
    LoadingScreenTest()
    {
        // Must precede Create: New gets only m_pool, so these two entries are its link to the
        // pools it also becomes the factory of.
        m_pool.SetValue(cMemPool::s_videoPoolKey, &m_video);
        m_pool.SetValue(cMemPool::s_audioPoolKey, &m_audio);
    }
    L* Create() { return static_cast<L*>(L::New(&m_pool, nullptr)); }

    // Reads bytes into the loading screen with its own pool, as the game
    // loads it; *pEnd receives the position the read left.
    bool Read(std::vector<uint8_t> const& bytes, L& screen, unsigned int* pEnd)
    {
        m_disc.PutFile(kRecordFilePath, bytes);
        cFile file;
        EXPECT_TRUE(file.Open(kRecordFilePath));
        // The position is taken while the file is still open. It is reported for refused reads
        // too, so callers can check where those stop.
        bool const bRead = screen.Read(file, &m_pool);
        *pEnd = file.GetCurrentPos();
        file.Close(true);
        return bRead && !file.HasFailed();
    }

    cStaticMemPool m_pool{"Loading/Cinematic", 0x60000, 0};
    cStaticMemPool m_video{"Loading/Cinematic Video", 0x1000, 2};
    cStaticMemPool m_audio{"Loading/Cinematic Audio", 0x1000, 4};
    TestDisc m_disc;
};

TEST_F(LoadingScreenTest, IsTheCurrentOneAndOwnsItsPoolsUntilDestroyed)
{
    EXPECT_EQ(L::s_pLoadingScreen, nullptr);
    L* pScreen = Create();
    ASSERT_NE(pScreen, nullptr);
    EXPECT_EQ(L::s_pLoadingScreen, pScreen);
    EXPECT_EQ(pScreen->GetType()->GetTypeId(), 399u);
    EXPECT_EQ(m_pool.GetFactory(), pScreen);
    EXPECT_EQ(m_video.GetFactory(), pScreen);
    EXPECT_EQ(m_audio.GetFactory(), pScreen);
    EXPECT_EQ(pScreen->m_dialog.m_nHandle, 0u);
    delete pScreen;
    EXPECT_EQ(L::s_pLoadingScreen, nullptr);
    EXPECT_EQ(m_pool.GetFactory(), nullptr);
    EXPECT_EQ(m_video.GetFactory(), nullptr);
    EXPECT_EQ(m_audio.GetFactory(), nullptr);
}

TEST_F(LoadingScreenTest, HasItsTwentyGroupsInOrder)
{
    L* pScreen = Create();
    int nCount = 0;
    cGroup** ppGroups = pScreen->GetGroups(&nCount);
    // Asserted first because the loop indexes that many slots.
    ASSERT_EQ(nCount, 20);
    unsigned int const kGroupIds[20] = {11, 17, 62, 139, 117, 136, 39,  65,  47, 407,
                                        40, 15, 58, 60,  70,  124, 172, 183, 31, 143};
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(ppGroups[i], nullptr) << i;
        // Compared slot by slot, so the same groups in another order fail.
        EXPECT_EQ(ppGroups[i]->GetType()->GetTypeId(), kGroupIds[i]) << i;
        EXPECT_EQ(ppGroups[i]->GetOwner(), pScreen) << i;
        EXPECT_EQ(cMemPool::GetPoolFromPtr(ppGroups[i]), &m_pool) << i;
    }
    delete pScreen;
}

TEST_F(LoadingScreenTest, ReadsVersionTwoWithGroupsAndVersionOneWithout)
{
    L* pScreen = Create();
    std::vector<uint8_t> const version2 = WriteRecordFile(m_disc, *pScreen);
    // The outer block of version 2, then the factory's own block.
    ASSERT_GT(version2.size(), 32u);
    EXPECT_EQ(BigEndianWordAt(version2, 8), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(version2, 16), 2u);
    EXPECT_EQ(BigEndianWordAt(version2, 20), kBlockBeginMarker);
    // Groups section: count 20, every slot present.
    unsigned int const nFactoryEnd = BigEndianWordAt(version2, 24) + 4;
    // The word at 24 is the absolute offset of the factory block's end marker; adding 4 steps over
    // that marker to the group count.
    EXPECT_EQ(BigEndianWordAt(version2, nFactoryEnd), 20u);
    EXPECT_EQ(version2[nFactoryEnd + 4], 1u);
    unsigned int nEnd = 0;
    EXPECT_TRUE(Read(version2, *pScreen, &nEnd));
    // The read stops after the outer block's end marker, leaving just the 4-byte file trailer.
    EXPECT_EQ(nEnd, version2.size() - 4);

    // Version 1: the same factory block, then straight to the dialog handle
    // (an empty reference, all ones).
    std::vector<uint8_t> const factory(version2.begin() + 20, version2.begin() + nFactoryEnd);
    BigEndianBytes version1;
    // Block ends are absolute offsets, so the copied factory block stays valid only because it
    // starts at 20 here too. The handle takes nFactoryEnd to nFactoryEnd + 4, where the end marker
    // follows; the read therefore ends at nFactoryEnd + 8.
    version1.FileHeader().BlockBegin(nFactoryEnd + 4, 1);
    for (uint8_t b : factory)
        version1.U8(b);
    version1.U32(0xFFFFFFFF).BlockEnd().FileTrailer();
    EXPECT_TRUE(Read(version1, *pScreen, &nEnd));
    EXPECT_EQ(nEnd, nFactoryEnd + 8);
    EXPECT_EQ(pScreen->m_dialog.m_nHandle, 0u);

    // The versions just outside the accepted 1 and 2. The payload word sits at 20 and the end
    // marker at 24, so a refused block is still skipped whole, to 28.
    for (uint32_t nVersion : {0u, 3u}) {
        BigEndianBytes other;
        other.FileHeader().BlockBegin(24, nVersion).U32(7).BlockEnd().FileTrailer();
        EXPECT_FALSE(Read(other, *pScreen, &nEnd)) << nVersion;
        EXPECT_EQ(nEnd, 28u) << nVersion;
    }
    delete pScreen;
}

} // namespace
