// The simple and stationary controllers' moves, path following with its
// end message and end event, lerps to another entity, and what a pool
// reset leaves of a followed path.
#include "entity/controllers/gcSimpleController.h"

#include "core/cManager.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcStationaryController.h"
#include "entity/gcEntityAnimationConfig.h"
#include "script/gcEvent.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"
#include "world/eNavMesh.h"
#include "world/ePath.h"

#include <gtest/gtest.h>

namespace {

using cs = gcEntityControllerCommonState;

// Drives the simple and stationary controllers frame by frame, by calling Move and
// HandleFollowPath directly instead of running entity updates. Tests start a path or a lerp, step
// it, then read the model's frame and the flags, velocity and path state in the entity's common
// controller state. Messages and events end up in the static record list of gcTestMessageProbe,
// which SelectedEntity empties, so entities must be set up before the records to be counted are
// made. Move measures the velocity, and HandleFollowPath needs one to finish a path, so tests that
// skip Move set it by hand.
class SimpleControllerTest : public ControllerTest {
protected:
    // T picks the controller template and thereby the kind of controller. The entity is selected
    // but not activated, which is enough for direct calls to its controller. Clearing the records
    // also drops those of entities made earlier in the test.
    template <class T>
    gcEntity* SelectedEntity(uint32_t nId)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        Controller<T>(*pTemplate, Machine(nId));
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        pEntity->SetPrimaryController(0, true);
        gcTestMessageProbe::s_records.clear();
        return pEntity;
    }
    // Three points along +x at height fHeight, 5 units apart.
    static void FillPath(ePath& path, float fHeight)
    {
        // The points lie at x = 0, 5 and 10. Their stored distances and the total length are
        // filled in by hand and must agree with the positions.
        path.m_points.SetSize(3, ePathPoint{});
        for (int i = 0; i < 3; ++i) {
            path.m_points[i].m_position.Set(5.0f * static_cast<float>(i), 0.0f, fHeight);
            path.m_points[i].m_fDistance = 5.0f * static_cast<float>(i);
        }
        path.m_fTotalLength = 10.0f;
    }
    // The number goes into the GUID, giving each path of a test its own. The load result is set by
    // hand because the points come from FillPath and not from a file.
    ePath* Path(uint32_t nId, float fHeight)
    {
        auto* pPath =
            static_cast<ePath*>(m_pFactory->CreateObject(ePath::Type(), cGUID(0x50540000u + nId, 24), false, 0, true));
        pPath->SetLoadResult(true);
        FillPath(*pPath, fHeight);
        return pPath;
    }
    // Moves the model itself and not the entity, so unlike a snap it does not cancel a path being
    // followed.
    static void PlaceAt(gcEntity& entity, float x, float y, float z, float fHeading = 0.0f)
    {
        mOCS frame = mOCS::Identity();
        frame.SetHPR(fHeading, 0.0f, 0.0f);
        frame.position.Set(x, y, z);
        entity.GetModel().PlaceAt(frame);
    }
    static float Z(gcEntity& entity) { return entity.GetModel().GetLocalToWorld().position.z; }
    // The records of tag 1, the path's end event.
    static int EndEventRuns()
    {
        int n = 0;
        for (auto const& record : gcTestMessageProbe::s_records)
            n += record.pInfo == nullptr && record.nMessage == 1;
        return n;
    }
    static int PathEndMessages()
    {
        int n = 0;
        for (auto const& record : gcTestMessageProbe::s_records)
            n += record.pInfo != nullptr && record.nMessage == gcStateMessages::gcSystemMessage_FollowPath;
        return n;
    }
};

} // namespace

TEST_F(SimpleControllerTest, ThePathsHeightIsApproachedByFifteenPercentAFrame)
{
    gcEntity* const pEntity = SelectedEntity<gcSimpleControllerTemplate>(1);
    gcEntityController& controller = *pEntity->GetCurrentController();
    // The sixth argument asks for the path's height and sets FLAG_PATH_HEIGHT; the fifth snaps to
    // the path and the eighth makes it endless.
    controller.FollowPath(Path(1, 10.0f), 0.0f, 1.0f, false, false, true, false, false, nullptr);
    uint32_t const nFlags = pEntity->GetCommonControllerState()->m_nFlags;
    EXPECT_EQ(nFlags & (cs::FLAG_FOLLOWING_PATH | cs::FLAG_PATH_HEIGHT),
              cs::FLAG_FOLLOWING_PATH | cs::FLAG_PATH_HEIGHT);
    controller.Move(20);
    // From height 0 the first frame covers 15 percent of the way to 10, which is 1.5. The second
    // keeps 85 percent of that and adds 1.5 again, giving about 2.775.
    EXPECT_EQ(Z(*pEntity), 1.5f);
    controller.Move(20);
    EXPECT_EQ(Z(*pEntity), 0.85f * 1.5f + 0.15f * 10.0f);
    EXPECT_GT(pEntity->GetCommonControllerState()->m_velocity.z, 0.0f) << "the move is measured";
}

TEST_F(SimpleControllerTest, AnAttachedEntityAnimatesButItsParentCarriesIt)
{
    gcEntity* const pParent = SelectedEntity<gcStationaryControllerTemplate>(1);
    gcEntity* const pEntity = SelectedEntity<gcSimpleControllerTemplate>(2);
    gcEntityController& controller = *pEntity->GetCurrentController();
    // The path runs at height 10, so without a parent the Move below would lift the entity to 1.5.
    controller.FollowPath(Path(1, 10.0f), 0.0f, 1.0f, false, false, true, false, false, nullptr);
    auto* pConfig = static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, nullptr));
    Owned<gcEntityAnimationConfig> const owned(pConfig);
    controller.m_pQueuedAnimationConfig = pConfig;
    pEntity->m_pParent = pParent;
    controller.Move(20);
    // The parent is only needed during Move, and the link is cut before anything is checked or
    // torn down.
    pEntity->m_pParent = nullptr;
    EXPECT_EQ(controller.m_pAnimationConfig, pConfig) << "the queued configuration plays";
    EXPECT_EQ(controller.m_pQueuedAnimationConfig, nullptr);
    // The height is untouched even though the path asks for 10: only the animation part of the
    // move has run.
    EXPECT_EQ(Z(*pEntity), 0.0f);
}

TEST_F(SimpleControllerTest, AStationaryEntityKeepsItsPlaceAndItsPathNeverEnds)
{
    gcEntity* const pEntity = SelectedEntity<gcStationaryControllerTemplate>(1);
    gcEntityController& controller = *pEntity->GetCurrentController();
    // The entity stands where the path ends across the ground, so it is the missing speed and not
    // the distance that keeps the path from finishing.
    PlaceAt(*pEntity, 10.0f, 0.0f, 0.0f);
    controller.FollowPath(Path(1, 10.0f), 0.0f, 1.0f, false, false, true, false, false, nullptr);
    for (int i = 0; i < 5; ++i) {
        controller.Move(20);
        controller.HandleFollowPath(20);
    }
    EXPECT_EQ(pEntity->GetModel().GetLocalToWorld().position.x, 10.0f);
    EXPECT_EQ(Z(*pEntity), 0.0f);
    EXPECT_TRUE(pEntity->GetCommonControllerState()->m_nFlags & cs::FLAG_FOLLOWING_PATH)
        << "a speed of 0 never finishes the path";
    EXPECT_EQ(PathEndMessages(), 0);
}

TEST_F(SimpleControllerTest, APathsEndSendsTheMessageAndRunsTheEventOnceUnlessItIsEndless)
{
    // Both passes are alike but for the endless flag, with separate ids for their entities and
    // paths.
    for (bool bEndless : {false, true}) {
        SCOPED_TRACE(bEndless);
        gcEntity* const pEntity = SelectedEntity<gcSimpleControllerTemplate>(bEndless ? 2 : 1);
        gcEntityController& controller = *pEntity->GetCurrentController();
        Owned<gcEvent> pEvent(static_cast<gcEvent*>(gcEvent::New(&m_pool, nullptr)));
        // Gives the event something to run, recorded under tag 1. An event without actions would
        // not be kept by FollowPath.
        Probe(*pEvent, 1);
        PlaceAt(*pEntity, 10.0f, 0.0f, 0.0f);
        controller.FollowPath(Path(bEndless ? 2 : 1, 0.0f), 1.0f, 1.0f, false, false, false, false, bEndless,
                              pEvent.get());
        // Move is not called here, so the velocity is set by hand: at a speed of 0 the path would
        // never finish.
        pEntity->GetCommonControllerState()->m_velocity.Set(5.0f, 0.0f, 0.0f);
        // The entity's final update follows while the flag is set.
        for (int i = 0; i < 3; ++i)
            if (pEntity->GetCommonControllerState()->m_nFlags & cs::FLAG_FOLLOWING_PATH)
                controller.HandleFollowPath(20);
        EXPECT_EQ(PathEndMessages(), bEndless ? 0 : 1);
        EXPECT_EQ(EndEventRuns(), bEndless ? 0 : 1);
        EXPECT_EQ((pEntity->GetCommonControllerState()->m_nFlags & cs::FLAG_FOLLOWING_PATH) != 0, bEndless);
        gcTestMessageProbe::s_records.clear();
    }
}

// Snapping to the path's start places the entity there, facing along the
// path, and still follows the path: the snap's own cancel does not end the
// path that put it there. Its progress then tracks the entity.
TEST_F(SimpleControllerTest, APathStartedWithASnapIsFollowedFromItsStart)
{
    gcEntity* const pEntity = SelectedEntity<gcSimpleControllerTemplate>(1);
    gcEntityController& controller = *pEntity->GetCurrentController();
    cs& common = *pEntity->GetCommonControllerState();
    // Off the path and turned by 90 degrees, so that both the position and the facing have to
    // change for the snap to show.
    PlaceAt(*pEntity, 3.0f, 4.0f, 0.0f, 90.0f);
    controller.FollowPath(Path(1, 0.0f), 0.0f, 1.0f, false, true, false, false, false, nullptr);
    // A reference to the model's own frame, read after FollowPath has snapped it.
    mOCS const& frame = pEntity->GetModel().GetLocalToWorld();
    EXPECT_LT(frame.position.Distance(mVec3(0.0f, 0.0f, 0.0f)), 1e-5f) << "snapped to the start";
    EXPECT_NEAR(frame.forward.x, 1.0f, 1e-5f) << "facing along the path";
    ASSERT_TRUE(common.m_nFlags & cs::FLAG_FOLLOWING_PATH);

    // Two units along the path without another snap, which would cancel the path.
    PlaceAt(*pEntity, 2.0f, 0.0f, 0.0f);
    common.m_velocity.Set(5.0f, 0.0f, 0.0f);
    controller.HandleFollowPath(20);
    EXPECT_TRUE(common.m_nFlags & cs::FLAG_FOLLOWING_PATH);
    // Progress counts in segments: 2 of the first segment's 5 units give 0.4, whereas a share of
    // the whole length would be 0.2.
    EXPECT_NEAR(common.m_pathFollower.m_fCurrent, 0.4f, 1e-4f);
    EXPECT_EQ(PathEndMessages(), 0);
}

// This is why the other tests call Probe on an event before they hand it over.
TEST_F(SimpleControllerTest, AnEndEventWithoutActionsIsNotKept)
{
    gcEntity* const pEntity = SelectedEntity<gcSimpleControllerTemplate>(1);
    Owned<gcEvent> pEvent(static_cast<gcEvent*>(gcEvent::New(&m_pool, nullptr)));
    pEntity->GetCurrentController()->FollowPath(Path(1, 0.0f), 0.0f, 1.0f, false, false, false, false, false,
                                                pEvent.get());
    EXPECT_EQ(pEntity->GetCommonControllerState()->m_pPathEndEvent, nullptr);
}

TEST_F(SimpleControllerTest, APoolResetForgetsThePathAndItsEndEvent)
{
    gcEntity* const pEntity = SelectedEntity<gcSimpleControllerTemplate>(1);
    gcEntityController& controller = *pEntity->GetCurrentController();
    Owned<gcEvent> pEvent(static_cast<gcEvent*>(gcEvent::New(&m_pool, nullptr)));
    Probe(*pEvent, 1);
    // The path gets a pool of its own while the event stays in m_pool, so the reset below concerns
    // the path alone.
    cDynamicMemPool pathPool("Paths", 16 * 1024, 0);
    Owned<ePath> pPath(static_cast<ePath*>(ePath::New(&pathPool, nullptr)));
    FillPath(*pPath, 0.0f);
    // This path does not come from the factory as in Path, so it is added to the manager by hand.
    cManager::Add(pPath.get());
    controller.FollowPath(pPath.get(), 0.0f, 1.0f, false, false, false, false, false, pEvent.get());
    ASSERT_EQ(pEntity->GetCommonControllerState()->m_pPathEndEvent, pEvent.get());

    // The event lives in another pool but is forgotten as well, since it belongs to the path being
    // followed.
    pEntity->OnMemPoolReset(&pathPool, 0);
    EXPECT_EQ(pEntity->GetCommonControllerState()->m_pathFollower.m_path.Get(), nullptr);
    EXPECT_EQ(pEntity->GetCommonControllerState()->m_pPathEndEvent, nullptr);
    // Both objects are destroyed before the next step, which therefore has to work without either
    // of them.
    pPath.reset();
    pEvent.reset();
    controller.HandleFollowPath(20);
    // Losing the path still sends the end message, so whoever waits for it is not left hanging.
    // The event no longer runs.
    EXPECT_EQ(PathEndMessages(), 1) << "a path that is gone has ended";
    EXPECT_EQ(EndEventRuns(), 0);
}

TEST_F(SimpleControllerTest, ALerpCoversItsShareOfTheRemainingWayAndEndsOnTheTarget)
{
    gcEntity* const pTarget = SelectedEntity<gcStationaryControllerTemplate>(9);
    PlaceAt(*pTarget, 12.0f, 0.0f, 4.0f, 90.0f);
    // A copy, so the comparison at the end does not depend on the target's model staying put.
    mOCS const target = pTarget->GetModel().GetLocalToWorld();
    // The values fit a share of step over time left after the step. Of 60 ticks the first step
    // leaves 40, and 20/40 of 12 is 6. The second leaves 20, and 20/20 covers the rest. The third
    // has no way left to go. A lerp of 20 ticks arrives at once.
    struct Case {
        int nSteps;
        std::vector<float> xs;
    } const cases[] = {
        {1, {12.0f}},
        {3, {6.0f, 12.0f, 12.0f}},
    };
    uint32_t nId = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nSteps);
        gcEntity* const pEntity = SelectedEntity<gcSimpleControllerTemplate>(++nId);
        gcEntityController& controller = *pEntity->GetCurrentController();
        gcEntityControllerCommonState const& common = *pEntity->GetCommonControllerState();
        // Started only so that the lerp has a path to end.
        controller.FollowPath(Path(nId, 0.0f), 0.0f, 1.0f, false, false, false, false, false, nullptr);
        pEntity->LerpTo(pTarget, -1, 20 * c.nSteps, false);
        EXPECT_FALSE(common.m_nFlags & cs::FLAG_FOLLOWING_PATH) << "a lerp ends path following";
        for (size_t i = 0; i < c.xs.size(); ++i) {
            // Checked before each step: in the longer case the lerp is still on before the third
            // step, although the target was reached in the second.
            ASSERT_TRUE(common.m_nFlags & cs::FLAG_LERP_TO_ENTITY) << i;
            controller.Move(20);
            EXPECT_EQ(pEntity->GetModel().GetLocalToWorld().position.x, c.xs[i]) << i;
        }
        mOCS const& arrived = pEntity->GetModel().GetLocalToWorld();
        EXPECT_EQ(arrived.position.z, 4.0f);
        // Compared exactly, because the last step must land on the target's frame and not merely
        // near it.
        EXPECT_EQ(arrived.forward.x, target.forward.x);
        EXPECT_EQ(arrived.forward.y, target.forward.y);
        EXPECT_EQ(common.m_nFlags & cs::LERP_CANCEL_MASK, 0u);
        // A path ended by a lerp was cancelled, not completed, so no end message goes out.
        EXPECT_EQ(PathEndMessages(), 0);
    }
}

// Only the distance in x and y counts: 0.99 across is reached even 50 units up, while 1.01 on the
// same level is not.
TEST_F(SimpleControllerTest, ADestinationWithinOneUnitAcrossCountsAsReachedAtAnyHeight)
{
    // The mesh has no contents. It is there so that the destination can hold a handle to a real
    // object.
    Owned<eNavMesh> pMesh(static_cast<eNavMesh*>(eNavMesh::New(&m_pool, nullptr)));
    cManager::Add(pMesh.get());
    struct Case {
        float dx;
        float dz;
        bool bReached;
    } const cases[] = {
        {0.99f, 50.0f, true},
        {1.01f, 0.0f, false},
    };
    uint32_t nId = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.dx);
        gcEntity* const pEntity = SelectedEntity<gcSimpleControllerTemplate>(++nId);
        gcEntityController& controller = *pEntity->GetCurrentController();
        gcEntityControllerCommonState& common = *pEntity->GetCommonControllerState();
        // The endless path keeps HandleFollowPath at work in both cases, and its flag must survive
        // whether or not the destination is reached.
        controller.FollowPath(Path(nId, 0.0f), 0.0f, 1.0f, false, false, false, false, true, nullptr);
        common.m_velocity.Set(1.0f, 0.0f, 0.0f);
        common.m_nFlags |= cs::FLAG_NAV_DESTINATION | cs::FLAG_NAV_POSITION_KNOWN;
        common.m_navDestination.m_mesh = cHandleT<eNavMesh>(pMesh.get());
        common.m_navDestination.m_nTriangle = 0;
        // The entity stands at the origin, so this position is also its offset from the entity.
        common.m_navDestination.m_position.Set(c.dx, 0.0f, c.dz);
        controller.HandleFollowPath(20);
        EXPECT_EQ((common.m_nFlags & cs::FLAG_NAV_DESTINATION) == 0, c.bReached);
        EXPECT_EQ((common.m_nFlags & cs::FLAG_NAV_POSITION_KNOWN) == 0, c.bReached);
        // Reaching the destination also resets the triangle to none; otherwise it keeps the 0 set
        // above.
        EXPECT_EQ(common.m_navDestination.m_nTriangle, c.bReached ? eNavMesh::s_nNone : 0);
        EXPECT_TRUE(common.m_nFlags & cs::FLAG_FOLLOWING_PATH);
    }
}

// Both passes play the same clip with the same desired heading. ANIMATION_KEEP_HEADING alone
// decides whether the motion is turned to that heading or stays on the model's axes.
TEST_F(SimpleControllerTest, RootMotionIsSteeredTowardTheTravelDirectionUnlessItFollowsTheModelsAxes)
{
    // The root runs 2 units along the model's +y over 40 ticks, looping.
    model_animation::AnimatedModel rig(2);
    eAnimation& walk = rig.AddClip(model_animation::ClipRecipe::Moving(2, 3, 0, {0, 0, 0}, {0, 128, 0}));
    for (bool bModelAxes : {false, true}) {
        SCOPED_TRACE(bModelAxes);
        gcEntityTemplate* const pTemplate = Template(bModelAxes ? 2 : 1);
        pTemplate->m_model = cHandleT<eGeomTemplate>(&rig.modelTemplate);
        auto* pControllerTemplate = Controller<gcSimpleControllerTemplate>(*pTemplate);
        // Without damping the turn is complete in the first step, so the full distance shows along
        // the new direction.
        pControllerTemplate->m_moveTurnDamping[0] = 0.0f;
        gcEntity* const pEntity = Entity(bModelAxes ? 2 : 1, *pTemplate);
        pEntity->SetPrimaryController(0, true);
        gcEntityController& controller = *pEntity->GetCurrentController();
        Owned<gcEntityAnimationConfig> pConfig(
            static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, nullptr)));
        pConfig->m_animation = model_animation::AnimatedModel::Handle(walk);
        pConfig->m_nAnimationFlags = bModelAxes ? uint32_t{gcEntityAnimationConfig::ANIMATION_KEEP_HEADING} : 0u;
        controller.m_pAnimationConfig = pConfig.get();
        controller.m_fSpeedFactor = 1.0f;
        // The clip has to be playing on the model before Move, which takes the root's motion from
        // it.
        pEntity->GetModel().PlayAnimation(model_animation::AnimatedModel::Handle(walk), 0);
        pEntity->GetModel().Update(0);
        pEntity->GetCommonControllerState()->m_fDesiredMoveHeading = 90.0f;

        // Half of the clip's 40 ticks, so the root covers 1 of its 2 units.
        controller.Move(20);
        mVec3 const& position = pEntity->GetModel().GetLocalToWorld().position;
        // Heading 90 travels along -x; the model's axes keep +y.
        EXPECT_NEAR(position.x, bModelAxes ? 0.0f : -1.0f, 1e-4f);
        EXPECT_NEAR(position.y, bModelAxes ? 1.0f : 0.0f, 1e-4f);
        mVec3 const& velocity = pEntity->GetCommonControllerState()->m_velocity;
        // Projects the velocity on the expected direction. One unit in 20 ticks at 600 ticks a
        // second makes 30 units per second.
        EXPECT_NEAR(velocity.x * (bModelAxes ? 0.0f : -1.0f) + velocity.y * (bModelAxes ? 1.0f : 0.0f), 30.0f, 1e-2f)
            << "units per second over a 20-tick step";
        // The configuration is freed at the end of the pass, so the controller must not keep
        // pointing at it.
        controller.m_pAnimationConfig = nullptr;
        pEntity->Reset(&m_pool, false);
    }
}
