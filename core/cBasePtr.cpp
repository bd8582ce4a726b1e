#include "core/cBasePtr.h"

#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

cBasePtr::cBasePtr(cBase* pOwner) : m_nWord(reinterpret_cast<uintptr_t>(pOwner) | 1) {}

cBasePtr::~cBasePtr() { Clear(); }

cBase* cBasePtr::GetOwner() const
{
    if (IsEmpty())
        return reinterpret_cast<cBase*>(m_nWord & ~uintptr_t(1));
    return reinterpret_cast<cBase*>(m_nWord)->GetOwner();
}

void cBasePtr::Clear()
{
    if (IsEmpty())
        return;
    cBase* pObject = reinterpret_cast<cBase*>(m_nWord);
    // The empty form is stored before the object goes, so that the pointer
    // never holds a deleted object.
    m_nWord = reinterpret_cast<uintptr_t>(pObject->GetOwner()) | 1;
    delete pObject;
}

cBasePtr& cBasePtr::operator=(cBasePtr const& source)
{
    if (&source == this)
        return *this;
    Clear();
    if (cBase const* pSource = source) {
        // The copy lives where this pointer lives: in the pool that owns the
        // pointer's memory, that is the pool of the object that embeds it
        // (the fallback pool for a pointer outside every pool).
        cBase* pCopy = pSource->Copy(cMemPool::GetPoolFromPtrOrFallback(this), GetOwner());
        if (pCopy)
            m_nWord = reinterpret_cast<uintptr_t>(pCopy);
    }
    return *this;
}

void cBasePtr::Set(cBase* pObject)
{
    if (pObject == static_cast<cBase*>(*this))
        return;
    Clear();
    if (pObject)
        m_nWord = reinterpret_cast<uintptr_t>(pObject);
}

cBase* cBasePtr::Release()
{
    if (IsEmpty())
        return nullptr;
    cBase* pObject = reinterpret_cast<cBase*>(m_nWord);
    m_nWord = reinterpret_cast<uintptr_t>(pObject->GetOwner()) | 1;
    return pObject;
}

void cBasePtr::Write(cWriteBlock& block) const { block.WriteBase(*this); }

bool cBasePtr::Read(cReadBlock& block, cMemPool* pPool, cType const* pType)
{
    cBase* pOwner = GetOwner();
    cBase* pObject = Release();
    bool const bRead = block.ReadBase(pPool, pOwner, pObject, pType);
    Set(pObject);
    return bRead;
}
