#include "sdk/dvd.h"

#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A 32-byte aligned read destination.
struct alignas(32) Buffer {
    uint8_t bytes[0x8000];
};

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return v;
}

// Polls a command block until its read ends (or a generous time passes).
bool WaitEnd(DVDCommandBlock const& block)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (DVDGetCommandBlockStatus(&block) != DVD_STATE_END) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The result a read's callback was given, 0 until it runs.
std::atomic<int32_t> s_nResult{0};

// Every test leaves the drive as it found it: ready, without delay.
class DVDTest : public testing::Test {
protected:
    void TearDown() override
    {
        DVDHostSetDriveStatus(DVD_STATE_END);
        DVDHostSetReadDelay(0);
    }

    TestDisc m_disc;
};

TEST_F(DVDTest, ReadsTheFileAndZeroFillsTheRoundedTail)
{
    // The last block of a 40,004-byte file: 7,236 bytes, read as 7,264.
    std::vector<uint8_t> bytes = Pattern(40004);
    m_disc.PutFile("Data/file.bin", bytes);

    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("Data/file.bin", &info));
    EXPECT_EQ(info.length, 40004u);

    auto pBuffer = std::make_unique<Buffer>();
    std::memset(pBuffer->bytes, 0xCD, sizeof pBuffer->bytes);
    ASSERT_TRUE(DVDReadAsyncPrio(&info, pBuffer->bytes, 7264, 32768, nullptr, 2));
    ASSERT_TRUE(WaitEnd(info.cb));
    EXPECT_EQ(0, std::memcmp(pBuffer->bytes, bytes.data() + 32768, 7236));
    for (int i = 7236; i < 7264; ++i)
        EXPECT_EQ(pBuffer->bytes[i], 0) << i;
    EXPECT_EQ(pBuffer->bytes[7264], 0xCD) << "nothing is written past the read's length";
    EXPECT_TRUE(DVDClose(&info));
    EXPECT_FALSE(DVDClose(&info));
}

// A file streamed block after block, as a double-buffered reader does (the
// next block asked for before the one in hand is used), by reads without and
// with callbacks, then read again backwards: every block holds the file's
// bytes, whether the drive copied it from what it read ahead or read it
// when asked, and the tail reads as zeros.
TEST_F(DVDTest, AStreamedFileReadsTheSameFromTheReadAheadAsFromTheDisc)
{
    constexpr uint32_t kBlock = 0x2000;
    std::vector<uint8_t> const bytes = Pattern(40 * kBlock + 100);
    m_disc.PutFile("Data/stream.bin", bytes);
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("Data/stream.bin", &info));
    auto pBuffer = std::make_unique<Buffer>();
    auto expectBlock = [&](uint32_t nOffset) {
        uint32_t const nHas = std::min<uint32_t>(kBlock, static_cast<uint32_t>(bytes.size()) - nOffset);
        EXPECT_EQ(0, std::memcmp(pBuffer->bytes, bytes.data() + nOffset, nHas)) << nOffset;
        for (uint32_t i = nHas; i < kBlock; ++i)
            ASSERT_EQ(pBuffer->bytes[i], 0) << nOffset + i;
    };
    for (uint32_t nOffset = 0; nOffset < bytes.size(); nOffset += kBlock) {
        std::memset(pBuffer->bytes, 0xCD, kBlock);
        bool const bCallback = (nOffset / kBlock) % 3 == 2;
        DVDCallback const callback =
            bCallback ? static_cast<DVDCallback>([](int32_t n, DVDFileInfo*) { s_nResult = n; }) : nullptr;
        s_nResult = 0;
        ASSERT_TRUE(DVDReadAsyncPrio(&info, pBuffer->bytes, kBlock, static_cast<int32_t>(nOffset), callback, 2));
        ASSERT_TRUE(WaitEnd(info.cb));
        if (bCallback) {
            auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (s_nResult.load() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            EXPECT_EQ(s_nResult.load(), int32_t(kBlock)) << "the callback runs for a read from the read-ahead too";
        }
        expectBlock(nOffset);
    }
    // Reads of two blocks make the drive read ahead in chunks of two; then a
    // block from the middle of a chunk, one skipping a chunk, and one before
    // them.
    auto const readAt = [&](uint32_t nOffset, uint32_t nLength) {
        ASSERT_TRUE(
            DVDReadAsyncPrio(&info, pBuffer->bytes, int32_t(nLength), static_cast<int32_t>(nOffset), nullptr, 2));
        ASSERT_TRUE(WaitEnd(info.cb));
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // let the drive read on
    };
    readAt(0, 2 * kBlock);
    EXPECT_EQ(0, std::memcmp(pBuffer->bytes, bytes.data(), 2 * kBlock));
    for (uint32_t nBlock : {3u, 8u, 9u, 6u}) {
        readAt(nBlock * kBlock, kBlock);
        expectBlock(nBlock * kBlock);
    }
    for (uint32_t nOffset = 40 * kBlock; nOffset + kBlock > kBlock; nOffset -= kBlock) {
        ASSERT_TRUE(DVDReadAsyncPrio(&info, pBuffer->bytes, kBlock, static_cast<int32_t>(nOffset), nullptr, 2));
        ASSERT_TRUE(WaitEnd(info.cb));
        expectBlock(nOffset);
    }
    EXPECT_TRUE(DVDClose(&info));
}

// What the drive read ahead of one file is never served for another: not
// after the file is closed and another opened (which may get its
// descriptor's number), nor after the file is written through the writable
// root.
TEST_F(DVDTest, TheReadAheadIsDroppedWhenItsFileIsClosedOrWritten)
{
    constexpr uint32_t kBlock = 0x2000;
    std::vector<uint8_t> first = Pattern(8 * kBlock), second(8 * kBlock, 0x5A);
    m_disc.PutFile("a.bin", first);
    m_disc.PutFile("b.bin", second);
    auto pBuffer = std::make_unique<Buffer>();
    auto read = [&](DVDFileInfo& info, uint32_t nOffset) {
        EXPECT_TRUE(DVDReadAsyncPrio(&info, pBuffer->bytes, kBlock, static_cast<int32_t>(nOffset), nullptr, 2));
        EXPECT_TRUE(WaitEnd(info.cb));
    };
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("a.bin", &info));
    read(info, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // let the drive read on
    ASSERT_TRUE(DVDClose(&info));
    ASSERT_TRUE(DVDOpen("b.bin", &info));
    read(info, kBlock);
    EXPECT_EQ(0, std::memcmp(pBuffer->bytes, second.data() + kBlock, kBlock));

    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<uint8_t> const rewritten(8 * kBlock, 0x33);
    DVDHostWriteFile* pFile = DVDHostCreate("b.bin");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(DVDHostWrite(pFile, 0, rewritten.data(), static_cast<uint32_t>(rewritten.size())), rewritten.size());
    EXPECT_TRUE(DVDHostCloseWrite(pFile));
    read(info, 2 * kBlock);
    EXPECT_EQ(0, std::memcmp(pBuffer->bytes, rewritten.data() + 2 * kBlock, kBlock));
    EXPECT_TRUE(DVDClose(&info));
}

TEST_F(DVDTest, PathsStayInsideTheRoot)
{
    m_disc.PutFile("Data/file.bin", Pattern(64));
    TempDir outside;
    std::filesystem::path secret = outside.Path() / "secret.bin";
    {
        std::ofstream(secret) << "secret";
    }
    std::filesystem::create_symlink(secret, m_disc.Path() / "Data" / "out.bin");
    std::filesystem::create_symlink(outside.Path(), m_disc.Path() / "Linked");
    std::filesystem::create_symlink(m_disc.Path() / "Data" / "file.bin", m_disc.Path() / "in.bin");

    struct Case {
        char const* pPath;
        bool bFound;
    } const cases[] = {
        {"Data/file.bin", true},
        {"/Data/file.bin", true}, // a leading slash names the disc root
        {"Data//./file.bin", true},
        {"in.bin", true}, // a link that stays inside the root
        {"Data/../Data/file.bin", false},
        {"../file.bin", false},
        {"Data/..", false},
        {"..", false},
        {secret.c_str(), false},      // an absolute host path is a disc path
        {"Data/out.bin", false},      // a link out of the root
        {"Linked/secret.bin", false}, // a folder link out of the root
        {"", false},
        {"/", false},
        {"Data", false}, // a folder is not a file
        {"Data/missing.bin", false},
        {"data/file.bin", false}, // paths are case-sensitive
    };
    for (Case const& c : cases) {
        DVDFileInfo info;
        EXPECT_EQ(DVDOpen(c.pPath, &info), c.bFound) << c.pPath;
        EXPECT_EQ(DVDConvertPathToEntrynum(c.pPath) != -1, c.bFound) << c.pPath;
        if (c.bFound)
            DVDClose(&info);
    }
    EXPECT_EQ(DVDConvertPathToEntrynum("Data/file.bin"), DVDConvertPathToEntrynum("/Data/file.bin"));
}

TEST_F(DVDTest, RefusesMalformedReads)
{
    m_disc.PutFile("a.bin", Pattern(100));
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("a.bin", &info));
    auto pBuffer = std::make_unique<Buffer>();
    struct Case {
        char const* pWhat;
        void* pAddr;
        int32_t nLength, nOffset, nPrio;
    } const cases[] = {
        {"unaligned destination", pBuffer->bytes + 4, 32, 0, 2},
        {"length not a multiple of 32", pBuffer->bytes, 33, 0, 2},
        {"zero length", pBuffer->bytes, 0, 0, 2},
        {"offset not a multiple of 4", pBuffer->bytes, 32, 2, 2},
        {"negative offset", pBuffer->bytes, 32, -4, 2},
        {"offset at the end", pBuffer->bytes, 32, 100, 2},
        {"priority too high", pBuffer->bytes, 32, 0, -1},
        {"priority too low", pBuffer->bytes, 32, 0, 4},
    };
    for (Case const& c : cases)
        EXPECT_FALSE(DVDReadAsyncPrio(&info, c.pAddr, c.nLength, c.nOffset, nullptr, c.nPrio)) << c.pWhat;
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_END);

    // One command at a time per file.
    DVDHostSetDriveStatus(DVD_STATE_RETRY);
    ASSERT_TRUE(DVDReadAsyncPrio(&info, pBuffer->bytes, 128, 0, nullptr, 2));
    EXPECT_FALSE(DVDReadAsyncPrio(&info, pBuffer->bytes, 128, 0, nullptr, 2));
    DVDClose(&info);

    DVDFileInfo closed;
    EXPECT_FALSE(DVDReadAsyncPrio(&closed, pBuffer->bytes, 32, 0, nullptr, 2));
}

TEST_F(DVDTest, InjectedDriveStatusHoldsReadsBack)
{
    std::vector<uint8_t> bytes = Pattern(256);
    m_disc.PutFile("a.bin", bytes);
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("a.bin", &info));
    auto pBuffer = std::make_unique<Buffer>();

    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    for (int32_t nState :
         {DVD_STATE_RETRY, DVD_STATE_NO_DISK, DVD_STATE_COVER_OPEN, DVD_STATE_WRONG_DISK, DVD_STATE_FATAL_ERROR}) {
        DVDHostSetDriveStatus(nState);
        EXPECT_EQ(DVDGetDriveStatus(), nState);
    }
    ASSERT_TRUE(DVDReadAsyncPrio(&info, pBuffer->bytes, 256, 0, nullptr, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_WAITING);

    DVDHostSetDriveStatus(DVD_STATE_END);
    ASSERT_TRUE(WaitEnd(info.cb));
    EXPECT_EQ(0, std::memcmp(pBuffer->bytes, bytes.data(), 256));
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    DVDClose(&info);
}

TEST_F(DVDTest, HigherPriorityReadsGoFirst)
{
    m_disc.PutFile("a.bin", Pattern(64));
    // Filled by the callbacks on the drive's worker thread.
    static std::mutex s_orderLock;
    static std::vector<int> s_order;
    auto order = [] {
        std::lock_guard<std::mutex> lock(s_orderLock);
        return s_order;
    };
    s_order.clear();
    struct Read {
        DVDFileInfo info;
        int nId;
    };
    Read reads[3];
    auto pBuffers = std::make_unique<Buffer[]>(3);
    DVDHostSetDriveStatus(DVD_STATE_RETRY);
    int32_t const prios[3] = {3, 0, 2};
    for (int i = 0; i < 3; ++i) {
        reads[i].nId = i;
        ASSERT_TRUE(DVDOpen("a.bin", &reads[i].info));
        ASSERT_TRUE(DVDReadAsyncPrio(
            &reads[i].info, pBuffers[i].bytes, 64, 0,
            [](int32_t nResult, DVDFileInfo* pInfo) {
                EXPECT_EQ(nResult, 64);
                std::lock_guard<std::mutex> lock(s_orderLock);
                s_order.push_back(reinterpret_cast<Read*>(pInfo)->nId);
            },
            prios[i]));
    }
    DVDHostSetDriveStatus(DVD_STATE_END);
    for (Read& r : reads)
        ASSERT_TRUE(WaitEnd(r.info.cb));
    // The callback runs after the state turns END: wait for the last one.
    EXPECT_TRUE(WaitFor([&] { return order().size() >= 3; }));
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 0}));
    for (Read& r : reads)
        DVDClose(&r.info);
}

TEST_F(DVDTest, CancelledReadsNeverWriteAfterwards)
{
    m_disc.PutFile("a.bin", Pattern(0x8000));
    static std::atomic<int> s_nCallbacks{0};
    s_nCallbacks = 0;
    DVDCallback count = [](int32_t, DVDFileInfo*) { ++s_nCallbacks; };
    auto pBuffer = std::make_unique<Buffer>();

    // Dropped from the queue while the drive holds it back.
    {
        DVDFileInfo info;
        ASSERT_TRUE(DVDOpen("a.bin", &info));
        DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
        ASSERT_TRUE(DVDReadAsyncPrio(&info, pBuffer->bytes, 0x8000, 0, count, 2));
        EXPECT_TRUE(DVDCancel(&info.cb));
        EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_END);
        std::memset(pBuffer->bytes, 0xEE, sizeof pBuffer->bytes);
        DVDHostSetDriveStatus(DVD_STATE_END);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        DVDClose(&info);
    }
    // Caught while the worker carries it out: cancel waits for it.
    {
        DVDFileInfo info;
        ASSERT_TRUE(DVDOpen("a.bin", &info));
        DVDHostSetReadDelay(30000);
        ASSERT_TRUE(DVDReadAsyncPrio(&info, pBuffer->bytes, 0x8000, 0, count, 2));
        while (DVDGetCommandBlockStatus(&info.cb) != DVD_STATE_BUSY)
            std::this_thread::yield();
        EXPECT_TRUE(DVDCancel(&info.cb));
        EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_END);
        std::memset(pBuffer->bytes, 0xEE, sizeof pBuffer->bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        DVDClose(&info);
    }
    for (uint8_t b : pBuffer->bytes)
        ASSERT_EQ(b, 0xEE);
    EXPECT_EQ(s_nCallbacks, 0);
    EXPECT_TRUE(DVDCancel(nullptr));
}

TEST_F(DVDTest, CloseWithAReadInFlightCancelsIt)
{
    m_disc.PutFile("a.bin", Pattern(0x8000));
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("a.bin", &info));
    {
        auto pBuffer = std::make_unique<Buffer>();
        DVDHostSetReadDelay(20000);
        ASSERT_TRUE(DVDReadAsyncPrio(&info, pBuffer->bytes, 0x8000, 0, nullptr, 2));
        EXPECT_TRUE(DVDClose(&info));
    } // the buffer is freed here: the sanitizer build catches a late write
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_END);
}

TEST_F(DVDTest, WritingIsOffUnlessAWritableRootIsSet)
{
    DVDHostSetWritableRoot(nullptr);
    EXPECT_EQ(DVDHostCreate("a.bin"), nullptr);
    EXPECT_FALSE(DVDHostMakeFolders("Sub/a.bin"));
    EXPECT_FALSE(DVDHostCanWrite("a.bin"));
    EXPECT_FALSE(DVDHostSetWritableRoot((m_disc.Path() / "missing").c_str()));
    EXPECT_FALSE(DVDHostCanWrite("a.bin"));
}

// The kit reports its roots, and a test disc made inside another's life
// gives the outer disc's roots back when it dies.
TEST_F(DVDTest, AnInnerTestDiscGivesTheOuterRootsBack)
{
    std::string const outer = std::filesystem::canonical(m_disc.Path()).string();
    EXPECT_EQ(DVDHostGetRoot(), outer);
    EXPECT_EQ(DVDHostGetWritableRoot(), outer);
    {
        TestDisc const inner;
        EXPECT_EQ(DVDHostGetRoot(), std::filesystem::canonical(inner.Path()).string());
        EXPECT_EQ(DVDHostGetWritableRoot(), std::filesystem::canonical(inner.Path()).string());
    }
    EXPECT_EQ(DVDHostGetRoot(), outer);
    EXPECT_EQ(DVDHostGetWritableRoot(), outer);
    EXPECT_TRUE(DVDHostCanWrite("a.bin"));
    DVDHostSetWritableRoot(nullptr);
    EXPECT_EQ(DVDHostGetWritableRoot(), "");
}

TEST_F(DVDTest, WritesFilesAtAnyOffsetUnderTheWritableRoot)
{
    ASSERT_TRUE(DVDHostCanWrite("Sub/Deeper/a.bin"));
    ASSERT_TRUE(DVDHostMakeFolders("Sub/Deeper/a.bin"));
    DVDHostWriteFile* pFile = DVDHostCreate("Sub/Deeper/a.bin");
    ASSERT_NE(pFile, nullptr);
    uint8_t const tail[] = {1, 2, 3};
    uint8_t const head[] = {9, 8};
    EXPECT_EQ(DVDHostWrite(pFile, 5, tail, 3), 3u);
    EXPECT_EQ(DVDHostWrite(pFile, 0, head, 2), 2u);
    EXPECT_EQ(DVDHostGetWriteSize(pFile), 8u);
    EXPECT_EQ(DVDHostWrite(pFile, 0xFFFFFFFF, head, 2), 0u) << "past the largest file";
    EXPECT_TRUE(DVDHostCloseWrite(pFile));
    EXPECT_EQ(m_disc.GetFile("Sub/Deeper/a.bin"), (std::vector<uint8_t>{9, 8, 0, 0, 0, 1, 2, 3}));

    // What was written reads back from the disc.
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("Sub/Deeper/a.bin", &info));
    EXPECT_EQ(info.length, 8u);
    DVDClose(&info);
}

TEST_F(DVDTest, WritesStayInsideTheWritableRoot)
{
    TempDir outside;
    std::filesystem::create_symlink(outside.Path(), m_disc.Path() / "Linked");
    std::filesystem::create_symlink(outside.Path() / "x.bin", m_disc.Path() / "x.bin");
    for (char const* pPath : {"../a.bin", "Sub/../../a.bin", "Linked/a.bin", "x.bin", "", "Missing/a.bin"})
        EXPECT_EQ(DVDHostCreate(pPath), nullptr) << pPath;
    for (char const* pPath : {"../Sub/a.bin", "Linked/Sub/a.bin"})
        EXPECT_FALSE(DVDHostMakeFolders(pPath)) << pPath;
    EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
}

TEST_F(DVDTest, RootMustBeAFolder)
{
    EXPECT_FALSE(DVDHostSetRoot((m_disc.Path() / "missing").c_str()));
    EXPECT_FALSE(DVDHostSetRoot(nullptr));
    DVDSetAutoFatalMessaging(false);
    EXPECT_FALSE(DVDHostGetAutoFatalMessaging());
    DVDSetAutoFatalMessaging(true);
    EXPECT_TRUE(DVDHostGetAutoFatalMessaging());
}

} // namespace
