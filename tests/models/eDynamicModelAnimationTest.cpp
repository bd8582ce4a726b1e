#include "models/eDynamicModel.h"

#include "core/cManager.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModelTemplate.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace model_animation;

constexpr float kTol = 1e-4f;

// Node positions are keys of 1/64: 64 is one unit.
eAnimationVec3 Units(float x, float y, float z)
{
    return {static_cast<int16_t>(x * 64), static_cast<int16_t>(y * 64), static_cast<int16_t>(z * 64)};
}

// A clip holding every node at one position: one frame, so it comes to rest.
ClipRecipe Still(int nNodes, float y)
{
    ClipRecipe recipe = ClipRecipe::Still(nNodes, Units(0, y, 0));
    recipe.nFrames = 1;
    return recipe;
}

bool NeedsUpdate(eDynamicModel const& model)
{
    return (model.GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE) != 0;
}

mVec3 NodeAt(eDynamicModel const& model, int i) { return model.m_nodeTransforms[i].position; }

// --- Blend stack ---------------------------------------------------------------

TEST(ModelPlaybackTest, AClipOnAnIdleModelShowsAtFullWeightInTheNextUpdate)
{
    AnimatedModel rig(3);
    eAnimation& clip = rig.AddClip(Still(3, 2.0f));
    EXPECT_EQ(rig.model.PlayAnimation(rig.Handle(clip), 0), 0);
    EXPECT_EQ(rig.model.m_nLiveAnimations, 1);
    EXPECT_EQ(rig.model.GetAnimationState()->m_fWeight, 0.0f);

    rig.model.Update(20);
    EXPECT_EQ(rig.model.GetAnimationState()->m_fWeight, 1.0f);
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {0, 2, 0}));
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 2), {0, 4, 0}));
    // One still clip, one frame: nothing moves any more.
    EXPECT_FALSE(NeedsUpdate(rig.model));
}

TEST(ModelPlaybackTest, ASecondClipGainsAHundredthATickThenIsAloneOnTheStack)
{
    AnimatedModel rig(2);
    eAnimation& a = rig.AddClip(Still(2, 1.0f));
    eAnimation& b = rig.AddClip(Still(2, 3.0f));
    rig.model.PlayAnimation(rig.Handle(a), 0);
    rig.model.Update(20);
    rig.model.PlayAnimation(rig.Handle(b), 0);

    // 0.01 a tick: a fifth of the way per 20-tick step, the older state
    // written under it at full weight.
    rig.model.Update(20);
    EXPECT_NEAR(rig.model.m_animationStates[0].m_fWeight, 0.2f, 1e-6f);
    EXPECT_EQ(rig.model.m_animationStates[1].m_fWeight, 1.0f);
    EXPECT_EQ(rig.model.m_nLiveAnimations, 2);
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {0, 1.4f, 0}, kTol));
    EXPECT_TRUE(NeedsUpdate(rig.model));
    for (int n = 0; n < 4; ++n)
        rig.model.Update(20);
    // Five single-precision steps of 0.2 stop one rounding short of 1.0
    // (0.99999994): the state covers the stack in the next update.
    EXPECT_EQ(rig.model.m_animationStates[0].m_fWeight, 0.99999994f);
    EXPECT_EQ(rig.model.m_nLiveAnimations, 2);
    rig.model.Update(20);
    EXPECT_EQ(rig.model.m_animationStates[0].m_fWeight, 1.0f);
    EXPECT_EQ(rig.model.m_nLiveAnimations, 1);
    EXPECT_EQ(rig.model.GetAnimationState()->m_clip, rig.Handle(b));
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {0, 3, 0}, kTol));
    // The update that covered the stack began with two live states.
    EXPECT_TRUE(NeedsUpdate(rig.model));
    rig.model.Update(20);
    EXPECT_FALSE(NeedsUpdate(rig.model));

    // A hundred ticks in one step reach exactly 1.0.
    rig.model.PlayAnimation(rig.Handle(a), 0);
    rig.model.Update(100);
    EXPECT_EQ(rig.model.m_nLiveAnimations, 1);
    EXPECT_EQ(rig.model.GetAnimationState()->m_clip, rig.Handle(a));
}

TEST(ModelPlaybackTest, StatesBetweenTheOldestAndTheNewestKeepTheirWeight)
{
    AnimatedModel rig(2);
    eAnimation& a = rig.AddClip(Still(2, 1.0f));
    eAnimation& b = rig.AddClip(Still(2, 2.0f));
    eAnimation& c = rig.AddClip(Still(2, 4.0f));
    rig.model.PlayAnimation(rig.Handle(a), 0);
    rig.model.Update(20);
    rig.model.PlayAnimation(rig.Handle(b), 0);
    rig.model.Update(20);
    rig.model.PlayAnimation(rig.Handle(c), 0);
    float const fFrozen = rig.model.m_animationStates[1].m_fWeight;
    for (int n = 0; n < 3; ++n)
        rig.model.Update(20);
    EXPECT_EQ(rig.model.m_animationStates[1].m_fWeight, fFrozen);
    EXPECT_NEAR(rig.model.m_animationStates[0].m_fWeight, 0.6f, 1e-6f);
    EXPECT_EQ(rig.model.m_nLiveAnimations, 3);
    // slerp(slerp(a, b, wb), c, wc), here on positions: 1 -> 1.2 -> 3.28.
    float const y = (1.0f + fFrozen * (2.0f - 1.0f));
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {0, y + 0.6f * (4.0f - y), 0}, kTol));
}

TEST(ModelPlaybackTest, FivePlaysKeepTheFourNewest)
{
    AnimatedModel rig(2);
    std::vector<eAnimation*> clips;
    for (int n = 0; n < 5; ++n)
        clips.push_back(&rig.AddClip(Still(2, static_cast<float>(n))));
    for (eAnimation* pClip : clips)
        rig.model.PlayAnimation(rig.Handle(*pClip), 0);
    EXPECT_EQ(rig.model.m_nLiveAnimations, 4);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(rig.model.m_animationStates[j].m_clip, rig.Handle(*clips[4 - j])) << j;
}

TEST(ModelPlaybackTest, RefusedPlaysChangeNothing)
{
    AnimatedModel rig(2);
    ClipRecipe partial = Still(2, 1.0f);
    partial.bPartial = true;
    eAnimation& upper = rig.AddClip(partial);
    eAnimation& gone = rig.AddClip(Still(2, 1.0f));
    cManager::Remove(&gone);
    rig.model.SetDynamicGeomFlagsOnOff(0, eDynamicGeom::DYN_NEEDS_UPDATE);
    EXPECT_EQ(rig.model.PlayAnimation(rig.Handle(upper), 0), -1);
    EXPECT_EQ(rig.model.PlayAnimation(rig.Handle(gone), 0), -1);
    EXPECT_EQ(rig.model.PlayAnimation(cHandleT<eAnimation>(), 0), -1);
    EXPECT_EQ(rig.model.m_nLiveAnimations, 0);
    EXPECT_EQ(rig.model.GetAnimationState(), nullptr);
    EXPECT_FALSE(NeedsUpdate(rig.model));
    // A model without states (not reset) plays nothing.
    eAnimation& clip = rig.AddClip(Still(2, 1.0f));
    rig.model.m_animationStates.RemoveAll();
    EXPECT_EQ(rig.model.PlayAnimation(rig.Handle(clip), 0), -1);
    EXPECT_EQ(rig.model.GetAnimationState(), nullptr);
}

// Start times: a looping clip over a looping state starts at the same
// phase when s >= 0, anything else at s clamped into the clip.
TEST(ModelPlaybackTest, StartTimesAndPhaseSync)
{
    struct Case {
        bool bOlder; // a state 1 to sync with
        bool bOlderLoops;
        bool bNewLoops;
        int nStart;
        int nExpected;
    } const cases[] = {
        {true, true, true, 0, 80},     // 40 % of 100 -> 40 % of 200
        {true, true, true, 150, 80},   // any s >= 0
        {true, true, true, -5, 0},     // a negative start restarts at 0
        {true, false, true, 30, 30},   // the older clip does not loop
        {true, true, false, 30, 30},   // the new clip does not loop
        {false, true, true, 30, 30},   // no older state
        {false, true, true, 500, 200}, // clamped to the length
    };
    for (Case const& c : cases) {
        AnimatedModel rig(2);
        ClipRecipe older = ClipRecipe::Moving(2, 6, 1, Units(0, 0, 0), Units(5, 0, 0)); // 100 ticks
        older.bLooping = c.bOlderLoops;
        ClipRecipe newer = ClipRecipe::Moving(2, 11, 1, Units(0, 0, 0), Units(5, 0, 0)); // 200 ticks
        newer.bLooping = c.bNewLoops;
        eAnimation& a = rig.AddClip(older);
        eAnimation& b = rig.AddClip(newer);
        if (c.bOlder)
            rig.model.PlayAnimation(rig.Handle(a), 40);
        EXPECT_EQ(rig.model.PlayAnimation(rig.Handle(b), c.nStart), 200);
        EXPECT_EQ(rig.model.GetAnimationState()->GetTime(), c.nExpected)
            << c.bOlder << c.bOlderLoops << c.bNewLoops << " s=" << c.nStart;
        EXPECT_FALSE(rig.model.GetAnimationState()->IsFinished());
    }
}

TEST(ModelPlaybackTest, AClipAtItsEndIsFinishedOneUpdateLaterAndTheModelRests)
{
    AnimatedModel rig(2);
    ClipRecipe recipe = ClipRecipe::Moving(2, 3, 1, Units(0, 1, 0), Units(0, 3, 0)); // 40 ticks
    recipe.bLooping = false;
    eAnimation& clip = rig.AddClip(recipe);
    rig.model.PlayAnimation(rig.Handle(clip), 0);
    eModelAnimationState const& state = rig.model.m_animationStates[0];

    rig.model.Update(20);
    rig.model.Update(20);
    EXPECT_EQ(state.GetTime(), 40);
    EXPECT_FALSE(state.IsFinished());
    EXPECT_TRUE(NeedsUpdate(rig.model));
    rig.model.Update(20);
    EXPECT_EQ(state.GetTime(), 40);
    EXPECT_TRUE(state.IsFinished());
    EXPECT_FALSE(NeedsUpdate(rig.model));
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {0, 3, 0}, kTol));

    // Resting: the pose is not recomputed even when the model moves.
    rig.model.m_localToWorld.position.Set(10, 0, 0);
    rig.model.Update(20);
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {0, 3, 0}, kTol));
    EXPECT_EQ(state.m_nTimeWord, 40u << 1 | 1u);
}

TEST(ModelPlaybackTest, ALoopingClipWrapsAndKeepsUpdating)
{
    AnimatedModel rig(2);
    eAnimation& clip = rig.AddClip(ClipRecipe::Moving(2, 3, 1, Units(0, 0, 0), Units(0, 4, 0))); // 40 ticks
    rig.model.PlayAnimation(rig.Handle(clip), 30);
    rig.model.Update(20);
    EXPECT_EQ(rig.model.GetAnimationState()->GetTime(), 10);
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {0, 1, 0}, kTol));
    EXPECT_TRUE(NeedsUpdate(rig.model));
}

TEST(ModelPlaybackTest, AnUnloadedClipEndsTheStackAndTheNextNewerBecomesTheOldest)
{
    AnimatedModel rig(2);
    eAnimation& a = rig.AddClip(Still(2, 1.0f));
    eAnimation& b = rig.AddClip(Still(2, 2.0f));
    eAnimation& c = rig.AddClip(Still(2, 4.0f));
    for (eAnimation* pClip : {&a, &b, &c})
        rig.model.PlayAnimation(rig.Handle(*pClip), 0);
    cManager::Remove(&b);
    rig.model.Update(20);
    // b (state 1) drops itself and a; c is now the oldest, at full weight.
    EXPECT_EQ(rig.model.m_nLiveAnimations, 1);
    EXPECT_EQ(rig.model.GetAnimationState()->m_fWeight, 1.0f);
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {0, 4, 0}, kTol));
}

TEST(ModelPlaybackTest, AClipOfAnotherNodeCountIsNeitherWeightedNorAdvanced)
{
    AnimatedModel rig(3);
    eAnimation& fits = rig.AddClip(Still(3, 1.0f));
    ClipRecipe wider = ClipRecipe::Moving(4, 3, 1, Units(0, 0, 0), Units(0, 4, 0));
    wider.bLooping = false;
    eAnimation& other = rig.AddClip(wider);
    rig.model.PlayAnimation(rig.Handle(fits), 0);
    rig.model.Update(20);
    rig.model.PlayAnimation(rig.Handle(other), 10);
    for (int n = 0; n < 3; ++n)
        rig.model.Update(20);
    eModelAnimationState const& state = rig.model.m_animationStates[0];
    EXPECT_EQ(state.m_fWeight, 0.0f);
    EXPECT_EQ(state.GetTime(), 10);
    // It keeps its place, and with two live states the model keeps going.
    EXPECT_EQ(rig.model.m_nLiveAnimations, 2);
    EXPECT_TRUE(NeedsUpdate(rig.model));
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 2), {0, 2, 0}, kTol));
}

// The pose buffer holds 255 keys: a mesh of more nodes plays no clip; its
// stack empties at the first update and the next shows the bind pose of
// every node. A mesh of exactly 255 nodes plays.
TEST(ModelPlaybackTest, ClipsOnMeshesOverTheBuffersRoomCountAsNotFitting)
{
    for (int nNodes : {255, 256, 300}) {
        AnimatedModel rig(nNodes);
        eAnimation& clip = rig.AddClip(Still(nNodes, 2.0f));
        rig.model.PlayAnimation(rig.Handle(clip), 0);
        rig.model.Update(20);
        int const nLast = nNodes - 1;
        if (nNodes <= eDynamicModel::s_nMaxPoseNodes) {
            EXPECT_EQ(rig.model.m_nLiveAnimations, 1);
            EXPECT_TRUE(VecNear(NodeAt(rig.model, nLast), {0, 2.0f * nLast, 0}, 1e-3f));
            continue;
        }
        EXPECT_EQ(rig.model.m_nLiveAnimations, 0) << nNodes;
        EXPECT_TRUE(NeedsUpdate(rig.model));
        EXPECT_TRUE(VecNear(NodeAt(rig.model, nLast), {0, 0, 0})); // untouched
        rig.model.Update(20);
        EXPECT_TRUE(VecNear(NodeAt(rig.model, nLast), {0, static_cast<float>(nLast), 0}, 1e-3f));
        EXPECT_FALSE(NeedsUpdate(rig.model));
    }
}

// A Reset while the mesh was not loaded empties the states and transforms
// and keeps the live count; the mesh loading later must not make the update
// read past them, even with a clip of no nodes (what a refused file leaves).
TEST(ModelPlaybackTest, AModelWithoutStatesOrTransformsDrivesNothing)
{
    AnimatedModel rig(3);
    ClipRecipe none;
    none.nFrames = 0;
    none.nLength = 0;
    eAnimation& empty = rig.AddClip(none);
    eAnimation& clip = rig.AddClip(Still(3, 1.0f));
    rig.model.PlayAnimation(rig.Handle(clip), 0);
    rig.model.PlayAnimation(rig.Handle(empty), 0);
    rig.model.m_nodeTransforms.RemoveAll();
    mVec3 t;
    mQuat r;
    rig.model.CalcNodeDelta(20, 0, &t, &r);
    rig.model.Update(20);
    EXPECT_EQ(rig.model.m_nLiveAnimations, 0);
    rig.model.PlayAnimation(rig.Handle(empty), 0);
    rig.model.m_animationStates.RemoveAll();
    EXPECT_EQ(rig.model.m_nLiveAnimations, 1);
    rig.model.CalcNodeDelta(20, 0, &t, &r);
    EXPECT_TRUE(VecNear(t, {0, 0, 0}));
    rig.model.Update(20);
    EXPECT_EQ(rig.model.m_nLiveAnimations, 0);
    EXPECT_EQ(rig.model.GetAnimationState(), nullptr);
    rig.model.Update(20);
    EXPECT_FALSE(NeedsUpdate(rig.model));
}

TEST(ModelPlaybackTest, ResetAnimationStateReturnsToTheBindPose)
{
    AnimatedModel rig(3);
    eAnimation& clip = rig.AddClip(Still(3, 2.0f));
    rig.model.PlayAnimation(rig.Handle(clip), 0);
    rig.model.Update(20);
    rig.model.ResetAnimationState();
    EXPECT_EQ(rig.model.GetAnimationState(), nullptr);
    EXPECT_TRUE(NeedsUpdate(rig.model));
    for (int j = 0; j < 4; ++j) {
        eModelAnimationState const& s = rig.model.m_animationStates[j];
        EXPECT_EQ(s.m_clip, cHandleT<eAnimation>());
        EXPECT_EQ(s.m_fWeight, 0.0f);
        EXPECT_EQ(s.m_fInfluence, 1.0f);
        EXPECT_EQ(s.m_nTimeWord, 0u);
    }
    rig.model.m_localToWorld.position.Set(5, 0, 0);
    rig.model.Update(20);
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 0), {5, 0, 0}));
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 2), {5, 2, 0}));
    EXPECT_FALSE(NeedsUpdate(rig.model));
}

// Channels the oldest clip does not give a node (bits 0x20-0x80) take the
// node's bind frame, whatever an earlier update left in the buffer.
TEST(ModelPlaybackTest, ChannelsTheOldestClipLeavesOutTakeTheBindFrame)
{
    AnimatedModel rig(3);
    mOCS& bind = rig.mesh.m_nodes[1].m_frame;
    bind.SetAxisAngle({0, 0, 1}, 90.0f);
    bind.position.Set(0.5f, 1.0f, 0.0f);
    ClipRecipe away = Still(3, 7.0f);
    away.nodes[1].rotations = {{0, 0, kOne, 0}};
    eAnimation& before = rig.AddClip(away);
    ClipRecipe recipe = Still(3, 2.0f);
    recipe.nodes[1].nFlags |= eAnimation::s_nNoRotation | eAnimation::s_nNoPosition | eAnimation::s_nNoScaleTaken;
    recipe.bHasScale = true;
    recipe.nodes[2].nFlags = 0;
    recipe.nodes[2].scales = {Units(1, 1, 1)};
    recipe.nodes[0] = recipe.nodes[2];
    recipe.nodes[0].positions = {Units(0, 0, 0)};
    eAnimation& partly = rig.AddClip(recipe);

    rig.model.PlayAnimation(rig.Handle(before), 0);
    rig.model.Update(20);
    rig.model.ResetAnimationState();
    rig.model.PlayAnimation(rig.Handle(partly), 0);
    rig.model.Update(20);
    // Node 1 stands at its bind frame (and unit scale), node 2 two units
    // along node 1's forward axis.
    EXPECT_TRUE(BasisNear(rig.model.m_nodeTransforms[1], bind, kTol));
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {0.5f, 1, 0}, kTol));
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 2), {0.5f - 2.0f, 1, 0}, kTol));
}

// When the oldest state does not fit, the first applied one blends in over
// the bind pose.
TEST(ModelPlaybackTest, AFirstAppliedClipBelowFullWeightBlendsOverTheBindPose)
{
    AnimatedModel rig(2);
    eAnimation& other = rig.AddClip(Still(5, 1.0f));
    eAnimation& clip = rig.AddClip(Still(2, 3.0f));
    rig.model.PlayAnimation(rig.Handle(other), 0);
    rig.model.PlayAnimation(rig.Handle(clip), 0);
    rig.model.Update(50);
    EXPECT_NEAR(rig.model.m_animationStates[0].m_fWeight, 0.5f, 1e-6f);
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {0, 1 + 0.5f * (3 - 1), 0}, kTol));
}

// --- Node controllers ------------------------------------------------------------

TEST(ModelPlaybackTest, NodeControllersOverrideTheirFlaggedChannels)
{
    struct Case {
        float fWeight;
        uint32_t nFlags;
        mVec3 position; // node 2's world position
        bool bTurned;   // node 2's basis turned a quarter about Z
    } const cases[] = {
        {0.5f, eModelNodeController::FLAG_POSITION, {2, 1.5f, 0}, false},
        {1.0f, eModelNodeController::FLAG_POSITION, {4, 1, 0}, false},
        {3.0f, eModelNodeController::FLAG_POSITION, {4, 1, 0}, false},
        {1.0f, eModelNodeController::FLAG_ROTATION, {0, 2, 0}, true},
        {0.5f, 0, {0, 2, 0}, false},
    };
    for (Case const& c : cases) {
        AnimatedModel rig(3, 0, 0, 2);
        ClipRecipe recipe = Still(3, 1.0f);
        recipe.bHasScale = true;
        for (ClipNode& node : recipe.nodes) {
            node.nFlags = 0;
            node.scales = {Units(1, 1, 1)};
        }
        eAnimation& clip = rig.AddClip(recipe);
        rig.modelTemplate.m_nodeIndices[0] = 2;
        // Node 0 is the model's own frame: a controller for it does nothing.
        rig.modelTemplate.m_nodeIndices[1] = 0;
        for (int k = 0; k < 2; ++k) {
            eModelNodeController& controller = rig.model.m_nodeControllers[k];
            controller.m_position.Set(4, 0, 0);
            mBasis turn;
            turn.SetAxisAngle({0, 0, 1}, 90.0f);
            turn.GetQuat(&controller.m_rotation);
            controller.m_scale.Set(2, 2, 2);
            controller.m_fWeight = c.fWeight;
            controller.m_nFlags = c.nFlags;
        }
        rig.model.m_nodeControllers[1].m_nFlags = 0x07;
        rig.model.m_nodeControllers[1].m_fWeight = 1.0f;
        rig.model.PlayAnimation(rig.Handle(clip), 0);
        rig.model.Update(20);
        SCOPED_TRACE(testing::Message() << "weight " << c.fWeight << " flags " << c.nFlags);
        EXPECT_TRUE(VecNear(NodeAt(rig.model, 2), c.position, kTol));
        mBasis expected = mBasis::Identity();
        if (c.bTurned)
            expected.SetAxisAngle({0, 0, 1}, 90.0f);
        // The scale is left to the clip: unit rows.
        EXPECT_TRUE(BasisNear(rig.model.m_nodeTransforms[2], expected, kTol));
        EXPECT_TRUE(BasisNear(rig.model.m_nodeTransforms[0], mBasis::Identity()));
        EXPECT_TRUE(VecNear(NodeAt(rig.model, 0), {0, 0, 0}));
    }
}

// A template reset before its mesh loaded has no node indices while the
// model has its controllers: those never apply (nor read past the list).
TEST(ModelPlaybackTest, NodeControllersWithoutATemplateIndexNeverApply)
{
    AnimatedModel rig(3, 0, 0, 2);
    eAnimation& clip = rig.AddClip(Still(3, 1.0f));
    rig.modelTemplate.m_nodeIndices.RemoveAll();
    for (int k = 0; k < 2; ++k) {
        rig.model.m_nodeControllers[k].m_position.Set(4, 0, 0);
        rig.model.m_nodeControllers[k].m_fWeight = 1.0f;
        rig.model.m_nodeControllers[k].m_nFlags = eModelNodeController::FLAG_POSITION;
    }
    rig.model.PlayAnimation(rig.Handle(clip), 0);
    rig.model.Update(20);
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 2), {0, 2, 0}, kTol));
    // A node index past the model's nodes (a stale template) is passed over.
    rig.modelTemplate.m_nodeIndices.SetSize(1, int16_t{3});
    rig.model.SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_NEEDS_UPDATE, 0);
    rig.model.Update(20);
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 2), {0, 2, 0}, kTol));
}

// --- Look-at controllers (the pose update's side) --------------------------------

// An active look-at keeps the model updating; one without a template slot
// (unsized, or an empty slot) never applies and does not.
TEST(ModelPlaybackTest, LookAtsWithoutATemplateNeverApply)
{
    enum Setup { kSized, kUnsized, kEmptySlot, kInactive };
    for (Setup setup : {kSized, kUnsized, kEmptySlot, kInactive}) {
        AnimatedModel rig(3, 0, 1);
        rig.mesh.m_lookAts[0].m_nNode = 2;
        eAnimation& clip = rig.AddClip(Still(3, 1.0f));
        eModelLookAtController& look = rig.model.m_lookAtControllers[0];
        look.m_nFlags = setup == kInactive ? eModelLookAtController::FLAG_LOOK
                                           : eModelLookAtController::FLAG_LOOK | eModelLookAtController::FLAG_ACTIVE;
        if (setup == kUnsized)
            rig.modelTemplate.m_lookAtTemplates.RemoveAll();
        if (setup == kEmptySlot)
            rig.modelTemplate.m_lookAtTemplates.Set(0, nullptr);
        rig.model.PlayAnimation(rig.Handle(clip), 0);
        rig.model.Update(20);
        EXPECT_EQ(NeedsUpdate(rig.model), setup == kSized) << setup;
        EXPECT_EQ(look.m_nBlend, setup == kSized ? 20 : 0) << setup;
        if (setup != kSized) {
            EXPECT_EQ(look.m_nBlend, 0);
            EXPECT_TRUE(VecNear(NodeAt(rig.model, 2), {0, 2, 0}, kTol));
        }
    }
}

// Four nodes one unit apart; look-at j turns node nodes[j] to heading 90
// (towards -X) at once (free heading, no smoothing), from a look-at frame
// half a unit above its parent.
class LookAtPoseTest : public testing::Test {
protected:
    LookAtPoseTest() : m_rig(4, 0, 2) { m_rig.model.PlayAnimation(m_rig.Handle(m_rig.AddClip(Still(4, 1.0f))), 0); }
    void Aim(int j, int nNode)
    {
        m_rig.mesh.m_lookAts[j].m_nNode = nNode;
        m_rig.mesh.m_lookAts[j].m_frame.position.Set(0, 0.5f, 0);
        m_rig.modelTemplate.m_lookAtTemplates[j]->m_bHeadingLimited = false;
        eModelLookAtController& look = m_rig.model.m_lookAtControllers[j];
        look.m_target.Set(90, 0, 0);
        look.m_nFlags = eModelLookAtController::FLAG_LOOK | eModelLookAtController::FLAG_ACTIVE;
    }
    eModelLookAtController& Look(int j) { return m_rig.model.m_lookAtControllers[j]; }
    AnimatedModel m_rig;
};

TEST_F(LookAtPoseTest, ActiveLookAtsAreMetInControllerOrderAlongTheNodes)
{
    Aim(0, 1);
    Aim(1, 2);
    m_rig.model.Update(20);
    EXPECT_EQ(Look(0).m_nBlend, 20);
    EXPECT_EQ(Look(1).m_nBlend, 20);
    // A later controller on an earlier node is passed by in that update.
    Aim(0, 3);
    m_rig.model.Update(20);
    EXPECT_EQ(Look(0).m_nBlend, 40);
    EXPECT_EQ(Look(1).m_nBlend, 20);
    // An inactive one is skipped in the search.
    Look(0).m_nFlags = eModelLookAtController::FLAG_LOOK;
    m_rig.model.Update(20);
    EXPECT_EQ(Look(0).m_nBlend, 40);
    EXPECT_EQ(Look(1).m_nBlend, 40);
}

TEST_F(LookAtPoseTest, ALookAtPlacesItsNodeAndBlendsBackToTheAnimation)
{
    Aim(0, 2);
    for (int n = 0; n < 8; ++n)
        m_rig.model.Update(20);
    EXPECT_EQ(Look(0).m_nBlend, 150);
    mBasis turned;
    turned.SetHP(90.0f, 0.0f);
    EXPECT_TRUE(BasisNear(m_rig.model.m_nodeTransforms[2], turned, kTol));
    EXPECT_TRUE(VecNear(NodeAt(m_rig.model, 2), {0, 1.5f, 0}, kTol));
    EXPECT_TRUE(VecNear(NodeAt(m_rig.model, 3), {-1, 1.5f, 0}, kTol));
    EXPECT_TRUE(NeedsUpdate(m_rig.model));

    Look(0).m_nFlags = eModelLookAtController::FLAG_ACTIVE;
    for (int n = 0; n < 8; ++n)
        m_rig.model.Update(20);
    EXPECT_FALSE(Look(0).m_nFlags & eModelLookAtController::FLAG_ACTIVE);
    // The update after the blend-out gives the node back to its clip, then
    // the model rests.
    m_rig.model.Update(20);
    EXPECT_TRUE(VecNear(NodeAt(m_rig.model, 2), {0, 2, 0}, kTol));
    EXPECT_TRUE(BasisNear(m_rig.model.m_nodeTransforms[2], mBasis::Identity(), kTol));
    EXPECT_FALSE(NeedsUpdate(m_rig.model));
}

// --- Update: mesh, children --------------------------------------------------------

class ModelUpdateChildrenTest : public testing::Test {
protected:
    void TearDown() override { eGeom::CleanNeedsUpdateList(); }
    eWorld m_world;
};

TEST_F(ModelUpdateChildrenTest, ChildrenAreFlaggedAndQueuedAfterTheirParent)
{
    AnimatedModel rig(3);
    eDynamicModel a(nullptr), b(nullptr), c(nullptr), grandchild(nullptr);
    rig.model.AddChild(&a, 1);
    rig.model.AddChild(&b, 2);
    rig.model.AddChild(&c, 2);
    a.AddChild(&grandchild, -1);
    for (eDynamicModel* p : {&a, &b, &c, &grandchild}) {
        p->m_pWorld = p == &b ? nullptr : &m_world;
        p->UpdateLocalToWorld();
        p->SetDynamicGeomFlagsOnOff(0, eDynamicGeom::DYN_NEEDS_UPDATE);
    }
    ASSERT_EQ(eGeom::s_pFirstUpdate, nullptr);

    rig.model.Update(20);
    for (eDynamicModel* p : {&a, &b, &c}) {
        EXPECT_TRUE(p->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
        EXPECT_TRUE(p->GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE);
    }
    // The children in a world join the ring at its end, in ring order; the
    // grandchild waits for its own parent's update.
    EXPECT_EQ(eGeom::s_pFirstUpdate, &a);
    EXPECT_EQ(a.m_pUpdateNext, &c);
    EXPECT_EQ(c.m_pUpdateNext, &a);
    EXPECT_FALSE(b.IsOnUpdateList());
    EXPECT_FALSE(grandchild.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    EXPECT_FALSE(grandchild.GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE);

    // A child flagged already is not queued again.
    rig.model.SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_NEEDS_UPDATE, 0);
    rig.model.Update(20);
    EXPECT_EQ(a.m_pUpdateNext, &c);
    EXPECT_EQ(c.m_pUpdateNext, &a);
}

TEST_F(ModelUpdateChildrenTest, WithoutAMeshOnlyTheChildrenUpdate)
{
    AnimatedModel rig(3);
    eDynamicModel child(nullptr);
    rig.model.AddChild(&child, 1);
    child.UpdateLocalToWorld();
    child.SetDynamicGeomFlagsOnOff(0, eDynamicGeom::DYN_NEEDS_UPDATE);
    rig.modelTemplate.m_mesh = cHandleT<eDynamicMesh>();
    rig.model.m_nodeTransforms[1].position.Set(9, 9, 9);
    rig.model.Update(20);
    EXPECT_FALSE(NeedsUpdate(rig.model));
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 1), {9, 9, 9}));
    EXPECT_TRUE(child.GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE);
    EXPECT_TRUE(child.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
}

TEST(ModelPlaybackTest, TheStaticPoseFollowsTheModelFrame)
{
    AnimatedModel rig(3);
    mOCS frame;
    frame.SetAxisAngle({0, 0, 1}, 90.0f);
    frame.position.Set(1, 2, 3);
    rig.model.m_localFrame = frame;
    rig.model.SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
    rig.model.Update(20);
    // Flagged: the world frame is brought up to date first.
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 0), {1, 2, 3}));
    EXPECT_TRUE(VecNear(NodeAt(rig.model, 2), {1 - 2.0f, 2, 3}, kTol));
    EXPECT_FALSE(NeedsUpdate(rig.model));
    rig.model.SetGeomFlagsOnOff(0, eGeom::FLAG_NEEDS_UPDATE);
}

// --- Node delta ----------------------------------------------------------------------

TEST(ModelPlaybackTest, NodeDeltaAcrossALoopsEndIsTheMotionToTheEndPlusFromTheStart)
{
    AnimatedModel rig(2);
    // Node 0 runs x from 0 to 2 over 40 ticks, then starts over.
    eAnimation& clip = rig.AddClip(ClipRecipe::Moving(2, 3, 0, Units(0, 0, 0), Units(2, 0, 0)));
    rig.model.PlayAnimation(rig.Handle(clip), 30);
    rig.model.Update(0);
    mVec3 t;
    mQuat r;
    rig.model.CalcNodeDelta(20, 0, &t, &r);
    // (2 - 1.5) to the end, then (0.5 - 0) from the start.
    EXPECT_TRUE(VecNear(t, {1, 0, 0}, kTol));
    EXPECT_TRUE(QuatNearUpToSign(r, {0, 0, 0, 1}, kTol));
    EXPECT_EQ(rig.model.GetAnimationState()->GetTime(), 30); // unchanged
}

// The delta predicts what the next update with the same step gives the
// node, weights included.
TEST(ModelPlaybackTest, NodeDeltaPredictsTheNextUpdate)
{
    AnimatedModel rig(2);
    eAnimation& a = rig.AddClip(ClipRecipe::Moving(2, 6, 1, Units(0, 0, 0), Units(5, 0, 0)));
    eAnimation& b = rig.AddClip(ClipRecipe::Moving(2, 6, 1, Units(0, 0, 0), Units(0, 5, 0)));
    eAnimation& other = rig.AddClip(ClipRecipe::Moving(3, 6, 1, Units(0, 0, 0), Units(0, 0, 5)));
    rig.model.PlayAnimation(rig.Handle(a), 0);
    rig.model.Update(20);
    rig.model.PlayAnimation(rig.Handle(b), 0);
    rig.model.Update(20);
    // A clip the update passes over adds no motion.
    rig.model.PlayAnimation(rig.Handle(other), 0);
    mVec3 const before = NodeAt(rig.model, 1);
    mVec3 t;
    mQuat r;
    rig.model.CalcNodeDelta(20, 1, &t, &r);
    rig.model.Update(20);
    mVec3 moved;
    moved.Sub(NodeAt(rig.model, 1), before);
    EXPECT_TRUE(VecNear(t, moved, kTol)) << t << " vs " << moved;
    // Nothing live: no motion.
    rig.model.ResetAnimationState();
    t.Set(7, 7, 7);
    rig.model.CalcNodeDelta(20, 1, &t, &r);
    EXPECT_TRUE(VecNear(t, {0, 0, 0}));
    EXPECT_TRUE(QuatNearUpToSign(r, {0, 0, 0, 1}));
}

// --- Allocation --------------------------------------------------------------------

TEST(ModelPlaybackTest, UpdatesAllocateNothing)
{
    AnimatedModel rig(60, 2, 0, 2);
    rig.modelTemplate.m_nodeIndices[0] = 5;
    rig.model.m_nodeControllers[0].m_nFlags = eModelNodeController::FLAG_ROTATION;
    rig.model.m_nodeControllers[0].m_fWeight = 0.5f;
    std::vector<eAnimation*> clips;
    for (int n = 0; n < 4; ++n)
        clips.push_back(&rig.AddClip(ClipRecipe::Moving(60, 10, n, Units(0, 0, 0), Units(1, 1, 1))));
    ClipRecipe partial = ClipRecipe::Moving(60, 10, 30, Units(0, 0, 0), Units(1, 0, 0));
    partial.bPartial = true;
    for (int i = 0; i < 30; ++i)
        partial.nodes[i] = {eAnimation::s_nNotAnimated, {}, {}, {}};
    eAnimation& upper = rig.AddClip(partial);
    for (eAnimation* pClip : clips)
        rig.model.PlayAnimation(rig.Handle(*pClip), 0);
    rig.model.PlayPartialAnimation(rig.Handle(upper), 0, 0);
    rig.model.PlayPartialAnimation(rig.Handle(upper), 1, 0);
    rig.model.Update(20);

    cMemPool* pFallback = cMemPool::GetFallbackPool();
    unsigned int const nPool = rig.PoolUsed();
    unsigned int const nFallback = pFallback->GetAllocator()->GetUsedSize();
    for (int n = 0; n < 50; ++n) {
        rig.model.Update(20);
        mVec3 t;
        mQuat r;
        rig.model.CalcNodeDelta(20, 0, &t, &r);
    }
    EXPECT_EQ(rig.PoolUsed(), nPool);
    EXPECT_EQ(pFallback->GetAllocator()->GetUsedSize(), nFallback);
    EXPECT_TRUE(NeedsUpdate(rig.model));
}

} // namespace
