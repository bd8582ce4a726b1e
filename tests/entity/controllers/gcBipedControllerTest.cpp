// The biped controllers: the character controller's binding, the upright
// rule and air time, the movement record's physics section, the remote
// blend, the root motion's re-aim, the player's desired velocity, flags,
// orientation and touch events, and the computer-driven biped's frame.
#include "entity/controllers/gcBipedController.h"

#include "entity/gcEntityAnimationConfig.h"
#include "game/gcSurface.h"
#include "script/gcEvent.h"
#include "tests/fixtures/entity/CreatureFixture.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <optional>

namespace {

using cs = gcEntityControllerCommonState;

class BipedTest : public CreatureTest {
protected:
    // A selected, active entity with a biped controller of template class T.
    template <class T>
    gcEntity* Active(uint32_t nId, bool bBiped = true, T** ppTemplate = nullptr)
    {
        gcEntity* const pEntity = Creature<T>(nId, bBiped, ppTemplate);
        pEntity->SetPrimaryController(0, true);
        pEntity->Activate(true);
        return pEntity;
    }
    static gcBipedController& Controller(gcEntity& entity)
    {
        return *static_cast<gcBipedController*>(entity.GetCurrentController());
    }
    // A configuration owned by the test playing the rig's clip walk.
    gcEntityAnimationConfig* Config(uint32_t nFlags, eAnimation* pClip = nullptr)
    {
        auto* pConfig = static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, nullptr));
        pConfig->m_nAnimationFlags = nFlags;
        if (pClip)
            pConfig->m_animation = model_animation::AnimatedModel::Handle(*pClip);
        m_configs.emplace_back(pConfig);
        return pConfig;
    }

    std::vector<Owned<gcEntityAnimationConfig>> m_configs;
};

} // namespace

TEST_F(BipedTest, TheCharacterControllerIsHeldWhileActiveAndSelected)
{
    gcEntity* const pEntity = Creature<gcPCBipedControllerTemplate>(1, true);
    eDynamicModel& model = pEntity->GetModel();
    pEntity->SetPrimaryController(0, true);
    EXPECT_EQ(model.GetCurrentPhysicsController(), nullptr) << "selected while inactive takes none";
    pEntity->Activate(true);
    EXPECT_EQ(model.GetCurrentPhysicsController(), Biped(*pEntity));
    EXPECT_EQ(Controller(*pEntity).GetBipedPhysicsController(), Biped(*pEntity));
    EXPECT_TRUE(Controller(*pEntity).IsPhysicsDriven());
    Controller(*pEntity).OnDeselected();
    EXPECT_EQ(model.GetCurrentPhysicsController(), nullptr) << "an active deselection drops it";
    EXPECT_FALSE(Controller(*pEntity).IsPhysicsDriven());
    Controller(*pEntity).OnSelected();
    EXPECT_EQ(model.GetCurrentPhysicsController(), Biped(*pEntity)) << "an active selection takes it";
    pEntity->Activate(false);
    EXPECT_EQ(model.GetCurrentPhysicsController(), nullptr);

    // A model without one: everything tolerates its absence.
    gcEntity* const pBare = Active<gcNPCBipedControllerTemplate>(2, false);
    EXPECT_EQ(Controller(*pBare).GetBipedPhysicsController(), nullptr);
    EXPECT_FALSE(Controller(*pBare).IsPhysicsDriven());
    EXPECT_FALSE(Controller(*pBare).IsWallWalkEnabled());
}

// Update zeroes the desired pitch and roll unless the character controller
// walks on walls or the template frees the orientation; the selection looks
// only at wall walking.
TEST_F(BipedTest, TheCharacterIsKeptUprightUnlessWallWalkingOrFree)
{
    struct Case {
        bool bWallWalk;
        bool bFree;
        bool bUpdateKeeps;
        bool bSelectKeeps;
    } const cases[] = {
        {false, false, false, false}, {true, false, true, true}, {false, true, true, false}, {true, true, true, true}};
    uint32_t nId = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bWallWalk << c.bFree);
        gcPCBipedControllerTemplate* pTemplate = nullptr;
        gcEntity* const pEntity = Active<gcPCBipedControllerTemplate>(nId++, true, &pTemplate);
        pTemplate->m_bFreeOrientation = c.bFree;
        Biped(*pEntity)->m_bWallWalk = c.bWallWalk;
        cs& common = Common(*pEntity);
        common.m_desiredHPR[0] = 10.0f;
        common.m_desiredHPR[1] = 20.0f;
        common.m_desiredHPR[2] = 30.0f;
        Controller(*pEntity).Update(10);
        EXPECT_EQ(common.m_desiredHPR[0], 10.0f);
        EXPECT_EQ(common.m_desiredHPR[1], c.bUpdateKeeps ? 20.0f : 0.0f);
        EXPECT_EQ(common.m_desiredHPR[2], c.bUpdateKeeps ? 30.0f : 0.0f);
        // The selection first takes the model's orientation (pitch and roll
        // 0 here): tilt the model to see what it keeps.
        mOCS tilted = mOCS::Identity();
        tilted.SetHPR(0.0f, 20.0f, 30.0f);
        pEntity->GetModel().PlaceAt(tilted);
        Controller(*pEntity).OnSelected();
        EXPECT_EQ(common.m_desiredHPR[1] != 0.0f, c.bSelectKeeps);
    }
}

TEST_F(BipedTest, TheAirTimeGrowsOffTheGroundAndStartsOverOnIt)
{
    gcEntity* const pBare = Active<gcNPCBipedControllerTemplate>(1, false);
    Controller(*pBare).Update(10);
    Controller(*pBare).Update(15);
    EXPECT_EQ(Controller(*pBare).m_nAirTime, 25) << "without a character controller it is never on the ground";

    gcEntity* const pEntity = Active<gcNPCBipedControllerTemplate>(2);
    Controller(*pEntity).Update(10);
    EXPECT_EQ(Controller(*pEntity).m_nAirTime, 10);
    // Standing on the other entity's model, which has no character.
    Biped(*pEntity)->m_pGroundGeom = &pBare->GetModel();
    Biped(*pEntity)->m_fGroundDistance = 0.0f;
    Controller(*pEntity).Update(10);
    EXPECT_EQ(Controller(*pEntity).m_nAirTime, 0);
    Biped(*pEntity)->m_pGroundGeom = nullptr;
}

// The physics section goes to another character: wall walking, shape (a
// refused change keeps the shape), mask and gravity; (0, 0, -1) travels as
// heading 0 and pitch -90.
TEST_F(BipedTest, ThePhysicsSectionCarriesShapeMaskAndGravity)
{
    gcEntity* const pSender = Active<gcPCBipedControllerTemplate>(1);
    gcEntity* const pReceiver = Active<gcPCBipedControllerTemplate>(2);
    ReachingBiped& sent = *Biped(*pSender);
    sent.m_nCurrentState = 1;
    sent.SetCollisionMask(0x80000006u);
    sent.m_bWallWalk = true;
    int const nBits = WriteRecord(*pSender, false);
    {
        cInStream in(m_buffer, sizeof(m_buffer));
        in.m_nBitPos = 87;
        unsigned int nBit = 0;
        int nShape = 0;
        unsigned int nMask = 0;
        float h = 1.0f;
        float p = 0.0f;
        in.Read(nBit, 1, false);
        EXPECT_EQ(nBit, 1u);
        in.Read(nBit, 1, false);
        EXPECT_EQ(nBit, 1u) << "wall walking";
        in.Read(nShape, 4, true);
        in.Read(nMask, 32, true);
        in.Read(h, 9, 2, true);
        in.Read(p, 9, 2, true);
        EXPECT_EQ(in.m_nBitPos, nBits);
        EXPECT_EQ(nShape, 1);
        EXPECT_EQ(nMask, 0x80000006u);
        EXPECT_EQ(h, 0.0f);
        EXPECT_EQ(p, -90.0f);
    }
    ReachingBiped& received = *Biped(*pReceiver);
    received.m_nCurrentState = 2;
    EXPECT_EQ(ReadRecord(*pReceiver, false), nBits);
    EXPECT_TRUE(received.m_bWallWalk);
    EXPECT_EQ(received.m_nCurrentState, 2) << "the character refused the shape";
    EXPECT_EQ(received.GetCollisionMask(), 0x80000006u);
    EXPECT_NEAR(received.m_gravityDir.x, 0.0f, 1e-6f);
    EXPECT_NEAR(received.m_gravityDir.y, 0.0f, 1e-6f);
    EXPECT_NEAR(received.m_gravityDir.z, -1.0f, 1e-6f);

    // A slanted gravity within the angle resolution; a z beyond -1 is
    // clamped before the arc sine.
    sent.m_gravityDir.Set(0.0f, 0.6f, -0.8f);
    WriteRecord(*pSender, false);
    ReadRecord(*pReceiver, false);
    EXPECT_NEAR(received.m_gravityDir.y, 0.6f, 0.005f);
    EXPECT_NEAR(received.m_gravityDir.z, -0.8f, 0.005f);
    sent.m_gravityDir.Set(0.0f, 0.0f, -1.0000001f);
    WriteRecord(*pSender, false);
    ReadRecord(*pReceiver, false);
    EXPECT_NEAR(received.m_gravityDir.z, -1.0f, 1e-6f);
}

// A gravity read back is sent again with the same bits: straight down (the
// gravity every character starts with, whose heading is float noise once
// rebuilt), straight up, slanted and nearly straight down.
TEST_F(BipedTest, AGravityReadBackWritesTheSameRecordAgain)
{
    gcEntity* const pSender = Active<gcPCBipedControllerTemplate>(1);
    gcEntity* const pReceiver = Active<gcPCBipedControllerTemplate>(2);
    mVec3 const gravities[] = {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f},        {0.0f, 0.6f, -0.8f},
                               {-0.6f, 0.0f, 0.8f}, {0.001f, 0.0f, -0.99999f}, {0.0f, -0.0f, -1.0f}};
    for (mVec3 const& gravity : gravities) {
        SCOPED_TRACE(testing::Message() << gravity.x << ", " << gravity.y << ", " << gravity.z);
        Biped(*pSender)->m_gravityDir = gravity;
        int const nBits = WriteRecord(*pSender, true);
        std::vector<uint8_t> const first(std::begin(m_buffer), std::end(m_buffer));
        ReadRecord(*pReceiver, true);
        // Twice: a heading that swaps each time would pass a single hop.
        for (int nHop = 0; nHop < 2; ++nHop) {
            EXPECT_EQ(WriteRecord(*pReceiver, true), nBits);
            EXPECT_EQ(std::vector<uint8_t>(std::begin(m_buffer), std::end(m_buffer)), first) << "hop " << nHop;
            ReadRecord(*pReceiver, true);
        }
    }
}

// Without the full-state flag: 1 unit off blends over three frames, landing
// exactly; 2 units and 0.0005 units snap; the same position blends.
TEST_F(BipedTest, ARemoteCharacterBlendsToModerateGapsAndSnapsOtherwise)
{
    gcEntity* const pSender = Active<gcNPCBipedControllerTemplate>(1, false);
    gcEntity* const pReceiver = Active<gcNPCBipedControllerTemplate>(2, false);
    RemoteOwner const remote(*pReceiver);
    struct Case {
        float fGap;
        bool bSnap;
    } const cases[] = {{1.0f, false}, {2.0f, true}, {0.0005f, true}, {0.0f, false}, {1.5f, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fGap);
        PlaceAt(*pReceiver, 10.0f, 0.0f, 0.0f);
        PlaceAt(*pSender, 10.0f + c.fGap, 0.0f, 0.0f);
        WriteRecord(*pSender, false);
        ReadRecord(*pReceiver, false);
        float const fSent = Common(*pReceiver).m_snapPosition[0];
        if (c.bSnap) {
            EXPECT_EQ(Position(*pReceiver).x, fSent);
            EXPECT_EQ(Common(*pReceiver).m_nRemoteBlendCountdown, 0);
            continue;
        }
        EXPECT_EQ(Position(*pReceiver).x, 10.0f) << "not moved by the read";
        EXPECT_EQ(Common(*pReceiver).m_nRemoteBlendCountdown, 3);
        // The gap left divided by 3, 2, then 1: the last frame lands on it.
        for (int k = 3; k >= 1; --k) {
            float const fFrom = Position(*pReceiver).x;
            mOCS frame;
            mVec3 orientation;
            Controller(*pReceiver).UpdateLocalToWorld(10, &frame, &orientation);
            pReceiver->GetModel().PlaceAt(frame);
            EXPECT_EQ(frame.position.x, fFrom + (fSent - fFrom) / static_cast<float>(k)) << "frame " << 4 - k;
        }
        EXPECT_EQ(Position(*pReceiver).x, fSent);
        EXPECT_EQ(Common(*pReceiver).m_nRemoteBlendCountdown, 0);
    }
    // In full state it snaps whatever the gap, with the received
    // orientation.
    PlaceAt(*pReceiver, 10.0f, 0.0f, 0.0f);
    PlaceAt(*pSender, 11.0f, 0.0f, 0.0f, 45.0f);
    WriteRecord(*pSender, true);
    ReadRecord(*pReceiver, true);
    EXPECT_EQ(Position(*pReceiver).x, 11.0f);
    float h = 0, p = 0, r = 0;
    pReceiver->GetModel().GetLocalToWorld().GetHPR(&h, &p, &r);
    EXPECT_NEAR(h, 45.0f, 0.01f);
}

// The first blend frame advances the received position by three times the
// frame's own step before dividing the gap.
TEST_F(BipedTest, TheFirstBlendFrameAdvancesTheReceivedPositionByThreeSteps)
{
    // The root runs 2 units along +y over 40 ticks.
    eAnimation& walk = m_rig.AddClip(model_animation::ClipRecipe::Moving(2, 3, 0, {0, 0, 0}, {0, 128, 0}));
    gcEntity* const pReceiver = Active<gcNPCBipedControllerTemplate>(1, false);
    RemoteOwner const remote(*pReceiver);
    gcBipedController& controller = Controller(*pReceiver);
    controller.m_pAnimationConfig = Config(gcEntityAnimationConfig::ANIMATION_KEEP_HEADING, &walk);
    pReceiver->GetModel().PlayAnimation(model_animation::AnimatedModel::Handle(walk), 0);
    pReceiver->GetModel().Update(0);
    cs& common = Common(*pReceiver);
    common.m_snapPosition[0] = 1.0f;
    common.m_nRemoteBlendCountdown = 3;
    mOCS frame;
    controller.UpdateLocalToWorld(10, &frame, nullptr);
    // 10 ticks carry 0.5 along +y: the target is (1, 1.5, 0).
    EXPECT_NEAR(common.m_snapPosition[1], 1.5f, 1e-4f);
    EXPECT_NEAR(frame.position.x, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(frame.position.y, 0.5f, 1e-4f);
    controller.m_pAnimationConfig = nullptr;
}

// The root's travel along +y is redirected along the desired move heading:
// 90 degrees left of the model goes along -row 0 at the animation's speed;
// bit 0x10 keeps the animation's direction and ignores the speed factor
// and the vertical scale.
TEST_F(BipedTest, RootMotionFollowsTheDesiredMoveHeadingUnlessTheAnimationKeepsItsOwn)
{
    eAnimation& walk = m_rig.AddClip(model_animation::ClipRecipe::Moving(2, 3, 0, {0, 0, 0}, {0, 128, 64}));
    struct Case {
        uint32_t nFlags;
        float fSpeed;
        float fVertical;
        mVec3 expected;
    } const cases[] = {
        {0, 1.0f, 1.0f, {-0.5f, 0.0f, 0.25f}},
        {0, 2.0f, 0.5f, {-1.0f, 0.0f, 0.125f}},
        {gcEntityAnimationConfig::ANIMATION_KEEP_HEADING, 2.0f, 0.5f, {0.0f, 0.5f, 0.25f}},
    };
    uint32_t nId = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nFlags);
        gcEntity* const pEntity = Active<gcNPCBipedControllerTemplate>(nId++, false);
        gcBipedController& controller = Controller(*pEntity);
        controller.m_pAnimationConfig = Config(c.nFlags, &walk);
        controller.m_fSpeedFactor = c.fSpeed;
        controller.m_fVerticalRootMotionScale = c.fVertical;
        pEntity->GetModel().PlayAnimation(model_animation::AnimatedModel::Handle(walk), 0);
        pEntity->GetModel().Update(0);
        Common(*pEntity).m_fDesiredMoveHeading = 90.0f;
        mOCS frame;
        controller.UpdateLocalToWorld(10, &frame, nullptr);
        EXPECT_NEAR(frame.position.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(frame.position.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(frame.position.z, c.expected.z, 1e-4f);
        controller.m_pAnimationConfig = nullptr;
    }
}

// 0.1 units of root motion over a 10-tick frame ask for 6 units a second;
// bits 0 and 1 of the animation go to the character's two flags.
TEST_F(BipedTest, ThePlayerAsksTheCharacterForTheVelocityTowardItsTarget)
{
    eAnimation& walk = m_rig.AddClip(model_animation::ClipRecipe::Moving(2, 3, 0, {0, 0, 0}, {0, 128, 0}));
    struct Case {
        uint32_t nFlags;
        bool bNoGravity;
        bool bNoCollision;
    } const cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    uint32_t nId = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nFlags);
        gcEntity* const pEntity = Active<gcPCBipedControllerTemplate>(nId++);
        gcBipedController& controller = Controller(*pEntity);
        controller.m_pAnimationConfig = Config(c.nFlags | gcEntityAnimationConfig::ANIMATION_KEEP_HEADING, &walk);
        pEntity->GetModel().PlayAnimation(model_animation::AnimatedModel::Handle(walk), 0);
        pEntity->GetModel().Update(0);
        // 10 ticks carry 0.5 units: a fifth of that is 0.1.
        controller.m_fSpeedFactor = 0.2f;
        Common(*pEntity).m_fDesiredMoveHeading = 0.0f;
        ReachingBiped& biped = *Biped(*pEntity);
        biped.m_bNoGravity = !c.bNoGravity;
        biped.m_bNoCollision = !c.bNoCollision;
        // The keep-heading bit ignores the speed factor: drop it for the
        // velocity, keep the flags.
        controller.m_pAnimationConfig = Config(c.nFlags, &walk);
        controller.Move(10);
        EXPECT_EQ(biped.m_bNoGravity, c.bNoGravity);
        EXPECT_EQ(biped.m_bNoCollision, c.bNoCollision);
        EXPECT_NEAR(biped.m_desiredVelocity.x, 0.0f, 1e-3f);
        EXPECT_NEAR(biped.m_desiredVelocity.y, 6.0f, 1e-3f);
        EXPECT_NEAR(biped.m_desiredVelocity.z, 0.0f, 1e-3f);
        controller.m_pAnimationConfig = nullptr;
    }
    // No configuration clears both flags; a step of 0 asks for no motion.
    gcEntity* const pEntity = Active<gcPCBipedControllerTemplate>(nId++);
    ReachingBiped& biped = *Biped(*pEntity);
    biped.m_bNoGravity = biped.m_bNoCollision = true;
    biped.m_desiredVelocity.Set(1.0f, 1.0f, 1.0f);
    Controller(*pEntity).Move(0);
    EXPECT_FALSE(biped.m_bNoGravity);
    EXPECT_FALSE(biped.m_bNoCollision);
    EXPECT_EQ(biped.m_desiredVelocity.x, 0.0f);
    EXPECT_FALSE(std::isnan(biped.m_desiredVelocity.y));
}

TEST_F(BipedTest, AnAttachedCharacterOnlyAnimates)
{
    gcEntity* const pParent = Active<gcNPCBipedControllerTemplate>(1, false);
    gcEntity* const pPlayer = Active<gcPCBipedControllerTemplate>(2);
    gcEntity* const pNPC = Active<gcNPCBipedControllerTemplate>(3);
    for (gcEntity* pEntity : {pPlayer, pNPC}) {
        pEntity->AttachToParent(pParent, -1, false);
        ASSERT_EQ(pEntity->GetParent(), pParent);
        Controller(*pEntity).m_targetOrientation.Set(5.0f, 0.0f, 0.0f);
        Common(*pEntity).m_desiredHPR[0] = 90.0f;
    }
    Biped(*pPlayer)->m_desiredVelocity.Set(1.0f, 2.0f, 3.0f);
    for (gcEntity* pEntity : {pPlayer, pNPC}) {
        Controller(*pEntity).Move(10);
        EXPECT_EQ(Controller(*pEntity).m_targetOrientation.x, 5.0f);
    }
    EXPECT_EQ(Biped(*pPlayer)->m_desiredVelocity.y, 2.0f) << "the last desired velocity stays";
}

// After the physics step the player takes the character's frame (the
// target orientation instead when free); the computer-driven biped applies
// its model's unchanged frame, so its velocity becomes 0.
TEST_F(BipedTest, AfterThePhysicsStepThePlayerTakesTheCharactersFrame)
{
    for (bool bFree : {false, true}) {
        SCOPED_TRACE(bFree);
        gcPCBipedControllerTemplate* pTemplate = nullptr;
        gcEntity* const pEntity = Active<gcPCBipedControllerTemplate>(bFree ? 2 : 1, true, &pTemplate);
        pTemplate->m_bFreeOrientation = bFree;
        gcBipedController& controller = Controller(*pEntity);
        Common(*pEntity).m_velocity.Set(0.0f, 0.0f, -2.0f);
        controller.m_targetOrientation.Set(30.0f, 0.0f, 0.0f);
        ReachingBiped& biped = *Biped(*pEntity);
        biped.m_reached = mOCS::Identity();
        biped.m_reached.SetHPR(-60.0f, 0.0f, 0.0f);
        biped.m_reached.position.Set(0.0f, 0.6f, 0.0f);
        controller.PostPhysicsMove(60);
        EXPECT_EQ(controller.m_fPrevVerticalSpeed, -2.0f);
        EXPECT_NEAR(Position(*pEntity).y, 0.6f, 1e-6f);
        EXPECT_NEAR(Common(*pEntity).m_velocity.y, 6.0f, 1e-4f);
        float h = 0, p = 0, r = 0;
        pEntity->GetModel().GetLocalToWorld().GetHPR(&h, &p, &r);
        EXPECT_NEAR(h, bFree ? 30.0f : -60.0f, 1e-3f);
    }
    gcEntity* const pNPC = Active<gcNPCBipedControllerTemplate>(3);
    Common(*pNPC).m_velocity.Set(1.0f, 1.0f, 1.0f);
    Common(*pNPC).m_nFlags = cs::FLAG_NAV_CONSTRAINED;
    Controller(*pNPC).PostPhysicsMove(10);
    EXPECT_EQ(Controller(*pNPC).m_fPrevVerticalSpeed, 1.0f);
    EXPECT_EQ(Common(*pNPC).m_velocity.x, 0.0f);
    EXPECT_EQ(Common(*pNPC).m_velocity.z, 0.0f);
}

// One "OnTouched" run per listed contact with a game surface, only while
// locally controlled; contacts without one are skipped.
TEST_F(BipedTest, TouchedGameSurfacesRunTheirEventOncePerContactLocally)
{
    Owned<gcSurface> pSurface(static_cast<gcSurface*>(gcSurface::New(&m_pool, nullptr)));
    Probe(pSurface->m_onTouched, 7);
    gcEntity* const pOther = Active<gcNPCBipedControllerTemplate>(1, false);
    gcEntity* const pEntity = Active<gcPCBipedControllerTemplate>(2);
    ReachingBiped& biped = *Biped(*pEntity);
    auto const runs = [] {
        int n = 0;
        for (auto const& record : gcTestMessageProbe::s_records)
            n += record.pInfo == nullptr && record.nMessage == 7;
        return n;
    };
    Controller(*pEntity).PostPhysicsMove(10);
    EXPECT_EQ(runs(), 0) << "touching nothing";
    mVec3 const up(0.0f, 0.0f, 1.0f);
    biped.m_contacts.Add(mVec3(1.0f, 0.0f, 0.0f), up, &pOther->GetModel(), pSurface.get());
    biped.m_contacts.Add(mVec3(2.0f, 0.0f, 0.0f), up, pOther, pSurface.get());
    biped.m_contacts.Add(mVec3(3.0f, 0.0f, 0.0f), up, pEntity, nullptr);
    Controller(*pEntity).PostPhysicsMove(10);
    EXPECT_EQ(runs(), 2) << "one surface touched through two objects";
    gcTestMessageProbe::s_records.clear();
    RemoteOwner const remote(*pEntity);
    Controller(*pEntity).PostPhysicsMove(10);
    EXPECT_EQ(runs(), 0) << "a remote character runs none";
}

TEST_F(BipedTest, ASnapThatResetsVelocityClearsTheVerticalSpeedAndTheAuxiliaryVector)
{
    gcEntity* const pEntity = Active<gcPCBipedControllerTemplate>(1);
    auto& controller = static_cast<gcPCBipedController&>(Controller(*pEntity));
    for (bool bReset : {false, true}) {
        controller.m_fPrevVerticalSpeed = -3.0f;
        controller.m_auxiliary.Set(1.0f, 2.0f, 3.0f);
        pEntity->SnapTo(mOCS::Identity(), bReset);
        EXPECT_EQ(controller.m_fPrevVerticalSpeed, bReset ? 0.0f : -3.0f);
        EXPECT_EQ(controller.m_auxiliary.y, bReset ? 0.0f : 2.0f);
    }
    // A copy carries every field.
    controller.m_fPrevVerticalSpeed = -3.0f;
    controller.m_auxiliary.Set(1.0f, 2.0f, 3.0f);
    controller.m_nAirTime = 12;
    controller.m_targetOrientation.Set(1.0f, 2.0f, 3.0f);
    Owned<gcPCBipedController> pCopy(static_cast<gcPCBipedController*>(gcPCBipedController::New(&m_pool, nullptr)));
    pCopy->AssignCopy(&controller);
    EXPECT_EQ(pCopy->m_nAirTime, 12);
    EXPECT_EQ(pCopy->m_targetOrientation.z, 3.0f);
    EXPECT_EQ(pCopy->m_auxiliary.z, 3.0f);
    EXPECT_EQ(pCopy->m_fPrevVerticalSpeed, -3.0f);
}

// Bit 0x20 lets the animation turn the character, but only under local
// control: a remote one turns toward its desired orientation.
TEST_F(BipedTest, TheAnimationsOwnTurnAppliesOnlyToALocalCharacter)
{
    model_animation::ClipRecipe recipe = model_animation::ClipRecipe::Moving(2, 3, -1, {0, 0, 0}, {0, 0, 0});
    recipe.nodes[0].rotations = {{0, 0, 0, model_animation::kOne}, {0, 0, 6270, 15137}, {0, 0, 11585, 11585}};
    eAnimation& turn = m_rig.AddClip(recipe);
    for (bool bLocal : {true, false}) {
        SCOPED_TRACE(bLocal);
        gcEntity* const pEntity = Active<gcNPCBipedControllerTemplate>(bLocal ? 1 : 2, false);
        std::optional<RemoteOwner> remote;
        if (!bLocal)
            remote.emplace(*pEntity);
        gcBipedController& controller = Controller(*pEntity);
        controller.m_pAnimationConfig = Config(gcEntityAnimationConfig::ANIMATION_SKIP_ORIENTATION, &turn);
        pEntity->GetModel().PlayAnimation(model_animation::AnimatedModel::Handle(turn), 0);
        pEntity->GetModel().Update(0);
        mOCS frame;
        mVec3 orientation;
        controller.UpdateLocalToWorld(10, &frame, &orientation);
        float h = 0, p = 0, r = 0;
        frame.GetHPR(&h, &p, &r);
        if (bLocal) {
            EXPECT_NEAR(std::fabs(h), 22.5f, 1.0f) << "half of the first frame's 45 degrees";
            EXPECT_EQ(Common(*pEntity).m_desiredHPR[0], orientation.x) << "the turn becomes the desired heading";
        } else {
            EXPECT_EQ(h, 0.0f);
            EXPECT_EQ(Common(*pEntity).m_desiredHPR[0], 0.0f);
        }
        EXPECT_NEAR(orientation.x, h, 1e-3f);
        controller.m_pAnimationConfig = nullptr;
    }
}
