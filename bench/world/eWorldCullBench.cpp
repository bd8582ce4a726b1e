// Culling a world of 100 rooms (a 10 x 10 grid joined by portals) holding
// 2,000 geometries from a camera that moves through it, against the naive
// reference of testing every geometry's sphere against the frustum; and
// re-linking moving geometry through the rooms' links, portals and the
// 2.0 margin, against the reference of testing every room's box and BSP
// tree for every moved geometry.
#include "bench/BenchHelpers.h"

#include "math/mFrustum.h"
#include "math/mSphere.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/RoomWorld.h"
#include "world/eBspTree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kGrid = 10;
constexpr float kCell = 10.0f;
constexpr int kGeoms = 2000;
constexpr int kFrames = 64;
constexpr int kMovedPerFrame = 200;

// Counts the geometries culled; draws nothing.
class BenchGeom : public eStaticGeom {
public:
    // The camera bins below are built with 0x81, which has this bit set as well.
    BenchGeom() : eStaticGeom(nullptr) { m_nCullMask = 0x01; }
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int nCullId, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
        // A world cull may reach a geometry more than once under the same id, for instance through
        // two portals. The mark makes the first visit count and the later ones return.
        if (m_nCullMark == nCullId)
            return;
        m_nCullMark = nCullId;
        ++s_nCulled;
    }
    void Draw(eDrawInfo const&) const override {}
    // Shared by all geometries and raised by timed passes too, so a reader has to zero it before
    // the pass it wants to count.
    static inline long s_nCulled = 0;
};

struct Scene {
    Scene() : grid(kGrid, kGrid, kCell)
    {
        grid.AddToWorld();
        // The fixed seed gives the same radii and positions in every run, which keeps results
        // comparable.
        std::mt19937 rng(7);
        // From 0.5 to 99.5 in a world 100 units wide, so each geometry starts inside some room.
        std::uniform_real_distribution<float> along(0.5f, kGrid * kCell - 0.5f);
        std::uniform_real_distribution<float> up(0.5f, kCell - 0.5f);
        std::uniform_real_distribution<float> radius(0.2f, 1.0f);
        for (int i = 0; i < kGeoms; ++i) {
            // The geometry's memory comes from the grid's pool, so the grid has to outlive it.
            std::unique_ptr<BenchGeom> pGeom(new (&grid.m_pool) BenchGeom);
            pGeom->m_fRadius = radius(rng);
            pGeom->m_pWorld = &grid.m_world;
            mOCS frame = mOCS::Identity();
            frame.position.Set(along(rng), along(rng), up(rng));
            pGeom->ApplyLocalToWorld(frame);
            // Where a room set's MoveIntoRooms would start it.
            pGeom->m_pRoom = RoomAt(frame.position);
            pGeom->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
            geoms.push_back(std::move(pGeom));
        }
    }
    ~Scene()
    {
        // The geometries point into the grid's world and pool, so they are destroyed while the
        // rooms are still in the world.
        geoms.clear();
        grid.RemoveFromWorld();
    }
    eRoom* RoomAt(mVec3 const& p) const
    {
        // Position (37.2, 99.9) gives room (3, 9). The clamp catches points on or past the outer
        // walls: x = 100 would give column 10 and becomes 9.
        int const i = std::clamp(static_cast<int>(p.x / kCell), 0, kGrid - 1);
        int const j = std::clamp(static_cast<int>(p.y / kCell), 0, kGrid - 1);
        return grid.Room(i, j);
    }
    // The camera of frame n: circling through the grid, looking along its
    // path, its room found from the previous one.
    void PlaceCamera(int n)
    {
        // 64 frames of 0.1 radians come to 6.3, just about one full circle, so frame 0 of the next
        // pass follows on from frame 63. Frame 0 puts the eye at (80, 50, 5), looking along +y,
        // the tangent of the circle.
        float const a = static_cast<float>(n) * 0.1f;
        mVec3 const eye{50.0f + 30.0f * std::cos(a), 50.0f + 30.0f * std::sin(a), 5.0f};
        mVec3 const dir{-std::sin(a), std::cos(a), 0.0f};
        camera.SetFOV(75.0f, 0.1f, 200.0f);
        camera.SetCameraToWorld(LookFrame(eye, dir), true);
        eRoom const* pRoom = grid.m_world.GetRoomFromPos(camera.m_pRoom, eye);
        // When the search finds no room, the grid cell gives one, so the next cull and the next
        // search have a room to start from.
        camera.m_pRoom = pRoom ? pRoom : RoomAt(eye);
    }

    RoomGrid grid;
    std::vector<std::unique_ptr<BenchGeom>> geoms;
    eCamera camera;
};

Scene& GetScene()
{
    // Has to run before the static scene is constructed on the first call.
    BenchDisc();
    static Scene s_scene;
    return s_scene;
}

void CullFrames(Scene& scene)
{
    for (int n = 0; n < kFrames; ++n) {
        scene.PlaceCamera(n);
        // New bins for each frame, here and in NaiveCullFrames, so that their cost is the same on
        // both sides of the ratio.
        eCameraBins bins(0x81, &scene.grid.m_world);
        eCamera const& c = scene.camera;
        scene.grid.m_world.Cull(c, c.m_worldFrustum, c.m_cameraToWorld.position, &bins, 0, nullptr, 1.0f);
    }
}

void NaiveCullFrames(Scene& scene)
{
    for (int n = 0; n < kFrames; ++n) {
        scene.PlaceCamera(n);
        eCameraBins bins(0x81, &scene.grid.m_world);
        // One fresh id per frame. With a reused id, the mark left by the frame before would make
        // BenchGeom::Cull return early.
        unsigned int const nId = eWorld::GetNextCullId();
        mFrustum const& frustum = scene.camera.m_worldFrustum;
        for (auto const& pGeom : scene.geoms) {
            // A result of 0 means the sphere is outside the frustum; otherwise the clip value is
            // handed on to Cull.
            unsigned int const nClip =
                frustum.Clip(mSphere(pGeom->m_localToWorld.position, pGeom->GetRadius()), mFrustum::kClipStart);
            if (nClip)
                pGeom->Cull(nId, scene.camera, frustum, &bins, nClip, 0, nullptr, 1.0f);
        }
    }
}

void BM_eWorld_Cull(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        CullFrames(scene);
    // The counts come from one extra pass of each kind outside the timed loop. The naive count
    // takes in geometry in rooms the portals do not reach, so the two may differ.
    BenchGeom::s_nCulled = 0;
    CullFrames(scene);
    state.counters["culled_per_frame"] = static_cast<double>(BenchGeom::s_nCulled) / kFrames;
    BenchGeom::s_nCulled = 0;
    NaiveCullFrames(scene);
    state.counters["naive_culled_per_frame"] = static_cast<double>(BenchGeom::s_nCulled) / kFrames;
    state.counters["naive_sphere_ratio"] =
        BenchSpeedVsReference([&] { CullFrames(scene); }, [&] { NaiveCullFrames(scene); }, 5);
    // Seconds for a pass of 64 frames, turned into milliseconds for one frame.
    state.counters["ms_per_frame"] = BenchFastestSeconds([&] { CullFrames(scene); }) * 1000.0 / kFrames;
}

void BM_NaiveSphereCull(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        NaiveCullFrames(scene);
    state.counters["ms_per_frame"] = BenchFastestSeconds([&] { NaiveCullFrames(scene); }) * 1000.0 / kFrames;
}

// Moves kMovedPerFrame geometries by a small step (back and forth, so the
// scene stays the same run after run) and re-links them.
void MoveFrames(Scene& scene, bool bNaive)
{
    std::uniform_int_distribution<int> pick(0, kGeoms - 1);
    std::uniform_real_distribution<float> step(-1.5f, 1.5f);
    for (int n = 0; n < kFrames; ++n) {
        float const sign = (n & 1) ? -1.0f : 1.0f;
        // Frames 2m and 2m + 1 get the same seed, so they pick the same geometries and steps with
        // opposite signs: frame 6 moves them out and frame 7 back, both with seed 3. kFrames has
        // to stay even for the last pair to close.
        std::mt19937 frameRng(static_cast<unsigned int>(n / 2));
        for (int k = 0; k < kMovedPerFrame; ++k) {
            BenchGeom* pGeom = scene.geoms[static_cast<size_t>(pick(frameRng))].get();
            mOCS frame = pGeom->m_localToWorld;
            frame.position.x += sign * step(frameRng);
            frame.position.y += sign * step(frameRng);
            if (!bNaive) {
                pGeom->ApplyLocalToWorld(frame);
                continue;
            }
            // The reference: every room's box and BSP for the new position.
            pGeom->m_localToWorld = frame;
            eRoom* pFound = nullptr;
            for (eRoom* pRoom : scene.grid.m_rooms)
                if (!pFound && pRoom->ContainsPoint(frame.position))
                    pFound = pRoom;
            benchmark::DoNotOptimize(pFound);
        }
        // Run once per frame after the 200 moves, so its cost is part of the linked variant's
        // time.
        if (!bNaive)
            eGeom::CleanNeedsUpdateList();
    }
}

void BM_eWorld_Relink(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        MoveFrames(scene, false);
    // Both variants make the same moves, so the ratio compares the linked update with the search
    // through the rooms.
    state.counters["every_room_ratio"] =
        BenchSpeedVsReference([&] { MoveFrames(scene, false); }, [&] { MoveFrames(scene, true); }, 5);
    state.counters["ms_per_frame"] = BenchFastestSeconds([&] { MoveFrames(scene, false); }) * 1000.0 / kFrames;
}

void BM_EveryRoomRelink(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        MoveFrames(scene, true);
    state.counters["ms_per_frame"] = BenchFastestSeconds([&] { MoveFrames(scene, true); }) * 1000.0 / kFrames;
}

} // namespace

BENCHMARK(BM_eWorld_Cull)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveSphereCull)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_eWorld_Relink)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryRoomRelink)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
