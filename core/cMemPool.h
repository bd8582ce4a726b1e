#pragma once
// Named memory pools and the class-level allocation of pooled objects; the
// console heaps beneath them are in cPlatformMalloc.h.
//
// Every pool couples a name with an allocator that owns one arena; all pools
// form one ring, so the pool that owns any address is found from the address
// alone (cMemPool::GetPoolFromPtr). That is how pooled objects are freed.
#include "core/cDynamicMemAllocator.h"
#include "core/cFastMemAllocator.h"
#include "core/cGUID.h"
#include "core/cPlatformMalloc.h"
#include "core/cPoolObject.h"

#include <cstddef>
#include <new>
#include <utility>

class cFactory;
class cMemPool;

// ---------------------------------------------------------------------------
// Pools

class cMemPool : public cPoolObject {
public:
    static constexpr int s_nMaxValues = 8;
    static constexpr unsigned int s_nNameSize = 32;

    // The value keys under which the game layer stores a pool's companion
    // pools for graphics data and for audio data.
    static constexpr cGUID s_videoPoolKey{0x812D2B72, 0xB1E8A1F9};
    static constexpr cGUID s_audioPoolKey{0x912D2B72, 0xB1E8A1FA};

    // The first pool of the ring, null when none.
    static cMemPool* s_pPoolList;
    // The pool named "Global", set by AllocGlobalPool.
    static cMemPool* s_pGlobalPool;

    // A pool named pName (at most 31 characters kept) on pAllocator, joined at
    // the end of the ring.
    cMemPool(cMemAllocator* pAllocator, char const* pName);
    // Empties the arena and gives it back to its heap (unless the caller
    // supplied it), then leaves the ring.
    virtual ~cMemPool();

    cMemAllocator* GetAllocator() const { return m_pAllocator; }

    // The pool whose arena holds the address, or null. Retired pools are
    // passed over.
    static cMemPool* GetPoolFromPtr(void const* p);
    // The pool of whatever lies in no pool (an array or owning pointer on the
    // stack, in static storage or in host memory) and must allocate:
    // "Unowned", a thread-safe free-list pool of 4 MiB from the MEM2 heap,
    // created on first use and never destroyed, so that blocks freed during
    // static destruction still find their pool.
    static cMemPool* GetFallbackPool();
    // The pool that owns p, else the fallback pool: where something lying at
    // p takes the storage it owns.
    static cMemPool* GetPoolFromPtrOrFallback(void const* p);
    // The global size scale: 1.0.
    static float GetSizeScale() { return 1.0f; }
    // The global pool (16,384 bytes from the MEM2 heap), created on the first
    // call and destroyed at program exit.
    static cMemPool* AllocGlobalPool();
    // The lock of the ring, taken before any allocator's lock.
    static cLock& GetLock();

    // What delete does with a pooled object's block: null is ignored; a block
    // of a pool goes to its allocator's Free; a block inside a retired pool is
    // left for the pool's Reset; any other address goes to the MEM2 heap.
    static void FreeToOwner(void* p);

    // Stores pValue under key (replacing an earlier value of the same key);
    // false, storing nothing, when eight other keys are taken.
    bool SetValue(cGUID const& key, void* pValue);
    // The value stored under key into *ppValue, true; else null and false.
    bool GetValue(cGUID const& key, void** ppValue) const;

    // Keeps at most 31 characters of pName and hashes them.
    void SetName(char const* pName);
    char const* GetName() const { return m_szName; }
    // The CRC-32 (IEEE 802.3, as zlib computes it) of the stored name.
    unsigned int GetNameHash() const { return m_nNameHash; }
    // The factory that owns the pool, null until it records itself.
    cFactory* GetFactory() const { return m_pFactory; }
    void SetFactory(cFactory* pFactory) { m_pFactory = pFactory; }

    cMemPool(cMemPool const&) = delete;
    cMemPool& operator=(cMemPool const&) = delete;

protected:
    // Empties the arena and gives it back while the allocator still exists;
    // the pools that embed their allocator call it from their destructor,
    // since members end before the base's destructor runs.
    void ReleaseArena();

private:
    // The first pool of the ring whose arena holds p, retired ones included
    // or not.
    static cMemPool* FindPool(void const* p, bool bRetiredToo);

    unsigned int m_nNameHash;
    char m_szName[s_nNameSize];
    cMemAllocator* m_pAllocator;
    cFactory* m_pFactory;
    cMemPool* m_pNext;
    cMemPool* m_pPrev;
    cGUID m_valueKeys[s_nMaxValues];
    void* m_pValues[s_nMaxValues];
    int m_nValueCount;
};

// A pool with a bump allocator (cFastMemAllocator).
class cStaticMemPool : public cMemPool {
public:
    // An unnamed pool without an arena, for arrays of pools whose owners give
    // them memory later (GetAllocator()->AllocPoolMemory).
    cStaticMemPool();
    // A pool named pName whose allocator takes nSize bytes with nFlags (from
    // pMemory when given).
    cStaticMemPool(char const* pName, unsigned int nSize, unsigned int nFlags, void* pMemory = nullptr);
    ~cStaticMemPool() override;

private:
    cFastMemAllocator m_allocator;
};

// A pool with the free-list allocator (cDynamicMemAllocator).
class cDynamicMemPool : public cMemPool {
public:
    // A pool named pName whose allocator takes nSize bytes with nFlags (from
    // pMemory when given).
    cDynamicMemPool(char const* pName, unsigned int nSize, unsigned int nFlags, void* pMemory = nullptr);
    ~cDynamicMemPool() override;

private:
    cDynamicMemAllocator m_allocator;
};

// Constructs a T in storage from pPool's allocator aligned for T itself
// (alignof(T)); null, constructing nothing, when the pool gives no memory.
// The object is deleted as every pooled object is.
template <class T, class... Args>
T* cNewAligned(cMemPool* pPool, Args&&... args)
{
    void* pStorage = pPool->GetAllocator()->Malloc(unsigned(sizeof(T)), int(alignof(T)), __FILE__, __LINE__);
    return pStorage ? new (pStorage) T(std::forward<Args>(args)...) : nullptr;
}
