// Object values: comparing references (empty ones included), validity of
// live and stale references, the category test that leaves its key alone
// without a reference, the relation test with and without a live object,
// texts, blocks and copies.
#include "script/values/gcValObjectCompare.h"

#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEntityTemplate.h"
#include "script/gcEvent.h"
#include "tests/fixtures/script/EntityFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using EntityHelper = gcDesiredEntityHelper;

// One entity, Self, made from the template Grunt, is the initiator. Grunt lists Enemy as its one
// category and has one relationship set with the slots Target (0) and Leader (1). The tests that
// evaluate open a gcScope on m_params and m_data first, since Evaluate itself is given no event.
class ObjectValueTest : public EntityFixture {
protected:
    void SetUp() override
    {
        EntityFixture::SetUp();
        m_pCategories = Named(41, {"Enemy", "Friend"});
        m_pRelations = Named(42, {"Target", "Leader"});
        m_pTemplate = Called(Template(1), "Grunt");
        AddRelationshipSet(*m_pTemplate, *m_pRelations);
        // The second argument fills the new element, so Enemy is listed and Friend is not; the
        // category test depends on that difference.
        ASSERT_TRUE(m_pTemplate->m_categories.SetSize(1, m_pCategories->Get(0)));
        m_pSelf = Called(Entity(1, m_pTemplate), "Self");
        // An entity reference left at its defaults names the initiator, so it resolves to Self.
        m_params.m_pInitiator = m_pSelf;
    }

    template <class T>
    Owned<T> Make()
    {
        return Owned<T>(static_cast<T*>(T::New(&m_pool, nullptr)));
    }
    // An entity reference owned by pOwner: the initiator, or the fixed
    // entity pFixed when given.
    gcDesiredEntity* EntityReference(cBase* pOwner, gcEntity const* pFixed = nullptr)
    {
        // The bare pointer belongs to whoever takes it next: the callers pass it at once to the
        // Set of a member of pOwner.
        auto* p = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&m_pool, pOwner));
        if (pFixed) {
            p->m_entity.m_nPrimary = EntityHelper::EntityHandle;
            // A handle, not a pointer, so the reference can tell later that the entity is gone.
            p->m_entity.m_handle = cHandleT<gcEntity>(pFixed);
        }
        return p;
    }
    // A reference to the fixed template pTemplate owned by pOwner.
    gcDesiredEntityTemplate* TemplateReference(cBase* pOwner, gcEntityTemplate const* pTemplate)
    {
        auto* p = static_cast<gcDesiredEntityTemplate*>(gcDesiredEntityTemplate::New(&m_pool, pOwner));
        p->m_handle = cHandle(pTemplate);
        return p;
    }
    static std::string Text(gcExpression const& value) { return ExpressionText(value); }

    gcEnumeration* m_pCategories = nullptr;
    gcEnumeration* m_pRelations = nullptr;
    gcEntityTemplate* m_pTemplate = nullptr;
    gcEntity* m_pSelf = nullptr;
    gcEventParams m_params;
    gcEventStackData m_data;
};

} // namespace

TEST_F(ObjectValueTest, RegistersTheFourValues)
{
    struct Case {
        cType const* pType;
        unsigned int nId;
    };
    for (Case const& c : {Case{gcValObjectCompare::Type(), 321}, Case{gcValObjectIsValid::Type(), 444},
                          Case{gcValObjectHasCategory::Type(), 307}, Case{gcValObjectHasRelation::Type(), 320}}) {
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetParentType(), gcValue::Type()) << c.nId;
        EXPECT_NE(c.pType->GetNewFunc(), nullptr) << c.nId;
    }
}

TEST_F(ObjectValueTest, CompareTellsWhetherBothSidesNameTheSameObject)
{
    gcEvent::gcScope scope(nullptr, &m_params, &m_data);
    Owned<gcValObjectCompare> p = Make<gcValObjectCompare>();
    EXPECT_EQ(p->Evaluate(), 1.0f) << "two empty references";
    p->m_pLeft.Set(EntityReference(p.get()));
    EXPECT_EQ(p->Evaluate(), 0.0f) << "an empty side against one that resolves";
    p->m_pRight.Set(EntityReference(p.get(), m_pSelf));
    EXPECT_EQ(p->Evaluate(), 1.0f) << "the initiator and the fixed handle name the same entity";
    p->m_pRight.Set(EntityReference(p.get(), Entity(2)));
    EXPECT_EQ(p->Evaluate(), 0.0f);
}

TEST_F(ObjectValueTest, IsValidNeedsAReferenceThatResolves)
{
    gcEvent::gcScope scope(nullptr, &m_params, &m_data);
    Owned<gcValObjectIsValid> p = Make<gcValObjectIsValid>();
    EXPECT_EQ(p->Evaluate(), 0.0f) << "no reference";
    gcEntity* pGone = Entity(2);
    p->m_pObject.Set(EntityReference(p.get(), pGone));
    EXPECT_EQ(p->Evaluate(), 1.0f);
    // The reference object stays in p; only the entity its handle names is gone. Having a
    // reference is therefore not enough: it is resolved anew at each Evaluate.
    delete pGone;
    EXPECT_EQ(p->Evaluate(), 0.0f) << "a stale handle";
    p->m_pObject.Set(EntityReference(p.get()));
    EXPECT_EQ(p->Evaluate(), 1.0f);
}

TEST_F(ObjectValueTest, HasCategoryAsksTheObjectAndLeavesTheKeyAloneWithoutOne)
{
    gcEvent::gcScope scope(nullptr, &m_params, &m_data);
    Owned<gcValObjectHasCategory> p = Make<gcValObjectHasCategory>();
    p->m_category.m_source.m_key = m_pCategories->Get(0);
    // The offset is a literal that counts its evaluations, so the test can see whether the key was
    // computed at all.
    auto* pOffset = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &p->m_category));
    p->m_category.m_offset.Set(pOffset);
    EXPECT_EQ(p->Evaluate(), 0.0f);
    EXPECT_EQ(pOffset->m_nEvaluations, 0) << "the key is not computed without a reference";

    p->m_pObject.Set(EntityReference(p.get()));
    EXPECT_EQ(p->Evaluate(), 1.0f) << "Enemy";
    EXPECT_EQ(pOffset->m_nEvaluations, 1);
    // Enemy is entry 0; 0 + 1 gives Friend, which Grunt doesn't list.
    pOffset->m_fValue = 1.0f;
    EXPECT_EQ(p->Evaluate(), 0.0f) << "the offset moves the key to Friend";
    // A template reference answers for the template itself.
    pOffset->m_fValue = 0.0f;
    p->m_pObject.Set(TemplateReference(p.get(), m_pTemplate));
    EXPECT_EQ(p->Evaluate(), 1.0f);
}

TEST_F(ObjectValueTest, HasRelationTellsASetFromALiveObjectInTheSlot)
{
    gcEvent::gcScope scope(nullptr, &m_params, &m_data);
    Owned<gcValObjectHasRelation> p = Make<gcValObjectHasRelation>();
    // Leader is entry 1 of the enumeration, so its default is the slot [0][1] changed below: set
    // 0, entry 1.
    p->m_relation.m_source.m_key = m_pRelations->Get(1);
    EXPECT_EQ(p->Evaluate(), 0.0f) << "no reference";
    // An enumeration for which the template has no relationship set, so no slot can belong to its
    // key.
    gcEnumeration* pUnlisted = Named(43, {"Other"});

    struct Case {
        bool bTemplate;
        bool bRequireObject;
        bool bUnlisted;
        float fBefore; // no live default
        float fAfter;  // a live default in the slot
    };
    // Without bRequireObject a set for the relation is enough and the slot may be empty: 1 before
    // and after. With it the slot must hold a live object: 0, then 1. An unlisted relation gives 0
    // both times. Template and entity references answer alike.
    Case const cases[] = {
        {true, false, false, 1.0f, 1.0f}, {true, true, false, 0.0f, 1.0f}, {false, false, false, 1.0f, 1.0f},
        {false, true, false, 0.0f, 1.0f}, {true, false, true, 0.0f, 0.0f}, {false, true, true, 0.0f, 0.0f},
    };
    gcEntity* pLeader = Entity(2);
    for (Case const& c : cases) {
        // The case before left a live default in the slot; without this the first check would see
        // it.
        m_pTemplate->m_relationshipDefaults[0][1] = cHandle();
        p->m_bRequireObject = c.bRequireObject;
        p->m_relation.m_source.m_key = c.bUnlisted ? pUnlisted->Get(0) : m_pRelations->Get(1);
        if (c.bTemplate)
            p->m_pObject.Set(TemplateReference(p.get(), m_pTemplate));
        else
            p->m_pObject.Set(EntityReference(p.get()));
        EXPECT_EQ(p->Evaluate(), c.fBefore) << c.bTemplate << c.bRequireObject << c.bUnlisted;
        // Self was made from the template long before, yet its answer follows this change, so the
        // default is looked up when the value is evaluated.
        m_pTemplate->m_relationshipDefaults[0][1] = cHandle(pLeader);
        EXPECT_EQ(p->Evaluate(), c.fAfter) << c.bTemplate << c.bRequireObject << c.bUnlisted;
    }
}

TEST_F(ObjectValueTest, TextsNameTheReferencesAndTheKeys)
{
    Owned<gcValObjectIsValid> pValid = Make<gcValObjectIsValid>();
    EXPECT_EQ(Text(*pValid), "<none>.IsValid( )");
    pValid->m_pObject.Set(EntityReference(pValid.get()));
    // The type records name no class, so the class parts are empty.
    EXPECT_EQ(Text(*pValid), "<Initiator>.IsValid( [] )");

    Owned<gcValObjectCompare> pCompare = Make<gcValObjectCompare>();
    EXPECT_EQ(Text(*pCompare), "( <none> == <none> )");
    pCompare->m_pRight.Set(EntityReference(pCompare.get(), m_pSelf));
    EXPECT_EQ(Text(*pCompare), "( <none> == ( Self ) )");

    Owned<gcValObjectHasCategory> pCategory = Make<gcValObjectHasCategory>();
    pCategory->m_category.m_source.m_key = m_pCategories->Get(1);
    std::string const categories = Text(*pCategory);
    // rfind with position 0 can match only at the start, so this tests how the text begins. The
    // beginning and the key's name at the end are checked; what stands between them is left open.
    EXPECT_EQ(categories.rfind("<none>.HasSearchCategory( ", 0), 0u) << categories;
    EXPECT_NE(categories.find("Friend )"), std::string::npos) << categories;

    Owned<gcValObjectHasRelation> pRelation = Make<gcValObjectHasRelation>();
    pRelation->m_pObject.Set(EntityReference(pRelation.get()));
    pRelation->m_relation.m_source.m_key = m_pRelations->Get(0);
    std::string const set = Text(*pRelation);
    EXPECT_EQ(set.rfind("<Initiator>.HasRelationSet( ", 0), 0u) << set;
    EXPECT_NE(set.find("Target )"), std::string::npos) << set;
    pRelation->m_bRequireObject = true;
    EXPECT_EQ(Text(*pRelation).rfind("<Initiator>.HasValidObjectInRelation( ", 0), 0u);
}

TEST_F(ObjectValueTest, BlocksReadBackAndRefuseOtherVersions)
{
    Owned<gcValObjectHasRelation> p = Make<gcValObjectHasRelation>();
    p->m_pObject.Set(EntityReference(p.get(), m_pSelf));
    p->m_relation.m_source.m_key = m_pRelations->Get(1);
    p->m_bRequireObject = true;
    Owned<gcValObjectHasRelation> pBack = Make<gcValObjectHasRelation>();
    ASSERT_TRUE(RoundTrip(*p, *pBack));
    ASSERT_NE(pBack->m_pObject.Get(), nullptr);
    // The handle read back finds the same entity, which is still alive; the block holds a handle,
    // not a copy of the entity.
    EXPECT_EQ(static_cast<gcDesiredEntity*>(pBack->m_pObject.Get())->m_entity.m_handle.Get(), m_pSelf);
    EXPECT_EQ(pBack->m_relation.m_source.m_key, m_pRelations->Get(1));
    EXPECT_TRUE(pBack->m_bRequireObject);

    Owned<gcValObjectHasCategory> pCategory = Make<gcValObjectHasCategory>();
    pCategory->m_category.m_source.m_key = m_pCategories->Get(1);
    Owned<gcValObjectHasCategory> pCategoryBack = Make<gcValObjectHasCategory>();
    // The target starts with a reference, so a read that skips a stored none would leave it there
    // and fail the check.
    pCategoryBack->m_pObject.Set(EntityReference(pCategoryBack.get()));
    ASSERT_TRUE(RoundTrip(*pCategory, *pCategoryBack));
    EXPECT_EQ(pCategoryBack->m_pObject.Get(), nullptr) << "a member stored as none";
    EXPECT_EQ(pCategoryBack->m_category.m_source.m_key, m_pCategories->Get(1));

    Owned<gcValObjectCompare> pCompare = Make<gcValObjectCompare>();
    pCompare->m_pRight.Set(TemplateReference(pCompare.get(), m_pTemplate));
    Owned<gcValObjectCompare> pCompareBack = Make<gcValObjectCompare>();
    ASSERT_TRUE(RoundTrip(*pCompare, *pCompareBack));
    EXPECT_EQ(pCompareBack->m_pLeft.Get(), nullptr);
    ASSERT_NE(pCompareBack->m_pRight.Get(), nullptr);
    EXPECT_EQ(static_cast<gcDesiredEntityTemplate*>(pCompareBack->m_pRight.Get())->m_handle.Get(), m_pTemplate);

    // The class's own version (byte 19), the value block's (31) and the
    // expression block's inside it (43) are each tested.
    Owned<gcValObjectIsValid> pValid = Make<gcValObjectIsValid>();
    pValid->m_pObject.Set(EntityReference(pValid.get()));
    for (gcValue const* pValue :
         {static_cast<gcValue const*>(p.get()), static_cast<gcValue const*>(pCompare.get()),
          static_cast<gcValue const*>(pValid.get()), static_cast<gcValue const*>(pCategory.get())}) {
        FileBytes const bytes = Write([&](cFile& file) { pValue->Write(file); });
        // The loop knows just the base class, so the target is made through the type record, which
        // gives an object of the value's own class.
        Owned<gcValue> pTarget(static_cast<gcValue*>(pValue->GetType()->GetNewFunc()(&m_pool, nullptr)));
        EXPECT_TRUE(Read(bytes, *pTarget)) << pValue->GetType()->GetTypeId();
        // The offsets depend on how the nested blocks are written; a change to a block's head or
        // to what precedes it moves them.
        for (size_t at : {19u, 31u, 43u}) {
            FileBytes wrong = bytes;
            // Flipping a bit always gives a different number, whatever the version was.
            wrong[at] ^= 8;
            EXPECT_FALSE(Read(wrong, *pTarget)) << pValue->GetType()->GetTypeId() << " at " << at;
        }
    }
}

TEST_F(ObjectValueTest, CopiesOwnTheirReferences)
{
    gcEvent::gcScope scope(nullptr, &m_params, &m_data);
    Owned<gcValObjectHasRelation> p = Make<gcValObjectHasRelation>();
    p->m_pObject.Set(EntityReference(p.get()));
    p->m_relation.m_source.m_key = m_pRelations->Get(1);
    p->m_bRequireObject = true;
    Owned<gcValObjectHasRelation> pCopy = Make<gcValObjectHasRelation>();
    pCopy->AssignCopy(p.get());
    ASSERT_NE(pCopy->m_pObject.Get(), nullptr);
    // The copy has a reference object of its own. Sharing the pointer would leave it dangling once
    // p is reset below.
    EXPECT_NE(pCopy->m_pObject.Get(), p->m_pObject.Get());
    EXPECT_EQ(pCopy->m_relation.m_source.m_key, m_pRelations->Get(1));
    EXPECT_TRUE(pCopy->m_bRequireObject);
    p.reset();
    // m_bRequireObject was copied, so the slot needs a live object for a 1; the copied reference
    // reaches it through the initiator Self and its template.
    m_pTemplate->m_relationshipDefaults[0][1] = cHandle(Entity(2));
    EXPECT_EQ(pCopy->Evaluate(), 1.0f) << "the copy outlives its source";

    Owned<gcValObjectCompare> pCompare = Make<gcValObjectCompare>();
    pCompare->m_pLeft.Set(EntityReference(pCompare.get(), m_pSelf));
    Owned<gcValObjectCompare> pCompareCopy = Make<gcValObjectCompare>();
    // The target's right side starts full while the source's is empty, so copying must clear it
    // and not only add.
    pCompareCopy->m_pRight.Set(EntityReference(pCompareCopy.get()));
    pCompareCopy->AssignCopy(pCompare.get());
    EXPECT_NE(pCompareCopy->m_pLeft.Get(), nullptr);
    EXPECT_EQ(pCompareCopy->m_pRight.Get(), nullptr) << "an empty source side empties the copy's";
    // Self on the left against nothing on the right; had the old right side survived, both would
    // name Self and give 1.
    EXPECT_EQ(pCompareCopy->Evaluate(), 0.0f);
}
