#include "core/cDynamicMemAllocator.h"

#include "core/cMemPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

uintptr_t Address(void const* p) { return reinterpret_cast<uintptr_t>(p); }

class DynamicPool : public ::testing::Test {
protected:
    explicit DynamicPool(unsigned int nSize = 64 * 1024) : m_pool("dynamic", nSize, 0) {}

    // Runs the boundary-tag walker and fails the test on any broken invariant.
    cDynamicMemAllocator::Census Census()
    {
        cDynamicMemAllocator::Census census = m_alloc.Validate();
        EXPECT_EQ(census.m_pError, nullptr) << census.m_pError;
        return census;
    }

    void ExpectOneFreeChunk()
    {
        cDynamicMemAllocator::Census const census = Census();
        EXPECT_EQ(census.m_nFreeChunks, 1u);
        EXPECT_EQ(census.m_nUsedChunks, 0u);
        EXPECT_EQ(census.m_nLargestFree, m_alloc.GetCapacity() - 8);
        EXPECT_EQ(m_alloc.GetUsedSize(), 0u);
    }

    void* Data(unsigned int nRequest, int nAlign = 4) { return m_alloc.MallocData(nRequest, nAlign, nullptr, 0); }

    // nSteps random steps, each a block of 1 to nMaxSize bytes (while fewer
    // than nMaxLive are held) or a free of the latest; returns what is held.
    std::vector<void*> StackChurn(unsigned int nSeed, int nSteps, size_t nMaxLive, unsigned int nMaxSize)
    {
        std::mt19937 rng(nSeed);
        std::vector<void*> held;
        for (int i = 0; i < nSteps; ++i) {
            if (held.size() < nMaxLive && rng() % 2 == 0) {
                if (void* p = m_alloc.Malloc(1 + rng() % nMaxSize, 4, nullptr, 0))
                    held.push_back(p);
            } else if (!held.empty()) {
                m_alloc.Free(held.back());
                held.pop_back();
            }
        }
        return held;
    }

    cDynamicMemPool m_pool;
    cDynamicMemAllocator& m_alloc = static_cast<cDynamicMemAllocator&>(*m_pool.GetAllocator());
    unsigned int const m_nFirst = m_alloc.GetCapacity() - 8; // the one free chunk after Reset
};

TEST_F(DynamicPool, ResetMakesTheArenaOneFreeChunk)
{
    ExpectOneFreeChunk();
    EXPECT_FLOAT_EQ(m_alloc.GetSizeScale(), 1.0f);
    void* p = m_alloc.Malloc(100, 4, nullptr, 0);
    ASSERT_NE(p, nullptr);
    m_alloc.SetFlags(m_alloc.GetFlags() | cMemAllocator::FLAG_RETIRED);
    m_alloc.Reset();
    EXPECT_EQ(m_alloc.GetFlags() & cMemAllocator::FLAG_RETIRED, 0u);
    ExpectOneFreeChunk();
}

// Host figures: a default-aligned request gets 16 - 4 bytes of alignment
// slack on top of its size rounded up to 16 (the console's slack is 0).
TEST_F(DynamicPool, DefaultAlignmentCostsTheHostSlack)
{
    struct Case {
        unsigned int nSize;
        unsigned int nUsed;
    };
    Case const cases[] = {{1, 36}, {16, 36}, {17, 52}, {240, 260}, {256, 276}, {1000, 1028}};
    for (Case const& c : cases) {
        void* p = m_alloc.Malloc(c.nSize, 0, nullptr, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Address(p) % alignof(std::max_align_t), 0u) << c.nSize;
        EXPECT_EQ(m_alloc.GetUsedSize(), c.nUsed) << c.nSize;
        m_alloc.Free(p);
        ExpectOneFreeChunk();
    }
    EXPECT_EQ(m_alloc.Malloc(0, 4, nullptr, 0), nullptr);
}

// A chunk of at least a + 12 bytes is split (the rest is a chunk of its own,
// 8 bytes or more); one of a + 8 or less is handed out whole.
TEST_F(DynamicPool, SplitsOnlyWhenTheRestHoldsAChunk)
{
    struct Case {
        unsigned int nFirst, nSecond, nFreeChunks, nLargestFree;
    };
    unsigned int const s = m_nFirst; // a multiple of 8
    Case const cases[] = {
        {0, s - 8, 0, 0},       // chunk = a + 8: whole
        {0, s - 16, 1, 12},     // a + 16: split, rest 12
        {8, s - 12 - 12, 1, 8}, // after an 8-byte chunk the rest is s - 12 = a + 12: split, rest 8
        {8, s - 12 - 8, 0, 0},  // rounded up to s - 16 = rest - 4: whole
    };
    for (Case const& c : cases) {
        m_alloc.Reset();
        if (c.nFirst != 0) {
            ASSERT_NE(Data(c.nFirst), nullptr);
        }
        ASSERT_NE(Data(c.nSecond), nullptr) << c.nSecond;
        cDynamicMemAllocator::Census const census = Census();
        EXPECT_EQ(census.m_nFreeChunks, c.nFreeChunks) << c.nSecond;
        EXPECT_EQ(census.m_nLargestFree, c.nLargestFree) << c.nSecond;
    }
}

// Requests up to 256 bytes take the head of their own list at once; 264
// bytes belong to class 32 and first try the space after the last block.
TEST_F(DynamicPool, SmallClassesServeTheirHeadFirst)
{
    struct Case {
        unsigned int nRequest;
        bool bTakesTheHole;
    };
    Case const cases[] = {{256, true}, {264, false}, {8, true}};
    for (Case const& c : cases) {
        m_alloc.Reset();
        void* pHole = Data(c.nRequest);
        ASSERT_NE(Data(8), nullptr); // keeps the hole from merging
        m_alloc.FreeData(pHole);
        // The last block now lies before the big free rest.
        ASSERT_NE(Data(2000), nullptr);
        void* p = Data(c.nRequest);
        EXPECT_EQ(p == pHole, c.bTakesTheHole) << c.nRequest;
        Census();
    }
}

TEST_F(DynamicPool, LargerRequestsContinueAfterTheLastBlock)
{
    void* pHole = Data(1024);
    ASSERT_NE(Data(8), nullptr);
    m_alloc.FreeData(pHole);
    uint8_t* pLast = static_cast<uint8_t*>(Data(2000));
    // The 1,024-byte hole fits exactly, but the space after the last block
    // comes first.
    void* pNext = Data(1024);
    EXPECT_GE(Address(pNext), Address(pLast) + 2000);
    EXPECT_LT(Address(pNext), Address(pLast) + 2000 + 4 + 16);
    // After a free there is no last block: the hole's list is used.
    m_alloc.FreeData(pNext);
    EXPECT_EQ(Data(1024), pHole);
    Census();
}

TEST_F(DynamicPool, AlignedBlocksAreFreedFromTheirChunk)
{
    std::vector<void*> blocks;
    for (int nAlign : {32, 64, 256, 1024, 16, 32}) {
        void* p = m_alloc.Malloc(40, nAlign, nullptr, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Address(p) % unsigned(nAlign), 0u) << nAlign;
        std::memset(p, 0xEE, 40);
        blocks.push_back(p);
        Census();
    }
    std::reverse(blocks.begin() + 2, blocks.end());
    for (void* p : blocks) {
        EXPECT_EQ(cMemPool::GetPoolFromPtr(p), &m_pool);
        m_alloc.Free(p);
        Census();
    }
    ExpectOneFreeChunk();
}

TEST_F(DynamicPool, ExhaustionReturnsNullAndChangesNothing)
{
    std::vector<void*> blocks;
    while (void* p = m_alloc.Malloc(3000, 4, nullptr, 0))
        blocks.push_back(p);
    ASSERT_GT(blocks.size(), 10u);
    cDynamicMemAllocator::Census const before = Census();
    unsigned int const nUsed = m_alloc.GetUsedSize();
    EXPECT_EQ(m_alloc.Malloc(3000, 4, nullptr, 0), nullptr);
    EXPECT_EQ(m_alloc.Malloc(0xFFFFFFFF, 4, nullptr, 0), nullptr);
    EXPECT_EQ(m_alloc.Malloc(16, 1 << 30, nullptr, 0), nullptr);
    cDynamicMemAllocator::Census const after = Census();
    EXPECT_EQ(after.m_nFreeChunks, before.m_nFreeChunks);
    EXPECT_EQ(after.m_nLargestFree, before.m_nLargestFree);
    EXPECT_EQ(m_alloc.GetUsedSize(), nUsed);
    // A smaller request still fits in what is left.
    if (before.m_nLargestFree >= 64) {
        EXPECT_NE(m_alloc.Malloc(16, 4, nullptr, 0), nullptr);
    }
    m_alloc.Reset();
    ExpectOneFreeChunk();
}

// Random sizes (8 bytes to 16 KiB), alignments and frees in random order:
// blocks never overlap or lose their contents, every tag stays consistent,
// and when everything is freed the arena is one chunk again.
TEST_F(DynamicPool, RandomChurnEndsAsOneFreeChunk)
{
    for (unsigned int nSeed : {1u, 2u, 3u}) {
        std::mt19937 rng(nSeed);
        struct Live {
            unsigned int nSize;
            uint8_t nFill;
        };
        std::map<uint8_t*, Live> live;
        auto check = [](uint8_t const* p, Live const& block) {
            for (unsigned int k = 0; k < block.nSize; ++k)
                if (p[k] != block.nFill)
                    return false;
            return true;
        };
        for (int i = 0; i < 3000; ++i) {
            if (live.empty() || rng() % 5 < 3) {
                unsigned int const nSize = rng() % 4 == 0 ? 8 + rng() % 16384 : 1 + rng() % 300;
                int const nAlign = rng() % 6 == 0 ? 16 << (rng() % 5) : 4;
                auto* p = static_cast<uint8_t*>(m_alloc.Malloc(nSize, nAlign, nullptr, 0));
                if (p == nullptr)
                    continue;
                ASSERT_EQ(Address(p) % std::max(nAlign, 16), 0u);
                auto next = live.lower_bound(p);
                ASSERT_TRUE(next == live.end() || p + nSize <= next->first);
                ASSERT_TRUE(next == live.begin() || std::prev(next)->first + std::prev(next)->second.nSize <= p);
                std::memset(p, uint8_t(i), nSize);
                live[p] = {nSize, uint8_t(i)};
            } else {
                auto it = live.begin();
                std::advance(it, rng() % live.size());
                ASSERT_TRUE(check(it->first, it->second));
                m_alloc.Free(it->first);
                live.erase(it);
            }
            if (i % 64 == 0) {
                ASSERT_EQ(m_alloc.Validate().m_pError, nullptr) << "step " << i;
            }
        }
        std::vector<uint8_t*> order;
        for (auto const& entry : live)
            order.push_back(entry.first);
        std::shuffle(order.begin(), order.end(), rng);
        for (uint8_t* p : order) {
            ASSERT_TRUE(check(p, live[p]));
            m_alloc.Free(p);
        }
        ExpectOneFreeChunk();
    }
}

// Every allocation decision of the free-list engine, pinned: a seeded churn
// of mixed sizes (8 bytes to 64 KiB, log-uniform), alignments, small engine
// requests that leave 8- and 12-byte fragments, frees of random live blocks
// and requests that fail, on an arena at a fixed alignment. The offsets of
// all blocks from the arena base (a failure counts as 0xFFFFFFFF) are
// hashed in order with the census at the end. Whatever makes the engine
// faster must leave every one of these numbers as it is.
TEST(cDynamicMemAllocator, SeededChurnKeepsItsAddresses)
{
    constexpr unsigned int kArena = 3u << 20;
    alignas(4096) static uint8_t s_memory[kArena * 11 / 10];
    cDynamicMemPool pool("churn", kArena, 0, s_memory);
    auto& alloc = static_cast<cDynamicMemAllocator&>(*pool.GetAllocator());
    std::mt19937 rng(1140);
    std::uniform_real_distribution<double> exponent(3.0, 16.0);
    std::vector<void*> live;
    std::vector<uint32_t> firstOffsets;
    uint64_t nHash = 0xCBF29CE484222325u; // FNV-1a over the offsets' bytes
    auto record = [&](uint32_t nOffset) {
        for (int k = 0; k < 4; ++k)
            nHash = (nHash ^ ((nOffset >> (8 * k)) & 0xFF)) * 0x100000001B3u;
        if (firstOffsets.size() < 12)
            firstOffsets.push_back(nOffset);
    };
    int nFailed = 0;
    for (int i = 0; i < 40000; ++i) {
        bool const bAlloc = live.empty() || (live.size() < 500 ? rng() % 4 != 0 : rng() % 2 == 0);
        if (!bAlloc) {
            size_t const k = rng() % live.size();
            alloc.Free(live[k]);
            live[k] = live.back();
            live.pop_back();
            continue;
        }
        void* p;
        unsigned int const nKind = rng() % 8;
        if (nKind == 0) {
            p = alloc.MallocData(4 + 4 * (rng() % 16), 4, nullptr, 0);
        } else {
            unsigned int const nSize = std::min(65536u, unsigned(std::exp2(exponent(rng))));
            int const nAlign = nKind == 1 ? 32 << (rng() % 4) : 4;
            p = alloc.Malloc(nSize, nAlign, nullptr, 0);
        }
        if (p == nullptr) {
            ++nFailed;
            record(0xFFFFFFFF);
            continue;
        }
        record(uint32_t(static_cast<uint8_t*>(p) - alloc.GetBase()));
        live.push_back(p);
    }
    cDynamicMemAllocator::Census const census = alloc.Validate();
    ASSERT_EQ(census.m_pError, nullptr) << census.m_pError;
    std::vector<uint32_t> const expectedFirst = {16,    4944,  5440,  4944,  4992,  10288,
                                                 10912, 12096, 12736, 29392, 30288, 5056};
    EXPECT_EQ(firstOffsets, expectedFirst);
    EXPECT_EQ(nFailed, 687);
    EXPECT_EQ(live.size(), 517u);
    EXPECT_EQ(census.m_nFreeChunks, 175u);
    EXPECT_EQ(census.m_nLargestFree, 60236u);
    EXPECT_EQ(alloc.GetUsedSize(), 2521208u);
    EXPECT_EQ(nHash, 13505650708764610016u);
}

TEST_F(DynamicPool, ThreadSafePoolTakesTwoThreadsAtOnce)
{
    m_alloc.SetThreadSafe(true);
    auto churn = [this](unsigned int nSeed) {
        for (void* p : StackChurn(nSeed, 20000, 20, 500))
            m_alloc.Free(p);
    };
    std::thread other(churn, 11);
    churn(12);
    other.join();
    ExpectOneFreeChunk();
}

// The hand-over rule: the owner makes the pool thread-safe before another
// thread may use it and plain again after it has seen that thread done; no
// other flag change can switch the locking on or off under a running
// operation.
TEST_F(DynamicPool, ThreadSafeHandOverIsTheOwnersCallOnly)
{
    unsigned int const nFlags = m_alloc.GetFlags();
    m_alloc.SetFlags(nFlags | cMemAllocator::FLAG_THREAD_SAFE | cMemAllocator::FLAG_RETIRED);
    EXPECT_FALSE(m_alloc.IsThreadSafe());
    EXPECT_NE(m_alloc.GetFlags() & cMemAllocator::FLAG_RETIRED, 0u);
    m_alloc.SetFlags(nFlags);

    m_alloc.SetThreadSafe(true);
    EXPECT_TRUE(m_alloc.IsThreadSafe());
    m_alloc.SetFlags(nFlags & ~cMemAllocator::FLAG_THREAD_SAFE);
    EXPECT_TRUE(m_alloc.IsThreadSafe());
    auto churn = [this](unsigned int nSeed) { return StackChurn(nSeed, 5000, 16, 700); };
    std::vector<void*> theirs;
    std::thread loader([&] { theirs = churn(21); });
    std::vector<void*> const mine = churn(22);
    loader.join();
    m_alloc.SetThreadSafe(false);
    EXPECT_FALSE(m_alloc.IsThreadSafe());
    // The owner's again: unlocked operations on its blocks and the loader's.
    for (void* p : mine)
        m_alloc.Free(p);
    for (void* p : theirs)
        m_alloc.Free(p);
    ExpectOneFreeChunk();
}

#if ENGINE_SANITIZE
using DynamicPoolDeathTest = DynamicPool;

// Bytes past a block, freed blocks and free chunks are poisoned.
TEST_F(DynamicPoolDeathTest, SanitizerCatchesOverflowAndUseAfterFree)
{
    auto* p = static_cast<uint8_t volatile*>(m_alloc.Malloc(20, 4, nullptr, 0));
    ASSERT_NE(p, nullptr);
    p[19] = 1;
    EXPECT_DEATH(p[20] = 1, "use-after-poison");
    EXPECT_DEATH(p[400] = 1, "use-after-poison"); // inside the free rest of the arena
    m_alloc.Free(const_cast<uint8_t*>(p));
    EXPECT_DEATH(p[0] = 1, "use-after-poison");
}
#endif

} // namespace
