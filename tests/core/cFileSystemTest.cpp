#include "core/cFileSystem.h"

#include "core/cCommandLine.h"
#include "core/cDynamicMemAllocator.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cThread.h"
#include "core/cUpdateOS.h"
#include "tests/fixtures/SpreadRecords.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    return v;
}

// The drive's test faces and the file system's callback are process-wide:
// every test leaves them as it found them.
class FileSystemTest : public testing::Test {
protected:
    // The command line is left as other tests set it.
    void SetUp() override { cFileSystem::Initialize(s_sCommandLine); }
    void TearDown() override
    {
        DVDHostSetDriveStatus(DVD_STATE_END);
        DVDHostSetReadDelay(0);
        cFileSystem::s_errorNotify = nullptr;
        cFileSystem::GetFileStatus();
        s_bResetDisabled = false;
        for (int i = 0; i < cFileSystemPlatform::s_nNumOpenFiles; ++i)
            EXPECT_FALSE(cFileSystemPlatform::GetOpenFiles()[i].IsOpen()) << "slot " << i << " left open";
    }

    // Reads nCount bytes at nPos and checks them against the pattern.
    static void ExpectBytesAt(cFileHandle* pHandle, std::vector<uint8_t> const& bytes, unsigned int nPos,
                              unsigned int nCount)
    {
        cFileSystem::SetCurrentPos(pHandle, nPos);
        EXPECT_EQ(cFileSystem::GetCurrentPos(pHandle), nPos);
        std::vector<uint8_t> got(nCount);
        EXPECT_EQ(cFileSystem::Read(pHandle, got.data(), nCount), nCount) << "at " << nPos;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + nPos)) << "at " << nPos;
        EXPECT_EQ(cFileSystem::GetCurrentPos(pHandle), nPos + nCount);
    }

    TestDisc m_disc;
};

TEST_F(FileSystemTest, SequentialReadsCrossBlockBoundaries)
{
    // 100,000 bytes: three full blocks and a tail that is rounded up to 32.
    std::vector<uint8_t> bytes = Pattern(100000);
    m_disc.PutFile("Data/big.bin", bytes);
    cFileHandle* pHandle = cFileSystem::Open("Data/big.bin");
    ASSERT_NE(pHandle, nullptr);
    EXPECT_EQ(cFileSystem::GetSize(pHandle), 100000u);
    EXPECT_EQ(cFileSystem::Read(pHandle, nullptr, 0), 0u);

    std::vector<uint8_t> got(bytes.size());
    unsigned int const chunks[] = {32768, 1, 7, 40000, 3, 32768};
    unsigned int nPos = 0;
    for (unsigned int nChunk : chunks) {
        nChunk = std::min<unsigned int>(nChunk, 100000 - nPos);
        EXPECT_EQ(cFileSystem::Read(pHandle, got.data() + nPos, nChunk), nChunk);
        nPos += nChunk;
        EXPECT_EQ(cFileSystem::GetCurrentPos(pHandle), nPos);
    }
    ASSERT_EQ(nPos, 100000u);
    EXPECT_EQ(got, bytes);
    EXPECT_FALSE(cFileSystem::HasFailed(pHandle));
    cFileSystem::Close(pHandle);
}

TEST_F(FileSystemTest, SeeksInsideAndOutsideTheLoadedBlocks)
{
    std::vector<uint8_t> bytes = Pattern(40004);
    m_disc.PutFile("a.bin", bytes);
    cFileHandle* pHandle = cFileSystem::Open("a.bin");
    ASSERT_NE(pHandle, nullptr);
    // The next block, a block behind, the current one, the tail, a read
    // that straddles two blocks, the start again.
    for (unsigned int nPos : {40000u, 100u, 32767u, 39990u, 32760u, 0u, 32768u})
        ExpectBytesAt(pHandle, bytes, nPos, std::min(14u, 40004u - nPos));
    EXPECT_FALSE(cFileSystem::HasFailed(pHandle));
    cFileSystem::Close(pHandle);
}

TEST_F(FileSystemTest, ReadsPastTheEndGiveOnlyTheBytesThereAre)
{
    std::vector<uint8_t> bytes = Pattern(40004);
    m_disc.PutFile("a.bin", bytes);
    cFileHandle* pHandle = cFileSystem::Open("a.bin");
    ASSERT_NE(pHandle, nullptr);

    cFileSystem::SetCurrentPos(pHandle, 40000);
    uint8_t got[16];
    std::fill(std::begin(got), std::end(got), 0xCC);
    EXPECT_EQ(cFileSystem::Read(pHandle, got, 16), 4u);
    EXPECT_TRUE(std::equal(got, got + 4, bytes.begin() + 40000));
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ(got[i], 0) << i;
    EXPECT_TRUE(cFileSystem::HasFailed(pHandle));
    EXPECT_EQ(cFileSystem::GetCurrentPos(pHandle), 40004u);
    EXPECT_EQ(cFileSystem::Read(pHandle, got, 16), 0u);
    cFileSystem::Close(pHandle);

    // A seek past the end stops at the end.
    pHandle = cFileSystem::Open("a.bin");
    ASSERT_NE(pHandle, nullptr);
    EXPECT_FALSE(cFileSystem::HasFailed(pHandle)) << "a new open starts sound";
    cFileSystem::SetCurrentPos(pHandle, 1000000);
    EXPECT_EQ(cFileSystem::GetCurrentPos(pHandle), 40004u);
    EXPECT_TRUE(cFileSystem::HasFailed(pHandle));
    cFileSystem::Close(pHandle);

    // An empty file has nothing to read.
    m_disc.PutFile("empty.bin", {});
    pHandle = cFileSystem::Open("empty.bin");
    ASSERT_NE(pHandle, nullptr);
    EXPECT_EQ(cFileSystem::Read(pHandle, got, 4), 0u);
    EXPECT_TRUE(cFileSystem::HasFailed(pHandle));
    cFileSystem::Close(pHandle);

    // Without a handle nothing is read and the destination is cleared.
    std::fill(std::begin(got), std::end(got), 0xCC);
    EXPECT_EQ(cFileSystem::Read(nullptr, got, 16), 0u);
    EXPECT_EQ(got[15], 0);
    EXPECT_TRUE(cFileSystem::HasFailed(nullptr));
}

TEST_F(FileSystemTest, TwoSlotsAtMost)
{
    m_disc.PutFile("a.bin", Pattern(10));
    cFileHandle* pFirst = cFileSystem::Open("a.bin");
    cFileHandle* pSecond = cFileSystem::Open("a.bin");
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pFirst, pSecond);
    EXPECT_EQ(cFileSystem::Open("a.bin"), nullptr);
    cFileSystem::Close(pFirst);
    EXPECT_STREQ(pFirst->GetPath(), "");
    cFileHandle* pThird = cFileSystem::Open("a.bin");
    EXPECT_EQ(pThird, pFirst);
    cFileSystem::Close(pThird);
    cFileSystem::Close(pSecond);
}

TEST_F(FileSystemTest, PathsAreDiscPathsThatStayOnTheDisc)
{
    m_disc.PutFile("Data/file.bin", Pattern(10));
    struct Case {
        char const* pPath;
        char const* pOpened; // the slot's path; null: refused
    } const cases[] = {
        {"Data/file.bin", "Data/file.bin"},     {"Data\\file.bin", "Data/file.bin"}, // backslashes count as slashes
        {"\\Data\\file.bin", "/Data/file.bin"}, {"Data/../Data/file.bin", nullptr},
        {"..\\Data\\file.bin", nullptr},        {"Data/missing.bin", nullptr},
    };
    for (Case const& c : cases) {
        cFileHandle* pHandle = cFileSystem::Open(c.pPath);
        EXPECT_EQ(pHandle != nullptr, c.pOpened != nullptr) << c.pPath;
        if (pHandle) {
            EXPECT_STREQ(pHandle->GetPath(), c.pOpened);
            cFileSystem::Close(pHandle);
        }
    }
    EXPECT_TRUE(cFileSystem::Exists("Data/file.bin"));
    EXPECT_FALSE(cFileSystem::Exists("Data/../Data/file.bin"));
    EXPECT_FALSE(cFileSystem::Exists("Data/missing.bin"));
    std::string longPath(300, 'a');
    EXPECT_EQ(cFileSystem::Open(longPath.c_str()), nullptr);
}

TEST_F(FileSystemTest, TheDiscIsReadOnlyWithoutAWritableRoot)
{
    DVDHostSetWritableRoot(nullptr);
    EXPECT_TRUE(cFileSystem::IsReadOnly("a.bin"));
    EXPECT_EQ(cFileSystem::Create("a.bin"), nullptr);
    m_disc.PutFile("b.bin", Pattern(10));
    cFileHandle* pHandle = cFileSystem::Open("b.bin");
    ASSERT_NE(pHandle, nullptr);
    EXPECT_EQ(cFileSystem::Write(pHandle, "xyz", 3), 0u);
    cFileSystem::Close(pHandle);
    EXPECT_EQ(m_disc.GetFile("b.bin"), Pattern(10));
    EXPECT_FALSE(std::filesystem::exists(m_disc.Path() / "a.bin"));

    DVDHostSetWritableRoot(m_disc.Path().c_str());
    EXPECT_FALSE(cFileSystem::IsReadOnly("a.bin"));
}

TEST_F(FileSystemTest, WritesThroughTheWritableRoot)
{
    cBuildPath("Out/Sub/a.bin");
    cFileHandle* pHandle = cFileSystem::Create("Out/Sub/a.bin");
    ASSERT_NE(pHandle, nullptr);
    EXPECT_EQ(cFileSystem::Write(pHandle, "abcdef", 6), 6u);
    cFileSystem::SetCurrentPos(pHandle, 1);
    EXPECT_EQ(cFileSystem::Write(pHandle, "XY", 2), 2u);
    EXPECT_EQ(cFileSystem::GetCurrentPos(pHandle), 3u);
    cFileSystem::SetCurrentPos(pHandle, 8);
    EXPECT_EQ(cFileSystem::Write(pHandle, "!", 1), 1u);
    EXPECT_EQ(cFileSystem::GetSize(pHandle), 9u);
    cFileSystem::Close(pHandle);
    EXPECT_EQ(m_disc.GetFile("Out/Sub/a.bin"), (std::vector<uint8_t>{'a', 'X', 'Y', 'd', 'e', 'f', 0, 0, '!'}));
    EXPECT_EQ(cFileSystem::Create("Out/../../a.bin"), nullptr);
}

// Writes of every size at positions that move back (patches near and far),
// forward past the end (gaps) and over bytes stored long ago, against a
// plain model of the file: the handle collects them in its buffer and stores
// them in pieces, and the file holds exactly what was written, zeros in the
// gaps.
TEST_F(FileSystemTest, BufferedWritesStoreExactlyWhatWasWritten)
{
    cFileHandle* pHandle = cFileSystem::Create("w.bin");
    ASSERT_NE(pHandle, nullptr);
    std::vector<uint8_t> model;
    uint32_t nPos = 0;
    uint32_t nSeed = 12345;
    auto Next = [&] { return nSeed = nSeed * 1103515245u + 12345u, nSeed >> 8; };
    for (int step = 0; step < 3000; ++step) {
        uint32_t const r = Next();
        switch (r % 8) {
        case 0: nPos = Next() % (static_cast<uint32_t>(model.size()) + 1); break; // anywhere back
        case 1: nPos = static_cast<uint32_t>(model.size()) + Next() % 9; break;   // past the end
        case 2: nPos = nPos >= 40 ? nPos - 40 + Next() % 40 : nPos; break;        // a near patch
        default: break;
        }
        cFileSystem::SetCurrentPos(pHandle, nPos);
        uint32_t const nSizes[] = {1, 2, 4, 4, 7, 300, 5000, 40000};
        uint32_t const nCount = step % 97 == 0 ? nSizes[7] : nSizes[Next() % 7];
        std::vector<uint8_t> bytes(nCount);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(Next());
        ASSERT_EQ(cFileSystem::Write(pHandle, bytes.data(), nCount), nCount);
        if (model.size() < nPos + nCount)
            model.resize(nPos + nCount);
        std::copy(bytes.begin(), bytes.end(), model.begin() + nPos);
        nPos += nCount;
        ASSERT_EQ(cFileSystem::GetCurrentPos(pHandle), nPos);
        ASSERT_EQ(cFileSystem::GetSize(pHandle), model.size()) << "step " << step;
    }
    cFileSystem::Close(pHandle);
    std::vector<uint8_t> const stored = m_disc.GetFile("w.bin");
    ASSERT_EQ(stored.size(), model.size());
    EXPECT_TRUE(stored == model) << "first difference at "
                                 << std::mismatch(stored.begin(), stored.end(), model.begin()).first - stored.begin();
}

TEST_F(FileSystemTest, DriveStatusMapsToTheGamesStatus)
{
    struct Case {
        int32_t nDrive;
        cFileSystem::cFileStatus expected;
    } const cases[] = {
        {DVD_STATE_RETRY, cFileSystem::cFileStatus_Retry},
        {DVD_STATE_NO_DISK, cFileSystem::cFileStatus_NoDisc},
        {DVD_STATE_COVER_OPEN, cFileSystem::cFileStatus_CoverOpen},
        {DVD_STATE_WRONG_DISK, cFileSystem::cFileStatus_WrongDisc},
        {DVD_STATE_END, cFileSystem::cFileStatus_Ready},
        {DVD_STATE_WAITING, cFileSystem::cFileStatus_Ready},
        {DVD_STATE_BUSY, cFileSystem::cFileStatus_Ready}, // busy keeps the previous one
        {DVD_STATE_NO_DISK, cFileSystem::cFileStatus_NoDisc},
        {DVD_STATE_BUSY, cFileSystem::cFileStatus_NoDisc},
        {DVD_STATE_FATAL_ERROR, cFileSystem::cFileStatus_Fatal},
    };
    static std::vector<cFileSystem::cFileStatus> s_notified;
    s_notified.clear();
    cFileSystem::s_errorNotify = [](cFileSystem::cFileStatus status) { s_notified.push_back(status); };
    std::vector<cFileSystem::cFileStatus> expectedNotified;
    for (Case const& c : cases) {
        DVDHostSetDriveStatus(c.nDrive);
        EXPECT_EQ(cFileSystem::GetFileStatus(), c.expected) << c.nDrive;
        EXPECT_EQ(cFileSystem::s_driveStatus.load(), c.expected);
        EXPECT_EQ(s_bResetDisabled.load(), c.nDrive == DVD_STATE_FATAL_ERROR) << c.nDrive;
        cBufferedFile::CheckDVDStatus();
        if (c.expected != cFileSystem::cFileStatus_Ready)
            expectedNotified.push_back(c.expected);
    }
    EXPECT_EQ(s_notified, expectedNotified) << "the ready status never notifies";
}

TEST_F(FileSystemTest, AReadOnThePrimaryThreadWaitsThroughTheErrorCallback)
{
    std::vector<uint8_t> bytes = Pattern(50000);
    m_disc.PutFile("a.bin", bytes);
    static std::atomic<int> s_nCalls{0};
    static std::atomic<bool> s_bOnPrimary{true};
    s_nCalls = 0;
    s_bOnPrimary = true;
    // The game's handler returns once the drive is ready again; here the
    // "user" closes the cover on the third call.
    cFileSystem::s_errorNotify = [](cFileSystem::cFileStatus status) {
        EXPECT_EQ(status, cFileSystem::cFileStatus_CoverOpen);
        s_bOnPrimary = s_bOnPrimary && cThread::InPrimary();
        if (++s_nCalls == 3)
            DVDHostSetDriveStatus(DVD_STATE_END);
    };
    DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
    cFileHandle* pHandle = cFileSystem::Open("a.bin");
    ASSERT_NE(pHandle, nullptr);
    EXPECT_GE(s_nCalls, 3);
    EXPECT_TRUE(s_bOnPrimary);
    ExpectBytesAt(pHandle, bytes, 0, 50000);
    cFileSystem::Close(pHandle);
}

TEST_F(FileSystemTest, AWorkerWaitingForTheDiscNeverCallsTheGame)
{
    std::vector<uint8_t> bytes = Pattern(50000);
    m_disc.PutFile("a.bin", bytes);
    static std::atomic<int> s_nCalls{0};
    s_nCalls = 0;
    cFileSystem::s_errorNotify = [](cFileSystem::cFileStatus) { ++s_nCalls; };
    DVDHostSetDriveStatus(DVD_STATE_RETRY);

    std::atomic<bool> bDone{false};
    std::vector<uint8_t> got(bytes.size());
    std::thread worker([&] {
        cFileHandle* pHandle = cFileSystem::Open("a.bin");
        if (pHandle) {
            cFileSystem::Read(pHandle, got.data(), 50000);
            cFileSystem::Close(pHandle);
        }
        bDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(bDone) << "the read waits for the drive";
    DVDHostSetDriveStatus(DVD_STATE_END);
    worker.join();
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(s_nCalls, 0);
}

TEST_F(FileSystemTest, AFullBufferPoolFailsTheOpenCleanly)
{
    m_disc.PutFile("a.bin", Pattern(10));
    cMemAllocator* pAllocator = cFileSystemPlatform::GetFileMemPool().GetAllocator();
    void* pHog = pAllocator->Malloc(100000, 32, nullptr, 0);
    ASSERT_NE(pHog, nullptr);
    EXPECT_EQ(cFileSystem::Open("a.bin"), nullptr);
    EXPECT_FALSE(cFileSystemPlatform::GetOpenFiles()[0].IsOpen());
    pAllocator->Free(pHog);
    cFileHandle* pHandle = cFileSystem::Open("a.bin");
    EXPECT_NE(pHandle, nullptr);
    cFileSystem::Close(pHandle);
}

TEST_F(FileSystemTest, CloseWhileTheNextBlockIsLoading)
{
    // The buffers go back to the pool at once; the sanitizer build poisons
    // free pool memory, so a late write by the drive would be caught.
    m_disc.PutFile("a.bin", Pattern(100000));
    DVDHostSetReadDelay(20000);
    for (int i = 0; i < 3; ++i) {
        cFileHandle* pHandle = cFileSystem::Open("a.bin");
        ASSERT_NE(pHandle, nullptr);
        cFileSystem::Close(pHandle);
    }
    DVDHostSetReadDelay(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    cFileHandle* pHandle = cFileSystem::Open("a.bin");
    ASSERT_NE(pHandle, nullptr);
    ExpectBytesAt(pHandle, Pattern(100000), 32760, 100);
    cFileSystem::Close(pHandle);
}

} // namespace

namespace {

// Reads the spread records of a file through blocks; the number that read as
// stored, or -1 when the file does not open or fails.
int ReadSpreadRecords(char const* pName)
{
    cFile file;
    if (!file.Open(pName))
        return -1;
    int nGood = 0;
    {
        cReadBlock all(file, 3, true);
        for (uint32_t i = 0; i < SpreadRecords::kRecords; ++i)
            nGood += SpreadRecords::ReadRecord(file, i);
    }
    bool const bFailed = file.HasFailed();
    file.Close(true);
    return bFailed ? -1 : nGood;
}

// The main thread and a loader read a file each through blocks at the same
// time, with the drive slowed so that both wait for their next buffers: the
// cursors of the two handles share nothing, and each reads every record as
// stored (the ThreadSanitizer build checks the first).
TEST_F(FileSystemTest, TwoThreadsReadBlocksOfTheirOwnFilesAtOnce)
{
    for (char const* pName : {"a.bin", "b.bin"}) {
        cFile file;
        ASSERT_TRUE(file.Create(pName));
        SpreadRecords::Write(file, [](uint32_t) { return 1u; });
        file.Close(false);
    }
    DVDHostSetReadDelay(200);
    int nLoaderGood = 0;
    std::thread loader([&] { nLoaderGood = ReadSpreadRecords("b.bin"); });
    int const nMainGood = ReadSpreadRecords("a.bin");
    loader.join();
    EXPECT_EQ(nMainGood, static_cast<int>(SpreadRecords::kRecords));
    EXPECT_EQ(nLoaderGood, static_cast<int>(SpreadRecords::kRecords));
}

} // namespace
