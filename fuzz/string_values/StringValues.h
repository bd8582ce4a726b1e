#pragma once
// What the string-values target and its seeds share: the classes a first
// byte picks, and a factory holding a loaded string table of three strings
// (one slot empty) and a second table, so that stored handles resolve.
#include "core/cMemPool.h"
#include "core/cType.h"
#include "fuzz/string_table/StringTableFactory.h"
#include "script/gcDesiredString.h"
#include "script/gcDesiredStringTable.h"
#include "script/values/gcFormatString.h"
#include "script/values/gcGameStrings.h"
#include "script/values/gcGenericSubscriber.h"
#include "script/values/gcProfileString.h"
#include "script/values/gcUIControlString.h"
#include "script/values/gcValStringCompare.h"

#include <cstddef>

// The classes, in the order of the first byte (modulo their number).
inline cType const* FuzzStringValueType(size_t nIndex)
{
    cType const* const types[] = {
        gcDesiredStringTable::Type(), gcDesiredString::Type(),        gcStringTableValue::Type(),
        gcValStringCompare::Type(),   gcValStringIndex::Type(),       gcFormatString::Type(),
        gcEventString::Type(),        gcDateTimeString::Type(),       gcGameStrings::Type(),
        gcLanguageStrings::Type(),    gcUserStrings::Type(),          gcPlayerStrings::Type(),
        gcProfileString::Type(),      gcStatsTrackingStrings::Type(), gcSaveGameSubscriber::Type(),
        gcProfileSubscriber::Type(),  gcGenericSubscriber::Type(),    gcUIControlString::Type(),
    };
    return types[nIndex % (sizeof types / sizeof types[0])];
}
inline constexpr size_t kFuzzStringValueTypes = 18;

// The factory; *ppTable is loaded with a pattern, an empty slot and "Quit".
inline TestFactory* FuzzStringValuesFactory(cMemPool* pPool, gcStringTable** ppTable)
{
    gcStringTable* pOther = nullptr;
    TestFactory* pFactory = FuzzStringTableFactory(pPool, ppTable, &pOther);
    if (pFactory && *ppTable) {
        (*ppTable)->SetLoadResult(true);
        (*ppTable)->m_strings.SetSize(3);
        (*ppTable)->Set(0, u"Score: {0:i} of { 1 :i}{0:s}!");
        (*ppTable)->Set(2, u"Quit");
    }
    return pFactory;
}
