// The entity's movement and aiming queries: its velocity with and without
// a controller state, the lobbed shot's elevation under the map's gravity
// (out of reach, a zero speed and a target at the shooter included), and
// the lead on a moving target.
#include "core/cMemPool.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "math/mOCS.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/script/EntityFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class EntityQueriesTest : public EntityFixture {
protected:
    // An entity standing at position with a controller state of its own
    // (the entity deletes it), moving at velocity.
    gcEntityControllerCommonState& Moving(uint32_t nId, mVec3 const& position, mVec3 const& velocity,
                                          gcEntity** ppEntity)
    {
        gcEntity* pEntity = Entity(nId);
        mOCS frame = mOCS::Identity();
        frame.position = position;
        pEntity->GetModel().ApplyLocalToWorld(frame);
        if (!pEntity->m_pCommonState)
            pEntity->m_pCommonState = new (cMemPool::GetPoolFromPtr(pEntity)) gcEntityControllerCommonState;
        pEntity->m_pCommonState->m_velocity = velocity;
        *ppEntity = pEntity;
        return *pEntity->m_pCommonState;
    }
};

} // namespace

TEST_F(EntityQueriesTest, VelocityIsTheControllerStatesOrNone)
{
    gcEntity* pStill = Entity(1);
    mVec3 v(1.0f, 2.0f, 3.0f);
    pStill->GetVelocity(&v);
    EXPECT_TRUE(VecNear(v, mVec3(0.0f, 0.0f, 0.0f), 1e-4f)) << "no controller state";
    gcEntity* pMoving = nullptr;
    Moving(2, mVec3(0.0f, 0.0f, 0.0f), mVec3(4.0f, -5.0f, 6.0f), &pMoving);
    pMoving->GetVelocity(&v);
    EXPECT_TRUE(VecNear(v, mVec3(4.0f, -5.0f, 6.0f), 1e-4f)) << "the state's velocity";
}

TEST_F(EntityQueriesTest, LobAngleFollowsTheMapsSignedGravity)
{
    cDynamicMemPool mapPool("EntityQueriesTestMap", 2 * 1024 * 1024, 0);
    Owned<gcMap> pMap(static_cast<gcMap*>(gcMap::New(&mapPool, nullptr)));
    ASSERT_EQ(pMap->m_gravity.z, -9.8f);

    struct Case {
        mVec3 from;
        mVec3 to;
        float speed;
        float gravityScale;
        bool bHighArc;
        bool bRelative;
        float fExpected;
        char const* pWhat;
    };
    mVec3 const origin(0.0f, 0.0f, 0.0f);
    mVec3 const level(0.0f, 10.0f, 0.0f);
    mVec3 const up(0.0f, 10.0f, 10.0f);
    Case const cases[] = {
        {origin, level, 20.0f, 1.0f, false, false, 7.0909f, "level target, low arc"},
        {origin, level, 20.0f, 1.0f, true, false, 82.9091f, "level target, high arc"},
        {origin, level, 20.0f, 1.0f, false, true, 7.0372f, "level target, relative"},
        {origin, level, 20.0f, 2.0f, false, false, 14.6703f, "twice the gravity"},
        {origin, up, 20.0f, 1.0f, false, false, 53.3422f, "a target above"},
        {origin, up, 20.0f, 1.0f, true, false, 81.6578f, "a target above, high arc"},
        {origin, mVec3(0.0f, 10.0f, -10.0f), 20.0f, 1.0f, false, false, -38.6335f, "a target below"},
        {origin, level, 5.0f, 1.0f, false, false, 0.0f, "out of reach: the target's elevation"},
        {origin, up, 5.0f, 1.0f, true, false, 45.0f, "out of reach, high arc"},
        {origin, up, 0.0f, 1.0f, false, false, 45.0f, "speed 0 reaches nothing"},
        {origin, origin, 0.0f, 1.0f, false, false, 0.0f, "speed 0 at the shooter"},
        {mVec3(1.0f, 2.0f, 3.0f), mVec3(1.0f, 2.0f, 3.0f), 20.0f, 1.0f, false, false, 0.0f, "from = to"},
        {mVec3(1.0f, 2.0f, 3.0f), mVec3(1.0f, 2.0f, 3.0f), 20.0f, 1.0f, true, false, 90.0f, "from = to, high arc"},
    };
    for (Case const& c : cases) {
        float const fAngle = gcEntity::CalcLobAngle(c.from, c.to, c.speed, c.gravityScale, c.bHighArc, c.bRelative);
        EXPECT_FALSE(std::isnan(fAngle)) << c.pWhat;
        EXPECT_NEAR(fAngle, c.fExpected, 1e-3f) << c.pWhat;
    }

    // Gravity pulling up makes a level shot dip.
    pMap->m_gravity.z = 9.8f;
    EXPECT_NEAR(gcEntity::CalcLobAngle(origin, level, 20.0f, 1.0f, false, false), -7.0909f, 1e-3f);
    // Without a map nothing pulls: the straight elevation.
    pMap.reset();
    ASSERT_EQ(gcMap::Get(), nullptr);
    EXPECT_NEAR(gcEntity::CalcLobAngle(origin, up, 20.0f, 1.0f, false, false), 45.0f, 1e-3f);
}

TEST_F(EntityQueriesTest, LeadingVectorMeetsTheMovingTarget)
{
    struct Case {
        mVec3 shooterVelocity;
        mVec3 targetVelocity;
        float speed;
        mVec3 expected;
        char const* pWhat;
    };
    mVec3 const still(0.0f, 0.0f, 0.0f);
    Case const cases[] = {
        {still, still, 10.0f, mVec3(0.0f, 10.0f, 0.0f), "both still: at the node"},
        {still, mVec3(5.0f, 0.0f, 0.0f), 10.0f, mVec3(5.773503f, 10.0f, 0.0f), "crossing target"},
        // Both roots negative: the target recedes faster than the shot.
        {still, mVec3(0.0f, 20.0f, 0.0f), 10.0f, mVec3(0.0f, 10.0f, 0.0f), "receding target: at the node"},
        // Moving together, the meeting time is the still one (1 s), and the
        // target is led by its own velocity.
        {mVec3(5.0f, 0.0f, 0.0f), mVec3(5.0f, 0.0f, 0.0f), 10.0f, mVec3(5.0f, 10.0f, 0.0f), "moving together"},
    };
    gcEntity* pShooter = nullptr;
    gcEntity* pTarget = nullptr;
    gcEntityControllerCommonState& shooterState = Moving(1, mVec3(1.0f, 1.0f, 1.0f), still, &pShooter);
    gcEntityControllerCommonState& targetState = Moving(2, mVec3(1.0f, 11.0f, 1.0f), still, &pTarget);
    cName node;
    node.Set("%s", "Muzzle");
    for (Case const& c : cases) {
        shooterState.m_velocity = c.shooterVelocity;
        targetState.m_velocity = c.targetVelocity;
        mVec3 out(-1.0f, -1.0f, -1.0f);
        // Models without the named nodes aim from and at their own frames.
        pShooter->GetLeadingVecToEntity(node, pTarget, node, c.speed, &out);
        EXPECT_TRUE(VecNear(out, c.expected, 1e-4f)) << c.pWhat;
    }
    // A target without a controller state stands still.
    gcEntity* pPlain = Entity(3);
    mOCS frame = mOCS::Identity();
    frame.position.Set(1.0f, 1.0f, 21.0f);
    pPlain->GetModel().ApplyLocalToWorld(frame);
    shooterState.m_velocity.Set(0.0f, 0.0f, 0.0f);
    mVec3 out;
    pShooter->GetLeadingVecToEntity(node, pPlain, node, 10.0f, &out);
    EXPECT_TRUE(VecNear(out, mVec3(0.0f, 0.0f, 20.0f), 1e-4f)) << "no state";
}
