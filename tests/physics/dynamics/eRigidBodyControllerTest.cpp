#include "physics/dynamics/eRigidBodyController.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "math/mBox.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/dynamics/eSimpleMotor.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/physics/PhysicsWorld.h"
#include "tests/fixtures/physics/TestSimulatedController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using RB = eRigidBodyState;

cName Name(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

class RigidBodyBlockTest : public testing::Test {
protected:
    TestDisc m_disc;
    cDynamicMemPool m_pool{"RigidBodyBlockTest", 256 * 1024, 0};
};

} // namespace

// A version-1 template is a file of one implicit configuration: the reader
// makes it, and the older nested blocks fill its name and values.
TEST_F(RigidBodyBlockTest, AVersionOneTemplateYieldsOneConfiguration)
{
    WriteMarkedFile("t.bin", [&](cFile& file) {
        cWriteBlock outer(file, 1);
        cWriteBlock simulated(file, 5);
        {
            cWriteBlock base(file, 1);
            Name("Crate").Write(base);
            base.End();
        }
        for (float f : {4.0f, 0.9f, 0.8f, 0.5f, 0.3f, 1.2f})
            simulated.Write(f);
        simulated.Write(static_cast<unsigned int>(0x11));
        simulated.End();
        outer.End();
    });
    eRigidBodyControllerTemplate read(nullptr);
    ASSERT_TRUE(ReadMarkedFile(read, "t.bin", &m_pool));
    ASSERT_EQ(read.m_controllerConfigs.GetSize(), 1);
    auto* pConfig = dcast<eRigidBodyControllerConfig*>(read.m_controllerConfigs[0]);
    ASSERT_NE(pConfig, nullptr);
    EXPECT_EQ(pConfig->GetOwner(), &read);
    EXPECT_TRUE(pConfig->m_name == Name("Crate"));
    EXPECT_EQ(pConfig->m_fMass, 4.0f);
    EXPECT_EQ(pConfig->m_fLinearScale, 0.9f);
    EXPECT_EQ(pConfig->m_fDrag, 0.3f);
    EXPECT_EQ(pConfig->m_fBuoyancy, 1.2f);
    // What the old block does not hold keeps the defaults.
    EXPECT_EQ(pConfig->m_fLinearScaleInFluid, 0.98f);
    EXPECT_EQ(read.m_fGravityFactor, 0.5f);
    EXPECT_EQ(read.m_nCollisionMask, 0x11u);
}

// Version 2 around the current blocks, written and read back with its
// configurations; any other version fails at the block's end.
TEST_F(RigidBodyBlockTest, VersionTwoRoundTripsAndOtherVersionsFail)
{
    eRigidBodyControllerTemplate source(nullptr);
    auto* pConfig = new (&m_pool) eRigidBodyControllerConfig(nullptr);
    pConfig->m_name = Name("Crate");
    pConfig->m_fMass = 3.0f;
    pConfig->m_nFlags = 0x141;
    ASSERT_TRUE(source.m_controllerConfigs.Add(pConfig));
    source.m_fGravityFactor = 0.25f;
    WriteMarkedFile("t.bin", [&](cFile& file) { source.Write(file); });
    std::vector<uint8_t> const bytes = m_disc.GetFile("t.bin");
    // Outer version 2, then the simulated template's 6 and the base's 5.
    EXPECT_EQ(bytes[19], 2);
    EXPECT_EQ(bytes[31], 6);
    EXPECT_EQ(bytes[43], 5);
    eRigidBodyControllerTemplate read(nullptr);
    ASSERT_TRUE(ReadMarkedFile(read, "t.bin", &m_pool));
    ASSERT_EQ(read.m_controllerConfigs.GetSize(), 1);
    auto* pRead = dcast<eRigidBodyControllerConfig*>(read.m_controllerConfigs[0]);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_fMass, 3.0f);
    EXPECT_EQ(pRead->m_nFlags, 0x141u);
    EXPECT_EQ(read.m_fGravityFactor, 0.25f);
    EXPECT_EQ(read.GetInstanceType(), eRigidBodyController::Type());

    for (uint8_t nVersion : {0, 3}) {
        std::vector<uint8_t> raw = bytes;
        raw[19] = nVersion;
        m_disc.PutFile("t.bin", raw);
        eRigidBodyControllerTemplate other(nullptr);
        EXPECT_FALSE(ReadMarkedFile(other, "t.bin", &m_pool)) << int(nVersion);
        EXPECT_EQ(other.m_controllerConfigs.GetSize(), 0);
    }
    // A copy is deep.
    eRigidBodyControllerTemplate copy(nullptr);
    copy.AssignCopy(&read);
    ASSERT_EQ(copy.m_controllerConfigs.GetSize(), 1);
    EXPECT_NE(copy.m_controllerConfigs[0], read.m_controllerConfigs[0]);
    EXPECT_EQ(static_cast<eRigidBodyControllerConfig*>(copy.m_controllerConfigs[0])->m_fMass, 3.0f);
    EXPECT_EQ(copy.m_fGravityFactor, 0.25f);
}

// The controller and the configuration: version 1 around the simulated
// block, and nothing else.
TEST_F(RigidBodyBlockTest, TheControllerAndConfigurationBlocksAreVersionOne)
{
    eRigidBodyControllerConfig config(nullptr);
    config.m_fBuoyancy = 2.0f;
    WriteMarkedFile("c.bin", [&](cFile& file) { config.Write(file); });
    eRigidBodyControllerConfig readConfig(nullptr);
    ASSERT_TRUE(ReadMarkedFile(readConfig, "c.bin", &m_pool));
    EXPECT_EQ(readConfig.m_fBuoyancy, 2.0f);
    std::vector<uint8_t> raw = m_disc.GetFile("c.bin");
    EXPECT_EQ(raw[19], 1);
    EXPECT_EQ(raw[31], 7);
    raw[19] = 2;
    m_disc.PutFile("c.bin", raw);
    EXPECT_FALSE(ReadMarkedFile(readConfig, "c.bin", &m_pool));

    eRigidBodyController controller(nullptr);
    WriteMarkedFile("r.bin", [&](cFile& file) { controller.Write(file); });
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(52, 1).BlockBegin(48, 1).BlockBegin(44, 1).BlockEnd().BlockEnd().BlockEnd();
    expected.BlockBegin(68, kMarkerBlockVersion).BlockEnd().FileTrailer();
    EXPECT_EQ(m_disc.GetFile("r.bin"), expected.Get());
    eRigidBodyController read(nullptr);
    EXPECT_TRUE(ReadMarkedFile(read, "r.bin", &m_pool));
    for (size_t nAt : {19u, 31u, 43u}) {
        std::vector<uint8_t> bad = expected.Get();
        bad[nAt] = 2;
        m_disc.PutFile("r.bin", bad);
        EXPECT_FALSE(ReadMarkedFile(read, "r.bin", &m_pool)) << nAt;
    }
}

// --- The single body --------------------------------------------------------

namespace {

// A rigged model with colliders "hull" and "mast", a rigid-body template
// of one configuration naming the collider given, and its controller.
class RigidBodyControllerTest : public testing::Test {
protected:
    void Make(char const* pName, uint32_t nFlags = 0)
    {
        auto* pConfig = new (m_rig.Pool()) eRigidBodyControllerConfig(nullptr);
        pConfig->m_name.Set("%s", pName);
        pConfig->m_nFlags = nFlags;
        m_template.m_controllerConfigs.Add(pConfig);
        m_template.m_nCollisionMask = 0x3;
        m_template.SetMesh(m_rig.MeshHandle());
        ePhysicsControllerTemplate::CreateAndResetInstance(m_rig.Pool(), m_rig.Model(), &m_template, &m_pSlot);
        m_pController = dcast<eRigidBodyController*>(m_pSlot);
        ASSERT_NE(m_pController, nullptr);
    }
    ~RigidBodyControllerTest() override
    {
        if (m_pController)
            m_pController->eSimulatedController::Deactivate(nullptr);
        ePhysicsControllerTemplate::CreateAndResetInstance(m_rig.Pool(), m_rig.Model(), nullptr, &m_pSlot);
    }
    bool InWorldLists() const { return m_pController->m_pUpdateNext != nullptr; }

    PhysicsWorld m_world;
    SimulatedModelRig m_rig{{"hull", "mast"}};
    eRigidBodyControllerTemplate m_template{nullptr};
    ePhysicsController* m_pSlot = nullptr;
    eRigidBodyController* m_pController = nullptr;
};

} // namespace

// A configuration naming a collider the model lacks leaves the controller
// inert: activation changes nothing, not even the world's lists, and
// PostUpdate and the cull box give nothing.
TEST_F(RigidBodyControllerTest, AMissingColliderLeavesTheControllerInert)
{
    Make("keel");
    RB& hull = m_rig.Collider(0);
    hull.m_linearVelocity.Set(1, 0, 0);
    uint16_t const nFlags = hull.m_nFlags;
    m_pController->Activate(m_rig.Model());
    EXPECT_FALSE(InWorldLists());
    EXPECT_EQ(hull.m_linearVelocity.x, 1.0f);
    EXPECT_EQ(hull.m_nFlags, nFlags);
    mOCS out = mOCS::Identity();
    out.position.Set(7, 7, 7);
    m_pController->PostUpdate(&out, nullptr);
    EXPECT_EQ(out.position.x, 7.0f);
    mBox box;
    mVec3 centre(1, 1, 1);
    m_pController->GetCullAABB(&box, &centre);
    EXPECT_EQ(box.min.x, FLT_MAX);
    EXPECT_EQ(box.max.x, -FLT_MAX);
    EXPECT_EQ(centre.x, 0.0f);
}

// A shape whose node index is not 0, or a second configuration, is no
// single body either.
TEST_F(RigidBodyControllerTest, OnlyOneConfigurationWithARootShapeIsASingleBody)
{
    Make("hull");
    EXPECT_NE(m_pController->SingleBody(), nullptr);
    m_rig.Collider(0).m_pShape->m_nNodeIndex = 1;
    EXPECT_EQ(m_pController->SingleBody(), nullptr);
    m_pController->Activate(m_rig.Model());
    EXPECT_FALSE(InWorldLists());
    m_rig.Collider(0).m_pShape->m_nNodeIndex = 0;
    auto* pSecond = new (m_rig.Pool()) eRigidBodyControllerConfig(nullptr);
    pSecond->m_name.Set("mast");
    m_template.m_controllerConfigs.Add(pSecond);
    m_pController->Reset(m_rig.Pool(), true);
    EXPECT_EQ(m_pController->SingleBody(), nullptr);
}

// Activation hands the body over at rest: velocities zero, the mask, the
// configuration's flags added, this controller with the simulated flag, a
// fresh box; a body asleep stays asleep.
TEST_F(RigidBodyControllerTest, ActivationTakesTheBodyOverAtRest)
{
    Make("hull", eSimulatedControllerConfig::FLAG_REPORTS_CONTACTS | eSimulatedControllerConfig::FLAG_SENSOR_CONTACT);
    RB& hull = m_rig.Collider(0);
    hull.m_linearVelocity.Set(3, 0, 0);
    hull.m_angularVelocity.Set(0, 2, 0);
    hull.m_nFlags |= RB::FLAG_ASLEEP;
    m_pController->GetState(0).m_force.Set(1, 1, 1);
    m_pController->Activate(m_rig.Model());
    EXPECT_TRUE(InWorldLists());
    EXPECT_TRUE(m_pController->m_bListedAsSleeping);
    EXPECT_EQ(hull.m_pController, m_pController);
    EXPECT_TRUE(hull.HasFlags(RB::FLAG_SIMULATED));
    EXPECT_TRUE(hull.HasFlags(RB::FLAG_REPORTS_CONTACTS));
    EXPECT_TRUE(hull.HasFlags(RB::FLAG_SENSOR_CONTACT));
    EXPECT_TRUE(hull.HasFlags(RB::FLAG_ASLEEP));
    EXPECT_EQ(hull.m_nCollisionMask, 0x3u);
    EXPECT_EQ(hull.m_linearVelocity.x, 0.0f);
    EXPECT_EQ(hull.m_angularVelocity.y, 0.0f);
    EXPECT_EQ(m_pController->GetState(0).m_force.x, 0.0f);
    // The mass data came from the mesh: a unit cube of mass 1.
    float fInvMass = 0.0f;
    mVec3 invInertia;
    m_pController->GetInvMass(0, &fInvMass, &invInertia);
    EXPECT_FLOAT_EQ(fInvMass, 1.0f);
    EXPECT_FLOAT_EQ(invInertia.z, 6.0f);

    // Deactivation clears the mask and the contact flags and hands the
    // body back without the simulated flag.
    m_pController->Deactivate(m_rig.Model());
    EXPECT_FALSE(InWorldLists());
    EXPECT_EQ(hull.m_nCollisionMask, 0u);
    EXPECT_FALSE(hull.HasFlags(RB::FLAG_REPORTS_CONTACTS | RB::FLAG_SENSOR_CONTACT | RB::FLAG_SIMULATED));
    EXPECT_NE(hull.m_pController, m_pController);
}

// Never-sleeps wakes the body when taken over and survives deactivation.
TEST_F(RigidBodyControllerTest, NeverSleepsWakesAndIsKept)
{
    Make("hull", eSimulatedControllerConfig::FLAG_NEVER_SLEEPS);
    RB& hull = m_rig.Collider(0);
    hull.m_nFlags |= RB::FLAG_ASLEEP;
    m_pController->Activate(m_rig.Model());
    EXPECT_FALSE(hull.HasFlags(RB::FLAG_ASLEEP));
    EXPECT_TRUE(hull.HasFlags(RB::FLAG_NEVER_SLEEPS));
    EXPECT_FALSE(m_pController->m_bListedAsSleeping);
    m_pController->Deactivate(m_rig.Model());
    EXPECT_TRUE(hull.HasFlags(RB::FLAG_NEVER_SLEEPS));
}

// The model is placed so that its shape sits on the body: the inverse of
// the shape's frame in the model, then the body's frame; while the body is
// unplaced, the model's own frame.
TEST_F(RigidBodyControllerTest, PostUpdatePutsTheShapeOnTheBody)
{
    Make("hull");
    RB& hull = m_rig.Collider(0);
    eShape& shape = *hull.m_pShape;
    // The shape a quarter turn about z and one unit up in the model.
    shape.m_localFrame.right.Set(0, 1, 0);
    shape.m_localFrame.forward.Set(-1, 0, 0);
    shape.m_localFrame.position.Set(0, 0, 1);
    hull.m_localToWorld = mOCS::Identity();
    hull.m_localToWorld.position.Set(5, 6, 7);
    m_pController->Activate(m_rig.Model());
    mOCS model;
    m_pController->PostUpdate(&model, nullptr);
    // The model's frame carries the shape's frame onto the body's.
    mOCS shapeInWorld;
    shapeInWorld.Xform(shape.m_localFrame, model);
    EXPECT_NEAR(shapeInWorld.position.x, 5.0f, 1e-5f);
    EXPECT_NEAR(shapeInWorld.position.y, 6.0f, 1e-5f);
    EXPECT_NEAR(shapeInWorld.position.z, 7.0f, 1e-5f);
    EXPECT_NEAR(shapeInWorld.right.x, 1.0f, 1e-5f);
    EXPECT_NEAR(shapeInWorld.forward.y, 1.0f, 1e-5f);
    EXPECT_NEAR(model.right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(model.right.y, -1.0f, 1e-5f);
    EXPECT_NEAR(model.position.z, 6.0f, 1e-5f);

    mBox box;
    mVec3 centre;
    m_pController->GetCullAABB(&box, &centre);
    EXPECT_FLOAT_EQ(box.min.x, 4.5f);
    EXPECT_FLOAT_EQ(box.max.z, 7.5f);
    EXPECT_EQ(centre.y, 6.0f);

    hull.m_nFlags |= RB::FLAG_UNPLACED;
    mOCS own = mOCS::Identity();
    own.position.Set(-1, -2, -3);
    m_rig.Model()->m_localToWorld = own;
    m_pController->PostUpdate(&model, nullptr);
    EXPECT_EQ(model.position.y, -2.0f);
    shape.m_localFrame = mOCS::Identity();
}

// A copy takes the sub-bodies and the mask, and each motor as its own
// object, outside the world's ring.
TEST_F(RigidBodyControllerTest, ACopyTakesTheSubBodies)
{
    Make("hull");
    m_pController->m_fGravityScale = 2.0f;
    eRigidBodyController copy(nullptr);
    copy.AssignCopy(m_pController);
    EXPECT_EQ(copy.GetSubBodyCount(), 1);
    EXPECT_EQ(copy.GetState(0).m_pBody, &m_rig.Collider(0));
    EXPECT_EQ(copy.GetCollisionMask(), 0x3u);
    EXPECT_EQ(copy.m_fGravityScale, 2.0f);
    EXPECT_EQ(copy.GetTemplate(), &m_template);
    EXPECT_EQ(copy.m_pUpdateNext, nullptr);
}

// Copying onto an active controller replaces its motors: the replaced ones
// leave the world's motor ring before they are deleted and the copies join
// it, so the ring holds exactly the two controllers' motors.
TEST_F(RigidBodyControllerTest, ACopyOntoAnActiveControllerRelinksItsMotors)
{
    m_template.m_motorConfigs.Add(new (m_rig.Pool()) eSimpleMotorConfig(nullptr));
    Make("hull");
    ePhysicsController* pOtherSlot = nullptr;
    ePhysicsControllerTemplate::CreateAndResetInstance(m_rig.Pool(), m_rig.Model(), &m_template, &pOtherSlot);
    auto* pOther = dcast<eRigidBodyController*>(pOtherSlot);
    ASSERT_NE(pOther, nullptr);
    m_pController->Activate(m_rig.Model());
    pOther->eSimulatedController::Activate(m_rig.Model());
    eSimulatedMotor* const pReplaced = pOther->m_motors[0];
    ASSERT_NE(pReplaced, nullptr);
    ASSERT_NE(pReplaced->m_pUpdateNext, nullptr);

    pOther->AssignCopy(m_pController);
    eSimulatedMotor* const pCopy = pOther->m_motors[0];
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, m_pController->m_motors[0]);
    std::vector<eSimulatedMotor*> ring;
    if (eSimulatedMotor* const pHead = m_world.World().GetMotors()) {
        eSimulatedMotor* pMotor = pHead;
        do {
            ring.push_back(pMotor);
            pMotor = pMotor->m_pUpdateNext;
        } while (pMotor != pHead && ring.size() < 8);
    }
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_TRUE(std::find(ring.begin(), ring.end(), pCopy) != ring.end());
    EXPECT_TRUE(std::find(ring.begin(), ring.end(), m_pController->m_motors[0]) != ring.end());

    pOther->eSimulatedController::Deactivate(m_rig.Model());
    EXPECT_EQ(pCopy->m_pUpdateNext, nullptr);
    ePhysicsControllerTemplate::CreateAndResetInstance(m_rig.Pool(), m_rig.Model(), nullptr, &pOtherSlot);
}
