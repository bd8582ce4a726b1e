// The rigid-body controller: which physics controller the model holds as
// the entity is activated and selected, the impulses root motion asks of
// the simulated bodies, and the movement record of the model's frame and
// every sub-body, exact in full state.
#include "entity/controllers/gcRigidBodyController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntityAnimationConfig.h"
#include "models/eDynamicModelTemplate.h"
#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eRigidBodyController.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "tests/fixtures/entity/ControllerFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

namespace {

using RB = eRigidBodyState;

// Builds entities whose primary controller is a rigid-body controller and whose model carries a
// physics controller with sub-bodies, then drives them by activation, selection, Move and movement
// records. A record travels from one entity's WriteMovement through the shared m_buffer into
// another's ReadMovement, with a marker behind it to show that reader and writer agree on its
// length. The simulated controller is reachable only while the entity is both active and selected,
// so tests that look into a body start from RunningEntity. Shape, bodies and configurations belong
// to the fixture; the physics controllers only point at them.
class RigidBodyControllerTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_shape.SetRadius(0.5f);
    }
    void TearDown() override
    {
        // RigidEntity lent the models a template that is a plain member of this fixture. The loan
        // is taken back before the base class tears the entities down.
        for (gcEntity* pEntity : m_entities)
            pEntity->GetModel().m_pTemplate = nullptr;
        ControllerTest::TearDown();
    }

    // An entity whose primary controller is a rigid-body controller and
    // whose model offers a rigid-body physics controller of nBodies awake
    // sub-bodies (none current yet).
    gcEntity* RigidEntity(uint32_t nId, int nBodies)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        Controller<gcRigidBodyControllerTemplate>(*pTemplate, Machine(nId));
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        m_entities.push_back(pEntity);
        eDynamicModel& model = pEntity->GetModel();
        model.m_pTemplate = &m_modelTemplate;
        // The physics controller is built by hand here, so its model, sub-body count and states
        // have to be filled in before the model gets to see it.
        auto* pPhysics = static_cast<eRigidBodyController*>(eRigidBodyController::New(&m_pool, &model));
        pPhysics->m_pModel = &model;
        // The count has to be set before the loop, which fetches one state for each index below
        // it.
        pPhysics->SetSubBodyCount(nBodies);
        for (int i = 0; i < nBodies; ++i) {
            // The state keeps this address. A deque leaves earlier elements in place when it grows
            // at the end, where a vector could move them and leave the states dangling.
            RB& body = m_bodies.emplace_back();
            body.m_pShape = &m_shape;
            body.m_pController = pPhysics;
            // Indices run from 0 to nBodies - 1, so the 256 sub-bodies of the last test still fit:
            // the highest is 255.
            body.m_nIndex = static_cast<uint8_t>(i);
            body.m_nFlags = RB::FLAG_SIMULATED;
            eSimulatedState& state = pPhysics->GetState(i);
            state.m_pBody = &body;
            state.m_pConfig = &m_configs.emplace_back(nullptr);
        }
        // Adding the controller only offers it to the model. It becomes current when the entity is
        // active and its rigid-body controller is selected.
        model.m_physicsControllers.Add(pPhysics);
        return pEntity;
    }
    // RigidEntity, activated and selected: the rigid body is current.
    gcEntity* RunningEntity(uint32_t nId, int nBodies)
    {
        gcEntity* const pEntity = RigidEntity(nId, nBodies);
        pEntity->Activate(true);
        pEntity->SetPrimaryController(0, true);
        return pEntity;
    }
    // The cast is unchecked: controller 0 must be the rigid-body one, as it is for entities made
    // by RigidEntity.
    static gcRigidBodyController& Rigid(gcEntity& entity)
    {
        return *static_cast<gcRigidBodyController*>(entity.m_controllers[0]);
    }
    // Null while the entity is inactive or the controller deselected. Body dereferences the result
    // without a test, so it needs a running entity.
    static eSimulatedController* Simulated(gcEntity& entity) { return Rigid(entity).GetSimulatedController(); }
    static RB& Body(gcEntity& entity, int i) { return *Simulated(entity)->GetState(i).m_pBody; }

    // The record of sender read by receiver; the bits read equal those
    // written.
    void Transfer(gcEntity& sender, gcEntity& receiver, bool bFull)
    {
        // The record sets bits in a cleared buffer, so nothing of an earlier transfer can pass for
        // part of this one.
        std::memset(m_buffer, 0, sizeof(m_buffer));
        cOutStream out(m_buffer, sizeof(m_buffer));
        Rigid(sender).WriteMovement(out, bFull);
        // The marker directly follows the record. A reader that takes one bit too few or too many
        // would read a shifted value instead of 0x5A.
        out.Write(0x5Au, 8, false);
        cInStream in(m_buffer, sizeof(m_buffer));
        Rigid(receiver).ReadMovement(in, bFull);
        unsigned int nMarker = 0;
        in.Read(nMarker, 8, false);
        EXPECT_EQ(nMarker, 0x5Au) << "the record is consumed exactly";
        // This count includes the eight marker bits.
        m_nBitsWritten = out.m_nBitPos;
    }

    // The two fixed angles tilt the frame, so even a heading of 0 gives axes that differ from the
    // identity.
    static mOCS Frame(float fDegrees, mVec3 const& position)
    {
        mOCS frame = mOCS::Identity();
        frame.SetHPR(fDegrees, 10.0f, -5.0f);
        frame.position = position;
        return frame;
    }

    eDynamicModelTemplate m_modelTemplate{nullptr};
    eSphereShape m_shape{nullptr};
    // Both containers are deques because the physics states hold raw pointers into them.
    std::deque<RB> m_bodies;
    std::deque<eRigidBodyControllerConfig> m_configs;
    std::vector<gcEntity*> m_entities;
    uint8_t m_buffer[1024] = {};
    int m_nBitsWritten = 0;
};

// Selection and activity are both required and may come in either order: here the selection comes
// first and takes effect once the entity is activated.
TEST_F(RigidBodyControllerTest, TheModelHoldsTheRigidBodyOnlyWhileTheEntityIsActiveAndItIsSelected)
{
    gcEntity* const pEntity = RigidEntity(1, 1);
    gcRigidBodyController& controller = Rigid(*pEntity);
    pEntity->SetPrimaryController(0, true);
    EXPECT_EQ(controller.GetSimulatedController(), nullptr) << "selected while inactive";
    EXPECT_FALSE(controller.IsPhysicsDriven());

    pEntity->Activate(true);
    ASSERT_NE(controller.GetSimulatedController(), nullptr);
    EXPECT_TRUE(controller.GetSimulatedController()->IsExactlyA(eRigidBodyController::Type()));
    EXPECT_TRUE(controller.IsPhysicsDriven());

    pEntity->Activate(false);
    EXPECT_EQ(controller.GetSimulatedController(), nullptr);

    pEntity->Activate(true);
    // Called directly, with the entity still active, so that selection alone is what changes.
    controller.OnDeselected();
    EXPECT_EQ(controller.GetSimulatedController(), nullptr) << "any deselection drops it";
    controller.OnSelected();
    EXPECT_NE(controller.GetSimulatedController(), nullptr);
}

// In the table, bit 0x1 switches gravity off and bit 0x10 sets the spin, independently: 0x11 does
// both. A turn of 90 degrees is 1.5708 radians, and the spin expected for it is half of that,
// 0.7854.
TEST_F(RigidBodyControllerTest, OnlyRootMotionFlagsPushTheBodyAndATurnOf90DegreesAsksForAQuarterPi)
{
    struct Case {
        uint32_t nFlags;
        bool bNoGravity;
        bool bImpulse;
    };
    // 0x20 alone turns by the clip's own rotation, none here.
    Case const cases[] = {{0x0, false, false}, {0x1, true, false}, {0x10, false, true}, {0x11, true, true}};
    uint32_t nId = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nFlags);
        // A new entity for each case keeps the spin and gravity setting of one from reaching the
        // next.
        gcEntity* const pEntity = RunningEntity(nId++, 1);
        gcRigidBodyController& controller = Rigid(*pEntity);
        ASSERT_NE(Simulated(*pEntity), nullptr);
        Owned<gcEntityAnimationConfig> pConfig(
            static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, nullptr)));
        pConfig->m_nAnimationFlags = c.nFlags;
        controller.m_pAnimationConfig = pConfig.get();
        // Without a clip the root stays put: the frame only turns to the
        // desired heading, at once.
        gcEntityControllerCommonState& common = *pEntity->GetCommonControllerState();
        common.m_turnDamping[0] = 0.0f;
        common.m_desiredHPR[0] = 90.0f;
        // This spin shows whether the impulse replaces or adds. Added to 0.7854 about z, 0.25
        // about x would give a length of about 0.824, far outside the tolerance.
        Body(*pEntity, 0).m_angularVelocity.Set(0.25f, 0.0f, 0.0f);

        controller.Move(20);
        EXPECT_EQ(Simulated(*pEntity)->m_bGravityDisabled, c.bNoGravity);
        mVec3 const& w = Body(*pEntity, 0).m_angularVelocity;
        if (c.bImpulse) {
            EXPECT_NEAR(std::sqrt(w.Dot(w)), 0.7853982f, 1e-4f) << "the current spin is replaced";
            // Only the size about z is checked; the sign of the turn is left open.
            EXPECT_NEAR(std::fabs(w.z), 0.7853982f, 1e-4f) << "about the turn axis";
        } else {
            EXPECT_EQ(w.x, 0.25f);
            EXPECT_EQ(w.z, 0.0f);
        }
        // The configuration is freed at the end of this pass, so the controller must let go of it
        // first.
        controller.m_pAnimationConfig = nullptr;
    }
}

TEST_F(RigidBodyControllerTest, TheFullStateRecordCarriesEveryValueBitForBitAndSleepsAnAwakeBody)
{
    gcEntity* const pSender = RunningEntity(1, 2);
    gcEntity* const pReceiver = RunningEntity(2, 2);
    // Values such as 1/3 and 1e-7 would not survive rounding to a fixed step, so only raw floats
    // can pass the comparison below.
    pSender->SnapTo(Frame(33.0f, {1.0f / 3.0f, -7.1f, 1e-7f}), false);
    for (int i = 0; i < 2; ++i) {
        RB& body = Body(*pSender, i);
        body.m_localToWorld =
            Frame(10.0f * static_cast<float>(i + 1), {0.1f * static_cast<float>(i), 2.0f / 3.0f, 5.0f});
        // 12345.678 lies beyond the 2048 limit of the quantised record, so it also shows that full
        // state does not clamp.
        body.m_linearVelocity.Set(1.0f / 7.0f, -3e-5f, 12345.678f);
        body.m_angularVelocity.Set(0.3f, 0.0f, -1.0f / 9.0f);
    }
    Body(*pSender, 1).m_nFlags |= RB::FLAG_ASLEEP;
    // Sub-body 1 starts unplaced and not registered, so the flags checked at the end must come
    // from reading the record.
    Body(*pReceiver, 1).m_nFlags = RB::FLAG_UNPLACED | RB::FLAG_SIMULATED;

    Transfer(*pSender, *pReceiver, true);
    // Compares bit patterns because == would accept -0 for +0.
    auto const same = [](mVec3 const& a, mVec3 const& b) {
        return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
            std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
            std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
    };
    mOCS const& sent = pSender->GetModel().GetLocalToWorld();
    mOCS const& placed = pReceiver->GetModel().GetLocalToWorld();
    EXPECT_TRUE(same(placed.position, sent.position));
    EXPECT_TRUE(same(placed.right, sent.right) && same(placed.forward, sent.forward) && same(placed.up, sent.up));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        RB const& from = Body(*pSender, i);
        RB const& to = Body(*pReceiver, i);
        EXPECT_TRUE(same(to.m_localToWorld.position, from.m_localToWorld.position));
        EXPECT_TRUE(same(to.m_localToWorld.right, from.m_localToWorld.right));
        EXPECT_TRUE(same(to.m_localToWorld.forward, from.m_localToWorld.forward));
        EXPECT_TRUE(same(to.m_localToWorld.up, from.m_localToWorld.up));
        // Sub-body 1 was sent asleep with velocities that are not zero, yet the receiver must end
        // with exactly +0 in each component.
        EXPECT_TRUE(same(to.m_linearVelocity, i == 0 ? from.m_linearVelocity : mVec3(0.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(same(to.m_angularVelocity, i == 0 ? from.m_angularVelocity : mVec3(0.0f, 0.0f, 0.0f)));
        EXPECT_EQ(to.HasFlags(RB::FLAG_ASLEEP), i == 1) << "the asleep bit sleeps, its velocities stop";
        EXPECT_TRUE(to.HasFlags(RB::FLAG_REGISTERED));
        EXPECT_FALSE(to.HasFlags(RB::FLAG_UNPLACED));
    }

    // The first vector starts byte aligned after the bit: big-endian bytes.
    uint8_t expected[4];
    // For 1/3 the bits are 0x3EAAAAAB, so the loop yields the bytes 3E AA AA AB, highest first.
    uint32_t const nBits = std::bit_cast<uint32_t>(sent.position.x);
    for (int k = 0; k < 4; ++k)
        expected[k] = static_cast<uint8_t>(nBits >> (24 - 8 * k));
    // The first bit written is the lowest of byte 0. The other seven are skipped, and the vector
    // begins at byte 1.
    EXPECT_EQ(m_buffer[0] & 1, 1);
    EXPECT_EQ(std::memcmp(m_buffer + 1, expected, 4), 0);
}

TEST_F(RigidBodyControllerTest, TheQuantisedRecordPlacesTheFrameAndBodiesWithinItsSteps)
{
    gcEntity* const pSender = RunningEntity(1, 1);
    gcEntity* const pReceiver = RunningEntity(2, 1);
    pSender->SnapTo(Frame(33.0f, {100.25f, -7.1f, 3.0f}), false);
    Body(*pSender, 0).m_localToWorld = Frame(-120.0f, {4.0f, 5.0f, 6.0f});
    Body(*pSender, 0).m_linearVelocity.Set(1.5f, -2.25f, 3000.0f);
    Transfer(*pSender, *pReceiver, false);
    mOCS const& sent = pSender->GetModel().GetLocalToWorld();
    mOCS const& placed = pReceiver->GetModel().GetLocalToWorld();
    // Positions may be off by 1/2048, about 0.0005; axis components only by 1/16384, about
    // 0.00006.
    EXPECT_NEAR(placed.position.x, sent.position.x, 1.0f / 2048.0f);
    EXPECT_NEAR(placed.forward.x, sent.forward.x, 1.0f / 16384.0f);
    EXPECT_NEAR(placed.up.z, sent.up.z, 1.0f / 16384.0f);
    RB const& to = Body(*pReceiver, 0);
    EXPECT_NEAR(to.m_localToWorld.right.y, Body(*pSender, 0).m_localToWorld.right.y, 1.0f / 16384.0f);
    // 1.5 is a multiple of the step and comes back exactly. The 3000 sent in z is over the limit,
    // and the tolerance below just admits 2048 - 1/1024, about 2047.99902.
    EXPECT_EQ(to.m_linearVelocity.x, 1.5f);
    EXPECT_NEAR(to.m_linearVelocity.z, 2048.0f, 0.001f) << "clamped to the (12, 10) range, not wrapped";
}

TEST_F(RigidBodyControllerTest, NonFiniteFullStateValuesAreConsumedAndApplyNothing)
{
    gcEntity* const pSender = RunningEntity(1, 2);
    gcEntity* const pReceiver = RunningEntity(2, 2);
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    pReceiver->SnapTo(Frame(0.0f, {1.0f, 2.0f, 3.0f}), false);
    // These values mark the receiver, so that anything applied from a rejected part would show.
    Body(*pReceiver, 0).m_localToWorld.position.Set(7.0f, 7.0f, 7.0f);
    Body(*pReceiver, 1).m_linearVelocity.Set(0.5f, 0.0f, 0.0f);
    // The model's frame and sub-body 0 carry a NaN, sub-body 1 an infinity
    // only in its angular velocity.
    Body(*pSender, 0).m_localToWorld.position.y = fNaN;
    Body(*pSender, 1).m_angularVelocity.z = fInf;
    mOCS bad = Frame(0.0f, {fNaN, 0.0f, 0.0f});
    // Assigned directly rather than through SnapTo, so the NaN stands in the model just as
    // written.
    pSender->GetModel().m_localToWorld = bad;

    Transfer(*pSender, *pReceiver, true);
    EXPECT_EQ(pReceiver->GetModel().GetLocalToWorld().position.x, 1.0f);
    EXPECT_EQ(Body(*pReceiver, 0).m_localToWorld.position.x, 7.0f);
    // The infinity is in the angular velocity, but the linear velocity is not applied either: a
    // sub-body is taken whole or not at all.
    EXPECT_EQ(Body(*pReceiver, 1).m_linearVelocity.x, 0.5f);
    EXPECT_FALSE(Body(*pReceiver, 1).HasFlags(RB::FLAG_ASLEEP));
}

TEST_F(RigidBodyControllerTest, WithoutASimulatedControllerTheRecordIsOneZeroBitAndAReadStillSnaps)
{
    // Neither entity is activated or selected, so their models hold no current physics controller.
    gcEntity* const pSender = RigidEntity(1, 1);
    gcEntity* const pReceiver = RigidEntity(2, 1);
    cOutStream out(m_buffer, sizeof(m_buffer));
    Rigid(*pSender).WriteMovement(out, false);
    EXPECT_EQ(out.m_nBitPos, 1);
    EXPECT_EQ(m_buffer[0] & 1, 0);

    gcEntity* const pRunning = RunningEntity(3, 1);
    pRunning->SnapTo(Frame(45.0f, {3.0f, 4.0f, 5.0f}), false);
    // The receiver has no bodies to apply the sub-body part to, but must still consume it, or the
    // marker in Transfer would not match. The frame is applied all the same.
    Transfer(*pRunning, *pReceiver, false);
    EXPECT_NEAR(pReceiver->GetModel().GetLocalToWorld().position.y, 4.0f, 1e-3f);
    EXPECT_NEAR(pReceiver->GetModel().GetLocalToWorld().forward.x, pRunning->GetModel().GetLocalToWorld().forward.x,
                1e-4f);
}

TEST_F(RigidBodyControllerTest, TwoHundredFiftySixSubBodiesSendACountOfZero)
{
    gcEntity* const pSender = RunningEntity(1, 256);
    gcEntity* const pReceiver = RunningEntity(2, 1);
    Body(*pReceiver, 0).m_localToWorld.position.Set(9.0f, 9.0f, 9.0f);
    Transfer(*pSender, *pReceiver, true);
    // This adds up to 8 + 384 + 2 + 8 = 402 bits. The first 8 are the presence bit and its
    // padding, 384 are the frame's twelve floats, and nothing follows for the 256 sub-bodies.
    EXPECT_EQ(m_nBitsWritten, 8 + 12 * 4 * 8 + 2 + 8) << "the bit, the aligned frame, the shortcut's 0, the marker";
    EXPECT_EQ(Body(*pReceiver, 0).m_localToWorld.position.x, 9.0f);
}

} // namespace
