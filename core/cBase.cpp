/*
 * Gives the root class its type record, its mostly empty virtual defaults, and copying and owner
 * search that work for derived classes through GetType.
 */
#include "core/cBase.h"

constinit cType const* cBase::s_pType = nullptr;

namespace {

// Start-up registration: the record exists before anything names the class.
[[maybe_unused]] cType const* const s_pBaseRegistered = cBase::Type();

} // namespace

cType const* cBase::Type()
{
    // A static initialiser elsewhere may call this first; the pointer is then still null and the
    // record is made here, once.
    if (!s_pType)
        s_pType = cType::InitializeType("cBase", "Base", 1, nullptr, nullptr, nullptr, nullptr, 0);
    return s_pType;
}

cType const* cBase::GetType() const { return Type(); }

cBase* cBase::Copy(cMemPool* pPool, cBase* pOwner) const
{
    // GetType is virtual, so the copy is of the object's own class.
    cNewFunc pNew = GetType()->GetNewFunc();
    cBase* pCopy = pNew ? pNew(pPool, pOwner) : nullptr;
    if (pCopy)
        pCopy->AssignCopy(this);
    return pCopy;
}

void cBase::Write(cFile&) const {}

bool cBase::Read(cFile&, cMemPool*) { return true; }

void cBase::Reset(cMemPool*, bool) {}

void cBase::GetName(char* pBuffer) const { pBuffer[0] = '\0'; }

void cBase::OnMemPoolReset(cMemPool const*, unsigned int) {}

void cBase::VisitReferences(unsigned int, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                            unsigned int)
{
    if (pVisitor)
        pVisitor(pFrom, this, pData);
}

cBase* cBase::GetFirstOwner(cType const* pType) const
{
    if (!pType)
        return nullptr;
    // Ends only at a match or a null owner, so owner chains must not form a cycle.
    for (cBase* pOwner = m_pOwner; pOwner; pOwner = pOwner->m_pOwner)
        if (pOwner->IsA(pType))
            return pOwner;
    return nullptr;
}
