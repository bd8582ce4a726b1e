#pragma once
// The allocator interface that every memory pool embeds: one contiguous
// arena, taken from a console heap or supplied by the caller, and the
// operations that hand out and take back blocks inside it.
//
// Host alignment: every block is aligned for any type
// (alignof(std::max_align_t), 16 bytes here). An alignment below that,
// zero and negative values included, means that alignment; larger ones are
// honoured as asked. The arena sizing and the rest of the arithmetic are the
// console's.
#include "core/cLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class cMemBlockAllocation;

class cMemAllocator {
public:
    // Allocator flags. 0x1 is accepted and carried with no effect, as is
    // FLAG_GRAPHICS, which callers set on pools that hold graphics data.
    enum : unsigned int {
        FLAG_GRAPHICS = 0x2,
        FLAG_MEM1 = 0x4,           // arena from the MEM1 heap instead of MEM2
        FLAG_THREAD_SAFE = 0x8,    // every operation holds the allocator's lock
        FLAG_CALLER_MEMORY = 0x10, // arena supplied by the caller; never given back to a heap
        FLAG_RETIRED = 0x20,       // contents being discarded: the range is ignored by owner lookups
    };

    // The smallest alignment of any block, in bytes.
    static constexpr unsigned int s_nMinAlign = alignof(std::max_align_t);

    // Slot 1: does not release the arena; the owning pool does that.
    virtual ~cMemAllocator();
    // Slot 2: empties the arena (nothing in the base).
    virtual void Reset();
    // Slot 3: diagnostics; nothing.
    virtual void LogAllocations() const;
    // Slot 4: bytes in use, bookkeeping included.
    virtual unsigned int GetUsedSize() const = 0;
    // Slot 5: a block of nSize bytes aligned to nAlign bytes, or null. The
    // source-file and line labels are carried for diagnostics only.
    virtual void* Malloc(unsigned int nSize, int nAlign, char const* pFile, int nLine) = 0;
    // Slot 6: takes back a block of this allocator (never null).
    virtual void Free(void* pBlock) = 0;
    // Slot 7: makes pBlock the current block scope; returns the previous one
    // (the base installs nothing and returns null).
    virtual cMemBlockAllocation* BeginBlock(cMemBlockAllocation* pBlock);
    // Slot 8: ends pBlock and makes pPrevious current again (nothing in the base).
    virtual void EndBlock(cMemBlockAllocation* pBlock, cMemBlockAllocation* pPrevious);
    // Slot 9: suspends (true) or resumes (false) the current block (nothing in the base).
    virtual void StopBlock(bool bStop);
    // Slot 10: the global size scale, cMemPool::GetSizeScale().
    virtual float GetSizeScale() const = 0;

    // Gives the allocator an arena for nSize bytes (see the sizing rule in the
    // source): pMemory when given (then FLAG_CALLER_MEMORY is set), else from
    // the console heap the flags choose; then empties it. Without a heap block
    // the allocator stays without an arena.
    void AllocPoolMemory(unsigned int nSize, void* pMemory);
    // Empties the arena and gives it back to its heap unless the caller
    // supplied it; the allocator is then without an arena.
    void FreePoolMemory();
    // Whether FLAG_THREAD_SAFE is set: then every operation holds the lock.
    bool IsThreadSafe() const { return (GetFlags() & FLAG_THREAD_SAFE) != 0; }
    // The only way to change FLAG_THREAD_SAFE after construction, and the
    // rule that keeps one-thread pools lock-free without a race: the thread
    // that owns the pool (the main thread) calls it, and only while no other
    // thread uses the pool. It sets the flag before it hands the pool to
    // another thread (the loader, before starting or signalling it) and
    // clears it after it has seen that thread's work done (a join, or a
    // completion flag that the other thread released and it acquired).
    // Between the two calls every operation holds the allocator's lock;
    // outside them no operation of another thread can overlap the owner's
    // unlocked ones, since the hand-over itself orders them. The flag is
    // changed under the lock, so an operation that holds it finishes first.
    void SetThreadSafe(bool bThreadSafe);

    // nSize bytes from the console heap chosen by FLAG_MEM1 of nFlags,
    // creating the heaps on first use; null for 0 bytes or when exhausted.
    static void* PlatformMalloc(unsigned int nSize, unsigned int nFlags);
    // Returns memory to the console heap chosen by FLAG_MEM1 of nFlags.
    static void PlatformFree(void* pMemory, unsigned int nFlags);

    // The size asked for, rounded down to 256 bytes.
    unsigned int GetNominalSize() const { return m_nNominalSize; }
    // The arena's size in bytes; 0 without an arena.
    unsigned int GetCapacity() const { return m_nCapacity; }
    // The arena's first byte; null without an arena.
    uint8_t* GetBase() const { return m_pBase; }
    // Whether the address lies in the arena: base <= p < base + capacity.
    bool Contains(void const* p) const;
    // The allocator flags (FLAG_...).
    unsigned int GetFlags() const { return m_nFlags.load(std::memory_order_relaxed); }
    // Replaces the flags but FLAG_THREAD_SAFE, which only SetThreadSafe
    // changes. The game layer sets FLAG_RETIRED this way.
    void SetFlags(unsigned int nFlags);
    // The owning pool's name (not copied).
    char const* GetName() const { return m_pName; }
    // The lock every operation holds while FLAG_THREAD_SAFE is set.
    cLock const& GetLock() const { return m_lock; }

    cMemAllocator(cMemAllocator const&) = delete;
    cMemAllocator& operator=(cMemAllocator const&) = delete;

protected:
    // Stores the name, flags and size scale; no arena yet.
    cMemAllocator(char const* pName, unsigned int nFlags, float fSizeScale);

    // The alignment a request really gets: at least s_nMinAlign.
    static unsigned int BlockAlignment(int nAlign)
    {
        return nAlign < int(s_nMinAlign) ? s_nMinAlign : unsigned(nAlign);
    }

    unsigned int m_nNominalSize;
    unsigned int m_nCapacity;
    uint8_t* m_pBase;
    // Read by other threads (owner lookups, the loader's flag changes).
    std::atomic<unsigned int> m_nFlags;
    char const* m_pName;
    // 1.0 for the fast allocator, 1.05 (0x3F866666) for the dynamic one.
    float m_fSizeScale;
    cLock m_lock;
};
