// One pass of gcTimer::UpdateAll over a full table of 200 timers with empty
// events, a quarter of them stopping and restarting before each pass so
// that the compaction has stopped timers to pass over; the baseline steps
// 200 plain structs of the same fields with a loop.
#include "bench/BenchHelpers.h"
#include "core/cMemPool.h"
#include "script/gcTimer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr int kTimers = gcTimer::s_nMaxActiveTimers;
constexpr int kStep = 10;

class Timers {
public:
    Timers() : m_pool("gcTimerBench", 1u << 20, 0)
    {
        for (int i = 0; i < kTimers; ++i) {
            auto* pTimer = static_cast<gcTimer*>(gcTimer::New(&m_pool, nullptr));
            pTimer->m_duration = 600 + i;
            pTimer->m_nFlags = gcTimer::FLAG_REPEAT;
            pTimer->Activate(true, true);
            m_timers.push_back(pTimer);
        }
    }
    ~Timers()
    {
        gcTimer::DeactivateAll(&m_pool);
        for (gcTimer* pTimer : m_timers)
            delete pTimer;
    }

    // A quarter stopped and started again (keeping their slots), then the
    // pass.
    void Pass()
    {
        for (int i = m_nPass++ % 4; i < kTimers; i += 4) {
            m_timers[i]->Activate(false, false);
            m_timers[i]->Activate(true, false);
        }
        gcTimer::UpdateAll(kStep);
    }
    int Listed() const { return gcTimer::s_nActiveTimers; }

private:
    cDynamicMemPool m_pool;
    std::vector<gcTimer*> m_timers;
    int m_nPass = 0;
};

// The same fields and steps without events or a table.
struct PlainTimer {
    uint32_t nFlags;
    int32_t nElapsed;
    int32_t nDuration;
};

class PlainTimers {
public:
    PlainTimers()
    {
        for (int i = 0; i < kTimers; ++i)
            m_timers[i] = {gcTimer::FLAG_RUNNING | gcTimer::FLAG_REPEAT, 0, 600 + i};
    }
    void Pass()
    {
        for (PlainTimer& timer : m_timers) {
            if (!(timer.nFlags & gcTimer::FLAG_RUNNING))
                continue;
            timer.nElapsed += kStep;
            if (timer.nElapsed > timer.nDuration)
                timer.nElapsed = 0;
        }
        benchmark::ClobberMemory();
    }

private:
    std::array<PlainTimer, kTimers> m_timers;
};

void BM_TimerUpdateAll(benchmark::State& state)
{
    Timers timers;
    PlainTimers plain;
    timers.Pass();
    if (timers.Listed() != kTimers) {
        state.SkipWithError("the table lost a timer");
        return;
    }
    for (auto _ : state)
        timers.Pass();
    // How many times slower than the plain loop.
    state.counters["x_plain"] = 1.0 / BenchSpeedVsReference([&] { timers.Pass(); }, [&] { plain.Pass(); }, 5);
}
BENCHMARK(BM_TimerUpdateAll)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_PlainTimerLoop(benchmark::State& state)
{
    PlainTimers plain;
    for (auto _ : state)
        plain.Pass();
}
BENCHMARK(BM_PlainTimerLoop)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
