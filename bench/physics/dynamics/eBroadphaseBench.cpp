// Keeping the pairs of 50 to 500 moving spheres: every frame each body
// moves a 60th of a second along its velocity (bouncing off the walls of a
// cube sized for the same density at every count) and the broadphase
// follows, ours through each body's Update (re-boxed, moved in the tree and
// re-paired only once it leaves its fat box) against Bullet's dynamic-tree
// broadphase (btDbvtBroadphase, a baseline linked into this binary only)
// given the same boxes and asked for its overlapping pairs.
#include "bench/BenchHelpers.h"

#include "physics/dynamics/eBroadphase.h"
#include "tests/fixtures/BroadphaseBodies.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr float kRadius = 0.5f;
// Cube volume per body: about one body in 8 cubic units.
constexpr float kVolumePerBody = 8.0f;
constexpr float kFrameSeconds = 1.0f / 60.0f;
// Frames per timed call.
constexpr int kFrames = 10;

struct Motion {
    std::vector<mVec3> positions;
    std::vector<mVec3> velocities;
    float fSide;

    Motion(int nBodies, unsigned int nSeed) : fSide(std::cbrt(kVolumePerBody * static_cast<float>(nBodies)))
    {
        std::mt19937 rng(nSeed);
        std::uniform_real_distribution<float> along(kRadius, fSide - kRadius);
        std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
        for (int i = 0; i < nBodies; ++i) {
            positions.emplace_back(along(rng), along(rng), along(rng));
            velocities.emplace_back(speed(rng), speed(rng), speed(rng));
        }
    }
    // One frame of straight motion, reflected at the walls.
    void Step()
    {
        for (size_t i = 0; i < positions.size(); ++i) {
            for (int a = 0; a < 3; ++a) {
                float p = positions[i][a] + velocities[i][a] * kFrameSeconds;
                if (p < kRadius || p > fSide - kRadius) {
                    velocities[i][a] = -velocities[i][a];
                    p = positions[i][a];
                }
                positions[i][a] = p;
            }
        }
    }
};

struct OurScene {
    explicit OurScene(int nBodies) : bodies(1024, 4096), motion(nBodies, 3)
    {
        for (int i = 0; i < nBodies; ++i) {
            eRigidBodyState* pBody = bodies.AddSphere(motion.positions[static_cast<size_t>(i)], kRadius);
            pBody->m_linearVelocity = motion.velocities[static_cast<size_t>(i)];
            bodies.Place(pBody);
            all.push_back(pBody);
        }
    }
    void Frames(int nFrames)
    {
        for (int f = 0; f < nFrames; ++f) {
            motion.Step();
            for (size_t i = 0; i < all.size(); ++i) {
                all[i]->m_localToWorld.position = motion.positions[i];
                all[i]->m_linearVelocity = motion.velocities[i];
                all[i]->Update(&bodies.Broadphase());
            }
        }
    }
    int PairCount() { return bodies.Broadphase().GetPairSet()->GetCount(); }

    BroadphaseBodies bodies;
    Motion motion;
    std::vector<eRigidBodyState*> all;
};

struct BulletScene {
    explicit BulletScene(int nBodies) : dispatcher(&configuration), motion(nBodies, 3)
    {
        for (int i = 0; i < nBodies; ++i) {
            btVector3 lo, hi;
            Box(motion.positions[static_cast<size_t>(i)], &lo, &hi);
            proxies.push_back(broadphase.createProxy(lo, hi, SPHERE_SHAPE_PROXYTYPE, nullptr, 1, 1, &dispatcher));
        }
        broadphase.calculateOverlappingPairs(&dispatcher);
    }
    ~BulletScene()
    {
        for (btBroadphaseProxy* pProxy : proxies)
            broadphase.destroyProxy(pProxy, &dispatcher);
    }
    static void Box(mVec3 const& p, btVector3* pLo, btVector3* pHi)
    {
        *pLo = btVector3(p.x - kRadius, p.y - kRadius, p.z - kRadius);
        *pHi = btVector3(p.x + kRadius, p.y + kRadius, p.z + kRadius);
    }
    void Frames(int nFrames)
    {
        for (int f = 0; f < nFrames; ++f) {
            motion.Step();
            for (size_t i = 0; i < proxies.size(); ++i) {
                btVector3 lo, hi;
                Box(motion.positions[i], &lo, &hi);
                broadphase.setAabb(proxies[i], lo, hi, &dispatcher);
            }
            broadphase.calculateOverlappingPairs(&dispatcher);
        }
    }
    int PairCount() { return broadphase.getOverlappingPairCache()->getNumOverlappingPairs(); }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    Motion motion;
    std::vector<btBroadphaseProxy*> proxies;
};

void BM_eBroadphaseUpdatePairs(benchmark::State& state)
{
    int const nBodies = static_cast<int>(state.range(0));
    {
        // Pairs after one second of motion from the same start: ours count
        // the fat boxes' overlaps, Bullet's its own margins'.
        OurScene ours(nBodies);
        BulletScene bullet(nBodies);
        ours.Frames(60);
        bullet.Frames(60);
        state.counters["pairs"] = ours.PairCount();
        state.counters["bullet_pairs"] = bullet.PairCount();
    }
    OurScene ours(nBodies);
    BulletScene bullet(nBodies);
    for (auto _ : state)
        ours.Frames(kFrames);
    state.counters["frames_per_call"] = kFrames;
    state.counters["bullet_dbvt_ratio"] =
        BenchSpeedVsReference([&] { ours.Frames(kFrames); }, [&] { bullet.Frames(kFrames); }, 5);
}
BENCHMARK(BM_eBroadphaseUpdatePairs)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Apply(MinOfRuns)
    ->Unit(benchmark::kMicrosecond);

} // namespace
