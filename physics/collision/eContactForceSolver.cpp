/*
 * Finds the smallest set of pushes along the contact normals that stops a velocity from running
 * into any contact, by a pivoting method. ComputeForces picks a contact being approached and
 * DriveToZero raises its force in steps: FDirection gives the direction, MaxStep the length, and
 * each step ends where a contact changes between clamped (it may push) and notClamped (it
 * doesn't). The arrays force, accel, clamped and notClamped carry the state between these calls.
 * Any dead end sets failed, and the velocity then becomes zero.
 */
#include "physics/collision/eContactForceSolver.h"

#include "physics/collision/eContactCollector.h"

#include <cmath>

namespace {

constexpr float kLargest = 3.4028235e38f;
constexpr float kDriveTolerance = 1e-5f;
constexpr float kPivotTolerance = 1e-5f;
constexpr int kMaxPasses = 16;
constexpr int kMaxSteps = 22;

} // namespace

void eContactForceSolver::ComputeForces(mVec3* pVelocity, eContact const* pContacts, int n)
{
    failed = false;
    if (n <= 0)
        return;
    if (n > kMaxContacts)
        n = kMaxContacts;
    mVec3& v = *pVelocity;
    if (n == 1) {
        // Removes the normal part of the velocity: for the normal (0, 0, 1), (1, 0, -2) becomes
        // (1, 0, 0).
        v.AddScaled(pContacts[0].normal, -pContacts[0].normal.Dot(v));
        return;
    }

    for (int i = 0; i < n; ++i) {
        force[i] = 0.0f;
        clamped[i] = false;
        notClamped[i] = false;
        // accel holds the velocity along each normal, negative when approaching. matrix[i][j] is
        // how much a unit push at contact j adds to it at contact i.
        accel[i] = pContacts[i].normal.Dot(v);
        for (int j = 0; j < n; ++j)
            matrix[i][j] = pContacts[i].normal.Dot(pContacts[j].normal);
    }

    // Passes repeat because driving one contact can turn another, not yet in either set, negative.
    // With normals (0, 0, 1) and (1, 0, 0) and velocity (-1, 2, -3), accel starts as -3 and -1,
    // the forces become 3 and 1, and the result is (0, 2, 0).
    for (int pass = 0; pass < kMaxPasses && !failed; ++pass) {
        bool bDrove = false;
        for (int j = 0; j < n && !failed; ++j) {
            if (accel[j] < -kDriveTolerance) {
                bDrove = true;
                DriveToZero(j, n);
            }
        }
        if (!bDrove)
            break;
    }

    if (failed) {
        v.Set(0.0f, 0.0f, 0.0f);
        return;
    }
    for (int i = 0; i < n; ++i)
        v.AddScaled(pContacts[i].normal, force[i]);
}

// Raises the force at contact d until its accel reaches zero, keeping the clamped contacts at
// theirs.
void eContactForceSolver::DriveToZero(int d, int n)
{
    for (int step = 0; step < kMaxSteps; ++step) {
        FDirection(d, n);
        if (failed)
            return;
        for (int i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (int j = 0; j < n; ++j)
                sum += matrix[i][j] * forceDelta[j];
            accelDelta[i] = sum;
        }
        float s;
        int j;
        MaxStep(d, &s, &j, n);
        // No contact limits the step, so the force could grow without end.
        if (j == -1) {
            failed = true;
            return;
        }
        for (int i = 0; i < n; ++i) {
            force[i] += s * forceDelta[i];
            accel[i] += s * accelDelta[i];
        }
        // A clamped contact limits when its force has fallen to zero, a notClamped one when its
        // accel has. It changes sets and the drive goes on; otherwise d itself has arrived and
        // joins the clamped set.
        if (clamped[j]) {
            clamped[j] = false;
            notClamped[j] = true;
        } else if (notClamped[j]) {
            notClamped[j] = false;
            clamped[j] = true;
        } else {
            clamped[d] = true;
            return;
        }
    }
    failed = true;
}

// Raises force d by 1 and solves for the changes at the clamped contacts that leave their accel
// unchanged. With one clamped contact whose normal has dot product 0.5 with d's, its change is
// -0.5, and accel d rises by 1 - 0.25 = 0.75.
void eContactForceSolver::FDirection(int d, int n)
{
    for (int i = 0; i < n; ++i)
        forceDelta[i] = 0.0f;
    forceDelta[d] = 1.0f;

    int members[kMaxContacts];
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (clamped[i])
            members[k++] = i;
    if (k == 0)
        return;

    float system[kMaxContacts][kMaxContacts];
    float rhs[kMaxContacts];
    float x[kMaxContacts];
    for (int r = 0; r < k; ++r) {
        for (int c = 0; c < k; ++c)
            system[r][c] = matrix[members[r]][members[c]];
        rhs[r] = -matrix[members[r]][d];
    }
    if (!GaussianElimination(system, x, rhs, k)) {
        failed = true;
        return;
    }
    for (int r = 0; r < k; ++r)
        forceDelta[members[r]] = x[r];
}

void eContactForceSolver::MaxStep(int d, float* pStep, int* pLimiting, int n)
{
    float s = kLargest;
    int j = -1;
    // If accel d doesn't rise in this direction, d can't end the step and only a set change can.
    // An accel of -2 rising by 0.5 gives s = 4.
    if (accelDelta[d] > 0.0f) {
        j = d;
        s = -accel[d] / accelDelta[d];
    }
    for (int i = 0; i < n; ++i) {
        if (clamped[i] && forceDelta[i] < 0.0f) {
            float const si = -force[i] / forceDelta[i];
            // The strict comparison lets d win a tie, which ends the drive.
            if (si < s) {
                s = si;
                j = i;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        if (notClamped[i] && accelDelta[i] < 0.0f) {
            float const si = -accel[i] / accelDelta[i];
            if (si < s) {
                s = si;
                j = i;
            }
        }
    }
    *pStep = s;
    *pLimiting = j;
}

// Solves matrix * x = b on copies, leaving the inputs unchanged; false means singular or nearly
// so. k must be at least 1, which FDirection ensures by returning early.
bool eContactForceSolver::GaussianElimination(float matrix[][kMaxContacts], float* x, float* b, int k)
{
    float m[kMaxContacts][kMaxContacts];
    float rhs[kMaxContacts];
    for (int r = 0; r < k; ++r) {
        // Dividing each row by its largest entry leaves x unchanged and makes pivot sizes
        // comparable between rows.
        float largest = 0.0f;
        for (int c = 0; c < k; ++c)
            largest = std::fabs(matrix[r][c]) > largest ? std::fabs(matrix[r][c]) : largest;
        if (largest == 0.0f)
            return false;
        for (int c = 0; c < k; ++c)
            m[r][c] = matrix[r][c] / largest;
        rhs[r] = b[r] / largest;
    }

    // order[c]: the row that pivots column c.
    int order[kMaxContacts] = {};
    bool used[kMaxContacts] = {};
    for (int c = 0; c < k - 1; ++c) {
        int pivotRow = -1;
        float best = 0.0f;
        for (int r = 0; r < k; ++r) {
            if (!used[r] && (pivotRow < 0 || std::fabs(m[r][c]) > best)) {
                pivotRow = r;
                best = std::fabs(m[r][c]);
            }
        }
        if (best == 0.0f)
            return false;
        used[pivotRow] = true;
        // Rows are not swapped; order records which row serves each column.
        order[c] = pivotRow;
        float const pivot = m[pivotRow][c];
        for (int r = 0; r < k; ++r) {
            if (used[r])
                continue;
            if (std::fabs(pivot) <= kPivotTolerance)
                return false;
            float const f = m[r][c] / pivot;
            for (int cc = c; cc < k; ++cc)
                m[r][cc] -= f * m[pivotRow][cc];
            rhs[r] -= f * rhs[pivotRow];
        }
    }
    // The loop above used k - 1 rows, so exactly one is left for the last column.
    for (int r = 0; r < k; ++r)
        if (!used[r])
            order[k - 1] = r;
            // Every row and column below k is written above and order[k - 1] is a
            // row below k, which GCC cannot follow through the pivot search.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    if (m[order[k - 1]][k - 1] == 0.0f)
        return false;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    // Runs backwards because each x[c] needs the later ones already solved.
    for (int c = k - 1; c >= 0; --c) {
        int const r = order[c];
        float sum = rhs[r];
        for (int cc = c + 1; cc < k; ++cc)
            sum -= m[r][cc] * x[cc];
        x[c] = sum / m[r][c];
    }
    return true;
}
