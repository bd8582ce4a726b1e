/*
 * Checks the expanded heap calls of the kit against plain host memory. The fixture builds a heap
 * over its own 64 KiB buffer and notes the free total before any allocation; tests that free
 * everything compare with that number. They look for refusal of bad sizes and alignments, for
 * blocks that stay aligned, inside the buffer and apart, and for merging of freed blocks. The
 * death tests use the same fixture and expect the process to stop on a wrong free or, in sanitizer
 * builds, on a write outside a live block.
 */
#include "sdk/mem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// The least alignment expected of a block, however little was asked: a request for 1 or 4 must
// still come back on this boundary.
constexpr uintptr_t kAlign = alignof(std::max_align_t);

// An expanded heap over a fresh host buffer, destroyed (and unpoisoned) at the end.
class ExpHeap : public ::testing::Test {
protected:
    static constexpr uint32_t kRange = 64 * 1024;

    void SetUp() override
    {
        m_hHeap = MEMCreateExpHeapEx(m_buffer.get(), kRange, 0);
        ASSERT_NE(m_hHeap, MEM_HEAP_INVALID_HANDLE);
        m_nInitialFree = MEMGetTotalFreeSizeForExpHeap(m_hHeap);
    }
    void TearDown() override
    {
        // TearDown also runs when the ASSERT in SetUp failed, and then there is no heap to
        // destroy. Otherwise destroying must hand back the buffer's own start address.
        if (m_hHeap != MEM_HEAP_INVALID_HANDLE) {
            EXPECT_EQ(MEMDestroyExpHeap(m_hHeap), m_buffer.get());
        }
    }

    bool Inside(void const* p, size_t n) const
    {
        auto const* b = static_cast<std::byte const*>(p);
        return b >= m_buffer.get() && b + n <= m_buffer.get() + kRange;
    }

    std::unique_ptr<std::byte[]> m_buffer{new std::byte[kRange]};
    MEMHeapHandle m_hHeap = MEM_HEAP_INVALID_HANDLE;
    uint32_t m_nInitialFree = 0;
};

TEST_F(ExpHeap, RefusesBadRequests)
{
    EXPECT_EQ(MEMAllocFromExpHeapEx(m_hHeap, 0, 4), nullptr);
    for (int nAlign : {0, -4, 3, 12, 48})
        EXPECT_EQ(MEMAllocFromExpHeapEx(m_hHeap, 16, nAlign), nullptr) << nAlign;
    EXPECT_EQ(MEMAllocFromExpHeapEx(m_hHeap, kRange, 4), nullptr);
    // A refused request must cost nothing, so the total is still the one noted in SetUp.
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(m_hHeap), m_nInitialFree);

    std::byte tiny[64];
    EXPECT_EQ(MEMCreateExpHeapEx(tiny, sizeof tiny, 0), MEM_HEAP_INVALID_HANDLE);
    EXPECT_EQ(MEMCreateExpHeapEx(nullptr, kRange, 0), MEM_HEAP_INVALID_HANDLE);
}

TEST_F(ExpHeap, AlignsEveryBlockForAnyTypeOrMore)
{
    struct Case {
        int nAlign;
        uintptr_t nExpected;
    };
    Case const cases[] = {{1, kAlign}, {4, kAlign}, {16, 16}, {32, 32}, {256, 256}, {4096, 4096}};
    std::vector<void*> blocks;
    for (Case const& c : cases) {
        void* p = MEMAllocFromExpHeapEx(m_hHeap, 40, c.nAlign);
        ASSERT_NE(p, nullptr) << c.nAlign;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.nExpected, 0u) << c.nAlign;
        EXPECT_TRUE(Inside(p, 40));
        std::memset(p, 0xA5, 40);
        blocks.push_back(p);
    }
    for (void* p : blocks)
        MEMFreeToExpHeap(m_hHeap, p);
    // Alignment gaps come back with their blocks: the heap is whole again.
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(m_hHeap), m_nInitialFree);
    // The total alone could be spread over several gaps. The largest single request reaching the
    // same number shows that they merged into one.
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(m_hHeap, 4), m_nInitialFree);
}

TEST_F(ExpHeap, ExhaustsThenGrantsWhatStillFits)
{
    std::vector<void*> blocks;
    while (void* p = MEMAllocFromExpHeapEx(m_hHeap, 1000, 4))
        blocks.push_back(p);
    // 64 KiB holds at most 65 blocks of 1000 bytes, so more than 50 bounds what the heap may spend
    // on its own records.
    ASSERT_GT(blocks.size(), 50u);
    uint32_t const nLeft = MEMGetAllocatableSizeForExpHeapEx(m_hHeap, 4);
    EXPECT_LT(nLeft, 1000u);
    // The size reported as allocatable must really be granted, and taking it leaves not even one
    // byte for the next request.
    if (nLeft > 0) {
        EXPECT_NE(MEMAllocFromExpHeapEx(m_hHeap, nLeft, 4), nullptr);
    }
    EXPECT_EQ(MEMAllocFromExpHeapEx(m_hHeap, 1, 4), nullptr);

    // One block back in the middle makes exactly that room again.
    MEMFreeToExpHeap(m_hHeap, blocks[blocks.size() / 2]);
    // The heap is full apart from this hole, so the same address must come back.
    EXPECT_EQ(MEMAllocFromExpHeapEx(m_hHeap, 1000, 4), blocks[blocks.size() / 2]);
}

// Random sizes, alignments and frees: live blocks never overlap, keep their
// contents, and once all are freed the heap is one block of its first size.
TEST_F(ExpHeap, RandomChurnKeepsBlocksApartAndMergesBack)
{
    std::mt19937 rng(7);
    struct Live {
        size_t nSize;
        uint8_t nFill;
    };
    std::map<uint8_t*, Live> live;
    for (int i = 0; i < 4000; ++i) {
        // About two turns in three allocate, so the heap fills up and null becomes a normal answer
        // that just skips the turn.
        if (live.empty() || rng() % 3 != 0) {
            size_t const nSize = 1 + rng() % 700;
            int const nAlign = 1 << (rng() % 9);
            auto* p = static_cast<uint8_t*>(MEMAllocFromExpHeapEx(m_hHeap, uint32_t(nSize), nAlign));
            if (p == nullptr)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % std::max<uintptr_t>(nAlign, kAlign), 0u);
            ASSERT_TRUE(Inside(p, nSize));
            // The live blocks are already apart and sorted by address, so only the two neighbours
            // need a check. An address handed out twice is found here as its own next block and
            // fails, since nSize is at least 1.
            auto next = live.lower_bound(p);
            if (next != live.end()) {
                ASSERT_LE(p + nSize, next->first);
            }
            if (next != live.begin()) {
                ASSERT_LE(std::prev(next)->first + std::prev(next)->second.nSize, p);
            }
            uint8_t const nFill = uint8_t(i);
            std::memset(p, nFill, nSize);
            live[p] = {nSize, nFill};
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            for (size_t k = 0; k < it->second.nSize; ++k)
                ASSERT_EQ(it->first[k], it->second.nFill);
            // The iterator is needed for the address, so the free comes before the erase that
            // invalidates it.
            MEMFreeToExpHeap(m_hHeap, it->first);
            live.erase(it);
        }
    }
    for (auto const& [p, block] : live)
        MEMFreeToExpHeap(m_hHeap, p);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(m_hHeap), m_nInitialFree);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(m_hHeap, 4), m_nInitialFree);
}

using ExpHeapDeathTest = ExpHeap;

TEST_F(ExpHeapDeathTest, StopsOnABlockItNeverHandedOut)
{
    void* p = MEMAllocFromExpHeapEx(m_hHeap, 64, 4);
    ASSERT_NE(p, nullptr);
    alignas(16) static std::byte foreign[64];
    // EXPECT_DEATH runs its statement in a child process, so the heap here is untouched and p can
    // still be freed properly below.
    EXPECT_DEATH(MEMFreeToExpHeap(m_hHeap, foreign), "not handed out");
    EXPECT_DEATH(MEMFreeToExpHeap(m_hHeap, static_cast<std::byte*>(p) + 16), "not handed out|AddressSanitizer");
    MEMFreeToExpHeap(m_hHeap, p);
    EXPECT_DEATH(MEMFreeToExpHeap(m_hHeap, p), "not handed out|AddressSanitizer");
}

#if ENGINE_SANITIZE
TEST_F(ExpHeapDeathTest, SanitizerCatchesAWritePastTheBlock)
{
    auto* p = static_cast<uint8_t volatile*>(MEMAllocFromExpHeapEx(m_hHeap, 20, 4));
    ASSERT_NE(p, nullptr);
    p[19] = 1;
    // The sanitizer tracks memory in granules of 8 bytes. Byte 19 is the last one asked for, and
    // byte 24 starts the first granule wholly past the block.
    EXPECT_DEATH(p[24] = 1, "use-after-poison");
    MEMFreeToExpHeap(m_hHeap, const_cast<uint8_t*>(p));
    EXPECT_DEATH(p[0] = 1, "use-after-poison");
}
#endif

} // namespace
