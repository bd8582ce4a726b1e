// cCRC::Calc against zlib's crc32 over the same 1 MiB, in one binary: the
// carry-less path that Calc takes on this processor, and the table path that
// it falls back to elsewhere. x_zlib is zlib's time over ours (above 1 is
// faster than zlib).
#include "bench/BenchHelpers.h"
#include "core/cCRC.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kBytes = 1 << 20;

std::vector<uint8_t> const& Data()
{
    static std::vector<uint8_t> const data = [] {
        std::vector<uint8_t> d(kBytes + 1);
        std::mt19937 rng(1);
        for (uint8_t& b : d)
            b = static_cast<uint8_t>(rng());
        return d;
    }();
    return data;
}

double ZlibSeconds()
{
    uint8_t const* p = Data().data();
    return BenchFastestSeconds([&] { benchmark::DoNotOptimize(crc32(0, p, kBytes)); }, 20);
}

// Times pCalc over 1 MiB from the range's start bit and reports the ratio.
void CalcBench(benchmark::State& state, unsigned int (*pCalc)(void const*, int, int, unsigned int))
{
    int const startBit = static_cast<int>(state.range(0));
    uint8_t const* p = Data().data();
    double seconds = 1e9;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pCalc(p, startBit, startBit + kBytes * 8, 0xFFFFFFFFu));
        seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    state.counters["x_zlib"] = ZlibSeconds() / seconds;
    state.counters["carryless"] = pCalc == &cCRC::Calc && cCRC::HasCarrylessMultiply();
}

void BM_cCRC_Calc(benchmark::State& state) { CalcBench(state, &cCRC::Calc); }
void BM_cCRC_CalcByTable(benchmark::State& state) { CalcBench(state, &cCRC::CalcByTable); }

// From a byte boundary, and from bit 3 (every byte taken through a shift).
BENCHMARK(BM_cCRC_Calc)->Apply(MinOfRuns)->Arg(0)->Arg(3);
BENCHMARK(BM_cCRC_CalcByTable)->Apply(MinOfRuns)->Arg(0)->Arg(3);

void BM_zlib_crc32(benchmark::State& state)
{
    uint8_t const* p = Data().data();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, p, kBytes));
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_zlib_crc32)->Apply(MinOfRuns);

} // namespace
