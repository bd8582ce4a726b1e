// The relationship-setting statement: what it stores through its accessor,
// what it does without one, texts, blocks and copies.
#include "script/gcDoSetObjectRelationship.h"

#include "entity/gcEntityRelationship.h"
#include "script/gcDesiredEntity.h"
#include "tests/fixtures/script/EntityFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using EntityHelper = gcDesiredEntityHelper;

// A reference that names whatever object the test gives it, cObject or not.
class gcTestAnyReference : public gcDesiredObject {
    // The macro ties the class to the type system; its type data is defined at global scope
    // further down, after the anonymous namespace closes.
    C_TYPE(gcTestAnyReference)

public:
    explicit gcTestAnyReference(cBase* pOwner) : gcDesiredObject(pOwner) {}
    void AssignCopy(cBase const*) override {}
    // Returns the pointer as it was set and ignores the flag, so a test can present null or an
    // object that is no cObject as the found result.
    cBase* GetObject(bool) const override { return m_pObject; }
    void GetText(char* pBuffer) const override { gcExpression::AppendText(pBuffer, "any"); }
    cType const* GetDesiredType() const override { return cBase::Type(); }

    cBase* m_pObject = nullptr;
};

} // namespace

C_TYPE_DEFINE(gcTestAnyReference, gcDesiredObject, .m_nTypeId = 988);

namespace {

class SetObjectRelationshipTest : public EntityFixture {
protected:
    void SetUp() override
    {
        EntityFixture::SetUp();
        // The order of the names fixes the indices: Target is 0 and Leader is 1, which is the
        // second index of the relationship arrays below.
        m_pRelations = Called(Named(40, {"Target", "Leader"}), "Links");
        m_pTemplate = Template(1);
        // As the only set added here, this one gets index 0, so the Leader entry of an entity made
        // from the template is [0][1].
        AddRelationshipSet(*m_pTemplate, *m_pRelations);
    }

    Owned<gcDoSetObjectRelationship> Statement()
    {
        return Owned<gcDoSetObjectRelationship>(
            static_cast<gcDoSetObjectRelationship*>(gcDoSetObjectRelationship::New(&m_pool, nullptr)));
    }
    // The initiator's Leader entry as the accessor.
    gcEntityRelationship* Accessor(gcDoSetObjectRelationship& statement)
    {
        // The accessor gets the statement as its owner and keeps its default choice of entity;
        // only the relation is filled in.
        auto* p = static_cast<gcEntityRelationship*>(gcEntityRelationship::New(&m_pool, &statement));
        p->m_relation.m_source.m_key = m_pRelations->Get(1);
        statement.m_pRelationship.Set(p);
        return p;
    }
    gcTestAnyReference* Object(gcDoSetObjectRelationship& statement, cBase* pObject)
    {
        auto* p = static_cast<gcTestAnyReference*>(gcTestAnyReference::New(&m_pool, &statement));
        p->m_pObject = pObject;
        statement.m_pObject.Set(p);
        return p;
    }
    static std::string Text(gcExpression const& expression) { return ExpressionText(expression); }

    gcEnumeration* m_pRelations = nullptr;
    gcEntityTemplate* m_pTemplate = nullptr;
};

} // namespace

TEST_F(SetObjectRelationshipTest, StoresTheObjectThroughTheAccessor)
{
    EXPECT_EQ(gcDoSetObjectRelationship::Type()->GetTypeId(), 312u);
    gcEntity* pSelf = Entity(1, m_pTemplate);
    gcEntity* pOther = Entity(2);
    gcEntity* pDefault = Entity(3);
    // The default differs from pOther, so the test can tell a stored override from a cleared one,
    // which lets the default through.
    m_pTemplate->m_relationshipDefaults[0][1] = cHandle(pDefault);
    TestFrame frame;
    frame.m_params.m_pInitiator = pSelf;
    frame.m_params.m_pParticipants[0] = pOther;

    Owned<gcDoSetObjectRelationship> pSet = Statement();
    // Without an accessor nothing is stored.
    Object(*pSet, pOther);
    // The object is in place here, so the result 0 comes from the missing accessor alone.
    EXPECT_EQ(pSet->Evaluate(), 0.0f);
    EXPECT_EQ(pSelf->m_relationshipOverrides[0][1].m_nHandle, 0u);

    Accessor(*pSet);
    auto* pEntityRef = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&m_pool, pSet.get()));
    // Participant 1 is element 0 of the frame's array, so this reference finds pOther.
    pEntityRef->m_entity.m_nPrimary = EntityHelper::EntityParticipant1;
    pSet->m_pObject.Set(pEntityRef);
    EXPECT_EQ(pSet->Evaluate(), 1.0f);
    EXPECT_EQ(pSelf->m_relationshipOverrides[0][1].Get(), pOther);
    EXPECT_EQ(pSelf->GetRelationship(0, 1), pOther);

    // A reference that finds nothing, none at all, or an object that is no
    // cObject clear the entry: the default shows again.
    struct Case {
        bool bReference;
        cBase* pObject;
    };
    gcTestLiteral notAnObject(nullptr);
    for (Case const& c : {Case{true, nullptr}, Case{false, nullptr}, Case{true, &notAnObject}}) {
        // Filled again before each case; otherwise a clear that did nothing would pass from the
        // second case on.
        pSelf->m_relationshipOverrides[0][1] = cHandle(pOther);
        if (c.bReference)
            Object(*pSet, c.pObject);
        else
            pSet->m_pObject.Set(nullptr);
        // Clearing counts as done: the result is 1 just as for a store, while a missing accessor
        // gives 0.
        EXPECT_EQ(pSet->Evaluate(), 1.0f);
        EXPECT_EQ(pSelf->m_relationshipOverrides[0][1].m_nHandle, 0u);
        EXPECT_EQ(pSelf->GetRelationship(0, 1), pDefault);
    }
}

TEST_F(SetObjectRelationshipTest, TextShowsBothSides)
{
    Owned<gcDoSetObjectRelationship> pSet = Statement();
    EXPECT_EQ(Text(*pSet), "<none> = <none>");
    Accessor(*pSet);
    // The left placeholder gives way to the accessor's own text, which is empty here, so the line
    // begins with the separator's space.
    EXPECT_EQ(Text(*pSet), " = <none>");
    auto* pEntityRef = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&m_pool, pSet.get()));
    pEntityRef->m_entity.m_nPrimary = EntityHelper::EntityPlayer2;
    pSet->m_pObject.Set(pEntityRef);
    EXPECT_EQ(Text(*pSet), " = ( <Player2> )");
    pSet->SetDisabled(true);
    // The disabled mark ends in a space and the statement text begins with one, so two spaces
    // follow the slashes.
    EXPECT_EQ(Text(*pSet), "//  = ( <Player2> )");
}

TEST_F(SetObjectRelationshipTest, BlocksAndCopiesCarryBothMembers)
{
    Owned<gcDoSetObjectRelationship> pSet = Statement();
    // Participant 3 replaces the choice that Accessor leaves, so the value read back cannot be a
    // mere default.
    Accessor(*pSet)->m_entity.m_nPrimary = EntityHelper::EntityParticipant3;
    pSet->m_pObject.Set(gcDesiredEntity::New(&m_pool, pSet.get()));
    pSet->SetDisabled(true);

    Owned<gcDoSetObjectRelationship> pBack = Statement();
    ASSERT_TRUE(RoundTrip(*pSet, *pBack));
    EXPECT_TRUE(pBack->IsDisabled());
    auto const* pAccessor = dcast<gcEntityRelationship const*>(pBack->m_pRelationship.Get());
    ASSERT_NE(pAccessor, nullptr);
    EXPECT_EQ(pAccessor->m_entity.m_nPrimary, EntityHelper::EntityParticipant3);
    EXPECT_EQ(pAccessor->m_relation.m_source.m_key, m_pRelations->Get(1));
    EXPECT_NE(dcast<gcDesiredEntity const*>(pBack->m_pObject.Get()), nullptr);

    // Empty members read back empty; another version is refused.
    Owned<gcDoSetObjectRelationship> pEmpty = Statement();
    // pBack still holds both members from the first read, so this also shows that reading an empty
    // member removes the old one.
    ASSERT_TRUE(RoundTrip(*pEmpty, *pBack));
    EXPECT_EQ(pBack->m_pRelationship.Get(), nullptr);
    EXPECT_EQ(pBack->m_pObject.Get(), nullptr);
    FileBytes wrong = Write([&](cFile& file) { pSet->Write(file); });
    // Byte 19 is the lowest byte of the big-endian version word at offset 16, so the block now
    // claims version 3.
    wrong[19] = 3;
    EXPECT_FALSE(Read(wrong, *pBack));

    Owned<gcDoSetObjectRelationship> pCopy = Statement();
    pCopy->AssignCopy(pSet.get());
    EXPECT_TRUE(pCopy->IsDisabled());
    ASSERT_NE(pCopy->m_pRelationship.Get(), nullptr);
    // Different pointers show that the copy made its own child; sharing one would tie two
    // statements to the same object.
    EXPECT_NE(pCopy->m_pRelationship.Get(), pSet->m_pRelationship.Get());
    ASSERT_NE(pCopy->m_pObject.Get(), nullptr);
    EXPECT_NE(pCopy->m_pObject.Get(), pSet->m_pObject.Get());
}
