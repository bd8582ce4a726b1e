// The entity state tests: their stored forms through the family checks;
// the "none" results without an entity; the activation switch against the
// effective state; the template check; the set-and-index lookup of the
// animation test (an enumeration-only key, an empty slot, a set shorter
// than its enumeration); the timer, variable and constant sets; attacks,
// partial controllers and the controller indexes.
#include "values/gcValEntityIsValid.h"

#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntityAnimationConfig.h"
#include "entity/gcEntityAttack.h"
#include "entity/gcEntityAttackState.h"
#include "physics/dynamics/eDynamicFluid.h"
#include "physics/dynamics/eDynamicFluidTemplate.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/values/EntityValues.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

namespace {

using Helper = gcDesiredEntityHelper;

// Points the value's entity reference at participant 1.
template <class V>
void OnParticipant(cBase& base, ActionFamilyTest&)
{
    // The second parameter is unused; it lets an instantiation stand directly in a family row
    // where other rows have a lambda. The cast is unchecked, so V has to be the class that the row
    // names.
    static_cast<V&>(base).m_entity.m_entity.m_nPrimary = Helper::EntityParticipant1;
}

} // namespace

// A row gives the class name, the text of a fresh value, a change to it, the text after that
// change and a number. The number is 1 in the rows whose change calls OffsetEntry and 0 in the
// others.
TEST_F(ValueFamilyTest, EntityStateTests)
{
    CheckFamily({
        {"gcValEntityIsValid", "<Initiator>.IsValidEntity( )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<gcValEntityIsValid&>(base);
             OnParticipant<gcValEntityIsValid>(base, test);
             v.m_bCheckTemplate = true;
             v.m_template.m_nPrimary = gcDesiredObjectHelper::PrimaryIterator;
         },
         "<Participant1>.IsValidEntity( ??? )", 0},
        {"gcValEntityIsActive", "<Initiator>.IsActive( )", OnParticipant<gcValEntityIsActive>,
         "<Participant1>.IsActive( )", 0},
        {"gcValEntityIsLocallyControlled", "<Initiator>.IsLocallyControlled( )",
         OnParticipant<gcValEntityIsLocallyControlled>, "<Participant1>.IsLocallyControlled( )", 0},
        {"gcValEntityIsInFluid", "<Initiator>.IsInFluid(  )",
         [](cBase& base, ActionFamilyTest& test) {
             OnParticipant<gcValEntityIsInFluid>(base, test);
             static_cast<gcValEntityIsInFluid&>(base).m_node.Set("Feet");
         },
         "<Participant1>.IsInFluid( Feet )", 0},
        {"gcValEntityIsAttacking", "<Initiator>.IsAttackActive( )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<gcValEntityIsAttacking&>(base);
             OnParticipant<gcValEntityIsAttacking>(base, test);
             OffsetEntry(v.m_controller, test, 2.0f);
             // 3 is 1 | 2. Bit 2 turns the text from IsAttackActive into
             // IsPartialBodyAttackActive; the offset key set above does not appear in it.
             v.m_nAttackFlags = 3;
         },
         "<Participant1>.IsPartialBodyAttackActive( )", 1},
        {"gcValHasPartialController", "<Initiator>.HasPartialController[<none>]",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<gcValHasPartialController&>(base);
             OnParticipant<gcValHasPartialController>(base, test);
             OffsetEntry(v.m_controller, test, 2.0f);
             // Shows in the text as HasActivePartialController; the + 2.000 comes from the offset
             // entry.
             v.m_bActiveOnly = true;
         },
         "<Participant1>.HasActivePartialController[??? + 2.000]", 1},
        {"gcValEntityHasAnimation", "<Initiator>.HasAnimation[<none>]",
         [](cBase& base, ActionFamilyTest& test) {
             OnParticipant<gcValEntityHasAnimation>(base, test);
             OffsetEntry(static_cast<gcValEntityHasAnimation&>(base).m_animation, test, 2.0f);
         },
         "<Participant1>.HasAnimation[??? + 2.000]", 1},
        {"gcValEntityHasTimeSince", "<Initiator>.HasTimeSince[<none>]",
         [](cBase& base, ActionFamilyTest& test) {
             OnParticipant<gcValEntityHasTimeSince>(base, test);
             OffsetEntry(static_cast<gcValEntityHasTimeSince&>(base).m_timer, test, 2.0f);
         },
         "<Participant1>.HasTimeSince[??? + 2.000]", 1},
        {"gcValEntityHasVariables", "<Initiator>.HasVariables[<none>]", OnParticipant<gcValEntityHasVariables>,
         "<Participant1>.HasVariables[<none>]", 0},
        {"gcValEntityHasConstants", "<Initiator>.HasConstants[<none>]", OnParticipant<gcValEntityHasConstants>,
         "<Participant1>.HasConstants[<none>]", 0},
        {"gcValEntityPrimaryController", "<Initiator>.???PrimaryController",
         [](cBase& base, ActionFamilyTest& test) {
             OnParticipant<gcValEntityPrimaryController>(base, test);
             // Both expected texts end in the same words, so only the entity part tells the
             // changed value from the fresh one. What the selector does is checked in
             // PrimaryControllerIndexes.
             static_cast<gcValEntityPrimaryController&>(base).m_nSelector = 1;
         },
         "<Participant1>.???PrimaryController", 0},
    });
}

namespace {

// Gives each test a template with two simple controllers, so 0 and 1 are the valid controller
// indexes and 2 is the first one outside. Tests put their sets and partial controllers on the
// template first and call Subject() afterwards, because the entity is set up from the template at
// that call.
class EntityStateTest : public EntityValueTest {
protected:
    void SetUp() override
    {
        EntityValueTest::SetUp();
        m_pTemplate = Template(1);
        m_pSimple = Controller<gcSimpleControllerTemplate>(*m_pTemplate);
        // Becomes controller 1. Its template pointer is not kept because no test adds anything to
        // it; the animation test relies on it having no sets.
        Controller<gcSimpleControllerTemplate>(*m_pTemplate);
    }
    // An entity of the template, reset from it, the frame's initiator.
    gcEntity* Subject(uint32_t nId = 1)
    {
        gcEntity* const pEntity = Entity(nId, *m_pTemplate);
        // Fresh values refer to the initiator, so this call is what makes them read the new entity
        // without setting a reference.
        On(pEntity);
        return pEntity;
    }

    gcEntityTemplate* m_pTemplate = nullptr;
    gcSimpleControllerTemplate* m_pSimple = nullptr;
};

} // namespace

TEST_F(EntityStateTest, NoEntityGivesNoneFromEveryTest)
{
    Subject();
    // The entity still exists, but the frame no longer names it. The results below therefore come
    // from the unresolved reference and not from an empty world.
    On(nullptr);
    for (gcValueClass const* pEntry : gcValueClass::All()) {
        int const nId = pEntry->m_pType()->GetTypeId();
        float fNone = 0.0f;
        // Type ids select the classes to test. The continue in the default branch belongs to the
        // for loop, so a class not listed is neither created nor evaluated.
        switch (nId) {
        case 228:
        case 344:
        case 415:
        case 590:
        case 439:
        case 456:
        case 273:
        case 274:
        case 211:
        case 213: break;
        // The one listed class whose "none" is -1 and not 0.
        case 457: fNone = -1.0f; break;
        default: continue;
        }
        // Puts the class name into a failure message, since the expectation below is shared by all
        // the classes tested.
        SCOPED_TRACE(pEntry->m_pName);
        Owned<gcValue> const pValue(static_cast<gcValue*>(pEntry->m_pType()->GetNewFunc()(&m_pool, nullptr)));
        EXPECT_EQ(pValue->Evaluate(), fNone);
    }
}

TEST_F(EntityStateTest, IsActiveReadsTheSwitchNotTheEffectiveState)
{
    gcEntity* const pEntity = Subject();
    Owned<gcValEntityIsActive> const pValue = Value<gcValEntityIsActive>();
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    // Switched on under an inactive parent: the switch is on, the entity
    // is not effectively active.
    pEntity->m_nFlags = gcEntity::FLAG_ACTIVATE_REQUESTED;
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    // The reverse case: effectively active with the switch off gives 0, so the two flags cannot
    // stand in for each other.
    pEntity->m_nFlags = gcEntity::FLAG_ACTIVE;
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    // The flags were written directly above. Clearing them lets Activate start with neither bit
    // set, so the next results are its own doing.
    pEntity->m_nFlags = 0;
    pEntity->Activate(true);
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    pEntity->Activate(false);
    EXPECT_EQ(pValue->Evaluate(), 0.0f);

    Owned<gcValEntityIsLocallyControlled> const pLocal = Value<gcValEntityIsLocallyControlled>();
    EXPECT_EQ(pLocal->Evaluate(), 1.0f);
    // The only change between the two evaluations of pLocal, so the drop from 1 to 0 is due to the
    // owner alone.
    RemoteOwner const remote(*pEntity);
    EXPECT_EQ(pLocal->Evaluate(), 0.0f);
}

TEST_F(EntityStateTest, IsValidChecksTheTemplateWhenAsked)
{
    gcEntity* const pEntity = Subject();
    Owned<gcValEntityIsValid> const pValue = Value<gcValEntityIsValid>();
    // The template reference is still empty here and does no harm, because it is not consulted
    // until the check is switched on.
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    pValue->m_bCheckTemplate = true;
    EXPECT_EQ(pValue->Evaluate(), 0.0f) << "no template referenced, the entity has one";
    pValue->m_template.m_handle = cHandle(m_pTemplate);
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    // This reference resolves too, but to another template: the two must be the same one, not
    // merely both present.
    pValue->m_template.m_handle = cHandle(Template(2));
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    // Two unresolved sides count as the same.
    pEntity->m_template = cHandleT<gcEntityTemplate>();
    pValue->m_template.m_handle = cHandle();
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
}

TEST_F(EntityStateTest, HasAnimationLooksUpTheCurrentControllersSets)
{
    gcEnumeration* const pAnimations = Named(1, {"Idle", "Walk", "Run"});
    // Repeats the name "Idle" on purpose. A lookup by entry name would find the filled slot of the
    // first enumeration; the expected 0 shows that the enumeration itself has to match.
    gcEnumeration* const pOther = Named(2, {"Idle"});
    auto* const pSet = static_cast<gcEntityAnimationConfigSet*>(gcEntityAnimationConfigSet::New(&m_pool, m_pSimple));
    pSet->m_enumeration = cHandleT<gcEnumeration>(pAnimations);
    // Two slots for three entries: the file made the set shorter.
    pSet->SetSize(2);
    // Fills slot 0 and leaves slot 1 empty, which gives the table below one slot of each kind.
    pSet->m_configs.Set(0, gcEntityAnimationConfig::New(&m_pool, pSet));
    m_pSimple->m_animationConfigSets.Add(pSet);
    gcEntity* const pEntity = Subject();
    Owned<gcValEntityHasAnimation> const pValue = Value<gcValEntityHasAnimation>();
    // Index -1 makes a key that names the enumeration without an entry. The same key gives 1 once
    // a controller is current, so the 0 here is due to the missing controller.
    Fix(pValue->m_animation, Key(*pAnimations, -1));
    EXPECT_EQ(pValue->Evaluate(), 0.0f) << "no current controller";
    pEntity->SetPrimaryController(0, true);
    ASSERT_EQ(pEntity->GetCurrentPrimaryController(), 0);

    struct Case {
        gcEnumerationKey key;
        float fExpected;
    };
    gcEnumerationKey stale = Key(*pAnimations, 0);
    // The key starts as that of entry 0, whose slot is filled. With bit 17 flipped the enumeration
    // no longer resolves it, so the lookup must give 0 and not fall back on slot 0.
    stale.m_subHandle.m_nSubHandle ^= 0x20000u;
    // With two slots, entry 1 has a slot that holds nothing, while entry 2 is an entry of the
    // enumeration with no slot at all. Both give 0, and the second must do so without reading past
    // the set.
    Case const kCases[] = {
        {Key(*pAnimations, -1), 1.0f}, // the enumeration alone: its set is enough
        {Key(*pAnimations, 0), 1.0f},
        {Key(*pAnimations, 1), 0.0f}, // an empty slot
        {Key(*pAnimations, 2), 0.0f}, // past the set's slots
        {stale, 0.0f},                // the enumeration does not hold the entry
        {Key(*pOther, 0), 0.0f},      // no set for the enumeration
        {gcEnumerationKey(), 0.0f},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.key.m_subHandle.m_nSubHandle);
        Fix(pValue->m_animation, c.key);
        EXPECT_EQ(pValue->Evaluate(), c.fExpected);
    }
    // The second controller's template has no sets.
    Fix(pValue->m_animation, Key(*pAnimations, 0));
    // The key set just above gave 1 under controller 0. Only the current controller's template is
    // searched, so sets on the entity's other controller do not count.
    pEntity->SetPrimaryController(1, true);
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
}

TEST_F(EntityStateTest, TimerVariableAndConstantSets)
{
    gcEnumeration* const pTimers = Named(1, {"Hit", "Seen"});
    gcEnumeration* const pVars = Named(2, {"Health"});
    gcEnumeration* const pConsts = Named(3, {"Speed"});
    // Timers are listed as bare enumerations, whereas variables and constants are sets that also
    // carry values. The values 5 and 2 below play no part in the results.
    m_pTemplate->m_timeSinceEnumerations.SetSize(1, cHandleT<gcEnumeration>(pTimers));
    AddSet(m_pTemplate->m_variableSets, *m_pTemplate, *pVars, {5.0f});
    AddSet(m_pTemplate->m_constantSets, *m_pTemplate, *pConsts, {2.0f});
    Subject();

    Owned<gcValEntityHasTimeSince> const pTimer = Value<gcValEntityHasTimeSince>();
    gcEnumerationKey stale = Key(*pTimers, 1);
    stale.m_subHandle.m_nSubHandle ^= 0x20000u;
    // The entry is not looked at.
    for (gcEnumerationKey const& key : {Key(*pTimers, -1), Key(*pTimers, 0), Key(*pTimers, 1), stale}) {
        Fix(pTimer->m_timer, key);
        EXPECT_EQ(pTimer->Evaluate(), 1.0f);
    }
    // The entity does have this enumeration, but among its variable sets, so the timer test gives
    // 0.
    Fix(pTimer->m_timer, Key(*pVars, 0));
    EXPECT_EQ(pTimer->Evaluate(), 0.0f);

    Owned<gcValEntityHasVariables> const pVariables = Value<gcValEntityHasVariables>();
    Owned<gcValEntityHasConstants> const pConstants = Value<gcValEntityHasConstants>();
    // These two values hold a handle to the enumeration itself, not a key, so there is no entry to
    // choose.
    pVariables->m_enumeration = cHandle(pVars);
    pConstants->m_enumeration = cHandle(pConsts);
    EXPECT_EQ(pVariables->Evaluate(), 1.0f);
    EXPECT_EQ(pConstants->Evaluate(), 1.0f);
    // The handles are swapped. Each enumeration is still present on the entity, but in the other
    // kind of set, which shows that the two lists are searched separately.
    pVariables->m_enumeration = cHandle(pConsts);
    pConstants->m_enumeration = cHandle(pVars);
    EXPECT_EQ(pVariables->Evaluate(), 0.0f);
    EXPECT_EQ(pConstants->Evaluate(), 0.0f);

    // GetText is given no length, so the buffer needs the full text capacity of an expression.
    char buffer[gcExpression::s_nTextCapacity] = {};
    cName name;
    name.Set("Speeds");
    // Renamed after the handle was stored, and the text shows the new name, so it is read when the
    // text is made. The value still refers to pConsts, for which it evaluates to 0; the text does
    // not depend on that.
    pConsts->SetName(name);
    pVariables->GetText(buffer);
    EXPECT_STREQ(buffer, "<Initiator>.HasVariables[Speeds]");
}

TEST_F(EntityStateTest, IsAttackingAsksThePrimaryOrThePartialBodyController)
{
    gcEnumeration* const pParts = Named(1, {"Arms"});
    auto* const pPartialTemplate =
        static_cast<gcPartialBodyControllerTemplate*>(gcPartialBodyControllerTemplate::New(&m_pool, m_pTemplate));
    pPartialTemplate->m_key = Key(*pParts, 0);
    m_pTemplate->m_partialControllers.Add(pPartialTemplate);
    gcEntity* const pEntity = Subject();
    pEntity->SetPrimaryController(0, true);
    gcEntityController* const pController = pEntity->GetCurrentController();
    ASSERT_NE(pController, nullptr);
    // Match receives the address of the pointer and puts an attack state there; the test needs one
    // before it can set a current attack.
    gcEntityAttackState::Match(&pController->m_pAttackState, true, &m_pool);
    ASSERT_NE(pController->m_pAttackState, nullptr);
    // The test owns this attack and both controllers merely point to it. Each m_pCurrent is set
    // back to null before the test ends, so neither is left pointing to a released object.
    Owned<gcEntityAttack> const pAttack(static_cast<gcEntityAttack*>(gcEntityAttack::New(&m_pool, nullptr)));

    Owned<gcValEntityIsAttacking> const pValue = Value<gcValEntityIsAttacking>();
    EXPECT_EQ(pValue->Evaluate(), 0.0f) << "no current attack";
    pController->m_pAttackState->m_pCurrent = pAttack.get();
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    // A current index outside the controllers: none.
    for (int8_t nIndex : {int8_t{-1}, int8_t{2}}) {
        // With two controllers, -1 lies below the range and 2 just past it. The attack on
        // controller 0 is still set, so the 0 comes from the index.
        pEntity->m_nCurrentController = nIndex;
        EXPECT_EQ(pValue->Evaluate(), 0.0f);
    }
    // Makes the attacking controller current again. Otherwise the first 0 for the partial body
    // would not show that the primary attack is ignored.
    pEntity->m_nCurrentController = 0;

    // Bit 2 asks the partial-body controller of the key instead.
    pValue->m_nAttackFlags = 2;
    Fix(pValue->m_controller, Key(*pParts, 0));
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    auto* const pPartial = static_cast<gcPartialBodyController*>(pEntity->m_partialControllers[0]);
    ASSERT_NE(pPartial, nullptr);
    gcEntityAttackState::Match(&pPartial->m_pAttackState, true, &m_pool);
    pPartial->m_pAttackState->m_pCurrent = pAttack.get();
    // The partial controller has not been activated yet, and its attack counts all the same.
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    // With the primary attack gone the result stays 1, so it comes from the partial controller
    // alone.
    pController->m_pAttackState->m_pCurrent = nullptr;
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    pPartial->m_pAttackState->m_pCurrent = nullptr;

    // A partial controller of the key, of its enumeration, active only.
    Owned<gcValHasPartialController> const pHas = Value<gcValHasPartialController>();
    EXPECT_EQ(pHas->Evaluate(), 0.0f) << "the empty key";
    // A key without an entry matches a partial controller of its enumeration, while the empty key
    // above matches none.
    Fix(pHas->m_controller, Key(*pParts, -1));
    EXPECT_EQ(pHas->Evaluate(), 1.0f);
    Fix(pHas->m_controller, Key(*pParts, 0));
    EXPECT_EQ(pHas->Evaluate(), 1.0f);
    pHas->m_bActiveOnly = true;
    EXPECT_EQ(pHas->Evaluate(), 0.0f);
    // The same key gave 0 just before under active only, so activation alone brings the 1.
    pPartial->Activate(true);
    EXPECT_EQ(pHas->Evaluate(), 1.0f);
}

TEST_F(EntityStateTest, PrimaryControllerIndexes)
{
    gcEntity* const pEntity = Subject();
    Owned<gcValEntityPrimaryController> const pValue = Value<gcValEntityPrimaryController>();
    EXPECT_EQ(pValue->Evaluate(), -1.0f);
    pEntity->SetPrimaryController(0, true);
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    // After a single SetPrimaryController there is nothing to go back to, hence -1. Once 1 follows
    // 0, Previous gives 0 and Current gives 1.
    pValue->m_nSelector = gcValEntityPrimaryController::Previous;
    EXPECT_EQ(pValue->Evaluate(), -1.0f) << "never switched";
    pEntity->SetPrimaryController(1, true);
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    pValue->m_nSelector = gcValEntityPrimaryController::Current;
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    // Neither Current nor Previous. Both of those would give a valid index at this point, so the
    // -1 comes from the selector.
    pValue->m_nSelector = 2;
    EXPECT_EQ(pValue->Evaluate(), -1.0f);
}

TEST_F(EntityStateTest, IsInFluidTestsTheModelsOriginInItsWorld)
{
    gcEntity* const pEntity = Subject();
    Owned<gcValEntityIsInFluid> const pValue = Value<gcValEntityIsInFluid>();
    EXPECT_EQ(pValue->Evaluate(), 0.0f) << "in no world";

    // A fluid box in room A, its 6-long x along the world's y.
    ThreeRoomWorld rooms;
    rooms.AddToWorld();
    // The template and the fluid take their memory from the pool of rooms. Being declared after
    // it, they are destroyed before it.
    Owned<eDynamicFluidTemplate> const pTemplate(
        static_cast<eDynamicFluidTemplate*>(eDynamicFluidTemplate::New(&rooms.m_pool, nullptr)));
    pTemplate->m_fSizeX = 6.0f;
    eGeom* pGeom = nullptr;
    eGeomTemplate::CreateAndResetInstance(&rooms.m_pool, nullptr, pTemplate.get(), &pGeom);
    Owned<eGeom> const pFluid(pGeom);
    pFluid->m_pWorld = &rooms.m_world;
    mOCS frame = mOCS::Identity();
    frame.position.Set(5.0f, 5.0f, 5.0f);
    // Right along +y and forward along -x turn the box a quarter turn about z, so its length of 6
    // reaches 3 either way from y = 5.
    frame.right.Set(0.0f, 1.0f, 0.0f);
    frame.forward.Set(-1.0f, 0.0f, 0.0f);
    pFluid->ApplyLocalToWorld(frame);
    pFluid->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);

    eDynamicModel& model = pEntity->GetModel();
    // The first evaluation gave 0 because the model was in no world. World and room are written
    // directly here, as the fluid's world was.
    model.m_pWorld = &rooms.m_world;
    model.m_pRoom = rooms.m_pA;
    struct Case {
        mVec3 position;
        float fExpected;
    };
    // 7.5 is 2.5 from the centre on either axis. Along y that is within the half length of 3 and
    // gives 1; along x it is outside and gives 0. Had the turn been ignored, the first point would
    // not lie along the box's length.
    for (Case const& c : {Case{{5.0f, 7.5f, 5.0f}, 1.0f}, Case{{7.5f, 5.0f, 5.0f}, 0.0f}}) {
        mOCS at = mOCS::Identity();
        at.position = c.position;
        model.m_localToWorld = at;
        EXPECT_EQ(pValue->Evaluate(), c.fExpected);
    }
    // A node the model lacks gives 0, wherever the model stands.
    model.m_localToWorld.position.Set(5.0f, 7.5f, 5.0f);
    // The model is back at the position that gave 1, so the node name alone decides this result.
    pValue->m_node.Set("Missing");
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    // The entity belongs to the fixture and outlives the local rooms, so its model must not keep
    // pointers into them.
    model.m_pWorld = nullptr;
    model.m_pRoom = nullptr;
}
