#pragma once
// One pair of Bullet collision objects with the algorithm Bullet's default
// dispatcher picks for them, for the benchmarks that time our pair tests
// against Bullet's on the same geometry. Bullet is a baseline only, linked
// into the benchmark binary and nowhere else.
#include "bench/BenchHelpers.h"
#include "math/mOCS.h"
#include "physics/collision/eCollision.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <vector>

// Our frame as Bullet's transform: our rows are the local axes in the
// parent, Bullet's basis columns.
inline btTransform BulletTransform(mOCS const& f)
{
    btMatrix3x3 const m(f.right.x, f.forward.x, f.up.x, f.right.y, f.forward.y, f.up.y, f.right.z, f.forward.z, f.up.z);
    return btTransform(m, btVector3(f.position.x, f.position.y, f.position.z));
}

// Our side of such a benchmark: test(frame, info) run into a fresh record
// per frame; the number of contacts.

template <class Test>
int OurContacts(std::vector<mOCS> const& frames, Test test)
{
    int n = 0;
    for (mOCS const& f : frames) {
        eCollisionContactInfo info;
        info.count = 0;
        info.separated = false;
        test(f, &info);
        n += info.count;
    }
    return n;
}

// The timed loop of our side over nPairs pairs per call of ours(), with
// the contacts of both sides and speed_vs_bullet (Bullet's time over ours,
// the fastest of nPasses alternating calls) as counters.
template <class Ours, class Bullet>
void TimeAgainstBullet(benchmark::State& state, int nPairs, Ours ours, Bullet bullet, int nPasses)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ours());
    state.SetItemsProcessed(state.iterations() * nPairs);
    state.counters["contacts"] = ours();
    state.counters["bullet_contacts"] = bullet();
    state.counters["speed_vs_bullet"] = BenchSpeedVsReference([&] { benchmark::DoNotOptimize(ours()); },
                                                              [&] { benchmark::DoNotOptimize(bullet()); }, nPasses);
}

// The timed loop of Bullet's side.
template <class Bullet>
void TimeBullet(benchmark::State& state, int nPairs, Bullet bullet)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bullet());
    state.SetItemsProcessed(state.iterations() * nPairs);
}

struct BulletPair {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btCollisionObject moving, fixed;
    btCollisionAlgorithm* algorithm = nullptr;

    // The pair of a moving shape (placed per test) and a fixed one placed
    // at fixedAt (the origin unless given); the shapes stay the caller's.
    BulletPair(btCollisionShape* pMoving, btCollisionShape* pFixed,
               btTransform const& fixedAt = btTransform::getIdentity())
    {
        moving.setCollisionShape(pMoving);
        fixed.setCollisionShape(pFixed);
        fixed.setWorldTransform(fixedAt);
        btCollisionObjectWrapper const movingWrap(nullptr, pMoving, &moving, moving.getWorldTransform(), -1, -1);
        btCollisionObjectWrapper const fixedWrap(nullptr, pFixed, &fixed, fixed.getWorldTransform(), -1, -1);
        algorithm = dispatcher.findAlgorithm(&movingWrap, &fixedWrap, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    }
    ~BulletPair()
    {
        if (algorithm) {
            algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(algorithm);
        }
    }
    BulletPair(BulletPair const&) = delete;

    // The algorithm run with the moving shape at each frame, its manifolds
    // emptied after each; the number of contacts.
    int Contacts(std::vector<mOCS> const& frames)
    {
        btDispatcherInfo dispatchInfo;
        btManifoldArray manifolds;
        // The wrappers read the objects' transforms through references.
        btCollisionObjectWrapper const movingWrap(nullptr, moving.getCollisionShape(), &moving,
                                                  moving.getWorldTransform(), -1, -1);
        btCollisionObjectWrapper const fixedWrap(nullptr, fixed.getCollisionShape(), &fixed, fixed.getWorldTransform(),
                                                 -1, -1);
        int n = 0;
        for (mOCS const& f : frames) {
            moving.setWorldTransform(BulletTransform(f));
            btManifoldResult result(&movingWrap, &fixedWrap);
            algorithm->processCollision(&movingWrap, &fixedWrap, dispatchInfo, &result);
            manifolds.resize(0);
            algorithm->getAllContactManifolds(manifolds);
            for (int m = 0; m < manifolds.size(); ++m) {
                n += manifolds[m]->getNumContacts();
                manifolds[m]->clearManifold();
            }
        }
        return n;
    }
};
