// The distance and direction values over 1,000 entity pairs, each against a
// plain loop that computes the same from the entities' frames (the lead and
// lob through the entity's own helpers, which both sides share): the ratio
// is the share of the values' own work (the references resolved through the
// running frame, the node lookup, the selector dispatch). The direction
// leads a moving target and lobs under the map's gravity. Neither
// allocates: the host heap's count and the game's, the map's and the
// benchmark's pools hold the same after the timed loops as before.
#include "values/gcValEntityDirection.h"
#include "values/gcValEntityDistance.h"

#include "bench/BenchHelpers.h"
#include "bench/game/BenchMap.h"
#include "core/cMemAllocator.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "script/gcEvent.h"
#include "script/values/gcValue.h"
#include "tests/platform/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kEntities = 100;
constexpr int kPairs = 1000;
constexpr float kSpeed = 30.0f;

class PairWorld {
public:
    PairWorld() : m_map(gcConfig::gcMapRegionPreset_Small), m_pool("gcValEntityDistanceBench", 64 * 1024, 0)
    {
        auto* const pTemplate = static_cast<gcEntityTemplate*>(
            m_map.Map().CreateObject(gcEntityTemplate::Type(), cGUID{0xD1, 1}, false, 0, true));
        pTemplate->SetLoadResult(true);
        for (int i = 0; i < kEntities; ++i) {
            gcEntity* const pEntity = pTemplate->CreateDynamicInstance(cGUID(), -1, -1);
            if (!pEntity)
                std::abort();
            mOCS frame = mOCS::Identity();
            float const f = static_cast<float>(i);
            frame.SetHPR(f * 37.0f, 0.0f, 0.0f);
            frame.position.Set(std::fmod(f * 7.3f, 50.0f), std::fmod(f * 3.1f, 40.0f), std::fmod(f, 5.0f));
            pEntity->SnapTo(frame, true);
            // A controller state of its own (the entity deletes it) with a
            // velocity to lead.
            pEntity->m_pCommonState = new (cMemPool::GetPoolFromPtr(pEntity)) gcEntityControllerCommonState;
            pEntity->m_pCommonState->m_velocity.Set(std::fmod(f, 3.0f) - 1.0f, 1.0f - std::fmod(f, 2.0f), 0.0f);
            m_entities.push_back(pEntity);
        }
        for (int k = 0; k < kPairs; ++k) {
            int const a = k % kEntities;
            m_pairs.push_back({m_entities[a], m_entities[(a + 1 + k / kEntities * 7) % kEntities]});
        }

        m_pDistance = static_cast<gcValEntityDistance*>(gcValEntityDistance::New(&m_pool, nullptr));
        m_pDistance->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
        m_pDirection = static_cast<gcValEntityDirection*>(gcValEntityDirection::New(&m_pool, nullptr));
        m_pDirection->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
        m_pDirection->m_nTargetKind = gcValEntityDirection::Entity;
        m_pDirection->m_nSelector = gcValEntityDirection::Pitch;
        m_pDirection->m_nLead = 1;
        Set(m_pDirection, m_pDirection->m_speed, kSpeed);
        Set(m_pDirection, m_pDirection->m_gravityScale, 1.0f);
        // The two sides must agree before they are timed.
        if (std::fabs(Distances() - PlainDistances()) > 1e-2f || std::fabs(Pitches() - PlainPitches()) > 1e-2f)
            std::abort();
    }
    ~PairWorld()
    {
        delete m_pDistance;
        delete m_pDirection;
        gcEntity::DestroyAllDynamic();
    }

    float Distances() { return Run(*m_pDistance); }
    float Pitches() { return Run(*m_pDirection); }
    float PlainDistances() const
    {
        float fSum = 0.0f;
        for (Pair const& pair : m_pairs) {
            mVec3 d;
            d.Sub(pair.pTarget->GetModel().GetLocalToWorld().position,
                  pair.pSource->GetModel().GetLocalToWorld().position);
            fSum += std::sqrt(d.Dot(d));
        }
        return fSum;
    }
    float PlainPitches() const
    {
        float fSum = 0.0f;
        for (Pair const& pair : m_pairs) {
            mVec3 const from = pair.pSource->GetModel().GetLocalToWorld().position;
            mVec3 const to = gcEntity::LeadPosition(from, pair.pSource->m_pCommonState->m_velocity,
                                                    pair.pTarget->GetModel().GetLocalToWorld().position,
                                                    pair.pTarget->m_pCommonState->m_velocity, kSpeed);
            fSum += gcEntity::CalcLobAngle(from, to, kSpeed, 1.0f, false, false);
        }
        return fSum;
    }
    // The host heap's allocations and the bytes the pools hold.
    long Allocations() { return AllocationCount(); }
    unsigned int Used()
    {
        return m_map.Game().m_dynamicInstancesPool.GetAllocator()->GetUsedSize() +
            gcGame::s_gamePool.GetAllocator()->GetUsedSize() + m_pool.GetAllocator()->GetUsedSize();
    }

private:
    struct Pair {
        gcEntity* pSource;
        gcEntity* pTarget;
    };

    // Each pair as the running event's initiator and first participant.
    float Run(gcValue const& value)
    {
        gcEventParams params;
        gcEventStackData data;
        gcEvent::gcScope const scope(nullptr, &params, &data);
        float fSum = 0.0f;
        for (Pair const& pair : m_pairs) {
            params.m_pInitiator = pair.pSource;
            params.m_pParticipants[0] = pair.pTarget;
            fSum += value.Evaluate();
        }
        return fSum;
    }
    void Set(cBase* pOwner, gcDesiredValue& value, float fValue)
    {
        auto* const pNumber = static_cast<gcValNumber*>(gcValNumber::New(&m_pool, pOwner));
        pNumber->SetValue(fValue);
        value.Set(pNumber);
    }

    BenchMap m_map;
    cDynamicMemPool m_pool;
    std::vector<gcEntity*> m_entities;
    std::vector<Pair> m_pairs;
    gcValEntityDistance* m_pDistance = nullptr;
    gcValEntityDirection* m_pDirection = nullptr;
};

void Report(benchmark::State& state, PairWorld& world, float (PairWorld::*pOurs)(), float (PairWorld::*pPlain)() const)
{
    long const nHeap = world.Allocations();
    unsigned int const nUsed = world.Used();
    for (auto _ : state)
        benchmark::DoNotOptimize((world.*pOurs)());
    // How many times the value's loop takes the plain loop's time.
    double const fRatio = 1.0 /
        BenchSpeedVsReference([&] { benchmark::DoNotOptimize((world.*pOurs)()); },
                              [&] { benchmark::DoNotOptimize((world.*pPlain)()); }, 5);
    // Counted before the counters below, whose entries the library allocates.
    long const nAllocations = world.Allocations() - nHeap;
    unsigned int const nBytes = world.Used() - nUsed;
    state.counters["x_plain_loop"] = fRatio;
    state.counters["heap_allocations"] = static_cast<double>(nAllocations);
    state.counters["bytes_allocated"] = static_cast<double>(nBytes);
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void BM_EntityDistance(benchmark::State& state)
{
    PairWorld world;
    Report(state, world, &PairWorld::Distances, &PairWorld::PlainDistances);
}
BENCHMARK(BM_EntityDistance)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_EntityDirectionLeadAndLob(benchmark::State& state)
{
    PairWorld world;
    Report(state, world, &PairWorld::Pitches, &PairWorld::PlainPitches);
}
BENCHMARK(BM_EntityDirectionLeadAndLob)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
