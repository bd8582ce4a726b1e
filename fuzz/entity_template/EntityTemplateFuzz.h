#pragma once
// What the entity-template target and its seeds share: the readers the
// first byte picks and a factory whose groups hold entity templates,
// animations, sound data, geometry templates, custom animations, custom
// attacks and enumerations, with two loaded enumerations under known GUIDs
// (three indexed entries with clear magic; two named entries) that keys and
// relationship sets can name.
#include "core/cGUID.h"
#include "fuzz/support/FuzzEnumerations.h"
#include "fuzz/support/FuzzSupport.h"
#include "script/gcEnumeration.h"
#include "tests/fixtures/TestFactory.h"

#include <cstdint>

// The reader picked by the first byte (modulo the count).
enum : uint8_t {
    kFuzzTemplateReader = 0,
    kFuzzCustomAnimationReader = 1,
    kFuzzCustomAttackReader = 2,
    kFuzzReaderCount = 3,
};

// A new object of class T in pool, owned by pOwner; one that cannot be made
// is a finding.
template <class T>
T* FuzzMake(cMemPool& pool, cBase* pOwner)
{
    auto* pObject = static_cast<T*>(T::New(&pool, pOwner));
    FuzzCheck(pObject != nullptr, "a seed object cannot be made");
    return pObject;
}

// The factory in pPool with both enumerations; a factory that cannot be
// made is a finding.
inline TestFactory* FuzzEntityTemplateFactory(cMemPool* pPool, gcEnumeration** ppIndexed, gcEnumeration** ppNamed)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {172, 143, 47, 39, 31, 407, 462});
    FuzzCheck(pFactory != nullptr, "the factory cannot be made");
    *ppIndexed = static_cast<gcEnumeration*>(
        pFactory->CreateObject(gcEnumeration::Type(), kFuzzEnumerationGuid, false, 0, true));
    *ppNamed =
        static_cast<gcEnumeration*>(pFactory->CreateObject(gcEnumeration::Type(), kFuzzOtherGuid, false, 0, true));
    FuzzCheck(*ppIndexed && *ppNamed, "the enumerations cannot be made");
    (*ppIndexed)->SetLoadResult(true);
    (*ppIndexed)->m_nEnumFlags = gcEnumeration::FLAG_INDEXED | gcEnumeration::FLAG_CLEAR_MAGIC;
    (*ppIndexed)->m_nCount = 3;
    (*ppNamed)->SetLoadResult(true);
    FuzzAddEntries(**ppNamed, pPool, {"Friend", "Enemy"});
    return pFactory;
}
