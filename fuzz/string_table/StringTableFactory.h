#pragma once
// What the string-table target and its seeds share: a factory with a group
// of string tables holding the table the input is loaded into and a second
// one that links may name.
#include "core/cGUID.h"
#include "core/cMemPool.h"
#include "script/gcStringTable.h"
#include "tests/fixtures/TestFactory.h"

inline constexpr unsigned int kFuzzStringTableGroup = 136;
inline constexpr cGUID kFuzzStringTableGuid{0x53544200, 1};
inline constexpr cGUID kFuzzOtherStringTableGuid{0x53544200, 2};

// The factory, the table to load and the other table (loaded, two
// strings); null when the factory cannot be made.
inline TestFactory* FuzzStringTableFactory(cMemPool* pPool, gcStringTable** ppLoaded, gcStringTable** ppOther)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {kFuzzStringTableGroup});
    if (!pFactory)
        return nullptr;
    *ppLoaded = static_cast<gcStringTable*>(
        pFactory->CreateObject(gcStringTable::Type(), kFuzzStringTableGuid, false, 0, true));
    *ppOther = static_cast<gcStringTable*>(
        pFactory->CreateObject(gcStringTable::Type(), kFuzzOtherStringTableGuid, false, 0, true));
    if (*ppLoaded && *ppOther) {
        (*ppOther)->SetLoadResult(true);
        (*ppOther)->m_strings.SetSize(2);
        (*ppOther)->Set(0, u"Other0");
        (*ppOther)->Set(1, u"Other1");
    }
    return pFactory;
}
