#include "core/cMemBlockAllocation.h"

#include "core/cArray.h"
#include "core/cDynamicMemAllocator.h"
#include "core/cMemPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

uintptr_t Address(void const* p) { return reinterpret_cast<uintptr_t>(p); }

// Where the next default-aligned block is carved after nOffset carved bytes.
uintptr_t CarvedAt(void const* pMemory, unsigned int nOffset)
{
    return (Address(pMemory) + nOffset + 15) & ~uintptr_t(15);
}

// What one default-aligned allocation adds to a block's size on this host.
constexpr unsigned int Carved(unsigned int nSize, unsigned int nAlign = 16) { return nAlign + cAlign16(nSize) - 4; }

class BlockScope : public ::testing::Test {
protected:
    void* Alloc(unsigned int nSize, int nAlign = 4) { return m_alloc.Malloc(nSize, nAlign, nullptr, 0); }

    bool InBlock(void const* p, cMemBlockAllocation const& block, unsigned int nReserved) const
    {
        return Address(p) >= Address(block.GetMemory()) && Address(p) < Address(block.GetMemory()) + nReserved;
    }

    cDynamicMemAllocator::Census Census()
    {
        cDynamicMemAllocator::Census census = m_alloc.Validate();
        EXPECT_EQ(census.m_pError, nullptr) << census.m_pError;
        return census;
    }

    cDynamicMemPool m_pool{"blocks", 64 * 1024, 0};
    cDynamicMemAllocator& m_alloc = static_cast<cDynamicMemAllocator&>(*m_pool.GetAllocator());
};

TEST_F(BlockScope, PoolFormCarvesInOrderWithoutHeaders)
{
    cMemBlockAllocation block(&m_pool, 1000, false);
    ASSERT_NE(block.GetMemory(), nullptr);
    EXPECT_EQ(Address(block.GetMemory()) % 16, 0u);
    EXPECT_EQ(block.GetSize(), 0u);
    unsigned int const nUsed = m_alloc.GetUsedSize();
    EXPECT_EQ(nUsed, 1016u + 4u); // one chunk for 1,000 + 12 bytes

    void* p1 = Alloc(100);
    void* p2 = Alloc(30);
    void* p3 = Alloc(1, 64);
    EXPECT_EQ(p1, block.GetMemory());
    EXPECT_EQ(Address(p2), CarvedAt(p1, Carved(100)));
    EXPECT_EQ(Address(p3) % 64, 0u);
    EXPECT_GE(Address(p3), Address(p2) + Carved(30));
    EXPECT_TRUE(InBlock(p3, block, 1000));
    EXPECT_EQ(block.GetSize(), Carved(100) + Carved(30) + Carved(1, 64));
    EXPECT_EQ(m_alloc.GetUsedSize(), nUsed);

    // Frees of carved memory are ignored while the block is current.
    cDynamicMemAllocator::Census const before = Census();
    m_alloc.Free(p2);
    m_alloc.Free(p1);
    EXPECT_EQ(m_alloc.GetUsedSize(), nUsed);
    EXPECT_EQ(Census().m_nFreeChunks, before.m_nFreeChunks);
}

TEST_F(BlockScope, NestedScopesRestoreTheOuterOne)
{
    cMemBlockAllocation outer(&m_pool, 2000, false);
    void* p = Alloc(100);
    EXPECT_EQ(p, outer.GetMemory());
    {
        cMemBlockAllocation inner(&m_pool, 500, false);
        EXPECT_EQ(Alloc(50), inner.GetMemory());
        EXPECT_EQ(inner.GetSize(), Carved(50));
    }
    void* q = Alloc(10);
    EXPECT_EQ(Address(q), CarvedAt(outer.GetMemory(), Carved(100)));
    EXPECT_EQ(outer.GetSize(), Carved(100) + Carved(10));
}

TEST_F(BlockScope, SuspendedBlockIsBypassedAndNotCounted)
{
    cMemBlockAllocation block(&m_pool, 1000, false);
    unsigned int const nUsed = m_alloc.GetUsedSize();
    void* pOutside;
    {
        cMemBlockSuspend suspend(&m_pool);
        {
            cMemBlockSuspend again(&m_pool);
        }
        pOutside = Alloc(100);
    }
    EXPECT_FALSE(InBlock(pOutside, block, 1000));
    EXPECT_GT(m_alloc.GetUsedSize(), nUsed);
    EXPECT_EQ(block.GetSize(), 0u);
    EXPECT_EQ(Alloc(16), block.GetMemory());
    EXPECT_EQ(block.GetSize(), Carved(16));
    m_alloc.Free(pOutside); // not in the block's chunk: an ordinary free
    EXPECT_EQ(m_alloc.GetUsedSize(), nUsed);
}

// An object loaded in a block and deleted inside an address-form scope: the
// frees of its members change nothing, the scope's end frees one chunk.
TEST_F(BlockScope, AddressFormReleasesTheWholeObjectAtOnce)
{
    void* pObject;
    void* pMembers[2];
    {
        cMemBlockAllocation load(&m_pool, 600, false);
        pObject = Alloc(200);
        pMembers[0] = Alloc(100);
        pMembers[1] = Alloc(50);
        EXPECT_EQ(pObject, load.GetMemory());
    }
    cDynamicMemAllocator::Census const loaded = Census();
    EXPECT_EQ(loaded.m_nUsedChunks, 1u);
    {
        cMemBlockAllocation unload(pObject, false);
        EXPECT_EQ(unload.GetMemory(), pObject);
        for (void* p : {pMembers[1], pMembers[0], pObject}) {
            m_alloc.Free(p);
            cDynamicMemAllocator::Census const now = Census();
            EXPECT_EQ(now.m_nFreeChunks, loaded.m_nFreeChunks);
            EXPECT_EQ(now.m_nUsedChunks, 1u);
        }
        // Nothing is carved onto the object being deleted: an allocation in
        // this scope gets a chunk of its own.
        void* pOther = Alloc(40);
        EXPECT_FALSE(Address(pOther) >= Address(pObject) && Address(pOther) < Address(pObject) + 600);
        m_alloc.Free(pOther);
    }
    cDynamicMemAllocator::Census const after = Census();
    EXPECT_EQ(after.m_nUsedChunks, 0u);
    EXPECT_EQ(after.m_nFreeChunks, 1u);
    EXPECT_EQ(m_alloc.GetUsedSize(), 0u);
}

// A scope with nothing reserved is never carved from address 0: its
// allocations take ordinary chunks of the pool and are counted.
TEST_F(BlockScope, NothingReservedFallsBackToOrdinaryChunks)
{
    {
        cMemBlockAllocation empty(&m_pool, 0, false);
        EXPECT_EQ(empty.GetMemory(), nullptr);
        void* p = Alloc(100);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(p), &m_pool);
        EXPECT_EQ(empty.GetSize(), Carved(100));
        m_alloc.Free(p);
        EXPECT_EQ(m_alloc.GetUsedSize(), 0u);
    }
    // A reservation the pool cannot hold now, and one past any arena (a
    // damaged recorded size), leave the block without memory in the same way.
    void* pHold = Alloc(40000);
    for (unsigned int nSize : {40000u, 0xFFFFFFFFu}) {
        cMemBlockAllocation refused(&m_pool, nSize, false);
        EXPECT_EQ(refused.GetMemory(), nullptr);
        void* p = Alloc(16);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(p), &m_pool);
        EXPECT_EQ(refused.GetSize(), Carved(16));
        m_alloc.Free(p);
    }
    m_alloc.Free(pHold);
    EXPECT_EQ(Census().m_nFreeChunks, 1u);
}

TEST_F(BlockScope, CarvingPastTheReservationFallsBackAndKeepsCounting)
{
    cMemBlockAllocation block(&m_pool, 100, false);
    unsigned int const nReserved = m_alloc.GetUsedSize() - 4;
    void* p1 = Alloc(60);
    void* p2 = Alloc(60);
    void* p3 = Alloc(8);
    EXPECT_EQ(p1, block.GetMemory());
    EXPECT_FALSE(InBlock(p2, block, nReserved));
    EXPECT_FALSE(InBlock(p3, block, nReserved));
    EXPECT_EQ(block.GetSize(), Carved(60) + Carved(60) + Carved(8));
    EXPECT_EQ(Census().m_nUsedChunks, 3u);
    m_alloc.Free(p2); // an ordinary chunk: freed even inside the scope
    EXPECT_EQ(Census().m_nUsedChunks, 2u);
}

// The first request does not fit: the untouched reservation goes back and
// the object lives in a chunk of its own, as if there had been no block.
TEST_F(BlockScope, ObjectLargerThanTheReservationGivesItBack)
{
    void* pObject;
    {
        cMemBlockAllocation block(&m_pool, 100, false);
        ASSERT_NE(block.GetMemory(), nullptr);
        pObject = Alloc(500);
        EXPECT_EQ(block.GetMemory(), nullptr);
        EXPECT_EQ(block.GetSize(), Carved(500));
        EXPECT_EQ(Census().m_nUsedChunks, 1u);
    }
    {
        cMemBlockAllocation unload(pObject, false);
        m_alloc.Free(pObject);
    }
    EXPECT_EQ(Census().m_nUsedChunks, 0u);
    EXPECT_EQ(m_alloc.GetUsedSize(), 0u);
}

TEST_F(BlockScope, AnotherThreadsBlockLeavesThisThreadOnTheNormalPath)
{
    m_alloc.SetThreadSafe(true);
    cMemBlockAllocation mine(&m_pool, 1000, false);
    void* pTheirs = nullptr;
    void* pTheirMemory = &pTheirs;
    unsigned int nTheirSize = 1;
    std::thread other([&] {
        cMemBlockAllocation theirs(&m_pool, 500, false);
        pTheirMemory = theirs.GetMemory();
        pTheirs = Alloc(40);
        nTheirSize = theirs.GetSize();
    });
    other.join();
    EXPECT_EQ(pTheirMemory, nullptr);
    EXPECT_EQ(nTheirSize, 500u); // never installed: still the size asked for
    EXPECT_FALSE(InBlock(pTheirs, mine, 1000));
    EXPECT_EQ(Alloc(40), mine.GetMemory());
}

TEST_F(BlockScope, ResetForgetsTheCurrentBlock)
{
    cMemBlockAllocation block(&m_pool, 1000, false);
    m_alloc.Reset();
    void* p = Alloc(100);
    EXPECT_EQ(block.GetSize(), 0u);
    EXPECT_EQ(Census().m_nUsedChunks, 1u);
    m_alloc.Free(p);
    EXPECT_EQ(m_alloc.GetUsedSize(), 0u);
}

// An object of a pool with an array member, as the loader builds them.
struct Loaded : cPoolObject {
    cArray<int> m_values;
};

// The array of a block-loaded object was carved with it; resizing it after
// the load frees carved storage outside any scope. That storage is left to
// the object's chunk, which goes whole when the object is deleted.
TEST_F(BlockScope, CarvedArrayResizedAfterTheLoadLeavesTheArenaWhole)
{
    Loaded* pObject;
    {
        cMemBlockAllocation load(&m_pool, 1000, false);
        pObject = new (&m_pool) Loaded;
        ASSERT_EQ(static_cast<void*>(pObject), load.GetMemory());
        ASSERT_TRUE(pObject->m_values.SetSize(20, 7));
        EXPECT_TRUE(InBlock(pObject->m_values.GetData(), load, 1000));
    }
    cDynamicMemAllocator::Census const loaded = Census();
    unsigned int const nUsed = m_alloc.GetUsedSize();
    // The carved block is given up: no chunk changes, the count stays.
    ASSERT_TRUE(pObject->m_values.SetSize(40, 9));
    cDynamicMemAllocator::Census const grown = Census();
    EXPECT_EQ(grown.m_nUsedChunks, loaded.m_nUsedChunks + 1);
    EXPECT_EQ(pObject->m_values[19], 7);
    EXPECT_EQ(pObject->m_values[39], 9);
    EXPECT_GT(m_alloc.GetUsedSize(), nUsed);
    // An ordinary chunk now, freed as one.
    ASSERT_TRUE(pObject->m_values.SetSize(2, 0));
    Census();
    {
        cMemBlockAllocation unload(pObject, false);
        delete pObject;
    }
    cDynamicMemAllocator::Census const after = Census();
    EXPECT_EQ(after.m_nUsedChunks, 0u);
    EXPECT_EQ(after.m_nFreeChunks, 1u);
    EXPECT_EQ(m_alloc.GetUsedSize(), 0u);
}

// Deleted outside any scope (no group deletes it for us): the frees of
// carved members change nothing, the object's own free releases the chunk.
TEST_F(BlockScope, BlockLoadedObjectDeletedOutsideAScopeReleasesItsChunk)
{
    Loaded* pObject;
    void* pMember;
    {
        cMemBlockAllocation load(&m_pool, 600, false);
        pObject = new (&m_pool) Loaded;
        pMember = Alloc(100);
        ASSERT_TRUE(pObject->m_values.SetSize(10, 1));
        ASSERT_EQ(static_cast<void*>(pObject), load.GetMemory());
    }
    void* pOther = Alloc(50); // a neighbour in a chunk of its own
    cDynamicMemAllocator::Census const loaded = Census();
    EXPECT_EQ(loaded.m_nUsedChunks, 2u);
    m_alloc.Free(pMember);
    EXPECT_EQ(Census().m_nUsedChunks, 2u);
    delete pObject;
    cDynamicMemAllocator::Census const after = Census();
    EXPECT_EQ(after.m_nUsedChunks, 1u);
    m_alloc.Free(pOther);
    EXPECT_EQ(Census().m_nFreeChunks, 1u);
    EXPECT_EQ(m_alloc.GetUsedSize(), 0u);
}

// The loader thread reads into a block of the pool while the main thread
// deletes an object it loaded earlier: the main thread's deletion scope is
// refused (another thread's block is current), so its frees come outside
// every scope and still release exactly the object's chunk.
TEST_F(BlockScope, DeletingWhileAnotherThreadsBlockIsCurrent)
{
    m_alloc.SetThreadSafe(true);
    Loaded* pObject;
    {
        cMemBlockAllocation load(&m_pool, 800, false);
        pObject = new (&m_pool) Loaded;
        ASSERT_TRUE(pObject->m_values.SetSize(30, 3));
    }
    std::mutex mutex;
    std::condition_variable changed;
    int nStage = 0; // 1: the loader's block is current; 2: the main thread is done
    void* pLoaderObject = nullptr;
    std::thread loader([&] {
        {
            cMemBlockAllocation block(&m_pool, 400, false);
            pLoaderObject = Alloc(64);
            void* pMember = Alloc(64);
            {
                std::unique_lock<std::mutex> lock(mutex);
                nStage = 1;
                changed.notify_all();
                changed.wait(lock, [&] { return nStage == 2; });
            }
            // Its own carved member, freed inside its own scope: ignored.
            m_alloc.Free(pMember);
        }
        cMemBlockAllocation unload(pLoaderObject, false);
        m_alloc.Free(pLoaderObject);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return nStage == 1; });
    }
    {
        cMemBlockAllocation unload(pObject, false);
        EXPECT_EQ(unload.GetMemory(), pObject);
        delete pObject;
    }
    EXPECT_EQ(Census().m_nUsedChunks, 1u); // the loader's reservation
    {
        std::lock_guard<std::mutex> lock(mutex);
        nStage = 2;
        changed.notify_all();
    }
    loader.join();
    cDynamicMemAllocator::Census const after = Census();
    EXPECT_EQ(after.m_nUsedChunks, 0u);
    EXPECT_EQ(after.m_nFreeChunks, 1u);
    EXPECT_EQ(m_alloc.GetUsedSize(), 0u);
}

TEST(cMemBlockAllocation, ScopesOnAFastPoolHaveNoEffect)
{
    cStaticMemPool fast("fast", 1024, 0);
    cMemBlockAllocation block(&fast, 100, false);
    EXPECT_EQ(block.GetMemory(), nullptr);
    void* p = fast.GetAllocator()->Malloc(16, 4, nullptr, 0);
    EXPECT_EQ(p, fast.GetAllocator()->GetBase());
    cMemBlockSuspend suspend(&fast);
    cMemBlockAllocation unload(p, false);
    EXPECT_EQ(fast.GetAllocator()->GetUsedSize(), 16u);
}

#if ENGINE_SANITIZE
using BlockScopeDeathTest = BlockScope;

// Only carved bytes are usable: the rest of the reservation stays poisoned.
TEST_F(BlockScopeDeathTest, SanitizerCatchesAWritePastACarvedBlock)
{
    cMemBlockAllocation block(&m_pool, 1000, false);
    auto* p = static_cast<uint8_t volatile*>(Alloc(20));
    ASSERT_NE(p, nullptr);
    p[19] = 1;
    EXPECT_DEATH(p[20] = 1, "use-after-poison");
    EXPECT_DEATH(p[500] = 1, "use-after-poison");
}
#endif

} // namespace
