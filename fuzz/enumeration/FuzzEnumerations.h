#pragma once
// What the enumeration target and its seeds share: the target's factory,
// which holds the enumeration the input file loads into and a second one
// under a known GUID that handle records (forward handles, keys) can name,
// and the layout of the members file.
//
// The members file: one block of version 1 holding three polymorphic
// members, read as a named set, an entry reference and an entry value.
#include "core/cGUID.h"
#include "script/gcEnumeration.h"
#include "tests/fixtures/TestFactory.h"

inline constexpr unsigned int kFuzzEnumerationGroup = 172;
inline constexpr unsigned int kFuzzMembersVersion = 1;
// The enumeration the input loads into, and the other one.
inline constexpr cGUID kFuzzEnumerationGuid{0x454E5500, 1};
inline constexpr cGUID kFuzzOtherGuid{0x454E5500, 2};

// A factory in pPool with an enumeration group holding both enumerations,
// registered and flagged loaded (handle records resolve only loaded
// objects); null when it cannot be made.
inline TestFactory* FuzzEnumerationFactory(cMemPool* pPool, gcEnumeration** ppLoaded, gcEnumeration** ppOther)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {kFuzzEnumerationGroup});
    if (!pFactory)
        return nullptr;
    *ppLoaded = static_cast<gcEnumeration*>(
        pFactory->CreateObject(gcEnumeration::Type(), kFuzzEnumerationGuid, false, 0, true));
    *ppOther =
        static_cast<gcEnumeration*>(pFactory->CreateObject(gcEnumeration::Type(), kFuzzOtherGuid, false, 0, true));
    if (*ppOther)
        (*ppOther)->SetLoadResult(true);
    return pFactory;
}
