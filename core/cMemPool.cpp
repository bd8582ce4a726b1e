#include "core/cMemPool.h"

#include "core/cAssert.h"
#include "core/cCRC.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Class-level allocation

void* cPoolObject::operator new(std::size_t nSize, cMemPool* pPool) noexcept
{
    cAssert(pPool != nullptr);
    if (pPool == nullptr)
        return nullptr;
    // Objects ask for alignment 4; the allocators make it any type's.
    return pPool->GetAllocator()->Malloc(unsigned(nSize), 4, nullptr, 0);
}

void cPoolObject::operator delete(void* p) noexcept { cMemPool::FreeToOwner(p); }

void cPoolObject::operator delete(void* p, cMemPool*) noexcept { cMemPool::FreeToOwner(p); }

// ---------------------------------------------------------------------------
// Pools

constinit cMemPool* cMemPool::s_pPoolList = nullptr;
constinit cMemPool* cMemPool::s_pGlobalPool = nullptr;

cMemPool::cMemPool(cMemAllocator* pAllocator, char const* pName)
    : m_nNameHash(0), m_szName{}, m_pAllocator(pAllocator), m_pFactory(nullptr), m_pNext(nullptr),
      m_pPrev(nullptr), m_valueKeys{}, m_pValues{}, m_nValueCount(0)
{
    SetName(pName);
    cLockRef lock(GetLock(), true);
    if (s_pPoolList == nullptr) {
        s_pPoolList = this;
        m_pNext = m_pPrev = this;
    } else {
        // At the end of the ring: just before its first pool.
        m_pNext = s_pPoolList;
        m_pPrev = s_pPoolList->m_pPrev;
        m_pPrev->m_pNext = this;
        s_pPoolList->m_pPrev = this;
    }
}

cMemPool::~cMemPool()
{
    ReleaseArena();
    cLockRef lock(GetLock(), true);
    if (m_pNext == nullptr)
        return;
    if (m_pNext == this) {
        s_pPoolList = nullptr;
    } else {
        if (s_pPoolList == this)
            s_pPoolList = m_pNext;
        m_pPrev->m_pNext = m_pNext;
        m_pNext->m_pPrev = m_pPrev;
    }
    m_pNext = m_pPrev = nullptr;
}

void cMemPool::ReleaseArena()
{
    if (m_pAllocator == nullptr)
        return;
    m_pAllocator->FreePoolMemory();
    // Owner lookups read the link under the pool-list lock.
    cLockRef lock(GetLock(), true);
    m_pAllocator = nullptr;
}

cLock& cMemPool::GetLock()
{
    static cLock s_lock;
    return s_lock;
}

cMemPool* cMemPool::FindPool(void const* p, bool bRetiredToo)
{
    cLockRef listLock(GetLock(), true);
    cMemPool* pPool = s_pPoolList;
    if (pPool == nullptr)
        return nullptr;
    do {
        cMemAllocator const* pAllocator = pPool->m_pAllocator;
        if (pAllocator != nullptr) {
            cLockRef lock(pAllocator->GetLock(), pAllocator->IsThreadSafe());
            bool const bRetired = (pAllocator->GetFlags() & cMemAllocator::FLAG_RETIRED) != 0;
            if ((bRetiredToo || !bRetired) && pAllocator->Contains(p))
                return pPool;
        }
        pPool = pPool->m_pNext;
    } while (pPool != s_pPoolList);
    return nullptr;
}

cMemPool* cMemPool::GetPoolFromPtr(void const* p) { return FindPool(p, false); }

cMemPool* cMemPool::GetFallbackPool()
{
    // Built in static storage and never destroyed: an object in static
    // storage may free its blocks after every function-local static is gone.
    alignas(cDynamicMemPool) static unsigned char s_storage[sizeof(cDynamicMemPool)];
    static cMemPool* const s_pPool =
        new (s_storage) cDynamicMemPool("Unowned", 0x400000, cMemAllocator::FLAG_THREAD_SAFE);
    return s_pPool;
}

cMemPool* cMemPool::GetPoolFromPtrOrFallback(void const* p)
{
    cMemPool* pPool = GetPoolFromPtr(p);
    return pPool ? pPool : GetFallbackPool();
}

void cMemPool::FreeToOwner(void* p)
{
    if (p == nullptr)
        return;
    if (cMemPool* pPool = FindPool(p, false)) {
        pPool->m_pAllocator->Free(p);
        return;
    }
    // A block of a retired pool is released by the pool's Reset; the MEM2
    // heap never supplied it and must not see it.
    if (FindPool(p, true) != nullptr)
        return;
    cPlatformFree(p, false);
}

cMemPool* cMemPool::AllocGlobalPool()
{
    static cStaticMemPool s_globalPool("Global", 0x4000, 0);
    s_pGlobalPool = &s_globalPool;
    return s_pGlobalPool;
}

namespace {

// Start-up makes the global pool unless an earlier static initialiser has;
// its allocation is normally the run's first, which brings up the heaps.
[[maybe_unused]] cMemPool* const s_pGlobalPoolAtStartUp =
    cMemPool::s_pGlobalPool ? cMemPool::s_pGlobalPool : cMemPool::AllocGlobalPool();

} // namespace

bool cMemPool::SetValue(cGUID const& key, void* pValue)
{
    for (int i = 0; i < m_nValueCount; ++i) {
        if (m_valueKeys[i] == key) {
            m_pValues[i] = pValue;
            return true;
        }
    }
    if (m_nValueCount == s_nMaxValues)
        return false;
    m_valueKeys[m_nValueCount] = key;
    m_pValues[m_nValueCount] = pValue;
    ++m_nValueCount;
    return true;
}

bool cMemPool::GetValue(cGUID const& key, void** ppValue) const
{
    *ppValue = nullptr;
    for (int i = 0; i < m_nValueCount; ++i) {
        if (m_valueKeys[i] == key) {
            *ppValue = m_pValues[i];
            return true;
        }
    }
    return false;
}

void cMemPool::SetName(char const* pName)
{
    unsigned int i = 0;
    for (; pName != nullptr && pName[i] != '\0' && i < s_nNameSize - 1; ++i)
        m_szName[i] = pName[i];
    m_szName[i] = '\0';
    uint32_t nCRC = 0xFFFFFFFF;
    for (unsigned int k = 0; k < i; ++k)
        nCRC = (nCRC >> 8) ^ cCRC::s_nCRCTable[(nCRC ^ uint8_t(m_szName[k])) & 0xFF];
    m_nNameHash = ~nCRC;
}

// ---------------------------------------------------------------------------
// Pool classes

cStaticMemPool::cStaticMemPool() : cStaticMemPool("", 0, 0) {}

// The pool is made first, so that the allocator can take the pool's copy of the name.
cStaticMemPool::cStaticMemPool(char const* pName, unsigned int nSize, unsigned int nFlags, void* pMemory)
    : cMemPool(&m_allocator, pName), m_allocator(GetName(), nSize, nFlags, pMemory)
{
}

cStaticMemPool::~cStaticMemPool() { ReleaseArena(); }

cDynamicMemPool::cDynamicMemPool(char const* pName, unsigned int nSize, unsigned int nFlags, void* pMemory)
    : cMemPool(&m_allocator, pName), m_allocator(GetName(), nSize, nFlags, pMemory)
{
}

cDynamicMemPool::~cDynamicMemPool() { ReleaseArena(); }
