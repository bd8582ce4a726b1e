// Entity-template references: the entity reference tried before the
// accessor, the accessor before the primary, the relationship questions on
// the template's defaults, texts, blocks and copies.
#include "script/gcDesiredEntityTemplate.h"

#include "entity/gcEntityRelationship.h"
#include "tests/fixtures/script/EntityFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Helper = gcDesiredObjectHelper;
using EntityHelper = gcDesiredEntityHelper;

class DesiredEntityTemplateTest : public EntityFixture {
protected:
    // Builds a reference with just its primary and handle set. The owner matters only to tests
    // that look at who owns the parts, so it defaults to null.
    Owned<gcDesiredEntityTemplate> Reference(int32_t nPrimary, gcEntityTemplate const* pHandle = nullptr,
                                             cBase* pOwner = nullptr)
    {
        Owned<gcDesiredEntityTemplate> p(
            static_cast<gcDesiredEntityTemplate*>(gcDesiredEntityTemplate::New(&m_pool, pOwner)));
        p->m_nPrimary = nPrimary;
        p->m_handle = cHandle(pHandle);
        return p;
    }
    // Gives the reference an entity reference of ePrimary.
    gcDesiredEntity* EntityReference(gcDesiredEntityTemplate& reference, gcDesiredEntityHelper::gcPrimary ePrimary)
    {
        // The entity reference gets the owner of the template reference, not the template
        // reference itself. The accessor made below is different: it is owned by the reference
        // that holds it.
        auto* p = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&m_pool, reference.GetOwner()));
        p->m_entity.m_nPrimary = ePrimary;
        reference.m_pEntity.Set(p);
        return p;
    }
    // Gives the reference a template accessor on the fixed template pOf
    // whose relation is key.
    gcEntityTemplateRelationship* Accessor(gcDesiredEntityTemplate& reference, gcEntityTemplate const* pOf,
                                           gcEnumerationKey const& key)
    {
        auto* p = static_cast<gcEntityTemplateRelationship*>(gcEntityTemplateRelationship::New(&m_pool, &reference));
        p->m_handle = cHandle(pOf);
        // The accessor looks this key up on pOf. An empty key is enough for tests that only need
        // an accessor to be present and never resolve it.
        p->m_relation.m_source.m_key = key;
        reference.m_pRelationship.Set(p);
        return p;
    }
    static std::string Text(gcDesiredObject const& reference)
    {
        // Starts as an empty string, so a GetText that adds nothing gives "" instead of
        // indeterminate bytes.
        char buffer[gcExpression::s_nTextCapacity] = "";
        reference.GetText(buffer);
        return buffer;
    }
};

} // namespace

TEST_F(DesiredEntityTemplateTest, ANewReferenceNamesTheFixedHandleAndNothing)
{
    EXPECT_EQ(gcDesiredEntityTemplate::Type()->GetTypeId(), 422u);
    EXPECT_EQ(gcDesiredEntityTemplate::Type()->GetParentType(), gcDesiredObject::Type());
    Owned<gcDesiredEntityTemplate> pNew(
        static_cast<gcDesiredEntityTemplate*>(gcDesiredEntityTemplate::New(&m_pool, nullptr)));
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->m_nPrimary, Helper::PrimaryHandle);
    EXPECT_EQ(pNew->m_handle.m_nHandle, 0u);
    EXPECT_EQ(pNew->m_pEntity.Get(), nullptr);
    EXPECT_EQ(pNew->m_pRelationship.Get(), nullptr);
    EXPECT_EQ(pNew->GetDesiredType(), gcEntityTemplate::Type());
    // Without a running frame Get gives null whatever the reference holds. With one, the null
    // below can only come from the empty handle.
    TestFrame frame;
    EXPECT_EQ(pNew->Get(true), nullptr);
    EXPECT_EQ(Text(*pNew), "<none>");
}

TEST_F(DesiredEntityTemplateTest, TheEntityReferenceGoesFirstThenTheAccessorThenThePrimary)
{
    gcEnumeration* pRelations = Named(40, {"Next"});
    gcEntityTemplate* pOwn = Template(1);
    gcEntityTemplate* pFixed = Template(2);
    gcEntityTemplate* pRelated = Template(3);
    gcEntityTemplate* pHolder = Template(4);
    AddRelationshipSet(*pHolder, *pRelations);
    // Set 0, entry 0 of pHolder leads to pRelated, so an accessor on pHolder with the key "Next"
    // has an answer that differs from pOwn and pFixed. Each stage of the lookup can then be told
    // apart by its result.
    pHolder->m_relationshipDefaults[0][0] = cHandle(pRelated);
    gcEntity* pEntity = Entity(1, pOwn);
    gcEntity* pBare = Entity(2);

    Owned<gcDesiredEntityTemplate> pRef = Reference(Helper::PrimaryHandle, pFixed);
    EXPECT_EQ(pRef->Get(true), nullptr) << "outside a running frame";
    TestFrame frame;
    // The initiator has the template pOwn, Participant1 is an entity without a template, and
    // Participant2 is a template itself. A frame slot counts for a template primary only if it
    // holds a template, which is why Participant2 gives pFixed and the initiator gives null.
    frame.m_params.m_pInitiator = pEntity;
    frame.m_params.m_pParticipants[0] = pBare;
    frame.m_params.m_pParticipants[1] = pFixed;
    EXPECT_EQ(pRef->Get(true), pFixed);
    EXPECT_EQ(pRef->GetObject(false), pFixed);
    EXPECT_EQ(Reference(Helper::PrimaryParticipant2)->Get(true), pFixed);
    // A slot holding an entity is no template.
    EXPECT_EQ(Reference(Helper::PrimaryInitiator)->Get(true), nullptr);

    Accessor(*pRef, pHolder, pRelations->Get(0));
    EXPECT_EQ(pRef->Get(true), pRelated);
    // The reference now has all three sources: handle pFixed, accessor to pRelated and this entity
    // reference. The initiator is pEntity, so its template pOwn wins over the other two.
    gcDesiredEntity* pEntityRef = EntityReference(*pRef, EntityHelper::EntityInitiator);
    EXPECT_EQ(pRef->Get(false), pOwn);
    // An entity reference that finds no entity, or an entity without a
    // template, names nothing, whatever the accessor and primary would.
    pEntityRef->m_entity.m_nPrimary = EntityHelper::EntityParticipant1;
    EXPECT_EQ(pRef->Get(true), nullptr);
    pEntityRef->m_entity.m_nPrimary = EntityHelper::EntityNone;
    EXPECT_EQ(pRef->Get(true), nullptr);
    // A template that is gone.
    pEntityRef->m_entity.m_nPrimary = EntityHelper::EntityInitiator;
    // Only the template is deleted. pEntity is still found as the initiator, but its template no
    // longer resolves, and the lookup does not fall back to the accessor or to pFixed.
    delete pOwn;
    EXPECT_EQ(pRef->Get(true), nullptr);
}

TEST_F(DesiredEntityTemplateTest, RelationshipQuestionsReadTheTemplatesDefaults)
{
    gcEnumeration* pRelations = Named(40, {"Next", "Other", "Gone"});
    gcEnumeration* pUnlisted = Named(41, {"Else"});
    gcEntityTemplate* pTemplate = Template(1);
    gcEntityTemplate* pRelated = Template(2);
    AddRelationshipSet(*pTemplate, *pRelations);
    pTemplate->m_relationshipDefaults[0][0] = cHandle(pRelated);
    gcEntityTemplate* pGone = Template(3);
    // Entry 2 gets a handle to a template that is then deleted, so the entry is filled but
    // resolves to nothing. Entry 1 is left unset. Both must give the same answers below.
    pTemplate->m_relationshipDefaults[0][2] = cHandle(pGone);
    delete pGone;
    Owned<gcDesiredEntityTemplate> pRef = Reference(Helper::PrimaryHandle, pTemplate);
    TestFrame frame;

    // bLoose is the answer when it is enough that the template has the key's set, bExact when the
    // entry must also lead to a living object. "Next" passes both, "Other" and "Gone" only the
    // first, and a key of an unlisted set or an empty key neither.
    struct Case {
        gcEnumerationKey key;
        bool bLoose, bExact;
    } const cases[] = {
        {pRelations->Get(0), true, true},
        {pRelations->Get(1), true, false},
        {pRelations->Get(2), true, false},
        {pUnlisted->Get(0), false, false},
        {{}, false, false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(pRef->HasRelationship(c.key, false), c.bLoose);
        EXPECT_EQ(pRef->HasRelationship(c.key, true), c.bExact);
    }
    // Defaults cut short: the key's entry lies past them.
    ASSERT_TRUE(pTemplate->m_relationshipDefaults[0].SetSize(0, cHandle()));
    // The loose question depends on the set alone, so it still holds with no defaults left. The
    // exact one has to check the index against the array size before reading: entry 0 of an array
    // of size 0 is already out of range.
    EXPECT_TRUE(pRef->HasRelationship(pRelations->Get(0), false));
    EXPECT_FALSE(pRef->HasRelationship(pRelations->Get(0), true));

    // Growing from 0 to 3 fills every entry with pRelated, including the one that held the deleted
    // template. The call below has room for 4 objects but returns 3, one for each entry of the
    // enumeration.
    ASSERT_TRUE(pTemplate->m_relationshipDefaults[0].SetSize(3, cHandle(pRelated)));
    cObject* objects[4] = {};
    EXPECT_EQ(pRef->GetRelationships(cHandleT<gcEnumeration>(pRelations), 4, objects), 3);
    EXPECT_EQ(objects[2], pRelated);
    // A reference that resolves to no template answers 0 here, and false for the category at the
    // end of the test, instead of failing.
    EXPECT_EQ(Reference(Helper::PrimaryNone)->GetRelationships(cHandleT<gcEnumeration>(pRelations), 4, objects), 0);

    ASSERT_TRUE(pTemplate->m_categories.SetSize(1, pUnlisted->Get(0)));
    EXPECT_TRUE(pRef->HasCategory(pUnlisted->Get(0)));
    EXPECT_FALSE(pRef->HasCategory(pRelations->Get(0)));
    EXPECT_FALSE(Reference(Helper::PrimaryNone)->HasCategory(pUnlisted->Get(0)));
}

TEST_F(DesiredEntityTemplateTest, TextsShowTheEntityReferenceTheHandleOrNothing)
{
    gcEntityTemplate* pNamed = Called(Template(1), "Soldier");
    gcEntityTemplate* pGone = Template(2);
    Owned<gcDesiredEntityTemplate> pStale = Reference(Helper::PrimaryHandle, pGone);
    delete pGone;

    EXPECT_EQ(Text(*Reference(Helper::PrimaryHandle, pNamed)), "Soldier");
    EXPECT_EQ(Text(*Reference(Helper::PrimaryHandle, Template(3))), "( Unnamed )");
    EXPECT_EQ(Text(*pStale), "[???]");
    EXPECT_EQ(Text(*Reference(Helper::PrimaryInitiator)), "???");

    Owned<gcDesiredEntityTemplate> pRef = Reference(Helper::PrimaryHandle, pNamed);
    // With an accessor the handle's name is no longer shown, and the text is empty. The entity
    // reference added next takes precedence over the accessor in texts as it does in lookups: its
    // own text is bracketed and followed by ".Template".
    Accessor(*pRef, pNamed, {});
    EXPECT_EQ(Text(*pRef), "");
    EntityReference(*pRef, EntityHelper::EntityPlayer1);
    EXPECT_EQ(Text(*pRef), "( <Player1> ).Template");
}

TEST_F(DesiredEntityTemplateTest, BlocksHoldTheBaseThePrimaryAndTheEntityReference)
{
    Owned<gcDesiredEntityTemplate> pRef = Reference(Helper::PrimaryParticipant1);
    BigEndianBytes expected;
    // The first number of a block is the offset at which its contents end. The base version ends
    // at byte 31, so one 32-bit value fills 32 to 35 and the block ends at 36. The primary block's
    // version ends at byte 51, and its two values bring it to 60.
    expected.FileHeader().BlockBegin(68, 2);
    expected.BlockBegin(36, 1).U32(0xFFFFFFFFu).BlockEnd();
    expected.BlockBegin(60, 3).U32(2).U32(0xFFFFFFFFu).BlockEnd();
    expected.U32(0xFFFFFFFFu).BlockEnd();
    expected.BlockBegin(84, 9).BlockEnd().FileTrailer();
    FileBytes const bytes = Write([&](cFile& file) { pRef->Write(file); });
    EXPECT_EQ(bytes, expected.Get());

    // The primary block's version is not tested.
    FileBytes other = bytes;
    other[51] = 1;
    gcEntityTemplate* pFixed = Template(1);
    // Starts with another primary and a filled handle, so the checks after the read show that both
    // were overwritten and not merely left at their defaults.
    Owned<gcDesiredEntityTemplate> pBack = Reference(Helper::PrimaryHandle, pFixed);
    ASSERT_TRUE(Read(other, *pBack));
    EXPECT_EQ(pBack->m_nPrimary, Helper::PrimaryParticipant1);
    EXPECT_EQ(pBack->m_handle.m_nHandle, 0u);
    for (size_t at : {19u, 31u}) {
        FileBytes wrong = bytes;
        // Bytes 19 and 31 are the low bytes of the outer and the base version. Flipping this bit
        // turns version 2 into 6 and version 1 into 5, and the read must refuse either.
        wrong[at] ^= 4;
        EXPECT_FALSE(Read(wrong, *pBack)) << at;
    }
}

TEST_F(DesiredEntityTemplateTest, ReadAndCopiedEntityReferencesBelongToTheReferencesOwner)
{
    gcEntityTemplate* pFixed = Template(1);
    // Declared before the references that name it as their owner, so it is destroyed after them.
    gcTestLiteral holder(nullptr);
    Owned<gcDesiredEntityTemplate> pRef = Reference(Helper::PrimaryHandle, pFixed, &holder);
    gcDesiredEntity* pEntityRef = EntityReference(*pRef, EntityHelper::EntityPlayer3);
    // A hop other than the default shows that the whole selector is stored, not only its primary.
    pEntityRef->m_entity.m_nFirstHop = EntityHelper::RelationParent;
    Accessor(*pRef, pFixed, {});

    Owned<gcDesiredEntityTemplate> pBack = Reference(Helper::PrimaryNone, nullptr, &holder);
    ASSERT_TRUE(RoundTrip(*pRef, *pBack));
    EXPECT_EQ(pBack->m_nPrimary, Helper::PrimaryHandle);
    EXPECT_EQ(pBack->m_handle.Get(), pFixed);
    ASSERT_NE(pBack->m_pEntity.Get(), nullptr);
    EXPECT_EQ(pBack->m_pEntity->GetOwner(), &holder);
    EXPECT_EQ(pBack->m_pEntity->m_entity.m_nPrimary, EntityHelper::EntityPlayer3);
    EXPECT_EQ(pBack->m_pEntity->m_entity.m_nFirstHop, EntityHelper::RelationParent);
    ASSERT_NE(pBack->m_pRelationship.Get(), nullptr);
    EXPECT_EQ(pBack->m_pRelationship->GetType(), gcEntityTemplateRelationship::Type());

    // A file without an entity reference leaves none.
    Owned<gcDesiredEntityTemplate> pPlain = Reference(Helper::PrimaryHandle, pFixed);
    // pBack still has the parts of the previous read. Reading a file without them must remove
    // them, or the old entity reference would go on overriding the handle just read.
    ASSERT_TRUE(RoundTrip(*pPlain, *pBack));
    EXPECT_EQ(pBack->m_pEntity.Get(), nullptr);
    EXPECT_EQ(pBack->m_pRelationship.Get(), nullptr);

    Owned<gcDesiredEntityTemplate> pCopy = Reference(Helper::PrimaryNone, nullptr, &holder);
    pCopy->AssignCopy(pRef.get());
    EXPECT_EQ(pCopy->m_handle.Get(), pFixed);
    ASSERT_NE(pCopy->m_pEntity.Get(), nullptr);
    EXPECT_NE(pCopy->m_pEntity.Get(), pEntityRef);
    EXPECT_EQ(pCopy->m_pEntity->GetOwner(), &holder);
    ASSERT_NE(pCopy->m_pRelationship.Get(), nullptr);
    // Destroys the source together with its entity reference and accessor. The copy stays readable
    // only because it has parts of its own.
    pRef.reset();
    EXPECT_EQ(pCopy->m_pEntity->m_entity.m_nPrimary, EntityHelper::EntityPlayer3);
    // Copying a reference without one deletes the own entity reference.
    pCopy->AssignCopy(pPlain.get());
    EXPECT_EQ(pCopy->m_pEntity.Get(), nullptr);
    EXPECT_EQ(pCopy->m_pRelationship.Get(), nullptr);
}

TEST_F(DesiredEntityTemplateTest, TheWalkReportsTheAccessorTheTemplateAndTheEntityReference)
{
    gcEntityTemplate* pFixed = Template(1);
    // The primary is the initiator, so a lookup would not use the handle. The walk must report
    // pFixed all the same, because it follows what the reference holds and not what it would
    // resolve to. No frame is needed for it.
    Owned<gcDesiredEntityTemplate> pRef = Reference(Helper::PrimaryInitiator, pFixed);
    gcEntityTemplateRelationship* pAccessor = Accessor(*pRef, nullptr, {});
    gcDesiredEntity* pEntityRef = EntityReference(*pRef, EntityHelper::EntityInitiator);
    std::vector<std::pair<cBase*, cBase*>> edges;
    // The callback is a plain function pointer, so the lambda captures nothing and gets the list
    // through the data argument. That pointer must have exactly the type the cast names.
    pRef->VisitReferences(
        0, nullptr,
        [](cBase* pFrom, cBase* pTo, void* pData) {
            static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
        },
        &edges, 0);
    auto const has = [&](cBase* pFrom, cBase* pTo) {
        return std::find(edges.begin(), edges.end(), std::pair<cBase*, cBase*>(pFrom, pTo)) != edges.end();
    };
    EXPECT_TRUE(has(pRef.get(), pAccessor));
    EXPECT_TRUE(has(pRef.get(), pFixed));
    EXPECT_TRUE(has(pRef.get(), pEntityRef));
}
