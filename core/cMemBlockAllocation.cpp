#include "core/cMemBlockAllocation.h"

#include "core/cMemPool.h"

cMemBlockAllocation::cMemBlockAllocation(cMemPool* pPool, unsigned int nSize, bool)
    : m_pMemory(nullptr), m_nSize(nSize), m_nStopCount(0), m_bReserving(true), m_bFromAddress(false), m_pPool(pPool),
      m_pPrevious(nullptr)
{
    // The allocator records the previous block in m_pPrevious itself, under
    // its lock, when it installs this one.
    if (m_pPool != nullptr)
        m_pPool->GetAllocator()->BeginBlock(this);
}

cMemBlockAllocation::cMemBlockAllocation(void* pObject, bool)
    : cMemBlockAllocation(pObject, cMemPool::GetPoolFromPtr(pObject))
{
}

cMemBlockAllocation::cMemBlockAllocation(void* pObject, cMemPool* pPool)
    : m_pMemory(pObject), m_nSize(0), m_nStopCount(0), m_bReserving(true), m_bFromAddress(true), m_pPool(pPool),
      m_pPrevious(nullptr)
{
    // The allocator records the previous block in m_pPrevious itself, under
    // its lock, when it installs this one.
    if (m_pPool != nullptr)
        m_pPool->GetAllocator()->BeginBlock(this);
}

cMemBlockAllocation::~cMemBlockAllocation()
{
    if (m_pPool != nullptr)
        m_pPool->GetAllocator()->EndBlock(this, m_pPrevious);
}

cMemBlockSuspend::cMemBlockSuspend(cMemPool* pPool) : m_pPool(pPool) { m_pPool->GetAllocator()->StopBlock(true); }

cMemBlockSuspend::~cMemBlockSuspend() { m_pPool->GetAllocator()->StopBlock(false); }
