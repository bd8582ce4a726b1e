// The relationship accessors: an entity's own objects over its template's
// defaults, what Set stores and where it stores nothing, the type test, a
// template's defaults, blocks and copies.
#include "entity/gcEntityRelationship.h"

#include "net/gcNetGame.h"
#include "script/gcEvent.h"
#include "tests/fixtures/script/EntityFixture.h"

#include <gtest/gtest.h>

namespace {

using EntityHelper = gcDesiredEntityHelper;

// Fixture for relationship accessors. One template carries one relationship set, so a relation is
// addressed as [0][entry], in the template's defaults as in the entity's overrides, and both
// accessor makers select entry 1. Accessors find the initiator through the running event frame, so
// a test opens a gcScope over m_params and m_data before it expects Get or Set to reach an object.
class EntityRelationshipTest : public EntityFixture {
protected:
    // The base fixture comes first because the enumeration, template and entity are made with its
    // helpers. The set is on the template before m_pSelf is created from it; the tests then index
    // m_pSelf's overrides at [0][1] without sizing them.
    void SetUp() override
    {
        EntityFixture::SetUp();
        m_pRelations = Named(40, {"Target", "Leader"});
        m_pTemplate = Template(1);
        AddRelationshipSet(*m_pTemplate, *m_pRelations);
        m_pSelf = Entity(1, m_pTemplate);
        m_params.m_pInitiator = m_pSelf;
    }
    // The net state is static and outlives the test, so it is put back here; otherwise a test that
    // goes online would leave later ones with entities that are not locally controlled.
    void TearDown() override
    {
        gcNetGame::s_nFlags = m_nSavedNetFlags;
        gcNetGame::s_nServerClientId = m_nSavedClientId;
        EntityFixture::TearDown();
    }

    // The initiator's Leader slot.
    Owned<gcEntityRelationship> OnEntity()
    {
        // The entity selector is left as New sets it, which is the initiator; only the relation
        // key is filled in.
        Owned<gcEntityRelationship> p(static_cast<gcEntityRelationship*>(gcEntityRelationship::New(&m_pool, nullptr)));
        p->m_relation.m_source.m_key = m_pRelations->Get(1);
        return p;
    }
    // The fixed template's Leader slot.
    Owned<gcEntityTemplateRelationship> OnTemplate(gcEntityTemplate const* pTemplate)
    {
        Owned<gcEntityTemplateRelationship> p(
            static_cast<gcEntityTemplateRelationship*>(gcEntityTemplateRelationship::New(&m_pool, nullptr)));
        // A null template is allowed and gives an accessor whose selector names nothing, useful as
        // the target of a read or a copy.
        p->m_handle = cHandle(pTemplate);
        p->m_relation.m_source.m_key = m_pRelations->Get(1);
        return p;
    }

    gcEnumeration* m_pRelations = nullptr;
    gcEntityTemplate* m_pTemplate = nullptr;
    gcEntity* m_pSelf = nullptr;
    gcEventParams m_params;
    gcEventStackData m_data;

private:
    // Taken when the fixture is constructed, which is before SetUp and the test body can change
    // the statics.
    uint32_t m_nSavedNetFlags = gcNetGame::s_nFlags;
    int32_t m_nSavedClientId = gcNetGame::s_nServerClientId;
};

} // namespace

TEST_F(EntityRelationshipTest, RegistersBothAccessorsUnderTheBase)
{
    EXPECT_EQ(gcEntityRelationship::Type()->GetTypeId(), 306u);
    EXPECT_EQ(gcEntityTemplateRelationship::Type()->GetTypeId(), 518u);
    EXPECT_EQ(gcEntityRelationship::Type()->GetParentType(), gcObjectRelationship::Type());
    EXPECT_EQ(gcEntityTemplateRelationship::Type()->GetParentType(), gcObjectRelationship::Type());
    Owned<gcEntityRelationship> pEntity = OnEntity();
    EXPECT_EQ(pEntity->m_entity.m_nPrimary, EntityHelper::EntityInitiator);
    Owned<gcEntityTemplateRelationship> pTemplate = OnTemplate(nullptr);
    EXPECT_EQ(pTemplate->m_nPrimary, gcDesiredObjectHelper::PrimaryHandle);
}

// Follows one slot through its states: default only, own object set, cleared, and own object
// deleted. Get is repeated after each step because the fallback is decided on reading, not on
// storing.
TEST_F(EntityRelationshipTest, AnEntitysOwnObjectGoesBeforeTheDefaultUntilCleared)
{
    gcEntity* pDefault = Entity(2);
    gcEntity* pOwn = Entity(3);
    // Entry 1 of set 0 is the slot that the Leader key resolves to.
    m_pTemplate->m_relationshipDefaults[0][1] = cHandle(pDefault);
    Owned<gcEntityRelationship> pAccessor = OnEntity();
    EXPECT_EQ(pAccessor->Get(true, gcEntity::Type()), nullptr) << "outside a running frame";
    // From here to the end of the test the frame is running, so the same accessor that just gave
    // null now finds the initiator.
    gcEvent::gcScope scope(nullptr, &m_params, &m_data);

    EXPECT_EQ(pAccessor->Get(true, gcEntity::Type()), pDefault);
    pAccessor->Set(pOwn);
    EXPECT_EQ(m_pSelf->m_relationshipOverrides[0][1].Get(), pOwn);
    EXPECT_EQ(pAccessor->Get(true, gcEntity::Type()), pOwn);
    pAccessor->Set(nullptr);
    // Clearing leaves a zero handle in the slot, not a copy of the default, so a later change of
    // the template's default would still show through.
    EXPECT_EQ(m_pSelf->m_relationshipOverrides[0][1].m_nHandle, 0u);
    EXPECT_EQ(pAccessor->Get(true, gcEntity::Type()), pDefault);
    // An own object that is gone falls back to the default.
    gcEntity* pGone = Entity(4);
    pAccessor->Set(pGone);
    // The slot is not cleared first: it still holds a handle to the deleted entity, and Get has to
    // treat a handle that no longer resolves like an empty one.
    delete pGone;
    EXPECT_EQ(pAccessor->Get(true, gcEntity::Type()), pDefault);

    // The wanted class or one it derives from; never without one.
    EXPECT_EQ(pAccessor->Get(true, cObject::Type()), pDefault);
    // The default is still stored, but an entity is no gcEnumeration, so the type test turns the
    // result into null.
    EXPECT_EQ(pAccessor->Get(true, gcEnumeration::Type()), nullptr);
    EXPECT_EQ(pAccessor->Get(true, nullptr), nullptr);
}

// Each case breaks one condition for storing and then checks that the slots are still zero. What
// was broken is restored before the next case, so that only one cause is at work at a time.
TEST_F(EntityRelationshipTest, SetStoresNothingWhereThereIsNoSlotOrNoLocalControl)
{
    gcEntity* pOther = Entity(2);
    gcEvent::gcScope scope(nullptr, &m_params, &m_data);
    Owned<gcEntityRelationship> pAccessor = OnEntity();

    // A key of a set the template lacks, an entry the set lacks, overrides
    // shorter than the set, no entity.
    gcEnumeration* pUnlisted = Named(41, {"Else"});
    pAccessor->m_relation.m_source.m_key = pUnlisted->Get(0);
    pAccessor->Set(pOther);
    pAccessor->m_relation.m_source.m_key = m_pRelations->Get(1);
    // Only the entry part of the key changes: it still names the template's set, so the lookup
    // gets past the set and fails on the entry.
    pAccessor->m_relation.m_source.m_key.m_subHandle.m_nSubHandle ^= 0x20000u;
    pAccessor->Set(pOther);
    EXPECT_EQ(m_pSelf->m_relationshipOverrides[0][0].m_nHandle, 0u);
    EXPECT_EQ(m_pSelf->m_relationshipOverrides[0][1].m_nHandle, 0u);
    pAccessor->m_relation.m_source.m_key = m_pRelations->Get(1);
    // With one element left, entry 1 lies past the end. Set must neither grow the array nor write
    // to entry 0 instead.
    ASSERT_TRUE(m_pSelf->m_relationshipOverrides[0].SetSize(1, cHandle()));
    pAccessor->Set(pOther);
    EXPECT_EQ(m_pSelf->m_relationshipOverrides[0].GetSize(), 1);
    EXPECT_EQ(m_pSelf->m_relationshipOverrides[0][0].m_nHandle, 0u);
    // Brings the overrides back to the set's size; without it the ownership checks below would
    // pass or fail for the wrong reason.
    SizeOverrides(*m_pSelf);

    // An entity another machine controls keeps its relation.
    gcNetGame::s_nFlags |= gcNetGame::s_nRunning;
    // While the game is running, the local id is 1 and the entity's is 2, so m_pSelf counts as
    // controlled elsewhere.
    gcNetGame::s_nServerClientId = 1;
    m_pSelf->m_nNetClientId = 2;
    pAccessor->Set(pOther);
    EXPECT_EQ(m_pSelf->m_relationshipOverrides[0][1].m_nHandle, 0u);
    // Same accessor, key and object as before, now with matching ids: the store succeeds, which
    // shows that ownership alone blocked the previous one.
    m_pSelf->m_nNetClientId = 1;
    pAccessor->Set(pOther);
    EXPECT_EQ(m_pSelf->m_relationshipOverrides[0][1].Get(), pOther);
}

TEST_F(EntityRelationshipTest, ATemplateAccessorReadsDefaultsAndNeverChangesThem)
{
    gcEntity* pDefault = Entity(2);
    m_pTemplate->m_relationshipDefaults[0][1] = cHandle(pDefault);
    Owned<gcEntityTemplateRelationship> pAccessor = OnTemplate(m_pTemplate);
    EXPECT_EQ(pAccessor->Get(true, gcEntity::Type()), nullptr) << "outside a running frame";
    gcEvent::gcScope scope(nullptr, &m_params, &m_data);
    EXPECT_EQ(pAccessor->Get(true, gcEntity::Type()), pDefault);
    EXPECT_EQ(pAccessor->Get(true, gcEntityTemplate::Type()), nullptr);
    // Neither an object nor null may get through: the defaults belong to the template, so a write
    // would change them for every entity that falls back on them.
    pAccessor->Set(Entity(3));
    pAccessor->Set(nullptr);
    EXPECT_EQ(m_pTemplate->m_relationshipDefaults[0][1].Get(), pDefault);

    // An entry past the stored defaults, and a selector naming no template.
    ASSERT_TRUE(m_pTemplate->m_relationshipDefaults[0].SetSize(1, cHandle()));
    EXPECT_EQ(pAccessor->Get(true, gcEntity::Type()), nullptr);
    // Growing back to two entries fills the new one with pDefault, and the read works again. This
    // makes sure the null expected next comes from the selector.
    ASSERT_TRUE(m_pTemplate->m_relationshipDefaults[0].SetSize(2, cHandle(pDefault)));
    EXPECT_EQ(pAccessor->Get(true, gcEntity::Type()), pDefault);
    // The initiator is m_pSelf, an entity and not a template, so there are no defaults to read
    // from.
    pAccessor->m_nPrimary = gcDesiredObjectHelper::PrimaryInitiator;
    EXPECT_EQ(pAccessor->Get(true, gcEntity::Type()), nullptr);
}

TEST_F(EntityRelationshipTest, BlocksReadBackAndRefuseOtherVersions)
{
    gcEntity* pFixed = Entity(2);
    Owned<gcEntityRelationship> pEntity = OnEntity();
    // Both values differ from a new accessor's primary selector or exercise the hop, so the checks
    // after the round trip depend on what was read.
    pEntity->m_entity = EntityHelper(EntityHelper::EntityHandle, EntityHelper::RelationParent);
    pEntity->m_entity.m_handle = cHandleT<gcEntity>(pFixed);
    Owned<gcEntityRelationship> pEntityBack(
        static_cast<gcEntityRelationship*>(gcEntityRelationship::New(&m_pool, nullptr)));
    ASSERT_TRUE(RoundTrip(*pEntity, *pEntityBack));
    EXPECT_EQ(pEntityBack->m_entity.m_nPrimary, EntityHelper::EntityHandle);
    EXPECT_EQ(pEntityBack->m_entity.m_nFirstHop, EntityHelper::RelationParent);
    EXPECT_EQ(pEntityBack->m_entity.m_handle.Get(), pFixed);
    EXPECT_EQ(pEntityBack->m_relation.m_source.m_key, m_pRelations->Get(1));

    Owned<gcEntityTemplateRelationship> pTemplate = OnTemplate(m_pTemplate);
    pTemplate->m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject3;
    Owned<gcEntityTemplateRelationship> pTemplateBack = OnTemplate(nullptr);
    // OnTemplate already sets the Leader key. It is emptied so that finding it afterwards proves
    // it came from the stream.
    pTemplateBack->m_relation.m_source.m_key = {};
    ASSERT_TRUE(RoundTrip(*pTemplate, *pTemplateBack));
    EXPECT_EQ(pTemplateBack->m_nPrimary, gcDesiredObjectHelper::PrimaryTempObject3);
    EXPECT_EQ(pTemplateBack->m_handle.Get(), m_pTemplate);
    EXPECT_EQ(pTemplateBack->m_relation.m_source.m_key, m_pRelations->Get(1));

    // The outer version (byte 19) and the accessor block's (byte 31) are
    // tested; the inner selector block's is not.
    FileBytes const bytes = Write([&](cFile& file) { pEntity->Write(file); });
    // Each pass damages a fresh copy of the good bytes, so each version is refused on its own and
    // not because of the other.
    for (size_t at : {19u, 31u}) {
        FileBytes wrong = bytes;
        wrong[at] ^= 4;
        EXPECT_FALSE(Read(wrong, *pEntityBack)) << at;
    }
}

TEST_F(EntityRelationshipTest, CopiesTakeTheRelationAndTheSelector)
{
    Owned<gcEntityRelationship> pEntity = OnEntity();
    // Not the initiator that New sets, so the copy can only have it from the source.
    pEntity->m_entity.m_nPrimary = EntityHelper::EntityPlayer3;
    Owned<gcEntityRelationship> pCopy(static_cast<gcEntityRelationship*>(gcEntityRelationship::New(&m_pool, nullptr)));
    pCopy->AssignCopy(pEntity.get());
    EXPECT_EQ(pCopy->m_entity.m_nPrimary, EntityHelper::EntityPlayer3);
    EXPECT_EQ(pCopy->m_relation.m_source.m_key, m_pRelations->Get(1));
    // An accessor of the other kind changes nothing.
    Owned<gcEntityTemplateRelationship> pTemplate = OnTemplate(m_pTemplate);
    // The source key is emptied so that a wrongly accepted copy would show: pCopy would lose its
    // Leader key.
    pTemplate->m_relation.m_source.m_key = {};
    pCopy->AssignCopy(pTemplate.get());
    EXPECT_EQ(pCopy->m_relation.m_source.m_key, m_pRelations->Get(1));
    Owned<gcEntityTemplateRelationship> pTemplateCopy = OnTemplate(nullptr);
    // The source is a temporary that is gone after this statement, so the handle checked next has
    // to be held by the copy itself.
    pTemplateCopy->AssignCopy(OnTemplate(m_pTemplate).get());
    EXPECT_EQ(pTemplateCopy->m_handle.Get(), m_pTemplate);
}
