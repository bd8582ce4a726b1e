// The aiming actions: their stored forms through the family checks, then
// on entities of a rigged model: the look-at walk over the controllers
// with the key (stopping at the first slot past the model's list), the
// three target kinds and the node each keeps or replaces, and a curve
// retargeted to a node (hidden until its next update) or a point, on a
// curve controller only.
#include "actions/gcDoEntitySetLookAtTarget.h"

#include "effects/eGeomCurve.h"
#include "entity/controllers/gcLookAtController.h"
#include "entity/controllers/gcSubGeomController.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using LookAt = gcDoEntitySetLookAtTarget;
using Curve = gcDoEntitySetGeomCurveTarget;

} // namespace

// Both fill functions also set fields that the chosen kind does not print, such as the target
// entity. The text cannot show those, so they are covered by the stored form alone.
TEST_F(ActionFamilyTest, AimingTargets)
{
    CheckFamily({
        {"gcDoEntitySetLookAtTarget", 0, 11, "<Initiator>[<none>].LookAtEntityNode( <Initiator>. )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<LookAt&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             a.m_controller.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_1;
             // An own node needs no target entity, so the expected text names just Head, though
             // m_targetEntity is set below.
             a.m_nKind = LookAt::KindOwnNode;
             a.m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityIterator;
             a.m_node.Set("Head");
         },
         "<Participant1>[???].AlignToEntityNode( Head )", 0},
        {"gcDoEntitySetGeomCurveTarget", 0, 11, "<Initiator>[SubGeom0].SetTargetEntityNode( <Initiator>. )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<Curve&>(base);
             a.m_nSubGeom = 2;
             a.m_nKind = Curve::KindPoint;
             a.m_point.m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject1;
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject2;
             a.m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityIterator;
             a.m_node.Set("Tip");
         },
         "<TempObject2>[SubGeom2].SetTargetPoint( ??? )", 0},
    });
}

namespace {

// Gives the tests entities that share one rigged model, so the node name Head resolves to the same
// index on the looking entity and on its target.
class AimingTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Naming node 2 is what makes 2 the expected index wherever a test looks up Head.
        m_rig.mesh.m_nodes[2].m_name.Set("Head");
        // The values only have to differ from an empty key, so that controllers without the key do
        // not match it.
        m_key.m_handle.m_nHandle = 0x7A11;
        m_key.m_subHandle.m_nSubHandle = 0x10005;
    }
    // An entity of the rig whose template lists look-at controllers aiming
    // the slots given, the first nKeyed of them with the key.
    gcEntity* Looking(uint32_t nId, std::initializer_list<int> slots, int nKeyed)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        pTemplate->m_model = cHandleT<eGeomTemplate>(&m_rig.modelTemplate);
        int i = 0;
        for (int nSlot : slots) {
            auto* p = static_cast<gcLookAtControllerTemplate*>(gcLookAtControllerTemplate::New(&m_pool, pTemplate));
            p->m_nLookAtIndex = static_cast<int8_t>(nSlot);
            // The counter rises for each slot, keyed or not. With five slots and nKeyed 4,
            // controllers 0 to 3 get the key and controller 4 keeps an empty one.
            if (i++ < nKeyed)
                p->m_key = m_key;
            pTemplate->m_partialControllers.Add(p);
        }
        return Entity(nId, *pTemplate);
    }
    // The cast is unchecked and holds only for entities from Looking, which lists nothing but
    // look-at controllers. The index must be within that list.
    static gcLookAtController& Controller(gcEntity& entity, int i)
    {
        return *static_cast<gcLookAtController*>(entity.m_partialControllers[i]);
    }
    // The action's own entity stays at its default, the Initiator, so this also writes the given
    // entity into the shared frame. When a test makes several actions, the last call decides which
    // entity they all act on.
    Owned<LookAt> LookAction(gcEntity& entity, int32_t nKind)
    {
        Owned<LookAt> p(static_cast<LookAt*>(LookAt::New(&m_pool, nullptr)));
        m_frame.m_params.m_pInitiator = &entity;
        p->m_controller.m_source.m_key = m_key;
        p->m_nKind = nKind;
        p->m_node.Set("Head");
        return p;
    }

    model_animation::AnimatedModel m_rig{4, 0, 1};
    gcEnumerationKey m_key;
    TestFrame m_frame;
};

} // namespace

TEST_F(AimingTest, TheWalkSetsEachKeyedControllerAndStopsAtASlotPastTheList)
{
    // Slots 0, 0, 1 (past the one slot), 0; the fourth has no key.
    gcEntity* const pEntity = Looking(1, {0, 0, 1, 0, 0}, 4);
    gcEntity* const pTarget = Looking(2, {0}, 0);
    m_frame.m_params.m_pParticipants[0] = pTarget;
    Owned<LookAt> const pAction = LookAction(*pEntity, LookAt::KindEntityNode);
    pAction->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
    // The walk sets controllers 0 and 1, then meets slot 1 at controller 2, past the model's
    // single slot, and ends there. The result is 1.0 all the same.
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Controller(*pEntity, i).m_nLookAtMode, gcLookAtController::MODE_ENTITY_NODE);
        EXPECT_EQ(Controller(*pEntity, i).m_lookAtEntity, cHandle(pTarget));
        EXPECT_EQ(Controller(*pEntity, i).m_nLookAtNode, 2);
    }
    // These keep the mode they started in for different reasons: 2 has the bad slot, 3 has the key
    // and a good slot but comes after the stop, and 4 has no key.
    for (int i : {2, 3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Controller(*pEntity, i).m_nLookAtMode, gcLookAtController::MODE_ANGLES);
    }

    // No controller with the key: 1.0, nothing changed.
    pAction->m_controller.m_source.m_key.m_subHandle.m_nSubHandle = 0x10006;
    // The kind is changed as well, so that a controller matched by mistake would show
    // MODE_OWN_NODE in the check below.
    pAction->m_nKind = LookAt::KindOwnNode;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Controller(*pEntity, 0).m_nLookAtMode, gcLookAtController::MODE_ENTITY_NODE);
}

TEST_F(AimingTest, APointKeepsTheNodeAndAnOwnNodeReplacesIt)
{
    gcEntity* const pEntity = Looking(1, {0}, 1);
    gcLookAtController& controller = Controller(*pEntity, 0);
    // The node and entity start at values that no action here would set, so it can be seen that a
    // point keeps the node but clears the entity.
    controller.m_nLookAtNode = 3;
    controller.m_lookAtEntity = cHandle(pEntity);
    Owned<LookAt> const pPoint = LookAction(*pEntity, LookAt::KindPoint);
    EXPECT_EQ(pPoint->Evaluate(), 1.0f);
    EXPECT_EQ(controller.m_nLookAtMode, gcLookAtController::MODE_POINT);
    EXPECT_EQ(controller.m_nLookAtNode, 3);
    EXPECT_EQ(controller.m_lookAtEntity, cHandle());

    Owned<LookAt> const pOwn = LookAction(*pEntity, LookAt::KindOwnNode);
    EXPECT_EQ(pOwn->Evaluate(), 1.0f);
    EXPECT_EQ(controller.m_nLookAtMode, gcLookAtController::MODE_OWN_NODE);
    EXPECT_EQ(controller.m_nLookAtNode, 2);
    pOwn->m_node.Set("Tail");
    pOwn->Evaluate();
    // The failed lookup overwrites the 2 found before, so a missing name does not leave the
    // controller aiming at the old node.
    EXPECT_EQ(controller.m_nLookAtNode, -1) << "a node the model lacks";

    // A target naming nothing: handle 0, node -1.
    Owned<LookAt> const pNobody = LookAction(*pEntity, LookAt::KindEntityNode);
    // The frame has no Participant3, so the target resolves to nothing. The controller still
    // switches to MODE_ENTITY_NODE, as the check after the next action relies on.
    pNobody->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant3;
    EXPECT_EQ(pNobody->Evaluate(), 1.0f);
    EXPECT_EQ(controller.m_lookAtEntity, cHandle());
    EXPECT_EQ(controller.m_nLookAtNode, -1);

    // Another kind changes nothing.
    Owned<LookAt> const pOther = LookAction(*pEntity, 3);
    // Set to 1 because the previous action left -1 here. A lookup of Head would give 2 and a
    // failed one -1, so 1 can remain only if the node is not written.
    controller.m_nLookAtNode = 1;
    EXPECT_EQ(pOther->Evaluate(), 1.0f);
    EXPECT_EQ(controller.m_nLookAtMode, gcLookAtController::MODE_ENTITY_NODE);
    EXPECT_EQ(controller.m_nLookAtNode, 1);
    EXPECT_EQ(ExpressionText(*pOther), "<Initiator>");
}

TEST_F(AimingTest, ACurveRetargetedToANodeHidesUntilItsNextUpdate)
{
    gcEntity* const pEntity = Looking(1, {}, 0);
    gcEntity* const pTarget = Looking(2, {}, 0);
    auto* const pCurve = static_cast<gcGeomCurveController*>(gcGeomCurveController::New(&m_pool, pEntity));
    // The test owns the curve, and the controller is merely lent a pointer to it, which has to be
    // taken back before this goes out of scope.
    Owned<eGeomCurve> const pGeom(new (&m_pool) eGeomCurve(nullptr));
    pCurve->m_pGeom = pGeom.get();
    pEntity->m_subGeomControllers.Add(pCurve);
    // The list is now a curve at 0 and a trail at 1, which makes 2 the first index past its end.
    pEntity->m_subGeomControllers.Add(static_cast<gcSubGeomController*>(gcGeomTrailController::New(&m_pool, pEntity)));
    m_frame.m_params.m_pInitiator = pEntity;
    m_frame.m_params.m_pParticipants[0] = pTarget;

    Owned<Curve> const pAction(static_cast<Curve*>(Curve::New(&m_pool, nullptr)));
    pAction->m_nKind = Curve::KindPoint;
    // Both flags are raised by hand, so the point case can show that it leaves them alone and the
    // node case that it clears them.
    pGeom->m_bTarget = pGeom->m_bDrawable = true;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pCurve->m_nTargetMode, gcSubGeomTarget::MODE_POINT);
    EXPECT_TRUE(pGeom->m_bTarget && pGeom->m_bDrawable) << "a point leaves the curve shown";

    pAction->m_nKind = Curve::KindEntityNode;
    pAction->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
    pAction->m_node.Set("Head");
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pCurve->m_nTargetMode, gcSubGeomTarget::MODE_NODE);
    EXPECT_EQ(pCurve->m_targetEntity, cHandleT<gcEntity>(pTarget));
    // Head is looked up in the model of the target entity, where it is node 2.
    EXPECT_EQ(pCurve->m_nTargetNode, 2);
    EXPECT_FALSE(pGeom->m_bTarget);
    EXPECT_FALSE(pGeom->m_bDrawable);

    // Past the list: 1.0, nothing; a trail controller: 0.0.
    pAction->m_nSubGeom = 2;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    pAction->m_nSubGeom = 1;
    // A controller of the wrong kind gives 0.0, while an index past the list gives 1.0, so the
    // result tells the two cases apart.
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    // Takes back the lent pointer before pGeom releases the curve, so the controller is not left
    // pointing at a destroyed object.
    pCurve->m_pGeom = nullptr;
}
