#pragma once
// The free-list allocator of the pools whose contents come and go one by
// one (maps, regions, dynamic instances, network and file buffers).
//
// The arena is a row of chunks, each a 4-byte size word followed by its
// payload; a chunk's tag (cDynamicMemTag) starts 4 bytes before its size
// word, so the previous-size word is the last payload word of the chunk
// before. Free chunks sit in 96 size classes with an occupancy bitmap;
// allocation splits, freeing merges with both neighbours, and a request first
// tries the free space right after the previous allocation, so loading fills
// memory sequentially.
//
// Host form of the links: a free chunk's next-free word is a 32-bit offset
// from the arena base (of the next chunk's size word; s_nNoLink ends a list).
// A pointer would not fit the one payload word the layout has for it:
// split remainders can be 8 bytes, link and previous-size word.
//
// Back links: every free chunk also names the chunk before it in its list,
// so that a chunk leaves its list in constant time. The link is the payload
// word after the next-free word; an 8-byte chunk, whose second payload word
// is the previous-size word of the chunk after it, keeps it there with bit 0
// set, which a size (a multiple of 4) never has: the chunk after then reads
// its free neighbour's size as 8. Nothing of this changes a used chunk (4
// bytes of overhead) or any allocation decision.
//
// Block allocation: while a thread's cMemBlockAllocation is current, its
// allocations are carved one after another from the chunk reserved for the
// block, without headers; see cMemBlockAllocation.h. Carved memory has no
// tag, so the allocator keeps a sorted table of the live reservations: a
// carved address freed outside its own scope (an array member resized after
// the load, an object deleted while another thread's block is current) is
// recognised by it and left to its chunk, which goes whole when the object
// at the reservation's start is freed outside every scope holding it.
//
// In the sanitizer build the payload of every free chunk (but its link and
// previous-size words), the unused tail of every block and the uncarved part
// of a reservation are poisoned.
#include "core/cMemAllocator.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The boundary tag of a dynamic arena chunk: three 32-bit words in memory.
struct cDynamicMemTag {
    // The preceding chunk's size; meaningful only while that chunk is free.
    uint32_t m_nPrevSize;
    // The payload size in bytes (a multiple of 4) shifted left by one, and
    // below it: 0x1 the block was shifted for alignment, 0x2 the preceding
    // chunk is free, 0x4 this chunk is free.
    uint32_t m_nSizeWord;
    // While free: the link to the next chunk of its free list. The first
    // payload word: it does not exist while the chunk is in use. (The back
    // link follows it; see the host form of the links above.)
    uint32_t m_nNextFree;
};

class cDynamicMemAllocator : public cMemAllocator {
public:
    static constexpr int s_nBinCount = 96;
    static constexpr uint32_t s_nNoLink = 0xFFFFFFFF;

    // Stores the name (not copied) and the flags, with size scale 1.05 and
    // empty free lists; with a non-zero nSize also takes the arena as
    // AllocPoolMemory(nSize, pMemory) does.
    cDynamicMemAllocator(char const* pName, unsigned int nSize, unsigned int nFlags, void* pMemory);
    // Calls LogAllocations.
    ~cDynamicMemAllocator() override;

    // Makes the arena one free chunk of capacity - 8 bytes and forgets every
    // list, the used count, the last chunk and the current block; clears
    // FLAG_RETIRED. Nothing without a nominal size.
    void Reset() override;
    void LogAllocations() const override;
    // Bytes of the chunks in use, 4 bytes of tag each included.
    unsigned int GetUsedSize() const override;
    // A block of nSize bytes aligned to nAlign: carved from the calling
    // thread's current block when one is active and not suspended, else a
    // chunk of its own. Null for 0 bytes or when no chunk is large enough.
    void* Malloc(unsigned int nSize, int nAlign, char const* pFile, int nLine) override;
    // Takes a block back. Ignored: inside the calling thread's reserving
    // block scope, addresses within the block's own chunk; anywhere, carved
    // addresses of a live reservation, and its first address while an open
    // scope holds it. The first address of a reservation held by no scope
    // (the object loaded in it) releases the whole reservation.
    void Free(void* pBlock) override;
    // Makes pBlock the calling thread's current block (reserving its chunk
    // for the pool form) and returns the previous one; null and nothing
    // installed while another thread's block is current.
    cMemBlockAllocation* BeginBlock(cMemBlockAllocation* pBlock) override;
    // On the block's thread: for the address form frees the object's chunk
    // (the whole reservation when the object starts one, nothing when it was
    // carved from one), then makes pPrevious current.
    void EndBlock(cMemBlockAllocation* pBlock, cMemBlockAllocation* pPrevious) override;
    // Raises (true) or lowers (false) the stop count of the calling thread's
    // current block.
    void StopBlock(bool bStop) override;
    // 1.0, the global size scale.
    float GetSizeScale() const override;

    // The free-list engine, called with the lock held: a chunk of at least
    // nRequest bytes (rounded up to 8) whose block is aligned to nAlign (4 or
    // less means 4). The request must hold nAlign - 4 bytes of slack.
    void* MallocData(unsigned int nRequest, int nAlign, char const* pFile, int nLine);
    // The free-list engine, called with the lock held: returns a chunk's
    // block and merges it with free neighbours.
    void FreeData(void* pBlock);
    // Files a free chunk in its size class and marks it free.
    void AddToBin(cDynamicMemTag* pTag);

#if ENGINE_DEBUG
    // What the boundary-tag walk found.
    struct Census {
        char const* m_pError; // null when every invariant holds
        unsigned int m_nFreeChunks;
        unsigned int m_nUsedChunks; // the sentinel not counted
        unsigned int m_nFreeBytes;  // payload bytes of the free chunks
        unsigned int m_nLargestFree;
        unsigned int m_nTailFree; // payload of a free chunk before the sentinel, else 0
    };
    // Debug validator: walks every chunk from the base to the sentinel and
    // checks the tags (sizes inside the arena, free and previous-free bits,
    // previous-size words, no two free neighbours), that every free chunk is
    // filed exactly once in its own class (lists 32 to 95 in size order,
    // each back link naming the chunk before it), the bitmap and the used
    // count.
    Census Validate() const;
#endif

private:
    // A live block reservation: its block address and the end of its chunk's
    // payload. Carved addresses lie in [m_nStart, m_nEnd).
    struct Reservation {
        uintptr_t m_nStart;
        uintptr_t m_nEnd;
    };

    // The live reservation that holds p, null when none.
    Reservation const* FindReservation(void const* p) const;
    // Enters the chunk just reserved for a block at pMemory.
    void AddReservation(void* pMemory);
    // Frees a reservation's chunk, drops it from the table, and leaves every
    // open scope that pointed into it without memory.
    void ReleaseReservation(Reservation const* pReservation);
    // Whether an open scope other than pExcept points into the reservation.
    bool IsHeld(Reservation const& reservation, cMemBlockAllocation const* pExcept) const;
    // Changes the used count (modulo 2^32). Its only writer holds the lock
    // (or is the pool's one thread), so a plain load and store do: a locked
    // read-modify-write would cost more than the rest of a free.
    void AddUsed(uint32_t nBytes)
    {
        m_nUsedBytes.store(m_nUsedBytes.load(std::memory_order_relaxed) + nBytes, std::memory_order_relaxed);
    }
    // A free chunk's back link (the link of the chunk before it in its
    // list, s_nNoLink at the head), and its setting.
    uint32_t BackLinkOf(cDynamicMemTag const* pTag) const;
    void SetBackLink(cDynamicMemTag* pTag, uint32_t nLink);
    // Takes a free chunk out of its list, by its links; returns a chunk left
    // in that list beside it (null when the list is now empty).
    cDynamicMemTag* Unlink(cDynamicMemTag* pTag);
    // Files a free chunk as AddToBin does; pHint, when it is a chunk of the
    // list the chunk goes to, is where its place in a sorted list is sought
    // from (the place is the same as from the head).
    void FileChunk(cDynamicMemTag* pTag, cDynamicMemTag const* pHint);
    // The stages of MallocData. The chunk for a rounded request of a bytes
    // of request class j, by the engine's order of preference; null when
    // none may serve.
    cDynamicMemTag* FindChunk(uint32_t a, unsigned int j) const;
    // The lowest non-empty list numbered k or more, s_nBinCount when none.
    unsigned int LowestListFrom(unsigned int k) const;
    // Unlinks the chunk, splits off and files the rest beyond a bytes when
    // it holds a chunk, and marks the chunk in use.
    void TakeChunk(cDynamicMemTag* pChunk, uint32_t a);
    // The chunk's block, its payload start raised to nAlignment, with the
    // offset recorded for a shifted block.
    uint8_t* PlaceBlock(cDynamicMemTag* pChunk, uintptr_t nAlignment);
    // The tag a list link names, null for s_nNoLink, and back.
    cDynamicMemTag* FromLink(uint32_t nLink) const;
    uint32_t ToLink(cDynamicMemTag const* pTag) const;
    // The current block when the calling thread began it, else null.
    cMemBlockAllocation* CallersBlock() const;

    cDynamicMemTag* m_pBins[s_nBinCount];
    uint32_t m_nBinMap[3];
    // Read without the lock by GetUsedSize.
    std::atomic<uint32_t> m_nUsedBytes;
    cDynamicMemTag* m_pLastChunk;
    cMemBlockAllocation* m_pCurrentBlock;
    // The OSThread that began the current block, all bits set when none.
    uintptr_t m_nBlockThread;
    // The live reservations in address order (host memory: a reservation
    // count has no bound, and the table must not change the arena).
    std::vector<Reservation> m_reservations;
};
