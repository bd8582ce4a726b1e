// Seeds of the string-values target: one object of each class as its
// writer writes it, in the target's factory, with the references, numbers,
// operands and arguments the class holds, at buffer capacities of 64, 5, 1
// and 0.
#include "fuzz/string_values/StringValues.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

namespace {

// The number is made in the caller's pool with pOwner as its owner. The caller must put it into
// the slot that will hold it.
gcValNumber* Number(cMemPool& pool, cBase* pOwner, float fValue)
{
    auto* p = static_cast<gcValNumber*>(gcValNumber::New(&pool, pOwner));
    p->SetValue(fValue);
    return p;
}

// nIndex is an offset from string 0's sub-handle, so string 0 must exist. In the factory's table,
// offset 2 lands on "Quit" and offset 1 on the empty slot.
gcStringTableValue* TableText(cMemPool& pool, cBase* pOwner, gcStringTable const& table, int nIndex)
{
    auto* p = static_cast<gcStringTableValue*>(gcStringTableValue::New(&pool, pOwner));
    p->m_string.m_source.m_key = table.GetSubObjectHandle(table.m_strings[0]->GetHandle(), nIndex);
    return p;
}

// Fills the object of the class picked by index.
void Configure(cBase& object, cMemPool& pool, gcStringTable& table)
{
    gcStringKey const first = table.GetSubObjectHandle(table.m_strings[0]->GetHandle(), 0);
    if (auto* p = dcast<gcDesiredStringTable*>(&object)) {
        p->m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
        p->m_handle = cHandleT<gcStringTable>(&table);
    } else if (auto* p = dcast<gcDesiredString*>(&object)) {
        p->m_source.m_key = first;
        p->m_offset.Set(Number(pool, p, 2.0f));
    } else if (auto* p = dcast<gcStringTableValue*>(&object)) {
        p->m_string.m_source.m_key = first;
    } else if (auto* p = dcast<gcValStringCompare*>(&object)) {
        p->m_pFirst.Set(TableText(pool, p, table, 2));
        // The second operand takes its text from the running event, so the result depends on the
        // frame the target sets up.
        p->m_pSecond.Set(gcEventString::New(&pool, p));
        p->m_bEqualityTest = false;
    } else if (auto* p = dcast<gcValStringIndex*>(&object)) {
        p->m_key = table.GetSubObjectHandle(first.m_subHandle, 2);
    } else if (auto* p = dcast<gcFormatString*>(&object)) {
        p->m_patternTable = cHandleT<gcStringTable>(&table);
        p->m_patternEntry = first.m_subHandle;
        // The pattern in string 0 asks for numbers 0 and 1 and text 0, so the order of these adds
        // matters. Both numbers have a fraction and one is negative, though the pattern prints
        // them as integers.
        p->m_numbers.Add(Number(pool, p, 12.9f));
        p->m_numbers.Add(Number(pool, p, -3.5f));
        p->m_texts.Add(TableText(pool, p, table, 2));
    } else if (auto* p = dcast<gcGameStrings*>(&object)) {
        p->m_nSelector = gcGameStrings::SELECT_BUILD_INFO;
    } else if (auto* p = dcast<gcLanguageStrings*>(&object)) {
        p->m_language.Set(Number(pool, p, 2.7f));
    } else if (auto* p = dcast<gcUserStrings*>(&object)) {
        p->m_user.Set(Number(pool, p, 1.0f));
    } else if (auto* p = dcast<gcPlayerStrings*>(&object)) {
        p->m_player.Set(Number(pool, p, 1.0f));
    } else if (auto* p = dcast<gcProfileString*>(&object)) {
        p->m_nSelector = gcProfileString::SELECT_STRING;
        p->m_number.Set(Number(pool, p, 1.0f));
        // The owner here is the embedded key, not the profile string around it.
        p->m_key.m_offset.Set(Number(pool, &p->m_key, 1.0f));
    } else if (auto* p = dcast<gcStatsTrackingStrings*>(&object)) {
        p->m_record.Set(Number(pool, p, 3.0f));
        p->m_pPath.Set(TableText(pool, p, table, 2));
    } else if (auto* p = dcast<gcGenericSubscriber*>(&object)) {
        // The target adds six items, so a list of three slots is driven past its capacity.
        p->m_values.SetSize(3, 0.0f);
    } else if (auto* p = dcast<gcUIControlString*>(&object)) {
        p->m_nTextSource = gcUIControlString::s_nSourceEntry;
        p->m_nEntry = 2;
    }
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz string-values seeds", 512 * 1024, 0);
    gcStringTable* pTable = nullptr;
    TestFactory* pFactory = FuzzStringValuesFactory(&pool, &pTable);
    FuzzCheck(pFactory && pTable, "the factory cannot be made");
    uint8_t const capacities[] = {64, 5, 1, 0};
    for (size_t i = 0; i < kFuzzStringValueTypes; ++i) {
        cType const* pType = FuzzStringValueType(i);
        cBase* pObject = pType->GetNewFunc()(&pool, nullptr);
        FuzzCheck(pObject != nullptr, "a seed object cannot be made");
        Configure(*pObject, pool, *pTable);
        FuzzBytes const file = FuzzDisc::Written(*pObject);
        // Each class gets one capacity, by its index: class 3 gets 0, class 4 gets 64 again.
        uint8_t const nCapacity = capacities[i % 4];
        // The inner prefix is the capacity and the outer one the class index, so class 3 starts
        // with bytes 3, 0 and then its file. The name carries the type id instead, so reordering
        // the class list changes the byte but not the name.
        seeds.Add("type" + std::to_string(pType->GetTypeId()) + "_" + std::to_string(nCapacity),
                  FuzzPrefixed(static_cast<uint8_t>(i), FuzzPrefixed(nCapacity, file)));
        delete pObject;
    }
    // The pool is a local, so the factory and its tables must be gone before it is destroyed on
    // return.
    pFactory->Clean(false);
    delete pFactory;
}
