#include "models/eDynamicModel.h"

#include "core/cMemPool.h"
#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eKeyframedController.h"
#include "physics/eCollisionInfo.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/models/DynamicModelFixture.h"
#include "tests/fixtures/models/ModelPhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace dynamic_model_fixture;

constexpr uint16_t kPlaced = 0x0001;

cName Name(char const* p)
{
    cName name;
    name.Set("%s", p);
    return name;
}

// A model of the scene, Reset, with one recording controller (of each
// class asked for) beside its keyframed default one.
class ColliderTest : public testing::Test {
protected:
    Owned<eDynamicModel> NewModel() { return Owned<eDynamicModel>(m_scene.NewModel()); }
    RecordingController* Controller(eDynamicModel& model, int i) const
    {
        return dcast<RecordingController*>(model.m_physicsControllers[i]);
    }

    DynamicModelScene m_scene;
};

// Colliders in a world and, through a stand-in node that nothing follows,
// in the tree, asleep with exact boxes: a body update (a re-pairing)
// replaces the marked box by the shape's box, and nothing else touches it.
class ColliderPlacementTest : public ColliderTest {
protected:
    void SetUp() override
    {
        m_scene.AddControllerTemplate();
        m_pModel = NewModel();
        ASSERT_TRUE(m_pModel->SetPhysicsController(RecordingController::Type()));
        m_pCurrent = Controller(*m_pModel, 0);
        m_pModel->UpdateColliders(m_scene.m_pMesh, 20);
        m_pModel->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
        for (int i = 0; i < m_pModel->m_colliders.GetSize(); ++i) {
            eRigidBodyState& collider = m_pModel->m_colliders[i];
            collider.m_pTreeNode = reinterpret_cast<eDynamicAABBTreeNode<eRigidBodyState>*>(&m_treeStandIn);
            collider.m_nFlags |= eRigidBodyState::FLAG_ASLEEP | eRigidBodyState::FLAG_BOX_EXACT;
        }
        MarkBoxes();
    }
    void TearDown() override
    {
        for (int i = 0; i < m_pModel->m_colliders.GetSize(); ++i)
            m_pModel->m_colliders[i].m_pTreeNode = nullptr;
    }

    void MarkBoxes()
    {
        for (int i = 0; i < m_pModel->m_colliders.GetSize(); ++i)
            m_pModel->m_colliders[i].m_box = Marked();
    }
    static mBox Marked() { return mBox{{7, 7, 7}, {7, 7, 7}}; }
    bool Repaired(int i) const { return m_pModel->m_colliders[i].m_box.min.x != 7.0f; }

    Owned<eDynamicModel> m_pModel;
    RecordingController* m_pCurrent = nullptr;
    int m_treeStandIn = 0;
};

// Reset leaves every collider pending: the first update places each from
// its node (the shape's frame on the node's) and snaps the current
// controller once.
TEST_F(ColliderPlacementTest, TheFirstUpdatePlacesEveryColliderFromItsNode)
{
    eDynamicModel& model = *m_pModel;
    EXPECT_EQ(m_pCurrent->m_nSnaps, 1);
    mOCS frame;
    model.GetColliderToWorld(0, &frame);
    EXPECT_TRUE(VecNear(frame.position, mVec3(0, 0, 1)));
    model.GetColliderToWorld(1, &frame);
    EXPECT_TRUE(VecNear(frame.position, mVec3(0.7f, 0, 1)));
    model.GetColliderToWorld(2, &frame);
    EXPECT_TRUE(VecNear(frame.position, mVec3(0, 0, 0)));
    for (int i = 0; i < kNumShapes; ++i) {
        EXPECT_FALSE(model.m_colliders[i].m_nFlags & eRigidBodyState::FLAG_UNPLACED);
        EXPECT_TRUE(model.m_colliders[i].m_nFlags & kPlaced);
    }
    // A turned node turns the shape's offset with it.
    mOCS& hand = model.m_nodeTransforms[3];
    hand.right.Set(0, 1, 0);
    hand.forward.Set(-1, 0, 0);
    hand.position.Set(1, 2, 3);
    model.SnapControllerTo(mOCS::Identity(), false);
    model.UpdateColliders(m_scene.m_pMesh, 20);
    model.GetColliderToWorld(1, &frame);
    EXPECT_TRUE(VecNear(frame.position, mVec3(1, 2.2f, 3)));
    EXPECT_TRUE(VecNear(frame.right, mVec3(0, 1, 0)));
}

// After a snap the colliders keep their frames until the next update, which
// places them all, re-pairs only the one whose node moved, and snaps the
// current controller's constraints once.
TEST_F(ColliderPlacementTest, SnapThenUpdateRePairsOnlyTheMovedAndSnapsTheConstraintsOnce)
{
    eDynamicModel& model = *m_pModel;
    for (int i = 0; i < kNumShapes; ++i) {
        model.m_colliders[i].m_linearVelocity.Set(1, 2, 3);
        model.m_colliders[i].m_angularVelocity.Set(4, 5, 6);
    }
    model.SetDynamicGeomFlagsOnOff(0, eDynamicGeom::DYN_NEEDS_UPDATE);
    model.SnapControllerTo(mOCS::Identity(), true);
    EXPECT_EQ(m_pCurrent->m_nSnappedTo, 1);
    EXPECT_TRUE(model.GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE);
    for (int i = 0; i < kNumShapes; ++i) {
        SCOPED_TRACE(i);
        eRigidBodyState const& collider = model.m_colliders[i];
        EXPECT_TRUE(collider.m_nFlags & eRigidBodyState::FLAG_UNPLACED);
        EXPECT_FALSE(collider.m_nFlags & kPlaced);
        EXPECT_EQ(collider.m_linearVelocity.y, 0.0f);
        EXPECT_EQ(collider.m_angularVelocity.z, 0.0f);
    }
    model.m_nodeTransforms[3].position.z = 3.0f;
    mOCS frame;
    model.GetColliderToWorld(1, &frame);
    EXPECT_EQ(frame.position.z, 1.0f);

    model.UpdateColliders(m_scene.m_pMesh, 20);
    model.GetColliderToWorld(1, &frame);
    EXPECT_TRUE(VecNear(frame.position, mVec3(0.7f, 0, 3)));
    EXPECT_FALSE(Repaired(0));
    EXPECT_TRUE(Repaired(1));
    EXPECT_FALSE(Repaired(2));
    EXPECT_TRUE(VecNear(model.m_colliders[1].m_box.min, mVec3(0.6f, -0.1f, 2.9f)));
    EXPECT_EQ(m_pCurrent->m_nSnaps, 2);
    // Nothing pending: no placement, no snap.
    model.UpdateColliders(m_scene.m_pMesh, 20);
    EXPECT_EQ(m_pCurrent->m_nSnaps, 2);

    // Without the bool the velocities stay.
    model.m_colliders[0].m_linearVelocity.Set(1, 2, 3);
    model.SnapControllerTo(mOCS::Identity(), false);
    EXPECT_EQ(model.m_colliders[0].m_linearVelocity.y, 2.0f);
}

// A pending collider is re-paired when any one of the twelve numbers of its
// frame differs, and only then.
TEST_F(ColliderPlacementTest, APendingColliderIsRePairedOnlyWhenOneOfTwelveNumbersDiffers)
{
    struct Case {
        char const* pName;
        std::function<void(mOCS&)> change;
        bool bRepaired;
    } const cases[] = {
        {"nothing", [](mOCS&) {}, false},
        {"position z by one step", [](mOCS& f) { f.position.z = std::nextafter(f.position.z, 2.0f); }, true},
        {"up x", [](mOCS& f) { f.up.x = 1e-7f; }, true},
        {"right y", [](mOCS& f) { f.right.y = -1e-7f; }, true},
        {"forward z", [](mOCS& f) { f.forward.z = 1e-7f; }, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        m_pModel->SnapControllerTo(mOCS::Identity(), false);
        mOCS& spine = m_pModel->m_nodeTransforms[1];
        spine = mOCS::Identity();
        spine.position.Set(0, 0, 1);
        m_pModel->UpdateColliders(m_scene.m_pMesh, 20);
        MarkBoxes();
        m_pModel->SnapControllerTo(mOCS::Identity(), false);
        c.change(spine);
        m_pModel->UpdateColliders(m_scene.m_pMesh, 20);
        EXPECT_EQ(Repaired(0), c.bRepaired);
        EXPECT_FALSE(Repaired(2));
    }
}

// A collider that a character or simulated controller drives is placed when
// pending, but the animation never hands it a target; the default's
// colliders follow their nodes.
TEST_F(ColliderTest, AColliderDrivenElsewhereIsPlacedButGetsNoKeyframedTargets)
{
    m_scene.AddControllerTemplate();
    for (uint16_t const nFlag : {eRigidBodyState::FLAG_SIMULATED, eRigidBodyState::FLAG_CHARACTER}) {
        SCOPED_TRACE(nFlag);
        Owned<eDynamicModel> pModel = NewModel();
        eDynamicModel& model = *pModel;
        ASSERT_NE(dcast<eKeyframedController*>(model.m_pDefaultController), nullptr);
        model.SetShapeController(&model.m_colliders[0], model.m_physicsControllers[0], nFlag);
        model.UpdateColliders(m_scene.m_pMesh, 20);
        mOCS frame;
        model.GetColliderToWorld(0, &frame);
        EXPECT_TRUE(VecNear(frame.position, mVec3(0, 0, 1)));
        EXPECT_FALSE(model.m_colliders[0].m_nFlags & eRigidBodyState::FLAG_UNPLACED);

        model.m_nodeTransforms[1].position.z = 5.0f;
        model.m_nodeTransforms[3].position.z = 5.0f;
        model.UpdateColliders(m_scene.m_pMesh, 20);
        model.GetColliderToWorld(0, &frame);
        EXPECT_EQ(frame.position.z, 1.0f);
        model.GetColliderToWorld(1, &frame);
        EXPECT_EQ(frame.position.z, 5.0f);
    }
}

TEST_F(ColliderTest, SelectingAPhysicsControllerByItsExactClass)
{
    m_scene.AddControllerTemplate(OtherRecordingController::Type());
    m_scene.AddControllerTemplate(RecordingController::Type());
    Owned<eDynamicModel> pModel = NewModel();
    eDynamicModel& model = *pModel;
    RecordingController& other = *Controller(model, 0);
    RecordingController& plain = *Controller(model, 1);
    int const nOtherCalls = other.Calls();
    int const nPlainCalls = plain.Calls();

    // None current, none asked: nothing is called.
    EXPECT_TRUE(model.SetPhysicsController(nullptr));
    EXPECT_EQ(other.Calls(), nOtherCalls);
    EXPECT_EQ(plain.Calls(), nPlainCalls);
    EXPECT_EQ(model.GetCurrentPhysicsController(), nullptr);

    // The subclass in slot 0 is not the class asked for.
    EXPECT_TRUE(model.SetPhysicsController(RecordingController::Type()));
    EXPECT_EQ(model.m_nCurrentController, 1);
    EXPECT_EQ(model.GetCurrentPhysicsController(), &plain);
    EXPECT_EQ(plain.m_nActivations, 1);
    EXPECT_EQ(other.m_nActivations, 0);
    // Asked again: nothing.
    EXPECT_TRUE(model.SetPhysicsController(RecordingController::Type()));
    EXPECT_EQ(plain.m_nActivations, 1);
    EXPECT_EQ(plain.m_nDeactivations, 0);

    EXPECT_TRUE(model.SetPhysicsController(OtherRecordingController::Type()));
    EXPECT_EQ(plain.m_nDeactivations, 1);
    EXPECT_EQ(other.m_nActivations, 1);
    EXPECT_EQ(static_cast<eDynamicModel const&>(model).GetCurrentPhysicsController(), &other);

    // No controller of the class: the current one is deactivated and none
    // is current after it, so the next switch deactivates nothing again.
    EXPECT_FALSE(model.SetPhysicsController(eKeyframedController::Type()));
    EXPECT_EQ(other.m_nDeactivations, 1);
    EXPECT_EQ(model.m_nCurrentController, -1);
    EXPECT_TRUE(model.SetPhysicsController(nullptr));
    EXPECT_TRUE(model.SetPhysicsController(OtherRecordingController::Type()));
    EXPECT_EQ(other.m_nDeactivations, 1);
    EXPECT_EQ(other.m_nActivations, 2);

    EXPECT_TRUE(model.SetPhysicsController(nullptr));
    EXPECT_EQ(other.m_nDeactivations, 2);
    EXPECT_EQ(model.m_nCurrentController, -1);
    EXPECT_EQ(plain.m_nDeactivations, 1);
}

// The model stands at z = 10; its lowest collider, the body's sphere of
// radius 0.5, is moved to z = 10.
TEST_F(ColliderTest, ColliderHeightFromTheControllersOrTheLowestCollider)
{
    m_scene.AddControllerTemplate();
    Owned<eDynamicModel> pModel = NewModel();
    eDynamicModel& model = *pModel;
    model.m_localFrame.position.Set(0, 0, 10);
    model.SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
    model.Update(20);
    model.m_colliders[0].m_localToWorld.position.Set(0, 0, 10);
    // Neither controller reports a height.
    EXPECT_FLOAT_EQ(model.GetColliderHeight(), 0.5f);

    // The default one measures its configuration's collider: the fist box
    // reaches 0.1 below its frame.
    auto* pConfig = new (&m_scene.m_pool) eKeyframedControllerConfig(nullptr);
    pConfig->m_name = Name("fist");
    m_scene.m_pTemplate->m_pDefaultControllerTemplate->m_controllerConfigs.Add(pConfig);
    EXPECT_FLOAT_EQ(model.GetColliderHeight(), 0.1f);

    // The current controller's answer, whatever it is.
    ASSERT_TRUE(model.SetPhysicsController(RecordingController::Type()));
    Controller(model, 0)->m_fHeight = 0.0f;
    EXPECT_EQ(model.GetColliderHeight(), 0.0f);
    Controller(model, 0)->m_fHeight = 2.0f;
    EXPECT_EQ(model.GetColliderHeight(), 2.0f);

    eDynamicModel bare(nullptr);
    EXPECT_EQ(bare.GetColliderHeight(), 0.0f);
}

TEST_F(ColliderTest, ShapeControllersAndTheCollidersByName)
{
    m_scene.AddControllerTemplate();
    Owned<eDynamicModel> pModel = NewModel();
    eDynamicModel& model = *pModel;
    ePhysicsController* pOther = model.m_physicsControllers[0];
    eRigidBodyState& collider = model.m_colliders[1];
    collider.m_box = mBox{{1, 1, 1}, {2, 2, 2}};

    // Only the low 16 bits join the flags; out of collision the box stays.
    model.SetShapeController(&collider, pOther, 0x10000u | eRigidBodyState::FLAG_CHARACTER);
    EXPECT_EQ(collider.m_pController, pOther);
    EXPECT_TRUE(collider.m_nFlags & eRigidBodyState::FLAG_CHARACTER);
    EXPECT_EQ(collider.m_box.min.x, 1.0f);
    collider.m_nFlags |= eRigidBodyState::FLAG_SIMULATED;

    // Back to the default: both driven-elsewhere flags go; in collision the
    // box is emptied for the next update.
    model.SetGeomFlagsOnOff(eGeom::FLAG_COLLIDE, 0);
    model.SetShapeController(&collider, nullptr, 0);
    EXPECT_EQ(collider.m_pController, model.m_pDefaultController);
    EXPECT_FALSE(collider.m_nFlags & (eRigidBodyState::FLAG_SIMULATED | eRigidBodyState::FLAG_CHARACTER));
    EXPECT_TRUE(collider.m_nFlags & eRigidBodyState::FLAG_UNPLACED);
    EXPECT_EQ(collider.m_box.min.x, FLT_MAX);
    EXPECT_EQ(collider.m_box.max.x, -FLT_MAX);

    eRigidBodyState* pFound = nullptr;
    model.GetCollisionInfoFromName(Name("fist"), &pFound);
    EXPECT_EQ(pFound, &model.m_colliders[1]);
    model.GetCollisionInfoFromName(Name("shell"), &pFound);
    EXPECT_EQ(pFound, &model.m_colliders[2]);
    model.GetCollisionInfoFromName(Name("tail"), &pFound);
    EXPECT_EQ(pFound, nullptr);
    eDynamicModel bare(nullptr);
    pFound = &collider;
    bare.GetCollisionInfoFromName(Name("fist"), &pFound);
    EXPECT_EQ(pFound, nullptr);
}

// The queries reach the shape that the collision info names, in its own
// coordinates: the body's sphere of radius 0.5 at the origin.
TEST_F(ColliderTest, QueriesAreForwardedToTheNamedShape)
{
    Owned<eDynamicModel> pModel = NewModel();
    eDynamicModel& model = *pModel;
    eCollisionInfo info;
    info.m_pGeom = &model;
    info.m_pShape = m_scene.m_pMesh->m_shapes[0];

    mRay const ray{{0, -5, 0}, {0, 1, 0}, 10};
    mCollideHit hit{};
    ASSERT_TRUE(model.CastRay(info, ray, &hit));
    EXPECT_TRUE(VecNear(hit.position, mVec3(0, -0.5f, 0)));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(0, -1, 0)));
    EXPECT_NEAR(hit.t, 4.5f, 1e-5f);

    mCollideHit sweep{};
    ASSERT_TRUE(model.CastSphere(info, ray, 0.25f, &sweep));
    EXPECT_TRUE(VecNear(sweep.position, mVec3(0, -0.75f, 0), 1e-4f));
    EXPECT_NEAR(sweep.t, 4.25f, 1e-4f);
    EXPECT_FALSE(model.CastSphere(info, mRay{{0, -5, 0}, {0, 1, 0}, 4}, 0.25f, &sweep));

    auto pCollector = std::make_unique<eContactCollector>();
    pCollector->Clear();
    pCollector->toWorld = mOCS::Identity();
    pCollector->dir = mVec3(-1, 0, 0);
    pCollector->length = 4;
    mSphere const swept(mVec3(3, 0, 0), 0.25f);
    mCollideInfo const move{{3, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, 4};
    EXPECT_EQ(model.GetSweptContacts(info, 1, &swept, &move, pCollector.get()), 1);
    EXPECT_EQ(pCollector->count[eContactCollector::kSwept], 1);
    mSphere const embedded(mVec3(0.6f, 0, 0), 0.25f);
    EXPECT_EQ(model.GetEmbedContacts(info, 1, &embedded, pCollector.get()), 1);
    EXPECT_EQ(pCollector->count[eContactCollector::kEmbedded], 1);
    mSphere const far(mVec3(9, 0, 0), 0.25f);
    EXPECT_EQ(model.GetEmbedContacts(info, 1, &far, pCollector.get()), 0);

    // No shape named: no hit, no contacts.
    info.m_pShape = nullptr;
    EXPECT_FALSE(model.CastRay(info, ray, &hit));
    EXPECT_FALSE(model.CastSphere(info, ray, 0.25f, &sweep));
    EXPECT_EQ(model.GetEmbedContacts(info, 1, &embedded, pCollector.get()), 0);
    EXPECT_EQ(model.GetSweptContacts(info, 1, &swept, &move, pCollector.get()), 0);
}

// --- The broadphase ----------------------------------------------------------

// A controller that logs its deactivation and its destruction, to tell
// whether a Reset that destroys it lets its colliders go first.
class LoggingController : public RecordingController {
public:
    static constexpr unsigned int s_nTypeId = 906;
    C_TYPE(LoggingController)

    explicit LoggingController(cBase* pOwner) : RecordingController(pOwner) {}
    ~LoggingController() override { s_log.push_back("destroyed"); }
    void Deactivate(eDynamicModel*) override { s_log.push_back("deactivated"); }

    static std::vector<std::string> s_log;
};

std::vector<std::string> LoggingController::s_log;

} // namespace

C_TYPE_DEFINE(LoggingController, RecordingController, .m_nTypeId = LoggingController::s_nTypeId);

namespace {

// A model of the scene in a physics world, beside a simulated neighbour
// that touches the "body" sphere (at z = 1) and nothing else of the model.
// The model stands in a world (of none), and its colliders meet the
// neighbour's surface.
class ColliderBroadphaseTest : public ColliderTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_world.IsInitialized());
        m_pNeighbour = m_world.AddNeighbour(mVec3(-0.3f, 0.0f, 1.2f));
    }
    Owned<eDynamicModel> NewWorldModel()
    {
        Owned<eDynamicModel> pModel = NewModel();
        pModel->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
        for (int i = 0; i < pModel->m_colliders.GetSize(); ++i)
            pModel->m_colliders[i].m_surface = m_world.SurfaceHandle();
        return pModel;
    }
    static bool InTree(eDynamicModel const& model)
    {
        for (int i = 0; i < model.m_colliders.GetSize(); ++i)
            if (!model.m_colliders[i].m_pTreeNode)
                return false;
        return model.m_colliders.GetSize() > 0;
    }
    static bool Outside(eRigidBodyState const& body)
    {
        return !body.m_pTreeNode && !body.m_pPairs && !body.HasFlags(eRigidBodyState::FLAG_REGISTERED) &&
            body.m_box.min.x == FLT_MAX && body.m_box.max.x == -FLT_MAX;
    }
    std::vector<eRigidBodyState const*> NeighbourPartners() const
    {
        return model_physics::ModelPhysicsWorld::PartnersOf(m_pNeighbour);
    }
    bool Valid()
    {
#if ENGINE_DEBUG
        return m_world.Broadphase().Validate();
#else
        return true;
#endif
    }

    model_physics::ModelPhysicsWorld m_world;
    eRigidBodyState* m_pNeighbour = nullptr;
};

using Partners = std::vector<eRigidBodyState const*>;

TEST_F(ColliderBroadphaseTest, CollisionOnAndOffMovesAModelInAndOutOfTheBroadphase)
{
    Owned<eDynamicModel> pModel = NewWorldModel();
    eDynamicModel& model = *pModel;
    model.UpdateColliders(m_scene.m_pMesh, 20);
    EXPECT_EQ(model.GetBroadphase(), nullptr);

    for (int nRound = 0; nRound < 2; ++nRound) {
        SCOPED_TRACE(nRound);
        model.SetGeomFlagsOnOff(eGeom::FLAG_COLLIDE, 0);
        EXPECT_EQ(model.GetBroadphase(), &m_world.Broadphase());
        EXPECT_TRUE(InTree(model));
        // Placed colliders are paired at once, by their boxes of now.
        EXPECT_EQ(NeighbourPartners(), Partners{&model.m_colliders[0]});
        EXPECT_EQ(m_world.TreeBodies().size(), 1u + kNumShapes);
        EXPECT_TRUE(Valid());

        model.SetGeomFlagsOnOff(0, eGeom::FLAG_COLLIDE);
        EXPECT_FALSE(model.GetGeomFlags() & eGeom::FLAG_COLLIDE);
        for (int i = 0; i < kNumShapes; ++i)
            EXPECT_TRUE(Outside(model.m_colliders[i])) << i;
        EXPECT_TRUE(NeighbourPartners().empty());
        EXPECT_EQ(m_world.TreeBodies(), Partners{m_pNeighbour});
        EXPECT_TRUE(Valid());
    }
}

// Colliders still to be placed enter the tree without pairs; their
// placement pairs them, and the animation's moves re-pair them in the
// world's broadphase.
TEST_F(ColliderBroadphaseTest, PendingCollidersArePairedWhenPlacedAndFollowTheirModel)
{
    Owned<eDynamicModel> pModel = NewWorldModel();
    eDynamicModel& model = *pModel;
    model.SetGeomFlagsOnOff(eGeom::FLAG_COLLIDE, 0);
    EXPECT_TRUE(InTree(model));
    EXPECT_TRUE(NeighbourPartners().empty());

    model.UpdateColliders(m_scene.m_pMesh, 20);
    EXPECT_EQ(NeighbourPartners(), Partners{&model.m_colliders[0]});

    // The model walks away: the keyframed controller's update drops the pair.
    mOCS away = mOCS::Identity();
    away.position.Set(10.0f, 0.0f, 0.0f);
    model.ApplyLocalToWorld(away);
    model.Update(20);
    mOCS frame;
    model.GetColliderToWorld(0, &frame);
    ASSERT_TRUE(VecNear(frame.position, mVec3(10, 0, 1)));
    EXPECT_TRUE(NeighbourPartners().empty());
    EXPECT_TRUE(Valid());
}

TEST_F(ColliderTest, WithoutAPhysicsWorldCollisionOnlySetsTheFlag)
{
    ASSERT_EQ(ePhysics::Get(), nullptr);
    Owned<eDynamicModel> pModel = NewModel();
    pModel->UpdateColliders(m_scene.m_pMesh, 20);
    pModel->SetGeomFlagsOnOff(eGeom::FLAG_COLLIDE, 0);
    EXPECT_TRUE(pModel->GetGeomFlags() & eGeom::FLAG_COLLIDE);
    EXPECT_EQ(pModel->GetBroadphase(), nullptr);
    for (int i = 0; i < kNumShapes; ++i)
        EXPECT_EQ(pModel->m_colliders[i].m_pTreeNode, nullptr);
    pModel->SetGeomFlagsOnOff(0, eGeom::FLAG_COLLIDE);
    EXPECT_FALSE(pModel->GetGeomFlags() & eGeom::FLAG_COLLIDE);
}

// A copy in collision takes part through its own bodies; a model copied
// over lets its old bodies go first.
TEST_F(ColliderBroadphaseTest, ACopyInCollisionIsInTheBroadphaseThroughItsOwnBodies)
{
    Owned<eDynamicModel> pSource = NewWorldModel();
    pSource->UpdateColliders(m_scene.m_pMesh, 20);
    pSource->SetGeomFlagsOnOff(eGeom::FLAG_COLLIDE, 0);
    Owned<eDynamicModel> pCopy = NewWorldModel();
    pCopy->AssignCopy(pSource.get());

    EXPECT_TRUE(pCopy->GetGeomFlags() & eGeom::FLAG_COLLIDE);
    EXPECT_TRUE(InTree(*pCopy));
    for (int i = 0; i < kNumShapes; ++i)
        EXPECT_EQ(pCopy->m_colliders[i].m_pGeom, pCopy.get());
    EXPECT_EQ(NeighbourPartners(), (Partners{&pSource->m_colliders[0], &pCopy->m_colliders[0]}));
    EXPECT_EQ(m_world.TreeBodies().size(), 1u + 2 * kNumShapes);
    EXPECT_TRUE(Valid());

    // Copied over again while in collision: no record is in the tree twice
    // or left behind.
    pCopy->AssignCopy(pSource.get());
    EXPECT_EQ(m_world.TreeBodies().size(), 1u + 2 * kNumShapes);
    EXPECT_EQ(NeighbourPartners().size(), 2u);
    EXPECT_TRUE(Valid());

    pCopy->SetGeomFlagsOnOff(0, eGeom::FLAG_COLLIDE);
    EXPECT_EQ(NeighbourPartners(), Partners{&pSource->m_colliders[0]});
}

// Reset rebuilds the collider records: the tree and the pairs follow, and a
// model deleted in collision leaves nothing behind.
TEST_F(ColliderBroadphaseTest, ResetAndDeletionKeepTheTreeOnTheModelsRecords)
{
    Owned<eDynamicModel> pModel = NewWorldModel();
    eDynamicModel& model = *pModel;
    model.UpdateColliders(m_scene.m_pMesh, 20);
    model.SetGeomFlagsOnOff(eGeom::FLAG_COLLIDE, 0);
    ASSERT_EQ(NeighbourPartners().size(), 1u);

    // Without its mesh the model keeps no colliders: none stays in the tree.
    eDynamicMesh* pMesh = m_scene.m_pMesh;
    pMesh->SetFlags(static_cast<uint16_t>(pMesh->GetFlags() | cObject::FLAG_NOT_LOADED));
    model.Reset(&m_scene.m_pool, true);
    EXPECT_EQ(model.m_colliders.GetSize(), 0);
    EXPECT_EQ(m_world.TreeBodies(), Partners{m_pNeighbour});
    EXPECT_TRUE(NeighbourPartners().empty());
    EXPECT_TRUE(Valid());

    // With it back, the new records enter, pending and unpaired.
    pMesh->SetFlags(static_cast<uint16_t>(pMesh->GetFlags() & ~cObject::FLAG_NOT_LOADED));
    model.Reset(&m_scene.m_pool, true);
    ASSERT_EQ(model.m_colliders.GetSize(), kNumShapes);
    for (int i = 0; i < kNumShapes; ++i)
        model.m_colliders[i].m_surface = m_world.SurfaceHandle();
    Partners tree = m_world.TreeBodies();
    EXPECT_EQ(tree.size(), 1u + kNumShapes);
    for (int i = 0; i < kNumShapes; ++i)
        EXPECT_NE(std::find(tree.begin(), tree.end(), &model.m_colliders[i]), tree.end()) << i;
    EXPECT_TRUE(NeighbourPartners().empty());
    model.UpdateColliders(m_scene.m_pMesh, 20);
    EXPECT_EQ(NeighbourPartners(), Partners{&model.m_colliders[0]});
    EXPECT_TRUE(Valid());

    pModel.reset();
    EXPECT_EQ(m_world.TreeBodies(), Partners{m_pNeighbour});
    EXPECT_TRUE(NeighbourPartners().empty());
    EXPECT_TRUE(Valid());
}

// A Reset that destroys the current controller (its template replaced)
// deactivates it first, so that it lets the colliders go; one whose
// template stays is kept current and not deactivated.
TEST_F(ColliderTest, ResetDeactivatesTheCurrentControllerItReplaces)
{
    RecordingControllerTemplate* pOld = m_scene.AddControllerTemplate(LoggingController::Type());
    Owned<eDynamicModel> pModel = NewModel();
    eDynamicModel& model = *pModel;
    ASSERT_TRUE(model.SetPhysicsController(LoggingController::Type()));
    LoggingController::s_log.clear();

    model.Reset(&m_scene.m_pool, true);
    EXPECT_TRUE(LoggingController::s_log.empty());
    EXPECT_EQ(model.m_nCurrentController, 0);

    auto* pNew = new (&m_scene.m_pool) RecordingControllerTemplate(m_scene.m_pTemplate);
    pNew->m_pInstanceType = LoggingController::Type();
    ASSERT_NE(pNew, pOld);
    m_scene.m_pTemplate->m_controllerTemplates.Set(0, pNew);
    model.Reset(&m_scene.m_pool, true);
    EXPECT_EQ(LoggingController::s_log, (std::vector<std::string>{"deactivated", "destroyed"}));
    EXPECT_EQ(model.m_nCurrentController, -1);
    ASSERT_NE(Controller(model, 0), nullptr);
    EXPECT_EQ(Controller(model, 0)->GetTemplate(), pNew);
    LoggingController::s_log.clear();
}

} // namespace
