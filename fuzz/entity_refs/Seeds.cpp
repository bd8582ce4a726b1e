// Seeds of the entity-reference target, written by the classes' own
// writers: entity references of every primary (hops and a relationship key
// on some, the fixed handle naming the target's entity, one with an entity
// accessor), selector arrays of zero and three selectors, template
// references by handle, by an entity reference and by a template accessor,
// the set statement with and without its members, and walks of a version-2
// block with a body and an empty one.
#include "fuzz/entity_refs/EntityRefsWorld.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntityRelationship.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEntityTemplate.h"
#include "script/gcDoEvaluation.h"
#include "script/gcDoObjectForEachRelationship.h"
#include "script/gcDoSetObjectRelationship.h"

#include <string>

namespace {

using Helper = gcDesiredEntityHelper;

// The kind goes first as one byte, and the target takes it modulo EntityRefsNumKinds; the enum's
// values lie below that count, so each comes back unchanged. The block after it must carry
// kEntityRefsVersion, the version the target passes when it reads the member. The bytes hold the
// object as it is at the call, so a caller may change it afterwards and write it again.
FuzzBytes Member(EntityRefsKind eKind, cBase const* pObject)
{
    return FuzzPrefixed(static_cast<uint8_t>(eKind), FuzzSeeds::WriteFile([&](cFile& file) {
                            cWriteBlock block(file, kEntityRefsVersion);
                            block.WriteBase(pObject);
                        }));
}

// The numbers are cast to the helper's enumerations unchecked, so callers must pass valid ones.
// The caller owns the result until it deletes it or hands it to a member with Set.
gcDesiredEntity* EntityReference(cMemPool& pool, cBase* pOwner, int nPrimary, int nFirst = 0, int nSecond = 0)
{
    auto* p = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&pool, pOwner));
    p->m_entity = Helper(static_cast<Helper::gcPrimary>(nPrimary), static_cast<Helper::gcRelationship>(nFirst),
                         static_cast<Helper::gcRelationship>(nSecond));
    return p;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    // Declared before the world so that it is destroyed after it: the world's factory and objects
    // live in this pool.
    cDynamicMemPool pool("Fuzz entity reference seeds", 1024 * 1024, 0);
    EntityRefsWorld world(pool);

    for (int nPrimary = 0; nPrimary <= 22; ++nPrimary) {
        // The hops run through all nine pairs every nine primaries. Primary 7 gets hops 1 and 2,
        // entity 1 and, being odd, the key Get(1); primary 14 gets hops 2 and 1, entity 2 and no
        // key.
        gcDesiredEntity* pRef = EntityReference(pool, nullptr, nPrimary, nPrimary % 3, (nPrimary / 3) % 3);
        // The target builds its own EntityRefsWorld with the same fixed GUIDs, so a handle written
        // here names an entity there too.
        pRef->m_entity.m_handle = cHandleT<gcEntity>(world.m_pEntities[nPrimary % EntityRefsWorld::s_nEntities]);
        if (nPrimary % 2)
            pRef->m_relation.m_source.m_key = world.m_pLinks->Get(nPrimary % 3);
        seeds.Add("entity" + std::to_string(nPrimary), Member(EntityRefsEntity, pRef));
        delete pRef;
    }
    // Kept until the end, unlike the loop's references, because the set statement below takes its
    // relationship from this one.
    gcDesiredEntity* pAccessed = EntityReference(pool, nullptr, Helper::EntityMap);
    auto* pAccessor = static_cast<gcEntityRelationship*>(gcEntityRelationship::New(&pool, pAccessed));
    pAccessor->m_entity = Helper(Helper::EntityParticipant1, Helper::RelationParent);
    pAccessor->m_relation.m_source.m_key = world.m_pLinks->Get(0);
    pAccessed->m_pRelationship.Set(pAccessor);
    seeds.Add("entity_accessor", Member(EntityRefsEntity, pAccessed));

    // The count also indexes the world's entities, so it must not exceed s_nEntities.
    for (int nCount : {0, 3}) {
        cArray<Helper> selectors;
        FuzzCheck(selectors.SetSize(nCount, Helper(Helper::EntityHandle, Helper::RelationOriginator)),
                  "the seed's selectors cannot be made");
        for (int i = 0; i < nCount; ++i)
            selectors[i].m_handle = cHandleT<gcEntity>(world.m_pEntities[i]);
        // The array is written by its own Write, not as a polymorphic member through Member, to
        // match the Read in the target's ReadSelectors.
        seeds.Add("selectors" + std::to_string(nCount),
                  FuzzPrefixed(EntityRefsSelectors, FuzzSeeds::WriteFile([&](cFile& file) {
                                   cWriteBlock block(file, kEntityRefsVersion);
                                   selectors.Write(block);
                               })));
    }

    // One object serves three seeds and gains a member before each: the accessor seed still holds
    // the handle, and the entity seed holds both.
    auto* pTemplateRef = static_cast<gcDesiredEntityTemplate*>(gcDesiredEntityTemplate::New(&pool, nullptr));
    pTemplateRef->m_handle = cHandle(world.m_pTemplate);
    seeds.Add("template_handle", Member(EntityRefsTemplate, pTemplateRef));
    auto* pTemplateAccessor =
        static_cast<gcEntityTemplateRelationship*>(gcEntityTemplateRelationship::New(&pool, pTemplateRef));
    pTemplateAccessor->m_handle = cHandle(world.m_pTemplate);
    pTemplateAccessor->m_relation.m_source.m_key = world.m_pLinks->Get(2);
    pTemplateRef->m_pRelationship.Set(pTemplateAccessor);
    seeds.Add("template_accessor", Member(EntityRefsTemplate, pTemplateRef));
    pTemplateRef->m_pEntity.Set(EntityReference(pool, nullptr, Helper::EntityPlayer3));
    seeds.Add("template_entity", Member(EntityRefsTemplate, pTemplateRef));

    auto* pSet = static_cast<gcDoSetObjectRelationship*>(gcDoSetObjectRelationship::New(&pool, nullptr));
    // Written before any member is set; moving this below the assignments would lose the empty
    // case.
    seeds.Add("set_empty", Member(EntityRefsSetRelationship, pSet));
    pSet->m_pRelationship = pAccessed->m_pRelationship;
    pSet->m_pObject.Set(EntityReference(pool, pSet, Helper::EntityIterator));
    seeds.Add("set", Member(EntityRefsSetRelationship, pSet));

    auto* pWalk = static_cast<gcDoObjectForEachRelationship*>(gcDoObjectForEachRelationship::New(&pool, nullptr));
    seeds.Add("walk_empty", Member(EntityRefsForEach, pWalk));
    pWalk->m_pObject.Set(EntityReference(pool, pWalk, Helper::EntityInitiator));
    pWalk->m_relationshipSet.m_source.m_key = world.m_pLinks->Get(1);
    // A walk nested in the outer walk's body, with its own key and a break as its only statement.
    auto* pInner = static_cast<gcDoObjectForEachRelationship*>(gcDoObjectForEachRelationship::New(&pool, pWalk));
    pInner->m_pObject.Set(EntityReference(pool, pInner, Helper::EntityIterator));
    pInner->m_relationshipSet.m_source.m_key = world.m_pLinks->Get(0);
    pInner->GetBody().SetFirst(static_cast<gcExpression*>(gcDoBreak::New(&pool, pInner)));
    pWalk->GetBody().SetFirst(pInner);
    seeds.Add("walk", Member(EntityRefsForEach, pWalk));

    // Only the outermost objects are deleted here; the inner ones were handed to their holders.
    // This has to happen before the world and the pool go at the end of the function.
    delete pWalk;
    delete pSet;
    delete pTemplateRef;
    delete pAccessed;
}
