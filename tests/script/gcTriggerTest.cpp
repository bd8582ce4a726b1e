// Triggers: the record and a new trigger, the block against its bytes (both
// versions, the damaged category counts), enabling and disabling (the
// kinds, the walk over the active entities, the move into the current
// map's world), copies and the reference walk.
#include "script/gcTrigger.h"

#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "tests/fixtures/script/EnumerationFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// What one trigger query of an entity was asked.
struct Query {
    gcEntity const* pEntity;
    mVec3 from;
    mVec3 to;
    unsigned int nMode;
    gcTrigger const* pOnly;

    // Positions are compared component by component and exactly. The tests can ask for that
    // because the entities return the very values they were given.
    bool operator==(Query const& other) const
    {
        return pEntity == other.pEntity && from.x == other.from.x && from.y == other.from.y && from.z == other.from.z &&
            to.x == other.to.x && to.y == other.to.y && to.z == other.to.z && nMode == other.nMode &&
            pOnly == other.pOnly;
    }
};

// An entity that stands at a fixed position and records its trigger
// queries, then calls a hook.
class TestTriggerEntity : public gcEntity {
    C_TYPE(TestTriggerEntity)

public:
    explicit TestTriggerEntity(cBase* pOwner) : gcEntity(pOwner) {}
    void AssignCopy(cBase const*) override {}
    // The fixed position is what the trigger passes on as both ends of the query, so a test knows
    // the expected points in advance.
    mVec3 UpdatePosition() override { return m_position; }
    void QueryTriggers(mVec3 const& from, mVec3 const& to, unsigned int nMode, gcTrigger const* pOnly) override
    {
        // Recorded before the hook is called, so queries that the hook sets off stand after this
        // one.
        s_queries.push_back({this, from, to, nMode, pOnly});
        if (m_hook)
            m_hook();
    }

    // Shared by all test entities, so the log shows the order in which they were asked. The
    // fixture clears it before and after each test.
    static std::vector<Query> s_queries;
    mVec3 m_position;
    std::function<void()> m_hook;
};

std::vector<Query> TestTriggerEntity::s_queries;

} // namespace

C_TYPE_DEFINE(TestTriggerEntity, gcEntity, .m_nTypeId = 998);

namespace {

using FileBytes = std::vector<uint8_t>;

template <class T>
T* Make(cMemPool& pool, cBase* pOwner)
{
    // The new object belongs to the caller or to whatever it is attached to. The pool passed in
    // must outlive it.
    return static_cast<T*>(T::New(&pool, pOwner));
}

// The bytes of an unnamed object's record at byte 20 of a file.
void ObjectBlock(BigEndianBytes& b)
{
    // The positions fit only when the record starts at byte 20. Two openings of 12 bytes lead to
    // 44; 4, 20 and 2 + 2 bytes lead to the inner end at 72; its closing, a U16 and the padding
    // lead to 80.
    b.BlockBegin(80, 2).BlockBegin(72, 1).U32(20);
    for (int i = 0; i < 20; ++i)
        b.U8(0);
    b.U16(0).U16(0).BlockEnd().U16(0).Pad4().BlockEnd();
}

// The bytes of an empty event block at byte at with the given GUID.
void EventBlock(BigEndianBytes& b, uint32_t at, cGUID const& guid)
{
    // For the first event of a trigger, at 88, the inner block ends at 116 and the outer at 128.
    // With the closing of 4 bytes the next event begins at 132.
    b.BlockBegin(at + 40, 2).BlockBegin(at + 28, 1).U32(0).BlockEnd();
    b.U32(guid.m_nFirst).U32(guid.m_nSecond).BlockEnd();
}

// What a trigger file holds in the tests' layout: a sphere of radius 2.5,
// size (1, 2, 3) at (4, 5, 6), no target, keys with no enumeration.
struct Stored {
    unsigned int nVersion = 4;
    uint8_t nActiveAtStart = 1;
    cGUID events[3];
    int32_t nKind = 4;
    // Kept apart from the number of entry words, so a test can store a count that does not match
    // the keys in the file.
    int32_t nCount = 0;
    std::vector<uint32_t> entryWords;
    // Goes into the bytes only from version 4 on.
    uint32_t nReserved = 0xFFFFFFFF;
};

FileBytes TriggerBytes(Stored const& s)
{
    // 316 is the sum of the fixed part: the trigger's fields begin at 20, the events at 88, the
    // volume at 220, and its closing ends at 304; kind, target and count take 12 more. Each key
    // adds 8. The size follows the keys really stored, not nCount.
    uint32_t const nKeysEnd = 316 + 8 * static_cast<uint32_t>(s.entryWords.size());
    // Two keys in version 4 give 316 + 16 + 4 = 336, one key in version 3 gives 324.
    uint32_t const nEnd = nKeysEnd + (s.nVersion >= 4 ? 4 : 0);
    BigEndianBytes b;
    b.FileHeader().BlockBegin(nEnd, s.nVersion);
    ObjectBlock(b);
    // One byte at 84, padded so that the first event begins at 88.
    b.U8(s.nActiveAtStart).Pad4();
    for (int i = 0; i < 3; ++i)
        EventBlock(b, 88 + 44 * static_cast<uint32_t>(i), s.events[i]);
    b.BlockBegin(300, 1).U32(0);
    // In order: the radius, the three sizes, the position, and the nine numbers of an unrotated
    // frame. These 64 bytes take the volume's block from 236 to its end at 300.
    for (float f : {2.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        F32(b, f);
    b.BlockEnd();
    // The middle word stands for the target; all bits set is how a file says there is none, while
    // the handle in memory is then 0.
    b.U32(static_cast<uint32_t>(s.nKind)).U32(0xFFFFFFFF).U32(static_cast<uint32_t>(s.nCount));
    // The first word of a key is its enumeration, here none, and the second its sub-handle.
    for (uint32_t nWord : s.entryWords)
        b.U32(0xFFFFFFFF).U32(nWord);
    if (s.nVersion >= 4)
        b.U32(s.nReserved);
    // The empty block after the trigger's is 16 bytes further: 4 for the closing of the one and 12
    // for the opening of the other.
    b.BlockEnd().BlockBegin(nEnd + 16, 9).BlockEnd().FileTrailer();
    return b.Get();
}

class TriggerTest : public EnumerationTest {
protected:
    TriggerTest() { TestTriggerEntity::s_queries.clear(); }
    ~TriggerTest() override
    {
        // The entities were put into the list by hand, so it is emptied by hand, and before
        // m_entities deletes them.
        gcEntity::s_nActiveEntities = 0;
        TestTriggerEntity::s_queries.clear();
    }

    gcTrigger* Trigger()
    {
        // The vector holds owners, so growing it moves those and not the triggers; pointers
        // returned earlier stay good.
        m_triggers.emplace_back(static_cast<gcTrigger*>(gcTrigger::New(&m_pool, nullptr)));
        return m_triggers.back().get();
    }
    // The tests' sphere: radius 2.5, size (1, 2, 3), at (4, 5, 6).
    static void Place(gcTrigger& trigger)
    {
        eVolume& volume = trigger.GetVolume();
        volume.m_nShape = eVolume::SHAPE_SPHERE;
        volume.m_fRadius = 2.5f;
        volume.m_size.Set(1.0f, 2.0f, 3.0f);
        mOCS frame = mOCS::Identity();
        frame.position.Set(4.0f, 5.0f, 6.0f);
        // Set through the volume's method and not by assigning a member. The trigger has no part
        // in this, so a test can place it before it is enabled.
        volume.SetLocalToWorld(frame);
    }
    // An active test entity appended to the active-entity list.
    TestTriggerEntity* Entity(mVec3 const& position)
    {
        m_entities.emplace_back(static_cast<TestTriggerEntity*>(TestTriggerEntity::New(&m_pool, nullptr)));
        TestTriggerEntity* pEntity = m_entities.back().get();
        // The bit is set directly, so no activation code of the entity runs and a new entity asks
        // nothing about triggers by itself.
        pEntity->m_nFlags = gcEntity::FLAG_ACTIVE;
        pEntity->m_position = position;
        gcEntity::s_pActiveEntities[gcEntity::s_nActiveEntities++] = pEntity;
        return pEntity;
    }
    static std::vector<Query>& Queries() { return TestTriggerEntity::s_queries; }
    // Whether a query of the point at the volume's centre, with type bits
    // nTypeMask from pQuerier, finds the trigger's volume in world.
    static bool Finds(eWorld const& world, gcTrigger const& trigger, uint32_t nTypeMask, cBase const* pQuerier)
    {
        eVolumeQuery query;
        mVec3 const& centre = trigger.GetVolume().GetLocalToWorld().position;
        // A step from the centre to itself crosses no surface. The flag below makes a volume that
        // already holds the point count as entered.
        query.SetStep(centre, centre);
        query.m_nTypeMask = nTypeMask;
        query.m_nFlags = eVolumeQuery::FLAG_INSIDE_AS_ENTERED;
        world.QueryVolumes(&query, pQuerier);
        // Exactly one volume may be found. A second enabled trigger at the same place that matches
        // the type bits and the querier would make this false, so tests disable one before they
        // use the next.
        return query.m_nEntered == 1 && query.m_pEntered[0] == &trigger.GetVolume();
    }

    // The current map, in a pool of its own.
    gcMap* Map()
    {
        // Creating the map is enough to make it the current one. A test that does not call this
        // has no current map and must give the volume a world itself.
        m_pMap.reset(static_cast<gcMap*>(gcMap::New(&m_mapPool, nullptr)));
        return m_pMap.get();
    }

    // Declared after the pool, so deleted before it; the triggers before
    // the worlds their volumes may be in.
    eWorld m_world;
    cDynamicMemPool m_mapPool{"TriggerTestMap", 2 * 1024 * 1024, 0};
    // Declared after its pool, so the map is deleted first.
    Owned<gcMap> m_pMap;
    std::vector<Owned<TestTriggerEntity>> m_entities;
    std::vector<Owned<gcTrigger>> m_triggers;
};

TEST_F(TriggerTest, ANewTriggerIsDisabledAndRegistered)
{
    cType const* pType = gcTrigger::Type();
    EXPECT_EQ(pType->GetTypeId(), 155u);
    EXPECT_EQ(pType->GetParentType(), cObject::Type());
    EXPECT_STREQ(pType->GetDataDir(), "Triggers");
    EXPECT_STREQ(pType->GetFileExt(), "trg");
    EXPECT_EQ(pType->GetFlags(), 0u);
    EXPECT_NE(pType->GetNewFunc(), nullptr);

    gcTrigger* pTrigger = Trigger();
    EXPECT_STREQ(pTrigger->m_onEnter.GetEventName(), "OnEnter");
    EXPECT_STREQ(pTrigger->m_onInside.GetEventName(), "OnInside");
    EXPECT_STREQ(pTrigger->m_onExit.GetEventName(), "OnExit");
    EXPECT_EQ(pTrigger->m_onExit.GetOwner(), pTrigger);
    EXPECT_EQ(pTrigger->GetVolume().GetOwner(), pTrigger);
    EXPECT_EQ(pTrigger->m_categories.GetSize(), 0);
    EXPECT_EQ(pTrigger->m_nReserved, 0xFFFFFFFFu);
    // This is just the stored setting. A new trigger is not enabled, whatever the setting says.
    EXPECT_TRUE(pTrigger->m_bActiveAtStart);
    EXPECT_EQ(pTrigger->m_nKind, 4);
    EXPECT_EQ(pTrigger->m_target.m_nHandle, 0u);
    EXPECT_FALSE(pTrigger->IsEnabled());
    // The type bits stay 0 until the trigger is enabled, which derives them from the kind.
    EXPECT_EQ(pTrigger->GetVolume().m_nTypeMask, 0);
}

TEST_F(TriggerTest, TheBlockHoldsItsFieldsInOrder)
{
    gcTrigger* pTrigger = Trigger();
    Place(*pTrigger);
    // The values differ from those of a new trigger, so a field that is not written from the
    // object shows up in the bytes.
    pTrigger->m_bActiveAtStart = false;
    pTrigger->m_nKind = 2;
    pTrigger->m_nReserved = 0x12345678;
    gcEnumerationKey key;
    key.m_subHandle.m_nSubHandle = 0x00030001;
    // Both places are filled with the same key and the second is changed afterwards, so a swapped
    // order would show in the file.
    ASSERT_TRUE(pTrigger->m_categories.SetSize(2, key));
    pTrigger->m_categories[1].m_subHandle.m_nSubHandle = 0x00050002;
    FileBytes const bytes = Write([&](cFile& file) { pTrigger->Write(file); });

    Stored stored;
    stored.nActiveAtStart = 0;
    stored.nKind = 2;
    stored.nCount = 2;
    stored.entryWords = {0x00030001, 0x00050002};
    stored.nReserved = 0x12345678;
    // Each event has a GUID of its own that the test cannot know beforehand, so the expected bytes
    // take it from the trigger.
    stored.events[0] = pTrigger->m_onEnter.GetGUID();
    stored.events[1] = pTrigger->m_onInside.GetGUID();
    stored.events[2] = pTrigger->m_onExit.GetGUID();
    EXPECT_EQ(bytes, TriggerBytes(stored));

    // Any non-zero byte is true; the target is cleared before it is read.
    stored.nActiveAtStart = 2;
    gcTrigger* pBack = Trigger();
    pBack->m_bActiveAtStart = false;
    // A live target is set first. Since the file stores none, a handle of 0 after the read shows
    // that the old one did not survive.
    pBack->m_target = cHandle(Enumeration(1));
    ASSERT_TRUE(Read(TriggerBytes(stored), *pBack));
    EXPECT_TRUE(pBack->m_bActiveAtStart);
    EXPECT_EQ(pBack->m_target.m_nHandle, 0u);
    EXPECT_EQ(pBack->m_nKind, 2);
    EXPECT_EQ(pBack->m_nReserved, 0x12345678u);
    ASSERT_EQ(pBack->m_categories.GetSize(), 2);
    EXPECT_EQ(pBack->m_categories[1].m_subHandle.m_nSubHandle, 0x00050002u);
    EXPECT_EQ(pBack->m_onInside.GetGUID(), stored.events[1]);
    EXPECT_EQ(pBack->GetVolume().m_fRadius, 2.5f);
    EXPECT_EQ(pBack->GetVolume().GetLocalToWorld().position.z, 6.0f);
    // Reading fills in the fields but does not enable the trigger, even with the setting for the
    // start read as true.
    EXPECT_FALSE(pBack->IsEnabled());
}

TEST_F(TriggerTest, AVersionThreeBlockLeavesReservedAndWritesBackAsVersionFour)
{
    Stored stored;
    stored.nVersion = 3;
    stored.nCount = 1;
    stored.entryWords = {0x00010001};
    gcTrigger* pTrigger = Trigger();
    ASSERT_TRUE(Read(TriggerBytes(stored), *pTrigger));
    // Version 3 has no such word, so the value that the constructor gave stays.
    EXPECT_EQ(pTrigger->m_nReserved, 0xFFFFFFFFu);
    EXPECT_EQ(pTrigger->m_categories.GetSize(), 1);

    FileBytes const bytes = Write([&](cFile& file) { pTrigger->Write(file); });
    // The bytes read were version 3, the bytes written are version 4: the block grows by the
    // reserved word, from an end at 324 to one at 328.
    stored.nVersion = 4;
    stored.events[0] = pTrigger->m_onEnter.GetGUID();
    stored.events[1] = pTrigger->m_onInside.GetGUID();
    stored.events[2] = pTrigger->m_onExit.GetGUID();
    EXPECT_EQ(bytes, TriggerBytes(stored));

    // Other versions are skipped, the trigger keeping its fields.
    for (unsigned int nVersion : {2u, 5u}) {
        SCOPED_TRACE(nVersion);
        Stored other;
        other.nVersion = nVersion;
        other.nKind = 1;
        // Refused by version alone; version 5 even has the same layout here as version 4. The
        // stored kind 1 must not reach the trigger, which keeps 4.
        EXPECT_FALSE(Read(TriggerBytes(other), *pTrigger));
        EXPECT_EQ(pTrigger->m_nKind, 4);
        EXPECT_EQ(pTrigger->m_categories.GetSize(), 1);
    }
}

TEST_F(TriggerTest, ACategoryCountTheBlockCannotHoldFailsTheRead)
{
    struct Case {
        char const* pName;
        int32_t nCount;
        std::vector<uint32_t> entryWords;
        // Refused before any key is read.
        bool bListKept;
    };
    Case const cases[] = {
        {"negative", -1, {0x00010001}, true},
        {"more than the block could hold", 0x7FFFFFFF, {0x00010001}, true},
        {"more keys than stored", 3, {0x00010001, 0x00020001}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        gcTrigger* pTrigger = Trigger();
        gcEnumerationKey key;
        key.m_subHandle.m_nSubHandle = 0x00090001;
        // A key that none of the files contain, so the test can tell the old list from one that
        // was read.
        ASSERT_TRUE(pTrigger->m_categories.SetSize(1, key));
        Stored stored;
        stored.nCount = c.nCount;
        // With two keys stored and a count of 3, only the 4 bytes of the reserved word are left in
        // the block where the third key would need 8.
        stored.entryWords = c.entryWords;
        m_disc.PutFile(s_pFile, TriggerBytes(stored));
        bool bFailed = false;
        // The reader stops at the block's end: the marker follows.
        EXPECT_FALSE(ReadBeforeMarker(s_pFile, [&](cFile& file) {
            bool const bRead = pTrigger->Read(file, &m_pool);
            // Asked inside the callback, while the file is at hand. It tells a failed read apart
            // from a plain false result.
            bFailed = file.HasFailed();
            return bRead;
        }));
        EXPECT_TRUE(bFailed);
        if (c.bListKept) {
            ASSERT_EQ(pTrigger->m_categories.GetSize(), 1);
            EXPECT_EQ(pTrigger->m_categories[0].m_subHandle.m_nSubHandle, 0x00090001u);
        }
    }
}

TEST_F(TriggerTest, KeysThatNameAnEnumerationReadBackResolved)
{
    gcEnumeration* pEnumeration = Named(1, {"Player", "Enemy"});
    gcTrigger* pTrigger = Trigger();
    // Both places get the second entry and the first is then overwritten, so the stored order is
    // "Player", "Enemy".
    ASSERT_TRUE(pTrigger->m_categories.SetSize(2, pEnumeration->Get(1)));
    pTrigger->m_categories[0] = pEnumeration->Get(0);
    pTrigger->m_target = cHandle(pEnumeration);
    gcTrigger* pBack = Trigger();
    ASSERT_TRUE(RoundTrip(*pTrigger, *pBack));
    ASSERT_EQ(pBack->m_categories.GetSize(), 2);
    // The keys compare equal to those of the live enumeration, so the stored references were
    // resolved on reading and not just carried over as numbers.
    EXPECT_EQ(pBack->m_categories[0], pEnumeration->Get(0));
    EXPECT_EQ(pBack->m_categories[1], pEnumeration->Get(1));
    EXPECT_EQ(pBack->m_target.Get(), pEnumeration);
}

TEST_F(TriggerTest, TheKindSetsTheVolumesTypeBitsAndTarget)
{
    gcEnumeration* pTarget = Enumeration(1);
    cHandle stale;
    // A handle that is not null but finds no object. It has to act like a missing target: the
    // volume then gets no filter.
    stale.m_nHandle = 0x7FFF0001;
    // Put into the volume as the filter left from before, so the cases that expect null show that
    // it is cleared, and kinds 0 and 3 that it is kept.
    cBase const* const pOld = pTarget;
    struct Case {
        char const* pName;
        int32_t nKind;
        cHandle target;
        uint8_t nTypeMask;
        cBase const* pOwnerFilter;
    };
    Case const cases[] = {
        {"kind 1: no query carries the bit", 1, cHandle(pTarget), 1, nullptr},
        {"kind 2 with a live target", 2, cHandle(pTarget), 2, pTarget},
        {"kind 2 without a target", 2, cHandle(), 2, nullptr},
        {"kind 2 with a stale target", 2, stale, 2, nullptr},
        {"kind 4: players", 4, cHandle(pTarget), 4, nullptr},
        {"kind 0 leaves both", 0, cHandle(pTarget), 0x10, pOld},
        {"kind 3 leaves both", 3, cHandle(), 0x10, pOld},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        gcTrigger* pTrigger = Trigger();
        Place(*pTrigger);
        pTrigger->m_nKind = c.nKind;
        pTrigger->m_target = c.target;
        // 0x10 is a bit that no kind sets, so finding it afterwards means the type bits were left
        // alone.
        pTrigger->GetVolume().m_nTypeMask = 0x10;
        pTrigger->GetVolume().m_pOwnerFilter = pOld;
        // There is no current map in this test, so the volume is enabled in the world it is given
        // here.
        pTrigger->GetVolume().m_pWorld = &m_world;
        pTrigger->Activate(true);
        EXPECT_TRUE(pTrigger->IsEnabled());
        EXPECT_EQ(pTrigger->GetVolume().m_nTypeMask, c.nTypeMask);
        EXPECT_EQ(pTrigger->GetVolume().m_pOwnerFilter, c.pOwnerFilter);
        pTrigger->Activate(false);
    }

    // What the world's queries then see: an entity's bit 2, a player's
    // bits 2 and 4, the target alone for a kind-2 trigger with one.
    gcTrigger* pPlayers = Trigger();
    Place(*pPlayers);
    pPlayers->GetVolume().m_pWorld = &m_world;
    pPlayers->Activate(true);
    // The trigger has the default kind 4, whose bit is not in a mask of 2. With 2 | 4 one common
    // bit is enough.
    EXPECT_FALSE(Finds(m_world, *pPlayers, 2, nullptr));
    EXPECT_TRUE(Finds(m_world, *pPlayers, 2 | 4, nullptr));
    pPlayers->Activate(false);
    EXPECT_FALSE(Finds(m_world, *pPlayers, 2 | 4, nullptr));
    gcTrigger* pOne = Trigger();
    Place(*pOne);
    pOne->m_nKind = 2;
    pOne->m_target = cHandle(pTarget);
    pOne->GetVolume().m_pWorld = &m_world;
    pOne->Activate(true);
    EXPECT_TRUE(Finds(m_world, *pOne, 2, pTarget));
    // The other trigger serves just as a querier that is not the target. The volume is there and
    // the type bit matches, so the filter alone keeps it out.
    EXPECT_FALSE(Finds(m_world, *pOne, 2, pPlayers));
}

TEST_F(TriggerTest, TheActiveEntitiesAreToldOncePerChange)
{
    gcTrigger* pTrigger = Trigger();
    Place(*pTrigger);
    pTrigger->GetVolume().m_pWorld = &m_world;
    mVec3 const here(1.0f, 2.0f, 3.0f);
    mVec3 const there(7.0f, 8.0f, 9.0f);
    TestTriggerEntity* pFirst = Entity(here);
    TestTriggerEntity* pInactive = Entity(here);
    // It stays in the list between the two others, so the walk has to pass over it by its flag and
    // still reach the last one.
    pInactive->m_nFlags = 0;
    TestTriggerEntity* pLast = Entity(there);

    // The volume is linked before the entities are told.
    pFirst->m_hook = [&] { EXPECT_TRUE(Finds(m_world, *pTrigger, 4, nullptr)); };
    pTrigger->Activate(true);
    // A second call with the same value changes nothing: two queries are expected below and not
    // four.
    pTrigger->Activate(true);
    // Both ends of each query are the entity's current position, and the trigger is named so that
    // no other is asked about.
    EXPECT_EQ(Queries(),
              (std::vector<Query>{{pFirst, here, here, gcEntity::TriggerQueryAppear, pTrigger},
                                  {pLast, there, there, gcEntity::TriggerQueryAppear, pTrigger}}));
    Queries().clear();
    // Set up the other way round for disabling: the volume has already left the world when the
    // entities are told.
    pFirst->m_hook = [&] { EXPECT_FALSE(Finds(m_world, *pTrigger, 4, nullptr)); };
    pTrigger->Activate(false);
    pTrigger->Activate(false);
    EXPECT_EQ(Queries(),
              (std::vector<Query>{{pFirst, here, here, gcEntity::TriggerQueryDisappear, pTrigger},
                                  {pLast, there, there, gcEntity::TriggerQueryDisappear, pTrigger}}));

    // An event that switches the trigger back stops the walk: the next
    // entity is not asked, and the switch back tells both of its own.
    Queries().clear();
    pFirst->m_hook = [&] {
        pFirst->m_hook = nullptr;
        pTrigger->Activate(false);
    };
    pTrigger->Activate(true);
    // The inner call ran to its end within the first entity's query, so the state it set is the
    // one that stays when the outer call returns.
    EXPECT_FALSE(pTrigger->IsEnabled());
    EXPECT_EQ(Queries(),
              (std::vector<Query>{{pFirst, here, here, gcEntity::TriggerQueryAppear, pTrigger},
                                  {pFirst, here, here, gcEntity::TriggerQueryDisappear, pTrigger},
                                  {pLast, there, there, gcEntity::TriggerQueryDisappear, pTrigger}}));
}

TEST_F(TriggerTest, EnablingMovesTheVolumeIntoTheCurrentMapsWorld)
{
    gcTrigger* pTrigger = Trigger();
    Place(*pTrigger);
    // The volume starts out assigned to another world, so the move can be seen. The map is created
    // only after that.
    pTrigger->GetVolume().m_pWorld = &m_world;
    gcMap* pMap = Map();
    ASSERT_EQ(gcMap::Get(), pMap);
    eWorld& mapWorld = *pMap->GetWorld();
    pTrigger->Activate(true);
    EXPECT_EQ(pTrigger->GetVolume().m_pWorld, &mapWorld);
    EXPECT_TRUE(Finds(mapWorld, *pTrigger, 4, nullptr));
    // The volume is in one world at a time: it is found in the map's and not in the one it was
    // assigned to before.
    EXPECT_FALSE(Finds(m_world, *pTrigger, 4, nullptr));
    // Placed at its own frame.
    EXPECT_EQ(pTrigger->GetVolume().GetLocalToWorld().position.y, 5.0f);

    // Disabled, it leaves the map's world and stays assigned to it.
    pTrigger->Activate(false);
    EXPECT_EQ(pTrigger->GetVolume().m_pWorld, &mapWorld);
    EXPECT_FALSE(Finds(mapWorld, *pTrigger, 4, nullptr));
    // The volume is already assigned to the map's world, and enabling it again has to link it
    // there once more.
    pTrigger->Activate(true);
    EXPECT_TRUE(Finds(mapWorld, *pTrigger, 4, nullptr));
    pTrigger->Activate(false);
}

TEST_F(TriggerTest, ACopyTakesTheSettingsButNotThePlace)
{
    gcEnumeration* pEnumeration = Named(1, {"Player"});
    gcTrigger* pTrigger = Trigger();
    Place(*pTrigger);
    pTrigger->m_nKind = 2;
    pTrigger->m_target = cHandle(pEnumeration);
    pTrigger->m_nReserved = 7;
    pTrigger->m_bActiveAtStart = false;
    ASSERT_TRUE(pTrigger->m_categories.SetSize(1, pEnumeration->Get(0)));
    // A statement is added so the copy has something to duplicate; the two first statements must
    // later be different objects.
    AppendStatement(pTrigger->m_onInside.GetActions(), Make<gcTestStatement>(m_pool, &pTrigger->m_onInside));
    pTrigger->GetVolume().m_pWorld = &m_world;
    // The original is enabled while it is copied, which sets its type bits to 2 and puts it into a
    // world. The copy should get the first and not the second.
    pTrigger->Activate(true);

    gcTrigger* pCopy = Trigger();
    pCopy->AssignCopy(pTrigger);
    EXPECT_EQ(pCopy->m_nKind, 2);
    EXPECT_EQ(pCopy->m_target, pTrigger->m_target);
    EXPECT_EQ(pCopy->m_nReserved, 7u);
    EXPECT_FALSE(pCopy->m_bActiveAtStart);
    ASSERT_EQ(pCopy->m_categories.GetSize(), 1);
    EXPECT_EQ(pCopy->m_categories[0], pEnumeration->Get(0));
    ASSERT_NE(pCopy->m_onInside.GetActions().GetFirst(), nullptr);
    EXPECT_NE(pCopy->m_onInside.GetActions().GetFirst(), pTrigger->m_onInside.GetActions().GetFirst());
    EXPECT_EQ(pCopy->GetVolume().m_fRadius, 2.5f);
    // The bits come over with the volume's other settings, although the copy itself was not
    // enabled.
    EXPECT_EQ(pCopy->GetVolume().m_nTypeMask, 2);
    EXPECT_FALSE(pCopy->IsEnabled()) << "the copy is in no world";
    pTrigger->Activate(false);
}

void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    // The data pointer has to be the address of a vector of exactly this type, as passed to
    // VisitReferences below.
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

TEST_F(TriggerTest, TheWalkReachesStatementsKeysTargetAndVolume)
{
    // Enumerations without entries, so that the walk stops at them.
    gcEnumeration* pCategories = Enumeration(1);
    gcEnumeration* pTarget = Enumeration(2);
    gcTrigger* pTrigger = Trigger();
    for (gcEvent* pEvent : {&pTrigger->m_onEnter, &pTrigger->m_onInside, &pTrigger->m_onExit})
        AppendStatement(pEvent->GetActions(), Make<gcTestStatement>(m_pool, pEvent));
    // The key names the enumeration but no entry of it, which is enough for the walk to report the
    // enumeration.
    ASSERT_TRUE(pTrigger->m_categories.SetSize(1, gcEnumerationKey{cHandleT<gcEnumeration>(pCategories), {}}));
    pTrigger->m_target = cHandle(pTarget);
    std::vector<std::pair<cBase*, cBase*>> edges;
    pTrigger->VisitReferences(0, nullptr, RecordEdge, &edges, 0);
    // The order counts, since the vectors are compared element by element: the trigger itself, the
    // statements of the three events, the category, the target and last the volume.
    std::vector<std::pair<cBase*, cBase*>> expected = {{nullptr, pTrigger}};
    for (gcEvent* pEvent : {&pTrigger->m_onEnter, &pTrigger->m_onInside, &pTrigger->m_onExit})
        expected.emplace_back(pTrigger, pEvent->GetActions().GetFirst());
    expected.emplace_back(pTrigger, pCategories);
    expected.emplace_back(pTrigger, pTarget);
    expected.emplace_back(pTrigger, &pTrigger->GetVolume());
    EXPECT_EQ(edges, expected);
}

} // namespace
