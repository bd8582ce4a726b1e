#pragma once
// The sequential-impulse solver of one physics step. Contact generation
// fills it with rows (non-penetration, position correction, tangential
// friction, spin and rolling friction); the step warm-starts every row with
// its stored impulse and then runs passes of eSolverRow::Solve until no row
// changes or the iteration limit is reached.
//
// A row never writes a body: it reads the bodies' velocities and frames
// from their states and hands impulses to the bodies' controllers, which
// turn them into velocity changes. Accumulated impulses live in storage the
// caller passes in (collision constraints, a pair's friction accumulators),
// so they survive the step and warm-start the next one; a row given no
// storage keeps its own, which starts at 0.
//
// Local coordinates relate to world ones through the body's basis rows:
// local = (v . row 0, v . row 1, v . row 2), world = x row 0 + y row 1 +
// z row 2.
#include "math/mVec3.h"

#include <cstdint>

class eRigidBodyState;
struct eSurfacePropertyPair;

class eSolverRow {
public:
    // The relative velocity of the row's bodies, given their arms.
    using VelocityFunc = mVec3 (*)(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const& armA,
                                   mVec3 const& armB);
    // Hands an impulse change to the row's bodies' controllers.
    using ApplyFunc = void (*)(eRigidBodyState* pA, eRigidBodyState* pB, eSolverRow const& row, float fImpulse);

    // One Gauss-Seidel update: pushes the accumulated impulse toward the
    // target velocity, clamps it (push only, or within the friction limit
    // the normal rows give) and applies the change when it exceeds 0.0001.
    // True when the row changed.
    bool Solve();

    // World velocity of A's point minus B's: v + R(w x arm) of each body.
    static mVec3 GetVelocity(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const& armA,
                             mVec3 const& armB);
    // World angular velocity of A minus B's.
    static mVec3 GetAngularVelocity(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const& armA,
                                    mVec3 const& armB);
    // Unembed velocity of A minus B's; a body that is not simulated counts
    // as 0.
    static mVec3 GetEmbedVelocity(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const& armA,
                                  mVec3 const& armB);
    // A gets linear A and angular A times the change, B the negated B
    // vectors times it, through their controllers' ApplyImpulse.
    static void ApplyImpulse(eRigidBodyState* pA, eRigidBodyState* pB, eSolverRow const& row, float fImpulse);
    // The same through ApplyUnembedImpulse, linear vectors only and only to
    // simulated bodies.
    static void ApplyUnembedImpulse(eRigidBodyState* pA, eRigidBodyState* pB, eSolverRow const& row, float fImpulse);

    float GetImpulse() const { return *m_pImpulse; }

    // Velocity changes per unit impulse: linear in world, angular in each
    // body's local coordinates; B's are applied with the opposite sign.
    mVec3 m_linearA;
    mVec3 m_linearB;
    mVec3 m_angularA;
    mVec3 m_angularB;
    // The contact point relative to each body's position, in its local
    // coordinates.
    mVec3 m_armA;
    mVec3 m_armB;
    // World direction onto which the relative velocity is projected.
    mVec3 m_direction;
    // Desired projected relative velocity.
    float m_fTarget = 0.0f;
    // Impulse per unit of velocity error: 1 / K, or 0 when K is 0.
    float m_fEffectiveMass = 0.0f;
    // Friction coefficient of a row limited by normal rows.
    float m_fCoefficient = 0.0f;
    // The accumulated impulse of a row given no storage.
    float m_fOwnImpulse = 0.0f;
    // The caller's storage or m_fOwnImpulse.
    float* m_pImpulse = nullptr;
    // The first of m_nNormalRowCount consecutive non-penetration rows whose
    // impulses bound this row's; null for a push-only row.
    eSolverRow* m_pNormalRows = nullptr;
    uint16_t m_nNormalRowCount = 0;
    // Never null.
    eRigidBodyState* m_pBodyA = nullptr;
    // Null against static geometry.
    eRigidBodyState* m_pBodyB = nullptr;
    VelocityFunc m_pVelocityFunc = nullptr;
    ApplyFunc m_pApplyFunc = nullptr;
};

// What GetBodyVectors gives for a direction and a contact point on each
// body; B's entries are zero without a body B.
struct eSolverBodyVectors {
    mVec3 armA;
    mVec3 armB;
    // The direction in each body's local coordinates.
    mVec3 dirA;
    mVec3 dirB;
    // Diagonal inverse inertia, local.
    mVec3 invInertiaA;
    mVec3 invInertiaB;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
};

class eConstraintSolver {
public:
    static constexpr int s_nMaxRows = 1500;

    // The row kinds: which velocity and apply operations a row gets.
    enum eKind : int {
        kNonPenetration = 0,  // GetVelocity, ApplyImpulse
        kErrorCorrection = 1, // GetEmbedVelocity, ApplyUnembedImpulse
        kFriction = 2,        // GetVelocity, ApplyImpulse
        kAngular = 3,         // GetAngularVelocity, ApplyImpulse: spin and rolling friction
    };

    // An empty solver for a step of a world with the given substep count
    // (at least 1) and gravity magnitude; the defaults are the world's.
    explicit eConstraintSolver(int nSubstepCount = 2, float fGravity = 9.8f);

    // Appends a row; null when 1,500 rows are held. A null storage makes
    // the row use its own impulse, which starts at 0.
    eSolverRow* AddConstraint(mVec3 const& direction, float fTarget, float fEffectiveMass, float fCoefficient,
                              float* pImpulse, eSolverRow* pNormalRows, int nNormalRowCount, int nKind,
                              eRigidBodyState* pA, eRigidBodyState* pB, mVec3 const& linearA, mVec3 const& linearB,
                              mVec3 const& angularA, mVec3 const& angularB, mVec3 const& armA, mVec3 const& armB);
    // Arms, local directions, inverse masses and inertias (from the
    // controllers) of the two bodies for a world direction and the contact
    // point on each.
    static void GetBodyVectors(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const& direction,
                               mVec3 const& pointA, mVec3 const& pointB, eSolverBodyVectors* pVectors);

    // A push-only row along the normal (the direction A is pushed in): its
    // target is 0 for an approach slower than 4 x gravity / (30 x
    // substeps), else the approach speed times the restitution (a bounce).
    eSolverRow* AddNonPenetrationConstraint(eRigidBodyState* pA, eRigidBodyState* pB, eSurfacePropertyPair const& pair,
                                            mVec3 const& normal, mVec3 const& pointA, mVec3 const& pointB,
                                            float* pImpulse);
    // A push-only row on the unembed velocities that removes the depth
    // beyond 0.001 in one step; its own impulse, so never warm-started.
    eSolverRow* AddErrorCorrectionConstraint(eRigidBodyState* pA, eRigidBodyState* pB, mVec3 const& normal,
                                             mVec3 const& pointA, mVec3 const& pointB, float fDepth);
    // Three rows bounded by the normal rows' impulses: spin about the
    // normal (storage pSpin, coefficient friction x radius), then the two
    // tangents (pTangent1, pTangent2), the first opposing the sliding.
    // Null storages make each row keep its own impulse.
    void AddFrictionConstraint(eRigidBodyState* pA, eRigidBodyState* pB, eSurfacePropertyPair const& pair,
                               mVec3 const& normal, mVec3 const& pointA, mVec3 const& pointB, float* pTangent1,
                               float* pTangent2, float* pSpin, float fRadius, eSolverRow* pNormalRows,
                               int nNormalRowCount);
    // One angular row about the axis, coefficient rolling friction x
    // radius, bounded by the normal rows' impulses.
    eSolverRow* AddRollingFrictionConstraint(eRigidBodyState* pA, eRigidBodyState* pB, eSurfacePropertyPair const& pair,
                                             mVec3 const& axis, mVec3 const& pointA, mVec3 const& pointB,
                                             float* pImpulse, float fRadius, eSolverRow* pNormalRows,
                                             int nNormalRowCount);

    // Applies every row's accumulated impulse once, in row order, except
    // the unembed rows' (their velocity is rebuilt each step).
    void WarmStart();
    // Up to nIterationLimit passes of Solve over the rows in order; a pass
    // in which no row changed ends it. The number of passes run.
    int Solve(int nIterationLimit);

    int GetRowCount() const { return m_nRows; }
    eSolverRow& GetRow(int i) { return m_rows[i]; }
    eSolverRow const& GetRow(int i) const { return m_rows[i]; }
    int GetSubstepCount() const { return m_nSubstepCount; }
    float GetGravity() const { return m_fGravity; }

private:
    int32_t m_nRows = 0;
    eSolverRow m_rows[s_nMaxRows];
    // Read from the world when the step made the solver.
    int32_t m_nSubstepCount;
    float m_fGravity;
};
