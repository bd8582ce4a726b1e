// Seeds of the reference target, written by the references' own writers:
// members files of an enumeration reference by each primary (the fixed
// handle naming the target's named enumeration), an event-parameter
// reference with objects, keys (one of kind 0) and no text, and an empty
// file of three empty members.
#include "fuzz/support/FuzzEnumerations.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "script/gcDesiredEnumeration.h"
#include "script/gcDesiredEventParams.h"

#include <string>

namespace {

FuzzBytes Members(cBase const* pObject, cBase const* pParams, cBase const* pEnumeration)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock block(file, kFuzzMembersVersion);
        block.WriteBase(pObject);
        block.WriteBase(pParams);
        block.WriteBase(pEnumeration);
    });
}

gcDesiredEnumeration* Reference(cMemPool& pool, cBase* pOwner, int32_t nPrimary, gcEnumeration const* pHandle)
{
    auto* p = static_cast<gcDesiredEnumeration*>(gcDesiredEnumeration::New(&pool, pOwner));
    p->m_nPrimary = nPrimary;
    p->m_handle = cHandleT<gcEnumeration>(pHandle);
    return p;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz reference seeds", 512 * 1024, 0);
    gcEnumeration* pNamed = nullptr;
    gcEnumeration* pForward = nullptr;
    TestFactory* pFactory = FuzzNamedEnumerationFactory(&pool, &pNamed, &pForward);

    seeds.Add("empty", Members(nullptr, nullptr, nullptr));
    for (int32_t nPrimary = 0; nPrimary <= 12; ++nPrimary) {
        gcDesiredEnumeration* pObject = Reference(pool, nullptr, nPrimary, pNamed);
        gcDesiredEnumeration* pOther = Reference(pool, nullptr, 11 - nPrimary, pForward);
        seeds.Add("primary" + std::to_string(nPrimary), Members(pObject, nullptr, pOther));
        delete pOther;
        delete pObject;
    }

    auto* pParams = static_cast<gcDesiredEventParams*>(gcDesiredEventParams::New(&pool, nullptr));
    pParams->m_objects.Set(0, Reference(pool, pParams, 7, pNamed));
    pParams->m_objects.Set(2, Reference(pool, pParams, 6, nullptr));
    for (int i = 0; i < 2; ++i) {
        auto* pKey = static_cast<gcDesiredEnumerationEntry*>(gcDesiredEnumerationEntry::New(&pool, pParams));
        pKey->m_source.m_nKind = static_cast<int8_t>(i);
        pKey->m_source.m_key = pNamed->Get(2);
        pParams->m_keys.Set(i, pKey);
    }
    seeds.Add("event_params", Members(nullptr, pParams, nullptr));
    delete pParams;

    pFactory->Clean(false);
    delete pFactory;
}
