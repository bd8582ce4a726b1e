#pragma once
// Block allocation scopes over a pool's dynamic allocator.
//
// Pool form: reserves one chunk of the given size; until the scope ends, the
// allocations of the thread that built it are carved from that chunk in
// order, and the scope's size counts the bytes carved (the object loader
// records it as the object's block size). Address form: built around the
// deletion of an object that was loaded in a block; frees inside the
// object's chunk are ignored and the whole chunk goes when the scope ends.
// cMemBlockSuspend steps outside the current block for a while.
//
// Host behaviour: carving happens only inside a chunk this scope reserved.
// A scope with nothing reserved (size 0, reservation refused, the address
// form) and a request that would pass the reserved chunk's end get ordinary
// chunks instead, and the size keeps counting them. When the very first
// request does not fit, the unused reservation is given back and the block
// memory becomes null. Objects are larger on this host than the block sizes
// that data files record, so that fallback is a normal path. Scopes on a pool
// whose allocator is not dynamic have no effect.
class cMemPool;

class cMemBlockAllocation {
public:
    // Pool form: a block of nSize bytes in pPool; bFlag has no effect.
    cMemBlockAllocation(cMemPool* pPool, unsigned int nSize, bool bFlag);
    // Address form, around the deletion of the object at pObject (its pool
    // found from the address); bFlag has no effect.
    cMemBlockAllocation(void* pObject, bool bFlag);
    // The same with the pool that holds pObject already found (null when
    // none does), so that the deletion need not look for it again.
    cMemBlockAllocation(void* pObject, cMemPool* pPool);
    // Ends the block and makes the previous one current again.
    ~cMemBlockAllocation();

    // The reserved block (pool form: null when nothing was reserved) or the
    // object's address.
    void* GetMemory() const { return m_pMemory; }
    // Pool form: the size to reserve before the block is current, then the
    // bytes carved (and counted) so far.
    unsigned int GetSize() const { return m_nSize; }

    cMemBlockAllocation(cMemBlockAllocation const&) = delete;
    cMemBlockAllocation& operator=(cMemBlockAllocation const&) = delete;

private:
    friend class cDynamicMemAllocator;

    void* m_pMemory;
    unsigned int m_nSize;
    // While non-zero, allocations bypass the block.
    int m_nStopCount;
    bool m_bReserving;
    bool m_bFromAddress;
    cMemPool* m_pPool;
    cMemBlockAllocation* m_pPrevious;
};

// Suspends the calling thread's current block of a pool for its scope:
// allocations in between take ordinary chunks and are not counted.
class cMemBlockSuspend {
public:
    explicit cMemBlockSuspend(cMemPool* pPool);
    ~cMemBlockSuspend();

    cMemBlockSuspend(cMemBlockSuspend const&) = delete;
    cMemBlockSuspend& operator=(cMemBlockSuspend const&) = delete;

private:
    cMemPool* m_pPool;
};
