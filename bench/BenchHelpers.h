#pragma once
// What the benchmarks share: the statistic they report and the disc they
// write their data files to.
//
//     BENCHMARK(BM_BlockRead)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
//
// Every timed benchmark runs several times and reports the minimum beside the
// library's mean and median: the least disturbed run of a machine shared with
// other work, and the figure that the ratio to a baseline is taken from.
#include "core/cFileSystem.h"
#include "tests/fixtures/TestDisc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// Runs of each benchmark that the minimum is taken over.
inline constexpr int kBenchRuns = 5;

// The smallest of the runs' values.
inline double BenchMinimum(std::vector<double> const& values)
{
    return *std::min_element(values.begin(), values.end());
}

// kBenchRuns runs, reported as aggregates with the minimum among them.
inline void MinOfRuns(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->Repetitions(kBenchRuns)->ReportAggregatesOnly(true)->ComputeStatistics("min", BenchMinimum);
}

// The seconds one call of f takes: the fastest of nPasses, for a baseline
// timed beside a benchmark in the same binary.
template <class F>
double BenchFastestSeconds(F&& f, int nPasses = kBenchRuns)
{
    double best = 1e9;
    for (int i = 0; i < nPasses; ++i) {
        auto const t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Reference time over ours, each the fastest of nPasses calls; the two
// alternate so that both see the same load of the machine.
template <class Ours, class Reference>
double BenchSpeedVsReference(Ours&& ours, Reference&& reference, int nPasses)
{
    double fOurs = 1e9, fReference = 1e9;
    for (int i = 0; i < nPasses; ++i) {
        fOurs = std::min(fOurs, BenchFastestSeconds(ours, 1));
        fReference = std::min(fReference, BenchFastestSeconds(reference, 1));
    }
    return fReference / fOurs;
}

// The disc and writable root of every benchmark of the binary, with the file
// system initialised on it: a fresh temporary folder made on first use and
// removed at exit (a run that never asks for it makes none).
inline TestDisc const& BenchDisc()
{
    static TestDisc const s_disc;
    static bool const s_bInitialized = cFileSystem::Initialize(nullptr);
    (void)s_bInitialized;
    return s_disc;
}
