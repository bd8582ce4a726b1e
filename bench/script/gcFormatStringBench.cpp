// The formatted string's walk: "Score: {0:i} of {1:i}" with two literal
// numbers into a 64-character buffer, beside the core's wide printf-style
// format of "Score: %d of %d" with the same numbers into the same buffer.
// Neither side allocates: both write only into the caller's buffer.
// speed_vs_ref is the format's time over the walk's, each the fastest of
// many passes taken in turn: 1.0 or more means the walk is at least as fast.
#include "bench/BenchHelpers.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cStr.h"
#include "script/gcStringTable.h"
#include "script/values/gcFormatString.h"
#include "script/values/gcValue.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCapacity = 64;
constexpr int kRatioPasses = 200;
// Calls of one pass of the ratio.
constexpr int kCallsPerPass = 1000;
// The two arguments, whole numbers so that both sides print the same.
constexpr float kNumbers[2] = {1250.0f, 99999.0f};

class FormatFixture {
public:
    FormatFixture() : m_pool("FormatStringBench", 256 * 1024, 0)
    {
        m_pTable = new (&m_pool) gcStringTable(nullptr);
        m_pTable->SetGUID(cGUID{0x42454E43u, 0x234});
        m_bAdded = cManager::Add(m_pTable);
        m_pTable->m_strings.SetSize(1);
        m_pTable->Set(0, u"Score: {0:i} of {1:i}");
        m_pFormat = static_cast<gcFormatString*>(gcFormatString::New(&m_pool, nullptr));
        m_pFormat->m_patternTable = cHandleT<gcStringTable>(m_pTable);
        m_pFormat->m_patternEntry = m_pTable->m_strings[0]->GetHandle();
        for (float f : kNumbers) {
            auto* pNumber = static_cast<gcValNumber*>(gcValNumber::New(&m_pool, m_pFormat));
            pNumber->SetValue(f);
            m_pFormat->m_numbers.Add(pNumber);
        }
    }
    ~FormatFixture()
    {
        delete m_pFormat;
        delete m_pTable;
    }

    bool Ready() const { return m_bAdded; }
    void Format() { m_pFormat->Get(m_buffer, kCapacity); }
    void Reference()
    {
        cStrFormat(m_buffer, kCapacity, u"Score: %d of %d", static_cast<int>(kNumbers[0]),
                   static_cast<int>(kNumbers[1]));
    }
    // Whether both sides write the same text.
    bool Agree()
    {
        char16_t ours[kCapacity];
        Format();
        cStrCopy(ours, m_buffer, kCapacity);
        Reference();
        return cStrCompare(ours, m_buffer, false) == 0;
    }
    char16_t const* Buffer() const { return m_buffer; }

private:
    cDynamicMemPool m_pool;
    gcStringTable* m_pTable = nullptr;
    gcFormatString* m_pFormat = nullptr;
    bool m_bAdded = false;
    char16_t m_buffer[kCapacity] = {};
};

void BM_FormatString(benchmark::State& state)
{
    FormatFixture fixture;
    if (!fixture.Ready() || !fixture.Agree()) {
        state.SkipWithError("the formatted string and the reference format disagree");
        return;
    }
    for (auto _ : state) {
        fixture.Format();
        benchmark::DoNotOptimize(fixture.Buffer());
    }
    state.counters["speed_vs_ref"] = BenchSpeedVsReference(
        [&] {
            for (int i = 0; i < kCallsPerPass; ++i) {
                fixture.Format();
                benchmark::DoNotOptimize(fixture.Buffer());
            }
        },
        [&] {
            for (int i = 0; i < kCallsPerPass; ++i) {
                fixture.Reference();
                benchmark::DoNotOptimize(fixture.Buffer());
            }
        },
        kRatioPasses);
}
BENCHMARK(BM_FormatString)->Apply(MinOfRuns)->Unit(benchmark::kNanosecond);

void BM_FormatStringReference(benchmark::State& state)
{
    FormatFixture fixture;
    for (auto _ : state) {
        fixture.Reference();
        benchmark::DoNotOptimize(fixture.Buffer());
    }
}
BENCHMARK(BM_FormatStringReference)->Apply(MinOfRuns)->Unit(benchmark::kNanosecond);

} // namespace
