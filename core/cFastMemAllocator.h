#pragma once
// The bump allocator: blocks are handed out in address order from one
// arena and never taken back one by one; the arena is emptied as a whole by
// Reset or when the pool ends. It serves pools whose contents are discarded
// together.
#include "core/cMemAllocator.h"

class cFastMemAllocator : public cMemAllocator {
public:
    // Stores the name (not copied) and the flags; with a non-zero nSize also
    // takes the arena as AllocPoolMemory(nSize, pMemory) does.
    cFastMemAllocator(char const* pName, unsigned int nSize, unsigned int nFlags, void* pMemory);
    ~cFastMemAllocator() override;

    // Moves the bump pointer back to the arena's base; clears FLAG_RETIRED.
    void Reset() override;
    // Bytes from the base to the bump pointer.
    unsigned int GetUsedSize() const override;
    // The next nSize bytes at the next multiple of the alignment; null for 0
    // bytes, without an arena, or when the end would pass the capacity.
    void* Malloc(unsigned int nSize, int nAlign, char const* pFile, int nLine) override;
    // Nothing: memory comes back only with Reset or the pool's end.
    void Free(void* pBlock) override;
    // 1.0.
    float GetSizeScale() const override;

private:
    // The next free byte; the base after Reset, null without an arena.
    uint8_t* m_pNext;
};
