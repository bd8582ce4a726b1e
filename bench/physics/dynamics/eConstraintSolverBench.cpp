// A full step's worth of solver rows (1,500) solved to rest: 100 columns of
// three boxes falling onto the ground, each of the 300 contacts giving a
// non-penetration row, a position-correction row and the three friction
// rows. The baseline is a plain loop over the same rows: one flat record
// per row with body indices instead of body pointers, the velocity and the
// impulse written inline into arrays instead of through the velocity
// operation and the controllers' virtual calls. Both run the same passes
// to the same result (the largest velocity difference is reported).
#include "bench/BenchHelpers.h"

#include "physics/dynamics/eConstraintSolver.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "tests/fixtures/physics/TestBodyController.h"
#include "world/eSurfaceProperty.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kColumns = 100;
constexpr int kHeight = 3;
// Each box has one contact, with whatever lies directly below it, so this count also sizes the
// impulse arrays.
constexpr int kBodies = kColumns * kHeight;
constexpr int kIterations = 10;

mVec3 const kUp(0.0f, 0.0f, 1.0f);

// Rows keep pointers to the bodies, and the solver is handed the addresses of the impulse slots,
// so a Scene must stay where it was built. The rows are made once; each solve then rewinds
// velocities and impulses instead of adding rows again.
struct Scene {
    Scene()
    {
        // The fixed seed gives each run the same columns and starting velocities.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> small(-0.3f, 0.3f);
        std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
        for (int c = 0; c < kColumns; ++c) {
            controllers[c].m_bRecordCalls = false;
            for (int k = 0; k < kHeight; ++k) {
                eRigidBodyState& body = bodies[c * kHeight + k];
                body.m_localToWorld.SetHPR(angle(rng), 0.0f, 0.0f);
                // Columns stand 3 apart, and centres at heights 0.5, 1.5 and 2.5 put the three
                // bases at 0, 1 and 2.
                body.m_localToWorld.position.Set(3.0f * static_cast<float>(c), 0.0f, 0.5f + static_cast<float>(k));
                controllers[c].Attach(&body, k, 1.0f, mVec3(6.0f, 6.0f, 6.0f));
            }
        }
        for (int i = 0; i < kBodies; ++i) {
            // The vertical part stays between -1.3 and -0.7, so every box starts out moving down.
            linear0[i] = mVec3(small(rng), small(rng), -1.0f + small(rng));
            angular0[i] = mVec3(small(rng), small(rng), small(rng));
        }
        // The bodies need their starting velocities before any row is added, because the rows are
        // made for those velocities.
        Reset();
        solver = std::make_unique<eConstraintSolver>();
        for (int c = 0; c < kColumns; ++c) {
            for (int k = 0; k < kHeight; ++k) {
                eRigidBodyState* pA = &bodies[c * kHeight + k];
                // Boxes of a column are neighbours in the array, so the one before is the box
                // below. The lowest box has none and passes null for the ground.
                eRigidBodyState* pB = k == 0 ? nullptr : pA - 1;
                int const nContact = c * kHeight + k;
                // An off-centre contact at the box's base.
                mVec3 point = pA->m_localToWorld.position;
                point.z -= 0.5f;
                // Shifts the contact by -0.1, 0 and 0.1 for the three levels, so the lowest and
                // highest boxes also get a turning push.
                point.x += 0.1f * static_cast<float>(k - 1);
                eSolverRow* pNormal =
                    solver->AddNonPenetrationConstraint(pA, pB, pair, kUp, point, point, &normalImpulses[nContact]);
                solver->AddErrorCorrectionConstraint(pA, pB, kUp, point, point, 0.004f);
                // Friction is bounded by the normal row just made, hence the pointer to it and the
                // count of 1.
                solver->AddFrictionConstraint(pA, pB, pair, kUp, point, point, &friction[nContact][0],
                                              &friction[nContact][1], &friction[nContact][2], 0.2f, pNormal, 1);
            }
        }
        // Flattening waits until all rows exist and keeps their order, so a row index means the
        // same row in the solver and in the plain list.
        for (int i = 0; i < solver->GetRowCount(); ++i)
            plain.push_back(Flatten(solver->GetRow(i)));
    }

    // The velocities the rows were made for, and no impulses.
    void Reset()
    {
        for (int i = 0; i < kBodies; ++i) {
            bodies[i].m_linearVelocity = linear0[i];
            bodies[i].m_angularVelocity = angular0[i];
            bodies[i].m_unembedVelocity.Set(0.0f, 0.0f, 0.0f);
        }
        std::fill(std::begin(normalImpulses), std::end(normalImpulses), 0.0f);
        for (auto& f : friction)
            std::fill(std::begin(f), std::end(f), 0.0f);
    }

    // Valid only for null or a pointer into this scene's array. Null becomes -1, which the plain
    // loop tests as "no second body".
    int Index(eRigidBodyState const* pBody) const { return pBody ? static_cast<int>(pBody - bodies) : -1; }

    // The baseline's record of one row.
    struct PlainRow {
        // Arms and angular parts are in each body's own frame, while the direction is in world
        // space. The linear and angular parts are velocity changes per unit of impulse.
        mVec3 linearA, linearB, angularA, angularB, armA, armB, direction;
        float fTarget, fEffectiveMass, fCoefficient, fImpulse;
        int nKind;
        int nA, nB;
        // A first normal of -1 marks a row that may only push; otherwise the row is friction,
        // limited by this run of consecutive rows.
        int nFirstNormal, nNormals;
    };

    // The kind is recovered from the row's function pointers and only selects which velocities are
    // used. Linear friction rows therefore share the non-penetration kind and are told apart by
    // their normal rows.
    PlainRow Flatten(eSolverRow const& row)
    {
        int nKind = eConstraintSolver::kNonPenetration;
        if (row.m_pApplyFunc == &eSolverRow::ApplyUnembedImpulse)
            nKind = eConstraintSolver::kErrorCorrection;
        else if (row.m_pVelocityFunc == &eSolverRow::GetAngularVelocity)
            nKind = eConstraintSolver::kAngular;
        // The subtraction turns the pointer into an index, which relies on the solver keeping its
        // rows in one contiguous array.
        int const nFirst = row.m_pNormalRows ? static_cast<int>(row.m_pNormalRows - &solver->GetRow(0)) : -1;
        return {row.m_linearA,
                row.m_linearB,
                row.m_angularA,
                row.m_angularB,
                row.m_armA,
                row.m_armB,
                row.m_direction,
                row.m_fTarget,
                row.m_fEffectiveMass,
                row.m_fCoefficient,
                0.0f,
                nKind,
                Index(row.m_pBodyA),
                Index(row.m_pBodyB),
                nFirst,
                row.m_nNormalRowCount};
    }

    TestBodyController controllers[kColumns];
    eRigidBodyState bodies[kBodies];
    mVec3 linear0[kBodies];
    mVec3 angular0[kBodies];
    float normalImpulses[kBodies];
    float friction[kBodies][3];
    eSurfacePropertyPair pair;
    std::unique_ptr<eConstraintSolver> solver;
    std::vector<PlainRow> plain;
};

Scene& GetScene()
{
    static Scene s_scene;
    return s_scene;
}

int SolveRows(Scene& scene)
{
    // The rewind is part of the timed work, as PlainSolve also reloads its starting state on every
    // call.
    scene.Reset();
    return scene.solver->Solve(kIterations);
}

// The baseline's state: velocities by body index.
struct PlainBodies {
    mVec3 linear[kBodies];
    mVec3 angular[kBodies];
    mVec3 unembed[kBodies];
};

mVec3 WorldOf(mVec3 const& v, mOCS const& f)
{
    mVec3 w;
    w.XformVec(v, f);
    return w;
}

// Velocity of a point on body n: spin cross arm is taken in the body's frame, turned to world
// space, then added to the linear velocity. A spin of (0, 0, 2) with arm (0.1, 0, -0.5) gives (0,
// 0.2, 0) before turning.
mVec3 PlainPointVelocity(PlainBodies const& s, eRigidBodyState const* pBodies, int n, mVec3 const& arm)
{
    mVec3 spin;
    spin.Cross(s.angular[n], arm);
    mVec3 v = WorldOf(spin, pBodies[n].m_localToWorld);
    v.AddScaled(s.linear[n], 1.0f);
    return v;
}

// Solves row by row, each row seeing the velocities already changed by the rows before it, so row
// order affects the result. Scene bodies are read only for their orientation. The returned count
// includes the last pass, even one that changed nothing.
int PlainSolve(Scene& scene, PlainBodies* pState)
{
    PlainBodies& s = *pState;
    eRigidBodyState const* pBodies = scene.bodies;
    for (int i = 0; i < kBodies; ++i) {
        s.linear[i] = scene.linear0[i];
        s.angular[i] = scene.angular0[i];
        s.unembed[i].Set(0.0f, 0.0f, 0.0f);
    }
    std::vector<Scene::PlainRow>& rows = scene.plain;
    for (Scene::PlainRow& row : rows)
        row.fImpulse = 0.0f;
    int nPasses = 0;
    while (nPasses < kIterations) {
        ++nPasses;
        bool bChanged = false;
        for (Scene::PlainRow& row : rows) {
            mVec3 v;
            switch (row.nKind) {
            case eConstraintSolver::kErrorCorrection:
                v = s.unembed[row.nA];
                if (row.nB >= 0)
                    v.Sub(v, s.unembed[row.nB]);
                break;
            case eConstraintSolver::kAngular:
                v = WorldOf(s.angular[row.nA], pBodies[row.nA].m_localToWorld);
                if (row.nB >= 0)
                    v.Sub(v, WorldOf(s.angular[row.nB], pBodies[row.nB].m_localToWorld));
                break;
            default:
                v = PlainPointVelocity(s, pBodies, row.nA, row.armA);
                if (row.nB >= 0)
                    v.Sub(v, PlainPointVelocity(s, pBodies, row.nB, row.armB));
                break;
            }
            float const fOld = row.fImpulse;
            // Works on the running total, not the step. With an old total of 0.5, effective mass
            // 0.5, target 0 and speed -1 along the direction, the new total is 1.0.
            float fNew = fOld + row.fEffectiveMass * (row.fTarget - v.Dot(row.direction));
            if (row.nFirstNormal < 0) {
                // Clamping the total lets a later pass take back earlier push: 0.3 with a step of
                // -0.5 ends at 0, a change of -0.3.
                fNew = std::max(fNew, 0.0f);
            } else {
                float fSum = 0.0f;
                for (int i = 0; i < row.nNormals; ++i)
                    fSum += rows[row.nFirstNormal + i].fImpulse;
                // The sum uses the normal impulses as they stand in this pass. A coefficient of
                // 0.2 and a sum of 1.5 limit friction to 0.3 either way; with no normal impulse
                // the limit is 0.
                float const fLimit = row.fCoefficient * fSum;
                fNew = fNew <= -fLimit ? -fLimit : (fNew >= fLimit ? fLimit : fNew);
            }
            row.fImpulse = fNew;
            float const fChange = fNew - fOld;
            // Written as a negated test so that a NaN change is skipped too and never reaches the
            // velocities.
            if (!(std::fabs(fChange) > 0.0001f))
                continue;
            bChanged = true;
            if (row.nKind == eConstraintSolver::kErrorCorrection) {
                // Correction goes into a separate velocity, so it does not feed the contact and
                // friction rows.
                s.unembed[row.nA].AddScaled(row.linearA, fChange);
                if (row.nB >= 0)
                    s.unembed[row.nB].AddScaled(row.linearB, -fChange);
            } else {
                s.linear[row.nA].AddScaled(row.linearA, fChange);
                s.angular[row.nA].AddScaled(row.angularA, fChange);
                if (row.nB >= 0) {
                    // The second body gets the opposite impulse, scaled by its own parts of the
                    // row.
                    s.linear[row.nB].AddScaled(row.linearB, -fChange);
                    s.angular[row.nB].AddScaled(row.angularB, -fChange);
                }
            }
        }
        // A full pass without a change above the threshold ends the solve before the pass limit.
        if (!bChanged)
            break;
    }
    return nPasses;
}

// The largest difference between the two solvers' final velocities.
float LargestDifference(Scene& scene, PlainBodies const& s)
{
    // Meaningful only after both solvers have run from the same start, and before the next Reset
    // overwrites the bodies' velocities.
    float fLargest = 0.0f;
    for (int i = 0; i < kBodies; ++i) {
        for (int k = 0; k < 3; ++k) {
            fLargest = std::max(fLargest, std::fabs(scene.bodies[i].m_linearVelocity[k] - s.linear[i][k]));
            fLargest = std::max(fLargest, std::fabs(scene.bodies[i].m_angularVelocity[k] - s.angular[i][k]));
        }
    }
    return fLargest;
}

void BM_eConstraintSolver1500Rows(benchmark::State& state)
{
    Scene& scene = GetScene();
    static PlainBodies s_plain;
    for (auto _ : state)
        benchmark::DoNotOptimize(SolveRows(scene));
    state.counters["rows"] = scene.solver->GetRowCount();
    // This solve and the plain one below leave the final velocities that the difference compares,
    // so both must come before it.
    state.counters["passes"] = SolveRows(scene);
    state.counters["plain_passes"] = PlainSolve(scene, &s_plain);
    state.counters["largest_difference"] = LargestDifference(scene, s_plain);
    state.counters["plain_loop_ratio"] =
        BenchSpeedVsReference([&] { benchmark::DoNotOptimize(SolveRows(scene)); },
                              [&] { benchmark::DoNotOptimize(PlainSolve(scene, &s_plain)); }, 5);
    state.counters["us_per_solve"] = BenchFastestSeconds([&] { SolveRows(scene); }) * 1e6;
}

void BM_PlainLoop1500Rows(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Needs no clearing between calls, since PlainSolve overwrites all three arrays first.
    static PlainBodies s_plain;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainSolve(scene, &s_plain));
    state.counters["us_per_solve"] = BenchFastestSeconds([&] { PlainSolve(scene, &s_plain); }) * 1e6;
}

} // namespace

BENCHMARK(BM_eConstraintSolver1500Rows)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop1500Rows)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
