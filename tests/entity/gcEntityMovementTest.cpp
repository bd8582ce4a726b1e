// The trigger queries of an entity's movement (which lists run which
// event, enabled and category rules, who may set triggers off) and node
// frames.
#include "entity/gcEntity.h"

#include "entity/controllers/gcSimpleController.h"
#include "entity/controllers/gcStationaryController.h"
#include "script/gcTrigger.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

namespace {

using Record = gcTestMessageProbe::Record;

// Sets entities and spherical triggers in one world and compares the tags the trigger events
// record. Tests either call QueryTriggers directly or bring it about through movement, activation
// and the frame update.
class EntityMovementTest : public ControllerTest {
protected:
    void TearDown() override
    {
        // The triggers are created with the base fixture's pool, so they are destroyed before the
        // base is torn down.
        m_triggers.clear();
        ControllerTest::TearDown();
    }
    // An enabled entity trigger in the world: a sphere of radius 2 at the
    // origin whose events record 1 (enter), 2 (inside) and 3 (exit).
    gcTrigger* Trigger()
    {
        // The vector owns the trigger. The pointer handed back stays good when more are added,
        // because growing moves the owners and not the triggers.
        m_triggers.emplace_back(static_cast<gcTrigger*>(gcTrigger::New(&m_pool, nullptr)));
        gcTrigger* const pTrigger = m_triggers.back().get();
        Probe(pTrigger->m_onEnter, 1);
        Probe(pTrigger->m_onInside, 2);
        Probe(pTrigger->m_onExit, 3);
        pTrigger->m_nKind = gcTrigger::KindEntity;
        eVolume& volume = pTrigger->GetVolume();
        volume.m_nShape = eVolume::SHAPE_SPHERE;
        volume.m_fRadius = 2.0f;
        volume.m_pWorld = &m_world;
        volume.SetLocalToWorld(mOCS::Identity());
        // Comes last because switching a trigger on runs its events for active entities already
        // inside, which needs the volume's shape, world and place to be set.
        pTrigger->Activate(true);
        return pTrigger;
    }
    template <class T>
    gcEntity* EntityInWorld(uint32_t nId)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        Controller<T>(*pTemplate);
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        // Puts the model in the fixture's world without activating the entity, so no trigger event
        // runs until a test asks for one.
        pEntity->GetModel().m_pWorld = &m_world;
        return pEntity;
    }
    // Expected records carry a null first member, as those from the trigger probes do, so the
    // comparison comes down to the tags and their order.
    static std::vector<Record> Tags(std::initializer_list<int> tags)
    {
        std::vector<Record> records;
        for (int nTag : tags)
            records.push_back({nullptr, nTag});
        return records;
    }

    // Declared ahead of the triggers, whose volumes point at it, so it is also destroyed after
    // them.
    eWorld m_world;
    std::vector<Owned<gcTrigger>> m_triggers;
};

mVec3 const kOutside{-5.0f, 0.0f, 0.0f};
mVec3 const kInside{0.5f, 0.0f, 0.0f};
mVec3 const kBeyond{5.0f, 0.0f, 0.0f};

} // namespace

TEST_F(EntityMovementTest, EachListRunsItsEventInTheOrderExitEnterInside)
{
    gcEntity* const pEntity = EntityInWorld<gcSimpleControllerTemplate>(1);
    // A precondition for every row: without this flag a query sets nothing off, as the stationary
    // controller shows further down.
    ASSERT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_TRIGGERS);
    Trigger();
    // The mode decides what the same two points mean: staying at kInside gives only "inside" as a
    // move, enter and inside when appearing, and exit when disappearing. Passing through gives 3
    // before 1, because exits are run before enters whatever the order along the path.
    struct Case {
        char const* pName;
        mVec3 from;
        mVec3 to;
        unsigned int nMode;
        std::vector<Record> records;
    } const cases[] = {
        {"in", kOutside, kInside, gcEntity::TriggerQueryMove, Tags({1})},
        {"within", kInside, kInside, gcEntity::TriggerQueryMove, Tags({2})},
        {"out", kInside, kOutside, gcEntity::TriggerQueryMove, Tags({3})},
        {"through", kOutside, kBeyond, gcEntity::TriggerQueryMove, Tags({3, 1})},
        {"appearing", kInside, kInside, gcEntity::TriggerQueryAppear, Tags({1, 2})},
        {"disappearing", kInside, kInside, gcEntity::TriggerQueryDisappear, Tags({3})},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        gcTestMessageProbe::s_records.clear();
        pEntity->QueryTriggers(c.from, c.to, c.nMode, nullptr);
        EXPECT_EQ(gcTestMessageProbe::s_records, c.records);
    }
}

TEST_F(EntityMovementTest, DisabledTriggersStillSeeExitsAndCategoriesFilter)
{
    gcEntity* const pEntity = EntityInWorld<gcSimpleControllerTemplate>(1);
    gcTrigger* const pTrigger = Trigger();
    pEntity->QueryTriggers(kInside, kInside, gcEntity::TriggerQueryAppear, pTrigger);
    gcTestMessageProbe::s_records.clear();

    // A trigger listing a category the entity lacks does not react.
    gcEnumerationKey const category{cHandleT<gcEnumeration>(), {0x10001}};
    // The handle is empty and only the entry number is set. That is enough here, because the very
    // same key is given to the entity's template below.
    pTrigger->m_categories.SetSize(1, category);
    pEntity->QueryTriggers(kOutside, kInside, gcEntity::TriggerQueryMove, nullptr);
    EXPECT_TRUE(gcTestMessageProbe::s_records.empty());
    // Categories are read from the entity's template. With the key present there, the same move
    // that was ignored above now enters the trigger.
    pEntity->GetTemplate().Get()->m_categories.SetSize(1, category);
    pEntity->QueryTriggers(kOutside, kInside, gcEntity::TriggerQueryMove, nullptr);
    EXPECT_EQ(gcTestMessageProbe::s_records, Tags({1}));
}

TEST_F(EntityMovementTest, OnlyEntitiesWhoseControllersAskForItAndThatAreControlledHereSetTriggersOff)
{
    Trigger();
    gcEntity* const pStationary = EntityInWorld<gcStationaryControllerTemplate>(1);
    EXPECT_FALSE(pStationary->m_nFlags & gcEntity::FLAG_TRIGGERS);
    // The same move that enters for a simple controller. The stationary one never asked for
    // triggers, so nothing is recorded.
    pStationary->QueryTriggers(kOutside, kInside, gcEntity::TriggerQueryMove, nullptr);
    EXPECT_TRUE(gcTestMessageProbe::s_records.empty());

    // A simple controller's move from outside into the trigger enters it.
    gcEntity* const pSimple = EntityInWorld<gcSimpleControllerTemplate>(2);
    pSimple->SetPrimaryController(0, true);
    mOCS frame = mOCS::Identity();
    frame.position = kOutside;
    pSimple->SnapTo(frame, true);
    // Cleared by hand after the snap, since ApplyMovement leaves the frame alone while this flag
    // is set, and the move below would do nothing.
    pSimple->m_nFlags &= ~gcEntity::FLAG_SNAPPED;
    frame.position = kInside;
    pSimple->GetCurrentController()->ApplyMovement(20, &frame);
    EXPECT_EQ(gcTestMessageProbe::s_records, Tags({1}));
    // A snap this frame leaves the frame to the snap.
    pSimple->m_nFlags |= gcEntity::FLAG_SNAPPED;
    frame.position = kOutside;
    pSimple->GetCurrentController()->ApplyMovement(20, &frame);
    // Still 0.5 and not -5: with the flag set the new frame was ignored.
    EXPECT_EQ(pSimple->GetModel().GetLocalToWorld().position.x, kInside.x);
}

TEST_F(EntityMovementTest, NodeFramesComeFromTheModelOrTheEntity)
{
    gcEntity* const pEntity = EntityInWorld<gcStationaryControllerTemplate>(1);
    mOCS placed = mOCS::Identity();
    placed.position.Set(3.0f, 4.0f, 5.0f);
    pEntity->GetModel().PlaceAt(placed);
    mOCS frame;
    // An empty name asks for the frame of the entity itself, here the place its model was given.
    EXPECT_TRUE(pEntity->GetNodeToWorld(cName(), true, &frame));
    EXPECT_EQ(frame.position.y, 4.0f);
    cName hand;
    hand.Set("Hand");
    // The frame is filled in even when the result is false, so a caller who needs the real node
    // has to check the result and not the frame.
    EXPECT_FALSE(pEntity->GetNodeToWorld(hand, true, &frame)) << "a model without the node";
    EXPECT_EQ(frame.position.z, 5.0f) << "the model answers for a missing node with its own frame";
}

TEST_F(EntityMovementTest, ASwitchAskedForDuringTheFramePassesWaitsForTheNextUpdate)
{
    gcEntityTemplate* const pTemplate = Template(1);
    Controller<gcSimpleControllerTemplate>(*pTemplate);
    // A second controller, so that there is an index 1 to switch to.
    Controller<gcSimpleControllerTemplate>(*pTemplate);
    gcEntity* const pEntity = Entity(1, *pTemplate);
    pEntity->GetModel().m_pWorld = &m_world;
    pEntity->SetPrimaryController(0, true);
    Trigger();
    pEntity->Activate(true);
    // Switched off, it leaves the trigger in the frame's removal pass, whose
    // exit event asks for controller 1.
    pEntity->Activate(false);
    gcTestMessageProbe::s_records.clear();
    // When event 3, the exit, is recorded, the probe asks this entity for controller 1 in the
    // middle of the pass.
    gcTestMessageProbe::s_switch = {pEntity, -1, 1, 3};
    gcEntity::UpdateAll(20);
    EXPECT_EQ(gcTestMessageProbe::s_records, Tags({3}));
    // The request is only noted during the pass: 0 stays current and 1 is pending until
    // ApplyPrimaryControllerChange puts it into effect.
    EXPECT_EQ(pEntity->GetCurrentPrimaryController(), 0);
    EXPECT_EQ(pEntity->GetPendingPrimaryController(), 1);
    pEntity->ApplyPrimaryControllerChange();
    EXPECT_EQ(pEntity->GetCurrentPrimaryController(), 1);
}

namespace {

// An active entity of the movement fixture at position.
gcEntity* ActiveAt(gcEntity* pEntity, mVec3 const& position)
{
    // Places the entity before activating it, so that it becomes active at the given position. It
    // returns the entity so that a caller can go on to switch it off in the same statement.
    mOCS frame = mOCS::Identity();
    frame.position = position;
    pEntity->GetModel().PlaceAt(frame);
    pEntity->SetPrimaryController(0, true);
    pEntity->Activate(true);
    return pEntity;
}

} // namespace

TEST_F(EntityMovementTest, SwitchingATriggerEntersOrLeavesItForTheActiveEntitiesInsideOnly)
{
    gcTrigger* const pTrigger = Trigger();
    // Off while the entities are set up, so that the events checked below come from switching the
    // trigger and not from the entities' arrival.
    pTrigger->Activate(false);
    ActiveAt(EntityInWorld<gcSimpleControllerTemplate>(1), kInside);
    ActiveAt(EntityInWorld<gcSimpleControllerTemplate>(2), mVec3(-1.0f, 0.0f, 0.0f));
    ActiveAt(EntityInWorld<gcSimpleControllerTemplate>(3), kBeyond);
    // Inside the sphere but inactive, so it must add no events either when the trigger is switched
    // on or when it is switched off.
    ActiveAt(EntityInWorld<gcSimpleControllerTemplate>(4), kInside)->Activate(false);
    gcTestMessageProbe::s_records.clear();
    pTrigger->Activate(true);
    // Entities 1 and 2, at 0.5 and 1 from the centre, each get enter and then inside before the
    // next one is handled. Entity 3 lies 5 away and gets nothing.
    EXPECT_EQ(gcTestMessageProbe::s_records, Tags({1, 2, 1, 2}));
    gcTestMessageProbe::s_records.clear();
    pTrigger->Activate(false);
    EXPECT_EQ(gcTestMessageProbe::s_records, Tags({3, 3})) << "a disabled trigger still sees the exits";
}
