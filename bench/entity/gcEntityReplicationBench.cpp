// gcEntity::Replicate over 100 active entities, each with two simple
// controllers, four variables, a timer set and a replicated voice: a
// network update in which nothing changed since the last one (every group
// cut back to its present bit), one that sends every group (no history
// kept), and a saved-game capture in full state. The baseline of each
// writes the same number of bits with cOutStream in a plain loop of
// 16-bit fields. A pass allocates nothing: the pool's used size is the
// same before and after.
#include "bench/BenchHelpers.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntitySoundConfig.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcNamedSet.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "world/eWorld.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kEntities = 100;
constexpr int kVariables = 4;

class Replicated : public ControllerTest {
public:
    Replicated() : m_buffer(64 * 1024)
    {
        SetUp();
        gcEntityTemplate* const pTemplate = Template(1);
        Controller<gcSimpleControllerTemplate>(*pTemplate);
        Controller<gcSimpleControllerTemplate>(*pTemplate);
        auto* const pEnumeration = static_cast<gcEnumeration*>(
            m_pFactory->CreateObject(gcEnumeration::Type(), cGUID(0x454E5501u, 171), false, 0, true));
        pEnumeration->SetLoadResult(true);
        pEnumeration->m_nEnumFlags = gcEnumeration::FLAG_INDEXED | gcEnumeration::FLAG_REPLICATED_ENTRIES;
        pEnumeration->m_nCount = kVariables;
        auto* const pSet = static_cast<gcFloatSet*>(gcFloatSet::New(&m_pool, pTemplate));
        pSet->m_enumeration = cHandleT<gcEnumeration>(pEnumeration);
        pSet->SetSize(kVariables);
        pTemplate->m_variableSets.Add(pSet);
        pTemplate->m_timeSinceEnumerations.SetSize(1, cHandleT<gcEnumeration>(pEnumeration));
        pTemplate->m_soundConfigs.Add(static_cast<gcEntitySoundConfig*>(gcEntitySoundConfig::New(&m_pool, pTemplate)));
        for (int i = 0; i < kEntities; ++i) {
            gcEntity* const pEntity = Entity(static_cast<uint32_t>(i + 1), *pTemplate);
            if (!pEntity)
                break;
            pEntity->AddToWorld(&m_world);
            pEntity->Activate(true);
            for (int j = 0; j < kVariables; ++j)
                pEntity->m_variables[0][j] = 0.25f * static_cast<float>(i + j);
            m_entities.push_back(pEntity);
        }
    }
    ~Replicated() override { TearDown(); }
    void TestBody() override {}

    // One pass of nMode over every entity; the bits written. bHistory keeps
    // connection slot 0's history, so that unchanged groups are cut back.
    int Pass(uint32_t nMode, bool bHistory)
    {
        cOutStream out(m_buffer.data(), static_cast<int>(m_buffer.size()));
        gcReplicationVisitor visitor(nMode);
        if (nMode & gcReplicationVisitor::MODE_NET_MASK) {
            visitor.SetNetStream(&out, 0, false, false);
            if (bHistory)
                visitor.SetNetConnection(0);
        } else {
            visitor.SetMemCardStream(&out);
        }
        for (gcEntity* pEntity : m_entities)
            pEntity->Replicate(&visitor);
        benchmark::DoNotOptimize(m_buffer.data());
        return out.m_bOverflow ? -1 : out.m_nBitPos;
    }
    // nBits written as 16-bit fields (the last one shorter).
    void Plain(int nBits)
    {
        cOutStream out(m_buffer.data(), static_cast<int>(m_buffer.size()));
        for (int n = 0; n < nBits; n += 16)
            out.Write(static_cast<unsigned>(n), nBits - n < 16 ? nBits - n : 16, false);
        benchmark::DoNotOptimize(m_buffer.data());
    }
    unsigned int UsedBytes() const { return m_pool.GetAllocator()->GetUsedSize(); }
    int Count() const { return static_cast<int>(m_entities.size()); }

private:
    eWorld m_world;
    std::vector<uint8_t> m_buffer;
    std::vector<gcEntity*> m_entities;
};

void Run(benchmark::State& state, uint32_t nMode, bool bHistory)
{
    Replicated entities;
    if (entities.Count() != kEntities) {
        state.SkipWithError("not every entity was made");
        return;
    }
    // A changed group goes out three times: after four passes nothing is
    // left to send.
    for (int i = 0; i < 4; ++i) {
        entities.Pass(nMode, bHistory);
        gcReplicationGroup::s_nUpdateCount = static_cast<uint16_t>(gcReplicationGroup::s_nUpdateCount + 60);
    }
    int const nBits = entities.Pass(nMode, bHistory);
    if (nBits < 0) {
        state.SkipWithError("the stream overflowed");
        return;
    }
    unsigned int const nUsed = entities.UsedBytes();
    for (auto _ : state)
        entities.Pass(nMode, bHistory);
    state.counters["bits"] = nBits;
    state.counters["bytes_per_pass"] = static_cast<double>(entities.UsedBytes()) - static_cast<double>(nUsed);
    // How many times slower than writing the same bits plainly.
    state.counters["x_plain"] =
        1.0 / BenchSpeedVsReference([&] { entities.Pass(nMode, bHistory); }, [&] { entities.Plain(nBits); }, 5);
}

void BM_EntityReplicateNetUnchanged(benchmark::State& state)
{
    Run(state, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, true);
}
BENCHMARK(BM_EntityReplicateNetUnchanged)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_EntityReplicateNetEveryGroup(benchmark::State& state)
{
    Run(state, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, false);
}
BENCHMARK(BM_EntityReplicateNetEveryGroup)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_EntityReplicateSavedGame(benchmark::State& state) { Run(state, gcReplicationVisitor::MODE_SAVE_WRITE, false); }
BENCHMARK(BM_EntityReplicateSavedGame)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_EntityReplicatePlainBits(benchmark::State& state)
{
    Replicated entities;
    int const nBits = entities.Pass(gcReplicationVisitor::MODE_SAVE_WRITE, false);
    for (auto _ : state)
        entities.Plain(nBits);
    state.counters["bits"] = nBits;
}
BENCHMARK(BM_EntityReplicatePlainBits)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
