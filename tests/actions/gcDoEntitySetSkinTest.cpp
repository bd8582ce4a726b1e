// The skin, opacity and sub-geometry actions: their stored forms through
// the family checks (the skin's version 6 with its bare handle), then on
// an entity of the action map: skins by index, from another entity and by
// reference, the fades set at once or by a step per update, the attractor
// targets and the scales with their axis bits.
#include "actions/gcDoEntitySetSkin.h"

#include "entity/controllers/gcSimpleController.h"
#include "entity/controllers/gcSubGeomController.h"
#include "models/eDynamicModel.h"
#include "models/eSkin.h"
#include "net/gcNetGame.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"
#include "world/eGeom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Skin = gcDoEntitySetSkin;
using Opacity = gcDoEntitySetOpacity;
using SubGeom = gcDoEntitySubGeomOp;

} // namespace

TEST_F(ActionFamilyTest, EntityLooks)
{
    CheckFamily({
        {"gcDoEntitySetSkin", 0, 11, "<Initiator>.SetSkin( <unchanged>, <unchanged>, <unchanged> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Skin&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             // The source mode decides which of the filled sources shows in the text. With
             // SourceEntity it is <Iterator>, so neither the index 1.000 nor the temporary object
             // appears in the expected string, though both are filled.
             a.m_nSource = Skin::SourceEntity;
             a.m_skinIndex.Set(test.Literal(1.0f, a));
             a.m_sourceEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityIterator;
             a.m_skin.m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject1;
             a.m_materialSet.Set(test.Literal(2.0f, a));
             a.m_surfaceSet.Set(test.Literal(3.0f, a));
             a.m_blendTime.Set(test.Literal(0.5f, a));
         },
         "<Participant1>.SetSkin( <Iterator>, 2.000, 3.000, over 0.500 seconds )", 4},
        {"gcDoEntitySetOpacity", 0, 11, "<Initiator>.SetOpacity( 0, over 0 sec)",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Opacity&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject1;
             a.m_opacity.Set(test.Literal(0.25f, a));
             a.m_duration.Set(test.Literal(2.0f, a));
         },
         "<TempObject1>.SetOpacity( 0.250, over 2.000 sec)", 2},
        {"gcDoEntitySubGeomOp", 0, 11, "<Initiator>[SubGeom(0)].\?\?\?( 0, over 0 sec )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<SubGeom&>(base);
             // For this operation the text names the second entity and its node. The point, the
             // value 2.0 and the duration 3.0 are filled as well but do not appear, unlike in the
             // default text, which prints a value and a time.
             a.m_nOperation = SubGeom::OperationAttractToNode;
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
             a.m_index.Set(test.Literal(1.0f, a));
             a.m_secondEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityIterator;
             a.m_point.m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject3;
             a.m_node.Set("Hand");
             a.m_value.Set(test.Literal(2.0f, a));
             a.m_duration.Set(test.Literal(3.0f, a));
         },
         "<Participant2>[SubGeom(1.000)].\?\?\?( <Iterator> node Hand )", 3},
    });
}

TEST_F(ActionFamilyTest, AVersion6SkinIsAFixedReference)
{
    gcActionClass const* const pEntry = FindClass("gcDoEntitySetSkin");
    ASSERT_NE(pEntry, nullptr);
    Owned<Skin> const pSource(static_cast<Skin*>(New(*pEntry)));
    Owned<Skin> const pRead(static_cast<Skin*>(New(*pEntry)));
    // The fresh object must start as PrimaryInitiator. Otherwise finding PrimaryHandle after the
    // read would not show that reading the version 6 block had set it.
    ASSERT_EQ(pRead->m_skin.m_nPrimary, gcDesiredObjectHelper::PrimaryInitiator);
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 6), *pRead));
    EXPECT_EQ(pRead->m_skin.m_nPrimary, gcDesiredObjectHelper::PrimaryHandle);
    // The source's handle was left as created, so the handle that comes back is the empty one.
    EXPECT_EQ(pRead->m_skin.m_handle, cHandleT<eSkin>());
}

TEST_F(ActionFamilyTest, SubGeometryTextsByOperation)
{
    Owned<SubGeom> const pAction(static_cast<SubGeom*>(SubGeom::New(&m_pool, nullptr)));
    pAction->m_value.Set(Literal(2.0f, *pAction));
    struct Case {
        int32_t m_nOperation;
        char const* m_pText;
    };
    for (Case c :
         {Case{1, "<Initiator>[SubGeom(0)].\?\?\?( <none> )"}, Case{4, "<Initiator>[SubGeom(0)].\?\?\?( 2.000 )"},
          Case{7, "<Initiator>[SubGeom(0)].???"}, Case{-1, "<Initiator>[SubGeom(0)].???"}}) {
        pAction->m_nOperation = c.m_nOperation;
        EXPECT_EQ(ExpressionText(*pAction), c.m_pText);
    }
}

// A fade over s seconds gets the step (target - current) / (30 * s), so from 1 to 0 one second
// gives -1/30 and two seconds -1/60. Zero, negative and very short times such as 0.0016 put the
// current value on the target at once and leave a step of 0.
TEST(FadeTest, AFadeAppliesAtOnceOrStepsPerUpdate)
{
    struct Case {
        float m_fSeconds;
        float m_fCurrent;
        float m_fTarget;
        float m_fStep;
    };
    // From 1.0 toward 0.0.
    for (Case c : {Case{1.0f, 1.0f, 0.0f, -1.0f / 30.0f}, Case{0.0f, 0.0f, 0.0f, 0.0f}, Case{0.0016f, 0.0f, 0.0f, 0.0f},
                   Case{-1.0f, 0.0f, 0.0f, 0.0f}, Case{2.0f, 1.0f, 0.0f, -1.0f / 60.0f}}) {
        SCOPED_TRACE(c.m_fSeconds);
        // The old target 0.5 and step 0.25 match no expected result, so a case passes only if
        // gcSetFade overwrites both.
        float fCurrent = 1.0f, fTarget = 0.5f, fStep = 0.25f;
        gcSetFade(fCurrent, fTarget, fStep, 0.0f, c.m_fSeconds);
        EXPECT_EQ(fCurrent, c.m_fCurrent);
        EXPECT_EQ(fTarget, c.m_fTarget);
        EXPECT_FLOAT_EQ(fStep, c.m_fStep);
    }
    // The old target and step describe a fade still under way. Asking for the value already held
    // must end it in spite of the 3 seconds given, so the step becomes 0 and the target moves to
    // 0.7.
    float fCurrent = 0.7f, fTarget = 0.0f, fStep = 0.1f;
    gcSetFade(fCurrent, fTarget, fStep, 0.7f, 3.0f);
    EXPECT_EQ(fStep, 0.0f) << "toward the current value: complete at once";
    EXPECT_EQ(fTarget, 0.7f);
}

namespace {

// Fixture with one entity made from the map's template and set as the initiator of the event. The
// actions refer to <Initiator> unless told otherwise, so a test that leaves the action's entity
// alone acts on m_pEntity.
class EntityLookTest : public ActionMapTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because Spawned() creates its entity from the template of
        // the base fixture.
        ActionMapTest::SetUp();
        m_pEntity = Spawned();
        m_frame.m_params.m_pInitiator = m_pEntity;
    }
    void TearDown() override
    {
        // Released here by hand: as a member it would otherwise last until the fixture's
        // destructor, which runs after the base tear-down.
        m_pModel.reset();
        ActionMapTest::TearDown();
    }
    gcEntity* Spawned()
    {
        gcEntity* const p = m_pTemplate->CreateDynamicInstance(cGUID(), -1, -1);
        // An ASSERT macro returns without a value and cannot stand in a function that returns a
        // pointer, so a failure is recorded here and the null pointer still reaches the caller.
        EXPECT_NE(p, nullptr);
        return p;
    }
    // The number goes into the GUID, so NewSkin(1) and NewSkin(2) are two separate objects of the
    // map. The load result is set by hand, as no skin file is read.
    eSkin* NewSkin(uint32_t nId)
    {
        auto* p = static_cast<eSkin*>(m_pMap->CreateObject(eSkin::Type(), cGUID{0x5C1Du + nId, 9}, false, 0, true));
        p->SetLoadResult(true);
        return p;
    }
    // Sub-geometry controller slot nIndex of the entity holds a new T.
    template <class T>
    T* SubController(int nIndex)
    {
        // The array grows but does not shrink: SubController(1) on an empty entity makes it two
        // long and fills slot 1 alone. A test that uses slot 1 must therefore give the action the
        // index 1.
        if (m_pEntity->m_subGeomControllers.GetSize() <= nIndex)
            m_pEntity->m_subGeomControllers.SetSize(nIndex + 1);
        auto* p = Make<T>(m_pEntity);
        m_pEntity->m_subGeomControllers.Set(nIndex, p);
        return p;
    }

    gcEntity* m_pEntity = nullptr;
    Owned<eDynamicModel> m_pModel;
};

} // namespace

TEST_F(EntityLookTest, SkinsComeByIndexFromAnotherEntityOrByReference)
{
    // The steps of this test share one action and one entity, and each starts from the skin the
    // step before left behind, so their order matters.
    eSkin* const pSkin = NewSkin(1);
    Owned<Skin> const pAction = New<Skin>();
    pAction->m_nSource = Skin::SourceReference;
    pAction->m_skin.m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
    pAction->m_skin.m_handle = cHandleT<eSkin>(pSkin);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pEntity->GetModel().m_skin, cHandleT<eSkin>(pSkin));

    // Every parameter empty: the model's own skin back, no index given.
    pAction->m_nSource = Skin::SourceIndex;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pEntity->GetModel().m_skin, cHandleT<eSkin>(pSkin));
    // An index past the template's skins clears the skin.
    pAction->m_skinIndex.Set(Literal(*pAction, 4.0f));
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pEntity->GetModel().m_skin, cHandleT<eSkin>());

    // Another entity's skin, only when that entity is controlled here.
    gcEntity* const pOther = Spawned();
    // The skin is written straight into the other entity's model, so no action has to succeed on
    // that entity first.
    pOther->GetModel().m_skin = cHandleT<eSkin>(NewSkin(2));
    m_frame.m_params.m_pParticipants[0] = pOther;
    pAction->m_nSource = Skin::SourceEntity;
    pAction->m_sourceEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
    // With the network game marked as running, the client id of the source entity counts: id 2 is
    // refused with 0, id 0 is accepted with 1.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning;
    pOther->m_nNetClientId = 2;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    // The index step had cleared the skin. That it is still empty shows that the refused action
    // did not copy the other entity's skin before giving up.
    EXPECT_EQ(m_pEntity->GetModel().m_skin, cHandleT<eSkin>());
    pOther->m_nNetClientId = 0;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pEntity->GetModel().m_skin, pOther->GetModel().m_skin);
}

TEST_F(EntityLookTest, AnOpacityFadesThroughTheCurrentPrimaryController)
{
    Owned<Opacity> const pAction = New<Opacity>();
    // The pointer is kept so that the test can read how often the value was evaluated and change
    // its number later without building a new action.
    auto* const pOpacity = Literal(*pAction, 0.0f);
    pAction->m_opacity.Set(pOpacity);
    pAction->m_duration.Set(Literal(*pAction, 1.0f));
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no current controller";
    EXPECT_EQ(pOpacity->m_nEvaluations, 1) << "evaluated before the controller is looked for";

    auto* const pController = Make<gcSimpleController>(m_pEntity);
    m_pEntity->m_controllers.Add(pController);
    // The fade goes to the controller this index selects in m_controllers, so adding the
    // controller is followed by naming its slot.
    m_pEntity->m_nCurrentController = 0;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    // A timed fade leaves the present opacity alone and sets up the way to it: target 0 and, for
    // one second, a step of -1/30 per update.
    EXPECT_EQ(pController->m_fOpacity, 1.0f);
    EXPECT_EQ(pController->m_fTargetOpacity, 0.0f);
    EXPECT_FLOAT_EQ(pController->m_fOpacityStep, -1.0f / 30.0f);

    pOpacity->m_fValue = 1.7f;
    // An empty duration counts as zero, so the new opacity is in force at once and the step left
    // by the fade before is cleared.
    pAction->m_duration.Set(nullptr);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pController->m_fOpacity, 1.7f) << "not clamped";
    EXPECT_EQ(pController->m_fOpacityStep, 0.0f);
}

TEST_F(EntityLookTest, ASubGeometryIndexMustNameAController)
{
    Owned<SubGeom> const pAction = New<SubGeom>();
    // One literal serves the whole test. Changing its number moves the action from slot to slot
    // without touching its other values.
    auto* const pIndex = Literal(*pAction, 0.0f);
    pAction->m_index.Set(pIndex);
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no controllers";
    auto* const pTrail = SubController<gcGeomTrailController>(0);
    pAction->m_value.Set(Literal(*pAction, 0.5f));
    // The operation is still the one a new action starts with, the opacity. No duration is set, so
    // 0.5 applies at once.
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pTrail->m_fOpacity, 0.5f) << "any controller fades";
    // The entity has a single slot, so 1 is the first index past the end and -1 the first below
    // it. Both give 0, the same result as having no controllers.
    for (float fIndex : {1.0f, -1.0f}) {
        pIndex->m_fValue = fIndex;
        EXPECT_EQ(pAction->Evaluate(), 0.0f);
    }
    // Operations for other kinds change a trail controller not at all.
    pIndex->m_fValue = 0.0f;
    for (int32_t nOperation : {1, 2, 3, 6, 7}) {
        pAction->m_nOperation = nOperation;
        // The result says that the index named a controller, not that anything changed: these
        // operations return 1 although the trail has nothing for them to set.
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
    }
    EXPECT_EQ(pTrail->m_fOpacity, 0.5f);
}

TEST_F(EntityLookTest, AnAttractorTargetsAPointOrANodeOfAnotherEntity)
{
    auto* const pParticles = SubController<gcParticleSystemController>(1);
    // A node index other than -1 is planted so that the -1 expected below must have been written
    // by the action.
    pParticles->m_nTargetNode = 4;
    Owned<SubGeom> const pAction = New<SubGeom>();
    pAction->m_index.Set(Literal(*pAction, 1.0f));
    gcEntity* const pOther = Spawned();
    m_frame.m_params.m_pParticipants[0] = pOther;
    pAction->m_nOperation = SubGeom::OperationAttractToNode;
    pAction->m_secondEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
    // A node name that is not found does not fail the action. It still returns 1, switches the
    // mode and sets the entity, and stores -1 as the node.
    pAction->m_node.Set("Missing");
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pParticles->m_nTargetMode, gcSubGeomTarget::MODE_NODE);
    EXPECT_EQ(pParticles->m_targetEntity, cHandleT<gcEntity>(pOther));
    EXPECT_EQ(pParticles->m_nTargetNode, -1) << "a node the model lacks";

    // The second entity is still set on the action, yet switching to a point empties the
    // controller's target entity. The point was not set either, so the stored handle is empty and
    // the action succeeds all the same.
    pAction->m_nOperation = SubGeom::OperationAttractToPoint;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pParticles->m_nTargetMode, gcSubGeomTarget::MODE_POINT);
    EXPECT_EQ(pParticles->m_targetPoint, cHandleT<ePoint>());
    EXPECT_EQ(pParticles->m_targetEntity, cHandleT<gcEntity>());
}

TEST_F(EntityLookTest, AScaleReplacesTheScaleAndTheAxisBits)
{
    auto* const pModel = SubController<gcDynamicModelController>(0);
    m_pModel.reset(Make<eDynamicModel>(nullptr));
    pModel->m_pGeom = m_pModel.get();
    // The bit 0x01 lies outside the three axis bits. It must survive each scale operation, which
    // shows that the flags are masked and not overwritten as a whole.
    m_pModel->m_nGeomFlags = eGeom::FLAG_SCALE_X | eGeom::FLAG_SCALE_Y | eGeom::FLAG_SCALE_Z | 0x01;
    Owned<SubGeom> const pAction = New<SubGeom>();
    auto* const pValue = Literal(*pAction, 2.5f);
    pAction->m_value.Set(pValue);
    pAction->m_nOperation = SubGeom::OperationScaleX;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pModel->m_fScale, 2.5f);
    // Y and Z were set before and are gone now: a scale along one axis takes the bits of the
    // others away and does not add to them.
    EXPECT_EQ(m_pModel->m_nGeomFlags, eGeom::FLAG_SCALE_X | 0x01);
    pAction->m_nOperation = SubGeom::OperationScale;
    // A negative scale is raised to s_fMinScale, while the three axis bits are set just as for a
    // usable value.
    pValue->m_fValue = -1.0f;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pModel->m_fScale, SubGeom::s_fMinScale);
    EXPECT_EQ(m_pModel->m_nGeomFlags, eGeom::FLAG_SCALE_X | eGeom::FLAG_SCALE_Y | eGeom::FLAG_SCALE_Z | 0x01);
    pAction->m_nOperation = SubGeom::OperationScaleZ;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pModel->m_nGeomFlags, eGeom::FLAG_SCALE_Z | 0x01);
    // TearDown releases the model before the base fixture is torn down, so the controller must let
    // go of its plain pointer first.
    pModel->m_pGeom = nullptr;
}
