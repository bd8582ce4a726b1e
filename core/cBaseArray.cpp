/*
 * Keeps owned objects in a block sized exactly to the count, so a change to another non-zero size
 * allocates a new block and carries the kept pointers over. Add grows through SetSize and stores
 * through Set; Read sizes the array first, then fills the slots. Deletion may run code that looks
 * at the array again, so storage or slots are detached before objects are deleted.
 */
#include "core/cBaseArray.h"

#include "core/cArray.h"
#include "core/cBase.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

#include <climits>
#include <new>

namespace {

// The bytes in front of the first pointer: the count word (which GetSize
// reads) at the end of a prefix that keeps the pointers aligned.
constexpr unsigned int kPrefix = alignof(cBase*) > sizeof(uint32_t) ? alignof(cBase*) : sizeof(uint32_t);

} // namespace

cBaseArray::~cBaseArray() { RemoveAll(); }

cBase** cBaseArray::Allocate(int n) const
{
    if (n <= 0)
        return nullptr;
    // Summed in 64 bits so that a large n cannot wrap. With 8-byte pointers, n = 3 needs 8 + 24 =
    // 32 bytes, while n = 536870911 gives 4294967296, which is refused below but would be 0 in 32
    // bits.
    uint64_t const nBytes = kPrefix + uint64_t{sizeof(cBase*)} * static_cast<unsigned int>(n);
    if (nBytes > UINT32_MAX)
        return nullptr;
    cMemAllocator* pAllocator = cMemPool::GetPoolFromPtrOrFallback(this)->GetAllocator();
    void* pBlock =
        pAllocator ? pAllocator->Malloc(static_cast<unsigned int>(nBytes), alignof(cBase*), nullptr, 0) : nullptr;
    if (!pBlock)
        return nullptr;
    unsigned char* pFirst = static_cast<unsigned char*>(pBlock) + kPrefix;
    ::new (static_cast<void*>(pFirst - sizeof(uint32_t))) uint32_t(static_cast<uint32_t>(n));
    return reinterpret_cast<cBase**>(pFirst);
}

void cBaseArray::Free(cBase** ppData)
{
    if (ppData)
        cMemPool::FreeToOwner(reinterpret_cast<unsigned char*>(ppData) - kPrefix);
}

bool cBaseArray::SetSize(int n)
{
    if (n < 0)
        n = 0;
    int const nOld = GetSize();
    if (n == nOld)
        return true;
    cBase** ppNew = nullptr;
    if (n > 0) {
        ppNew = Allocate(n);
        if (!ppNew)
            return false;
        // Growing from 2 to 4 keeps slots 0 and 1 and nulls 2 and 3; shrinking from 4 to 2 leaves
        // 2 and 3 to the delete loop.
        for (int i = 0; i < n; ++i)
            ppNew[i] = i < nOld ? m_ppData[i] : nullptr;
    }
    cBase** ppOld = m_ppData;
    m_ppData = ppNew;
    // The dropped elements go after the array no longer holds them, so
    // that nothing reached from their destructors sees a slot of a deleted
    // object.
    for (int i = n; i < nOld; ++i) {
        cBase* pObject = ppOld[i];
        ppOld[i] = nullptr;
        delete pObject;
    }
    Free(ppOld);
    return true;
}

void cBaseArray::Set(int i, cBase* pObject)
{
    cBase* pOld = m_ppData[i];
    // Without this test, storing the same object again would delete it and keep its dead address.
    if (pOld == pObject)
        return;
    m_ppData[i] = nullptr;
    delete pOld;
    m_ppData[i] = pObject;
    if (pObject)
        pObject->SetOwner(m_pOwner);
}

cBase* cBaseArray::Release(int i)
{
    cBase* pObject = m_ppData[i];
    // The object itself is untouched and still names its old owner.
    m_ppData[i] = nullptr;
    return pObject;
}

bool cBaseArray::Add(cBase* pObject)
{
    int const n = GetSize();
    if (!SetSize(n + 1))
        return false;
    // The new slot is null, so Set has nothing to delete.
    Set(n, pObject);
    return true;
}

void cBaseArray::RemoveAll()
{
    cBase** ppOld = m_ppData;
    int const n = GetSize();
    // The count has to be read before this, since GetSize gives 0 once the storage is detached.
    m_ppData = nullptr;
    for (int i = 0; i < n; ++i) {
        cBase* pObject = ppOld[i];
        ppOld[i] = nullptr;
        delete pObject;
    }
    Free(ppOld);
}

cBaseArray& cBaseArray::operator=(cBaseArray const& source)
{
    if (&source == this)
        return *this;
    RemoveAll();
    int const n = source.GetSize();
    cBase** ppNew = Allocate(n);
    // Also taken for an empty source, where the emptied array is already the result.
    if (!ppNew)
        return *this;
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    for (int i = 0; i < n; ++i) {
        cBase const* pSource = source.m_ppData[i];
        ppNew[i] = pSource ? pSource->Copy(pPool, m_pOwner) : nullptr;
    }
    // Installed only after the loop, because Allocate leaves the slots unfilled and Copy must not
    // meet them through this array.
    m_ppData = ppNew;
    return *this;
}

void cBaseArray::Write(cWriteBlock& block) const
{
    int const n = GetSize();
    block.Write(n);
    for (int i = 0; i < n; ++i)
        block.WriteBase(m_ppData[i]);
}

void cBaseArray::Read(cReadBlock& block) { Read(block, nullptr); }

bool cBaseArray::Read(cReadBlock& block, cType const* pElementType)
{
    cFile const& file = block.GetFile();
    // Only failures added after this point count against this read.
    uint32_t const nFailures = file.GetFailureCount();
    int n;
    // Each slot takes at least its type id.
    if (!cArrayReadCount(block, sizeof(uint32_t), INT_MAX, &n))
        return false;
    if (!SetSize(n)) {
        cArrayFailRead(block);
        return false;
    }
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    // The count is bounded by the block; a member that fails the file ends
    // the loop.
    bool bRead = true;
    for (int i = 0; i < n && file.GetFailureCount() == nFailures; ++i) {
        bool const bSlot = pElementType ? block.ReadBase(pPool, m_pOwner, m_ppData[i], pElementType)
                                        : block.ReadBase(pPool, m_pOwner, m_ppData[i]);
        // A refused slot makes the result false, yet later slots are still read while the file has
        // no new failure.
        bRead = bRead && bSlot;
    }
    return bRead && file.GetFailureCount() == nFailures;
}

void cBaseArray::Reset(cMemPool* pPool)
{
    // Taken once, so an element's Reset must not shrink this array.
    int const n = GetSize();
    for (int i = 0; i < n; ++i)
        if (m_ppData[i])
            m_ppData[i]->Reset(pPool, true);
}
