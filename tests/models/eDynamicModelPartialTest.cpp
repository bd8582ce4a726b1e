/*
 * The tests play partial clips over a full-body clip and read the result from the controllers'
 * states and the node positions. A play puts its clip in state 0 at weight 0 and pushes a state
 * that already has weight towards state 3; Update then moves the weights by 0.01 a tick and
 * rebuilds the pose. So each expected position is worked out from the ticks stepped since the
 * play, and is read after an Update. Clear releases a controller to fade out over later updates,
 * while Reset empties it on the spot.
 */
#include "models/eDynamicModel.h"

#include "core/cManager.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace model_animation;

// Far below one key step of 1/64 (about 0.0156), so a key that is off by one step still fails the
// comparison.
constexpr float kTol = 1e-4f;

// Keys are stored as 16-bit integers, 64 to the unit: 3.0 becomes 192. The cast drops any part
// finer than 1/64, and a coordinate must stay below 512 to fit.
eAnimationVec3 Units(float x, float y, float z)
{
    return {static_cast<int16_t>(x * 64), static_cast<int16_t>(y * 64), static_cast<int16_t>(z * 64)};
}

// Three nodes under a full-body clip holding each at one unit along +Y;
// partial clips move node 1 only (nodes 0 and 2 not animated).
class PartialTest : public testing::Test {
protected:
    // Three nodes and two partial controllers, so 0 and 1 are the valid controller indices.
    PartialTest() : m_rig(3, 2)
    {
        ClipRecipe body = ClipRecipe::Still(3, Units(0, 1, 0));
        // With one frame the body pose is the same at any time, so a node that moves in a test was
        // moved by a partial clip.
        body.nFrames = 1;
        m_body = &m_rig.AddClip(body);
        m_rig.model.PlayAnimation(Handle(*m_body), 0);
    }

    // A partial clip holding node 1 at (0, y, 0).
    eAnimation& Upper(float y, int nFrames = 1, bool bLooping = true)
    {
        ClipRecipe recipe = ClipRecipe::Still(3, Units(0, y, 0));
        recipe.nFrames = nFrames;
        recipe.bLooping = bLooping;
        recipe.bPartial = true;
        // Nodes 0 and 2 get no keys at all, which leaves them to the full-body clip; the still
        // keys made above remain for node 1 alone.
        recipe.nodes[0] = recipe.nodes[2] = {eAnimation::s_nNotAnimated, {}, {}, {}};
        return m_rig.AddClip(recipe);
    }
    static cHandleT<eAnimation> Handle(eAnimation const& clip) { return AnimatedModel::Handle(clip); }
    // Reads the controller array directly, without an index check. Tests need this to see a state
    // for which GetPartialAnimationState returns null, such as one whose clip has been unloaded.
    eModelPartialAnimationController& Controller(int i) { return m_rig.model.m_partialControllers[i]; }
    mVec3 Node(int i) const { return m_rig.model.m_nodeTransforms[i].position; }
    bool NeedsUpdate() const { return (m_rig.model.GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE) != 0; }

    AnimatedModel m_rig;
    eAnimation* m_body;
};

TEST_F(PartialTest, APartialClipFadesInOverTheFullBodyPose)
{
    eAnimation& up = Upper(3.0f);
    // A play returns the clip's length in ticks, 20 for each step between frames: one frame gives
    // 0, and the eleven-frame clip further down gives 200. A refused play returns -1.
    EXPECT_EQ(m_rig.model.PlayPartialAnimation(Handle(up), 1, 0), 0);
    EXPECT_EQ(Controller(1).m_nActive, 1);
    EXPECT_EQ(m_rig.model.GetPartialAnimationState(1), &Controller(1).m_states[0]);
    m_rig.model.Update(20);
    EXPECT_NEAR(Controller(1).m_states[0].m_fWeight, 0.2f, 1e-6f);
    // Node 1 a fifth of the way from 1 to 3; node 2 keeps its full-body key.
    EXPECT_TRUE(VecNear(Node(1), {0, 1.4f, 0}, kTol));
    // Node 2 hangs from node 1, so it rises with it: 1.4 plus its own 1.
    EXPECT_TRUE(VecNear(Node(2), {0, 2.4f, 0}, kTol));
    EXPECT_TRUE(NeedsUpdate());
    // The other controller is untouched.
    EXPECT_EQ(m_rig.model.GetPartialAnimationState(0), nullptr);
}

TEST_F(PartialTest, ASecondPlayBeforeAnyWeightReplacesTheFirst)
{
    eAnimation& a = Upper(2.0f);
    eAnimation& b = Upper(3.0f);
    eAnimation& c = Upper(4.0f);
    m_rig.model.PlayPartialAnimation(Handle(a), 0, 0);
    m_rig.model.PlayPartialAnimation(Handle(b), 0, 0);
    eModelAnimationState const* pStates = Controller(0).m_states;
    EXPECT_EQ(pStates[0].m_clip, Handle(b));
    EXPECT_EQ(pStates[1].m_clip, cHandleT<eAnimation>());
    // The play gives state 3 full weight even though just state 0 has been filled.
    EXPECT_EQ(pStates[3].m_fWeight, 1.0f);

    // Once state 0 has weight, the next play pushes it down.
    m_rig.model.Update(20);
    m_rig.model.PlayPartialAnimation(Handle(c), 0, 0);
    EXPECT_EQ(pStates[0].m_clip, Handle(c));
    EXPECT_EQ(pStates[0].m_fWeight, 0.0f);
    EXPECT_EQ(pStates[1].m_clip, Handle(b));
    EXPECT_NEAR(pStates[1].m_fWeight, 0.2f, 1e-6f);
    EXPECT_EQ(pStates[3].m_fWeight, 1.0f);
}

// Pushed down into state 3, a state becomes the layer's full-weight base.
TEST_F(PartialTest, TheOldestStateIsSetToFullWeightOnEveryPlay)
{
    eAnimation& a = Upper(2.0f);
    eAnimation& b = Upper(3.0f);
    eModelAnimationState const* pStates = Controller(0).m_states;
    for (int n = 0; n < 3; ++n) {
        // Each play finds weight in state 0 and pushes the states down by one. Clip a gains 0.1 in
        // each of the three updates, also after it has left state 0, and so reaches state 2 with
        // 0.3.
        m_rig.model.PlayPartialAnimation(Handle(n == 0 ? a : b), 0, 0);
        m_rig.model.Update(10);
    }
    EXPECT_EQ(pStates[2].m_clip, Handle(a));
    EXPECT_NEAR(pStates[2].m_fWeight, 0.3f, 1e-6f);
    m_rig.model.PlayPartialAnimation(Handle(b), 0, 0);
    EXPECT_EQ(pStates[3].m_clip, Handle(a));
    EXPECT_EQ(pStates[3].m_fWeight, 1.0f);
}

TEST_F(PartialTest, InfluenceScalesTheAppliedWeight)
{
    eAnimation& up = Upper(3.0f);
    m_rig.model.PlayPartialAnimation(Handle(up), 0, 0);
    m_rig.model.Update(100);
    EXPECT_EQ(Controller(0).m_states[0].m_fWeight, 1.0f);
    EXPECT_TRUE(VecNear(Node(1), {0, 3, 0}, kTol));
    // Influence multiplies the weight when the pose is built and leaves the stored weight alone:
    // 1.0 x 0.5 puts node 1 halfway from 1 to 3, at 2.
    m_rig.model.GetPartialAnimationState(0)->m_fInfluence = 0.5f;
    m_rig.model.Update(20);
    EXPECT_EQ(Controller(0).m_states[0].m_fWeight, 1.0f);
    EXPECT_TRUE(VecNear(Node(1), {0, 2, 0}, kTol));
}

// Released at full weight: 0.01 a tick off. A hundred ticks in one step
// reach 0 and clear the state; five single-precision steps of 20 leave
// 6e-8, cleared by the sixth.
TEST_F(PartialTest, AReleasedStateFadesOutAndIsClearedAtZero)
{
    struct Case {
        int nDt;
        int nUpdatesToClear;
    } const cases[] = {{100, 1}, {20, 6}};
    for (Case const& c : cases) {
        eAnimation& up = Upper(3.0f);
        m_rig.model.PlayPartialAnimation(Handle(up), 0, 0);
        m_rig.model.Update(100);
        // Clear switches the controller off but leaves its state in place; the updates that follow
        // take the weight down.
        m_rig.model.ClearPartialAnimationController(0);
        EXPECT_EQ(Controller(0).m_nActive, 0);
        for (int n = 1; n < c.nUpdatesToClear; ++n) {
            m_rig.model.Update(c.nDt);
            ASSERT_NE(m_rig.model.GetPartialAnimationState(0), nullptr) << c.nDt << " update " << n;
        }
        float const fLast = Controller(0).m_states[0].m_fWeight;
        m_rig.model.Update(c.nDt);
        EXPECT_EQ(m_rig.model.GetPartialAnimationState(0), nullptr) << c.nDt << " from " << fLast;
        eModelAnimationState const& state = Controller(0).m_states[0];
        EXPECT_EQ(state.m_fWeight, 0.0f);
        EXPECT_EQ(state.m_fInfluence, 1.0f);
        EXPECT_EQ(state.m_nTimeWord, 0u);
        EXPECT_TRUE(VecNear(Node(1), {0, 1, 0}, kTol));
        // Empties the controller so that the next case starts without leftovers from this one.
        m_rig.model.ResetPartialAnimationController(0);
    }
}

TEST_F(PartialTest, AWeightZeroStateIsClearedOnlyByANonZeroStep)
{
    eAnimation& up = Upper(3.0f);
    m_rig.model.PlayPartialAnimation(Handle(up), 0, 0);
    m_rig.model.ClearPartialAnimationController(0);
    // Weight 0 is not enough to end a released state: a step of no ticks leaves it, and the
    // one-tick step after it clears it.
    m_rig.model.Update(0);
    EXPECT_NE(m_rig.model.GetPartialAnimationState(0), nullptr);
    m_rig.model.Update(1);
    EXPECT_EQ(m_rig.model.GetPartialAnimationState(0), nullptr);
}

// A state whose next newer state stands at exactly 1.0 is covered, also in
// a step of 0.
TEST_F(PartialTest, AStateIsClearedOnceTheNewerOneIsAtFullWeight)
{
    eAnimation& a = Upper(2.0f);
    eAnimation& b = Upper(3.0f);
    m_rig.model.PlayPartialAnimation(Handle(a), 0, 0);
    m_rig.model.Update(100);
    m_rig.model.PlayPartialAnimation(Handle(b), 0, 0);
    m_rig.model.Update(100);
    // State 1 was aged before state 0 reached 1.0 in this update.
    eModelAnimationState const* pStates = Controller(0).m_states;
    EXPECT_EQ(pStates[1].m_clip, Handle(a));
    EXPECT_EQ(pStates[0].m_fWeight, 1.0f);
    // A step of 0 changes no weight, so what removes clip a here is state 0 already standing at
    // 1.0 when the update begins.
    m_rig.model.Update(0);
    EXPECT_EQ(pStates[1].m_clip, cHandleT<eAnimation>());
    EXPECT_EQ(pStates[0].m_clip, Handle(b));
    EXPECT_TRUE(VecNear(Node(1), {0, 3, 0}, kTol));
}

TEST_F(PartialTest, PlayingAReleasedControllerFadesItInAgain)
{
    eAnimation& a = Upper(2.0f);
    eAnimation& b = Upper(3.0f);
    m_rig.model.PlayPartialAnimation(Handle(a), 0, 0);
    m_rig.model.Update(50);
    m_rig.model.ClearPartialAnimationController(0);
    m_rig.model.Update(20);
    EXPECT_NEAR(Controller(0).m_states[0].m_fWeight, 0.3f, 1e-6f);
    // Release belongs to the controller, not to its states, so a new play turns the older state
    // round as well: 50 ticks gave it 0.5, 20 released ticks left 0.3, and the next 20 bring it
    // back to 0.5.
    m_rig.model.PlayPartialAnimation(Handle(b), 0, 0);
    EXPECT_EQ(Controller(0).m_nActive, 1);
    m_rig.model.Update(20);
    // The pushed state gains weight again.
    EXPECT_NEAR(Controller(0).m_states[1].m_fWeight, 0.5f, 1e-6f);
}

TEST_F(PartialTest, ALoopingPartialClipTakesThePhaseOfTheStateBelow)
{
    eAnimation& walk = Upper(2.0f, 6, false); // 100 ticks, need not loop
    eAnimation& wave = Upper(3.0f, 11);       // 200 ticks
    eAnimation& once = Upper(3.0f, 11, false);
    m_rig.model.PlayPartialAnimation(Handle(walk), 0, 20);
    m_rig.model.Update(20); // at 40 %, with weight: the next play pushes it
    // The given start of 0 gives way to the phase of the pushed state: walk began at 20 and ran 20
    // ticks, 40 of its 100, so wave starts at 40 % of 200, which is 80.
    EXPECT_EQ(m_rig.model.PlayPartialAnimation(Handle(wave), 0, 0), 200);
    EXPECT_EQ(m_rig.model.GetPartialAnimationState(0)->GetTime(), 80);
    m_rig.model.Update(0);
    // Not looping: the start as given; a negative start: 0.
    m_rig.model.PlayPartialAnimation(Handle(once), 1, 30);
    EXPECT_EQ(m_rig.model.GetPartialAnimationState(1)->GetTime(), 30);
    m_rig.model.Update(0);
    // The state of once still has weight 0, so it is replaced and lends no phase; its 30 of 200
    // ticks would have started wave at 30.
    m_rig.model.PlayPartialAnimation(Handle(wave), 1, -30);
    EXPECT_EQ(m_rig.model.GetPartialAnimationState(1)->GetTime(), 0);
}

TEST_F(PartialTest, RefusedPlaysAndIndicesOutsideTheControllers)
{
    eAnimation& up = Upper(3.0f);
    eAnimation& gone = Upper(3.0f);
    // Once removed from the manager, the clip can't be found through its handle, and a play with
    // that handle is refused.
    cManager::Remove(&gone);
    m_rig.model.PlayPartialAnimation(Handle(up), 0, 0);
    m_rig.model.Update(20);
    // A copy taken by value, so that a refused call which pushed or cleared a state would show up
    // in the comparisons below.
    eModelPartialAnimationController const before = Controller(0);

    EXPECT_EQ(m_rig.model.PlayPartialAnimation(Handle(*m_body), 0, 0), -1); // full-body clip
    EXPECT_EQ(m_rig.model.PlayPartialAnimation(Handle(gone), 0, 0), -1);
    for (int nIndex : {2, -1}) { // 2 = the controller count
        EXPECT_EQ(m_rig.model.PlayPartialAnimation(Handle(up), nIndex, 0), -1);
        EXPECT_EQ(m_rig.model.GetPartialAnimationState(nIndex), nullptr);
        m_rig.model.ClearPartialAnimationController(nIndex);
        m_rig.model.ResetPartialAnimationController(nIndex);
    }
    EXPECT_EQ(Controller(0).m_nActive, before.m_nActive);
    EXPECT_EQ(Controller(0).m_states[0].m_clip, before.m_states[0].m_clip);
    EXPECT_EQ(Controller(0).m_states[0].m_fWeight, before.m_states[0].m_fWeight);
    EXPECT_EQ(Controller(1).m_states[0].m_clip, cHandleT<eAnimation>());
    // A full-body play refuses a partial clip in turn.
    EXPECT_EQ(m_rig.model.PlayAnimation(Handle(up), 0), -1);
}

TEST_F(PartialTest, ResetStopsAControllerAtOnce)
{
    eAnimation& up = Upper(3.0f);
    m_rig.model.PlayPartialAnimation(Handle(up), 0, 0);
    m_rig.model.Update(100);
    m_rig.model.ResetPartialAnimationController(0);
    EXPECT_EQ(Controller(0).m_nActive, 0);
    // The play had set state 3 to weight 1.0 without a clip, so the loop also shows that reset
    // clears the weight of an empty state.
    for (eModelAnimationState const& state : Controller(0).m_states) {
        EXPECT_EQ(state.m_clip, cHandleT<eAnimation>());
        EXPECT_EQ(state.m_fWeight, 0.0f);
    }
    // The pose still shows the partial clip at this point; the flag stays up until one more update
    // has put node 1 back at the body's 1.
    EXPECT_TRUE(NeedsUpdate());
    m_rig.model.Update(20);
    EXPECT_TRUE(VecNear(Node(1), {0, 1, 0}, kTol));
    EXPECT_FALSE(NeedsUpdate());
}

// A partial state keeps the model updating while it holds a clip, even one
// of another node count, which is neither aged nor applied; an unloaded
// clip is passed over but keeps its place.
TEST_F(PartialTest, StatesThatDoNotApplyKeepTheirPlace)
{
    ClipRecipe wider = ClipRecipe::Still(4, Units(0, 5, 0));
    wider.bPartial = true;
    eAnimation& other = m_rig.AddClip(wider);
    eAnimation& gone = Upper(3.0f);
    // The play accepts a clip of four nodes on a model of three; the mismatch takes effect in
    // Update, which skips the state.
    m_rig.model.PlayPartialAnimation(Handle(other), 0, 0);
    m_rig.model.PlayPartialAnimation(Handle(gone), 1, 0);
    // The removal has to follow the play, since a play of a clip already removed is refused and
    // would leave no state to look at.
    cManager::Remove(&gone);
    for (int n = 0; n < 3; ++n)
        m_rig.model.Update(20);
    // Had the state been aged, three steps of 20 ticks would have brought it to 0.6.
    EXPECT_EQ(Controller(0).m_states[0].m_fWeight, 0.0f);
    EXPECT_EQ(Controller(0).m_states[0].m_clip, Handle(other));
    EXPECT_EQ(Controller(1).m_states[0].m_clip, Handle(gone));
    EXPECT_EQ(m_rig.model.GetPartialAnimationState(1), nullptr);
    EXPECT_TRUE(VecNear(Node(1), {0, 1, 0}, kTol));
    EXPECT_TRUE(NeedsUpdate());
}

TEST_F(PartialTest, APartialClipWithScaleScalesThePose)
{
    ClipRecipe recipe = ClipRecipe::Still(3, Units(0, 1, 0));
    recipe.bPartial = true;
    recipe.bHasScale = true;
    recipe.nodes[0] = recipe.nodes[2] = {eAnimation::s_nNotAnimated, {}, {}, {}};
    recipe.nodes[1].nFlags = 0;
    // Scale keys use the same steps of 1/64 as positions, so a factor of 2 is stored as 128.
    recipe.nodes[1].scales = {Units(2, 2, 2)};
    eAnimation& grow = m_rig.AddClip(recipe);
    m_rig.model.PlayPartialAnimation(Handle(grow), 0, 0);
    // A hundred ticks bring the weight to 1.0, so the scale applies in full: node 2 stands at node
    // 1's 1 plus its own offset of 1 doubled, which is 3.
    m_rig.model.Update(100);
    // Node 1's rows are doubled, so node 2 stands two units above it.
    EXPECT_TRUE(VecNear(m_rig.model.m_nodeTransforms[1].forward, {0, 2, 0}, kTol));
    EXPECT_TRUE(VecNear(Node(2), {0, 3, 0}, kTol));
}

} // namespace
