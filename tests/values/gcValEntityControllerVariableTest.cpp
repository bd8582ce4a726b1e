// The controller variables: their stored forms through the family checks
// (the rigid-body value's version 1 without its part name, the entity
// controller's version 1 refused); the common state's angles wrapped once
// and clamped, the relative move heading, navigation-mesh use and the
// script flag; the local-control gates (none on the biped and rigid-body
// classes); the partial-body weight, the look record switched to fixed
// angles, the biped's counters and the simulated controller's sub-bodies.
#include "values/gcValEntityControllerVariable.h"

#include "entity/controllers/gcBipedController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcFlyingController.h"
#include "entity/controllers/gcLookAtController.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntityAnimationConfig.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "models/eDynamicModelTemplate.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimpleMotor.h"
#include "tests/fixtures/physics/TestBiped.h"
#include "tests/fixtures/physics/TestSimulatedController.h"
#include "tests/fixtures/values/EntityValues.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Helper = gcDesiredEntityHelper;
using EntityVar = gcValEntityControllerVariable;
using cs = gcEntityControllerCommonState;

// Points the value at participant 1 with selector nSelector.
template <class V>
auto Selected(int32_t nSelector)
{
    // Returns the setup as a function. The selector is captured by value, because the function
    // runs after this call has returned and its parameter is gone.
    return [nSelector](cBase& base, ActionFamilyTest&) {
        auto& v = static_cast<V&>(base);
        // A fresh value refers to the initiator. Choosing participant 1 changes the first part of
        // the text, so the two expected texts differ even where the selector prints alike.
        v.m_entity.m_entity.m_nPrimary = Helper::EntityParticipant1;
        v.m_nSelector = nSelector;
    };
}

} // namespace

TEST_F(ValueFamilyTest, ControllerVariables)
{
    CheckFamily({
        {"gcValEntityControllerVariable", "<Initiator>.EntityController[???]", Selected<EntityVar>(5),
         "<Participant1>.EntityController[???]", 0},
        {"gcValEntityPartialControllerVariable", "<Initiator>[<none>].Variable[???]",
         [](cBase& base, ActionFamilyTest& test) {
             // Selected gives back a setup function, which is called on the spot. The controller
             // entry is then added to the same value.
             Selected<gcValEntityPartialControllerVariable>(1)(base, test);
             OffsetEntry(static_cast<gcValEntityPartialControllerVariable&>(base).m_controller, test, 1.0f);
         },
         "<Participant1>[??? + 1.000].Variable[???]", 1},
        {"gcValLookAtControllerVariable", "<Initiator>[<none>].Variable[???]",
         [](cBase& base, ActionFamilyTest& test) {
             Selected<gcValLookAtControllerVariable>(1)(base, test);
             OffsetEntry(static_cast<gcValLookAtControllerVariable&>(base).m_controller, test, 1.0f);
         },
         "<Participant1>[??? + 1.000].Variable[???]", 1},
        {"gcValBipedControllerVariable", "<Initiator>.BipedController[???]", Selected<gcValBipedControllerVariable>(12),
         "<Participant1>.BipedController[???]", 0},
        {"gcValFlyingControllerVariable", "<Initiator>.FlyingController[???]",
         Selected<gcValFlyingControllerVariable>(3), "<Participant1>.FlyingController[???]", 0},
        {"gcValRigidBodyControllerVariable", "<Initiator>.RigidBodyController.???",
         [](cBase& base, ActionFamilyTest& test) {
             Selected<gcValRigidBodyControllerVariable>(6)(base, test);
             // The part name adds the parentheses to the text. The question marks before them are
             // escaped in the expected literal because two of them followed by a parenthesis would
             // form a trigraph.
             static_cast<gcValRigidBodyControllerVariable&>(base).m_part.Set("Wheel");
         },
         "<Participant1>.RigidBodyController.?\?\?( Wheel )", 0},
    });
}

TEST_F(ValueFamilyTest, ARigidBodyValueOfVersion1HasNoPartName)
{
    gcValueClass const* const pEntry = FindValueClass("gcValRigidBodyControllerVariable");
    ASSERT_NE(pEntry, nullptr);
    Owned<gcValRigidBodyControllerVariable> const pStored(
        static_cast<gcValRigidBodyControllerVariable*>(gcValRigidBodyControllerVariable::New(&m_pool, nullptr)));
    // Selector and part are both set on the stored value, so the read can show that version 1
    // carries the first and drops the second.
    pStored->m_nSelector = 7;
    pStored->m_part.Set("Wheel");
    Owned<gcValRigidBodyControllerVariable> const pRead(
        static_cast<gcValRigidBodyControllerVariable*>(gcValRigidBodyControllerVariable::New(&m_pool, nullptr)));
    // Writes at version 1 and reads into a second, fresh value. Its part is empty before the read
    // and has to be empty afterwards.
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pStored, 1), *pRead));
    EXPECT_EQ(pRead->m_nSelector, 7);
    EXPECT_TRUE(pRead->m_part.IsEmpty());
}

namespace {

// Adds an entity with a chosen kind of primary controller and values with a chosen selector to the
// entity-value fixture. The values hold no state of the entity, so several of them can read and
// write the same controller.
class ControllerVariableTest : public EntityValueTest {
protected:
    // An entity of a template with one primary controller of template
    // class T, selected, facing fHeading: the frame's initiator.
    template <class T>
    gcEntity* Controlled(uint32_t nId, float fHeading = 0.0f)
    {
        // The template gets its controller before the entity is made from it, and the controller
        // is then selected by its index 0. Without a selected controller the tests would have no
        // current controller to read.
        gcEntityTemplate* const pTemplate = Template(nId);
        Controller<T>(*pTemplate);
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        pEntity->SetPrimaryController(0, true);
        // The heading is put into the model's world frame, from which the relative move heading is
        // measured.
        mOCS frame = mOCS::Identity();
        frame.SetHPR(fHeading, 0.0f, 0.0f);
        pEntity->GetModel().m_localToWorld = frame;
        On(pEntity);
        return pEntity;
    }
    // This overload hides the base's Value, so the base's has to be named in full inside it. The
    // version here adds the selector.
    template <class V>
    Owned<V> Value(int32_t nSelector)
    {
        Owned<V> pValue = EntityValueTest::Value<V>();
        pValue->m_nSelector = nSelector;
        return pValue;
    }
};

} // namespace

TEST_F(ControllerVariableTest, TheCommonStateWrapsOnceAndClamps)
{
    gcEntity* const pEntity = Controlled<gcSimpleControllerTemplate>(1);
    // A reference to the entity's live state. It lets the test look at fields that no selector
    // reads back, such as the second and third damping axes.
    cs const& common = *pEntity->GetCommonControllerState();
    struct Case {
        int32_t nSelector;
        float fSet;
        float fRead;
    };
    // Angles outside the half circle move by one full turn: 190 - 360 = -170 and -200 + 360 = 160.
    // One turn isn't enough for 600, which stays at 240. Pitch is held within 89.9 either way,
    // damping to 0 or more, and the animation rate to 0 to 2. Speed and path scale are stored as
    // given, even -4. Selectors 6, 9 and 15 take nothing and read 0.0.
    Case const kCases[] = {
        {EntityVar::DesiredHeading, 190.0f, -170.0f},
        {EntityVar::DesiredHeading, 600.0f, 240.0f}, // wrapped only once
        {EntityVar::DesiredHeading, -190.0f, 170.0f},
        {EntityVar::DesiredPitch, 120.0f, 89.9f},
        {EntityVar::DesiredPitch, -120.0f, -89.9f},
        {EntityVar::DesiredRoll, -200.0f, 160.0f},
        {EntityVar::MoveHeading, 181.0f, -179.0f},
        {EntityVar::MovePitch, 120.0f, 89.9f},
        {EntityVar::TurnDamping, -1.0f, 0.0f},
        {EntityVar::TurnDamping, 0.25f, 0.25f},
        {EntityVar::AnimationRate, 5.0f, 2.0f},
        {EntityVar::AnimationRate, -1.0f, 0.0f},
        {EntityVar::DesiredSpeed, 30.0f, 30.0f},
        {EntityVar::PathSpeedScale, -4.0f, -4.0f},
        {6, 5.0f, 0.0f},
        {9, 5.0f, 0.0f},
        {15, 5.0f, 0.0f},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.nSelector << " set " << c.fSet);
        // Each case makes its own value, but what is set lives in the entity's common state and
        // stays there for the following cases and checks.
        Owned<EntityVar> const pValue = Value<EntityVar>(c.nSelector);
        pValue->Set(c.fSet);
        EXPECT_FLOAT_EQ(pValue->Evaluate(), c.fRead);
    }
    // The damping turns all three axes.
    EXPECT_EQ(common.m_turnDamping[1], 0.25f);
    EXPECT_EQ(common.m_turnDamping[2], 0.25f);

    Owned<EntityVar> const pFlag = Value<EntityVar>(EntityVar::StateFlag);
    // The flag stores a yes or no, not the number: 0.5 switches it on and reads back as 1.0, and
    // -1.0 switches it off.
    pFlag->Set(0.5f);
    EXPECT_TRUE(common.m_nFlags & cs::FLAG_SCRIPT_MODE);
    EXPECT_EQ(pFlag->Evaluate(), 1.0f);
    pFlag->Set(-1.0f);
    EXPECT_EQ(pFlag->Evaluate(), 0.0f);
}

TEST_F(ControllerVariableTest, TheMoveHeadingRelativeToTheEntitysHeading)
{
    // The entity faces 170 degrees, close to the wrap, so both setting and reading have to go
    // across it.
    gcEntity* const pEntity = Controlled<gcSimpleControllerTemplate>(1, 170.0f);
    cs& common = *pEntity->GetCommonControllerState();
    // The pitch is a marker. Setting the relative heading must leave it at 12.
    common.m_fDesiredMovePitch = 12.0f;
    Owned<EntityVar> const pValue = Value<EntityVar>(EntityVar::RelativeMoveHeading);
    // The relative angle is added to the entity's heading and wrapped: 170 + 90 = 260, and 260 -
    // 360 = -100 is what the state stores.
    pValue->Set(90.0f);
    EXPECT_FLOAT_EQ(common.m_fDesiredMoveHeading, -100.0f);
    EXPECT_EQ(common.m_fDesiredMovePitch, 12.0f);
    // Reading subtracts the entity's heading again: -170 - 170 = -340, which wraps to 20.
    common.m_fDesiredMoveHeading = -170.0f;
    EXPECT_FLOAT_EQ(pValue->Evaluate(), 20.0f);
    // 100 - 170 = -70 is already within the half circle, so nothing is wrapped here.
    common.m_fDesiredMoveHeading = 100.0f;
    EXPECT_FLOAT_EQ(pValue->Evaluate(), -70.0f);
}

TEST_F(ControllerVariableTest, NavigationMeshUseAndAFollowedPath)
{
    gcEntity* const pEntity = Controlled<gcSimpleControllerTemplate>(1);
    cs& common = *pEntity->GetCommonControllerState();
    Owned<EntityVar> const pValue = Value<EntityVar>(EntityVar::UseNavMesh);
    // The flag is set by hand first, so that its absence after Set shows that switching mesh use
    // on drops the position known so far.
    common.m_nFlags |= cs::FLAG_NAV_POSITION_KNOWN;
    pValue->Set(1.0f);
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    EXPECT_FALSE(common.m_nFlags & cs::FLAG_NAV_POSITION_KNOWN);
    // In no world there is no mesh to find.
    EXPECT_EQ(common.m_navPosition.m_mesh.Get(), nullptr);
    pValue->Set(0.0f);
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    // A followed path that leaves the mesh.
    common.m_nFlags |= cs::FLAG_FOLLOWING_PATH;
    // Mesh use was just switched on, and still the value reads 0.0: while a path is followed, the
    // reading depends on whether FLAG_NAV_DESTINATION is set too.
    pValue->Set(1.0f);
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    // Just this flag changes, with no further Set, so the reading of 1.0 comes from the flags at
    // the moment of evaluation.
    common.m_nFlags |= cs::FLAG_NAV_DESTINATION;
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
}

TEST_F(ControllerVariableTest, OnlyTheBipedAndRigidBodyWriteForAnotherMachine)
{
    gcEntity* const pEntity = Controlled<gcSimpleControllerTemplate>(1);
    Owned<EntityVar> const pValue = Value<EntityVar>(EntityVar::DesiredHeading);
    // Written while the entity is local, so there is a known 30.0 to find again after the refused
    // write.
    pValue->Set(30.0f);
    {
        // The inner block limits the remote stretch to these two lines. The common state can be
        // read during it but not written, so 60.0 is dropped.
        RemoteOwner const remote(*pEntity);
        pValue->Set(60.0f);
        EXPECT_EQ(pValue->Evaluate(), 30.0f) << "read, not written";
    }

    // A second entity with a biped controller. From here on the values refer to this one, until
    // the simple entity is chosen again at the end.
    gcEntity* const pBiped = Controlled<gcNPCBipedControllerTemplate>(2);
    auto* const pController = static_cast<gcBipedController*>(pBiped->GetCurrentController());
    // The cast above isn't checked by itself. This test has to pass before the pointer is used on
    // the next lines.
    ASSERT_NE(dcast<gcBipedController*>(pController), nullptr);
    // 90 / 600 gives the 0.15 expected for AirTime below.
    pController->m_nAirTime = 90;
    pController->m_fPrevVerticalSpeed = -3.0f;
    // Stays in force to the end of the test, so the reads and writes of the biped below all happen
    // on an entity that another machine controls.
    RemoteOwner const remote(*pBiped);
    struct Case {
        int32_t nSelector;
        float fRead;
    };
    // Without a character controller the physics tests give 0.0.
    for (Case const c :
         {Case{gcValBipedControllerVariable::AirTime, 0.15f}, Case{gcValBipedControllerVariable::VerticalSpeed, -3.0f},
          Case{gcValBipedControllerVariable::MoveScale, 1.0f}, Case{gcValBipedControllerVariable::IsFalling, 0.0f},
          Case{gcValBipedControllerVariable::IsOnGround, 0.0f}, Case{gcValBipedControllerVariable::WallWalk, 0.0f},
          Case{3, 0.0f}, Case{14, 0.0f}}) {
        SCOPED_TRACE(c.nSelector);
        EXPECT_FLOAT_EQ(Value<gcValBipedControllerVariable>(c.nSelector)->Evaluate(), c.fRead);
    }
    // The biped value has no local-control gate, so this write arrives although the entity is
    // remote.
    Value<gcValBipedControllerVariable>(gcValBipedControllerVariable::MoveScale)->Set(0.5f);
    EXPECT_EQ(pController->m_fVerticalRootMotionScale, 0.5f);
    // AirTime can be read but not set: the 5.0 is dropped and the counter keeps its 90.
    Value<gcValBipedControllerVariable>(gcValBipedControllerVariable::AirTime)->Set(5.0f);
    EXPECT_EQ(pController->m_nAirTime, 90);

    // A simple controller is no biped.
    On(pEntity);
    // The selector that read 0.15 on the biped now gives 0.0, since the current controller is of
    // another class.
    EXPECT_EQ(Value<gcValBipedControllerVariable>(gcValBipedControllerVariable::AirTime)->Evaluate(), 0.0f);
}

TEST_F(ControllerVariableTest, TheBipedsCharacterControllerUnlessTheAnimationSaysOtherwise)
{
    using B = gcValBipedControllerVariable;
    gcEntity* const pEntity = Controlled<gcNPCBipedControllerTemplate>(1);
    auto* const pController = static_cast<gcBipedController*>(pEntity->GetCurrentController());
    eDynamicModel& model = pEntity->GetModel();
    // The test biped is built in the fixture's pool and handed to the model as its one physics
    // controller. The list must have its size, the entry and the current index before the biped
    // controller can find it.
    auto* const pPhysics = new (&m_pool) TestBiped();
    model.m_physicsControllers.SetSize(1);
    model.m_physicsControllers.Set(0, pPhysics);
    model.m_nCurrentController = 0;
    // The checks below mean nothing unless the controller really reaches this object, so the test
    // stops here if it doesn't.
    ASSERT_EQ(pController->GetBipedPhysicsController(), pPhysics);
    // Falling and sliding down a slide surface, in its third shape.
    pPhysics->m_fFallSpeed = 2.0f;
    // The model now falls and slides at once, and the value reports both as 1.0 while IsOnGround
    // is 0.0.
    pPhysics->m_bSlideSurface = true;
    pPhysics->m_nCurrentState = 2;
    struct Case {
        int32_t nSelector;
        float fRead;
    };
    for (Case const c : {Case{B::IsFalling, 1.0f}, Case{B::IsSliding, 1.0f}, Case{B::IsOnGround, 0.0f},
                         Case{B::ShapeIndex, 2.0f}, Case{B::WallWalk, 0.0f}}) {
        SCOPED_TRACE(c.nSelector);
        EXPECT_EQ(Value<B>(c.nSelector)->Evaluate(), c.fRead);
    }
    // Minus 0.5 switches wall walking on and reads back as 1.0. StateFlag and MotorEnabled differ:
    // they take a negative number as off.
    Value<B>(B::WallWalk)->Set(-0.5f);
    EXPECT_TRUE(pPhysics->m_bWallWalk);
    EXPECT_EQ(Value<B>(B::WallWalk)->Evaluate(), 1.0f);
    // The shape index can't be set through the value, so the state remains 2.
    Value<B>(B::ShapeIndex)->Set(0.0f);
    EXPECT_EQ(pPhysics->m_nCurrentState, 2);

    // The configuration about to play decides, else the one playing: bit 0
    // of its flags hides the fall and the slide.
    Owned<gcEntityAnimationConfig> const pQuiet(
        static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, nullptr)));
    Owned<gcEntityAnimationConfig> const pPlain(
        static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, nullptr)));
    // pQuiet has the deciding bit and pPlain has none, so swapping the two between playing and
    // queued shows which of them is asked.
    pQuiet->m_nAnimationFlags = 0x1;
    // Nothing is queued yet, so the playing configuration decides and hides both states.
    pController->m_pAnimationConfig = pQuiet.get();
    EXPECT_EQ(Value<B>(B::IsFalling)->Evaluate(), 0.0f);
    EXPECT_EQ(Value<B>(B::IsSliding)->Evaluate(), 0.0f);
    EXPECT_EQ(Value<B>(B::ShapeIndex)->Evaluate(), 2.0f) << "only the fall and the slide";
    // The queued configuration takes over from the playing one. pQuiet is still playing, but
    // pPlain is queued, and the fall shows again.
    pController->m_pQueuedAnimationConfig = pPlain.get();
    EXPECT_EQ(Value<B>(B::IsFalling)->Evaluate(), 1.0f);
    // The same the other way round: pPlain plays, pQuiet is queued, and the slide is hidden.
    pController->m_pAnimationConfig = pPlain.get();
    pController->m_pQueuedAnimationConfig = pQuiet.get();
    EXPECT_EQ(Value<B>(B::IsSliding)->Evaluate(), 0.0f);
    // The controller holds plain pointers to two configurations that this function owns. They are
    // taken back before the owners go out of scope, since the entity lives on in the fixture.
    pController->m_pAnimationConfig = nullptr;
    pController->m_pQueuedAnimationConfig = nullptr;
}

TEST_F(ControllerVariableTest, TheFlyingValueIsReadForALocalEntityOnly)
{
    gcEntity* const pEntity = Controlled<gcNPCFlyingControllerTemplate>(1);
    auto* const pFlying = dcast<gcFlyingController*>(pEntity->GetCurrentController());
    ASSERT_NE(pFlying, nullptr);
    EXPECT_EQ(pFlying->m_nFlyingState, 0);
    // -3 is not the starting state of 0, so a reading of -3.0 shows the field itself, and a later
    // 0.0 can be told from it.
    pFlying->m_nFlyingState = -3;
    Owned<gcValFlyingControllerVariable> const pValue = Value<gcValFlyingControllerVariable>(0);
    EXPECT_EQ(pValue->Evaluate(), -3.0f);
    // The flying state has no writing side. Set leaves the field alone even for a local entity.
    pValue->Set(7.0f);
    EXPECT_EQ(pFlying->m_nFlyingState, -3);
    EXPECT_EQ(Value<gcValFlyingControllerVariable>(1)->Evaluate(), 0.0f);
    RemoteOwner const remote(*pEntity);
    // The field still holds -3, but for a remote entity this value reads 0.0. The common state and
    // the biped's counters, by contrast, can be read there.
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
}

TEST_F(ControllerVariableTest, PartialWeightAndLookRecord)
{
    // The two entries serve as keys for the two partial controllers: 0 for the body part, 1 for
    // the look-at.
    gcEnumeration* const pParts = Named(1, {"Arms", "Head"});
    gcEntityTemplate* const pTemplate = Template(1);
    Controller<gcSimpleControllerTemplate>(*pTemplate);
    auto* const pBody =
        static_cast<gcPartialBodyControllerTemplate*>(gcPartialBodyControllerTemplate::New(&m_pool, pTemplate));
    pBody->m_key = Key(*pParts, 0);
    // The order of adding matters. The look-at controller is added second, and the test later
    // takes it from index 1 of the entity's partial controllers.
    pTemplate->m_partialControllers.Add(pBody);
    auto* const pLook = static_cast<gcLookAtControllerTemplate*>(gcLookAtControllerTemplate::New(&m_pool, pTemplate));
    pLook->m_key = Key(*pParts, 1);
    // Names the second look-at record of the model, so a value that always took the first would be
    // caught.
    pLook->m_nLookAtIndex = 1;
    pTemplate->m_partialControllers.Add(pLook);
    // The entity is made after both partial templates are in place, because its own controllers
    // come from them.
    gcEntity* const pEntity = Entity(1, *pTemplate);
    On(pEntity);

    Owned<gcValEntityPartialControllerVariable> const pWeight =
        Value<gcValEntityPartialControllerVariable>(gcValEntityPartialControllerVariable::AnimationWeight);
    // The controller reference is fixed to a key, so the same value can be pointed first at one
    // controller and then at the other.
    Fix(pWeight->m_controller, Key(*pParts, 0));
    EXPECT_EQ(pWeight->Evaluate(), 1.0f);
    pWeight->Set(0.5f);
    EXPECT_EQ(pWeight->Evaluate(), 0.5f);
    Fix(pWeight->m_controller, Key(*pParts, 1));
    EXPECT_EQ(pWeight->Evaluate(), 0.0f) << "a look-at controller has no weight";
    // Back to the body controller, whose weight is still the 0.5 set above.
    Fix(pWeight->m_controller, Key(*pParts, 0));
    {
        // Partial weights follow the same rule as the common state: with a remote entity the write
        // of 0.25 is dropped and the read goes on working.
        RemoteOwner const remote(*pEntity);
        pWeight->Set(0.25f);
        EXPECT_EQ(pWeight->Evaluate(), 0.5f);
    }

    Owned<gcValLookAtControllerVariable> const pHeading =
        Value<gcValLookAtControllerVariable>(gcValLookAtControllerVariable::LookHeading);
    Fix(pHeading->m_controller, Key(*pParts, 1));
    // The entity has no model template yet, so there is no record to write to. The call has to
    // pass without effect.
    pHeading->Set(30.0f);
    EXPECT_EQ(pHeading->Evaluate(), 0.0f) << "no model template: no record";

    // A model template with two look-ats, the second the controller's.
    auto* const pModel = static_cast<eDynamicModelTemplate*>(
        m_pFactory->CreateObject(eDynamicModelTemplate::Type(), cGUID(0x4D4F4400u, 1), false, 0, true));
    ASSERT_NE(pModel, nullptr);
    pModel->SetLoadResult(true);
    // Two look-at templates are needed because the controller's index is 1.
    for (int i = 0; i < 2; ++i)
        pModel->m_lookAtTemplates.Add(
            static_cast<eDynamicModelLookAtTemplate*>(eDynamicModelLookAtTemplate::New(&m_pool, pModel)));
    pTemplate->m_model = cHandleT<eGeomTemplate>(pModel);
    eDynamicModel& model = pEntity->GetModel();
    // The model gets as many records as the template has look-ats. The second is the one that
    // belongs to the controller.
    model.m_lookAtControllers.SetSize(2, eModelLookAtController());
    eModelLookAtController& record = model.m_lookAtControllers[1];
    // m_fHeading and m_fPitch are the angles reached so far, and they are what Evaluate reads. Set
    // writes to m_target instead, so the checks after a Set look there and not at the reading.
    record.m_fHeading = 12.0f;
    record.m_fPitch = -4.0f;
    // While the record aims at a point, these three numbers are its coordinates. They must not
    // survive as angles once the record is switched.
    record.m_target.Set(1.0f, 2.0f, 3.0f);
    record.m_nFlags = eModelLookAtController::FLAG_WORLD_TARGET | eModelLookAtController::FLAG_LOOK;
    auto* const pController = static_cast<gcLookAtController*>(pEntity->m_partialControllers[1]);
    // Mode and target handle are set so that the switch to fixed angles has something to undo: the
    // mode must change and the handle become empty.
    pController->m_nLookAtMode = gcLookAtController::MODE_POINT;
    pController->m_lookAtTarget = cHandle(pModel);

    Owned<gcValLookAtControllerVariable> const pPitch =
        Value<gcValLookAtControllerVariable>(gcValLookAtControllerVariable::LookPitch);
    Fix(pPitch->m_controller, Key(*pParts, 1));
    EXPECT_EQ(pHeading->Evaluate(), 12.0f);
    EXPECT_EQ(pPitch->Evaluate(), -4.0f);
    // Setting the heading of a record aiming at a point: fixed angles, the
    // pitch wanted 0.
    pHeading->Set(30.0f);
    EXPECT_EQ(pController->m_nLookAtMode, gcLookAtController::MODE_ANGLES);
    EXPECT_EQ(pController->m_lookAtTarget, cHandle());
    // At fixed angles x of the target holds the heading and y the pitch. The old point (1, 2, 3)
    // is gone: y and z are cleared and not carried over.
    EXPECT_EQ(record.m_target.x, 30.0f);
    EXPECT_EQ(record.m_target.y, 0.0f);
    EXPECT_EQ(record.m_target.z, 0.0f);
    // The flag for a point in the world is dropped, while FLAG_LOOK stays and the model goes on
    // looking.
    EXPECT_EQ(record.m_nFlags, eModelLookAtController::FLAG_LOOK);
    // At fixed angles the other angle stays.
    pPitch->Set(-8.0f);
    // The record is already at fixed angles, so nothing is cleared this time: the heading of 30
    // stays beside the new pitch.
    EXPECT_EQ(record.m_target.x, 30.0f);
    EXPECT_EQ(record.m_target.y, -8.0f);
    // A selector outside the table changes nothing.
    Owned<gcValLookAtControllerVariable> const pOther = Value<gcValLookAtControllerVariable>(2);
    Fix(pOther->m_controller, Key(*pParts, 1));
    pOther->Set(99.0f);
    EXPECT_EQ(pOther->Evaluate(), 0.0f);
    EXPECT_EQ(record.m_target.x, 30.0f);
    // The index past the model's records: no record.
    model.m_lookAtControllers.SetSize(1, eModelLookAtController());
    // The controller still asks for index 1 but a single record is left, so the reading is 0.0
    // where it was 12.0 before.
    EXPECT_EQ(pHeading->Evaluate(), 0.0f);
}

TEST_F(ControllerVariableTest, TheSimulatedControllersSubBodies)
{
    gcEntity* const pEntity = Controlled<gcSimpleControllerTemplate>(1);
    eDynamicModel& model = pEntity->GetModel();
    auto* const pPhysics = static_cast<TestSimulatedController*>(TestSimulatedController::New(&m_pool, &model));
    // The controller refers to these two local bodies and doesn't copy them, as the flag changed
    // later in the test shows. That is why the model's list is emptied before the function
    // returns.
    eRigidBodyState wheel;
    eRigidBodyState anchor;
    // The last argument is the inverse mass: 0.5 gives the wheel a mass of 1 / 0.5 = 2.0, and 0
    // gives the anchor an infinite one.
    pPhysics->Attach(&wheel, 0, 0.5f);
    pPhysics->Attach(&anchor, 1, 0.0f);
    // The value finds a sub-body by the name in its configuration, so these must match the part
    // names used below.
    pPhysics->Config(0).m_name.Set("Wheel");
    pPhysics->Config(1).m_name.Set("Anchor");
    // The velocity (3, 4, 0) has the length 5, the speed expected below, and the angular velocity
    // has the length 2.
    wheel.m_linearVelocity.Set(3.0f, 4.0f, 0.0f);
    wheel.m_angularVelocity.Set(0.0f, 0.0f, 2.0f);
    // The two bodies differ in both flags: the wheel is awake and in fluid, the anchor asleep and
    // dry. This separates the questions about one part from those about the whole controller.
    wheel.m_nFlags |= eRigidBodyState::FLAG_IN_FLUID;
    anchor.m_nFlags |= eRigidBodyState::FLAG_ASLEEP;
    // One simple motor, "Spin", off as it starts.
    Owned<TestSimulatedTemplate> const pTemplate(
        static_cast<TestSimulatedTemplate*>(TestSimulatedTemplate::New(&m_pool, nullptr)));
    // The name "Spin" stands in the template's motor configuration, and the motor itself is added
    // to the controller at the same index 0. Both lists need their entry for the name to lead to
    // the motor.
    auto* const pSpinConfig = static_cast<eSimpleMotorConfig*>(eSimpleMotorConfig::New(&m_pool, pTemplate.get()));
    pSpinConfig->m_name.Set("Spin");
    pTemplate->m_motorConfigs.Add(pSpinConfig);
    pPhysics->m_pTemplate = pTemplate.get();
    auto* const pSpin = static_cast<eSimpleMotor*>(eSimpleMotor::New(&m_pool, pPhysics));
    pPhysics->m_motors.Add(pSpin);
    // Installs the controller as the model's current one, after its bodies, names and motor are
    // complete.
    model.m_physicsControllers.SetSize(1);
    model.m_physicsControllers.Set(0, pPhysics);
    model.m_nCurrentController = 0;

    using R = gcValRigidBodyControllerVariable;
    // Makes a value for one selector and part. The name passes through "%s", and an empty name is
    // used for the questions about the controller as a whole.
    auto const value = [&](int32_t nSelector, char const* pPart) {
        Owned<R> pValue = Value<R>(nSelector);
        pValue->m_part.Set("%s", pPart);
        return pValue;
    };
    struct Case {
        int32_t nSelector;
        char const* pPart;
        float fRead;
    };
    // A name that fits nothing reads 0.0, also for the mass. For the whole controller, one body is
    // enough: the wheel alone makes it awake and in fluid, although the anchor is neither.
    Case const kCases[] = {
        {R::IsSubObjectAwake, "Wheel", 1.0f},
        {R::IsSubObjectAwake, "Anchor", 0.0f},
        {R::SubObjectMass, "Wheel", 2.0f},
        {R::SubObjectMass, "Anchor", std::numeric_limits<float>::infinity()},
        {R::SubObjectMass, "Missing", 0.0f},
        {R::IsSubObjectInFluid, "Wheel", 1.0f},
        {R::IsSubObjectInFluid, "Anchor", 0.0f},
        {R::IsAwake, "", 1.0f}, // one sub-body still moves
        {R::IsInFluid, "", 1.0f},
        {R::GravityScale, "", 1.0f},
        {R::MotorEnabled, "Wheel", 0.0f}, // a sub-body, no motor
        {R::MotorEnabled, "Spin", 0.0f},
        {R::SubObjectSpeed, "Wheel", 5.0f},
        {R::SubObjectAngularSpeed, "Wheel", 2.0f},
        {R::SubObjectSpeed, "Missing", 0.0f},
        {9, "Wheel", 0.0f},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.nSelector << " " << c.pPart);
        EXPECT_EQ(value(c.nSelector, c.pPart)->Evaluate(), c.fRead);
    }
    // Now both bodies are asleep, and just then does the whole controller read as not awake.
    wheel.m_nFlags |= eRigidBodyState::FLAG_ASLEEP;
    EXPECT_EQ(value(R::IsAwake, "")->Evaluate(), 0.0f);

    // The gravity scale clamps to [0, 10] and the motor switches on above
    // 0, whoever controls the entity.
    RemoteOwner const remote(*pEntity);
    // 0.5 is above 0 and switches the motor on, and it reads back as 1.0. The -1.0 further down
    // switches it off again.
    value(R::MotorEnabled, "Spin")->Set(0.5f);
    EXPECT_TRUE(pSpin->m_bEnabled);
    EXPECT_EQ(value(R::MotorEnabled, "Spin")->Evaluate(), 1.0f);
    value(R::MotorEnabled, "Spin")->Set(-1.0f);
    EXPECT_FALSE(pSpin->m_bEnabled);
    // "Wheel" is a sub-body and not a motor, so this call finds nothing to switch and "Spin" must
    // stay off.
    value(R::MotorEnabled, "Wheel")->Set(1.0f);
    EXPECT_FALSE(pSpin->m_bEnabled);
    // 12 is cut to 10 and -1 is raised to 0, while 2.5 lies within the range and is stored
    // unchanged.
    for (auto const& [fSet, fStored] : {std::pair{12.0f, 10.0f}, std::pair{-1.0f, 0.0f}, std::pair{2.5f, 2.5f}}) {
        value(R::GravityScale, "")->Set(fSet);
        EXPECT_EQ(pPhysics->m_fGravityScale, fStored);
    }
    // With no current physics controller the value reads 0.0, although the controller in the list
    // still holds the scale of 2.5.
    model.m_nCurrentController = -1;
    EXPECT_EQ(value(R::GravityScale, "")->Evaluate(), 0.0f);
    // The controller goes while its bodies are still there.
    model.m_physicsControllers.SetSize(0);
}
