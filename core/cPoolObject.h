#pragma once
// The class-level allocation of everything that lives in a memory pool, kept
// apart from the pools themselves so that class headers stay light.
#include <cstddef>

class cMemPool;

// The allocation forms of everything that lives in a pool. cBase and the
// other pooled types derive from this empty class, and so get:
//   new (pPool) T(...)  storage from the allocator of pPool, aligned for any
//                       type; these forms are noexcept, so when the pool is
//                       full the expression yields null and constructs nothing;
//   new (pWhere) T(...) construction at an address the caller owns;
//   delete pT           the block goes back through the pool that owns its
//                       address (cMemPool::FreeToOwner), else to the MEM2 heap.
// A plain `new T` does not compile: pooled objects always name their pool.
// The global operator new and delete are left alone, so memory of the host's
// own libraries (the C++ runtime, the test framework) never reaches a pool
// and AddressSanitizer keeps watching the host heap.
class cPoolObject {
public:
    static void* operator new(std::size_t nSize, cMemPool* pPool) noexcept;
    static void* operator new(std::size_t, void* pWhere) noexcept { return pWhere; }
    static void operator delete(void* p) noexcept;
    // The matching forms, used when a constructor throws.
    static void operator delete(void* p, cMemPool*) noexcept;
    static void operator delete(void*, void*) noexcept {}
};
