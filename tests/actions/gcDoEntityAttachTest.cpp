// The placement actions: their stored forms through the family checks (the
// move's version 5 offset source), the move's ticks, offsets and sources,
// the scale's axis bits and floor, attaching under one's own child and
// straightening an entity.
#include "actions/gcDoEntityAttach.h"

#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"
#include "world/ePoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Attach = gcDoEntityAttach;
using Move = gcDoEntityMoveToPoint;
using Reset = gcDoEntityResetOrientation;
using Scale = gcDoEntitySetScale;

} // namespace

TEST_F(ActionFamilyTest, Placement)
{
    CheckFamily({
        {"gcDoEntityAttach", 0, 11, "<Initiator>.AttachTo( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Attach&>(base);
             a.m_parent.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject1;
             a.m_node.Set("hand");
             // The fraction stays in the text: 2.7 prints as hand2.700, with no rounding to a
             // whole index. The speed below doesn't show in the text.
             a.m_nodeIndex.Set(test.Literal(2.7f, a));
             a.m_speed.Set(test.Literal(5.0f, a));
         },
         "<Initiator>.AttachTo( <TempObject1>.hand2.700 )", 2},
        {"gcDoEntityMoveToPoint", 0, 11, "<Initiator>.SnapToPoint( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Move&>(base);
             a.m_nMode = Move::ModeEntityNode;
             // With the timed flag and m_bNetwork set, the text changes from SnapToPoint to
             // NetLerpToEntityNode and gains the duration.
             a.m_nFlags = Move::s_nTimed | Move::s_nFixedFrame;
             a.m_bNetwork = true;
             a.m_nOffsetSource = Move::SourceOwn;
             a.m_nFinalSource = Move::SourceTarget;
             a.m_node.Set("head");
             a.m_camera.m_nMode = gcDesiredCamera::ModeMain;
             for (gcDesiredValue* pValue : {&a.m_time, &a.m_offsetHeading, &a.m_offsetPitch, &a.m_offsetRoll,
                                            &a.m_rightOffset, &a.m_forwardOffset, &a.m_upOffset, &a.m_finalHeading,
                                            &a.m_finalPitch, &a.m_finalRoll, &a.m_nodeIndex})
                 pValue->Set(test.Literal(1.0f, a));
         },
         "<Initiator>.NetLerpToEntityNode( <Initiator>.head1.000 ) over 1.000 seconds", 11},
        {"gcDoEntityResetOrientation", 0, 11, "<Initiator>.ResetOrientation( )",
         [](cBase& base, ActionFamilyTest&) {
             static_cast<Reset&>(base).m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject2;
         },
         "<TempObject2>.ResetOrientation( )", 0},
        {"gcDoEntitySetScale", 0, 11, "<Initiator>.SetScale?\?\?( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Scale&>(base);
             a.m_scale.Set(test.Literal(2.0f, a));
             a.m_nAxes = 3;
         },
         "<Initiator>.SetScale?\?\?( 2.000 )", 1},
    });
}

// Writes a move in the version 5 form and reads it back into a fresh action. The offset source the
// reader ends up with depends on the stored flags: SourceOwn when s_nKeepOrientation is set,
// SourceTarget when no flag is.
TEST_F(ActionFamilyTest, AVersion5MoveKeepingOrientationTakesItsOwnOffsetFrame)
{
    gcActionClass const* const pEntry = FindClass("gcDoEntityMoveToPoint");
    ASSERT_NE(pEntry, nullptr);
    for (uint32_t nFlags : {0u, Move::s_nKeepOrientation}) {
        Owned<Move> const pSource(static_cast<Move*>(New(*pEntry)));
        pSource->m_nFlags = nFlags;
        // Set to something other than the expected SourceOffsetFrame, so the check below proves
        // that the written value is not carried over.
        pSource->m_nFinalSource = Move::SourceOwn;
        Owned<Move> const pRead(static_cast<Move*>(New(*pEntry)));
        ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 5), *pRead));
        EXPECT_EQ(pRead->m_nFlags, nFlags);
        EXPECT_EQ(pRead->m_nOffsetSource, nFlags ? Move::SourceOwn : Move::SourceTarget);
        EXPECT_EQ(pRead->m_nFinalSource, Move::SourceOffsetFrame) << "not in version 5";
    }
}

namespace {

// Shared helpers for the tests that run the actions. Actions name their entities and points
// through temporary objects, which are looked up in m_frame when Evaluate runs; temporary object 1
// is m_pTempObjects[0] and 2 is m_pTempObjects[1].
class PlacementTest : public ActionMapTest {
protected:
    gcEntity* Spawn()
    {
        gcEntity* const pEntity = m_pTemplate->CreateDynamicInstance(cGUID(), -1, -1);
        // ASSERT_NE can't be used here because it returns without a value, so a failed creation is
        // recorded and null goes back to the caller.
        EXPECT_NE(pEntity, nullptr);
        if (pEntity)
            pEntity->Activate(true);
        return pEntity;
    }
    // Gives the entity a controller state, as a template with controllers
    // does.
    static gcEntityControllerCommonState& StateOf(gcEntity& entity)
    {
        // Created only once, so later calls for the same entity return the same state and keep
        // what an action stored in it.
        if (!entity.m_pCommonState)
            entity.m_pCommonState = new (cMemPool::GetPoolFromPtr(&entity)) gcEntityControllerCommonState;
        return *entity.m_pCommonState;
    }
    // The heading is in degrees; pitch and roll are zero, so the entity stays upright.
    static void Place(gcEntity& entity, float fHeading, mVec3 const& position)
    {
        mOCS frame = mOCS::Identity();
        frame.SetHPR(fHeading, 0.0f, 0.0f);
        frame.position = position;
        entity.SnapTo(frame, true);
    }
    ePoint* Point(float fHeading, mVec3 const& position)
    {
        auto* const pPoint = static_cast<ePoint*>(ePoint::New(&m_pool, nullptr));
        pPoint->m_frame.SetHPR(fHeading, 0.0f, 0.0f);
        pPoint->m_frame.position = position;
        return pPoint;
    }
    // A move of temporary object 1 to the point in temporary object 2.
    Owned<Move> MoveToPoint()
    {
        // The mode, offsets and sources keep their defaults, so a test sets only what it is about.
        // The objects may be put in m_frame before or after this call.
        Owned<Move> pAction = New<Move>();
        pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject1;
        pAction->m_point.m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject2;
        return pAction;
    }
    // Compares with a tolerance, since building a frame from angles leaves small rounding errors
    // in its axes.
    static void ExpectNear(mVec3 const& a, mVec3 const& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
};

} // namespace

TEST_F(PlacementTest, ATimedMoveToAFrameStoresItsTicks)
{
    gcEntity* const pEntity = Spawn();
    gcEntityControllerCommonState& state = StateOf(*pEntity);
    ePoint* const pPoint = Point(0.0f, {1.0f, 2.0f, 3.0f});
    m_frame.m_data.m_pTempObjects[0] = pEntity;
    m_frame.m_data.m_pTempObjects[1] = pPoint;
    Owned<Move> const pAction = MoveToPoint();
    pAction->m_nFlags = Move::s_nTimed | Move::s_nKeepOrientation;
    // Kept as a pointer so that the loop can change the duration in place instead of giving the
    // action a new value each time.
    auto* const pTime = Literal(*pAction, 0.0f);
    pAction->m_time.Set(pTime);
    struct Case {
        float fSeconds;
        int nTicks;
    };
    // There are 600 ticks in a second: 1.5 seconds give 900. 0.0009 seconds would be 0.54 ticks
    // and must give 0, which shows that the fraction is cut off, not rounded.
    for (Case const c : {Case{1.5f, 900}, Case{0.0009f, 0}}) {
        pTime->m_fValue = c.fSeconds;
        // Starts from the other kind of lerp. The exact comparison below then shows that the move
        // replaces this flag instead of adding its own to it.
        state.m_nFlags = gcEntityControllerCommonState::FLAG_LERP_TO_ENTITY;
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
        EXPECT_EQ(state.m_nLerpTimeLeft, c.nTicks) << c.fSeconds;
        EXPECT_EQ(state.m_nFlags,
                  gcEntityControllerCommonState::FLAG_LERP_TO_FRAME |
                      gcEntityControllerCommonState::FLAG_LERP_POSITION_ONLY);
        ExpectNear(state.m_lerpPosition, {1.0f, 2.0f, 3.0f});
    }
}

TEST_F(PlacementTest, OffsetsAlongTheTargetWhileFacingAsBefore)
{
    gcEntity* const pEntity = Spawn();
    // Heading 30 differs from the point's 90, so the checks can tell a kept facing from one taken
    // from the point.
    Place(*pEntity, 30.0f, {0.0f, 0.0f, 0.0f});
    // The point faces -x (heading 90): its forward axis is (-1, 0, 0).
    ePoint* const pPoint = Point(90.0f, {10.0f, 0.0f, 0.0f});
    m_frame.m_data.m_pTempObjects[0] = pEntity;
    m_frame.m_data.m_pTempObjects[1] = pPoint;
    Owned<Move> const pAction = MoveToPoint();
    EXPECT_EQ(pAction->Evaluate(), 1.0f) << "defaults: the point's frame";
    // This is a reference to the model's live frame, so the checks after the second move read the
    // new values without fetching it again.
    mOCS const& frame = pEntity->GetModel().GetLocalToWorld();
    ExpectNear(frame.position, {10.0f, 0.0f, 0.0f});
    ExpectNear(frame.forward, pPoint->m_frame.forward);

    // The first move turned the entity to the point's heading, so it is put back before the next
    // case.
    Place(*pEntity, 30.0f, {0.0f, 0.0f, 0.0f});
    pAction->m_nOffsetSource = Move::SourceTarget;
    pAction->m_nFinalSource = Move::SourceOwn;
    pAction->m_forwardOffset.Set(Literal(*pAction, 2.0f));
    // A copy, unlike frame, so it still holds the old facing after the move.
    mVec3 const before = pEntity->GetModel().GetLocalToWorld().forward;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    // Two units along the point's forward axis give 10 + 2 * -1 = 8. Along the entity's own
    // heading of 30 the result would be about (9, 1.73, 0) instead.
    ExpectNear(frame.position, {8.0f, 0.0f, 0.0f});
    ExpectNear(frame.forward, before);

    // An attached entity is not moved.
    gcEntity* const pParent = Spawn();
    pEntity->AttachToParent(pParent, -1, true);
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    // Nor is one without a target.
    pEntity->Detach(false, false);
    // The entity has just been detached, so the zero result can only come from the empty point.
    m_frame.m_data.m_pTempObjects[1] = nullptr;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
}

TEST_F(PlacementTest, ScaleAxesAndFloor)
{
    gcEntity* const pEntity = Spawn();
    m_frame.m_data.m_pTempObjects[0] = pEntity;
    Owned<Scale> const pAction = New<Scale>();
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject1;
    eDynamicModel& model = pEntity->GetModel();
    // The action may change only the top three bits; the low five are saved here and must come
    // back unchanged for each code.
    uint8_t const nLowBits = model.m_nGeomFlags & 0x1F;
    // Indexed by the axis code. Codes 0 and 7 give the same bits.
    uint8_t const kBits[] = {0xE0, 0x20, 0x40, 0x80, 0x60, 0xC0, 0xA0, 0xE0};
    // The same model is used throughout, so bits from the previous code must be cleared: code 1
    // has to leave 0x20 alone after code 0 set 0xE0.
    for (int32_t nCode = 0; nCode < 8; ++nCode) {
        pAction->m_nAxes = nCode;
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
        EXPECT_EQ(model.m_nGeomFlags, kBits[nCode] | nLowBits) << nCode;
    }
    // Without a scale value the model gets the minimum, not zero. The 2.0 set next is stored as it
    // is.
    EXPECT_EQ(model.m_fScale, Scale::s_fMinScale) << "an empty scale";
    pAction->m_scale.Set(Literal(*pAction, 2.0f));
    pAction->Evaluate();
    EXPECT_EQ(model.m_fScale, 2.0f);
}

// B hangs under A, so attaching A to B would close a loop in the parent chain. Evaluate returns
// 1.0 even when it attaches nothing, so only the parent pointers show that the request was
// refused.
TEST_F(PlacementTest, AttachingUnderOnesOwnChildChangesNothing)
{
    gcEntity* const pA = Spawn();
    gcEntity* const pB = Spawn();
    pB->AttachToParent(pA, -1, true);
    m_frame.m_data.m_pTempObjects[0] = pA;
    m_frame.m_data.m_pTempObjects[1] = pB;
    Owned<Attach> const pAction = New<Attach>();
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject1;
    EXPECT_EQ(pAction->Evaluate(), 1.0f) << "no parent";
    pAction->m_parent.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject2;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pA->GetParent(), nullptr);
    EXPECT_EQ(pB->GetParent(), pA);

    // Detaching B with speed 5 launches it along its forward axis.
    gcEntityControllerCommonState& state = StateOf(*pB);
    // The same action is reused, now acting on B; its parent still names B as well, which doesn't
    // stop the detach.
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject2;
    pAction->m_nOperation = Attach::OperationDetach;
    pAction->m_speed.Set(Literal(*pAction, 5.0f));
    // Copied before the detach and scaled in place: the expected velocity is B's forward axis
    // times 5.
    mVec3 expected = pB->GetModel().GetLocalToWorld().forward;
    expected.Scale(5.0f);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pB->GetParent(), nullptr);
    ExpectNear(state.m_velocity, expected);
}

// The reset returns the axes to heading 0, with forward along +Y and up along +Z, and leaves the
// position alone.
TEST_F(PlacementTest, ResetOrientationKeepsThePosition)
{
    gcEntity* const pEntity = Spawn();
    // A heading of 75 and a position away from the origin make both halves of the check count: the
    // facing has to change and the position must not.
    Place(*pEntity, 75.0f, {3.0f, 4.0f, 5.0f});
    m_frame.m_data.m_pTempObjects[0] = pEntity;
    Owned<Reset> const pAction = New<Reset>();
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject1;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    mOCS const& frame = pEntity->GetModel().GetLocalToWorld();
    ExpectNear(frame.position, {3.0f, 4.0f, 5.0f});
    ExpectNear(frame.forward, {0.0f, 1.0f, 0.0f});
    ExpectNear(frame.up, {0.0f, 0.0f, 1.0f});
}
