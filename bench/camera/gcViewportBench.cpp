// One frame of gcViewport::UpdateAll with four split-screen views, each
// following its own entity with avoidance through the three-room world
// with walls around the entities; the baseline runs the same number of
// bare sphere casts (three per view: pull-in, desired eye and sweep, the
// floor of the avoidance follow's work) over the same segments. A frame
// allocates nothing: the pool's used size is the same before and after.
#include "bench/BenchHelpers.h"
#include "camera/gcViewport.h"
#include "physics/dynamics/eSphereCast.h"
#include "tests/fixtures/camera/CameraProbe.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

constexpr int kViews = 4;
constexpr int kStep = 10;

class FollowingViews {
public:
    FollowingViews()
    {
        gcViewport::Initialize();
        gcViewport::SetConfiguration(gcViewport::ConfigQuadrants);
        // A wall behind each entity's eye, so that the casts hit.
        m_scene.AddStaticModel(mVec3(5.0f, 1.0f, 2.0f),
                               Around(WallY(1.0f, 0.0f, 10.0f, 0.0f, 4.0f), mVec3(5.0f, 1.0f, 2.0f)), 20.0f);
        m_scene.AddStaticModel(mVec3(9.0f, 5.0f, 2.0f),
                               Around(WallX(9.0f, 0.0f, 10.0f, 0.0f, 4.0f, false), mVec3(9.0f, 5.0f, 2.0f)), 20.0f);
        for (int i = 0; i < kViews; ++i) {
            m_entities[i].emplace(100 + i, mVec3(2.0f + 2.0f * i, 4.0f, 1.0f));
            gcCamera& camera = gcViewport::s_viewports[i].m_camera;
            camera.m_renderCamera.m_pWorld = &m_scene.World();
            camera.FollowWithAvoidance(0, m_entities[i]->Handle());
            camera.m_states[0].m_follow.m_turn.m_value.x = 1.0f;
            camera.m_states[0].m_follow.m_turn.m_target.x = 1.0f;
        }
    }
    ~FollowingViews()
    {
        gcViewport::ResetAll();
        for (int i = 0; i < gcViewport::s_nNumViewports; ++i)
            gcViewport::s_viewports[i].m_camera.m_renderCamera.m_pWorld = nullptr;
    }

    void Frame() { gcViewport::UpdateAll(kStep); }
    // Three bare casts per view from the look point toward the eye.
    void CastsOnly()
    {
        for (int i = 0; i < kViews; ++i) {
            gcCamera const& camera = gcViewport::s_viewports[i].m_camera;
            mVec3 const& look = camera.m_states[0].m_follow.m_lookPoint;
            for (int k = 0; k < 3; ++k) {
                eSphereCast cast;
                cast.m_start = cast.m_sweepStart = look;
                cast.m_end = cast.m_sweepEnd = camera.m_eyePosition;
                cast.m_fRadius = 0.1f;
                mVec3 dir;
                dir.Sub(camera.m_eyePosition, look);
                cast.m_fSweepLength = dir.Normalize();
                cast.m_sweepDir = dir;
                cast.m_nCollisionMask = 0xFFFFFFFFu;
                benchmark::DoNotOptimize(cast.Intersect(&m_scene.World(), nullptr));
            }
        }
        benchmark::ClobberMemory();
    }
    unsigned int UsedBytes() { return m_scene.m_pool.GetAllocator()->GetUsedSize(); }

private:
    CollisionWalkScene m_scene;
    std::optional<CameraProbeEntity> m_entities[kViews];
};

void BM_ViewportUpdateAllFollowing(benchmark::State& state)
{
    FollowingViews views;
    views.Frame();
    unsigned int const nUsed = views.UsedBytes();
    for (auto _ : state)
        views.Frame();
    state.counters["bytes_per_frame"] = static_cast<double>(views.UsedBytes()) - static_cast<double>(nUsed);
    // How many times slower than the bare casts.
    state.counters["x_casts"] = 1.0 / BenchSpeedVsReference([&] { views.Frame(); }, [&] { views.CastsOnly(); }, 5);
}
BENCHMARK(BM_ViewportUpdateAllFollowing)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_ViewportBareSphereCasts(benchmark::State& state)
{
    FollowingViews views;
    views.Frame();
    for (auto _ : state)
        views.CastsOnly();
}
BENCHMARK(BM_ViewportBareSphereCasts)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
