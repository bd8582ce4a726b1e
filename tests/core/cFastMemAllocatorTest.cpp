/*
 * Drives a bump allocator through its pool: a request moves a single used-size mark forward, and
 * memory comes back only as a whole, through Reset or FreePoolMemory. The tests follow that mark
 * from request to request, so the order of calls within a test matters. Later expectations depend
 * on the padding and rounding left by earlier blocks.
 */
#include "core/cFastMemAllocator.h"

#include "core/cMemPool.h"

#include <gtest/gtest.h>

namespace {

constexpr uintptr_t kAnyType = alignof(std::max_align_t);

uintptr_t Address(void const* p) { return reinterpret_cast<uintptr_t>(p); }

class FastPool : public ::testing::Test {
protected:
    // A new fixture is built for each test, so the mark starts at zero. The pool must be declared
    // before the reference that is initialized from it.
    cStaticMemPool m_pool{"fast", 1024, 0};
    cMemAllocator& m_alloc = *m_pool.GetAllocator();
};

TEST_F(FastPool, AlignmentsOfFourOrLessGiveBlocksForAnyType)
{
    EXPECT_EQ(m_alloc.Malloc(0, 4, nullptr, 0), nullptr);
    EXPECT_EQ(m_alloc.GetUsedSize(), 0u);
    struct Case {
        int nAlign;
        uintptr_t nExpected;
    };
    Case const cases[] = {{0, kAnyType}, {-8, kAnyType}, {1, kAnyType}, {2, kAnyType}, {3, kAnyType},
                          {4, kAnyType}, {8, kAnyType},  {32, 32},      {64, 64}};
    for (Case const& c : cases) {
        // The mark carries over between cases, so a block may start beyond it when a stricter
        // alignment needs padding.
        unsigned int const nBefore = m_alloc.GetUsedSize();
        void* p = m_alloc.Malloc(5, c.nAlign, nullptr, 0);
        ASSERT_NE(p, nullptr) << c.nAlign;
        EXPECT_EQ(Address(p) % c.nExpected, 0u) << c.nAlign;
        // The bump pointer ends at the block's end rounded up to the alignment.
        EXPECT_EQ(Address(m_alloc.GetBase()) + m_alloc.GetUsedSize(), Address(p) + c.nExpected) << c.nAlign;
        EXPECT_GE(Address(p), Address(m_alloc.GetBase()) + nBefore);
    }
}

TEST_F(FastPool, RefusesWhatPassesTheCapacityAndGrantsWhatFits)
{
    ASSERT_EQ(m_alloc.GetCapacity(), 1024u);
    void* pFirst = m_alloc.Malloc(1000, 4, nullptr, 0);
    ASSERT_EQ(pFirst, m_alloc.GetBase());
    // With 16-byte alignment, 1000 rounds up to 1008, leaving 16 bytes: 17 is refused without
    // moving the mark.
    EXPECT_EQ(m_alloc.GetUsedSize(), 1008u);
    EXPECT_EQ(m_alloc.Malloc(17, 4, nullptr, 0), nullptr);
    EXPECT_EQ(m_alloc.GetUsedSize(), 1008u);
    // Exactly to the end.
    EXPECT_EQ(m_alloc.Malloc(16, 4, nullptr, 0), m_alloc.GetBase() + 1008);
    EXPECT_EQ(m_alloc.GetUsedSize(), 1024u);
    EXPECT_EQ(m_alloc.Malloc(1, 4, nullptr, 0), nullptr);

    m_alloc.Free(pFirst); // does nothing
    EXPECT_EQ(m_alloc.GetUsedSize(), 1024u);
    m_alloc.SetFlags(m_alloc.GetFlags() | cMemAllocator::FLAG_RETIRED);
    m_alloc.Reset();
    EXPECT_EQ(m_alloc.GetUsedSize(), 0u);
    EXPECT_EQ(m_alloc.GetFlags() & cMemAllocator::FLAG_RETIRED, 0u);
    // The same address is handed out again, so pointers from before Reset now alias new blocks.
    EXPECT_EQ(m_alloc.Malloc(1000, 4, nullptr, 0), pFirst);
}

TEST(cFastMemAllocator, WithoutAnArenaEveryRequestFails)
{
    cStaticMemPool pool;
    cMemAllocator& alloc = *pool.GetAllocator();
    EXPECT_STREQ(pool.GetName(), "");
    EXPECT_EQ(alloc.GetBase(), nullptr);
    EXPECT_EQ(alloc.Malloc(16, 4, nullptr, 0), nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(nullptr), nullptr);

    alloc.AllocPoolMemory(512, nullptr);
    void* p = alloc.Malloc(16, 4, nullptr, 0);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(p), &pool);
    alloc.FreePoolMemory();
    EXPECT_EQ(alloc.GetBase(), nullptr);
    EXPECT_EQ(alloc.GetUsedSize(), 0u);
    EXPECT_EQ(alloc.Malloc(16, 4, nullptr, 0), nullptr);
}

#if ENGINE_SANITIZE
// The unused tail of the arena is poisoned: a write past a block is caught.
TEST(cFastMemAllocatorDeathTest, SanitizerCatchesAnOverflowIntoTheTail)
{
    cStaticMemPool pool("overflow", 1024, 0);
    // Volatile keeps the compiler from dropping the stores.
    auto* p = static_cast<unsigned char volatile*>(pool.GetAllocator()->Malloc(24, 4, nullptr, 0));
    ASSERT_NE(p, nullptr);
    p[23] = 1;
    // The mark rounds 24 up, yet the first byte past the requested size must already be poisoned,
    // rounding slack included.
    EXPECT_DEATH(p[24] = 1, "use-after-poison");
    EXPECT_DEATH(p[200] = 1, "use-after-poison");
}
#endif

} // namespace
