#include "core/cFastMemAllocator.h"

#include "core/cMemPool.h"
#include "sdk/mem.h"

cFastMemAllocator::cFastMemAllocator(char const* pName, unsigned int nSize, unsigned int nFlags, void* pMemory)
    : cMemAllocator(pName, nFlags, 1.0f), m_pNext(nullptr)
{
    if (nSize != 0)
        AllocPoolMemory(nSize, pMemory);
}

cFastMemAllocator::~cFastMemAllocator() = default;

void cFastMemAllocator::Reset()
{
    cLockRef lock(m_lock, IsThreadSafe());
    m_pNext = m_pBase;
    m_nFlags.fetch_and(~FLAG_RETIRED, std::memory_order_relaxed);
    // The whole arena is the unused tail now: any access to it before it is
    // handed out is an overflow (sanitizer build).
    MEMPoisonRange(m_pBase, m_nCapacity);
}

unsigned int cFastMemAllocator::GetUsedSize() const
{
    // FreePoolMemory resets before the arena goes, leaving the bump pointer
    // at the old base.
    return m_pBase != nullptr ? unsigned(m_pNext - m_pBase) : 0;
}

void* cFastMemAllocator::Malloc(unsigned int nSize, int nAlign, char const*, int)
{
    if (nSize == 0)
        return nullptr;
    uintptr_t const nAlignment = BlockAlignment(nAlign);
    cLockRef lock(m_lock, IsThreadSafe());
    if (m_pBase == nullptr)
        return nullptr;
    uintptr_t const nNext = reinterpret_cast<uintptr_t>(m_pNext);
    uintptr_t const nStart = (nNext + nAlignment - 1) / nAlignment * nAlignment;
    uintptr_t const nEnd = nStart + (uintptr_t(nSize) + nAlignment - 1) / nAlignment * nAlignment;
    if (nEnd > reinterpret_cast<uintptr_t>(m_pBase) + m_nCapacity)
        return nullptr;
    uint8_t* const pBlock = m_pNext + (nStart - nNext);
    m_pNext += nEnd - nNext;
    MEMUnpoisonRange(pBlock, nSize);
    return pBlock;
}

void cFastMemAllocator::Free(void*) {}

float cFastMemAllocator::GetSizeScale() const { return cMemPool::GetSizeScale(); }
