// The latency of a state-machine delivery (gcStateInfo::Send) against the
// derivation depth (1 to 8 machines, each overriding the state of its base)
// and the handler count (1 to 64 handlers in the root state, one per key),
// sending every key in turn; the baseline dispatches the same keys through
// a flat table of the same handlers with a plain loop.
#include "bench/BenchHelpers.h"
#include "core/cMemPool.h"
#include "game/gcGameGlobals.h"
#include "script/gcStateHandler.h"
#include "script/gcStateInfo.h"
#include "script/gcStateMachine.h"
#include "tests/fixtures/TestFactory.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Builds a chain of state machines over one enumeration of keys and times how long each key takes
// to reach its handler. The Dispatch constructor links every machine and state to the one before
// it and puts the handlers in the first state alone, so a key sent to the last machine finds no
// handler in the states between. Send goes through that chain, while Flat scans a vector of the
// same handlers in the same order. Both benchmarks build their own Dispatch outside the timed
// loop.
constexpr int kKeys = 64;

// The raw pointers in m_flat refer to handlers held by the root state, so they are usable only
// while the factory's machines exist.
class Dispatch {
public:
    Dispatch(int nDepth, int nHandlers)
        : m_pool("gcStateInfoBench", 1u << 20, 0), m_globalsPool("gcStateInfoBench globals", 64 * 1024, 0)
    {
        gcGameGlobals::New(&m_globalsPool, nullptr);
        m_pFactory = TestFactory::Create(&m_pool, {172, 183});
        m_pMessages = static_cast<gcEnumeration*>(
            m_pFactory->CreateObject(gcEnumeration::Type(), cGUID(0x42454E00u, 1), false, 0, true));
        m_pMessages->SetLoadResult(true);
        m_pMessages->m_nEnumFlags = gcEnumeration::FLAG_INDEXED;
        // Get(i) is asked for i below nHandlers, so nHandlers must not exceed kKeys; the largest
        // argument, 64, just fits.
        m_pMessages->m_nCount = kKeys;
        gcStatePair base;
        // Null for the first level, which makes that machine the root; nDepth must be at least 1,
        // or m_info would be left with no machine.
        gcStateMachine* pMachine = nullptr;
        for (int nLevel = 0; nLevel < nDepth; ++nLevel) {
            gcStateMachine* pDerived = static_cast<gcStateMachine*>(m_pFactory->CreateObject(
                gcStateMachine::Type(), cGUID(0x42534D00u, static_cast<uint32_t>(nLevel) + 1), false, 0, true));
            pDerived->SetLoadResult(true);
            pDerived->SetBase(cHandleT<gcStateMachine>(pMachine));
            auto* pState = static_cast<gcState*>(gcState::New(&m_pool, pDerived));
            // The same id at every level, with the previous level's pair as base state, is what
            // ties the states into one chain.
            pState->m_nId = 0x00010000u;
            pState->SetBaseState(base);
            pDerived->m_states.Add(pState);
            if (nLevel == 0) {
                for (int i = 0; i < nHandlers; ++i) {
                    auto* pHandler = static_cast<gcStateHandler*>(gcStateHandler::New(&m_pool, pState));
                    pHandler->m_key = m_pMessages->Get(i);
                    pState->m_handlers.Add(pHandler);
                    m_flat.push_back(pHandler);
                }
            }
            // Must follow the Add above, since it reads back the state just added. The pair serves
            // as the next level's base state and, after the last level, as the current state.
            pDerived->GetState(0, &base);
            pDerived->BuildVTable();
            pMachine = pDerived;
        }
        m_info.m_pMachine = pMachine;
        m_info.m_currentState = base;
        for (int i = 0; i < nHandlers; ++i)
            m_keys.push_back(m_pMessages->Get(i));
    }
    ~Dispatch()
    {
        // Members are destroyed after this body, so both pools still exist while the objects made
        // from them are released.
        m_pFactory->Clean(false);
        delete m_pFactory;
        delete gcGameGlobals::s_pInstance;
    }

    // Every key once through the instance; the handled count.
    int Send()
    {
        int nHandled = 0;
        for (gcEnumerationKey const& key : m_keys) {
            gcEventStackData data;
            // A result of exactly 0 counts as handled and adds 1, so a full pass over 64 keys
            // returns 64.
            nHandled += m_info.Send(key, m_params, data) == 0.0f;
        }
        return nHandled;
    }
    // Every key once through the flat table.
    int Flat()
    {
        int nHandled = 0;
        for (gcEnumerationKey const& key : m_keys) {
            gcEventStackData data;
            float fResult = 0.0f;
            // Entry i holds key i, so with distinct keys it is found after i + 1 comparisons: 64
            // handlers cost 64 * 65 / 2 = 2,080 comparisons a pass.
            for (gcStateHandler const* pHandler : m_flat)
                if (pHandler->m_key == key) {
                    nHandled += pHandler->Process(&m_info, m_params, data, &fResult);
                    break;
                }
        }
        return nHandled;
    }
    int Count() const { return static_cast<int>(m_keys.size()); }

private:
    cDynamicMemPool m_pool;
    cDynamicMemPool m_globalsPool;
    TestFactory* m_pFactory = nullptr;
    gcEnumeration* m_pMessages = nullptr;
    gcStateInfo m_info;
    gcEventParams m_params;
    std::vector<gcStateHandler*> m_flat;
    std::vector<gcEnumerationKey> m_keys;
};

void Args(benchmark::internal::Benchmark* pBenchmark)
{
    for (int nDepth : {1, 2, 4, 8})
        for (int nHandlers : {1, 8, 64})
            pBenchmark->Args({nDepth, nHandlers});
    MinOfRuns(pBenchmark);
}

void BM_StateSend(benchmark::State& state)
{
    Dispatch dispatch(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Checked before timing, because a key that finds no handler would make the measured time
    // meaningless.
    if (dispatch.Send() != dispatch.Count()) {
        state.SkipWithError("a key was not handled");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(dispatch.Send());
    // Rate and invert together give seconds per send: 64 keys over 1,000 iterations are 64,000
    // sends, and 6.4 ms for them reads as 100 ns.
    state.counters["per_send"] =
        benchmark::Counter(static_cast<double>(dispatch.Count()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // How many times slower than the flat table.
    state.counters["x_flat"] = 1.0 / BenchSpeedVsReference([&] { dispatch.Send(); }, [&] { dispatch.Flat(); }, 5);
}
BENCHMARK(BM_StateSend)->Apply(Args)->Unit(benchmark::kMicrosecond);

// The depth changes only the setup here, as Flat walks m_flat, whose length is the handler count.
void BM_FlatDispatch(benchmark::State& state)
{
    Dispatch dispatch(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(dispatch.Flat());
    state.counters["per_send"] =
        benchmark::Counter(static_cast<double>(dispatch.Count()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlatDispatch)->Apply(Args)->Unit(benchmark::kMicrosecond);

} // namespace
