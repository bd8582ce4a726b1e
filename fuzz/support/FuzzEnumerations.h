#pragma once
// What the targets that read enumerations or keys to them share (the
// enumeration and script-block targets and their seeds): a factory holding
// two enumerations under known GUIDs that handle records (forward handles,
// keys) can name, and the layout of the enumeration target's members file.
//
// The first enumeration is empty and not yet loaded (the enumeration target
// loads its input into it); the second has two entries, clear magic, and
// forwards to the first.
//
// The members file: one block of version 1 holding three polymorphic
// members, read as a named set, an entry reference and an entry value.
#include "core/cGUID.h"
#include "fuzz/support/FuzzSupport.h"
#include "script/gcEnumeration.h"
#include "tests/fixtures/TestFactory.h"

#include <initializer_list>

inline constexpr unsigned int kFuzzEnumerationGroup = 172;
inline constexpr unsigned int kFuzzMembersVersion = 1;
// The enumeration the input loads into, and the other one.
inline constexpr cGUID kFuzzEnumerationGuid{0x454E5500, 1};
inline constexpr cGUID kFuzzOtherGuid{0x454E5500, 2};

// Adds an entry of each name to the enumeration (null for an empty slot),
// made in pPool.
inline void FuzzAddEntries(gcEnumeration& enumeration, cMemPool* pPool, std::initializer_list<char const*> names)
{
    for (char const* pName : names) {
        gcEnumerationEntry* pEntry = nullptr;
        if (pName) {
            pEntry = static_cast<gcEnumerationEntry*>(gcEnumerationEntry::New(pPool, nullptr));
            cName name;
            name.Set("%s", pName);
            if (pEntry)
                pEntry->SetName(name);
        }
        gcEnumerationKey key;
        enumeration.AddNew(pEntry, &key);
    }
}

// A factory in pPool with an enumeration group holding both enumerations
// (the second flagged loaded: handle records resolve only loaded objects);
// null when it cannot be made.
inline TestFactory* FuzzEnumerationFactory(cMemPool* pPool, gcEnumeration** ppLoaded, gcEnumeration** ppOther)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {kFuzzEnumerationGroup});
    if (!pFactory)
        return nullptr;
    *ppLoaded = static_cast<gcEnumeration*>(
        pFactory->CreateObject(gcEnumeration::Type(), kFuzzEnumerationGuid, false, 0, true));
    *ppOther =
        static_cast<gcEnumeration*>(pFactory->CreateObject(gcEnumeration::Type(), kFuzzOtherGuid, false, 0, true));
    if (*ppLoaded && *ppOther) {
        (*ppOther)->SetLoadResult(true);
        FuzzAddEntries(**ppOther, pPool, {"Other0", "Other1"});
        (*ppOther)->m_nEnumFlags = gcEnumeration::FLAG_CLEAR_MAGIC;
        (*ppOther)->m_forward = cHandleT<gcEnumeration>(*ppLoaded);
    }
    return pFactory;
}

// The same factory with the first enumeration loaded and holding entries
// "A", an empty slot and "B" (the script-block target and its seeds); a
// factory that cannot be made is a finding.
inline TestFactory* FuzzNamedEnumerationFactory(cMemPool* pPool, gcEnumeration** ppNamed, gcEnumeration** ppForward)
{
    TestFactory* pFactory = FuzzEnumerationFactory(pPool, ppNamed, ppForward);
    FuzzCheck(pFactory && *ppNamed && *ppForward, "the factory cannot be made");
    (*ppNamed)->SetLoadResult(true);
    FuzzAddEntries(**ppNamed, pPool, {"A", nullptr, "B"});
    return pFactory;
}
