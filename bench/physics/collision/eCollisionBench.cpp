// Contact generation and sliding, each against a naive reference in the
// same binary:
// - face against face through GenerateContacts (the prism clip with feature
//   ids, 4 to 8 contacts) against a plain Sutherland-Hodgman clip of the
//   subject polygon on growable arrays, projected onto the clipper's plane;
// - the slide solver on 2 to 8 contacts against a brute-force solver that
//   tries every active set of contacts and keeps the first feasible one.
// Items are contact pairs or contact sets per second; speed_vs_ref is the
// reference's time over ours, the fastest of alternating passes.
#include "bench/BenchHelpers.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eContactForceSolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kPairs = 256;
constexpr int kRatioPasses = 50;

// ---------------------------------------------------------------------------
// Face against face

struct FacePair {
    eCollisionSupport clipper;
    eCollisionSupport subject;
};

eCollisionSupport Square(float h, float angle, float dx, float dy, float z, bool bClockwise)
{
    eCollisionSupport s;
    s.Begin();
    s.kind = eCollisionSupport::kFace;
    s.numIndices = 4;
    s.numPoints = 4;
    float const c = std::cos(angle), sn = std::sin(angle);
    float const corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (int i = 0; i < 4; ++i) {
        int const k = bClockwise ? 3 - i : i;
        float const x = corners[k][0], y = corners[k][1];
        s.points[i] = mVec3(dx + c * x - sn * y, dy + sn * x + c * y, z);
        s.indices[i] = i;
    }
    return s;
}

std::vector<FacePair> const& FacePairs()
{
    static std::vector<FacePair> const pairs = [] {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> angle(0.0f, 1.5707963f), offset(-0.2f, 0.2f);
        std::vector<FacePair> v(kPairs);
        for (FacePair& p : v) {
            // A box's top face (wound clockwise) and a turned square resting
            // on it: their overlap has 4 to 8 corners.
            p.clipper = Square(1.0f, 0.0f, 0, 0, 0, true);
            p.subject = Square(1.0f, angle(rng), offset(rng), offset(rng), 0.05f, false);
        }
        return v;
    }();
    return pairs;
}

int OurFaceContacts(FacePair const& p)
{
    eCollisionContactInfo info;
    info.separated = false;
    info.count = 0;
    // GenerateContacts reads the features only; copying them would time
    // the copies.
    eCollision::GenerateContacts(const_cast<eCollisionSupport*>(&p.clipper), const_cast<eCollisionSupport*>(&p.subject),
                                 &info, mVec3(0, 0, 1), 0.05f, false, mOCS::Identity());
    return info.count;
}

// Plain Sutherland-Hodgman: the subject clipped by each side plane of the
// clipper, on growable arrays, then projected onto the clipper's plane.
int ReferenceFaceContacts(FacePair const& p)
{
    std::vector<mVec3> poly;
    for (int i = 0; i < p.subject.numIndices; ++i)
        poly.push_back(p.subject.points[p.subject.indices[i]]);
    mVec3 const c0 = p.clipper.points[p.clipper.indices[0]];
    mVec3 n;
    n.MakeNormal(c0, p.clipper.points[p.clipper.indices[1]], p.clipper.points[p.clipper.indices[2]]);
    int const sides = p.clipper.numIndices;
    for (int k = 0; k < sides && !poly.empty(); ++k) {
        mVec3 const a = p.clipper.points[p.clipper.indices[k]];
        mVec3 const b = p.clipper.points[p.clipper.indices[(k + 1) % sides]];
        mVec3 edge, inward;
        edge.Sub(a, b);
        inward.Cross(edge, n);
        float const e = inward.Dot(a);
        std::vector<mVec3> out;
        for (size_t j = 0; j < poly.size(); ++j) {
            mVec3 const& s = poly[j];
            mVec3 const& t = poly[(j + 1) % poly.size()];
            float const ds = inward.Dot(s) - e, dt = inward.Dot(t) - e;
            if (ds >= 0)
                out.push_back(s);
            if ((ds >= 0) != (dt >= 0)) {
                mVec3 d;
                d.Sub(t, s);
                mVec3 x;
                x.AddScaled(s, d, ds / (ds - dt));
                out.push_back(x);
            }
        }
        poly.swap(out);
    }
    float const d = n.Dot(c0);
    for (mVec3& q : poly)
        q.AddScaled(n, -(n.Dot(q) - d));
    return static_cast<int>(poly.size());
}

// ---------------------------------------------------------------------------
// Sliding

struct ContactSet {
    eContact contacts[8];
    int n;
    mVec3 v;
};

std::vector<ContactSet> const& ContactSets()
{
    static std::vector<ContactSet> const sets = [] {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<ContactSet> v(kPairs);
        int i = 0;
        for (ContactSet& s : v) {
            s = ContactSet{};
            s.n = 2 + (i++ % 7);
            s.v = mVec3(u(rng), u(rng), -1.0f);
            for (int k = 0; k < s.n; ++k) {
                // Normals that the motion runs into: upward, facing -v.
                mVec3 nrm(u(rng) - s.v.x, u(rng) - s.v.y, 0.5f + 0.5f * std::fabs(u(rng)));
                nrm.Normalize();
                s.contacts[k].normal = nrm;
            }
        }
        return v;
    }();
    return sets;
}

float OurSlide(ContactSet const& s)
{
    mVec3 v = s.v;
    eContactForceSolver solver;
    solver.ComputeForces(&v, s.contacts, s.n);
    return v.x + v.y + v.z;
}

// Every subset of the contacts as the active set: forces from the Gram
// system of the subset (plain Gaussian elimination), kept when they are
// non-negative and the result moves into no contact.
float ReferenceSlide(ContactSet const& s)
{
    int const n = s.n;
    for (int mask = 0; mask < (1 << n); ++mask) {
        int idx[8];
        int k = 0;
        for (int i = 0; i < n; ++i)
            if (mask & (1 << i))
                idx[k++] = i;
        std::vector<std::vector<double>> m(k, std::vector<double>(k + 1));
        for (int r = 0; r < k; ++r) {
            for (int c = 0; c < k; ++c)
                m[r][c] = s.contacts[idx[r]].normal.Dot(s.contacts[idx[c]].normal);
            m[r][k] = -s.contacts[idx[r]].normal.Dot(s.v);
        }
        bool bSolved = true;
        for (int c = 0; c < k && bSolved; ++c) {
            int best = c;
            for (int r = c + 1; r < k; ++r)
                if (std::fabs(m[r][c]) > std::fabs(m[best][c]))
                    best = r;
            std::swap(m[c], m[best]);
            if (std::fabs(m[c][c]) < 1e-9) {
                bSolved = false;
                break;
            }
            for (int r = 0; r < k; ++r) {
                if (r == c)
                    continue;
                double const f = m[r][c] / m[c][c];
                for (int cc = c; cc <= k; ++cc)
                    m[r][cc] -= f * m[c][cc];
            }
        }
        if (!bSolved)
            continue;
        mVec3 v = s.v;
        bool bFeasible = true;
        for (int r = 0; r < k && bFeasible; ++r) {
            double const f = m[r][k] / m[r][r];
            bFeasible = f >= -1e-6;
            v.AddScaled(s.contacts[idx[r]].normal, static_cast<float>(f));
        }
        for (int i = 0; i < n && bFeasible; ++i)
            bFeasible = s.contacts[i].normal.Dot(v) >= -1e-4f;
        if (bFeasible)
            return v.x + v.y + v.z;
    }
    return 0.0f;
}

// ---------------------------------------------------------------------------

// One pass over the items, summing what fn gives so that none is optimised away.
template <class Item, class Fn>
void Pass(std::vector<Item> const& items, Fn fn)
{
    double sum = 0;
    for (Item const& item : items)
        sum += fn(item);
    benchmark::DoNotOptimize(sum);
}

template <class Item, class Fn, class Ref>
double SpeedVsReference(std::vector<Item> const& items, Fn fn, Ref ref)
{
    return BenchSpeedVsReference([&] { Pass(items, fn); }, [&] { Pass(items, ref); }, kRatioPasses);
}

template <class Item, class Fn>
void Run(benchmark::State& state, std::vector<Item> const& items, Fn fn)
{
    for (auto _ : state)
        Pass(items, fn);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items.size()));
}

void BM_FaceContacts(benchmark::State& state)
{
    Run(state, FacePairs(), OurFaceContacts);
    state.counters["speed_vs_ref"] = SpeedVsReference(FacePairs(), OurFaceContacts, ReferenceFaceContacts);
}

void BM_FaceContactsReference(benchmark::State& state) { Run(state, FacePairs(), ReferenceFaceContacts); }

void BM_SlideSolver(benchmark::State& state)
{
    Run(state, ContactSets(), OurSlide);
    state.counters["speed_vs_ref"] = SpeedVsReference(ContactSets(), OurSlide, ReferenceSlide);
}

void BM_SlideSolverReference(benchmark::State& state) { Run(state, ContactSets(), ReferenceSlide); }

} // namespace

BENCHMARK(BM_FaceContacts)->Apply(MinOfRuns);
BENCHMARK(BM_FaceContactsReference)->Apply(MinOfRuns);
BENCHMARK(BM_SlideSolver)->Apply(MinOfRuns);
BENCHMARK(BM_SlideSolverReference)->Apply(MinOfRuns);
