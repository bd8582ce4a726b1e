// Convex pair tests against two outside libraries' GJK and EPA, on the same
// overlapping pairs (256 of each kind, seeded):
// - box-box and sphere-box through our separating-axis tests, with their
//   contacts;
// - hull-hull (two 10-sided prisms) and cylinder-box through our generic
//   test (GJK, EPA, the features and their contacts), and through GJK and
//   EPA alone.
// The baselines are libccd's ccdGJKPenetration, fed our shapes' own point
// supports, and Bullet's btGjkEpaSolver2::Penetration on its own shapes
// (margins 0): both give one normal and depth, no contact set. Items are
// pairs per second; speed_vs_ccd and speed_vs_bullet are the baseline's
// time over ours, the fastest of alternating passes.
#include "bench/BenchHelpers.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eSphereShape.h"
#include "tests/physics/collision/ConvexFixtures.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <ccd/ccd.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPairs = 256;
constexpr int kRatioPasses = 30;

enum Workload { kBoxBox, kSphereBox, kHullHull, kCylinderBox };

// One kind of pair: our two shapes (of the shapes held) and Bullet's, and
// the frames of every pair.
struct Pairs {
    eBoxShape boxA{nullptr}, boxB{nullptr};
    eSphereShape sphere{nullptr};
    eConvexHullShape prismA{nullptr}, prismB{nullptr};
    eCylinderShape cylinder{nullptr};
    eShape const* a = nullptr;
    eShape const* b = nullptr;
    std::unique_ptr<btConvexShape> btA, btB;
    std::vector<mOCS> fa, fb;
};

std::unique_ptr<btConvexShape> BulletOf(eShape const& shape)
{
    std::unique_ptr<btConvexShape> p;
    if (auto const* box = dynamic_cast<eBoxShape const*>(&shape)) {
        mVec3 const& h = box->m_halfExtents;
        p = std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
    } else if (auto const* sphere = dynamic_cast<eSphereShape const*>(&shape)) {
        p = std::make_unique<btSphereShape>(sphere->GetRadius());
    } else if (auto const* cylinder = dynamic_cast<eCylinderShape const*>(&shape)) {
        float const r = cylinder->m_fCylinderRadius;
        p = std::make_unique<btCylinderShapeZ>(btVector3(r, r, cylinder->m_fHalfHeight));
    } else if (auto const* hull = dynamic_cast<eConvexHullShape const*>(&shape)) {
        auto pHull = std::make_unique<btConvexHullShape>();
        for (int i = 0; i < hull->m_vertices.GetSize(); ++i) {
            mVec3 const& v = hull->m_vertices[i];
            pHull->addPoint(btVector3(v.x, v.y, v.z), false);
        }
        pHull->recalcLocalAabb();
        p = std::move(pHull);
    }
    if (!dynamic_cast<btSphereShape*>(p.get()))
        p->setMargin(0);
    return p;
}

Pairs const& PairsOf(Workload w)
{
    static Pairs s_pairs[4];
    Pairs& p = s_pairs[w];
    if (!p.fa.empty())
        return p;
    p.boxA.SetHalfExtents(mVec3(1, 0.7f, 0.5f));
    p.boxB.SetHalfExtents(mVec3(0.6f, 0.9f, 0.4f));
    p.sphere.SetRadius(0.6f);
    p.prismA.MakeCylinder(0.8f, 0.6f);
    p.prismB.MakeCylinder(0.6f, 0.9f);
    p.cylinder.Set(0.6f, 0.8f);
    eShape const* const firsts[4] = {&p.boxA, &p.boxA, &p.prismA, &p.cylinder};
    eShape const* const seconds[4] = {&p.boxB, &p.sphere, &p.prismB, &p.boxA};
    p.a = firsts[w];
    p.b = seconds[w];
    p.btA = BulletOf(*p.a);
    p.btB = BulletOf(*p.b);
    // Overlapping placements only: every pair runs the penetration step.
    std::mt19937 rng(1234 + w);
    while (static_cast<int>(p.fa.size()) < kPairs) {
        mOCS const fa = RandomFrame(rng, 0.2f), fb = RandomFrame(rng, 1.2f);
        eCollisionContactInfo info{};
        if (eCollision::GenericConvexCollide(p.a, p.b, fa, fb, &info)) {
            p.fa.push_back(fa);
            p.fb.push_back(fb);
        }
    }
    return p;
}

// Our dedicated or generic test over every pair; the number of contacts.
int Ours(Workload w)
{
    Pairs const& p = PairsOf(w);
    int n = 0;
    for (int i = 0; i < kPairs; ++i) {
        eCollisionContactInfo info;
        info.count = 0;
        info.separated = false;
        switch (w) {
        case kBoxBox:
            eCollision::BoxBox(static_cast<eBoxShape const*>(p.a), static_cast<eBoxShape const*>(p.b), p.fa[i], p.fb[i],
                               &info);
            break;
        case kSphereBox:
            eCollision::BoxSphere(static_cast<eBoxShape const*>(p.a), static_cast<eSphereShape const*>(p.b), p.fa[i],
                                  p.fb[i], &info);
            break;
        default: eCollision::GenericConvexCollide(p.a, p.b, p.fa[i], p.fb[i], &info); break;
        }
        n += info.count;
    }
    return n;
}

// GJK and EPA alone over every pair; the sum of the depths.
float OursPenetration(Workload w)
{
    Pairs const& p = PairsOf(w);
    float sum = 0;
    for (int i = 0; i < kPairs; ++i) {
        mVec3 simplex[4], v, normal;
        int count, iterations;
        float depth = 0;
        if (eCollision::GJK(p.a, p.b, p.fa[i], p.fb[i], false, 100, simplex, &v, &count, &iterations))
            eCollision::EPA(p.a, p.b, p.fa[i], p.fb[i], simplex, &normal, &depth, 100, 0, nullptr, &iterations);
        sum += depth;
    }
    return sum;
}

// libccd on our shapes' point supports.
struct CcdObject {
    eShape const* shape;
    mOCS const* frame;
};

void CcdSupport(void const* obj, ccd_vec3_t const* dir, ccd_vec3_t* out)
{
    CcdObject const* o = static_cast<CcdObject const*>(obj);
    mVec3 d(float(dir->v[0]), float(dir->v[1]), float(dir->v[2]));
    d.Normalize();
    mVec3 p;
    o->shape->GetSupport(d, *o->frame, &p);
    ccdVec3Set(out, p.x, p.y, p.z);
}

double Ccd(Workload w)
{
    Pairs const& p = PairsOf(w);
    ccd_t ccd;
    CCD_INIT(&ccd);
    ccd.support1 = CcdSupport;
    ccd.support2 = CcdSupport;
    ccd.max_iterations = 100;
    ccd.epa_tolerance = 1e-5;
    double sum = 0;
    for (int i = 0; i < kPairs; ++i) {
        CcdObject const a{p.a, &p.fa[i]}, b{p.b, &p.fb[i]};
        ccd_real_t depth = 0;
        ccd_vec3_t dir, pos;
        if (ccdGJKPenetration(&a, &b, &ccd, &depth, &dir, &pos) == 0)
            sum += depth;
    }
    return sum;
}

btTransform BulletFrame(mOCS const& f)
{
    // Our rows are the local axes in the world: Bullet's basis columns.
    btMatrix3x3 const m(f.right.x, f.forward.x, f.up.x, f.right.y, f.forward.y, f.up.y, f.right.z, f.forward.z, f.up.z);
    return btTransform(m, btVector3(f.position.x, f.position.y, f.position.z));
}

double Bullet(Workload w)
{
    Pairs const& p = PairsOf(w);
    double sum = 0;
    for (int i = 0; i < kPairs; ++i) {
        btGjkEpaSolver2::sResults results;
        if (btGjkEpaSolver2::Penetration(p.btA.get(), BulletFrame(p.fa[i]), p.btB.get(), BulletFrame(p.fb[i]),
                                         btVector3(1, 0, 0), results))
            sum += -results.distance;
    }
    return sum;
}

void Ratios(benchmark::State& state, Workload w, bool bPenetrationOnly)
{
    auto ours = [&] {
        if (bPenetrationOnly)
            benchmark::DoNotOptimize(OursPenetration(w));
        else
            benchmark::DoNotOptimize(Ours(w));
    };
    state.counters["speed_vs_ccd"] = BenchSpeedVsReference(
        ours, [&] { benchmark::DoNotOptimize(Ccd(w)); }, kRatioPasses);
    state.counters["speed_vs_bullet"] = BenchSpeedVsReference(
        ours, [&] { benchmark::DoNotOptimize(Bullet(w)); }, kRatioPasses);
}

void BM_Ours(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    PairsOf(w);
    for (auto _ : state)
        benchmark::DoNotOptimize(Ours(w));
    state.SetItemsProcessed(state.iterations() * kPairs);
    Ratios(state, w, false);
}

void BM_OursGjkEpa(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    PairsOf(w);
    for (auto _ : state)
        benchmark::DoNotOptimize(OursPenetration(w));
    state.SetItemsProcessed(state.iterations() * kPairs);
    Ratios(state, w, true);
}

void BM_Ccd(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    PairsOf(w);
    for (auto _ : state)
        benchmark::DoNotOptimize(Ccd(w));
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void BM_Bullet(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    PairsOf(w);
    for (auto _ : state)
        benchmark::DoNotOptimize(Bullet(w));
    state.SetItemsProcessed(state.iterations() * kPairs);
}

// Arguments: 0 box-box, 1 sphere-box, 2 hull-hull, 3 cylinder-box.
void AllWorkloads(benchmark::internal::Benchmark* b) { b->ArgName("pair")->DenseRange(0, 3)->Apply(MinOfRuns); }

} // namespace

BENCHMARK(BM_Ours)->Apply(AllWorkloads);
BENCHMARK(BM_OursGjkEpa)->ArgName("pair")->Arg(kHullHull)->Arg(kCylinderBox)->Apply(MinOfRuns);
BENCHMARK(BM_Ccd)->Apply(AllWorkloads);
BENCHMARK(BM_Bullet)->Apply(AllWorkloads);
