// Object values and relationship accessors read from a data file: the first
// input byte picks which class (EntityValuesKind), the rest is the file, a
// block holding one polymorphic member created by its stored type id and
// kept only when it is of that class.
//
// Over the entity-reference world (three entities of a template with a
// relationship set and a category, two bound players, an attached child:
// fuzz/entity_refs/EntityRefsWorld.h): a value evaluates to exactly 1.0 or
// 0.0 outside a running frame and inside one; an accessor gives nothing
// outside a frame and, inside one, only objects of the class asked for;
// Set with each entity, the template and nothing leaves the template's
// defaults as they were, and a stored object is what Get then gives (or
// Get gives what it gave before). Every text stays inside its buffer; each
// object is walked, copied and written and read back as the same bytes.
// Everything is deleted: the pool must be as it was.
#include "fuzz/entity_refs/EntityRefsWorld.h"
#include "fuzz/entity_values/EntityValues.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "entity/gcEntityRelationship.h"
#include "script/values/gcValObjectCompare.h"

#include <type_traits>
#include <vector>

namespace {

constexpr char const* kInputPath = "Scripts/fuzz_entity_values.bin";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz entity values", 4u << 20, 0);
    return s_pool;
}

void CheckTruth(float fValue) { FuzzCheck(fValue == 0.0f || fValue == 1.0f, "a test gives neither 1.0 nor 0.0"); }

void ExerciseValue(gcValue const& value, EntityRefsWorld& world)
{
    CheckTruth(value.Evaluate());
    {
        gcEvent::gcScope scope(nullptr, &world.m_params, &world.m_data);
        CheckTruth(value.Evaluate());
    }
    char text[gcExpression::s_nTextCapacity] = "";
    value.GetTextRecursive(text);
    EntityRefsCheckText(text);
}

// The template's defaults, to show that no Set changes them.
std::vector<uint32_t> Defaults(gcEntityTemplate const& templ)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < templ.m_relationshipDefaults.GetSize(); ++i)
        for (int j = 0; j < templ.m_relationshipDefaults[i].GetSize(); ++j)
            handles.push_back(templ.m_relationshipDefaults[i][j].m_nHandle);
    return handles;
}

void ExerciseAccessor(gcObjectRelationship const& accessor, EntityRefsWorld& world)
{
    cType const* const wanted[] = {nullptr, cObject::Type(), gcEntity::Type(), gcEntityTemplate::Type(),
                                   gcEnumeration::Type()};
    for (cType const* pWanted : wanted)
        FuzzCheck(accessor.Get(false, pWanted) == nullptr, "an accessor resolves outside a running frame");
    gcEvent::gcScope scope(nullptr, &world.m_params, &world.m_data);
    for (bool bValidate : {false, true})
        for (cType const* pWanted : wanted) {
            cObject const* pObject = accessor.Get(bValidate, pWanted);
            FuzzCheck(pObject == nullptr || (pWanted && pObject->IsA(pWanted)), "an accessor gives another class");
        }
    // A computed offset may give another key at every use: only a fixed
    // relation lets Get be compared across a Set.
    bool const bSteady = accessor.m_relation.m_offset.Get() == nullptr;
    std::vector<uint32_t> const defaults = Defaults(*world.m_pTemplate);
    cObject* const targets[] = {world.m_pEntities[0], world.m_pEntities[1], world.m_pEntities[2], world.m_pTemplate,
                                nullptr};
    for (cObject* pTarget : targets) {
        cObject* const pBefore = accessor.Get(true, cObject::Type());
        accessor.Set(pTarget);
        cObject* const pAfter = accessor.Get(true, cObject::Type());
        if (bSteady && pTarget)
            FuzzCheck(pAfter == pTarget || pAfter == pBefore, "Get gives neither what Set stored nor what it gave");
        FuzzCheck(Defaults(*world.m_pTemplate) == defaults, "a Set changes the template's defaults");
    }
    char text[gcExpression::s_nTextCapacity] = "";
    accessor.m_relation.GetText(text, false);
    EntityRefsCheckText(text);
}

template <class T>
void ReadMember(cFile& file, cMemPool& pool, EntityRefsWorld& world)
{
    EntityRefsReadMember<T>(file, pool, kEntityValuesVersion, [&](T& object) {
        if constexpr (std::is_base_of_v<gcValue, T>)
            ExerciseValue(object, world);
        else
            ExerciseAccessor(object, world);
    });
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
        EntityRefsWorld world(pool);
        cFile file;
        if (file.Open(kInputPath)) {
            switch (pData[0] % EntityValuesNumKinds) {
            case EntityValuesCompare: ReadMember<gcValObjectCompare>(file, pool, world); break;
            case EntityValuesIsValid: ReadMember<gcValObjectIsValid>(file, pool, world); break;
            case EntityValuesHasCategory: ReadMember<gcValObjectHasCategory>(file, pool, world); break;
            case EntityValuesHasRelation: ReadMember<gcValObjectHasRelation>(file, pool, world); break;
            case EntityValuesEntityAccessor: ReadMember<gcEntityRelationship>(file, pool, world); break;
            default: ReadMember<gcEntityTemplateRelationship>(file, pool, world); break;
            }
            file.Close(false);
        }
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
