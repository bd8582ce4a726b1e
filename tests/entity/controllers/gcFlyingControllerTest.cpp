// The flying controllers: no physics controller, the snap to every
// received record, and the computer-driven flyer's root motion, applied in
// its Move.
#include "entity/controllers/gcFlyingController.h"

#include "entity/gcEntityAnimationConfig.h"
#include "tests/fixtures/entity/CreatureFixture.h"

#include <gtest/gtest.h>

namespace {

class FlyingTest : public CreatureTest {
protected:
    gcEntity* Flyer(uint32_t nId, bool bBiped = false)
    {
        gcEntity* const pEntity = Creature<gcNPCFlyingControllerTemplate>(nId, bBiped);
        pEntity->SetPrimaryController(0, true);
        pEntity->Activate(true);
        return pEntity;
    }
    static mVec3 HPR(gcEntity& entity)
    {
        mVec3 hpr;
        entity.GetModel().GetLocalToWorld().GetHPR(&hpr.x, &hpr.y, &hpr.z);
        return hpr;
    }
};

} // namespace

TEST_F(FlyingTest, AFlyerTakesNoPhysicsController)
{
    gcEntity* const pEntity = Flyer(1, true);
    EXPECT_EQ(pEntity->GetModel().GetCurrentPhysicsController(), nullptr);
    EXPECT_FALSE(pEntity->GetCurrentController()->IsPhysicsDriven());
}

// Without the full-state flag the flyer jumps to the received position,
// keeps its basis and turns toward the received orientation; with it, it
// takes that orientation at once.
TEST_F(FlyingTest, AReceivedRecordSnapsTheFlyerWhateverTheGap)
{
    gcEntity* const pSender = Flyer(1);
    gcEntity* const pReceiver = Flyer(2);
    RemoteOwner const remote(*pReceiver);
    PlaceAt(*pSender, 1.0f, 2.0f, 30.0f, 60.0f);
    Common(*pSender).m_desiredHPR[0] = 90.0f;
    Common(*pSender).m_desiredHPR[1] = 10.0f;
    for (bool bFull : {false, true}) {
        SCOPED_TRACE(bFull);
        PlaceAt(*pReceiver, 1.0f, 2.5f, 30.0f, -20.0f);
        Common(*pReceiver).m_desiredHPR[0] = 0.0f;
        int const nBits = WriteRecord(*pSender, bFull);
        EXPECT_EQ(ReadRecord(*pReceiver, bFull), nBits);
        EXPECT_EQ(Position(*pReceiver).y, 2.0f) << "half a unit snaps: a flyer never blends";
        EXPECT_EQ(Common(*pReceiver).m_nRemoteBlendCountdown, 0);
        EXPECT_NEAR(HPR(*pReceiver).x, bFull ? 60.0f : -20.0f, 1e-3f);
        EXPECT_NEAR(Common(*pReceiver).m_desiredHPR[0], bFull ? 60.0f : 90.0f, 1e-3f);
        EXPECT_NEAR(Common(*pReceiver).m_desiredHPR[1], bFull ? 0.0f : 10.0f, 1e-3f);
    }
}

// The computer-driven flyer moves by its root motion in its Move, steered
// along the desired move heading, and measures its velocity; attached it
// only animates.
TEST_F(FlyingTest, TheComputerDrivenFlyerAppliesItsRootMotionInMove)
{
    eAnimation& fly = m_rig.AddClip(model_animation::ClipRecipe::Moving(2, 3, 0, {0, 0, 0}, {0, 128, 0}));
    gcEntity* const pParent = Flyer(1);
    gcEntity* const pEntity = Flyer(2);
    auto& controller = static_cast<gcNPCFlyingController&>(*pEntity->GetCurrentController());
    Owned<gcEntityAnimationConfig> pConfig(
        static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, nullptr)));
    pConfig->m_animation = model_animation::AnimatedModel::Handle(fly);
    controller.m_pAnimationConfig = pConfig.get();
    controller.m_fSpeedFactor = 1.0f;
    pEntity->GetModel().PlayAnimation(model_animation::AnimatedModel::Handle(fly), 0);
    pEntity->GetModel().Update(0);
    controller.Move(10);
    EXPECT_NEAR(Position(*pEntity).y, 0.5f, 1e-4f);
    EXPECT_NEAR(Common(*pEntity).m_velocity.y, 30.0f, 1e-2f);

    pEntity->AttachToParent(pParent, -1, false);
    ASSERT_EQ(pEntity->GetParent(), pParent);
    controller.m_targetOrientation.Set(7.0f, 0.0f, 0.0f);
    controller.Move(10);
    EXPECT_EQ(controller.m_targetOrientation.x, 7.0f);
    controller.m_pAnimationConfig = nullptr;
}

TEST_F(FlyingTest, ACopyCarriesTheFlyingStateAndTheTargetOrientation)
{
    gcEntity* const pEntity = Flyer(1);
    auto& controller = static_cast<gcNPCFlyingController&>(*pEntity->GetCurrentController());
    controller.m_nFlyingState = 3;
    controller.m_targetOrientation.Set(1.0f, 2.0f, 3.0f);
    Owned<gcNPCFlyingController> pCopy(
        static_cast<gcNPCFlyingController*>(gcNPCFlyingController::New(&m_pool, nullptr)));
    pCopy->AssignCopy(&controller);
    EXPECT_EQ(pCopy->m_nFlyingState, 3);
    EXPECT_EQ(pCopy->m_targetOrientation.y, 2.0f);
    EXPECT_EQ(pCopy->m_pControllerTemplate, controller.m_pControllerTemplate);
}
