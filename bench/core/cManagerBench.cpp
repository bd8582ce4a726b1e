// Handle resolution (cHandle::Get through the object manager), alone and
// while another thread registers and unregisters objects, against a
// std::unordered_map lookup of the same handles: alone, and guarded by a
// mutex while another thread inserts and erases, as a map shared with the
// loader thread would have to be. Items are lookups: the time per item is
// the time per Get.
#include "bench/BenchHelpers.h"
#include "core/cHandle.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cObject.h"
#include "tests/fixtures/TestObjects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kLive = 4096;  // objects whose handles are resolved
constexpr int kChurn = 2048; // objects the other thread registers and removes
constexpr int kLookups = 1 << 16;

cMemPool* BenchPool()
{
    static cDynamicMemPool s_pool("Manager bench", 4u << 20, cMemAllocator::FLAG_THREAD_SAFE);
    return &s_pool;
}

TestObject* MakeObject(uint32_t n)
{
    TestObject* pObject = static_cast<TestObject*>(TestObject::New(BenchPool(), nullptr));
    pObject->SetGUID(cGUID(0x42000000 + n, 0x0BADF00D));
    return pObject;
}

// kLive registered objects and kLookups of their handles in random order,
// made once for every benchmark.
struct LiveSet {
    std::vector<TestObject*> objects;
    std::vector<cHandle> lookups;

    LiveSet()
    {
        for (int i = 0; i < kLive; ++i) {
            objects.push_back(MakeObject(static_cast<uint32_t>(i)));
            cManager::Add(objects.back());
        }
        std::mt19937 rng(7);
        for (int i = 0; i < kLookups; ++i)
            lookups.push_back(cHandle(objects[rng() % kLive]));
    }
};

LiveSet const& Live()
{
    static LiveSet const s_live;
    return s_live;
}

// Another thread that registers kChurn objects and removes them again, over
// and over, until it is stopped; pAdd and pRemove do the work.
class Churn {
public:
    template <class Add, class Remove>
    Churn(Add add, Remove remove)
        : m_thread([this, add, remove] {
              while (!m_bStop.load(std::memory_order_relaxed)) {
                  for (int i = 0; i < kChurn; ++i)
                      add(i);
                  for (int i = 0; i < kChurn; ++i)
                      remove(i);
                  m_nRounds.fetch_add(1, std::memory_order_relaxed);
              }
          })
    {
    }
    ~Churn()
    {
        m_bStop.store(true);
        m_thread.join();
    }
    long Rounds() const { return m_nRounds.load(); }

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<long> m_nRounds{0};
    std::thread m_thread;
};

std::vector<TestObject*> const& ChurnObjects()
{
    static std::vector<TestObject*> const s_objects = [] {
        std::vector<TestObject*> objects;
        for (int i = 0; i < kChurn; ++i)
            objects.push_back(MakeObject(0x100000 + static_cast<uint32_t>(i)));
        return objects;
    }();
    return s_objects;
}

void ResolveAll(benchmark::State& state, std::vector<cHandle> const& lookups)
{
    for (auto _ : state) {
        for (cHandle const& handle : lookups)
            benchmark::DoNotOptimize(handle.Get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lookups.size()));
}

void BM_cManager_Get(benchmark::State& state) { ResolveAll(state, Live().lookups); }

void BM_cManager_GetWhileRegistering(benchmark::State& state)
{
    std::vector<cHandle> const& lookups = Live().lookups;
    std::vector<TestObject*> const& churn = ChurnObjects();
    Churn other([&](int i) { cManager::Add(churn[i]); }, [&](int i) { cManager::Remove(churn[i]); });
    ResolveAll(state, lookups);
    state.counters["churn_rounds"] = static_cast<double>(other.Rounds());
}

std::unordered_map<uint32_t, cObject*> MakeMap()
{
    std::unordered_map<uint32_t, cObject*> map;
    for (TestObject* pObject : Live().objects)
        map.emplace(pObject->GetHandle(), pObject);
    return map;
}

void BM_unordered_map_find(benchmark::State& state)
{
    std::vector<cHandle> const& lookups = Live().lookups;
    std::unordered_map<uint32_t, cObject*> const map = MakeMap();
    for (auto _ : state) {
        for (cHandle const& handle : lookups) {
            auto it = map.find(handle.m_nHandle);
            benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lookups.size()));
}

void BM_unordered_map_find_LockedWhileInserting(benchmark::State& state)
{
    std::vector<cHandle> const& lookups = Live().lookups;
    std::unordered_map<uint32_t, cObject*> map = MakeMap();
    std::mutex mutex;
    std::vector<TestObject*> const& churn = ChurnObjects();
    Churn other(
        [&](int i) {
            std::lock_guard lock(mutex);
            map.emplace(0x80000000u + static_cast<uint32_t>(i), churn[i]);
        },
        [&](int i) {
            std::lock_guard lock(mutex);
            map.erase(0x80000000u + static_cast<uint32_t>(i));
        });
    for (auto _ : state) {
        for (cHandle const& handle : lookups) {
            std::lock_guard lock(mutex);
            auto it = map.find(handle.m_nHandle);
            benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lookups.size()));
    state.counters["churn_rounds"] = static_cast<double>(other.Rounds());
}

BENCHMARK(BM_cManager_Get)->Apply(MinOfRuns);
BENCHMARK(BM_cManager_GetWhileRegistering)->Apply(MinOfRuns)->UseRealTime();
BENCHMARK(BM_unordered_map_find)->Apply(MinOfRuns);
BENCHMARK(BM_unordered_map_find_LockedWhileInserting)->Apply(MinOfRuns)->UseRealTime();

} // namespace
