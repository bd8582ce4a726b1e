/*
 * Checks the two console heaps, the memory pools built on them, and the objects that live in those
 * pools. Memory flows downward: a heap supplies a pool's arena, the pool's allocator carves blocks
 * from it, and a delete finds the owning pool again by walking a ring of live pools and comparing
 * addresses. A retired pool is passed over by that walk until its Reset. The heaps and the ring
 * are shared by the whole process, so a test that kept a large block could make a later one fail.
 */
#include "core/cMemPool.h"

#include "sdk/os.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/Owned.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Half-open test: pHi itself is outside, which matches an arena's end address being one past its
// last byte.
bool InRange(void const* p, void const* pLo, void const* pHi) { return p >= pLo && p < pHi; }

// ---------------------------------------------------------------------------
// Console heaps

TEST(cPlatformMalloc, ServesEachHeapFromItsOwnArena)
{
    // A request for zero bytes yields null from either heap, and freeing null is accepted, so
    // callers need no special case for an empty allocation.
    EXPECT_EQ(cPlatformMalloc(0, false), nullptr);
    EXPECT_EQ(cPlatformMalloc(0, true), nullptr);
    cPlatformFree(nullptr, true);

    void* pAux = cPlatformMalloc(100, true);
    void* pMain = cPlatformMalloc(100, false);
    ASSERT_NE(pAux, nullptr);
    ASSERT_NE(pMain, nullptr);
    // The heap set-up handed each whole arena to its heap.
    EXPECT_EQ(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi());
    EXPECT_EQ(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi());
    // The low bounds now equal the high ones, so the start of each arena can only be worked out as
    // the high bound minus the arena's fixed size.
    auto* pHi1 = static_cast<char*>(OSGetMEM1ArenaHi());
    auto* pHi2 = static_cast<char*>(OSGetMEM2ArenaHi());
    EXPECT_TRUE(InRange(pAux, pHi1 - OS_MEM1_ARENA_SIZE, pHi1));
    EXPECT_TRUE(InRange(pMain, pHi2 - OS_MEM2_ARENA_SIZE, pHi2));
    // Blocks must suit any standard type, because callers construct objects directly in them.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pMain) % alignof(std::max_align_t), 0u);
    cPlatformFree(pAux, true);
    cPlatformFree(pMain, false);
}

TEST(cPlatformMalloc, ExhaustedHeapGivesNullAndRecovers)
{
    constexpr unsigned long kChunk = 1 << 20;
    std::vector<void*> blocks;
    // The loop relies on exhaustion being reported as null; a heap that stopped the run instead
    // would never get past this point.
    while (void* p = cPlatformMalloc(kChunk, true))
        blocks.push_back(p);
    ASSERT_FALSE(blocks.empty());
    // Bookkeeping may take some of the arena, so the number of 1 MiB blocks is bounded from above
    // and not fixed.
    EXPECT_LE(blocks.size() * kChunk, size_t(OS_MEM1_ARENA_SIZE));
    EXPECT_EQ(cPlatformMalloc(kChunk, true), nullptr);
    // The other heap is not touched by the exhaustion of this one.
    void* pMain = cPlatformMalloc(kChunk, false);
    EXPECT_NE(pMain, nullptr);
    cPlatformFree(pMain, false);

    // One freed block must make room for exactly one request of the same size. The new pointer
    // goes back into the list so that the final loop returns everything; a later test needs 16 MiB
    // of this heap in one piece.
    cPlatformFree(blocks.back(), true);
    blocks.pop_back();
    void* pAgain = cPlatformMalloc(kChunk, true);
    EXPECT_NE(pAgain, nullptr);
    blocks.push_back(pAgain);
    for (void* p : blocks)
        cPlatformFree(p, true);
}

TEST(cAlign16, RoundsUpToSixteen)
{
    // Zero and exact multiples stay as they are; one byte beyond a multiple moves to the next, so
    // 17 becomes 32.
    EXPECT_EQ(cAlign16(0), 0u);
    EXPECT_EQ(cAlign16(1), 16u);
    EXPECT_EQ(cAlign16(16), 16u);
    EXPECT_EQ(cAlign16(17), 32u);
}

// ---------------------------------------------------------------------------
// Arena sizing

TEST(cMemPool, ArenaSizingFollowsTheScaleAndRounding)
{
    // The nominal size is the request cut down to a multiple of 256: 1000 holds three whole units,
    // giving 768. A fast pool's capacity equals its nominal size, while a dynamic pool adds five
    // percent, drops the fraction and rounds down again.
    struct Case {
        bool bDynamic;
        unsigned int nAsked, nNominal, nCapacity;
    };
    Case const cases[] = {
        {true, 132096, 132096, 138688}, // 1.05 x 132,096 = 138,700.8 -> 138,688
        {false, 16384, 16384, 16384},
        {false, 1000, 768, 768},  // the nominal size is a multiple of 256
        {true, 256, 256, 256},    // 268.8 -> 268 -> 256
        {true, 4096, 4096, 4288}, // 4300.8 -> 4300 -> 4288
        {false, 255, 0, 0},       // nothing left: no arena
    };
    for (Case const& c : cases) {
        std::string const name = "sizing " + std::to_string(c.nAsked);
        cMemAllocator const* pAllocator;
        // Both kinds are built on each pass, and the one not under test is asked for 0 bytes, so
        // it has no arena and takes nothing from the heap.
        cStaticMemPool fast(name.c_str(), c.bDynamic ? 0 : c.nAsked, 0);
        cDynamicMemPool dynamic(name.c_str(), c.bDynamic ? c.nAsked : 0, 0);
        pAllocator = c.bDynamic ? dynamic.GetAllocator() : fast.GetAllocator();
        EXPECT_EQ(pAllocator->GetNominalSize(), c.nNominal) << c.nAsked;
        EXPECT_EQ(pAllocator->GetCapacity(), c.nCapacity) << c.nAsked;
        EXPECT_EQ(pAllocator->GetBase() != nullptr, c.nCapacity != 0) << c.nAsked;
    }
}

TEST(cMemPool, ArenaComesFromTheHeapTheFlagsChoose)
{
    // The flag alone picks the heap: with it the arena lies in MEM1, with flags of 0 it lies in
    // MEM2.
    cDynamicMemPool aux("aux", 4096, cMemAllocator::FLAG_MEM1);
    cDynamicMemPool main("main", 4096, 0);
    auto* pHi1 = static_cast<char*>(OSGetMEM1ArenaHi());
    auto* pHi2 = static_cast<char*>(OSGetMEM2ArenaHi());
    EXPECT_TRUE(InRange(aux.GetAllocator()->GetBase(), pHi1 - OS_MEM1_ARENA_SIZE, pHi1));
    EXPECT_TRUE(InRange(main.GetAllocator()->GetBase(), pHi2 - OS_MEM2_ARENA_SIZE, pHi2));
}

TEST(cMemPool, DestructionGivesTheArenaBackToItsHeap)
{
    constexpr unsigned int kBig = 16u << 20; // most of the 24 MiB of MEM1
    {
        cStaticMemPool big("big", kBig, cMemAllocator::FLAG_MEM1);
        ASSERT_NE(big.GetAllocator()->GetBase(), nullptr);
        // Two blocks of 16 MiB would need 32 of the 24 available, so this fails for as long as the
        // pool holds its arena. The same request succeeds after the scope only if the destructor
        // returned the memory.
        EXPECT_EQ(cPlatformMalloc(kBig, true), nullptr);
    }
    void* p = cPlatformMalloc(kBig, true);
    EXPECT_NE(p, nullptr);
    cPlatformFree(p, true);
}

TEST(cMemPool, CallerMemoryIsNeverGivenToAHeapAndStaysUntouched)
{
    // The pool covers just the first 4096 bytes. The fill pattern exposes a write on either side
    // of that limit, including any bookkeeping stored inside the arena.
    std::vector<unsigned char> buffer(8192, 0x5A);
    {
        cStaticMemPool pool("caller", 4096, 0, buffer.data());
        cMemAllocator* pAllocator = pool.GetAllocator();
        EXPECT_EQ(pAllocator->GetBase(), buffer.data());
        EXPECT_NE(pAllocator->GetFlags() & cMemAllocator::FLAG_CALLER_MEMORY, 0u);
        EXPECT_NE(pAllocator->Malloc(100, 4, nullptr, 0), nullptr);
        pAllocator->FreePoolMemory();
        EXPECT_EQ(pAllocator->GetBase(), nullptr);
        EXPECT_EQ(pAllocator->GetCapacity(), 0u);
        // The flag is never cleared.
        EXPECT_NE(pAllocator->GetFlags() & cMemAllocator::FLAG_CALLER_MEMORY, 0u);
        // Attaching the buffer again means the destructor also runs with caller memory in place,
        // so both ways of letting go are covered: the explicit call above and the end of the
        // scope.
        pAllocator->AllocPoolMemory(4096, buffer.data());
    }
    // Readable again (unpoisoned in the sanitizer build) and unchanged.
    for (unsigned char c : buffer)
        ASSERT_EQ(c, 0x5A);
}

// ---------------------------------------------------------------------------
// Names

TEST(cMemPool, NameHashIsTheCrc32OfTheStoredName)
{
    std::string const longName(40, 'q');
    char const* const names[] = {"Global", "Buffered File", "", "Map Audio", longName.c_str()};
    for (char const* pName : names) {
        cStaticMemPool pool(pName, 0, 0);
        // At most 31 characters are kept, so the 40-character name is stored as 31 and its hash
        // must cover those alone, without the terminator.
        std::string const stored(pName, std::min<size_t>(std::strlen(pName), 31));
        EXPECT_STREQ(pool.GetName(), stored.c_str());
        uLong const expected =
            crc32(crc32(0, Z_NULL, 0), reinterpret_cast<Bytef const*>(stored.data()), uInt(stored.size()));
        EXPECT_EQ(pool.GetNameHash(), uint32_t(expected)) << pName;
    }
    // SetName has to refresh the hash along with the text. The 13 below is the length of the new
    // name, and 0 is the usual starting value of a CRC-32.
    cStaticMemPool renamed("before", 0, 0);
    renamed.SetName("Buffered File");
    EXPECT_STREQ(renamed.GetName(), "Buffered File");
    EXPECT_EQ(renamed.GetNameHash(), uint32_t(crc32(0, reinterpret_cast<Bytef const*>("Buffered File"), 13)));
}

// ---------------------------------------------------------------------------
// The ring and owner lookup

class PoolRing : public ::testing::Test {
protected:
    static constexpr unsigned int kSize = 4096; // fast pools: capacity = size

    std::vector<unsigned char> m_buffer = std::vector<unsigned char>(2 * kSize + 64);
    // Moves up to the next 64-byte boundary. An address with remainder 16 gains 48 and one already
    // aligned gains a full 64, which is why the buffer has 64 spare bytes.
    unsigned char* m_pArena = m_buffer.data() + (64 - reinterpret_cast<uintptr_t>(m_buffer.data()) % 64);
    // The two caller arenas touch, so the end of one is the start of the other. Members are
    // destroyed in reverse order, so the pools go before the buffer they use, and the declaration
    // order is also their order in the ring.
    cStaticMemPool m_first{"first", kSize, 0, m_pArena};
    cStaticMemPool m_second{"second", kSize, 0, m_pArena + kSize};
    cDynamicMemPool m_dynamic{"dynamic", kSize, 0};
};

// New pools join at the end of the ring and the lookup walks from its start:
// of two pools over the same bytes, the one that joined first owns them.
TEST_F(PoolRing, TheEarlierPoolOfTheRingWins)
{
    cStaticMemPool overlapping("overlapping", kSize, 0, m_pArena);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(m_pArena + 10), &m_first);
    // The flag is added to the existing ones, since overwriting them would lose the caller-memory
    // mark. Once the first pool is retired the walk skips it and reaches the later one.
    m_first.GetAllocator()->SetFlags(m_first.GetAllocator()->GetFlags() | cMemAllocator::FLAG_RETIRED);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(m_pArena + 10), &overlapping);
}

TEST_F(PoolRing, OwnerOfAnyAddressInsideTheArena)
{
    cMemAllocator* pDynamic = m_dynamic.GetAllocator();
    uint8_t* pBase = pDynamic->GetBase();
    unsigned int const nCapacity = pDynamic->GetCapacity();
    void* pBlock = pDynamic->Malloc(64, 4, nullptr, 0);
    ASSERT_NE(pBlock, nullptr);
    // The last entry is at offset 4287, not 4095: a dynamic pool of 4096 has a capacity of 4288,
    // and the extra bytes belong to it as well.
    void const* const inside[] = {pBase, pBlock, static_cast<char*>(pBlock) + 63, pBase + nCapacity - 1};
    for (void const* p : inside)
        EXPECT_EQ(cMemPool::GetPoolFromPtr(p), &m_dynamic);
    // Only this pool is ruled out here, because the bytes next to a heap arena may belong to some
    // other pool.
    EXPECT_NE(cMemPool::GetPoolFromPtr(pBase + nCapacity), &m_dynamic);
    EXPECT_NE(cMemPool::GetPoolFromPtr(pBase - 1), &m_dynamic);

    // One past the first caller arena is the second pool's first byte.
    EXPECT_EQ(cMemPool::GetPoolFromPtr(m_pArena + kSize - 1), &m_first);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(m_pArena + kSize), &m_second);
    int onTheStack = 0;
    EXPECT_EQ(cMemPool::GetPoolFromPtr(&onTheStack), nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(nullptr), nullptr);
}

TEST_F(PoolRing, RetiredPoolOwnsNothingUntilReset)
{
    cMemAllocator* pAllocator = m_second.GetAllocator();
    pAllocator->SetFlags(pAllocator->GetFlags() | cMemAllocator::FLAG_RETIRED);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(m_pArena + kSize + 8), nullptr);
    // Reset is what ends retirement: it clears the flag, and the same address is found again.
    pAllocator->Reset();
    EXPECT_EQ(pAllocator->GetFlags() & cMemAllocator::FLAG_RETIRED, 0u);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(m_pArena + kSize + 8), &m_second);
}

TEST_F(PoolRing, DestroyedPoolLeavesTheRing)
{
    std::vector<unsigned char> other(kSize);
    // The optional ends the pool's life while its buffer still exists, so the second lookup uses a
    // valid address that simply has no owner any more.
    std::optional<cStaticMemPool> pool;
    pool.emplace("short-lived", kSize, 0, other.data());
    EXPECT_EQ(cMemPool::GetPoolFromPtr(other.data()), &*pool);
    pool.reset();
    EXPECT_EQ(cMemPool::GetPoolFromPtr(other.data()), nullptr);
    // The ring still holds the others.
    EXPECT_EQ(cMemPool::GetPoolFromPtr(m_pArena), &m_first);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(m_pArena + kSize), &m_second);
}

// A region's arena is given and taken back on the loader's side while the
// main thread deletes: every delete walks the ring and reads each arena's
// bounds, which change only under the ring's lock (ThreadSanitizer build).
TEST(cMemPool, ArenaGivenAndTakenBackWhileAnotherThreadFrees)
{
    // The region starts without an arena but is in the ring throughout, so the main thread's walks
    // pass it while its bounds change.
    cDynamicMemPool region("Region", 0, 0);
    cDynamicMemPool mine("Main", 64 * 1024, 0);
    std::atomic<bool> bDone{false};
    std::thread loader([&] {
        cMemAllocator* pAllocator = region.GetAllocator();
        for (int i = 0; i < 200; ++i) {
            pAllocator->AllocPoolMemory(16 * 1024, nullptr);
            void* p = pAllocator->Malloc(100, 4, nullptr, 0);
            EXPECT_EQ(cMemPool::GetPoolFromPtr(p), &region);
            // The block goes back before its arena does; afterwards no pool would claim the
            // address.
            cMemPool::FreeToOwner(p);
            pAllocator->FreePoolMemory();
        }
        bDone = true;
    });
    cMemAllocator* pAllocator = mine.GetAllocator();
    int nFreed = 0;
    // Runs until the loader has finished and at least 200 blocks were freed, so the two threads
    // overlap however they are scheduled. Each block is freed before the next is requested, so the
    // 64 KiB pool cannot fill up.
    while (!bDone || nFreed < 200) {
        void* p = pAllocator->Malloc(40, 4, nullptr, 0);
        ASSERT_NE(p, nullptr);
        cMemPool::FreeToOwner(p);
        ++nFreed;
    }
    loader.join();
    EXPECT_EQ(pAllocator->GetUsedSize(), 0u);
    EXPECT_EQ(region.GetAllocator()->GetBase(), nullptr);
}

TEST(cMemPool, GlobalPoolIsMadeOnceInTheMainHeap)
{
    cMemPool* pGlobal = cMemPool::AllocGlobalPool();
    ASSERT_NE(pGlobal, nullptr);
    // A second call must hand back the existing pool and not build another.
    EXPECT_EQ(cMemPool::AllocGlobalPool(), pGlobal);
    EXPECT_EQ(cMemPool::s_pGlobalPool, pGlobal);
    EXPECT_STREQ(pGlobal->GetName(), "Global");
    cMemAllocator const* pAllocator = pGlobal->GetAllocator();
    EXPECT_EQ(pAllocator->GetCapacity(), 0x4000u);
    EXPECT_EQ(pAllocator->GetFlags(), 0u);
    auto* pHi2 = static_cast<char*>(OSGetMEM2ArenaHi());
    EXPECT_TRUE(InRange(pAllocator->GetBase(), pHi2 - OS_MEM2_ARENA_SIZE, pHi2));
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pAllocator->GetBase()), pGlobal);
}

// ---------------------------------------------------------------------------
// Values

TEST(cMemPool, ValuesByKey)
{
    cStaticMemPool pool("values", 0, 0);
    // Starts as a non-null pointer, so the check below proves that a failed lookup writes null and
    // does not merely leave the variable alone.
    void* pValue = &pool;
    EXPECT_FALSE(pool.GetValue(cMemPool::s_videoPoolKey, &pValue));
    EXPECT_EQ(pValue, nullptr);

    // Only the addresses of these slots matter; their contents are never read.
    int slots[9];
    EXPECT_TRUE(pool.SetValue(cMemPool::s_videoPoolKey, &slots[0]));
    EXPECT_TRUE(pool.SetValue(cMemPool::s_audioPoolKey, &slots[1]));
    EXPECT_TRUE(pool.SetValue(cMemPool::s_videoPoolKey, &slots[2])); // replaces, adds no entry
    EXPECT_TRUE(pool.GetValue(cMemPool::s_videoPoolKey, &pValue));
    EXPECT_EQ(pValue, &slots[2]);
    EXPECT_TRUE(pool.GetValue(cMemPool::s_audioPoolKey, &pValue));
    EXPECT_EQ(pValue, &slots[1]);
    // A key that differs in one word only is another key.
    EXPECT_FALSE(pool.GetValue(cGUID(0x812D2B72, 0xB1E8A1FA), &pValue));

    // Two keys are present already, and these six, 2 to 7, bring the table to its limit of eight.
    for (uint32_t k = 2; k < 8; ++k)
        EXPECT_TRUE(pool.SetValue(cGUID(k, k), &slots[k]));
    // A ninth key is refused and stored nowhere; the eight stay usable.
    EXPECT_FALSE(pool.SetValue(cGUID(99, 99), &slots[8]));
    EXPECT_FALSE(pool.GetValue(cGUID(99, 99), &pValue));
    // Replacing the value of a known key needs no new entry, so it still works when the table is
    // full.
    EXPECT_TRUE(pool.SetValue(cMemPool::s_audioPoolKey, &slots[8]));
    EXPECT_TRUE(pool.GetValue(cMemPool::s_audioPoolKey, &pValue));
    EXPECT_EQ(pValue, &slots[8]);
    EXPECT_TRUE(pool.GetValue(cGUID(7, 7), &pValue));
    EXPECT_EQ(pValue, &slots[7]);
}

// ---------------------------------------------------------------------------
// Class-level allocation

struct Pooled : cPoolObject {
    // Counts constructions minus destructions, which lets the tests tell a destructor that ran
    // from memory that was released.
    static inline int s_nAlive = 0;
    explicit Pooled(int n) : m_nValue(n) { ++s_nAlive; }
    virtual ~Pooled() { --s_nAlive; }
    int m_nValue;
    char m_pad[40];
};

TEST(cPoolObject, NewTakesThePoolAndDeleteFindsIt)
{
    cDynamicMemPool pool("objects", 4096, 0);
    cMemAllocator* pAllocator = pool.GetAllocator();
    // Allocation names the pool, but the delete below does not; it has to find the pool from the
    // address alone.
    Pooled* p = new (&pool) Pooled(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nValue, 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(p), &pool);
    EXPECT_GT(pAllocator->GetUsedSize(), 0u);
    delete p;
    EXPECT_EQ(Pooled::s_nAlive, 0);
    EXPECT_EQ(pAllocator->GetUsedSize(), 0u);
    delete static_cast<Pooled*>(nullptr);
}

TEST(cPoolObject, FullPoolYieldsNullAndConstructsNothing)
{
    cStaticMemPool tiny("tiny", 256, 0);
    std::vector<Pooled*> made;
    // When the pool is full, operator new returns null and the constructor is skipped, so the
    // count of live objects matches the list. Each object takes 64 bytes, so 256 bytes hold four.
    while (Pooled* p = new (&tiny) Pooled(1))
        made.push_back(p);
    EXPECT_EQ(made.size(), 256u / 64u);
    EXPECT_EQ(Pooled::s_nAlive, int(made.size()));
    for (Pooled* p : made)
        delete p; // frees nothing in a bump pool
    EXPECT_EQ(Pooled::s_nAlive, 0);
}

TEST(cPoolObjectDeathTest, BlockOfNoPoolGoesToTheMainHeap)
{
    // This block comes straight from the MEM2 heap and the object is built in place, so no pool
    // owns it and delete has to fall back to that heap.
    void* pMemory = cPlatformMalloc(sizeof(Pooled), false);
    ASSERT_NE(pMemory, nullptr);
    Pooled* p = new (pMemory) Pooled(3);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(p), nullptr);
    delete p;
    // The heap has it back already: a second free is refused.
    EXPECT_DEATH(cPlatformFree(pMemory, false), "not handed out|AddressSanitizer");
}

// A retired pool's blocks are released by its Reset; freeing one must not
// reach the MEM2 heap, which never supplied it (the heap would stop the run).
TEST(cPoolObject, DeleteInsideARetiredPoolReachesNoHeap)
{
    cDynamicMemPool pool("retired", 4096, 0);
    cMemAllocator* pAllocator = pool.GetAllocator();
    Pooled* p = new (&pool) Pooled(5);
    ASSERT_NE(p, nullptr);
    // Taken before retirement: the delete runs the destructor yet must leave this figure
    // unchanged, and only Reset brings it to zero.
    unsigned int const nUsed = pAllocator->GetUsedSize();
    pAllocator->SetFlags(pAllocator->GetFlags() | cMemAllocator::FLAG_RETIRED);
    delete p;
    EXPECT_EQ(Pooled::s_nAlive, 0);
    EXPECT_EQ(pAllocator->GetUsedSize(), nUsed);
    pAllocator->Reset();
    EXPECT_EQ(pAllocator->GetUsedSize(), 0u);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pAllocator->GetBase()), &pool);
}

TEST(cPoolObject, PoolsThemselvesLiveInPools)
{
    cDynamicMemPool parent("parent", 4096, 0);
    auto pChild = Own(new (&parent) cStaticMemPool("child", 512, 0));
    ASSERT_NE(pChild, nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pChild.get()), &parent);
    // The parent joined the ring first and would win for any byte of its own arena, so this also
    // shows that the child's arena lies outside the parent and only the pool object lies inside.
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pChild->GetAllocator()->GetBase()), pChild.get());
    pChild.reset();
    EXPECT_EQ(parent.GetAllocator()->GetUsedSize(), 0u);
}

} // namespace
