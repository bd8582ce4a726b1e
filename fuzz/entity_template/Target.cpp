// Entity templates, custom animations and custom attacks: the first byte
// picks the reader (EntityTemplateFuzz.h), the rest is the object's file,
// read in a factory holding two enumerations; every owned member is created
// by its stored type id and kept only when it is of its slot's class.
//
// A template is reset with relationship defaults kept and discarded: the
// default sets then number its relationship enumerations, each the size of
// its resolving enumeration, or none. For every enumeration it names and
// every index of it (and one beyond), the set and entry found, the default
// members copied into a buffer guarded at its end and the category test
// agree with the stored arrays. A custom attack's attack is found in a set
// holding it and nowhere else. A custom animation or attack names itself
// as plain text. What read is walked, copied and written and read back as
// the same bytes (a copy's events keep GUIDs of their own). Everything is deleted: the pool must be as it was.
#include "fuzz/entity_template/EntityTemplateFuzz.h"

#include "core/cMemPool.h"
#include "entity/controllers/gcSubGeomConfigs.h"
#include "entity/gcEntityCustomAnimation.h"
#include "entity/gcEntityCustomAttack.h"
#include "entity/gcEntitySoundConfig.h"
#include "entity/gcEntityTemplate.h"
#include "script/gcExpression.h"

#include <cstring>
#include <vector>

namespace {

constexpr char const* kInputPath = "EntityTemplates/fuzz_entity_template.et";
// Slots asked of GetRelationships beyond the set's size.
constexpr int kSpareSlots = 2;
// The largest default set checked slot by slot (larger ones are asked for
// their first slots only).
constexpr int kMaxCheckedSlots = 256;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz entity templates", 8u << 20, 0);
    return s_pool;
}

void NoVisit(cBase*, cBase*, void*) {}

void ClearMarks(cObject& object)
{
    object.SetFlags(static_cast<uint16_t>(object.GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));
}

void CheckName(cBase const& object)
{
    char name[gcExpression::s_nTextCapacity];
    std::memset(name, 0, sizeof(name));
    object.GetName(name);
    FuzzCheck(std::strlen(name) < 200, "a name runs long");
}

// The relationship and category queries for one enumeration.
void ExerciseEnumeration(gcEntityTemplate const& entityTemplate, cHandleT<gcEnumeration> enumeration)
{
    int const nSet = entityTemplate.FindRelationshipSetIndex(enumeration);
    FuzzCheck(nSet >= -1 && nSet < entityTemplate.m_relationshipEnumerations.GetSize(), "a set index is out of range");
    if (nSet >= 0)
        FuzzCheck(entityTemplate.m_relationshipEnumerations[nSet] == enumeration, "a set of another enumeration");

    bool const bDefaults = (entityTemplate.m_nTemplateFlags & gcEntityTemplate::TEMPLATE_RELATIONSHIP_DEFAULTS) != 0;
    int const nSlots = nSet >= 0 && bDefaults && nSet < entityTemplate.m_relationshipDefaults.GetSize()
        ? entityTemplate.m_relationshipDefaults[nSet].GetSize()
        : 0;
    int const nAsked = (nSlots < kMaxCheckedSlots ? nSlots : kMaxCheckedSlots) + kSpareSlots;
    std::vector<cObject*> out(static_cast<size_t>(nAsked) + 1, nullptr);
    cObject* const pGuard = reinterpret_cast<cObject*>(&out);
    out[static_cast<size_t>(nAsked)] = pGuard;
    int const nCount = entityTemplate.GetRelationships(enumeration, nAsked, out.data());
    FuzzCheck(nCount == (nSlots < nAsked ? nSlots : nAsked), "the copied count is not the smaller size");
    FuzzCheck(out[static_cast<size_t>(nAsked)] == pGuard, "the copy ran past its buffer");
    for (int k = 0; k < nCount; ++k)
        FuzzCheck(out[static_cast<size_t>(k)] == entityTemplate.m_relationshipDefaults[nSet][k].Get(),
                  "a copied member is not the live default");

    gcEnumeration const* pEnumeration = enumeration.Get();
    if (!pEnumeration)
        return;
    int const nSize = pEnumeration->GetSize();
    int const nLast = nSize < kMaxCheckedSlots ? nSize : kMaxCheckedSlots;
    for (int i = 0; i <= nLast; ++i) {
        gcEnumerationKey const key = pEnumeration->Get(i);
        int nFoundSet = 99, nEntry = 99;
        entityTemplate.FindRelationshipSet(key, false, &nFoundSet, &nEntry);
        FuzzCheck(nFoundSet == nSet, "the key's set is not its enumeration's");
        FuzzCheck(nEntry == (nSet >= 0 && gcEnumeration::IsValidKey(key) ? key.GetSubObjectIndex(0) : -1),
                  "the key's entry index is wrong");
        bool bListed = false;
        for (int c = 0; c < entityTemplate.m_categories.GetSize(); ++c)
            bListed = bListed || entityTemplate.m_categories[c] == key;
        FuzzCheck(entityTemplate.HasCategory(key) == (bListed && gcEnumeration::IsValidKey(key)),
                  "the category test disagrees with the list");
    }
}

void ExerciseTemplate(gcEntityTemplate& entityTemplate, cMemPool& pool, gcEnumeration* pIndexed, gcEnumeration* pNamed)
{
    uint8_t const nFlags = entityTemplate.m_nTemplateFlags;
    for (bool bDefaults : {true, false, true}) {
        entityTemplate.m_nTemplateFlags =
            static_cast<uint8_t>(bDefaults ? nFlags | gcEntityTemplate::TEMPLATE_RELATIONSHIP_DEFAULTS
                                           : nFlags & ~gcEntityTemplate::TEMPLATE_RELATIONSHIP_DEFAULTS);
        entityTemplate.Reset(&pool, true);
        int const nSets = entityTemplate.m_relationshipDefaults.GetSize();
        FuzzCheck(bDefaults ? nSets == entityTemplate.m_relationshipEnumerations.GetSize() : nSets == 0,
                  "the default sets do not match the relationship enumerations");
        for (int i = 0; i < nSets; ++i) {
            gcEnumeration const* pEnumeration = entityTemplate.m_relationshipEnumerations[i].Get();
            if (pEnumeration && !(pEnumeration->GetFlags() & cObject::FLAG_NOT_LOADED))
                FuzzCheck(entityTemplate.m_relationshipDefaults[i].GetSize() == pEnumeration->GetSize(),
                          "a default set is not its enumeration's size");
        }
        ExerciseEnumeration(entityTemplate, cHandleT<gcEnumeration>(pIndexed));
        ExerciseEnumeration(entityTemplate, cHandleT<gcEnumeration>(pNamed));
        for (int i = 0; i < entityTemplate.m_relationshipEnumerations.GetSize(); ++i)
            ExerciseEnumeration(entityTemplate, entityTemplate.m_relationshipEnumerations[i]);
        for (int i = 0; i < entityTemplate.m_categories.GetSize(); ++i) {
            gcEnumerationKey const& key = entityTemplate.m_categories[i];
            FuzzCheck(entityTemplate.HasCategory(key) == gcEnumeration::IsValidKey(key),
                      "a listed valid category is not found");
        }
    }
    entityTemplate.m_nTemplateFlags = nFlags;
    entityTemplate.Reset(&pool, false);
    for (int i = 0; i < entityTemplate.m_soundConfigs.GetSize(); ++i)
        if (entityTemplate.m_soundConfigs[i])
            CheckName(*entityTemplate.m_soundConfigs[i]);

    auto* pCopy = static_cast<gcEntityTemplate*>(gcEntityTemplate::New(&pool, nullptr));
    FuzzCheck(pCopy != nullptr, "the copy cannot be made");
    pCopy->AssignCopy(&entityTemplate);
    // The object part copies the name and the map-record flag only: the
    // stored not-editable flag is the original's alone.
    pCopy->SetFlags(
        static_cast<uint16_t>(pCopy->GetFlags() | (entityTemplate.GetFlags() & cObject::FLAG_NOT_EDITABLE)));
    // An event keeps its own GUID when copied: a template whose curve
    // configurations hold events writes other GUIDs, in as many bytes.
    bool bEvents = false;
    for (int i = 0; i < entityTemplate.m_geomConfigs.GetSize(); ++i)
        bEvents = bEvents || dcast<gcGeomCurveConfig const*>(entityTemplate.m_geomConfigs[i]);
    FuzzBytes const copied = FuzzDisc::Written(*pCopy);
    FuzzBytes const original = FuzzDisc::Written(entityTemplate);
    FuzzCheck(bEvents ? copied.size() == original.size() : copied == original, "a copy writes other bytes");
    delete pCopy;
}

void ExerciseAttack(gcEntityAttack* pAttack, cMemPool& pool)
{
    cBaseArrayT<gcEntityAttackSet*> sets(nullptr);
    int nSet = 0, nIndex = 0;
    FuzzCheck(!gcEntityAttackSet::GetAttackIndex(sets, pAttack, &nSet, &nIndex) && nSet == -1 && nIndex == -1,
              "an attack is found in no sets");
    if (!pAttack)
        return;
    auto* pSet = static_cast<gcEntityAttackSet*>(gcEntityAttackSet::New(&pool, nullptr));
    FuzzCheck(pSet != nullptr && sets.Add(pSet) && pSet->m_attacks.SetSize(3), "the sets cannot be made");
    pSet->m_attacks.Set(2, pAttack);
    FuzzCheck(gcEntityAttackSet::GetAttackIndex(sets, pAttack, &nSet, &nIndex) && nSet == 0 && nIndex == 2,
              "the attack is not found where it is");
    pSet->m_attacks.Release(2);
    for (int i = 0; i < pAttack->m_helpers.GetSize(); ++i)
        FuzzCheck(!pAttack->m_helpers[i] || pAttack->m_helpers[i]->IsA(gcEntityAttackHelper::Type()),
                  "a helper slot holds another class");
}

void CheckConfig(gcEntityAnimationConfig const* pConfig)
{
    if (!pConfig)
        return;
    FuzzCheck(!pConfig->m_pSoundChannel.Get() || pConfig->m_pSoundChannel->IsA(gcValue::Type()),
              "the sound channel is not a value");
    for (int i = 0; i < pConfig->m_timedEvents.GetSize(); ++i)
        if (gcAnimationEvent const* pEvent = pConfig->m_timedEvents[i]) {
            FuzzCheck(pEvent->IsA(gcAnimationEvent::Type()), "a timed event slot holds another class");
            char name[gcExpression::s_nTextCapacity];
            pEvent->GetName(name);
            FuzzCheck(std::strlen(name) <= 79, "a timed event's name runs past 79 characters");
        }
    CheckName(*pConfig);
}

// Walks, writes and reads back an object that read.
void WalkAndReadBack(cObject& object, cMemPool& pool)
{
    ClearMarks(object);
    object.VisitReferences(0x0200, nullptr, NoVisit, nullptr, 0);
    ClearMarks(object);
    FuzzCheckReadsBackAsNew(object, &pool);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData + 1, nSize - 1);
    {
        FuzzPoolCheck check(pool);
        gcEnumeration* pIndexed = nullptr;
        gcEnumeration* pNamed = nullptr;
        TestFactory* pFactory = FuzzEntityTemplateFactory(&pool, &pIndexed, &pNamed);
        switch (pData[0] % kFuzzReaderCount) {
        case kFuzzTemplateReader: {
            auto* pTemplate = static_cast<gcEntityTemplate*>(gcEntityTemplate::New(&pool, nullptr));
            FuzzCheck(pTemplate != nullptr, "the template cannot be made");
            if (FuzzDisc::Read(kInputPath, *pTemplate, &pool)) {
                ExerciseTemplate(*pTemplate, pool, pIndexed, pNamed);
                WalkAndReadBack(*pTemplate, pool);
            }
            delete pTemplate;
            break;
        }
        case kFuzzCustomAnimationReader: {
            auto* pCustom = static_cast<gcEntityCustomAnimation*>(gcEntityCustomAnimation::New(&pool, nullptr));
            FuzzCheck(pCustom != nullptr, "the custom animation cannot be made");
            if (FuzzDisc::Read(kInputPath, *pCustom, &pool)) {
                pCustom->Reset(&pool, true);
                CheckConfig(pCustom->m_pConfig.Get());
                WalkAndReadBack(*pCustom, pool);
            }
            delete pCustom;
            break;
        }
        default: {
            auto* pCustom = static_cast<gcEntityCustomAttack*>(gcEntityCustomAttack::New(&pool, nullptr));
            FuzzCheck(pCustom != nullptr, "the custom attack cannot be made");
            if (FuzzDisc::Read(kInputPath, *pCustom, &pool)) {
                pCustom->Reset(&pool, true);
                ExerciseAttack(pCustom->m_pAttack.Get(), pool);
                if (pCustom->m_pAttack.Get())
                    CheckConfig(&pCustom->m_pAttack->m_animationConfig);
                WalkAndReadBack(*pCustom, pool);
            }
            delete pCustom;
            break;
        }
        }
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
