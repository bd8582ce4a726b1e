// Seeds of the enumeration target: enumeration files saved by the
// enumeration itself (cObject::Save) in the target's factory (named with an
// empty slot and mixed flags, indexed, clear magic, forwarding to the other
// enumeration, which forwards back: a ring), each with a members file
// written by the members' own writers (float, bool and text sets; references
// of a fixed key with an offset, of the event's initiator with an offset, of
// a stack slot and of the other enumeration's last entry; entry values).
#include "fuzz/support/FuzzEnumerations.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcNamedSet.h"
#include "script/values/gcValue.h"

namespace {

// Makes reference one of the kind and selector to key, moved by an offset
// value of fOffset when that is not 0.
void Refer(gcDesiredEnumerationEntry& reference, cMemPool& pool, int8_t nKind, gcEnumerationKey const& key,
           int8_t nSelector, float fOffset)
{
    reference.m_source.m_nKind = nKind;
    reference.m_source.m_nSelector = nSelector;
    reference.m_source.m_key = key;
    if (fOffset != 0.0f) {
        auto* pOffset = static_cast<gcValNumber*>(gcValNumber::New(&pool, &reference));
        pOffset->SetValue(fOffset);
        reference.m_offset.Set(pOffset);
    }
}

FuzzBytes Members(cBase const* pSet, cBase const* pReference, cBase const* pValue)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock block(file, kFuzzMembersVersion);
        block.WriteBase(pSet);
        block.WriteBase(pReference);
        block.WriteBase(pValue);
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz enumeration seeds", 512 * 1024, 0);
    gcEnumeration* pLoaded = nullptr;
    gcEnumeration* pOther = nullptr;
    TestFactory* pFactory = FuzzEnumerationFactory(&pool, &pLoaded, &pOther);
    FuzzCheck(pFactory && pLoaded && pOther, "the factory cannot be made");

    // The members files, keyed to the enumeration as the first seed holds
    // it.
    FuzzAddEntries(*pLoaded, &pool, {"Jump", nullptr, "Run", "Fall"});
    pLoaded->m_entries[2]->m_nFlags = 0x06;
    FuzzBytes members[3];
    {
        gcFloatSet floats(nullptr);
        floats.m_enumeration = cHandleT<gcEnumeration>(pLoaded);
        floats.SetSize(3);
        floats.m_values[1] = 2.5f;
        gcDesiredEnumerationEntry reference(nullptr);
        Refer(reference, pool, 1, pLoaded->Get(0), 0, 2.0f);
        gcValEnumerationEntry value(nullptr);
        Refer(value.m_entry, pool, 1, pLoaded->Get(2), 0, 0.0f);
        members[0] = Members(&floats, &reference, &value);
    }
    {
        gcBoolSet flags(nullptr);
        flags.m_enumeration = cHandleT<gcEnumeration>(pOther);
        flags.SetSize(6);
        flags.m_values[4] = true;
        gcDesiredEnumerationEntry reference(nullptr);
        Refer(reference, pool, 4, gcEnumerationKey(), 0, 3.0f);
        gcValEnumerationEntry value(nullptr);
        Refer(value.m_entry, pool, 2, gcEnumerationKey(), 0, -1.0f);
        members[1] = Members(&flags, &reference, &value);
    }
    {
        gcStringSet texts(nullptr);
        texts.m_enumeration = cHandleT<gcEnumeration>(pLoaded);
        texts.SetSize(2);
        texts.m_values[0].m_subHandle.m_nSubHandle = 0x00030001;
        gcDesiredEnumerationEntry reference(nullptr);
        Refer(reference, pool, 1, pOther->Get(0), 2, 0.0f);
        gcValEnumerationEntry value(nullptr);
        Refer(value.m_entry, pool, 9, gcEnumerationKey(), 1, 1.0f);
        members[2] = Members(&texts, &reference, &value);
    }

    seeds.Add("named", FuzzParts::Join({FuzzSeeds::Saved(*pLoaded), members[0]}));
    pLoaded->m_nEnumFlags = gcEnumeration::FLAG_CLEAR_MAGIC;
    seeds.Add("clear_magic", FuzzParts::Join({FuzzSeeds::Saved(*pLoaded), members[2]}));
    pLoaded->m_entries.SetSize(0);
    pLoaded->m_nEnumFlags = gcEnumeration::FLAG_INDEXED;
    pLoaded->m_nCount = 5;
    seeds.Add("indexed", FuzzParts::Join({FuzzSeeds::Saved(*pLoaded), members[1]}));
    // The other enumeration forwards back in the target: a ring.
    pLoaded->m_forward = cHandleT<gcEnumeration>(pOther);
    seeds.Add("forward_ring", FuzzParts::Join({FuzzSeeds::Saved(*pLoaded), members[0]}));

    pFactory->Clean(false);
    delete pFactory;
}
