// Seeds of the entity-value target, written by the classes' own writers:
// each object value empty and with entity and template references (by the
// initiator, a fixed handle, a temporary object, through an accessor), the
// category and relation tests on each entry of the world's "Links", both
// forms of the relation test, a category key moved by an offset; entity
// accessors on the initiator, a hop and a fixed entity, template accessors
// on a fixed template and a frame slot.
#include "fuzz/entity_refs/EntityRefsWorld.h"
#include "fuzz/entity_values/EntityValues.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntityRelationship.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEntityTemplate.h"
#include "script/values/gcValObjectCompare.h"

#include <string>

namespace {

using Helper = gcDesiredEntityHelper;

// Builds one whole input: the kind byte, then a file with one block holding pObject. The bytes
// show the object as it stands at the call, so a caller may change the same object afterwards and
// write it again as another seed.
FuzzBytes Member(EntityValuesKind eKind, cBase const* pObject)
{
    // The target takes this byte modulo EntityValuesNumKinds, so a kind below that comes back
    // unchanged: 5 % 6 is 5, the template accessor. The kind must match pObject's class, since the
    // target keeps a member only when it is of the class picked.
    return FuzzPrefixed(static_cast<uint8_t>(eKind), FuzzSeeds::WriteFile([&](cFile& file) {
                            cWriteBlock block(file, kEntityValuesVersion);
                            block.WriteBase(pObject);
                        }));
}

// Gives a reference that the caller hands to a member's Set; pOwner is the object that will hold
// it. pFixed matters for EntityHandle, the other primaries leave it null.
gcDesiredEntity* EntityReference(cMemPool& pool, cBase* pOwner, Helper::gcPrimary ePrimary,
                                 gcEntity const* pFixed = nullptr)
{
    auto* p = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&pool, pOwner));
    p->m_entity.m_nPrimary = ePrimary;
    p->m_entity.m_handle = cHandleT<gcEntity>(pFixed);
    return p;
}

// The handle is stored whatever nPrimary selects, so a reference to a temporary object carries the
// fixed template in its bytes too.
gcDesiredEntityTemplate* TemplateReference(cMemPool& pool, cBase* pOwner, int32_t nPrimary,
                                           gcEntityTemplate const* pFixed)
{
    auto* p = static_cast<gcDesiredEntityTemplate*>(gcDesiredEntityTemplate::New(&pool, pOwner));
    p->m_nPrimary = nPrimary;
    p->m_handle = cHandle(pFixed);
    return p;
}

// Makes an object with no owner, which the caller must delete.
template <class T>
T* Make(cMemPool& pool)
{
    return static_cast<T*>(T::New(&pool, nullptr));
}

} // namespace

// Objects are built up in steps and written after each one, so the order of statements decides
// what a seed holds: a field set for one seed stays in the next until it is replaced.
void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz entity value seeds", 1024 * 1024, 0);
    EntityRefsWorld world(pool);
    gcEntity* const pSecond = world.m_pEntities[1];

    auto* pCompare = Make<gcValObjectCompare>(pool);
    seeds.Add("compare_empty", Member(EntityValuesCompare, pCompare));
    pCompare->m_pLeft.Set(EntityReference(pool, pCompare, Helper::EntityInitiator));
    pCompare->m_pRight.Set(EntityReference(pool, pCompare, Helper::EntityHandle, world.m_pEntities[0]));
    seeds.Add("compare_entities", Member(EntityValuesCompare, pCompare));
    // Only the right side changes; the left still refers to the initiator.
    pCompare->m_pRight.Set(
        TemplateReference(pool, pCompare, gcDesiredObjectHelper::PrimaryTempObject1, world.m_pTemplate));
    seeds.Add("compare_template", Member(EntityValuesCompare, pCompare));

    auto* pValid = Make<gcValObjectIsValid>(pool);
    seeds.Add("valid_empty", Member(EntityValuesIsValid, pValid));
    gcDesiredEntity* pAccessed = EntityReference(pool, pValid, Helper::EntityMap);
    // Owned by the reference it is set on, which is itself owned by pValid: the chain is linked
    // completely before the seed is written.
    auto* pAccessor = static_cast<gcEntityRelationship*>(gcEntityRelationship::New(&pool, pAccessed));
    pAccessor->m_relation.m_source.m_key = world.m_pLinks->Get(0);
    pAccessed->m_pRelationship.Set(pAccessor);
    pValid->m_pObject.Set(pAccessed);
    seeds.Add("valid_accessor", Member(EntityValuesIsValid, pValid));

    auto* pCategory = Make<gcValObjectHasCategory>(pool);
    seeds.Add("category_empty", Member(EntityValuesHasCategory, pCategory));
    pCategory->m_pObject.Set(EntityReference(pool, pCategory, Helper::EntityIterator));
    for (int i = 0; i < 3; ++i) {
        pCategory->m_category.m_source.m_key = world.m_pLinks->Get(i);
        seeds.Add("category" + std::to_string(i), Member(EntityValuesHasCategory, pCategory));
    }
    // The owner is the m_category member that takes the offset below, not pCategory itself.
    auto* pOffset = static_cast<gcValNumber*>(gcValNumber::New(&pool, &pCategory->m_category));
    pOffset->SetValue(2.0f);
    // The loop left the key at entry 2; going back to entry 0 makes this seed entry 0 with an
    // offset of 2.
    pCategory->m_category.m_source.m_key = world.m_pLinks->Get(0);
    pCategory->m_category.m_offset.Set(pOffset);
    pCategory->m_pObject.Set(
        TemplateReference(pool, pCategory, gcDesiredObjectHelper::PrimaryHandle, world.m_pTemplate));
    seeds.Add("category_offset", Member(EntityValuesHasCategory, pCategory));

    auto* pRelation = Make<gcValObjectHasRelation>(pool);
    seeds.Add("relation_empty", Member(EntityValuesHasRelation, pRelation));
    pRelation->m_pObject.Set(EntityReference(pool, pRelation, Helper::EntityParticipant1));
    for (int i = 0; i < 3; ++i)
        for (bool bRequire : {false, true}) {
            pRelation->m_relation.m_source.m_key = world.m_pLinks->Get(i);
            pRelation->m_bRequireObject = bRequire;
            seeds.Add("relation" + std::to_string(i) + (bRequire ? "_object" : "_set"),
                      Member(EntityValuesHasRelation, pRelation));
        }

    auto* pOnEntity = Make<gcEntityRelationship>(pool);
    for (int i = 0; i < 3; ++i) {
        pOnEntity->m_relation.m_source.m_key = world.m_pLinks->Get(i);
        seeds.Add("entity_accessor" + std::to_string(i), Member(EntityValuesEntityAccessor, pOnEntity));
    }
    // The relation key stays at entry 2 from the loop, here and in the fixed seed below.
    pOnEntity->m_entity = Helper(Helper::EntityParticipant1, Helper::RelationParent);
    seeds.Add("entity_accessor_parent", Member(EntityValuesEntityAccessor, pOnEntity));
    // A new Helper drops the parent relation of the seed before; the handle is set after it
    // because the assignment replaces the whole helper.
    pOnEntity->m_entity = Helper(Helper::EntityHandle);
    pOnEntity->m_entity.m_handle = cHandleT<gcEntity>(pSecond);
    seeds.Add("entity_accessor_fixed", Member(EntityValuesEntityAccessor, pOnEntity));

    auto* pOnTemplate = Make<gcEntityTemplateRelationship>(pool);
    pOnTemplate->m_handle = cHandle(world.m_pTemplate);
    for (int i = 0; i < 3; ++i) {
        pOnTemplate->m_relation.m_source.m_key = world.m_pLinks->Get(i);
        seeds.Add("template_accessor" + std::to_string(i), Member(EntityValuesTemplateAccessor, pOnTemplate));
    }
    // Only the primary changes: the fixed handle and the key of entry 2 are still written.
    pOnTemplate->m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject1;
    seeds.Add("template_accessor_slot", Member(EntityValuesTemplateAccessor, pOnTemplate));

    // The six objects from Make have no owner, so they are deleted here, while the world and the
    // pool still exist; what was given to Set is left to its holder.
    delete pOnTemplate;
    delete pOnEntity;
    delete pRelation;
    delete pCategory;
    delete pValid;
    delete pCompare;
}
