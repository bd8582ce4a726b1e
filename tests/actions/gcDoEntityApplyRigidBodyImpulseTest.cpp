// The physics actions: their stored forms through the family checks (the
// push's version 4 without its last six values, the shape's integer of
// versions 1 to 3), their texts, and their runs against a body controller
// that records what it is given: the push's direction and where it
// applies, the linear and angular parts, the mask copied without a
// local-control test, the attractor set and cleared, and the entity
// without controllers.
#include "actions/gcDoEntityApplyRigidBodyImpulse.h"

#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "math/mOCS.h"
#include "physics/dynamics/ePhysicsController.h"
#include "platform/eConfigBase.h"
#include "script/values/gcValue.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionControllers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Push = gcDoEntityApplyRigidBodyImpulse;
using Shape = gcDoEntityBipedSetShape;
using Mask = gcDoEntitySetCollisionMask;
using Attractor = gcDoEntitySetAttractor;

// A body controller that records the pushes it is given and keeps a mask.
class RecordingBody : public ePhysicsController {
    // This pairs with the C_TYPE_DEFINE behind the unnamed namespace. GiveBody creates the body
    // through New and casts the result back to this class.
    C_TYPE(RecordingBody)

public:
    // What first and second mean depends on the call: the linear and angular parts for an impulse
    // or a force, but the point and then the push for the positioned calls. pWhat points at string
    // literals, so a copied Call owns nothing.
    struct Call {
        char const* pWhat;
        int nBody;
        mVec3 first;
        mVec3 second;
    };

    explicit RecordingBody(cBase* pOwner) : ePhysicsController(pOwner) {}
    // The overrides from here to SetPosition keep nothing. The getters that answer through
    // pointers leave the caller's variables untouched, so code that relies on a velocity, mass or
    // position from this body gets no usable value.
    void AssignCopy(cBase const*) override {}
    void Activate(eDynamicModel*) override {}
    void Deactivate(eDynamicModel*) override {}
    void PostUpdate(mOCS*, eDynamicModel*) const override {}
    float GetColliderHeight() const override { return 0.0f; }
    void GetVelocity(int, mVec3 const&, mVec3*) const override {}
    void GetVelocity(int, mVec3*, mVec3*) const override {}
    void GetInvMass(int, float*, mVec3*) const override {}
    void GetLocalToWorld(int, mOCS*) const override {}
    void GetPosition(int, mVec3*) const override {}
    void SetPosition(int, mVec3 const&) override {}
    void ApplyImpulse(int nBody, mVec3 const& linear, mVec3 const& angular) override
    {
        m_calls.push_back({"impulse", nBody, linear, angular});
    }
    void ApplyForce(int nBody, mVec3 const& force, mVec3 const& torque) override
    {
        m_calls.push_back({"force", nBody, force, torque});
    }
    void ApplyPositionedImpulse(int nBody, mVec3 const& point, mVec3 const& impulse) override
    {
        m_calls.push_back({"positioned impulse", nBody, point, impulse});
    }
    void ApplyPositionedForce(int nBody, mVec3 const& point, mVec3 const& force) override
    {
        m_calls.push_back({"positioned force", nBody, point, force});
    }
    // The mask is kept and handed back as it is, so one body can serve as the source of another's
    // mask.
    uint32_t GetCollisionMask() const override { return m_nMask; }
    void SetCollisionMask(uint32_t nMask) override { m_nMask = nMask; }

    // Calls are added in order and not cleared between runs, so a later check counts the earlier
    // ones too: the second push of a test is m_calls[1], with a size of 2.
    std::vector<Call> m_calls;
    uint32_t m_nMask = 0;
};

// The tolerance is needed because directions come from angles. The cosine of 90 degrees in
// floating point is a tiny number and not exactly 0.
void ExpectNear(mVec3 const& a, mVec3 const& b, char const* pWhat)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << pWhat;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << pWhat;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << pWhat;
}

} // namespace

C_TYPE_DEFINE(RecordingBody, ePhysicsController, .m_nTypeId = 1008);

TEST_F(ActionFamilyTest, PhysicsActions)
{
    // The last number of each row again equals the literals its lambda sets: 9, 1, 0 and 1.
    CheckFamily({
        {"gcDoEntityApplyRigidBodyImpulse", 0, 11, "<none>.ApplyImpulseAtHelper(  )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Push&>(base);
             a.m_nKind = 1;
             a.m_nWhere = Push::WhereLinearAngular;
             a.m_helper.Set("Hand");
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             // The loop gives the nine fields the values 1 to 9 in the order listed, from 1 for
             // the heading to 9 for linear Z. With no value used twice, two fields swapped in the
             // stored form can be told apart.
             float f = 1.0f;
             for (gcDesiredValue* p : {&a.m_heading, &a.m_pitch, &a.m_magnitude, &a.m_angularHeading, &a.m_angularPitch,
                                       &a.m_angularRate, &a.m_linearX, &a.m_linearY, &a.m_linearZ})
                 p->Set(test.Literal(f++, a));
         },
         "<Participant1>.ApplyForceAtLinearAngular( Hand )", 9},
        {"gcDoEntityBipedSetShape", 0, 11, "<Initiator>.BipedController.SetShape( 0, offset{ 0.0, 0.0, 0.0 } )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Shape&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
             a.m_shape.Set(test.Literal(3.0f, a));
             a.m_fOffsetX = 1.0f;
             a.m_fOffsetY = -2.5f;
             // 0.25 is held exactly and lies midway between 0.2 and 0.3. The expected text, with
             // its single decimal, has 0.2.
             a.m_fOffsetZ = 0.25f;
         },
         "<Participant2>.BipedController.SetShape( 3.000, offset{ 1.0, -2.5, 0.2 } )", 1},
        {"gcDoEntitySetCollisionMask", 0, 11, "<Initiator>.SetCollisionMask( <none> )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<Mask&>(base);
             // Both a mask and a source are set. With copying on, the text names the source and
             // leaves out the mask's own 1, 3.
             a.m_nMask = 5;
             a.m_nCopyFromSource = 1;
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             a.m_source.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant3;
         },
         "<Participant1>.SetCollisionMask( <Participant3> )", 0},
        {"gcDoEntitySetAttractor", 0, 11, "<none>.AttractTo( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Attractor&>(base);
             // Mode 2 has no text at all: the expected string is empty although both references,
             // the node and its number are set.
             a.m_nMode = 2;
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityInitiator;
             a.m_attractor.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             a.m_node.Set("Tail");
             a.m_nodeNumber.Set(test.Literal(2.7f, a));
         },
         "", 1},
    });
}

TEST_F(ActionFamilyTest, PhysicsTextsAndOlderBlocks)
{
    Owned<Push> const pPush(static_cast<Push*>(Push::New(&m_pool, nullptr)));
    pPush->m_helper.Set("Hand");
    // The helper stays set, but the text leaves it out, as the event's location supplies the point
    // in this mode.
    pPush->m_nWhere = Push::WhereEventLocation;
    EXPECT_EQ(Text(*pPush), "<none>.ApplyImpulseAtEventLocation(  )");
    // A value outside the named places is shown in the linear and angular form.
    pPush->m_nWhere = 7;
    EXPECT_EQ(Text(*pPush), "<none>.ApplyImpulseAtLinearAngular( Hand )");

    Owned<Mask> const pMask(static_cast<Mask*>(Mask::New(&m_pool, nullptr)));
    // Bits 0, 2 and 31 read as 1, 3, 32, the same numbering from 1 as the group mask of the
    // activation action.
    pMask->m_nMask = 0x80000005u;
    EXPECT_EQ(Text(*pMask), "<Initiator>.SetCollisionMask( 1, 3, 32 )");

    Owned<Attractor> const pAttractor(static_cast<Attractor*>(Attractor::New(&m_pool, nullptr)));
    pAttractor->m_node.Set("Tail");
    pAttractor->m_nodeNumber.Set(Literal(2.7f, *pAttractor));
    // The node's name and the text of its number are joined without a space, so Tail and 2.7 give
    // Tail2.700.
    EXPECT_EQ(Text(*pAttractor), "<none>.AttractTo( <none>.Tail2.700 )");
    pAttractor->m_nMode = Attractor::ModeCancel;
    EXPECT_EQ(Text(*pAttractor), "<none>.CancelAttract( )");

    // A version 4 push holds the heading, pitch and magnitude only.
    gcActionClass const* const pEntry = FindClass("gcDoEntityApplyRigidBodyImpulse");
    // The entry is dereferenced below to write the older version, so the test has to stop here if
    // the class is not found.
    ASSERT_NE(pEntry, nullptr);
    float f = 1.0f;
    for (gcDesiredValue* p :
         {&pPush->m_heading, &pPush->m_pitch, &pPush->m_magnitude, &pPush->m_angularHeading, &pPush->m_angularPitch,
          &pPush->m_angularRate, &pPush->m_linearX, &pPush->m_linearY, &pPush->m_linearZ})
        p->Set(Literal(f++, *pPush));
    Owned<Push> const pRead(static_cast<Push*>(Push::New(&m_pool, nullptr)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pPush, 4), *pRead));
    // The magnitude is the third field filled, so 3.0 shows that the three values came back in
    // their places.
    EXPECT_EQ(pRead->m_magnitude.Evaluate(), 3.0f);
    // The source held 4 to 9 in these fields. pRead is new, so a null pointer here means that
    // nothing was read for them.
    for (gcDesiredValue const* p : {&pRead->m_angularHeading, &pRead->m_angularPitch, &pRead->m_angularRate,
                                    &pRead->m_linearX, &pRead->m_linearY, &pRead->m_linearZ})
        EXPECT_EQ(p->Get(), nullptr);

    // A version 2 shape block, spelled out with the statement and reference
    // writers: the shape as the integer 7, no offset.
    WriteMarkedFile("Scripts/shape.act", [&](cFile& file) {
        Owned<Shape> const pSource(static_cast<Shape*>(Shape::New(&m_pool, nullptr)));
        cWriteBlock outer(file, 2);
        // The qualified call writes the base class's part alone, where a plain Write would put
        // down the whole action in its present form. The order of statement, entity reference and
        // shape has to match the order in which the block is read.
        pSource->gcAction::Write(file);
        pSource->m_entity.Write(file);
        // The explicit type fixes the width of what is written at 4 bytes.
        outer.Write(int32_t{7});
    });
    Owned<Shape> const pShape(static_cast<Shape*>(Shape::New(&m_pool, nullptr)));
    // A value other than 0 is put in first, so that the text at the end can show whether the read
    // left the offset alone or reset it.
    pShape->m_fOffsetX = 9.0f;
    ASSERT_TRUE(ReadBeforeMarker("Scripts/shape.act", *pShape, &m_pool));
    // The old integer arrives as a number value object, which lets the shape be evaluated the same
    // way for old and new blocks. The null check stops the test before the pointer is used.
    ASSERT_NE(pShape->m_shape.Get(), nullptr);
    EXPECT_TRUE(pShape->m_shape.Get()->IsA(gcValNumber::Type()));
    EXPECT_EQ(pShape->m_shape.Evaluate(), 7.0f);
    EXPECT_EQ(Text(*pShape), "<Initiator>.BipedController.SetShape( 7.000, offset{ 9.0, 0.0, 0.0 } )")
        << "a version 2 block has no offset to read";
}

namespace {

class PhysicsRunTest : public ActionControllerTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because its helpers and its frame are used on the
        // lines that follow.
        ActionControllerTest::SetUp();
        m_pEntity = ControlledEntity(1);
        m_pBody = GiveBody(*m_pEntity);
        m_pOther = ControlledEntity(2);
        m_pOtherBody = GiveBody(*m_pOther);
        m_pBare = Entity(3, *Template(3));
        m_frame.m_params.m_pInitiator = m_pEntity;
        // Index 0 answers to EntityParticipant1 and index 1 to EntityParticipant2. A test that
        // names Participant1 therefore gets the second controlled entity, and one that names
        // Participant2 gets the bare one.
        m_frame.m_params.m_pParticipants[0] = m_pOther;
        m_frame.m_params.m_pParticipants[1] = m_pBare;
    }
    RecordingBody* GiveBody(gcEntity& entity)
    {
        eDynamicModel& model = entity.GetModel();
        auto* const pBody = static_cast<RecordingBody*>(RecordingBody::New(&m_pool, &model));
        // The array needs its one slot before the body can be stored at index 0. The current index
        // is then pointed at that slot, which makes the body the one in use.
        model.m_physicsControllers.SetSize(1);
        model.m_physicsControllers.Set(0, pBody);
        model.m_nCurrentController = 0;
        return pBody;
    }
    gcEntity* m_pEntity = nullptr;
    gcEntity* m_pOther = nullptr;
    // An entity without controllers or a body.
    gcEntity* m_pBare = nullptr;
    RecordingBody* m_pBody = nullptr;
    RecordingBody* m_pOtherBody = nullptr;
};

} // namespace

// Heading 90, pitch 0, magnitude 2 push along -X; at a helper the model
// lacks, at the model's own position; at the event's location; a force
// through the positioned force. The default entity names nothing.
TEST_F(PhysicsRunTest, PushesAtAPointAlongHeadingAndPitch)
{
    Owned<Push> const pAction = New<Push>();
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no entity by default";
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityInitiator;
    // The pitch has no value yet and counts as 0. Heading 90 gives the direction (-1, 0, 0), and
    // the magnitude of 2 scales it to (-2, 0, 0).
    Set(pAction->m_heading, *pAction, 90.0f);
    Set(pAction->m_magnitude, *pAction, 2.0f);
    pAction->m_helper.Set("Nowhere");
    mOCS place = mOCS::Identity();
    place.position.Set(4.0f, 5.0f, 6.0f);
    m_pEntity->GetModel().PlaceAt(place);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    ASSERT_EQ(m_pBody->m_calls.size(), 1u);
    EXPECT_STREQ(m_pBody->m_calls[0].pWhat, "positioned impulse");
    EXPECT_EQ(m_pBody->m_calls[0].nBody, 0);
    ExpectNear(m_pBody->m_calls[0].first, {4.0f, 5.0f, 6.0f}, "at the model");
    ExpectNear(m_pBody->m_calls[0].second, {-2.0f, 0.0f, 0.0f}, "the push");

    pAction->m_nWhere = Push::WhereEventLocation;
    // Kind 1 is the force. The run above used the default kind and was recorded as an impulse.
    pAction->m_nKind = 1;
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "the frame has no location";
    mOCS location = mOCS::Identity();
    location.position.Set(1.0f, 2.0f, 3.0f);
    // The frame holds a pointer to this local variable, so the variable has to outlive the runs
    // that read it.
    m_frame.m_params.m_pLocation = &location;
    Set(pAction->m_pitch, *pAction, 90.0f);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    // Two calls and not three: the run that found no location recorded nothing.
    ASSERT_EQ(m_pBody->m_calls.size(), 2u);
    EXPECT_STREQ(m_pBody->m_calls[1].pWhat, "positioned force");
    ExpectNear(m_pBody->m_calls[1].first, {1.0f, 2.0f, 3.0f}, "at the location");
    // At pitch 90 the horizontal part shrinks to nothing, so the heading of 90 no longer matters
    // and the whole magnitude of 2 goes into z.
    ExpectNear(m_pBody->m_calls[1].second, {0.0f, 0.0f, 2.0f}, "straight up");

    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no controller, no body";
}

// The angular axis scaled by 2 x rate x one step; the linear part as
// given. A force passes the axis as built; an impulse needs the first
// collider's axes, which a model without colliders lacks: nothing then.
TEST_F(PhysicsRunTest, LinearAndAngularParts)
{
    Owned<Push> const pAction = New<Push>();
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityInitiator;
    pAction->m_nWhere = Push::WhereLinearAngular;
    pAction->m_nKind = 1;
    // The angular axis is built like the push's direction, so heading 90 gives (-1, 0, 0). A rate
    // of 3 then makes the x part -1 x 2 x 3 x step, which is the -6 x step expected below.
    Set(pAction->m_angularHeading, *pAction, 90.0f);
    Set(pAction->m_angularRate, *pAction, 3.0f);
    // Linear Y is left without a value and is expected as 0 in the recorded force.
    Set(pAction->m_linearX, *pAction, 1.0f);
    Set(pAction->m_linearZ, *pAction, -4.0f);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    ASSERT_EQ(m_pBody->m_calls.size(), 1u);
    EXPECT_STREQ(m_pBody->m_calls[0].pWhat, "force");
    ExpectNear(m_pBody->m_calls[0].first, {1.0f, 0.0f, -4.0f}, "linear");
    // The update time counts in 1/600 of a second, so a setting of 20 would give 20 / 600, or
    // about 0.033 seconds. Working the step out from the setting keeps the expected value right
    // when the rate changes.
    float const fStep = static_cast<float>(static_cast<int>(eConfigBase::s_updateTime)) / 600.0f;
    ExpectNear(m_pBody->m_calls[0].second, {-6.0f * fStep, 0.0f, 0.0f}, "angular");

    pAction->m_nKind = Push::KindImpulse;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    // The count stays at 1, so the linear part is not applied on its own when the angular part
    // cannot be worked out.
    EXPECT_EQ(m_pBody->m_calls.size(), 1u);
}

// The mask is set on an entity controlled elsewhere too, copied from the
// source's body when asked; without a body on either side: 0.0.
TEST_F(PhysicsRunTest, CollisionMasks)
{
    Owned<Mask> const pAction = New<Mask>();
    pAction->m_nMask = 0x30;
    {
        // The guard lives only inside these braces, which limits the remote ownership to this one
        // run.
        RemoteOwner const remote(*m_pEntity);
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
    }
    EXPECT_EQ(m_pBody->m_nMask, 0x30u);
    // This mask differs from the action's own 0x30, so the check below can tell a copied mask from
    // one that was set.
    m_pOtherBody->m_nMask = 0x7;
    pAction->m_nCopyFromSource = 1;
    pAction->m_source.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pBody->m_nMask, 0x7u);
    pAction->m_source.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    // Copying is switched off again so that the bare source no longer plays a part and the 0.0
    // comes from the bare target alone.
    pAction->m_nCopyFromSource = 0;
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
}

// Attract sets the handle (node -1 for a node the model lacks), cancel
// clears it even with an attractor named; a missing attractor or another
// mode: 1.0, unchanged; an entity without controllers: 0.0.
TEST_F(PhysicsRunTest, AttractorsSetAndCleared)
{
    Owned<Attractor> const pAction = New<Attractor>();
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityInitiator;
    // The reference is taken once and read after each run, as the attractor is kept in the
    // entity's shared controller state and not in the action.
    gcEntityControllerCommonState& common = *m_pEntity->GetCommonControllerState();
    EXPECT_EQ(pAction->Evaluate(), 1.0f) << "no attractor";
    EXPECT_EQ(common.m_attractorTarget.Get(), nullptr);

    pAction->m_attractor.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
    pAction->m_node.Set("Tail");
    Set(pAction->m_nodeNumber, *pAction, 2.7f);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(common.m_attractorTarget.Get(), m_pOther);
    // The model has no node by that name, so the number 2.7 has no effect on the result and the
    // attractor is still set.
    EXPECT_EQ(common.m_nAttractorNode, -1);

    // 5 is neither attract nor cancel. The 1.0 does not show that nothing was done; the unchanged
    // handle does.
    pAction->m_nMode = 5;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(common.m_attractorTarget.Get(), m_pOther);
    pAction->m_nMode = Attractor::ModeCancel;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(common.m_attractorTarget.Get(), nullptr);

    // The mode goes back to attract so that the 0.0 below is due to the entity and not to the
    // mode.
    pAction->m_nMode = Attractor::ModeAttract;
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "nowhere to keep it";
}

// Only a biped controller with a biped body takes a shape.
TEST_F(PhysicsRunTest, AShapeNeedsABiped)
{
    Owned<Shape> const pAction = New<Shape>();
    // The action's default entity is the initiator, which here has a controller and a
    // RecordingBody, neither of them for a biped.
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "a simple controller";
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no controller";
}
