#include "core/cGroup.h"

#include "core/cGUID.h"
#include "core/cManager.h"
#include "core/cMemBlockAllocation.h"
#include "core/cObject.h"

constinit cType const* cGroup::s_pType = nullptr;

namespace {

[[maybe_unused]] cType const* const s_pGroupRegistered = cGroup::Type();

// Deletes an object inside a block scope of its own memory block, so that
// everything it allocated in that block goes with it.
void DestroyMember(cObject* pObject)
{
    cMemBlockAllocation scope(pObject, false);
    delete pObject;
}

} // namespace

cType const* cGroup::Type()
{
    if (!s_pType) {
        cType const* pParent = cBase::Type();
        s_pType = cType::InitializeType(nullptr, nullptr, 4, pParent, nullptr, nullptr, nullptr, 0);
    }
    return s_pType;
}

cGroup::cGroup(cBase* pOwner, bool bInternal) : cBase(pOwner), m_bInternal(bInternal), m_pMembers(nullptr) {}

cGroup::~cGroup()
{
    RemoveAll();
}

cType const* cGroup::GetType() const
{
    return Type();
}

cObject* cGroup::CopyObject(cObject const* pSource, cGUID const& guid, cMemPool* pPool)
{
    cNewFunc pNew = pSource->GetType()->GetNewFunc();
    cObject* pCopy = pNew ? static_cast<cObject*>(pNew(pPool, this)) : nullptr;
    if (!pCopy)
        return nullptr;
    uint16_t const nFlags = pSource->GetFlags();
    if (!AddObject(pCopy, guid, (nFlags & cObject::FLAG_PLATFORM) != 0, (nFlags & cObject::FLAG_KEEP) != 0)) {
        DestroyMember(pCopy);
        return nullptr;
    }
    pCopy->AssignCopy(pSource);
    return pCopy;
}

bool cGroup::AddObject(cObject* pObject, cGUID const& guid, bool bPlatform, bool bKeep)
{
    cObject::JoinRing(m_pMembers, pObject, &cObject::m_groupLinks);
    pObject->m_guid = guid;
    pObject->SetOwner(this);
    if (bPlatform)
        pObject->m_nFlags |= cObject::FLAG_PLATFORM;
    if (bKeep || m_bInternal)
        pObject->m_nFlags |= cObject::FLAG_KEEP;
    if (!cManager::Add(pObject)) {
        cObject::LeaveRing(m_pMembers, pObject, &cObject::m_groupLinks);
        return false;
    }
    return true;
}

void cGroup::RemoveAll()
{
    if (!m_pMembers)
        return;
    // The successor is taken before the member goes; the walk ends at the
    // member that was last when it began.
    cObject* const pLast = m_pMembers->m_groupLinks.m_pPrev;
    cObject* pMember = m_pMembers;
    while (pMember) {
        cObject* pNext = pMember == pLast ? nullptr : pMember->m_groupLinks.m_pNext;
        DestroyMember(pMember);
        pMember = pNext;
    }
}
