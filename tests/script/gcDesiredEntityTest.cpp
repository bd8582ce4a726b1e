// Entity references: every primary in and out of a running frame, the
// temporary-player truncation, the hops, the relationship key, the accessor
// taking over, the relationship questions, texts, blocks, copies, walks and
// selector arrays.
#include "script/gcDesiredEntity.h"

#include "entity/gcEntityRelationship.h"
#include "game/gcMap.h"
#include "script/values/gcValue.h"
#include "tests/fixtures/script/EntityFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Helper = gcDesiredEntityHelper;

class DesiredEntityTest : public EntityFixture {
protected:
    Owned<gcDesiredEntity> Reference(int8_t nPrimary, int8_t nFirst = Helper::RelationSelf,
                                     int8_t nSecond = Helper::RelationSelf)
    {
        // Made without an owner. Both hops default to Self, so a test that gives only a primary
        // checks the selection alone.
        Owned<gcDesiredEntity> p(static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&m_pool, nullptr)));
        p->m_entity.m_nPrimary = nPrimary;
        p->m_entity.m_nFirstHop = nFirst;
        p->m_entity.m_nSecondHop = nSecond;
        return p;
    }
    static std::string Text(gcDesiredObject const& reference)
    {
        char buffer[gcExpression::s_nTextCapacity] = "";
        reference.GetText(buffer);
        return buffer;
    }
    static std::string Name(gcDesiredObject const& reference)
    {
        // Must start as an empty string, because a GetText such as that of gcTestLongText appends
        // to what is already there.
        char buffer[gcExpression::s_nTextCapacity] = "";
        reference.GetName(buffer);
        return buffer;
    }
    // Tests refer to the entries by position: 0 is Target, 1 is Leader and 2 is Home. The same
    // positions index the second dimension of the overrides and defaults.
    gcEnumeration* Relations() { return Called(Named(40, {"Target", "Leader", "Home"}), "Relations"); }
    // An entity of a template with the Relations set, and the set's index.
    gcEntity* Related(uint32_t nId, gcEnumeration const& relations)
    {
        // The template is made on the first call and shared by later ones, so its defaults apply
        // to all entities made here. The set is added only then: passing another enumeration in a
        // later call would have no effect.
        if (!m_pTemplate) {
            m_pTemplate = Template(1);
            AddRelationshipSet(*m_pTemplate, relations);
        }
        return Entity(nId, m_pTemplate);
    }

    // Null until the first call of Related, so a test must make a related entity before it touches
    // the defaults or categories.
    gcEntityTemplate* m_pTemplate = nullptr;
};

// A value whose text is longer than any name.
class gcTestLongText : public gcTestLiteral {
    C_TYPE(gcTestLongText)

public:
    explicit gcTestLongText(cBase* pOwner) : gcTestLiteral(pOwner) {}
    // Appends 1000 characters, which lets the text test show that a long key is neither cut nor
    // left without its closing bracket.
    void GetText(char* pBuffer) const override { AppendText(pBuffer, std::string(1000, 'x').c_str()); }
};

void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    // pData must point to a vector of exactly this pair type. The cast cannot check it.
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

} // namespace

C_TYPE_DEFINE(gcTestLongText, gcTestLiteral, .m_nTypeId = 987);

TEST_F(DesiredEntityTest, RegistersAndStartsAsTheInitiatorItself)
{
    EXPECT_EQ(gcDesiredEntity::Type()->GetTypeId(), 301u);
    EXPECT_EQ(gcDesiredEntity::Type()->GetParentType(), gcDesiredObject::Type());
    Owned<gcDesiredEntity> pNew(static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&m_pool, nullptr)));
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->m_entity.m_nPrimary, Helper::EntityInitiator);
    EXPECT_EQ(pNew->m_entity.m_nFirstHop, Helper::RelationSelf);
    EXPECT_EQ(pNew->m_entity.m_nSecondHop, Helper::RelationSelf);
    EXPECT_EQ(pNew->m_entity.m_handle.m_nHandle, 0u);
    // A fixed kind with an empty key means that no relation is applied, so a new reference
    // resolves to the initiator itself and not to something related to it.
    EXPECT_EQ(pNew->m_relation.m_source.m_nKind, gcDesiredEnumerationEntryHelper::KIND_FIXED);
    EXPECT_EQ(pNew->m_relation.m_source.m_key, gcEnumerationKey());
    EXPECT_EQ(pNew->m_pRelationship.Get(), nullptr);
    EXPECT_EQ(pNew->GetDesiredType(), gcEntity::Type());
    EXPECT_EQ(Helper().m_nPrimary, Helper::EntityInitiator);
}

TEST_F(DesiredEntityTest, PrimariesNameTheFrameSlotsPlayersAndAFixedEntity)
{
    std::vector<gcEntity*> e;
    // The positions decide what the table below expects: e[0] is the initiator, e[1] to e[3] the
    // participants, e[4] the iterator, e[5] to e[9] the temporary objects, e[10] to e[13] players
    // 0 to 3, e[14] player 7 and e[15] the fixed entity.
    for (uint32_t i = 0; i < 16; ++i)
        e.push_back(Entity(10 + i));
    for (int i = 0; i < 4; ++i)
        BindPlayer(i, e[10 + i]);
    BindPlayer(7, e[14]);
    TestFrame frame;
    frame.m_params.m_pInitiator = e[0];
    for (int i = 0; i < 3; ++i)
        frame.m_params.m_pParticipants[i] = e[1 + i];
    frame.m_data.m_pIterator = e[4];
    for (int i = 0; i < 5; ++i)
        frame.m_data.m_pTempObjects[i] = e[5 + i];
    // Temporary values 1 to 5 name players 0 to 3 and 7.
    float const temps[5] = {0.0f, 1.0f, 2.0f, 3.0f, 7.0f};
    std::copy(std::begin(temps), std::end(temps), frame.m_data.m_fTemps);

    // The temporary primaries are not in one run: 11, 12 and 16 to 18 are objects, while 13 to 15
    // and 19 to 20 are players named by a value. Primary 20 reads the fifth value, 7.0, and so
    // gives player 7, which is e[14]. Numbers outside the known range, negative ones included,
    // give null.
    struct Case {
        int8_t nPrimary;
        gcEntity* pExpected;
    } const cases[] = {
        {0, nullptr},  {1, e[0]},     {2, e[1]},     {3, e[2]},      {4, e[3]},       {5, e[10]},  {6, e[11]},
        {7, e[12]},    {8, e[13]},    {9, e[15]},    {10, e[4]},     {11, e[5]},      {12, e[6]},  {13, e[10]},
        {14, e[11]},   {15, e[12]},   {16, e[7]},    {17, e[8]},     {18, e[9]},      {19, e[13]}, {20, e[14]},
        {21, nullptr}, {22, nullptr}, {-1, nullptr}, {127, nullptr}, {-128, nullptr},
    };
    for (Case const& c : cases) {
        Owned<gcDesiredEntity> pRef = Reference(c.nPrimary);
        // Set for every case, though only primary 9 may use it. A primary that wrongly fell back
        // to the handle would give e[15] and fail.
        pRef->m_entity.m_handle = cHandleT<gcEntity>(e[15]);
        EXPECT_EQ(pRef->Get(false), c.pExpected) << int{c.nPrimary};
        EXPECT_EQ(pRef->GetObject(true), c.pExpected) << int{c.nPrimary};
    }

    // Slots holding something that is no entity give nothing.
    gcEnumeration* pOther = Enumeration(1);
    // An enumeration is a valid object for these slots but not an entity, so the lookup has to
    // check the type before it returns the slot's content as one.
    frame.m_params.m_pInitiator = pOther;
    frame.m_data.m_pIterator = pOther;
    EXPECT_EQ(Reference(Helper::EntityInitiator)->Get(true), nullptr);
    EXPECT_EQ(Reference(Helper::EntityIterator)->Get(true), nullptr);
    // A player without an entity, or whose entity is gone, gives nothing.
    BindPlayer(1, nullptr);
    EXPECT_EQ(Reference(Helper::EntityPlayer2)->Get(true), nullptr);
    gcEntity* pGone = Entity(90);
    // Bound while the entity lives and deleted afterwards, so the player is left naming an object
    // that no longer exists.
    BindPlayer(2, pGone);
    delete pGone;
    EXPECT_EQ(Reference(Helper::EntityPlayer3)->Get(true), nullptr);
}

TEST_F(DesiredEntityTest, NothingResolvesOutsideARunningFrame)
{
    gcEntity* pEntity = Entity(1);
    BindPlayer(0, pEntity);
    Owned<gcDesiredEntity> pPlayer = Reference(Helper::EntityPlayer1);
    Owned<gcDesiredEntity> pFixed = Reference(Helper::EntityHandle);
    pFixed->m_entity.m_handle = cHandleT<gcEntity>(pEntity);
    EXPECT_EQ(pPlayer->Get(true), nullptr);
    EXPECT_EQ(pFixed->Get(true), nullptr);
    {
        // The same two references resolve only while this object lives. The closing brace ends the
        // frame before the next part installs a stack item by hand.
        TestFrame frame;
        EXPECT_EQ(pPlayer->Get(true), pEntity);
        EXPECT_EQ(pFixed->Get(true), pEntity);
    }
    // A running item without stack data resolves nothing either.
    gcEventParams params;
    gcEvent::gcStack item;
    // Only the parameters are set, the data is not. Even a fixed handle, which needs neither, must
    // give nothing in this state.
    item.m_pParams = &params;
    gcEvent::gcStack::s_pCurStackItem = &item;
    EXPECT_EQ(pFixed->Get(true), nullptr);
    // The item is a local variable, so the static pointer has to be cleared before the test
    // returns, or it would dangle for whatever runs next.
    gcEvent::gcStack::s_pCurStackItem = nullptr;
}

TEST_F(DesiredEntityTest, TemporaryPlayersTruncateTowardZeroAndStayWithinTheEightPlayers)
{
    std::vector<gcEntity*> players;
    for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i) {
        players.push_back(Entity(20 + i));
        BindPlayer(i, players.back());
    }
    // Truncation toward zero makes everything above -1 and below 0 name player 0, so -0.99 is
    // accepted while -1.0 is not. At the top 7.99 still gives player 7 and 8.0 gives none. 1e10
    // does not fit a 32-bit int, and converting it would be undefined in C++, so such values need
    // a range check on the float.
    struct Case {
        float fTemp;
        gcEntity* pExpected;
    } const cases[] = {
        {2.9f, players[2]}, {-0.5f, players[0]}, {-0.99f, players[0]}, {7.0f, players[7]}, {7.99f, players[7]},
        {-1.0f, nullptr},   {8.0f, nullptr},     {1e10f, nullptr},     {-1e10f, nullptr},
    };
    // Listed one by one because their numbers are not consecutive: adding nTemp to the first would
    // reach temporary objects from the fourth on.
    int8_t const primaries[5] = {Helper::EntityPlayerTemp1, Helper::EntityPlayerTemp2, Helper::EntityPlayerTemp3,
                                 Helper::EntityPlayerTemp4, Helper::EntityPlayerTemp5};
    for (int nTemp = 0; nTemp < 5; ++nTemp) {
        Owned<gcDesiredEntity> pRef = Reference(primaries[nTemp]);
        for (Case const& c : cases) {
            TestFrame frame;
            // The other temporary values name a player that is not expected.
            std::fill(std::begin(frame.m_data.m_fTemps), std::end(frame.m_data.m_fTemps), 5.0f);
            frame.m_data.m_fTemps[nTemp] = c.fTemp;
            EXPECT_EQ(pRef->Get(true), c.pExpected) << nTemp << " " << c.fTemp;
        }
    }
}

TEST_F(DesiredEntityTest, HopsStepToTheParentAndTheOriginator)
{
    gcEntity* pRoot = Entity(1);
    gcEntity* pParent = Entity(2);
    gcEntity* pChild = Entity(3);
    gcEntity* pSpawner = Entity(4);
    // Builds the chain child, parent, root. The child and the parent share an originator, whereas
    // the root has neither a parent nor an originator and so ends every hop in null.
    Attach(*pParent, *pRoot);
    Attach(*pChild, *pParent);
    pChild->SetOriginator(pSpawner);
    pParent->SetOriginator(pSpawner);

    // The constants are stored as int8_t so that they fit the table's fields without narrowing,
    // also next to the raw values 5 and -1.
    int8_t const self = Helper::RelationSelf, parent = Helper::RelationParent, origin = Helper::RelationOriginator;
    struct Case {
        gcEntity* pInitiator;
        int8_t nFirst, nSecond;
        gcEntity* pExpected;
        char const* pText;
    } const cases[] = {
        {pChild, self, self, pChild, "<Initiator>"},
        // The second hop counts only after a first that is not Self.
        {pChild, self, parent, pChild, "<Initiator>"},
        {pChild, parent, self, pParent, "<Initiator>.Parent"},
        {pChild, parent, parent, pRoot, "<Initiator>.Parent.Parent"},
        {pChild, origin, self, pSpawner, "<Initiator>.Originator"},
        {pChild, parent, origin, pSpawner, "<Initiator>.Parent.Originator"},
        {pRoot, parent, self, nullptr, "<Initiator>.Parent"},
        {pRoot, parent, origin, nullptr, "<Initiator>.Parent.Originator"},
        {pRoot, origin, self, nullptr, "<Initiator>.Originator"},
        // A hop outside the table changes nothing.
        {pChild, 5, parent, pParent, "<Initiator>.?.Parent"},
        {pChild, parent, -1, pParent, "<Initiator>.Parent.?"},
    };
    for (Case const& c : cases) {
        TestFrame frame;
        frame.m_params.m_pInitiator = c.pInitiator;
        // Lookup and text are checked on the same reference because they differ on purpose. From
        // the root, Parent then Originator finds null after the first hop and the second must cope
        // with that, yet the text still shows both. An unknown first hop of 5 stays on the child,
        // but it is not Self, so the second hop to the parent is still taken.
        Owned<gcDesiredEntity> pRef = Reference(Helper::EntityInitiator, c.nFirst, c.nSecond);
        EXPECT_EQ(pRef->Get(true), c.pExpected) << c.pText;
        EXPECT_EQ(Text(*pRef), c.pText);
    }

    // An originator that is gone gives nothing.
    TestFrame frame;
    frame.m_params.m_pInitiator = pChild;
    // The child keeps naming the spawner it was given, and the hop must notice that this object no
    // longer exists.
    delete pSpawner;
    EXPECT_EQ(Reference(Helper::EntityInitiator, origin)->Get(true), nullptr);
}

TEST_F(DesiredEntityTest, TheMapPrimaryNeedsAMap)
{
    TestFrame frame;
    Owned<gcDesiredEntity> pRef = Reference(Helper::EntityMap);
    // The first check means something only while no map exists, so one left behind by another test
    // stops this test here.
    ASSERT_EQ(gcMap::Get(), nullptr);
    EXPECT_EQ(pRef->Get(true), nullptr);
    // Declared before the map is made, since the map's memory comes from it. The delete at the end
    // has to run while this local pool still exists.
    cStaticMemPool pool("Map", 0x100000, 0);
    gcMap* pMap = cNewAligned<gcMap>(&pool, nullptr, gcConfig::gcMapRegionPreset{});
    ASSERT_NE(pMap, nullptr);
    // A map without a manager entity names none.
    EXPECT_EQ(pRef->Get(true), nullptr);
    EXPECT_EQ(Text(*pRef), "<Map>");
    delete pMap;
}

TEST_F(DesiredEntityTest, TheRelationshipKeyMovesOnToTheRelatedEntity)
{
    gcEnumeration* pRelations = Relations();
    gcEntity* pSelf = Related(1, *pRelations);
    gcEntity* pTarget = Entity(2);
    gcEntity* pDefault = Entity(3);
    gcEntity* pPlain = Entity(4);
    // Target is set on the entity, Leader only by default, Home holds an
    // enumeration: no entity.
    pSelf->m_relationshipOverrides[0][0] = cHandle(pTarget);
    // Entry 0 has both an override and a default, to different entities. The table expects pTarget
    // for it, so the entity's own value wins; entry 1 has only the default and gives pDefault.
    m_pTemplate->m_relationshipDefaults[0][0] = cHandle(pDefault);
    m_pTemplate->m_relationshipDefaults[0][1] = cHandle(pDefault);
    m_pTemplate->m_relationshipDefaults[0][2] = cHandle(Enumeration(7));
    gcEnumeration* pUnlisted = Named(41, {"Other"});

    TestFrame frame;
    frame.m_params.m_pInitiator = pSelf;
    frame.m_params.m_pParticipants[0] = pPlain;
    // The second case has an entry but no enumeration. It counts as no key at all and leaves the
    // selected entity, unlike a complete key that finds nothing, which gives null.
    struct Case {
        int8_t nPrimary;
        gcEnumerationKey key;
        gcEntity* pExpected;
    } const cases[] = {
        // No enumeration: the selected entity itself.
        {Helper::EntityInitiator, {}, pSelf},
        {Helper::EntityInitiator, {cHandleT<gcEnumeration>(), pRelations->Get(1).m_subHandle}, pSelf},
        {Helper::EntityInitiator, pRelations->Get(0), pTarget},
        {Helper::EntityInitiator, pRelations->Get(1), pDefault},
        {Helper::EntityInitiator, pRelations->Get(2), nullptr},
        // A set the template lacks, or an entity without the set.
        {Helper::EntityInitiator, pUnlisted->Get(0), nullptr},
        {Helper::EntityParticipant1, pRelations->Get(0), nullptr},
        {Helper::EntityNone, pRelations->Get(0), nullptr},
    };
    for (Case const& c : cases) {
        Owned<gcDesiredEntity> pRef = Reference(c.nPrimary);
        pRef->m_relation.m_source.m_key = c.key;
        EXPECT_EQ(pRef->Get(true), c.pExpected);
    }

    // An index value moves the key through its enumeration, truncated.
    Owned<gcDesiredEntity> pMoved = Reference(Helper::EntityInitiator);
    pMoved->m_relation.m_source.m_key = pRelations->Get(0);
    auto* pOffset = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &pMoved->m_relation));
    // 1.7 truncates to 1, which moves the key from entry 0 to entry 1. The result is therefore
    // pDefault and not the pTarget that entry 0 would give.
    pOffset->m_fValue = 1.7f;
    pMoved->m_relation.m_offset.Set(pOffset);
    EXPECT_EQ(pMoved->Get(true), pDefault);
    // One lookup evaluates the index value exactly once. This matters if the value has side
    // effects or is costly.
    EXPECT_EQ(pOffset->m_nEvaluations, 1);
    // Kind 0 is no key: the entity itself, the offset not evaluated.
    pMoved->m_relation.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_NONE;
    EXPECT_EQ(pMoved->Get(true), pSelf);
    EXPECT_EQ(pOffset->m_nEvaluations, 1);
}

TEST_F(DesiredEntityTest, AnAccessorTakesOverAndShowsNoText)
{
    gcEnumeration* pRelations = Relations();
    gcEntity* pOwner = Related(1, *pRelations);
    gcEntity* pTarget = Entity(2);
    gcEntity* pInitiator = Entity(3);
    // Entry 1 of pOwner is what the accessor will read. The reference itself gets a Parent hop,
    // key 0 and an initiator without a parent, so its own selector would end in null.
    pOwner->m_relationshipOverrides[0][1] = cHandle(pTarget);

    Owned<gcDesiredEntity> pRef = Reference(Helper::EntityInitiator, Helper::RelationParent);
    pRef->m_relation.m_source.m_key = pRelations->Get(0);
    auto* pAccessor = static_cast<gcEntityRelationship*>(gcEntityRelationship::New(&m_pool, pRef.get()));
    pAccessor->m_entity.m_nPrimary = Helper::EntityParticipant1;
    pAccessor->m_relation.m_source.m_key = pRelations->Get(1);
    pRef->m_pRelationship.Set(pAccessor);

    TestFrame frame;
    frame.m_params.m_pInitiator = pInitiator;
    frame.m_params.m_pParticipants[0] = pOwner;
    // Neither the selector, its hop nor the key is applied.
    EXPECT_EQ(pRef->Get(true), pTarget);
    EXPECT_EQ(Text(*pRef), "");
    // GetName puts the text between "( " and " )". With an empty text the two spaces meet.
    EXPECT_EQ(Name(*pRef), "(  )");
    // What the accessor gives that is no entity is nothing.
    pOwner->m_relationshipOverrides[0][1] = cHandle(Enumeration(5));
    EXPECT_EQ(pRef->Get(true), nullptr);
}

TEST_F(DesiredEntityTest, RelationshipQuestionsAskTheSelectedEntity)
{
    gcEnumeration* pRelations = Relations();
    gcEntity* pSelf = Related(1, *pRelations);
    gcEntity* pTarget = Entity(2);
    gcEntity* pPlain = Entity(3);
    // Only entry 2 is filled. Entries 0 and 1 have neither an override nor a default, so they
    // serve as the empty slots in the questions below.
    pSelf->m_relationshipOverrides[0][2] = cHandle(pTarget);
    TestFrame frame;
    frame.m_params.m_pInitiator = pSelf;
    frame.m_params.m_pParticipants[0] = pPlain;
    Owned<gcDesiredEntity> pRef = Reference(Helper::EntityInitiator);

    // An empty slot of a set the template has: true only when not exact.
    EXPECT_TRUE(pRef->HasRelationship(pRelations->Get(0), false));
    EXPECT_FALSE(pRef->HasRelationship(pRelations->Get(0), true));
    EXPECT_TRUE(pRef->HasRelationship(pRelations->Get(2), true));
    // A set the template lacks answers false even to the loose question, and so does an entity
    // without a template or a reference that finds no entity.
    EXPECT_FALSE(pRef->HasRelationship(Named(41, {"Other"})->Get(0), false));
    Owned<gcDesiredEntity> pPlainRef = Reference(Helper::EntityParticipant1);
    EXPECT_FALSE(pPlainRef->HasRelationship(pRelations->Get(0), false));
    EXPECT_FALSE(Reference(Helper::EntityNone)->HasRelationship(pRelations->Get(0), false));

    // The set's objects in entry order, null for the empty ones.
    cObject* objects[4] = {pPlain, pPlain, pPlain, pPlain};
    EXPECT_EQ(pRef->GetRelationships(cHandleT<gcEnumeration>(pRelations), 4, objects), 3);
    EXPECT_EQ(objects[0], nullptr);
    EXPECT_EQ(objects[1], nullptr);
    EXPECT_EQ(objects[2], pTarget);
    // The array was filled with pPlain beforehand, so this shows that the slot past the three
    // entries was not touched, whereas the first two were really set to null.
    EXPECT_EQ(objects[3], pPlain);
    // The count returned is limited by the room given: 2 slots for 3 entries give 2.
    EXPECT_EQ(pRef->GetRelationships(cHandleT<gcEnumeration>(pRelations), 2, objects), 2);
    EXPECT_EQ(pPlainRef->GetRelationships(cHandleT<gcEnumeration>(pRelations), 4, objects), 0);

    // Categories are the template's.
    gcEnumeration* pKinds = Named(42, {"Enemy", "Friend"});
    ASSERT_TRUE(m_pTemplate->m_categories.SetSize(1, pKinds->Get(1)));
    EXPECT_TRUE(pRef->HasCategory(pKinds->Get(1)));
    EXPECT_FALSE(pRef->HasCategory(pKinds->Get(0)));
    EXPECT_FALSE(pPlainRef->HasCategory(pKinds->Get(1)));
}

TEST_F(DesiredEntityTest, TextsNamePrimariesHandlesAndTheKey)
{
    gcEnumeration* pRelations = Relations();
    gcEntity* pNamed = Called(Entity(1), "Guard");
    gcEntity* pUnnamed = Entity(2);
    gcEntity* pGone = Entity(3);
    cHandleT<gcEntity> const stale(pGone);
    delete pGone;

    struct Case {
        int8_t nPrimary;
        cHandleT<gcEntity> handle;
        char const* pText;
    } const cases[] = {
        {0, {}, "<none>"},
        {1, {}, "<Initiator>"},
        {4, {}, "<Participant3>"},
        {5, {}, "<Player1>"},
        {8, {}, "<Player4>"},
        {9, cHandleT<gcEntity>(pNamed), "Guard"},
        {9, cHandleT<gcEntity>(pUnnamed), "( Unnamed )"},
        {9, {}, "<none>"},
        {9, stale, "[???]"},
        {10, {}, "<Iterator>"},
        {12, {}, "<TempObject2>"},
        {13, {}, "<Player[Temp1]>"},
        {18, {}, "<TempObject5>"},
        {20, {}, "<Player[Temp5]>"},
        {21, {}, "<Map>"},
        {22, {}, "?"},
        {-3, {}, "?"},
    };
    // No frame is running here, though nothing would resolve without one: a text describes the
    // reference and does not look up its entity, except for the name behind a fixed handle.
    for (Case const& c : cases) {
        Owned<gcDesiredEntity> pRef = Reference(c.nPrimary);
        pRef->m_entity.m_handle = c.handle;
        EXPECT_EQ(Text(*pRef), c.pText) << int{c.nPrimary};
    }
    // The fixed handle has no constant text of its own, since its text comes from the entity.
    // Asking for one gives the same "?" as an unknown primary.
    EXPECT_STREQ(Helper::GetPrimaryText(Helper::EntityHandle), "?");
    EXPECT_STREQ(Helper::GetPrimaryText(Helper::EntityPlayer2), "<Player2>");

    Owned<gcDesiredEntity> pKeyed = Reference(Helper::EntityPlayer1, Helper::RelationParent);
    EXPECT_EQ(Name(*pKeyed), "( <Player1>.Parent )");
    pKeyed->m_relation.m_source.m_key = pRelations->Get(1);
    // The key follows the hops in square brackets, as the enumeration's name, a dot and the
    // entry's name.
    EXPECT_EQ(Text(*pKeyed), "<Player1>.Parent[Relations.Leader]");
    // A key whose offset renders a long expression is bracketed whole.
    pKeyed->m_relation.m_offset.Set(static_cast<gcValue*>(gcTestLongText::New(&m_pool, &pKeyed->m_relation)));
    // The whole text has 36 characters before the long part, 1000 in it and the bracket after it,
    // 1037 in all. The buffer in Text must hold these and the terminator.
    EXPECT_EQ(Text(*pKeyed), "<Player1>.Parent[Relations.Leader + " + std::string(1000, 'x') + "]");
    // A key that is not valid has no text.
    pKeyed->m_relation.m_offset.Set(nullptr);
    // Flips one bit of the entry's part, so the key no longer names the entry it was taken from.
    // The offset was dropped first, so nothing but the key itself could still add a text.
    pKeyed->m_relation.m_source.m_key.m_subHandle.m_nSubHandle ^= 0x20000u;
    EXPECT_EQ(Text(*pKeyed), "<Player1>.Parent");
}

TEST_F(DesiredEntityTest, BlocksHoldTheBaseTheSelectorAndTheKey)
{
    Owned<gcDesiredEntity> pRef = Reference(Helper::EntityPlayer1, Helper::RelationParent, Helper::RelationOriginator);
    FileBytes const bytes = Write([&](cFile& file) { pRef->Write(file); });
    // Describes only the start of the file, up to the end of the selector block. The key and what
    // follows it are left out, which is why the written bytes must be longer than this.
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(0, 3);
    expected.BlockBegin(36, 1).U32(0xFFFFFFFFu).BlockEnd();
    // The block's version ends at byte 51. Three selector bytes fill 52 to 54 and the 32-bit
    // handle 55 to 58, unaligned, and one byte of padding brings the end to 60.
    expected.BlockBegin(60, 2).Bytes({5, 1, 2}).U32(0xFFFFFFFFu).Pad4().BlockEnd();
    ASSERT_GT(bytes.size(), expected.Size());
    FileBytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size()));
    // The outer end position is the writer's to compute.
    prefix[12] = prefix[13] = prefix[14] = prefix[15] = 0;
    EXPECT_EQ(prefix, expected.Get());

    // The selector block's version is never tested; the handle is cleared
    // before it is read.
    FileBytes other = bytes;
    other[51] = 7;
    Owned<gcDesiredEntity> pBack = Reference(Helper::EntityNone);
    // A living entity in the handle shows that the read clears it: the file holds an empty handle,
    // and the 0 checked below could not otherwise be told from a field that was skipped.
    pBack->m_entity.m_handle = cHandleT<gcEntity>(Entity(1));
    ASSERT_TRUE(Read(other, *pBack));
    EXPECT_EQ(pBack->m_entity.m_nPrimary, Helper::EntityPlayer1);
    EXPECT_EQ(pBack->m_entity.m_nFirstHop, Helper::RelationParent);
    EXPECT_EQ(pBack->m_entity.m_nSecondHop, Helper::RelationOriginator);
    EXPECT_EQ(pBack->m_entity.m_handle.m_nHandle, 0u);

    // Another outer or base version fails, at the block's end.
    for (size_t at : {19u, 31u}) {
        FileBytes wrong = bytes;
        // Raises the outer version from 3 to 4 in one run and the base version from 1 to 2 in the
        // other. Each starts from the unchanged bytes, so only one version is wrong at a time.
        wrong[at] = wrong[at] + 1;
        EXPECT_FALSE(Read(wrong, *pBack)) << at;
    }
}

TEST_F(DesiredEntityTest, AFullReferenceReadsBackAndCopiesOwnTheirParts)
{
    gcEnumeration* pRelations = Relations();
    gcEntity* pFixed = Entity(1);
    // Uses every part at once: a fixed handle, a hop, a key with an index value and an accessor.
    // The accessor would override the rest in a lookup, but storing and copying must keep all of
    // it.
    Owned<gcDesiredEntity> pRef = Reference(Helper::EntityHandle, Helper::RelationOriginator);
    pRef->m_entity.m_handle = cHandleT<gcEntity>(pFixed);
    pRef->m_relation.m_source.m_key = pRelations->Get(2);
    auto* pOffset = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &pRef->m_relation));
    pRef->m_relation.m_offset.Set(pOffset);
    auto* pAccessor = static_cast<gcEntityRelationship*>(gcEntityRelationship::New(&m_pool, pRef.get()));
    pAccessor->m_entity.m_nPrimary = Helper::EntityParticipant2;
    pRef->m_pRelationship.Set(pAccessor);

    Owned<gcDesiredEntity> pBack = Reference(Helper::EntityNone);
    ASSERT_TRUE(RoundTrip(*pRef, *pBack));
    EXPECT_EQ(pBack->m_entity.m_nPrimary, Helper::EntityHandle);
    EXPECT_EQ(pBack->m_entity.m_nFirstHop, Helper::RelationOriginator);
    EXPECT_EQ(pBack->m_entity.m_handle.Get(), pFixed);
    EXPECT_EQ(pBack->m_relation.m_source.m_key, pRelations->Get(2));
    EXPECT_NE(pBack->m_relation.m_offset.Get(), nullptr);
    // The accessor is held through a more general pointer type. The checked cast shows that
    // reading made an object of the right class, and only then can its selector be compared.
    auto const* pBackAccessor = dcast<gcEntityRelationship const*>(pBack->m_pRelationship.Get());
    ASSERT_NE(pBackAccessor, nullptr);
    EXPECT_EQ(pBackAccessor->m_entity.m_nPrimary, Helper::EntityParticipant2);

    // A copy owns copies of the accessor and the index value.
    Owned<gcDesiredEntity> pCopy = Reference(Helper::EntityNone);
    pCopy->AssignCopy(pRef.get());
    EXPECT_EQ(pCopy->m_entity.m_nPrimary, Helper::EntityHandle);
    EXPECT_EQ(pCopy->m_entity.m_handle.Get(), pFixed);
    EXPECT_EQ(pCopy->m_relation.m_source.m_key, pRelations->Get(2));
    ASSERT_NE(pCopy->m_pRelationship.Get(), nullptr);
    // A different address means that the copy made its own accessor. Sharing one would leave two
    // references owning the same object.
    EXPECT_NE(pCopy->m_pRelationship.Get(), pAccessor);
    ASSERT_NE(pCopy->m_relation.m_offset.Get(), nullptr);
    EXPECT_NE(pCopy->m_relation.m_offset.Get(), pOffset);
    // Destroys the source with its accessor and index value. The check after it reads through the
    // copy's accessor, which would be a dangling pointer if it had been shared.
    pRef.reset();
    EXPECT_EQ(dcast<gcEntityRelationship const*>(pCopy->m_pRelationship.Get())->m_entity.m_nPrimary,
              Helper::EntityParticipant2);
    // Assigning a reference to itself keeps its parts; another class
    // changes nothing.
    gcObjectRelationship* pKept = pCopy->m_pRelationship.Get();
    *pCopy = *pCopy;
    // The same address as before shows that assigning to itself did not delete and rebuild the
    // part. Deleting first would have destroyed the very object to be copied.
    EXPECT_EQ(pCopy->m_pRelationship.Get(), pKept);
    gcTestLiteral other(nullptr);
    pCopy->AssignCopy(&other);
    EXPECT_EQ(pCopy->m_entity.m_nPrimary, Helper::EntityHandle);
}

TEST_F(DesiredEntityTest, TheWalkReportsTheAccessorTheFixedEntityAndTheKey)
{
    gcEnumeration* pRelations = Relations();
    gcEntity* pFixed = Entity(1);
    Owned<gcDesiredEntity> pRef = Reference(Helper::EntityInitiator);
    // The primary is the initiator, so a lookup would ignore this handle, but the walk still has
    // to report the entity it names.
    pRef->m_entity.m_handle = cHandleT<gcEntity>(pFixed);
    pRef->m_relation.m_source.m_key = pRelations->Get(0);
    auto* pAccessor = static_cast<gcEntityRelationship*>(gcEntityRelationship::New(&m_pool, pRef.get()));
    pRef->m_pRelationship.Set(pAccessor);
    std::vector<std::pair<cBase*, cBase*>> edges;
    pRef->VisitReferences(0, nullptr, RecordEdge, &edges, 0);
    auto const has = [&](cBase* pFrom, cBase* pTo) {
        return std::find(edges.begin(), edges.end(), std::pair<cBase*, cBase*>(pFrom, pTo)) != edges.end();
    };
    EXPECT_TRUE(has(nullptr, pRef.get()));
    EXPECT_TRUE(has(pRef.get(), pAccessor));
    EXPECT_TRUE(has(pRef.get(), pFixed));
    EXPECT_TRUE(has(pRef.get(), &pRef->m_relation));
    // The walk goes down through the embedded key: the reference leads to its relation, and the
    // relation, not the reference, leads to the enumeration.
    EXPECT_TRUE(has(&pRef->m_relation, pRelations));
}

TEST_F(DesiredEntityTest, EmbeddedReferencesUseTheirOwnersBlock)
{
    gcEntity* pFixed = Entity(1);
    Owned<gcDesiredEntity> pRef = Reference(Helper::EntityHandle);
    pRef->m_entity.m_handle = cHandleT<gcEntity>(pFixed);
    // The numbers 17 and 18 surround the reference inside one block of the owner. If writing and
    // reading disagreed on the length of the reference, the second number would come back wrong.
    FileBytes const bytes = Write([&](cFile& file) {
        cWriteBlock owner(file, 6);
        owner.Write(17);
        pRef->Write(owner);
        owner.Write(18);
    });
    Owned<gcDesiredEntity> pBack = Reference(Helper::EntityNone);
    ASSERT_TRUE(Read(bytes, [&](cFile& file, cMemPool*) {
        cReadBlock owner(file, 6, true);
        int nBefore = 0;
        int nAfter = 0;
        owner.Read(nBefore);
        bool const bRead = pBack->Read(owner);
        owner.Read(nAfter);
        // All three parts count: the reference must report success, and both neighbours must have
        // their values, so neither too few nor too many bytes were taken.
        return bRead && nBefore == 17 && nAfter == 18;
    }));
    EXPECT_EQ(pBack->m_entity.m_handle.Get(), pFixed);
}

// ---------------------------------------------------------------------------
// Selector arrays

namespace {

class SelectorArrayTest : public DesiredEntityTest {
protected:
    // An owner block holding nCount, then the selectors (fewer or more than
    // nCount when the test wants it), then 77.
    FileBytes Stored(int nCount, std::vector<Helper> const& selectors)
    {
        // The count is written as given and is not derived from the list, so a test can store a
        // count that contradicts what follows. The 77 shows a reader whether it stopped at the
        // right place.
        return Write([&](cFile& file) {
            cWriteBlock owner(file, 1);
            owner.Write(nCount);
            for (Helper const& selector : selectors)
                selector.Write(owner);
            owner.Write(77);
        });
    }
    // Reads the owner block into array: whether the file is still sound,
    // and whether 77 followed the selectors.
    std::pair<bool, bool> Load(FileBytes const& bytes, cArray<Helper>& array)
    {
        bool bSound = false;
        bool bMarker = false;
        Read(bytes, [&](cFile& file, cMemPool*) {
            // Taken before the array is read, so that only failures caused by this read count
            // against it.
            uint32_t const nFailures = file.GetFailureCount();
            {
                // The inner scope closes the owner block before the callback returns.
                cReadBlock owner(file, 1, true);
                array.Read(owner);
                bSound = file.GetFailureCount() == nFailures;
                // The marker is read only after a sound read. After a failure the position means
                // nothing, and the second result simply stays false.
                if (bSound) {
                    int nMarker = 0;
                    owner.Read(nMarker);
                    bMarker = nMarker == 77;
                }
            }
            return true;
        });
        return {bSound, bMarker};
    }
    // Takes plain numbers and casts them, so tests can build selectors from raw values as well as
    // from the named ones.
    static Helper Selector(int8_t nPrimary, int8_t nFirst = 0, int8_t nSecond = 0)
    {
        return Helper(static_cast<Helper::gcPrimary>(nPrimary), static_cast<Helper::gcRelationship>(nFirst),
                      static_cast<Helper::gcRelationship>(nSecond));
    }
};

} // namespace

TEST_F(SelectorArrayTest, AStoredCountSizesTheArrayAndEachElementReadsItsOwnBlock)
{
    gcEntity* pFixed = Entity(1);
    Helper fixed = Selector(Helper::EntityHandle);
    fixed.m_handle = cHandleT<gcEntity>(pFixed);
    std::vector<Helper> const three = {Selector(5, 1, 2), fixed, Selector(21)};
    // Covers an array that is empty, too small, of the right size and too large. Each must end
    // with exactly three elements.
    for (int nBefore : {0, 2, 3, 6}) {
        // In the test's pool, whose factory the handle resolves in.
        Owned<cArray<Helper>> pArray(new (&m_pool) cArray<Helper>());
        cArray<Helper>& array = *pArray;
        // The old elements have hops and a primary that occur nowhere in the stored list, so a
        // value left over from before the read would show up in the checks.
        ASSERT_TRUE(array.SetSize(nBefore, Selector(13, 2, 2)));
        EXPECT_EQ(Load(Stored(3, three), array), std::make_pair(true, true)) << nBefore;
        ASSERT_EQ(array.GetSize(), 3) << nBefore;
        EXPECT_EQ(array[0].m_nPrimary, 5);
        EXPECT_EQ(array[0].m_nFirstHop, 1);
        EXPECT_EQ(array[0].m_nSecondHop, 2);
        EXPECT_EQ(array[1].m_handle.Get(), pFixed);
        EXPECT_EQ(array[2].m_nPrimary, 21);
        EXPECT_EQ(array[2].m_handle.m_nHandle, 0u);
    }
    // A count of 0 empties the array.
    cArray<Helper> array;
    ASSERT_TRUE(array.SetSize(2, Selector(3)));
    EXPECT_EQ(Load(Stored(0, {}), array), std::make_pair(true, true));
    EXPECT_EQ(array.GetSize(), 0);
}

TEST_F(SelectorArrayTest, ACountTheBlockCannotHoldFailsTheReadAndKeepsTheArray)
{
    struct Case {
        int nCount;
        int nStored;
    } const cases[] = {{-1, 0}, {-100, 2}, {3, 2}, {0x10000000, 1}, {0x7FFFFFFF, 0}};
    for (Case const& c : cases) {
        cArray<Helper> array;
        ASSERT_TRUE(array.SetSize(2, Selector(4, 1)));
        std::vector<Helper> const stored(static_cast<size_t>(c.nStored), Selector(7));
        EXPECT_EQ(Load(Stored(c.nCount, stored), array).first, false) << c.nCount;
        ASSERT_EQ(array.GetSize(), 2) << c.nCount;
        // Both the size and the content are checked: the elements still have primary 4 and not the
        // 7 of the selectors in the file, so a partial read has not replaced them.
        EXPECT_EQ(array[1].m_nPrimary, 4);
        EXPECT_EQ(array[1].m_nFirstHop, 1);
    }
}

TEST_F(SelectorArrayTest, CopiesKeepStorageOfTheSameCountAndReplaceItOtherwise)
{
    cArray<Helper> source;
    ASSERT_TRUE(source.SetSize(2, Selector(6, 1)));
    cArray<Helper> same;
    ASSERT_TRUE(same.SetSize(2, Selector(1)));
    // Kept to compare with the address after the assignment. With equal counts of 2 the elements
    // are overwritten in place, so pointers into the array stay valid.
    Helper const* pStorage = same.GetData();
    same = source;
    EXPECT_EQ(same.GetData(), pStorage);
    EXPECT_EQ(same[1].m_nPrimary, 6);
    cArray<Helper> other;
    ASSERT_TRUE(other.SetSize(5, Selector(1)));
    other = source;
    // Going from 5 elements to 2 must shrink the array to the source's size, not just overwrite
    // the first two and keep the rest.
    ASSERT_EQ(other.GetSize(), 2);
    EXPECT_EQ(other[0].m_nFirstHop, 1);
}
