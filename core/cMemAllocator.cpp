#include "core/cMemAllocator.h"

#include "core/cAssert.h"
#include "core/cMemPool.h"
#include "core/cPlatformMalloc.h"
#include "core/cSaturate.h"
#include "sdk/mem.h"

cMemAllocator::cMemAllocator(char const* pName, unsigned int nFlags, float fSizeScale)
    : m_nNominalSize(0), m_nCapacity(0), m_pBase(nullptr), m_nFlags(nFlags), m_pName(pName), m_fSizeScale(fSizeScale)
{
}

cMemAllocator::~cMemAllocator() = default;

void cMemAllocator::Reset() {}

void cMemAllocator::LogAllocations() const {}

cMemBlockAllocation* cMemAllocator::BeginBlock(cMemBlockAllocation*) { return nullptr; }

void cMemAllocator::EndBlock(cMemBlockAllocation*, cMemBlockAllocation*) {}

void cMemAllocator::StopBlock(bool) {}

void cMemAllocator::AllocPoolMemory(unsigned int nSize, void* pMemory)
{
    {
        // The bounds are read by owner lookups of every thread under the
        // pool-list lock: they change under it (pool list first, allocator
        // second).
        cLockRef listLock(cMemPool::GetLock(), true);
        cLockRef lock(m_lock, IsThreadSafe());
        cAssert(m_pBase == nullptr);
        // Sizing: the nominal size is a multiple of 256; the capacity is the
        // single-precision product scale x (nominal x global scale), truncated
        // and rounded down to 32. So the dynamic allocator's 1.05 makes
        // 132,096 bytes into 138,688.
        m_nNominalSize = nSize & ~255u;
        float const fScaled = m_fSizeScale * (float(m_nNominalSize) * cMemPool::GetSizeScale());
        unsigned int const nCapacity = cFloatToUInt(fScaled) & ~31u;
        if (pMemory != nullptr) {
            m_pBase = static_cast<uint8_t*>(pMemory);
            m_nFlags.fetch_or(FLAG_CALLER_MEMORY, std::memory_order_relaxed);
        } else {
            m_pBase = static_cast<uint8_t*>(PlatformMalloc(nCapacity, GetFlags()));
        }
        m_nCapacity = m_pBase != nullptr ? nCapacity : 0;
    }
    Reset();
}

void cMemAllocator::FreePoolMemory()
{
    Reset();
    cLockRef listLock(cMemPool::GetLock(), true);
    cLockRef lock(m_lock, IsThreadSafe());
    // The allocators poison parts of the arena in the sanitizer build; the
    // heap or the caller gets it back as plain memory.
    MEMUnpoisonRange(m_pBase, m_nCapacity);
    if ((GetFlags() & FLAG_CALLER_MEMORY) == 0)
        PlatformFree(m_pBase, GetFlags());
    m_pBase = nullptr;
    m_nNominalSize = 0;
    m_nCapacity = 0;
}

void cMemAllocator::SetThreadSafe(bool bThreadSafe)
{
    cLockRef lock(m_lock, true);
    if (bThreadSafe)
        m_nFlags.fetch_or(FLAG_THREAD_SAFE, std::memory_order_relaxed);
    else
        m_nFlags.fetch_and(~FLAG_THREAD_SAFE, std::memory_order_relaxed);
}

void cMemAllocator::SetFlags(unsigned int nFlags)
{
    unsigned int nOld = m_nFlags.load(std::memory_order_relaxed);
    while (!m_nFlags.compare_exchange_weak(nOld, (nFlags & ~FLAG_THREAD_SAFE) | (nOld & FLAG_THREAD_SAFE),
                                           std::memory_order_relaxed)) {}
}

bool cMemAllocator::Contains(void const* p) const
{
    uintptr_t const nAddress = reinterpret_cast<uintptr_t>(p);
    uintptr_t const nBase = reinterpret_cast<uintptr_t>(m_pBase);
    return nAddress >= nBase && nAddress - nBase < m_nCapacity;
}

void* cMemAllocator::PlatformMalloc(unsigned int nSize, unsigned int nFlags)
{
    return cPlatformMalloc(nSize, (nFlags & FLAG_MEM1) != 0);
}

void cMemAllocator::PlatformFree(void* pMemory, unsigned int nFlags)
{
    cPlatformFree(pMemory, (nFlags & FLAG_MEM1) != 0);
}
