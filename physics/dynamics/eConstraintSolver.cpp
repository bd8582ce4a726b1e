/*
 * Turns contacts into rows, each driving one relative velocity of two bodies along a world
 * direction toward a target, and relaxes the rows one after another. The contact functions get
 * arms, local directions and inverse masses from GetBodyVectors, derive the velocity-change
 * vectors and K from them, and store the result through AddConstraint. Rows influence each other
 * through the bodies' velocities and through accumulated impulses: friction rows read the impulses
 * of the normal rows they point at, so those rows must be added first. A step adds its rows, calls
 * WarmStart once and then Solve; bounce targets and slide directions are measured while adding,
 * before impulses alter the velocities.
 */
#include "physics/dynamics/eConstraintSolver.h"

#include "core/cAssert.h"
#include "math/mBasis.h"
#include "math/mOCS.h"
#include "physics/dynamics/ePhysicsController.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "world/eSurfaceProperty.h"

#include <algorithm>
#include <cmath>

namespace {

// A change of the accumulated impulse at or below this is stored but not
// applied, and does not keep the passes going.
constexpr float kImpulseTolerance = 0.0001f;
// Penetration left alone by the position correction.
constexpr float kAllowedPenetration = 0.001f;
// The tangent tests' zero.
constexpr float kTangentEpsilon = 0.00001f;

// Stands in for the vectors of a missing body, so that its terms drop out of sums and differences.
mVec3 const kZero(0.0f, 0.0f, 0.0f);

// Projects onto the frame's axes in the order right, forward, up. Only the rotation is undone, so
// a point must have the frame's position subtracted first.
mVec3 ToLocal(mVec3 const& v, mOCS const& frame)
{
    return mVec3(v.Dot(frame.right), v.Dot(frame.forward), v.Dot(frame.up));
}

// The inverse rotation of ToLocal for an orthonormal frame; the position is not added.
mVec3 ToWorld(mVec3 const& v, mOCS const& frame) { return math_detail::RowTimes(v, frame); }

mVec3 Cross(mVec3 const& a, mVec3 const& b)
{
    mVec3 c;
    c.Cross(a, b);
    return c;
}

// Component by component, which is how a diagonal inverse inertia multiplies a local vector.
mVec3 Times(mVec3 const& a, mVec3 const& b) { return mVec3(a.x * b.x, a.y * b.y, a.z * b.z); }

mVec3 Scaled(mVec3 const& v, float s) { return mVec3(v.x * s, v.y * s, v.z * s); }

mVec3 Minus(mVec3 const& a, mVec3 const& b)
{
    mVec3 d;
    d.Sub(a, b);
    return d;
}

// K is 0 when neither body can respond along the row. An effective mass of 0 then makes the
// velocity error contribute no impulse, where a division would give infinity.
float Inverse(float fK) { return fK == 0.0f ? 0.0f : 1.0f / fK; }

// A null body counts as not simulated, so callers can pass a missing body B directly.
bool IsSimulated(eRigidBodyState const* pBody) { return pBody && pBody->HasFlags(eRigidBodyState::FLAG_SIMULATED); }

// World velocity of the body's point at a local arm.
inline mVec3 PointVelocity(eRigidBodyState const& body, mVec3 const& arm)
{
    // Angular velocity and arm are both local, so the cross product is taken there and only the
    // result is rotated. The linear velocity is already in world coordinates.
    mVec3 v = ToWorld(Cross(body.m_angularVelocity, arm), body.m_localToWorld);
    v.AddScaled(body.m_linearVelocity, 1.0f);
    return v;
}

// The local direction in a body's frame; zero without a body.
mVec3 LocalDirection(eRigidBodyState const* pBody, mVec3 const& direction)
{
    return pBody ? ToLocal(direction, pBody->m_localToWorld) : kZero;
}

// The vectors of a row along a world direction (through the bodies' arms)
// and its K, the inverse of its effective mass.
struct LinearRow {
    mVec3 linearA, linearB, angularA, angularB;
    float fK;
};

// K is the change of relative velocity along the direction per unit impulse. With inverse masses 1
// and 0.5 and arms parallel to the direction, the angular terms vanish, K is 1.5 and the effective
// mass 1 / 1.5 = 0.667.
LinearRow MakeLinearRow(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const& direction,
                        eSolverBodyVectors const& v)
{
    // The direction is converted here instead of taking v.dirA and v.dirB, because v may have been
    // built for another direction: the friction tangents reuse vectors made for the normal.
    mVec3 const rdA = Cross(v.armA, LocalDirection(pA, direction));
    mVec3 const rdB = Cross(v.armB, LocalDirection(pB, direction));
    LinearRow row;
    row.linearA = Scaled(direction, v.invMassA);
    row.linearB = Scaled(direction, v.invMassB);
    row.angularA = Times(v.invInertiaA, rdA);
    row.angularB = Times(v.invInertiaB, rdB);
    row.fK = v.invMassA + v.invMassB + rdA.Dot(row.angularA) + rdB.Dot(row.angularB);
    return row;
}

// The vectors of a row about the world axis whose local forms v holds (no
// linear part) and its K.
LinearRow MakeAngularRow(eSolverBodyVectors const& v)
{
    // The zero linear parts let an angular impulse change spin without moving either body. For the
    // local axis (0, 0, 1), inverse inertia (2, 2, 4) and no body B, K is 4 and the effective mass
    // 0.25.
    LinearRow row;
    row.linearA = kZero;
    row.linearB = kZero;
    row.angularA = Times(v.invInertiaA, v.dirA);
    row.angularB = Times(v.invInertiaB, v.dirB);
    row.fK = std::fabs(v.dirA.Dot(row.angularA)) + std::fabs(v.dirB.Dot(row.angularB));
    return row;
}

// The row operations' bodies, inlined into Solve where the row names one of
// them and called through the row's pointers otherwise.
inline mVec3 RelativePointVelocity(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const& armA,
                                   mVec3 const& armB)
{
    // Without a body B the other point counts as at rest, so A's own point velocity is the
    // relative one.
    mVec3 v = PointVelocity(*pA, armA);
    if (pB)
        v = Minus(v, PointVelocity(*pB, armB));
    return v;
}

inline mVec3 RelativeAngularVelocity(eRigidBodyState const* pA, eRigidBodyState const* pB)
{
    // Each angular velocity is stored in its own body's frame; both must be in world coordinates
    // before they can be subtracted.
    mVec3 w = ToWorld(pA->m_angularVelocity, pA->m_localToWorld);
    if (pB)
        w = Minus(w, ToWorld(pB->m_angularVelocity, pB->m_localToWorld));
    return w;
}

inline mVec3 RelativeEmbedVelocity(eRigidBodyState const* pA, eRigidBodyState const* pB)
{
    mVec3 const uA = IsSimulated(pA) ? pA->m_unembedVelocity : kZero;
    mVec3 const uB = IsSimulated(pB) ? pB->m_unembedVelocity : kZero;
    return Minus(uA, uB);
}

inline void HandImpulse(eRigidBodyState* pA, eRigidBodyState* pB, eSolverRow const& row, float fImpulse)
{
    // B gets the same impulse with the opposite sign, which is why its vectors are stored
    // unsigned. The linear change is passed in world and the angular change in local coordinates.
    pA->m_pController->ApplyImpulse(pA->m_nIndex, Scaled(row.m_linearA, fImpulse), Scaled(row.m_angularA, fImpulse));
    if (pB)
        pB->m_pController->ApplyImpulse(pB->m_nIndex, Scaled(row.m_linearB, -fImpulse),
                                        Scaled(row.m_angularB, -fImpulse));
}

inline void HandUnembedImpulse(eRigidBodyState* pA, eRigidBodyState* pB, eSolverRow const& row, float fImpulse)
{
    // Each body is tested separately, so a simulated body is still corrected when the other one is
    // missing or not simulated. The row's angular vectors are not used here.
    if (IsSimulated(pA))
        pA->m_pController->ApplyUnembedImpulse(pA->m_nIndex, Scaled(row.m_linearA, fImpulse));
    if (IsSimulated(pB))
        pB->m_pController->ApplyUnembedImpulse(pB->m_nIndex, Scaled(row.m_linearB, -fImpulse));
}

// One Gauss-Seidel update of the row (eSolverRow::Solve), inlined into the
// passes.
inline bool SolveRow(eSolverRow& row)
{
    mVec3 v;
    // Comparing the pointers picks the inlined bodies for the three known operations; a row
    // holding any other function still works through the final call.
    if (row.m_pVelocityFunc == &eSolverRow::GetVelocity)
        v = RelativePointVelocity(row.m_pBodyA, row.m_pBodyB, row.m_armA, row.m_armB);
    else if (row.m_pVelocityFunc == &eSolverRow::GetAngularVelocity)
        v = RelativeAngularVelocity(row.m_pBodyA, row.m_pBodyB);
    else if (row.m_pVelocityFunc == &eSolverRow::GetEmbedVelocity)
        v = RelativeEmbedVelocity(row.m_pBodyA, row.m_pBodyB);
    else
        v = row.m_pVelocityFunc(row.m_pBodyA, row.m_pBodyB, row.m_armA, row.m_armB);
    // With an effective mass of 2, a target of 0 and a projected velocity of -3, this gives an
    // impulse of 6. At K = 0.5 that changes the velocity by 3, which reaches the target.
    float const fError = row.m_fEffectiveMass * (row.m_fTarget - v.Dot(row.m_direction));
    float const fOld = *row.m_pImpulse;
    float fNew = fOld + fError;
    if (!row.m_pNormalRows) {
        // The clamp is on the total, not on this update's change, so a later pass can take back
        // what an earlier one pushed. An old total of 5 and an error of -7 give a total of 0 and a
        // change of -5.
        fNew = std::max(fNew, 0.0f);
    } else {
        // The limit is recomputed from the normal impulses as they stand now, so friction follows
        // them from pass to pass. With a coefficient of 0.5 and normal impulses 4 and 2 the limit
        // is 3, and a total of 3.4 is cut to 3.
        float fSum = 0.0f;
        for (int i = 0; i < row.m_nNormalRowCount; ++i)
            fSum += *row.m_pNormalRows[i].m_pImpulse;
        float const fLimit = row.m_fCoefficient * fSum;
        if (fNew <= -fLimit)
            fNew = -fLimit;
        else if (fNew >= fLimit)
            fNew = fLimit;
    }
    *row.m_pImpulse = fNew;
    // Measured after clamping, so the bodies receive exactly the difference between the stored
    // totals.
    float const fChange = fNew - fOld;
    // The comparison is negated, so a NaN change also returns here and is not handed to the bodies
    // in this update.
    if (!(std::fabs(fChange) > kImpulseTolerance))
        return false;
    if (row.m_pApplyFunc == &eSolverRow::ApplyImpulse)
        HandImpulse(row.m_pBodyA, row.m_pBodyB, row, fChange);
    else if (row.m_pApplyFunc == &eSolverRow::ApplyUnembedImpulse)
        HandUnembedImpulse(row.m_pBodyA, row.m_pBodyB, row, fChange);
    else
        row.m_pApplyFunc(row.m_pBodyA, row.m_pBodyB, row, fChange);
    return true;
}

} // namespace

bool eSolverRow::Solve() { return SolveRow(*this); }

// This and the following static functions are what AddConstraint stores in a row. SolveRow
// recognises them by address, so a replacement with the same behaviour would still work but take
// the indirect call.
mVec3 eSolverRow::GetVelocity(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const& armA,
                              mVec3 const& armB)
{
    return RelativePointVelocity(pA, pB, armA, armB);
}

mVec3 eSolverRow::GetAngularVelocity(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const&, mVec3 const&)
{
    return RelativeAngularVelocity(pA, pB);
}

mVec3 eSolverRow::GetEmbedVelocity(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const&, mVec3 const&)
{
    return RelativeEmbedVelocity(pA, pB);
}

void eSolverRow::ApplyImpulse(eRigidBodyState* pA, eRigidBodyState* pB, eSolverRow const& row, float fImpulse)
{
    HandImpulse(pA, pB, row, fImpulse);
}

void eSolverRow::ApplyUnembedImpulse(eRigidBodyState* pA, eRigidBodyState* pB, eSolverRow const& row, float fImpulse)
{
    HandUnembedImpulse(pA, pB, row, fImpulse);
}

eConstraintSolver::eConstraintSolver(int nSubstepCount, float fGravity)
    : m_nSubstepCount(nSubstepCount), m_fGravity(fGravity)
{
    // The count is a divisor in the bounce threshold of AddNonPenetrationConstraint, so 0 must not
    // get through.
    cAssert(nSubstepCount >= 1);
}

eSolverRow* eConstraintSolver::AddConstraint(mVec3 const& direction, float fTarget, float fEffectiveMass,
                                             float fCoefficient, float* pImpulse, eSolverRow* pNormalRows,
                                             int nNormalRowCount, int nKind, eRigidBodyState* pA, eRigidBodyState* pB,
                                             mVec3 const& linearA, mVec3 const& linearB, mVec3 const& angularA,
                                             mVec3 const& angularB, mVec3 const& armA, mVec3 const& armB)
{
    cAssert(pA);
    cAssert(nKind >= kNonPenetration && nKind <= kAngular);
    // Tested before anything is written, so a full solver stays unchanged. Callers that use the
    // returned row must expect null.
    if (m_nRows >= s_nMaxRows)
        return nullptr;
    eSolverRow& row = m_rows[m_nRows++];
    row.m_linearA = linearA;
    row.m_linearB = linearB;
    row.m_angularA = angularA;
    row.m_angularB = angularB;
    row.m_armA = armA;
    row.m_armB = armB;
    row.m_direction = direction;
    row.m_fTarget = fTarget;
    row.m_fEffectiveMass = fEffectiveMass;
    row.m_fCoefficient = fCoefficient;
    row.m_fOwnImpulse = 0.0f;
    // Caller storage is not cleared: its value from the last step is what WarmStart applies.
    // Without storage the pointer leads into the row itself, so a row must stay at its address and
    // not be copied elsewhere for solving.
    row.m_pImpulse = pImpulse ? pImpulse : &row.m_fOwnImpulse;
    row.m_pNormalRows = pNormalRows;
    // The narrowing loses nothing for counts up to s_nMaxRows, as 1,500 fits in 16 bits.
    row.m_nNormalRowCount = static_cast<uint16_t>(nNormalRowCount);
    row.m_pBodyA = pA;
    row.m_pBodyB = pB;
    switch (nKind) {
    case kErrorCorrection:
        row.m_pVelocityFunc = eSolverRow::GetEmbedVelocity;
        row.m_pApplyFunc = eSolverRow::ApplyUnembedImpulse;
        break;
    case kAngular:
        row.m_pVelocityFunc = eSolverRow::GetAngularVelocity;
        row.m_pApplyFunc = eSolverRow::ApplyImpulse;
        break;
    // Non-penetration and friction rows share these operations; they differ in whether they have
    // normal rows, which selects the clamp in SolveRow.
    default:
        row.m_pVelocityFunc = eSolverRow::GetVelocity;
        row.m_pApplyFunc = eSolverRow::ApplyImpulse;
        break;
    }
    return &row;
}

void eConstraintSolver::GetBodyVectors(eRigidBodyState const* pA, eRigidBodyState const* pB, mVec3 const& direction,
                                       mVec3 const& pointA, mVec3 const& pointB, eSolverBodyVectors* pVectors)
{
    cAssert(pA && pA->m_pController);
    cAssert(!pB || pB->m_pController);
    eSolverBodyVectors& v = *pVectors;
    // The position is subtracted first because ToLocal only rotates. The arm stays valid as the
    // body's velocities change during the passes.
    v.armA = ToLocal(Minus(pointA, pA->m_localToWorld.position), pA->m_localToWorld);
    v.dirA = ToLocal(direction, pA->m_localToWorld);
    pA->m_pController->GetInvMass(pA->m_nIndex, &v.invMassA, &v.invInertiaA);
    if (pB) {
        v.armB = ToLocal(Minus(pointB, pB->m_localToWorld.position), pB->m_localToWorld);
        v.dirB = ToLocal(direction, pB->m_localToWorld);
        pB->m_pController->GetInvMass(pB->m_nIndex, &v.invMassB, &v.invInertiaB);
    } else {
        // Zero inverse mass and inertia make a missing body immovable: it adds nothing to K.
        v.armB = kZero;
        v.dirB = kZero;
        v.invInertiaB = kZero;
        v.invMassB = 0.0f;
    }
}

eSolverRow* eConstraintSolver::AddNonPenetrationConstraint(eRigidBodyState* pA, eRigidBodyState* pB,
                                                           eSurfacePropertyPair const& pair, mVec3 const& normal,
                                                           mVec3 const& pointA, mVec3 const& pointB, float* pImpulse)
{
    eSolverBodyVectors v;
    GetBodyVectors(pA, pB, normal, pointA, pointB, &v);
    LinearRow const row = MakeLinearRow(pA, pB, normal, v);
    // Negative while the points approach, since the velocity is A's minus B's and the normal
    // pushes A away. It must be read before WarmStart changes the velocities, or the bounce would
    // be computed from an altered speed.
    float const fApproach = normal.Dot(eSolverRow::GetVelocity(pA, pB, v.armA, v.armB));
    // Four times the speed gravity adds in one step at 30 frames a second:
    // slower approaches rest instead of bouncing.
    float const fThreshold = -4.0f * m_fGravity / (30.0f * static_cast<float>(m_nSubstepCount));
    // With 2 substeps and gravity 9.8 the threshold is -39.2 / 60, about -0.653. An approach of
    // -0.5 gets target 0; one of -2 with restitution 0.5 gets target 1. Separating points have a
    // positive value and also get 0.
    float const fTarget = fApproach > fThreshold ? 0.0f : -fApproach * pair.m_fRestitution;
    return AddConstraint(normal, fTarget, Inverse(row.fK), 0.0f, pImpulse, nullptr, 0, kNonPenetration, pA, pB,
                         row.linearA, row.linearB, row.angularA, row.angularB, v.armA, v.armB);
}

eSolverRow* eConstraintSolver::AddErrorCorrectionConstraint(eRigidBodyState* pA, eRigidBodyState* pB,
                                                            mVec3 const& normal, mVec3 const& pointA,
                                                            mVec3 const& pointB, float fDepth)
{
    eSolverBodyVectors v;
    GetBodyVectors(pA, pB, normal, pointA, pointB, &v);
    LinearRow const row = MakeLinearRow(pA, pB, normal, v);
    // The speed that removes the penetration beyond the allowance in one
    // step of 1 / (30 x substeps) seconds.
    float const fTarget = 30.0f * static_cast<float>(m_nSubstepCount) * std::max(0.0f, fDepth - kAllowedPenetration);
    // The unembed velocity of two simulated bodies is shared between them.
    float const fEffectiveMass = 1.0f / (1.0f + (IsSimulated(pB) ? 1.0f : 0.0f));
    // With 2 substeps a depth of 0.011 gives a target of 60 x 0.01 = 0.6. At a depth of 0.001 or
    // less the row is still added, with target 0.
    return AddConstraint(normal, fTarget, fEffectiveMass, 0.0f, nullptr, nullptr, 0, kErrorCorrection, pA, pB,
                         row.linearA, row.linearB, row.angularA, row.angularB, v.armA, v.armB);
}

void eConstraintSolver::AddFrictionConstraint(eRigidBodyState* pA, eRigidBodyState* pB,
                                              eSurfacePropertyPair const& pair, mVec3 const& normal,
                                              mVec3 const& pointA, mVec3 const& pointB, float* pTangent1,
                                              float* pTangent2, float* pSpin, float fRadius, eSolverRow* pNormalRows,
                                              int nNormalRowCount)
{
    eSolverBodyVectors v;
    GetBodyVectors(pA, pB, normal, pointA, pointB, &v);
    // The sliding velocity chooses the first tangent, so most of the friction falls on one row;
    // like the approach speed, it is the value before WarmStart.
    mVec3 const slide = eSolverRow::GetVelocity(pA, pB, v.armA, v.armB);

    bool bFallback = false;
    mVec3 t;
    if (std::fabs(slide.x) <= kTangentEpsilon && std::fabs(slide.y) <= kTangentEpsilon &&
        std::fabs(slide.z) <= kTangentEpsilon) {
        // No motion at the point: the bodies' drift gives the direction.
        mVec3 w = pA->m_linearVelocity;
        if (pB)
            w = Minus(w, pB->m_linearVelocity);
        float const fNormal = w.Dot(normal);
        if (std::fabs(fNormal) <= kTangentEpsilon)
            bFallback = true;
        else
            t.AddScaled(w, normal, -fNormal);
    } else {
        // Only the part in the contact plane is kept: a slide of (3, 0, -1) on the normal (0, 0,
        // 1) leaves (3, 0, 0).
        t.AddScaled(slide, normal, -slide.Dot(normal));
    }
    mVec3 t1;
    mVec3 t2;
    if (!bFallback) {
        float const fLength = std::sqrt(t.Dot(t));
        // Pointing against the sliding makes a positive impulse on this row a braking one.
        // Continuing the example, t1 is (-1, 0, 0) and t2 is (0, -1, 0).
        t1 = Scaled(t, -1.0f);
        t1.Normalize();
        t2 = Cross(normal, t1);
        t2.Normalize();
        // The length is taken before normalizing, as a tiny vector has no usable direction. The
        // second test requires t1 x t2 to reproduce the normal; a normal that is not of unit
        // length fails it too.
        if (fLength <= kTangentEpsilon || std::fabs(Cross(t1, t2).Dot(normal) - 1.0f) > kTangentEpsilon)
            bFallback = true;
    }
    if (bFallback) {
        // With no usable slide direction, the tangents come from the normal alone.
        mBasis basis;
        basis.SetDir(normal);
        t1 = basis.right;
        t2 = basis.up;
    }

    LinearRow const spin = MakeAngularRow(v);
    // The radius turns the friction bound into one on angular impulse: friction 0.6, radius 0.5
    // and a normal impulse of 10 allow 3 either way. The normal rows must not be null, or SolveRow
    // would treat this as a push-only row.
    AddConstraint(normal, 0.0f, Inverse(spin.fK), pair.m_fFriction * fRadius, pSpin, pNormalRows, nNormalRowCount,
                  kAngular, pA, pB, spin.linearA, spin.linearB, spin.angularA, spin.angularB, v.armA, v.armB);
    mVec3 const tangents[2] = {t1, t2};
    float* const storages[2] = {pTangent1, pTangent2};
    for (int i = 0; i < 2; ++i) {
        // Each tangent needs its own K, because the arms give a different leverage along each
        // direction.
        LinearRow const row = MakeLinearRow(pA, pB, tangents[i], v);
        AddConstraint(tangents[i], 0.0f, Inverse(row.fK), pair.m_fFriction, storages[i], pNormalRows, nNormalRowCount,
                      kFriction, pA, pB, row.linearA, row.linearB, row.angularA, row.angularB, v.armA, v.armB);
    }
}

eSolverRow* eConstraintSolver::AddRollingFrictionConstraint(eRigidBodyState* pA, eRigidBodyState* pB,
                                                            eSurfacePropertyPair const& pair, mVec3 const& axis,
                                                            mVec3 const& pointA, mVec3 const& pointB, float* pImpulse,
                                                            float fRadius, eSolverRow* pNormalRows, int nNormalRowCount)
{
    eSolverBodyVectors v;
    // The axis takes the normal's place as the direction, so the local directions MakeAngularRow
    // reads are those of the rolling axis.
    GetBodyVectors(pA, pB, axis, pointA, pointB, &v);
    LinearRow const row = MakeAngularRow(v);
    return AddConstraint(axis, 0.0f, Inverse(row.fK), pair.m_fRollingFriction * fRadius, pImpulse, pNormalRows,
                         nNormalRowCount, kAngular, pA, pB, row.linearA, row.linearB, row.angularA, row.angularB,
                         v.armA, v.armB);
}

void eConstraintSolver::WarmStart()
{
    for (int i = 0; i < m_nRows; ++i) {
        eSolverRow const& row = m_rows[i];
        if (row.m_pApplyFunc == eSolverRow::ApplyUnembedImpulse)
            continue;
        // This hands over the whole stored impulse, not a change, so a second call in the same
        // step would apply it twice. Friction totals are not clamped here; the first pass of Solve
        // brings them within the current limits.
        eSolverRow::ApplyImpulse(row.m_pBodyA, row.m_pBodyB, row, *row.m_pImpulse);
    }
}

int eConstraintSolver::Solve(int nIterationLimit)
{
    int nPasses = 0;
    while (nPasses < nIterationLimit) {
        ++nPasses;
        bool bChanged = false;
        // SolveRow stands to the left of the || so that it runs for each row. With the operands
        // swapped, the first change would short-circuit the rest of the pass.
        for (int i = 0; i < m_nRows; ++i)
            bChanged = SolveRow(m_rows[i]) || bChanged;
        if (!bChanged)
            break;
    }
    // The final pass without changes is counted: if the third pass changes nothing, the result is
    // 3. An empty solver reports 1 and a limit of 0 gives 0.
    return nPasses;
}
