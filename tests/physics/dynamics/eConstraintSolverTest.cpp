#include "physics/dynamics/eConstraintSolver.h"

#include "math/mBasis.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/physics/TestBodyController.h"
#include "world/eSurfaceProperty.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

mVec3 const kUp(0.0f, 0.0f, 1.0f);

// Body A above body B (or above static ground when B is left out): both
// turned so that local and world axes differ, A of inverse mass 0.5, B of
// 0.25, with unequal inverse inertias.
class ConstraintSolverTest : public testing::Test {
protected:
    ConstraintSolverTest()
    {
        m_a.m_localToWorld.SetHPR(30.0f, 10.0f, -20.0f);
        m_a.m_localToWorld.position.Set(0.0f, 0.0f, 1.0f);
        m_b.m_localToWorld.SetHPR(-75.0f, 0.0f, 40.0f);
        m_b.m_localToWorld.position.Set(0.5f, -0.5f, -1.0f);
        m_controller.Attach(&m_a, 0, 0.5f, mVec3(0.4f, 0.7f, 0.2f));
        m_controller.Attach(&m_b, 1, 0.25f, mVec3(0.3f, 0.1f, 0.6f));
    }

    // The relative velocity of the two bodies' points at a world point.
    mVec3 PointVelocity(eRigidBodyState* pB, mVec3 const& point) const
    {
        mVec3 vA;
        m_controller.GetVelocity(0, point, &vA);
        if (!pB)
            return vA;
        mVec3 vB;
        m_controller.GetVelocity(1, point, &vB);
        vA.Sub(vA, vB);
        return vA;
    }

    TestBodyController m_controller;
    eRigidBodyState m_a;
    eRigidBodyState m_b;
    eSurfacePropertyPair m_pair;
    std::unique_ptr<eConstraintSolver> m_pSolver = std::make_unique<eConstraintSolver>();
};

// A resting or slow contact gets target 0; one approaching at the threshold
// 4 g / (30 x substeps) or faster bounces with the restitution.
TEST_F(ConstraintSolverTest, BounceStartsAtFourStepsOfGravity)
{
    struct Case {
        int nSubsteps;
        float fGravity;
        float fApproach;
        float fTarget;
    };
    Case const cases[] = {
        {2, 9.8f, 0.65f, 0.0f},                                         // the default threshold is 0.6533
        {2, 9.8f, 0.66f, 0.66f * 0.3f},                                 // just past it
        {2, 9.8f, -1.0f, 0.0f},                                         // separating
        {1, 9.8f, 1.3f, 0.0f},                                          // one substep doubles it
        {1, 9.8f, 1.31f, 1.31f * 0.3f}, {2, 3.0f, 0.25f, 0.25f * 0.3f}, // lower gravity, lower threshold (0.2)
    };
    for (Case const& c : cases) {
        eConstraintSolver solver(c.nSubsteps, c.fGravity);
        m_a.m_linearVelocity.Set(0.0f, 0.0f, -c.fApproach);
        eSolverRow* pRow = solver.AddNonPenetrationConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                              mVec3(0.0f, 0.0f, 0.0f), nullptr);
        ASSERT_NE(pRow, nullptr);
        EXPECT_NEAR(pRow->m_fTarget, c.fTarget, 1e-6f) << c.nSubsteps << " substeps, approach " << c.fApproach;
    }
}

// Solving a push-only row once brings the normal velocity of the contact
// point to the target exactly when its effective mass and vectors match
// the bodies (off-centre points, turned frames, spinning bodies).
TEST_F(ConstraintSolverTest, OneSolveReachesTheTargetAtTheContactPoint)
{
    mVec3 const pointA(0.3f, -0.2f, 0.05f);
    mVec3 const pointB(0.3f, -0.2f, -0.05f);
    mVec3 normal(0.2f, -0.1f, 1.0f);
    normal.Normalize();
    for (eRigidBodyState* pB : {static_cast<eRigidBodyState*>(nullptr), &m_b}) {
        for (float fApproach : {0.4f, 3.0f}) {
            m_a.m_linearVelocity.Set(0.1f, 0.2f, -fApproach);
            m_a.m_angularVelocity.Set(0.5f, -1.0f, 0.3f);
            m_b.m_linearVelocity.Set(-0.2f, 0.0f, 0.1f);
            m_b.m_angularVelocity.Set(0.0f, 0.7f, -0.4f);
            auto pSolver = std::make_unique<eConstraintSolver>();
            eSolverRow* pRow = pSolver->AddNonPenetrationConstraint(&m_a, pB, m_pair, normal, pointA, pointB, nullptr);
            ASSERT_NE(pRow, nullptr);
            ASSERT_TRUE(pRow->Solve());
            // The row's own velocity and the controllers' view of the
            // points agree.
            mVec3 vA;
            m_controller.GetVelocity(0, pointA, &vA);
            if (pB) {
                mVec3 vB;
                m_controller.GetVelocity(1, pointB, &vB);
                vA.Sub(vA, vB);
            }
            EXPECT_NEAR(vA.Dot(normal), pRow->m_fTarget, 2e-5f) << (pB ? "two bodies" : "static") << fApproach;
            EXPECT_GT(pRow->GetImpulse(), 0.0f);
            // Solved already: a second update changes nothing.
            EXPECT_FALSE(pRow->Solve());
        }
    }
}

TEST_F(ConstraintSolverTest, PushOnlyRowsNeverPull)
{
    m_a.m_linearVelocity.Set(0.0f, 0.0f, 1.0f); // moving apart
    float fStored = 0.25f;
    eSolverRow* pRow = m_pSolver->AddNonPenetrationConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                              mVec3(0.0f, 0.0f, 0.0f), &fStored);
    EXPECT_TRUE(pRow->Solve());
    EXPECT_EQ(fStored, 0.0f);
    // The change handed on is the whole stored impulse taken back.
    ASSERT_EQ(m_controller.m_calls.size(), 1u);
    EXPECT_TRUE(VecNear(m_controller.m_calls[0].linear, mVec3(0.0f, 0.0f, -0.125f)));
}

// The correction target is the speed that removes the depth beyond 0.001
// in one step; between two simulated bodies the unembed velocity is shared.
TEST_F(ConstraintSolverTest, ErrorCorrectionTargetsAndMasses)
{
    struct Case {
        int nSubsteps;
        float fDepth;
        float fTarget;
    };
    Case const cases[] = {
        {2, 0.0005f, 0.0f}, {2, 0.001f, 0.0f}, {2, 0.011f, 0.6f}, {3, 0.011f, 0.9f}, {2, -1.0f, 0.0f}};
    for (Case const& c : cases) {
        eConstraintSolver solver(c.nSubsteps);
        eSolverRow* pRow = solver.AddErrorCorrectionConstraint(&m_a, nullptr, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                               mVec3(0.0f, 0.0f, 0.0f), c.fDepth);
        EXPECT_NEAR(pRow->m_fTarget, c.fTarget, 1e-5f) << c.fDepth;
        EXPECT_EQ(pRow->m_pImpulse, &pRow->m_fOwnImpulse);
    }

    eSolverRow* pStatic = m_pSolver->AddErrorCorrectionConstraint(&m_a, nullptr, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                                  mVec3(0.0f, 0.0f, 0.0f), 0.1f);
    eSolverRow* pTwo = m_pSolver->AddErrorCorrectionConstraint(&m_a, &m_b, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                               mVec3(0.0f, 0.0f, 0.0f), 0.1f);
    EXPECT_EQ(pStatic->m_fEffectiveMass, 1.0f);
    EXPECT_EQ(pTwo->m_fEffectiveMass, 0.5f);
    m_controller.Attach(&m_b, 1, 0.25f, mVec3(0.3f, 0.1f, 0.6f), false);
    eSolverRow* pKeyframed = m_pSolver->AddErrorCorrectionConstraint(&m_a, &m_b, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                                     mVec3(0.0f, 0.0f, 0.0f), 0.1f);
    EXPECT_EQ(pKeyframed->m_fEffectiveMass, 1.0f);
}

// Unembed rows drive only the unembed velocities of simulated bodies, and
// read nothing else.
TEST_F(ConstraintSolverTest, UnembedRowsMoveOnlySimulatedBodiesApart)
{
    m_a.m_linearVelocity.Set(0.0f, 0.0f, -5.0f); // ignored by the row
    eSolverRow* pRow =
        m_pSolver->AddErrorCorrectionConstraint(&m_a, &m_b, kUp, mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f),
                                                0.021f); // target 1.2
    ASSERT_TRUE(pRow->Solve());
    EXPECT_NEAR(pRow->GetImpulse(), 0.6f, 1e-6f);
    // Impulse 0.6 through the inverse masses 0.5 and 0.25.
    EXPECT_TRUE(VecNear(m_a.m_unembedVelocity, mVec3(0.0f, 0.0f, 0.3f)));
    EXPECT_TRUE(VecNear(m_b.m_unembedVelocity, mVec3(0.0f, 0.0f, -0.15f)));
    EXPECT_TRUE(VecNear(m_a.m_linearVelocity, mVec3(0.0f, 0.0f, -5.0f)));
    for (TestBodyController::Call const& call : m_controller.m_calls)
        EXPECT_TRUE(call.bUnembed);

    // A keyframed B takes no unembed impulse and counts as still.
    m_controller.m_calls.clear();
    m_b.m_unembedVelocity.Set(0.0f, 0.0f, 7.0f);
    m_controller.Attach(&m_b, 1, 0.25f, mVec3(0.3f, 0.1f, 0.6f), false);
    m_a.m_unembedVelocity.Set(0.0f, 0.0f, 0.0f);
    eSolverRow* pKeyframed = m_pSolver->AddErrorCorrectionConstraint(&m_a, &m_b, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                                     mVec3(0.0f, 0.0f, 0.0f), 0.021f);
    ASSERT_TRUE(pKeyframed->Solve());
    ASSERT_EQ(m_controller.m_calls.size(), 1u);
    EXPECT_EQ(m_controller.m_calls[0].nBody, 0);
    EXPECT_TRUE(VecNear(m_a.m_unembedVelocity, mVec3(0.0f, 0.0f, 0.6f)));
}

// The spin row, then the tangents: the first against the sliding, the
// second completing a right-handed frame with the normal.
TEST_F(ConstraintSolverTest, FrictionRowsOpposeTheSliding)
{
    m_a.m_localToWorld.SetHPR(0.0f, 0.0f, 0.0f);
    m_a.m_linearVelocity.Set(2.0f, 1.0f, -0.5f);
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    eSolverRow* pNormal = m_pSolver->AddNonPenetrationConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                                 mVec3(0.0f, 0.0f, 0.0f), nullptr);
    m_pSolver->AddFrictionConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f), &s0,
                                     &s1, &s2, 0.2f, pNormal, 1);
    ASSERT_EQ(m_pSolver->GetRowCount(), 4);
    eSolverRow const& spin = m_pSolver->GetRow(1);
    eSolverRow const& t1 = m_pSolver->GetRow(2);
    eSolverRow const& t2 = m_pSolver->GetRow(3);

    EXPECT_TRUE(VecNear(spin.m_direction, kUp));
    EXPECT_EQ(spin.m_pVelocityFunc, &eSolverRow::GetAngularVelocity);
    EXPECT_EQ(spin.m_pImpulse, &s2);
    EXPECT_NEAR(spin.m_fCoefficient, 0.5f * 0.2f, 1e-7f);
    EXPECT_TRUE(VecNear(spin.m_linearA, mVec3(0.0f, 0.0f, 0.0f)));
    EXPECT_NEAR(spin.m_fEffectiveMass, 1.0f / 0.2f, 1e-5f); // inverse inertia 0.2 about local z

    mVec3 sliding(-2.0f, -1.0f, 0.0f);
    sliding.Normalize();
    EXPECT_TRUE(VecNear(t1.m_direction, sliding));
    mVec3 second;
    second.Cross(kUp, sliding);
    EXPECT_TRUE(VecNear(t2.m_direction, second));
    for (eSolverRow const* pRow : {&t1, &t2}) {
        EXPECT_EQ(pRow->m_pVelocityFunc, &eSolverRow::GetVelocity);
        EXPECT_EQ(pRow->m_fCoefficient, 0.5f);
        EXPECT_EQ(pRow->m_pNormalRows, pNormal);
        EXPECT_EQ(pRow->m_nNormalRowCount, 1);
    }
    EXPECT_EQ(t1.m_pImpulse, &s0);
    EXPECT_EQ(t2.m_pImpulse, &s1);
}

// Without sliding at the point the bodies' drift along the normal picks
// the tangent; with neither, the basis SetDir builds from the normal.
TEST_F(ConstraintSolverTest, FrictionTangentsWithoutSliding)
{
    m_a.m_localToWorld.SetHPR(0.0f, 0.0f, 0.0f);
    mBasis fallback;
    fallback.SetDir(kUp);
    struct Case {
        mVec3 point;
        mVec3 linear;
        mVec3 angular;
        mVec3 t1;
        mVec3 t2;
    };
    // A's centre is at (0, 0, 1); each spin cancels the linear velocity at
    // the contact point.
    Case const cases[] = {
        // At rest.
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, fallback.right, fallback.up},
        // Rolling along x: no drift along the normal.
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, fallback.right, fallback.up},
        // Pivoting about a point at the side: the drift's tangential part.
        {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
    };
    for (Case const& c : cases) {
        m_a.m_linearVelocity = c.linear;
        m_a.m_angularVelocity = c.angular;
        ASSERT_TRUE(VecNear(PointVelocity(nullptr, c.point), mVec3(0.0f, 0.0f, 0.0f)));
        auto pSolver = std::make_unique<eConstraintSolver>();
        pSolver->AddFrictionConstraint(&m_a, nullptr, m_pair, kUp, c.point, c.point, nullptr, nullptr, nullptr, 1.0f,
                                       nullptr, 0);
        ASSERT_EQ(pSolver->GetRowCount(), 3);
        EXPECT_TRUE(VecNear(pSolver->GetRow(1).m_direction, c.t1)) << c.linear;
        EXPECT_TRUE(VecNear(pSolver->GetRow(2).m_direction, c.t2)) << c.linear;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pSolver->GetRow(i).m_pImpulse, &pSolver->GetRow(i).m_fOwnImpulse);
    }
}

// A friction row stays within friction x the normal rows' summed impulse;
// with none there it cannot push either way.
TEST_F(ConstraintSolverTest, FrictionIsBoundedByTheNormalRows)
{
    float normals[2] = {0.0f, 0.0f};
    eSolverRow* pFirst = m_pSolver->AddNonPenetrationConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                                mVec3(0.0f, 0.0f, 0.0f), &normals[0]);
    m_pSolver->AddNonPenetrationConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f),
                                           &normals[1]);
    mVec3 const x(1.0f, 0.0f, 0.0f);
    struct Case {
        float fNormal0, fNormal1, fVelocity, fImpulse;
    };
    // Friction 0.5; the row's effective mass is 2 (inverse mass 0.5, no arm).
    Case const cases[] = {
        {0.0f, 0.0f, 3.0f, 0.0f},  {0.0f, 0.0f, -3.0f, 0.0f}, {1.0f, 1.0f, 3.0f, -1.0f},
        {1.0f, 1.0f, -3.0f, 1.0f}, {1.0f, 3.0f, 0.2f, -0.4f}, {2.0f, 0.0f, -0.25f, 0.5f},
    };
    for (Case const& c : cases) {
        normals[0] = c.fNormal0;
        normals[1] = c.fNormal1;
        m_a.m_linearVelocity.Set(c.fVelocity, 0.0f, 0.0f);
        m_a.m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
        float fFriction = 0.0f;
        eSolverRow* pRow =
            m_pSolver->AddConstraint(x, 0.0f, 2.0f, 0.5f, &fFriction, pFirst, 2, eConstraintSolver::kFriction, &m_a,
                                     nullptr, mVec3(0.5f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f),
                                     mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f));
        pRow->Solve();
        EXPECT_NEAR(fFriction, c.fImpulse, 1e-6f) << c.fNormal0 << "+" << c.fNormal1 << " at " << c.fVelocity;
    }
}

TEST_F(ConstraintSolverTest, RollingRowLimitsSpinAboutTheAxis)
{
    mVec3 const axis(0.0f, 1.0f, 0.0f);
    float fStored = 0.0f;
    float fNormal = 4.0f;
    eSolverRow* pNormal = m_pSolver->AddNonPenetrationConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                                 mVec3(0.0f, 0.0f, 0.0f), &fNormal);
    eSolverRow* pRow = m_pSolver->AddRollingFrictionConstraint(&m_a, nullptr, m_pair, axis, mVec3(0.0f, 0.0f, 0.0f),
                                                               mVec3(0.0f, 0.0f, 0.0f), &fStored, 0.5f, pNormal, 1);
    ASSERT_NE(pRow, nullptr);
    EXPECT_EQ(pRow->m_pVelocityFunc, &eSolverRow::GetAngularVelocity);
    EXPECT_NEAR(pRow->m_fCoefficient, 0.1f * 0.5f, 1e-7f);
    EXPECT_EQ(pRow->m_pImpulse, &fStored);
    // A small spin about the axis is stopped in one update.
    m_a.m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
    mVec3 localAxis(axis.Dot(m_a.m_localToWorld.right), axis.Dot(m_a.m_localToWorld.forward),
                    axis.Dot(m_a.m_localToWorld.up));
    m_a.m_angularVelocity = localAxis;
    m_a.m_angularVelocity.Scale(0.01f);
    EXPECT_TRUE(pRow->Solve());
    mVec3 world;
    world.XformVec(m_a.m_angularVelocity, m_a.m_localToWorld);
    EXPECT_NEAR(world.Dot(axis), 0.0f, 1e-6f);
    // A fast one only down to the limit 0.05 x 4.
    m_a.m_angularVelocity = localAxis;
    m_a.m_angularVelocity.Scale(100.0f);
    pRow->Solve();
    EXPECT_NEAR(fStored, -0.2f, 1e-6f);
}

// A change of at most 0.0001 is stored but neither applied nor counted as a
// change, so the impulse creeps while the velocity stays.
TEST_F(ConstraintSolverTest, SmallChangesAreStoredButNotApplied)
{
    m_a.m_linearVelocity.Set(0.0f, 0.0f, 0.0f);
    m_a.m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
    for (float fTarget : {0.00008f, 0.00012f}) {
        m_controller.m_calls.clear();
        float fStored = 0.0f;
        eSolverRow* pRow = m_pSolver->AddConstraint(
            kUp, fTarget, 1.0f, 0.0f, &fStored, nullptr, 0, eConstraintSolver::kNonPenetration, &m_a, nullptr,
            mVec3(0.0f, 0.0f, 1.0f), mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f),
            mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f));
        bool const bApplied = fTarget > 0.0001f;
        EXPECT_EQ(pRow->Solve(), bApplied);
        EXPECT_EQ(fStored, fTarget);
        EXPECT_EQ(m_controller.m_calls.size(), bApplied ? 1u : 0u);
        if (!bApplied) {
            EXPECT_FALSE(pRow->Solve());
            EXPECT_NEAR(fStored, 2.0f * fTarget, 1e-9f);
            EXPECT_EQ(m_a.m_linearVelocity.z, 0.0f);
        }
        m_a.m_linearVelocity.Set(0.0f, 0.0f, 0.0f);
    }
}

TEST_F(ConstraintSolverTest, ZeroKGivesZeroEffectiveMass)
{
    m_controller.Attach(&m_a, 0, 0.0f, mVec3(0.0f, 0.0f, 0.0f));
    eSolverRow* pRow = m_pSolver->AddNonPenetrationConstraint(&m_a, nullptr, m_pair, kUp, mVec3(1.0f, 0.0f, 0.0f),
                                                              mVec3(1.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(pRow->m_fEffectiveMass, 0.0f);
    m_a.m_linearVelocity.Set(0.0f, 0.0f, -10.0f);
    EXPECT_FALSE(pRow->Solve());
    EXPECT_EQ(pRow->GetImpulse(), 0.0f);
}

// The 1,501st row is refused, whatever adds it; the friction rows that
// still fit are added.
TEST_F(ConstraintSolverTest, TheSolverHoldsAtMost1500Rows)
{
    for (int i = 0; i < 1499; ++i)
        ASSERT_NE(m_pSolver->AddNonPenetrationConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                         mVec3(0.0f, 0.0f, 0.0f), nullptr),
                  nullptr);
    m_pSolver->AddFrictionConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f),
                                     nullptr, nullptr, nullptr, 1.0f, nullptr, 0);
    EXPECT_EQ(m_pSolver->GetRowCount(), 1500);
    EXPECT_EQ(m_pSolver->GetRow(1499).m_pVelocityFunc, &eSolverRow::GetAngularVelocity);
    EXPECT_EQ(m_pSolver->AddNonPenetrationConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                     mVec3(0.0f, 0.0f, 0.0f), nullptr),
              nullptr);
    EXPECT_EQ(m_pSolver->AddErrorCorrectionConstraint(&m_a, nullptr, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                      mVec3(0.0f, 0.0f, 0.0f), 1.0f),
              nullptr);
    EXPECT_EQ(m_pSolver->AddRollingFrictionConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                      mVec3(0.0f, 0.0f, 0.0f), nullptr, 1.0f, nullptr, 0),
              nullptr);
    EXPECT_EQ(m_pSolver->GetRowCount(), 1500);
}

// The warm start hands every stored impulse to the bodies once, B's
// negated, and leaves the unembed rows out.
TEST_F(ConstraintSolverTest, WarmStartSkipsUnembedRows)
{
    float fStored = 2.0f;
    eSolverRow* pRow = m_pSolver->AddNonPenetrationConstraint(&m_a, &m_b, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                              mVec3(0.0f, 0.0f, 0.0f), &fStored);
    eSolverRow* pUnembed = m_pSolver->AddErrorCorrectionConstraint(&m_a, &m_b, kUp, mVec3(0.0f, 0.0f, 0.0f),
                                                                   mVec3(0.0f, 0.0f, 0.0f), 1.0f);
    pUnembed->m_fOwnImpulse = 5.0f;
    m_pSolver->WarmStart();
    ASSERT_EQ(m_controller.m_calls.size(), 2u);
    TestBodyController::Call const& a = m_controller.m_calls[0];
    TestBodyController::Call const& b = m_controller.m_calls[1];
    EXPECT_EQ(a.nBody, 0);
    EXPECT_FALSE(a.bUnembed);
    EXPECT_TRUE(VecNear(a.linear, mVec3(0.0f, 0.0f, 1.0f)));
    mVec3 angularA = pRow->m_angularA;
    angularA.Scale(2.0f);
    EXPECT_TRUE(VecNear(a.angular, angularA));
    EXPECT_EQ(b.nBody, 1);
    EXPECT_TRUE(VecNear(b.linear, mVec3(0.0f, 0.0f, -0.5f)));
    mVec3 angularB = pRow->m_angularB;
    angularB.Scale(-2.0f);
    EXPECT_TRUE(VecNear(b.angular, angularB));
    EXPECT_EQ(fStored, 2.0f);
}

// Passes run until one changes nothing: a satisfied set ends after one, a
// stack of bodies resting on each other needs several, and the limit caps
// them.
TEST_F(ConstraintSolverTest, PassesEndWhenNothingChanges)
{
    m_a.m_linearVelocity.Set(0.0f, 0.0f, 1.0f);
    m_pSolver->AddNonPenetrationConstraint(&m_a, nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f),
                                           nullptr);
    EXPECT_EQ(m_pSolver->Solve(10), 1);

    // Three unit bodies falling onto the ground in a column, rows from the
    // top down so that each pass leaves work for the next.
    TestBodyController column;
    eRigidBodyState bodies[3];
    for (int i = 0; i < 3; ++i) {
        bodies[i].m_localToWorld.position.Set(0.0f, 0.0f, static_cast<float>(i));
        bodies[i].m_linearVelocity.Set(0.0f, 0.0f, -0.5f);
        column.Attach(&bodies[i], i, 1.0f, mVec3(1.0f, 1.0f, 1.0f));
    }
    for (int nLimit : {2, 50}) {
        for (eRigidBodyState& body : bodies)
            body.m_linearVelocity.Set(0.0f, 0.0f, -0.5f);
        // Body 2 stands on body 1 at z 1.5 and so on; the ground is last.
        float impulses[3] = {0.0f, 0.0f, 0.0f};
        auto pSolver = std::make_unique<eConstraintSolver>();
        pSolver->AddNonPenetrationConstraint(&bodies[2], &bodies[1], m_pair, kUp, mVec3(0.0f, 0.0f, 1.5f),
                                             mVec3(0.0f, 0.0f, 1.5f), &impulses[0]);
        pSolver->AddNonPenetrationConstraint(&bodies[1], &bodies[0], m_pair, kUp, mVec3(0.0f, 0.0f, 0.5f),
                                             mVec3(0.0f, 0.0f, 0.5f), &impulses[1]);
        pSolver->AddNonPenetrationConstraint(&bodies[0], nullptr, m_pair, kUp, mVec3(0.0f, 0.0f, -0.5f),
                                             mVec3(0.0f, 0.0f, -0.5f), &impulses[2]);
        int const nPasses = pSolver->Solve(nLimit);
        if (nLimit == 2) {
            EXPECT_EQ(nPasses, 2);
        } else {
            EXPECT_GT(nPasses, 2);
            EXPECT_LT(nPasses, nLimit);
            // Converged: nothing falls any more.
            for (eRigidBodyState const& body : bodies)
                EXPECT_NEAR(body.m_linearVelocity.z, 0.0f, 0.001f);
            // The ground carries the whole column's momentum.
            EXPECT_NEAR(impulses[2], 1.5f, 0.001f);
        }
    }
}

} // namespace
