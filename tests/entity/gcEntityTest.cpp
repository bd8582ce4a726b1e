// Entities in a map's factory: activation, destruction with and without a
// fade, the removal pass, what leaving the memory does to the lists, the
// template's categories, relationship defaults and network mode, the player
// of an entity, and the saved-game capture of dynamic entities.
#include "entity/gcEntity.h"

#include "core/cInStream.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a small map with one template in its factory and a world to enter. The entity
// list, the ring and its cursor are statics, so they carry over from test to test unless they are
// emptied.
class EntityTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        m_pMap = &BuildMap(gcConfig::gcMapRegionPreset_Small);
        m_pTemplate = static_cast<gcEntityTemplate*>(
            m_pMap->CreateObject(gcEntityTemplate::Type(), cGUID{0x7E, 1}, false, 0, true));
        ASSERT_NE(m_pTemplate, nullptr);
    }
    void TearDown() override
    {
        // The base goes first, as several tests leave entities active in the map. The statics are
        // checked once the maps are gone, which shows that freeing them emptied the active list
        // and the ring.
        GameWithMaps::TearDown();
        EXPECT_EQ(gcEntity::s_nActiveEntities, 0);
        EXPECT_EQ(gcEntity::s_pFirstEntity, nullptr);
    }

    // nGUID must differ between the entities of one test. Without bTemplate the entity cannot be
    // switched on, which is enough for one that merely serves as a target.
    gcEntity* MakeEntity(uint32_t nGUID, bool bTemplate = true)
    {
        auto* const pEntity =
            static_cast<gcEntity*>(m_pMap->CreateObject(gcEntity::Type(), cGUID{nGUID, 3}, false, 0, true));
        EXPECT_NE(pEntity, nullptr);
        if (bTemplate)
            pEntity->m_template = cHandleT<gcEntityTemplate>(m_pTemplate);
        return pEntity;
    }

    eWorld m_world;
    gcMap* m_pMap = nullptr;
    gcEntityTemplate* m_pTemplate = nullptr;
};

TEST_F(EntityTest, OnlyAnEntityWithATemplateThatIsNotDestroyedSwitchesOn)
{
    gcEntity* const pPlain = MakeEntity(1, false);
    pPlain->Activate(true);
    EXPECT_FALSE(pPlain->IsActive());
    EXPECT_EQ(gcEntity::s_nActiveEntities, 0);

    gcEntity* const pEntity = MakeEntity(2);
    pEntity->Activate(true);
    EXPECT_TRUE(pEntity->IsActive());
    EXPECT_EQ(gcEntity::GetActiveEntity(0), pEntity);
    EXPECT_EQ(gcEntity::GetActiveEntity(1), nullptr);
    pEntity->Destroy(0);
    EXPECT_FALSE(pEntity->IsActive()) << "no fade: off at once";
    pEntity->Activate(true);
    EXPECT_FALSE(pEntity->IsActive()) << "a destroyed entity stays off";
    // Switching off and leaving the list are two steps: Destroy ended the active state, and this
    // pass drops the entry and clears FLAG_LISTED.
    gcEntity::RemoveAllInactive();
    EXPECT_EQ(gcEntity::s_nActiveEntities, 0);
    EXPECT_FALSE(pEntity->m_nFlags & gcEntity::FLAG_LISTED);
}

TEST_F(EntityTest, ADestroyWithADelayFadesOutThenSwitchesOff)
{
    gcEntity* const pEntity = MakeEntity(1);
    pEntity->Activate(true);
    pEntity->Destroy(30);
    EXPECT_TRUE(pEntity->IsActive());
    EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_FADING_OUT);
    gcEntity::UpdateAll(20);
    EXPECT_TRUE(pEntity->IsActive());
    // 30 ticks of fade less a step of 20 leaves 10.
    EXPECT_EQ(pEntity->m_fadeLevel.m_nTicks, 10);
    // A second destroy during the fade restarts it with the new delay,
    // the level rescaled.
    pEntity->Destroy(60);
    // A third of the old fade was left, 10 of 30, so a third of the new one remains: 20 of 60. The
    // fade goes on from the level it had reached.
    EXPECT_EQ(pEntity->m_fadeLevel.m_nTicks, 20);
    gcEntity::UpdateAll(0);
    EXPECT_TRUE(pEntity->IsActive()) << "a step of 0 does nothing";
    // Exactly the remaining 20 ticks, so the fade ends within this step.
    gcEntity::UpdateAll(20);
    EXPECT_FALSE(pEntity->IsActive());
    EXPECT_EQ(gcEntity::s_nActiveEntities, 0) << "the frame's removal pass took it off the list";
    // After the fade ended a destroy does nothing.
    pEntity->Destroy(40);
    // The duration is still the 60 of the second destroy; the 40 was not taken.
    EXPECT_EQ(pEntity->m_fadeDuration.m_nTicks, 60);
    EXPECT_FALSE(pEntity->m_nFlags & gcEntity::FLAG_FADING_OUT);
}

TEST_F(EntityTest, TheRemovalPassTakesConsecutiveInactiveEntriesInOnePass)
{
    gcEntity* pEntities[4];
    for (int i = 0; i < 4; ++i) {
        pEntities[i] = MakeEntity(10 + i);
        pEntities[i]->Activate(true);
    }
    // The two inactive entries lie next to each other. A pass that stepped on after closing the
    // gap left by the first would skip the second.
    pEntities[0]->Activate(false);
    pEntities[1]->Activate(false);
    gcEntity::RemoveAllInactive();
    ASSERT_EQ(gcEntity::s_nActiveEntities, 2);
    EXPECT_TRUE(gcEntity::GetActiveEntity(0)->IsActive());
    EXPECT_TRUE(gcEntity::GetActiveEntity(1)->IsActive());
}

TEST_F(EntityTest, DestroyAllTakesThePoolsEntitiesOutOfTheListAndTreeBeforeTheyAreFreed)
{
    // pAlone never entered a world: only the factory's group finds it.
    gcEntity* const pAlone = MakeEntity(1);
    gcEntity* const pFirst = MakeEntity(2);
    gcEntity* const pChild = MakeEntity(3);
    eWorld* const pWorld = &m_world;
    pFirst->AddToWorld(pWorld);
    // Entering the same world twice must not put the entity into the ring twice. The check of the
    // ring after pFirst is freed would reveal a second link.
    pFirst->AddToWorld(pWorld);
    pChild->AddToWorld(pWorld);
    pAlone->Activate(true);
    pFirst->Activate(true);
    pChild->AttachToParent(pFirst, -1, true);
    // pChild was never activated directly. Attaching it to the active pFirst brings it into the
    // list as the third entry.
    ASSERT_EQ(gcEntity::s_nActiveEntities, 3);
    // Puts the cursor on an entity that is about to be freed, so that the delete has to move it.
    gcEntity::s_pNextNetUpdate = pFirst;

    // Works on every entity of the pool that holds pAlone. It takes them off the list and breaks
    // their parent links but does not free them, so the pointers stay usable below.
    gcEntity::DestroyAll(cMemPool::GetPoolFromPtr(pAlone));
    EXPECT_EQ(gcEntity::s_nActiveEntities, 0);
    EXPECT_EQ(pChild->GetParent(), nullptr);
    EXPECT_EQ(pFirst->GetFirstChild(), nullptr);
    {
        // Freeing a listed entity asserts, as the next test shows. No assert here means that
        // DestroyAll had taken both off the list, including pAlone, which is in no world.
        AssertCatcher asserts;
        delete pAlone;
        delete pFirst;
        EXPECT_EQ(asserts.Count(), 0);
    }
    // The ring and its cursor move on past a freed entity.
    EXPECT_EQ(gcEntity::s_pFirstEntity, pChild);
    EXPECT_EQ(gcEntity::s_pNextNetUpdate, pChild);
    // The ring is circular, so a lone entity is its own successor.
    EXPECT_EQ(pChild->GetNextEntity(), pChild);
    delete pChild;
    EXPECT_EQ(gcEntity::s_pFirstEntity, nullptr);
    EXPECT_EQ(gcEntity::s_pNextNetUpdate, nullptr);
}

TEST_F(EntityTest, FreeingAnEntityStillListedIsAsserted)
{
    gcEntity* const pEntity = MakeEntity(1);
    // Listed in name only, so that no slot is left pointing at it.
    pEntity->m_nFlags |= gcEntity::FLAG_LISTED;
    AssertCatcher asserts;
    delete pEntity;
    EXPECT_EQ(asserts.Count(), 1);
}

TEST_F(EntityTest, ARepeatedCategoryCountsTowardsAllCategories)
{
    gcEnumerationKey const a{cHandleT<gcEnumeration>(), {0x10001}};
    gcEnumerationKey const b{cHandleT<gcEnumeration>(), {0x10002}};
    gcEnumerationKey const c{cHandleT<gcEnumeration>(), {0x10003}};
    // The template lists a twice and b not at all. Both entries match the requested a, which makes
    // two matches for two requested keys, so HasAllCategories(2, ab) is true.
    ASSERT_TRUE(m_pTemplate->m_categories.SetSize(2, a));
    gcEntity* const pEntity = MakeEntity(1);
    gcEnumerationKey const ab[] = {a, b};
    gcEnumerationKey const bc[] = {b, c};
    EXPECT_TRUE(pEntity->HasAllCategories(2, ab));
    EXPECT_TRUE(pEntity->HasAnyCategory(2, ab));
    EXPECT_FALSE(pEntity->HasAnyCategory(2, bc));
    // A request for no keys is answered with false, not with true.
    EXPECT_FALSE(pEntity->HasAllCategories(0, ab));
    EXPECT_FALSE(MakeEntity(2, false)->HasAnyCategory(2, ab));
}

TEST_F(EntityTest, ARelationshipFallsBackToTheTemplatesDefault)
{
    gcEntity* const pDefault = MakeEntity(1, false);
    gcEntity* const pOverride = MakeEntity(2, false);
    ASSERT_TRUE(m_pTemplate->m_relationshipDefaults.SetSize(1, {}));
    ASSERT_TRUE(m_pTemplate->m_relationshipDefaults[0].SetSize(2, cHandle(pDefault)));
    gcEntity* const pEntity = MakeEntity(3);
    // The overrides cover slot 0 only, while the template has slots 0 and 1. Slot 0 therefore
    // comes from the override, slot 1 from the template, and slot 2 is null.
    ASSERT_TRUE(pEntity->m_relationshipOverrides.SetSize(1, {}));
    ASSERT_TRUE(pEntity->m_relationshipOverrides[0].SetSize(1, cHandle(pOverride)));
    EXPECT_EQ(pEntity->GetRelationship(0, 0), pOverride);
    EXPECT_EQ(pEntity->GetRelationship(0, 1), pDefault) << "past the overrides";
    EXPECT_EQ(pEntity->GetRelationship(0, 2), nullptr);
    EXPECT_EQ(pEntity->GetRelationship(-1, 0), nullptr);
    pEntity->m_relationshipOverrides[0][0] = cHandle(MakeEntity(4, false));
    // The handle stays in the override slot but its object is gone. Such a slot is treated as if
    // it were not set, so the template's default applies again.
    delete pEntity->m_relationshipOverrides[0][0].Get();
    EXPECT_EQ(pEntity->GetRelationship(0, 0), pDefault) << "a stale override";
}

TEST_F(EntityTest, ResetTakesTheNetworkModeFromTheTemplate)
{
    struct Case {
        // Each replication mode maps to its own set of flag bits; the reliable local mode sets
        // two.
        int32_t nMode;
        uint32_t nFlags;
    } const cases[] = {
        {gcEntityTemplate::REPLICATION_REPLICATED, gcEntity::FLAG_NET_OWNED},
        {gcEntityTemplate::REPLICATION_LOCAL_UNRELIABLE, gcEntity::FLAG_NET_SIMULATED},
        {gcEntityTemplate::REPLICATION_LOCAL_ONLY, gcEntity::FLAG_NET_LOCAL},
        {gcEntityTemplate::REPLICATION_LOCAL_RELIABLE, gcEntity::FLAG_NET_SIMULATED | gcEntity::FLAG_NET_MODE_3},
    };
    gcEntity* const pEntity = MakeEntity(1);
    uint32_t constexpr nNetBits =
        gcEntity::FLAG_NET_OWNED | gcEntity::FLAG_NET_SIMULATED | gcEntity::FLAG_NET_MODE_3 | gcEntity::FLAG_NET_LOCAL;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nMode);
        m_pTemplate->m_nReplicationMode = c.nMode;
        // Starts from a wrong state on purpose: active, and with the local bit set. Reset has to
        // clear old bits as well as set the new ones.
        pEntity->m_nFlags = gcEntity::FLAG_ACTIVE | gcEntity::FLAG_NET_LOCAL;
        pEntity->Reset(nullptr, true);
        EXPECT_EQ(pEntity->m_nFlags & nNetBits, c.nFlags);
        EXPECT_FALSE(pEntity->IsActive());
        EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_FIRST_UPDATE_DUE);
    }
    // The last case left the entity simulated and not owned, so the answer comes from there being
    // no network game and not from the flags.
    EXPECT_TRUE(pEntity->IsLocallyControlled()) << "no network game runs";
}

TEST_F(EntityTest, TheNearestAncestorWithAPlayerGivesThePlayer)
{
    gcEntity* const pParent = MakeEntity(1);
    gcEntity* const pChild = MakeEntity(2);
    EXPECT_EQ(pChild->GetPlayer(), nullptr);
    // Sets one side of the link by hand, so the parent does not know this child. It is undone at
    // the end, before the entities are freed.
    pChild->m_pParent = pParent;
    pParent->SetPlayerIndex(4);
    EXPECT_EQ(pChild->GetPlayer(), &gcPlayer::s_players[4]);
    pChild->SetPlayerIndex(9);
    // The search begins at the entity itself and stops at the first one with an index set. The
    // child's own 9 hides the parent's 4, and being out of range it gives null.
    EXPECT_EQ(pChild->GetPlayer(), nullptr) << "an index past the eight players";
    pChild->m_pParent = nullptr;
}

TEST_F(EntityTest, ASavedGameRestoresDynamicEntitiesOntoExistingKeys)
{
    m_pTemplate->SetLoadResult(true);
    gcEntity* const pEntity = MakeEntity(0x21);
    pEntity->m_nFlags |= gcEntity::FLAG_DYNAMIC;
    eWorld* const pWorld = &m_world;
    pEntity->AddToWorld(pWorld);
    // This entity is in the world but lacks FLAG_DYNAMIC, so it must add no record to the save.
    gcEntity* const pPlaced = MakeEntity(0x22);
    pPlaced->AddToWorld(pWorld);

    uint8_t bytes[64] = {};
    cOutStream out(bytes, sizeof bytes);
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    gcEntity::MemoryCardReplicateDynamic(writer);
    // One record (the dynamic entity), the end bit, then its handle and its
    // groups.
    uint8_t expected[64] = {};
    cOutStream record(expected, sizeof expected);
    record.Write(1u, 1, false);
    record.Write(cObjectKey(m_pTemplate->GetGUID()).m_nKey, 32, true);
    // The entity's GUID is {0x21, 3}, and its key is the exclusive or of the two words: 0x21 ^ 3 =
    // 0x22.
    record.Write(0x21u ^ 3u, 32, true);
    record.Write(0u, 1, false);
    record.Write(0x21u ^ 3u, 32, true);
    // The groups are written by the entity's own Replicate into the expected stream, after 1 + 32
    // + 32 + 1 + 32 = 98 bits, so the test need not spell out their layout.
    gcReplicationVisitor groups(gcReplicationVisitor::MODE_SAVE_WRITE);
    groups.SetMemCardStream(&record);
    pEntity->Replicate(&groups);
    // The positions are compared as well as the bytes. Both buffers start zeroed, so missing zero
    // bits at the end would not show in the bytes.
    EXPECT_EQ(out.m_nBitPos, record.m_nBitPos);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof bytes),
              std::vector<uint8_t>(expected, expected + sizeof bytes));

    // The key exists: the restore makes nothing new and reads every bit.
    pEntity->SetLoadResult(true);
    cInStream in(bytes, sizeof bytes);
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    // The value is noted so that the restore can be held to leave events enabled exactly as it
    // found them.
    int const nEnabled = gcEvent::s_nEnableEvents;
    gcEntity::MemoryCardReplicateDynamic(reader);
    EXPECT_EQ(gcEvent::s_nEnableEvents, nEnabled);
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    // The ring holds the same two entities, each the other's successor, so the restore added no
    // third.
    EXPECT_EQ(pEntity->GetNextEntity(), pPlaced);
    EXPECT_EQ(pPlaced->GetNextEntity(), pEntity);

    pEntity->m_nFlags &= ~gcEntity::FLAG_DYNAMIC;
}

} // namespace
