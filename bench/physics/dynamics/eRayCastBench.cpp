// Ray casts through a level of 64 rooms (an 8 x 8 grid joined by portals),
// each room holding one static model of 72 triangles (a floor of 64 and
// four pillars), from 512 rays of length 30 that start inside the rooms:
// the nearest hit, and stop-at-first-hit. The baseline is Bullet's
// btCollisionWorld::rayTest over the same triangles (one bounding-volume
// tree mesh per model, back faces filtered as ours are), linked into this
// benchmark binary only.
#include "bench/BenchHelpers.h"

#include "physics/dynamics/eRayCast.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>

namespace {

// Builds one shared Level, fires the same stored rays through eRayCast and through Bullet, and
// reports speed and agreement as benchmark counters. GetLevel constructs the level on first use:
// rooms and models first, then the rays with their start rooms, and last the Bullet copy, which is
// made from the triangles saved along the way. Ours and Bullet each run the whole batch and return
// a Tally, while Agreement compares the two ray by ray. RayBench times them and fills the counters
// for both registered benchmarks, which differ only in the stop-at-first-hit flag.
constexpr int kGrid = 8;
constexpr float kCell = 10.0f;
constexpr unsigned int kScenePoolSize = 4u << 20;
constexpr int kRays = 512;
constexpr float kRayLength = 30.0f;

// A pillar: the four sides of a square column of half-width h from z0 to
// z1, facing out.
std::vector<MeshTri> Pillar(float x, float y, float h, float z0, float z1)
{
    // The walls on the low side pass false to face the other way, so that all four look away from
    // the column's axis. With back faces filtered, a wall turned inward would let a ray from
    // outside pass through it.
    return Join(Join(WallX(x + h, y - h, y + h, z0, z1), WallX(x - h, y - h, y + h, z0, z1, false)),
                Join(WallY(y + h, x - h, x + h, z0, z1), WallY(y - h, x - h, x + h, z0, z1, false)));
}

struct Level {
    Level() : grid(kGrid, kGrid, kCell)
    {
        grid.AddToWorld();
        // Its pool and the grid's stay for the whole run next to the other
        // walk benchmarks' scenes in the one main arena: what this scene
        // builds takes under 1 MB.
        geoms = std::make_unique<CollisionGeomBuilder>(grid.m_world, kScenePoolSize);
        // The fixed seed gives the same pillars and rays on each run of a build. One generator
        // feeds everything, so an added or removed draw shifts all pillars and rays drawn after
        // it.
        std::mt19937 rng(23);
        // Pillar centres keep 2 units from the cell's edges, so with a half-width of 0.5 a pillar
        // stays at least 1.5 inside its room.
        std::uniform_real_distribution<float> inCell(2.0f, kCell - 2.0f);
        for (int j = 0; j < kGrid; ++j) {
            for (int i = 0; i < kGrid; ++i) {
                mVec3 const centre((i + 0.5f) * kCell, (j + 0.5f) * kCell, 0.0f);
                std::vector<MeshTri> tris = FloorGrid(4, 4, kCell / 4.0f, 0.5f);
                // Moves the floor from around the origin to its room: room (2, 1) has its centre
                // at (25, 15, 0). This comes before the pillars are joined, as they are already
                // given in world coordinates and must not be shifted.
                for (MeshTri& t : tris)
                    for (mVec3& v : t)
                        v.AddScaled(centre, 1.0f);
                for (int k = 0; k < 4; ++k)
                    tris = Join(tris, Pillar(i * kCell + inCell(rng), j * kCell + inCell(rng), 0.5f, 0.5f, 8.0f));
                eMeshShape shape(nullptr);
                mVec3 const p(centre.x, centre.y, 4.0f);
                // Runs of 8 triangles, each under its own box.
                BuildMesh(shape, Around(tris, p), {}, 8);
                eStaticModel* pModel = geoms->AddStaticModel(p, geoms->ReadStaticMesh(shape), kCell * 0.75f);
                // The flag goes off before the room changes and on again afterwards, so that the
                // model is filed anew starting from the room that holds it.
                pModel->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
                pModel->m_pRoom = grid.Room(i, j);
                pModel->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
                // Kept in world coordinates, unlike the mesh built around p, so the Bullet objects
                // need no transform of their own.
                soups.push_back(tris);
            }
        }
        std::uniform_real_distribution<float> along(0.5f, kGrid * kCell - 0.5f);
        std::uniform_real_distribution<float> up(1.0f, 7.0f);
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        // Most rays lean downward. At the steepest pitch, -0.3, a ray of length 30 drops about 8.6
        // once normalized, enough to come down from the highest start at 7.
        std::uniform_real_distribution<float> pitch(-0.3f, 0.05f);
        for (int i = 0; i < kRays; ++i) {
            mVec3 const origin(along(rng), along(rng), up(rng));
            float const a = angle(rng);
            mVec3 dir(std::cos(a), std::sin(a), pitch(rng));
            // Hit distances and the ray's length are in world units only if the direction has unit
            // length.
            dir.Normalize();
            rays.push_back({origin, dir, kRayLength});
            starts.push_back(RoomAt(origin));
        }
        BuildBullet();
    }
    // The objects leave the Bullet world first, because members die in reverse order of
    // declaration: the objects would be freed while the world still pointed to them. The models go
    // before the grid they were built in leaves the world.
    ~Level()
    {
        for (auto& pObject : objects)
            world->removeCollisionObject(pObject.get());
        geoms.reset();
        grid.RemoveFromWorld();
    }
    // Divides by the cell size and truncates, so x = 37.2 gives column 3. The clamp keeps a point
    // on or past the outer edge in a border room: x = 80 gives 8, cut to 7.
    eRoom* RoomAt(mVec3 const& p) const
    {
        int const i = std::clamp(static_cast<int>(p.x / kCell), 0, kGrid - 1);
        int const j = std::clamp(static_cast<int>(p.y / kCell), 0, kGrid - 1);
        return grid.Room(i, j);
    }
    // Needs the soups filled. Bullet keeps plain pointers to the mesh, shape and object, so the
    // vectors own them; moving a unique_ptr into a vector leaves the pointed-to object where it
    // is.
    void BuildBullet()
    {
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        world = std::make_unique<btCollisionWorld>(dispatcher.get(), broadphase.get(), config.get());
        for (std::vector<MeshTri> const& tris : soups) {
            auto mesh = std::make_unique<btTriangleMesh>();
            for (MeshTri const& t : tris)
                mesh->addTriangle(btVector3(t[0].x, t[0].y, t[0].z), btVector3(t[1].x, t[1].y, t[1].z),
                                  btVector3(t[2].x, t[2].y, t[2].z));
            auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(shape.get());
            world->addCollisionObject(object.get());
            meshes.push_back(std::move(mesh));
            shapes.push_back(std::move(shape));
            objects.push_back(std::move(object));
        }
        world->updateAabbs();
    }

    RoomGrid grid;
    std::unique_ptr<CollisionGeomBuilder> geoms;
    std::vector<std::vector<MeshTri>> soups;
    std::vector<mRay> rays;
    // Parallel to rays: entry i is the room in which ray i starts.
    std::vector<eRoom const*> starts;
    // From here down, each member is declared after those it points to, so destruction frees
    // shapes before their meshes and the world before its broadphase, dispatcher and
    // configuration.
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btCollisionWorld> world;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btBvhTriangleMeshShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

Level& GetLevel()
{
    BenchDisc();
    static Level s_level;
    return s_level;
}

struct Tally {
    long nHits = 0;
    double fDistance = 0.0;
};

Tally Ours(Level& level, bool bStopAtFirstHit)
{
    Tally tally;
    for (size_t i = 0; i < level.rays.size(); ++i) {
        // A new cast for each ray, so no hit carries over from the one before.
        eRayCast cast;
        cast.m_nCollisionMask = 1;
        cast.m_ray = level.rays[i];
        cast.m_bStopAtFirstHit = bStopAtFirstHit;
        if (cast.Intersect(&level.grid.m_world, level.starts[i])) {
            ++tally.nHits;
            tally.fDistance += cast.m_hit.m_fDistance;
        }
    }
    return tally;
}

// Bullet's first-hit search: no further objects once one hit is in.
struct AnyHitCallback : btCollisionWorld::RayResultCallback {
    // This turns away whole objects only. Triangles of the mesh being tested can still report,
    // each nearer than the last, so the result is the nearest hit on the first object struck.
    bool needsCollision(btBroadphaseProxy* pProxy) const override
    {
        return !hasHit() && RayResultCallback::needsCollision(pProxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override
    {
        // Setting the object is what makes hasHit true. The returned fraction shortens the ray for
        // the rest of the search.
        m_collisionObject = result.m_collisionObject;
        m_closestHitFraction = result.m_hitFraction;
        return result.m_hitFraction;
    }
};

Tally Bullet(Level& level, bool bStopAtFirstHit)
{
    Tally tally;
    for (mRay const& ray : level.rays) {
        btVector3 const from(ray.origin.x, ray.origin.y, ray.origin.z);
        btVector3 const to = from + btVector3(ray.dir.x, ray.dir.y, ray.dir.z) * ray.length;
        if (bStopAtFirstHit) {
            AnyHitCallback callback;
            callback.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
            level.world->rayTest(from, to, callback);
            if (callback.hasHit()) {
                ++tally.nHits;
                // The fraction runs from 0 to 1 along from-to, so 0.4 of a ray of 30 is a distance
                // of 12.
                tally.fDistance += callback.m_closestHitFraction * ray.length;
            }
        } else {
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            callback.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
            level.world->rayTest(from, to, callback);
            if (callback.hasHit()) {
                ++tally.nHits;
                tally.fDistance += callback.m_closestHitFraction * ray.length;
            }
        }
    }
    return tally;
}

// The nearest hit of each ray on both sides: how many agree (both miss, or
// both hit within 0.001), and how many of the rest Bullet finds behind a
// room's wall, where the portal walk does not look.
std::pair<int, int> Agreement(Level& level)
{
    int nSame = 0;
    int nBehindWalls = 0;
    for (size_t i = 0; i < level.rays.size(); ++i) {
        mRay const& ray = level.rays[i];
        eRayCast cast;
        cast.m_nCollisionMask = 1;
        cast.m_ray = ray;
        bool const bOurs = cast.Intersect(&level.grid.m_world, level.starts[i]);
        btVector3 const from(ray.origin.x, ray.origin.y, ray.origin.z);
        btVector3 const to = from + btVector3(ray.dir.x, ray.dir.y, ray.dir.z) * ray.length;
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        callback.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        level.world->rayTest(from, to, callback);
        // On a miss the fraction stays 1 and this reads as the full length, so it means a hit only
        // together with hasHit.
        float const fBullet = callback.m_closestHitFraction * ray.length;
        if (bOurs == callback.hasHit() && (!bOurs || std::fabs(cast.m_hit.m_fDistance - fBullet) < 1e-3f)) {
            ++nSame;
            continue;
        }
        // Where the ray first leaves its start room's box.
        eRoom const* pStart = level.starts[i];
        mBox const& box = pStart->m_box;
        // Each axis gives the distance to the face the ray heads for, and the smallest is the
        // exit. From x = 3 towards a face at 10 with dir.x = 0.5, that is 14. An axis with a zero
        // component is never crossed and is skipped, which also avoids dividing by zero.
        float fExit = ray.length;
        for (int k = 0; k < 3; ++k) {
            if (ray.dir[k] > 0.0f)
                fExit = std::min(fExit, (box.max[k] - ray.origin[k]) / ray.dir[k]);
            else if (ray.dir[k] < 0.0f)
                fExit = std::min(fExit, (box.min[k] - ray.origin[k]) / ray.dir[k]);
        }
        // With an exit at 14, a Bullet hit at 18 counts if ours missed or hit farther away; one at
        // 9 does not. Rays in neither count are differences that walls do not explain.
        if (callback.hasHit() && fBullet > fExit && (!bOurs || cast.m_hit.m_fDistance > fBullet))
            ++nBehindWalls;
    }
    return {nSame, nBehindWalls};
}

void RayBench(benchmark::State& state, bool bStopAtFirstHit)
{
    Level& level = GetLevel();
    for (auto _ : state)
        benchmark::DoNotOptimize(Ours(level, bStopAtFirstHit).nHits);
    Tally const ours = Ours(level, bStopAtFirstHit);
    Tally const bullet = Bullet(level, bStopAtFirstHit);
    state.counters["hits"] = static_cast<double>(ours.nHits);
    state.counters["bullet_hits"] = static_cast<double>(bullet.nHits);
    // Compares nearest hits whatever bStopAtFirstHit says, so both benchmarks report the same
    // agreement.
    auto const [nSame, nBehindWalls] = Agreement(level);
    state.counters["same_nearest_as_bullet"] = nSame;
    state.counters["bullet_hits_behind_walls"] = nBehindWalls;
    // In stop-at-first-hit mode the two means may differ, since each side may stop at another hit.
    // Without hits the mean is reported as 0.
    state.counters["mean_distance"] = ours.nHits ? ours.fDistance / static_cast<double>(ours.nHits) : 0.0;
    state.counters["bullet_mean_distance"] = bullet.nHits ? bullet.fDistance / static_cast<double>(bullet.nHits) : 0.0;
    double const fSeconds = BenchFastestSeconds([&] { Ours(level, bStopAtFirstHit); });
    state.counters["rays_per_second"] = static_cast<double>(kRays) / fSeconds;
    state.counters["bullet_rays_per_second"] =
        static_cast<double>(kRays) / BenchFastestSeconds([&] { Bullet(level, bStopAtFirstHit); });
    state.counters["speed_vs_bullet"] =
        BenchSpeedVsReference([&] { benchmark::DoNotOptimize(Ours(level, bStopAtFirstHit).nHits); },
                              [&] { benchmark::DoNotOptimize(Bullet(level, bStopAtFirstHit).nHits); }, kBenchRuns);
}

void BM_eRayCast(benchmark::State& state) { RayBench(state, false); }
void BM_eRayCastStopAtFirstHit(benchmark::State& state) { RayBench(state, true); }

} // namespace

// The time shown is for the whole batch of 512 rays: 512 microseconds would mean one per ray.
BENCHMARK(BM_eRayCast)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eRayCastStopAtFirstHit)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
