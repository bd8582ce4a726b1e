// One frame of 100 projectiles' Move flying over a floor (a ray cast of
// each frame's step, nothing hit), against the baseline of the bare ray
// casts of the same steps from the same places in the same world. A frame
// allocates nothing: the pool's used size is the same before and after.
#include "bench/BenchHelpers.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcProjectileController.h"
#include "physics/dynamics/eRayCast.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kProjectiles = 100;
constexpr int kStep = 20;
// 60 units a second: 2 units a frame.
constexpr float kSpeed = 60.0f;

class Projectiles : public ControllerTest {
public:
    Projectiles()
    {
        SetUp();
        m_pScene = std::make_unique<CollisionWalkScene>();
        eMeshShape shape(nullptr);
        BuildMesh(shape, Around(Floor(-1000.0f, -1000.0f, 1000.0f, 1000.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f)));
        m_pScene->AddStaticModel(mVec3(0.0f, 0.0f, 0.0f), m_pScene->ReadStaticMesh(shape), 1500.0f);
        gcEntityTemplate* const pTemplate = Template(1);
        Controller<gcProjectileControllerTemplate>(*pTemplate);
        for (int i = 0; i < kProjectiles; ++i) {
            gcEntity* const pEntity = Entity(static_cast<uint32_t>(i + 1), *pTemplate);
            if (!pEntity)
                break;
            pEntity->SetPrimaryController(0, true);
            pEntity->GetModel().m_pWorld = &m_pScene->World();
            m_entities.push_back(pEntity);
        }
        Restart();
    }
    ~Projectiles() override
    {
        for (gcEntity* pEntity : m_entities)
            pEntity->GetModel().m_pWorld = nullptr;
        m_pScene.reset();
        TearDown();
    }
    void TestBody() override {}

    // Every projectile back at its start, in a row along y, 1 unit above
    // the floor, flying along +x.
    void Restart()
    {
        for (size_t i = 0; i < m_entities.size(); ++i) {
            mOCS frame = mOCS::Identity();
            frame.position.Set(-900.0f, static_cast<float>(i) * 2.0f - 100.0f, 1.0f);
            m_entities[i]->GetModel().PlaceAt(frame);
            m_entities[i]->GetCommonControllerState()->m_velocity.Set(kSpeed, 0.0f, 0.0f);
        }
        m_nFrames = 0;
    }
    void Frame()
    {
        // 900 frames cross the floor; then they start over.
        if (++m_nFrames == 800)
            Restart();
        for (gcEntity* pEntity : m_entities)
            pEntity->GetCurrentController()->Move(kStep);
    }
    void CastsOnly()
    {
        if (++m_nFrames == 800)
            m_nFrames = 0;
        float const fLength = kSpeed * static_cast<float>(kStep) * cTimeValue::SECONDS_PER_TICK;
        int nHits = 0;
        for (gcEntity* pEntity : m_entities) {
            eRayCast cast;
            cast.m_nCollisionMask = 0xFFFFFFFFu;
            cast.m_ray.origin = pEntity->GetModel().GetLocalToWorld().position;
            cast.m_ray.origin.x = -900.0f + fLength * static_cast<float>(m_nFrames);
            cast.m_ray.dir.Set(1.0f, 0.0f, 0.0f);
            cast.m_ray.length = fLength;
            nHits += cast.Intersect(&m_pScene->World(), nullptr) ? 1 : 0;
        }
        benchmark::DoNotOptimize(nHits);
    }
    unsigned int UsedBytes() const { return m_pool.GetAllocator()->GetUsedSize(); }
    int Count() const { return static_cast<int>(m_entities.size()); }

private:
    std::unique_ptr<CollisionWalkScene> m_pScene;
    std::vector<gcEntity*> m_entities;
    int m_nFrames = 0;
};

void BM_ProjectileMove(benchmark::State& state)
{
    Projectiles projectiles;
    if (projectiles.Count() != kProjectiles) {
        state.SkipWithError("not every projectile was made");
        return;
    }
    projectiles.Frame();
    unsigned int const nUsed = projectiles.UsedBytes();
    for (auto _ : state)
        projectiles.Frame();
    state.counters["bytes_per_frame"] = static_cast<double>(projectiles.UsedBytes()) - static_cast<double>(nUsed);
    // How many times slower than the bare casts.
    state.counters["x_casts"] =
        1.0 / BenchSpeedVsReference([&] { projectiles.Frame(); }, [&] { projectiles.CastsOnly(); }, 5);
}
BENCHMARK(BM_ProjectileMove)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_ProjectileRayCasts(benchmark::State& state)
{
    Projectiles projectiles;
    for (auto _ : state)
        projectiles.CastsOnly();
}
BENCHMARK(BM_ProjectileRayCasts)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
