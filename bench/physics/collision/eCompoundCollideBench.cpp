// A compound of 8 boxes (a 2 x 2 x 2 block of turned bricks) against a box,
// 256 seeded placements of the box around and into the block: our compound
// test (each child through the box-box separating-axis test with its
// contacts, the axis against the block's box when nothing touches) against
// Bullet's compound collision (btCompoundShape of 8 btBoxShape, its
// compound algorithm with a box-box algorithm per child and their contact
// manifolds) on the same geometry. Items are pairs per second;
// speed_vs_bullet is Bullet's time over ours, the fastest of alternating
// passes. Bullet is a baseline only, linked into this benchmark binary and
// nowhere else.
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eCompoundShape.h"
#include "tests/physics/collision/CompoundFixtures.h"
#include "tests/physics/collision/ConvexFixtures.h"

#include "bench/physics/collision/BulletPair.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPlacements = 256;
constexpr int kRatioPasses = 30;
constexpr int kChildren = 8;

// Both sides' scene: our compound and box, Bullet's compound (with its
// default tree of the children's boxes) and box as a pair, and the
// placements.
struct Scene {
    eCompoundShape compound{nullptr};
    eBoxShape box{nullptr};
    std::vector<mOCS> frames;

    btBoxShape btChild{btVector3(0.3f, 0.25f, 0.2f)};
    btCompoundShape btCompound{true, kChildren};
    btBoxShape btBox{btVector3(0.4f, 0.3f, 0.25f)};
    std::unique_ptr<BulletPair> bullet;

    Scene()
    {
        btChild.setMargin(0);
        btBox.setMargin(0);
        btCompound.setMargin(0);
        std::mt19937 rng(2468);
        for (int i = 0; i < kChildren; ++i) {
            mOCS local = RandomFrame(rng, 0.0f);
            local.position = mVec3(i & 1 ? 0.35f : -0.35f, i & 2 ? 0.35f : -0.35f, i & 4 ? 0.35f : -0.35f);
            AddBox(compound, local, mVec3(0.3f, 0.25f, 0.2f));
            btCompound.addChildShape(BulletTransform(local), &btChild);
        }
        box.SetHalfExtents(mVec3(0.4f, 0.3f, 0.25f));
        bullet = std::make_unique<BulletPair>(&btBox, &btCompound);

        // Turned anywhere, its centre within 1.1 of the block's on each axis:
        // most placements touch a few children, some none.
        for (int i = 0; i < kPlacements; ++i)
            frames.push_back(RandomFrame(rng, 1.1f));
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

// Our compound test over every placement; the number of contacts.
int Ours()
{
    Scene const& s = TheScene();
    return OurContacts(s.frames, [&](mOCS const& f, eCollisionContactInfo* pInfo) {
        eCollision::BoxCompound(&s.box, &s.compound, f, mOCS::Identity(), pInfo);
    });
}

// Bullet's compound algorithm over every placement; the number of contacts.
int Bullet()
{
    Scene& s = TheScene();
    return s.bullet->Contacts(s.frames);
}

void BM_OursCompound(benchmark::State& state)
{
    TheScene();
    TimeAgainstBullet(state, kPlacements, Ours, Bullet, kRatioPasses);
}

void BM_BulletCompound(benchmark::State& state)
{
    TheScene();
    TimeBullet(state, kPlacements, Bullet);
}

} // namespace

BENCHMARK(BM_OursCompound)->Apply(MinOfRuns);
BENCHMARK(BM_BulletCompound)->Apply(MinOfRuns);
