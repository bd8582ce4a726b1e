// Resolving entity references inside a running frame: the initiator, a
// player's entity, and a fixed handle stepped through two hops (parent,
// then originator) and a relationship key; each against the baseline of
// one direct handle lookup of the entity it finds, through the object
// manager, in the same binary.
#include "bench/BenchHelpers.h"
#include "core/cMemPool.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcPlayer.h"
#include "script/gcDesiredEntity.h"
#include "script/gcEvent.h"
#include "tests/fixtures/TestFactory.h"

#include <benchmark/benchmark.h>

namespace {

using Helper = gcDesiredEntityHelper;

constexpr int kCalls = 10000;

// Four entities of a template with one relationship set: the fixed one is
// attached to the second, whose originator is the third, which names the
// fourth by the set's first entry. The first is the initiator and player
// 0's entity.
class World {
public:
    World() : m_pool("gcDesiredEntityBench", 1u << 20, 0)
    {
        m_pFactory = TestFactory::Create(&m_pool, {172, 141, 143});
        m_pLinks = static_cast<gcEnumeration*>(Create(gcEnumeration::Type(), {0x454E5500, 1}));
        auto* pEntry = static_cast<gcEnumerationEntry*>(gcEnumerationEntry::New(&m_pool, nullptr));
        gcEnumerationKey key;
        m_pLinks->AddNew(pEntry, &key);
        auto* pTemplate = static_cast<gcEntityTemplate*>(Create(gcEntityTemplate::Type(), {0x54504C00, 1}));
        pTemplate->m_relationshipEnumerations.SetSize(1, cHandleT<gcEnumeration>(m_pLinks));
        for (int i = 0; i < 4; ++i) {
            m_pEntities[i] = static_cast<gcEntity*>(Create(gcEntity::Type(), {0x454E5400u + i, 0x140}));
            m_pEntities[i]->m_template = cHandleT<gcEntityTemplate>(pTemplate);
            m_pEntities[i]->m_relationshipOverrides.SetSize(1, cArray<cHandle>());
            m_pEntities[i]->m_relationshipOverrides[0].SetSize(1, cHandle());
        }
        gcEntity& fixed = *m_pEntities[0];
        fixed.m_pParent = m_pEntities[1];
        fixed.m_pNextSibling = fixed.m_pPrevSibling = &fixed;
        m_pEntities[1]->m_pFirstChild = &fixed;
        m_pEntities[1]->SetOriginator(m_pEntities[2]);
        m_pEntities[2]->m_relationshipOverrides[0][0] = cHandle(m_pEntities[3]);
        m_savedPlayer = gcPlayer::s_players[0].m_entity;
        gcPlayer::s_players[0].m_entity = cHandleT<gcEntity>(m_pEntities[0]);
        m_params.m_pInitiator = m_pEntities[0];
    }
    ~World()
    {
        // The attachment was linked by hand; an entity is freed only out of
        // the attach tree.
        gcEntity& fixed = *m_pEntities[0];
        fixed.m_pParent = nullptr;
        fixed.m_pNextSibling = fixed.m_pPrevSibling = nullptr;
        m_pEntities[1]->m_pFirstChild = nullptr;
        gcPlayer::s_players[0].m_entity = m_savedPlayer;
        m_pFactory->Clean(false);
        delete m_pFactory;
    }

    // A reference of the primary; the fixed one with both hops and the key.
    gcDesiredEntity* Reference(Helper::gcPrimary ePrimary)
    {
        auto* p = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&m_pool, nullptr));
        p->m_entity.m_nPrimary = ePrimary;
        if (ePrimary == Helper::EntityHandle) {
            p->m_entity = Helper(Helper::EntityHandle, Helper::RelationParent, Helper::RelationOriginator);
            p->m_entity.m_handle = cHandleT<gcEntity>(m_pEntities[0]);
            p->m_relation.m_source.m_key = m_pLinks->Get(0);
        }
        return p;
    }

    gcEntity* m_pEntities[4] = {};
    gcEventParams m_params;
    gcEventStackData m_data;

private:
    cObject* Create(cType const* pType, cGUID const& guid)
    {
        cObject* pObject = m_pFactory->CreateObject(pType, guid, false, 0, true);
        pObject->SetLoadResult(true);
        return pObject;
    }

    cDynamicMemPool m_pool;
    TestFactory* m_pFactory = nullptr;
    gcEnumeration* m_pLinks = nullptr;
    cHandleT<gcEntity> m_savedPlayer;
};

void BM_DesiredEntityGet(benchmark::State& state)
{
    World world;
    auto const ePrimary = static_cast<Helper::gcPrimary>(state.range(0));
    gcDesiredEntity* pRef = world.Reference(ePrimary);
    gcEvent::gcScope scope(nullptr, &world.m_params, &world.m_data);
    gcEntity* const pExpected = ePrimary == Helper::EntityHandle ? world.m_pEntities[3] : world.m_pEntities[0];
    if (pRef->Get(true) != pExpected) {
        state.SkipWithError("the reference finds another entity");
        delete pRef;
        return;
    }
    cHandleT<gcEntity> const direct(pExpected);
    auto const resolve = [&] { benchmark::DoNotOptimize(pRef->Get(true)); };
    for (auto _ : state)
        resolve();
    // How many direct handle lookups one resolution costs, timed over runs
    // of kCalls calls each.
    state.counters["x_lookup"] = 1.0 /
        BenchSpeedVsReference(
                                     [&] {
                                         for (int i = 0; i < kCalls; ++i)
                                             resolve();
                                     },
                                     [&] {
                                         for (int i = 0; i < kCalls; ++i)
                                             benchmark::DoNotOptimize(direct.Get());
                                     },
                                     5);
    delete pRef;
}
BENCHMARK(BM_DesiredEntityGet)
    ->ArgName("primary")
    ->Arg(Helper::EntityInitiator)
    ->Arg(Helper::EntityPlayer1)
    ->Arg(Helper::EntityHandle)
    ->Apply(MinOfRuns)
    ->Unit(benchmark::kNanosecond);

void BM_DirectHandleLookup(benchmark::State& state)
{
    World world;
    cHandleT<gcEntity> const direct(world.m_pEntities[3]);
    for (auto _ : state)
        benchmark::DoNotOptimize(direct.Get());
}
BENCHMARK(BM_DirectHandleLookup)->Apply(MinOfRuns)->Unit(benchmark::kNanosecond);

} // namespace
