// One frame of gcEntity::UpdateAll over 1,000 listed entities, each with a
// simple controller as its current primary controller; the baseline runs
// eDynamicModel::Update on the same entities' models in a plain loop, the
// work the entity step wraps its passes around. A frame allocates nothing:
// the pool's used size is the same before and after.
#include "bench/BenchHelpers.h"
#include "entity/controllers/gcSimpleController.h"
#include "tests/fixtures/entity/ControllerFixture.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kEntities = 1000;
constexpr int kStep = 20;

// The controller fixture's factory and pool, with kEntities active
// entities of one template.
class Entities : public ControllerTest {
public:
    Entities()
    {
        SetUp();
        gcEntityTemplate* const pTemplate = Template(1);
        Controller<gcSimpleControllerTemplate>(*pTemplate);
        for (int i = 0; i < kEntities; ++i) {
            gcEntity* const pEntity = Entity(static_cast<uint32_t>(i + 1), *pTemplate);
            if (!pEntity)
                break;
            pEntity->SetPrimaryController(0, true);
            pEntity->Activate(true);
            m_entities.push_back(pEntity);
        }
    }
    ~Entities() override { TearDown(); }
    void TestBody() override {}

    void Frame() { gcEntity::UpdateAll(kStep); }
    void ModelsOnly()
    {
        for (gcEntity* pEntity : m_entities)
            pEntity->GetModel().Update(kStep);
        benchmark::ClobberMemory();
    }
    unsigned int UsedBytes() const { return m_pool.GetAllocator()->GetUsedSize(); }
    int Count() const { return static_cast<int>(m_entities.size()); }

private:
    std::vector<gcEntity*> m_entities;
};

void BM_EntityUpdateAll(benchmark::State& state)
{
    Entities entities;
    if (entities.Count() != kEntities || gcEntity::s_nActiveEntities != kEntities) {
        state.SkipWithError("not every entity was made and listed");
        return;
    }
    entities.Frame();
    unsigned int const nUsed = entities.UsedBytes();
    for (auto _ : state)
        entities.Frame();
    state.counters["bytes_per_frame"] = static_cast<double>(entities.UsedBytes()) - static_cast<double>(nUsed);
    // How many times slower than the models' own update loop.
    state.counters["x_models"] =
        1.0 / BenchSpeedVsReference([&] { entities.Frame(); }, [&] { entities.ModelsOnly(); }, 5);
}
BENCHMARK(BM_EntityUpdateAll)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_EntityModelUpdateLoop(benchmark::State& state)
{
    Entities entities;
    for (auto _ : state)
        entities.ModelsOnly();
}
BENCHMARK(BM_EntityModelUpdateLoop)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
