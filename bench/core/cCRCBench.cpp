// cCRC::Calc against zlib's crc32 over the same 1 MiB, in one binary.
#include "bench/BenchHelpers.h"
#include "core/cCRC.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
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

void BM_cCRC_Calc(benchmark::State& state)
{
    int const startBit = static_cast<int>(state.range(0));
    uint8_t const* p = Data().data();
    for (auto _ : state)
        benchmark::DoNotOptimize(cCRC::Calc(p, startBit, startBit + kBytes * 8, 0xFFFFFFFFu));
    state.SetBytesProcessed(state.iterations() * kBytes);
}
// From a byte boundary, and from bit 3 (every byte taken through a shift).
BENCHMARK(BM_cCRC_Calc)->Apply(MinOfRuns)->Arg(0)->Arg(3);

void BM_zlib_crc32(benchmark::State& state)
{
    uint8_t const* p = Data().data();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, p, kBytes));
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_zlib_crc32)->Apply(MinOfRuns);

} // namespace
