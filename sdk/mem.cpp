/*
 * Manages a caller's memory range as a row of blocks, each a header followed by its payload, with
 * the free ones linked in address order. Allocation takes the first free block that fits, cuts off
 * what is left before and after it, and marks the rest used; freeing finds the same region again
 * through the header and joins it with adjacent free blocks. Calls on a living heap are serialised
 * by the mutex in its head. Free payloads are poisoned but their headers are not, so walking the
 * list touches headers only.
 */
#include "sdk/mem.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr uintptr_t kAlign = alignof(std::max_align_t);

constexpr uint32_t kUsedMagic = 0x55534544; // "USED"
constexpr uint32_t kFreeMagic = 0x46524545; // "FREE"

// The header before every block. Headers sit on kAlign boundaries and are a
// multiple of kAlign long, so every payload is aligned for any type.
struct alignas(kAlign) Block {
    uint32_t nMagic;
    uint32_t nPad; // used blocks: bytes of alignment gap before this header
    size_t nSize;  // payload bytes after the header
    Block* pNext;  // free blocks: the next free block, in address order
};

constexpr size_t kHeader = sizeof(Block);
// A remainder smaller than this stays with the block it was cut from.
constexpr size_t kMinBlock = kHeader + kAlign;

uint8_t* AlignUp(uint8_t* p, uintptr_t nAlign)
{
    // Works only for a power of two: 0x1009 with nAlign 16 gives 0x1018 with the low four bits
    // cleared, 0x1010.
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + nAlign - 1) & ~(nAlign - 1));
}

uint8_t* AlignDown(uint8_t* p, uintptr_t nAlign)
{
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~(nAlign - 1));
}

uint8_t* Payload(Block* pBlock) { return reinterpret_cast<uint8_t*>(pBlock) + kHeader; }
uint8_t* End(Block* pBlock) { return Payload(pBlock) + pBlock->nSize; }

Block* MakeBlock(uint8_t* p, uint32_t nMagic, size_t nSize, Block* pNext)
{
    return new (p) Block{nMagic, 0, nSize, pNext};
}

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

} // namespace

// Built inside the range, possibly past its first byte because of alignment, so the original start
// and size are kept for MEMDestroyExpHeap.
struct MEMiHeapHead {
    uint16_t nOptions;
    uint8_t* pRangeStart; // what the creator handed over
    uint32_t nRangeSize;
    uint8_t* pBegin; // first block header
    uint8_t* pEnd;   // end of the last block
    Block* pFree;    // free blocks in address order
    std::mutex lock;
};

MEMHeapHandle MEMCreateExpHeapEx(void* pStart, uint32_t nSize, uint16_t nOptions)
{
    if (pStart == nullptr)
        return MEM_HEAP_INVALID_HANDLE;
    uint8_t* pRange = static_cast<uint8_t*>(pStart);
    uint8_t* pHead = AlignUp(pRange, alignof(MEMiHeapHead));
    uint8_t* pBegin = AlignUp(pHead + sizeof(MEMiHeapHead), kAlign);
    uint8_t* pEnd = AlignDown(pRange + nSize, kAlign);
    // The order test comes first because a negative difference would turn into a huge size_t.
    if (pEnd < pBegin || size_t(pEnd - pBegin) < kMinBlock)
        return MEM_HEAP_INVALID_HANDLE;

    // The range may still be poisoned from an earlier use, so this has to come before the first
    // header is written.
    MEMUnpoisonRange(pRange, nSize);
    Block* pFirst = MakeBlock(pBegin, kFreeMagic, size_t(pEnd - pBegin) - kHeader, nullptr);
    MEMHeapHandle hHeap = new (pHead) MEMiHeapHead{nOptions, pRange, nSize, pBegin, pEnd, pFirst, {}};
    MEMPoisonRange(Payload(pFirst), pFirst->nSize);
    return hHeap;
}

void* MEMAllocFromExpHeapEx(MEMHeapHandle hHeap, uint32_t nSize, int nAlignment)
{
    if (nSize == 0 || !IsPowerOfTwo(nAlignment))
        return nullptr;
    uintptr_t const nAlign = uintptr_t(nAlignment) < kAlign ? kAlign : uintptr_t(nAlignment);
    // A request of 20 bytes with kAlign 16 takes 32. Rounding keeps the header of a block cut off
    // behind it aligned.
    size_t const nRounded = (size_t(nSize) + kAlign - 1) & ~(kAlign - 1);

    std::lock_guard<std::mutex> guard(hHeap->lock);
    // First fit in address order keeps the low end of the heap dense.
    for (Block** ppLink = &hHeap->pFree; *ppLink != nullptr; ppLink = &(*ppLink)->pNext) {
        // ppLink is the address of the link that leads here, either the heap's pFree or an earlier
        // block's pNext, so unlinking is the same write for both.
        Block* pFree = *ppLink;
        uint8_t* const pRegion = reinterpret_cast<uint8_t*>(pFree);
        uint8_t* const pRegionEnd = End(pFree);
        // Room for the used header is left before the payload. With a 32-byte header, kAlign 16
        // and a free block at 0x1000, alignment 64 gives 0x1040 and a lead of 32, kept as padding;
        // alignment 256 gives 0x1100 and a lead of 224, which stays a free block with 192 bytes of
        // payload.
        uint8_t* const pBlock = AlignUp(pRegion + kHeader, nAlign);
        if (pBlock > pRegionEnd || size_t(pRegionEnd - pBlock) < nRounded)
            continue;

        MEMUnpoisonRange(pRegion, size_t(pRegionEnd - pRegion));
        Block* pAfter = pFree->pNext;
        size_t nUsed = size_t(pRegionEnd - pBlock);
        Block* pTail = nullptr;
        // A surplus below kMinBlock cannot hold a header and payload, so it stays in nUsed and the
        // block is larger than asked.
        if (nUsed - nRounded >= kMinBlock) {
            pTail = MakeBlock(pBlock + nRounded, kFreeMagic, nUsed - nRounded - kHeader, pAfter);
            pAfter = pTail;
            nUsed = nRounded;
        }
        // An alignment gap too small to be a block of its own is recorded as
        // padding, so that the free gives it back with the block.
        size_t const nLead = size_t(pBlock - kHeader - pRegion);
        bool const bKeepLead = nLead >= kMinBlock;
        if (bKeepLead) {
            pFree->nSize = nLead - kHeader;
            pFree->pNext = pAfter;
        } else {
            *ppLink = pAfter;
        }
        // Written only after the list is updated: with a short lead this header overlaps the old
        // free header, whose pNext would be lost.
        Block* pUsed = MakeBlock(pBlock - kHeader, kUsedMagic, nUsed, nullptr);
        pUsed->nPad = bKeepLead ? 0 : uint32_t(nLead);

        if (bKeepLead)
            MEMPoisonRange(Payload(pFree), pFree->nSize);
        if (pTail != nullptr)
            MEMPoisonRange(Payload(pTail), pTail->nSize);
        // Covers the rounding and any surplus: for 20 bytes asked in a block of 32, the last 12.
        MEMPoisonRange(pBlock + nSize, nUsed - nSize);
        return pBlock;
    }
    return nullptr;
}

void MEMFreeToExpHeap(MEMHeapHandle hHeap, void* pMemory)
{
    if (pMemory == nullptr)
        return;
    uint8_t* const pBlock = static_cast<uint8_t*>(pMemory);
    std::lock_guard<std::mutex> guard(hHeap->lock);
    Block* pUsed = reinterpret_cast<Block*>(pBlock - kHeader);
    bool const bInside =
        pBlock >= hHeap->pBegin + kHeader && pBlock < hHeap->pEnd && reinterpret_cast<uintptr_t>(pBlock) % kAlign == 0;
    // The header is read only once bInside holds, since an arbitrary address may have no readable
    // memory before it.
    if (!bInside || pUsed->nMagic != kUsedMagic) {
        std::fprintf(stderr, "MEMFreeToExpHeap: %p was not handed out by heap %p\n", pMemory,
                     static_cast<void*>(hHeap));
        std::abort();
    }

    // Going back over nPad returns the alignment gap together with the block.
    uint8_t* const pRegion = pBlock - kHeader - pUsed->nPad;
    uint8_t* const pRegionEnd = End(pUsed);
    MEMUnpoisonRange(pRegion, size_t(pRegionEnd - pRegion));
    // With padding, the merged header is written lower down and would leave the used mark here
    // intact; a second free of the same address would then be accepted.
    pUsed->nMagic = 0;

    // Finds the free neighbours by address: pPrev is the last one below the region, pNext the
    // first one above it.
    Block* pPrev = nullptr;
    Block* pNext = hHeap->pFree;
    while (pNext != nullptr && reinterpret_cast<uint8_t*>(pNext) < pRegion) {
        pPrev = pNext;
        pNext = pNext->pNext;
    }
    Block* pMerged = MakeBlock(pRegion, kFreeMagic, size_t(pRegionEnd - pRegion) - kHeader, pNext);
    // An absorbed header becomes payload. Freeing 64 bytes between adjacent free blocks of 32 and
    // 96, with 32-byte headers, gives 64 + 32 + 96 = 192, then 32 + 32 + 192 = 256.
    if (pNext != nullptr && reinterpret_cast<uint8_t*>(pNext) == pRegionEnd) {
        pMerged->nSize += kHeader + pNext->nSize;
        pMerged->pNext = pNext->pNext;
        pNext->nMagic = 0;
    }
    if (pPrev != nullptr && End(pPrev) == pRegion) {
        pPrev->nSize += kHeader + pMerged->nSize;
        pPrev->pNext = pMerged->pNext;
        pMerged->nMagic = 0;
        pMerged = pPrev;
    } else if (pPrev != nullptr) {
        pPrev->pNext = pMerged;
    } else {
        hHeap->pFree = pMerged;
    }
    // Comes last, because the headers just absorbed lie inside this payload and were still being
    // written.
    MEMPoisonRange(Payload(pMerged), pMerged->nSize);
}

uint32_t MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle hHeap)
{
    std::lock_guard<std::mutex> guard(hHeap->lock);
    size_t nTotal = 0;
    for (Block* pFree = hHeap->pFree; pFree != nullptr; pFree = pFree->pNext)
        nTotal += pFree->nSize;
    return uint32_t(nTotal);
}

uint32_t MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle hHeap, int nAlignment)
{
    if (!IsPowerOfTwo(nAlignment))
        return 0;
    uintptr_t const nAlign = uintptr_t(nAlignment) < kAlign ? kAlign : uintptr_t(nAlignment);
    std::lock_guard<std::mutex> guard(hHeap->lock);
    size_t nLargest = 0;
    for (Block* pFree = hHeap->pFree; pFree != nullptr; pFree = pFree->pNext) {
        // Same placement as in the allocation, so a request of the returned size fits as long as
        // the heap has not changed in between.
        uint8_t* const pBlock = AlignUp(reinterpret_cast<uint8_t*>(pFree) + kHeader, nAlign);
        if (pBlock <= End(pFree) && size_t(End(pFree) - pBlock) > nLargest)
            nLargest = size_t(End(pFree) - pBlock);
    }
    return uint32_t(nLargest);
}

void* MEMDestroyExpHeap(MEMHeapHandle hHeap)
{
    // Copied out first, since the head is gone after its destructor. No lock is taken: the mutex
    // itself ends here, so no other thread may still be using the heap.
    uint8_t* const pRange = hHeap->pRangeStart;
    uint32_t const nSize = hHeap->nRangeSize;
    hHeap->~MEMiHeapHead();
    MEMUnpoisonRange(pRange, nSize);
    return pRange;
}
