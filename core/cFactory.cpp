#include "core/cFactory.h"

#include "core/cGroup.h"
#include "core/cMemPool.h"

constinit cType const* cFactory::s_pType = nullptr;

namespace {

[[maybe_unused]] cType const* const s_pFactoryRegistered = cFactory::Type();

} // namespace

cType const* cFactory::Type()
{
    if (!s_pType) {
        cType const* pParent = cObject::Type();
        s_pType = cType::InitializeType(nullptr, nullptr, 5, pParent, nullptr, nullptr, nullptr, 0);
    }
    return s_pType;
}

cType const* cFactory::GetType() const
{
    return Type();
}

bool cFactory::AllowParentCreate() const
{
    return false;
}

cGroup* cFactory::FindGroup(cType const* pType)
{
    int nCount = 0;
    cGroup** ppGroups = GetGroups(&nCount);
    for (int i = 0; i < nCount; ++i)
        if (ppGroups[i] && pType->IsDerivedFrom(ppGroups[i]->GetManagedType()))
            return ppGroups[i];
    cFactory* pParent = AllowParentCreate() ? GetParentFactory() : nullptr;
    return pParent ? pParent->FindGroup(pType) : nullptr;
}

cObject* cFactory::CopyObject(cObject const* pSource, cGUID const& guid)
{
    cGroup* pGroup = FindGroup(pSource->GetType());
    return pGroup ? pGroup->CopyObject(pSource, guid, cMemPool::GetPoolFromPtr(pGroup)) : nullptr;
}

cFactory* cFactory::GetParentFactory(cBase const* pObject)
{
    return pObject ? static_cast<cFactory*>(pObject->GetFirstOwner(Type())) : nullptr;
}
