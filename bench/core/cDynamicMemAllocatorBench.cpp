// cDynamicMemAllocator against glibc malloc on one churn: mixed sizes from 8
// bytes to 64 KiB (log-uniform), with frees of random live blocks, replayed
// identically by both. The argument says whether each block is written once
// after its allocation, as real callers do (1), or never touched (0). The
// dynamic run replays the same churn through glibc by turns with its own
// runs and reports speed_vs_glibc, glibc's time over its own (the fastest
// run of each: above 1 is faster than glibc). Besides the time per operation, each reports
// what the churn leaves behind before the survivors are freed:
//   live_MiB      bytes asked for by the live blocks;
//   overhead      footprint / live - 1, where the footprint is the memory the
//                 allocator holds up to its highest block in use (the dynamic
//                 arena less its free tail; glibc's heap growth less its
//                 releasable top);
//   free_chunks, frag   (dynamic only) free chunks inside the footprint, and
//                 1 - largest free chunk / free bytes (0: all free space in
//                 one piece).
#include "bench/BenchHelpers.h"
#include "core/cDynamicMemAllocator.h"
#include "core/cMemPool.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kOps = 200000;
constexpr size_t kLiveTarget = 2000; // about 14 MiB live at the mean size

// One step of the churn: allocate nSize bytes into slot nSlot, or free slot nSlot.
struct Op {
    uint32_t nSize; // 0: a free
    uint32_t nSlot;
};

struct Churn {
    std::vector<Op> ops;
    uint32_t nSlots;
};

Churn const& TheChurn()
{
    static Churn const churn = [] {
        Churn c{{}, 0};
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> exponent(3.0, 16.0); // 2^3 .. 2^16 bytes
        std::vector<uint32_t> live;
        std::vector<uint32_t> freeSlots;
        c.ops.reserve(kOps);
        for (int i = 0; i < kOps; ++i) {
            // Grow towards the target, then hover around it.
            bool const bAlloc = live.empty() || (live.size() < kLiveTarget ? rng() % 4 != 0 : rng() % 2 == 0);
            if (bAlloc) {
                uint32_t nSlot;
                if (!freeSlots.empty()) {
                    nSlot = freeSlots.back();
                    freeSlots.pop_back();
                } else {
                    nSlot = c.nSlots++;
                }
                uint32_t const nSize = std::min<uint32_t>(65536, uint32_t(std::exp2(exponent(rng))));
                c.ops.push_back({nSize, nSlot});
                live.push_back(nSlot);
            } else {
                size_t const k = rng() % live.size();
                c.ops.push_back({0, live[k]});
                freeSlots.push_back(live[k]);
                live[k] = live.back();
                live.pop_back();
            }
        }
        return c;
    }();
    return churn;
}

double LiveBytes(std::vector<void*> const& slots, std::vector<uint32_t> const& sizes)
{
    double nLive = 0;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] != nullptr)
            nLive += sizes[i];
    return nLive;
}

void Report(benchmark::State& state, double fLive, double fFootprint)
{
    state.SetItemsProcessed(state.iterations() * kOps);
    state.counters["live_MiB"] = fLive / (1 << 20);
    state.counters["overhead"] = fFootprint / fLive - 1.0;
}

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// What a caller does with a block it has just been given: fills it once.
void WriteOnce(void* p, uint32_t nSize, bool bWrite)
{
    if (bWrite && p != nullptr)
        std::memset(p, int(nSize & 0xFF), nSize);
    benchmark::DoNotOptimize(p);
}

double GlibcFootprint()
{
    struct mallinfo2 const info = mallinfo2();
    return double(info.arena) + double(info.hblkhd) - double(info.keepcost);
}

// glibc's footprint after the process's first replay, which starts from the
// fresh process heap; later ones start from the heap the first one left.
double s_fGlibcFootprint = -1;

// One replay of the churn through glibc, with the survivors left in slots.
// glibc runs with trimming off, so that its heap stays mapped between
// replays as the dynamic arena does: neither side pays for page faults.
void GlibcReplay(Churn const& churn, std::vector<void*>& slots, std::vector<uint32_t>& sizes, bool bWrite)
{
    bool const bFirst = s_fGlibcFootprint < 0;
    if (bFirst)
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    double const fBefore = bFirst ? GlibcFootprint() : 0;
    for (Op const& op : churn.ops) {
        if (op.nSize != 0) {
            slots[op.nSlot] = std::malloc(op.nSize);
            sizes[op.nSlot] = op.nSize;
            WriteOnce(slots[op.nSlot], op.nSize, bWrite);
        } else {
            std::free(slots[op.nSlot]);
            slots[op.nSlot] = nullptr;
        }
    }
    if (bFirst)
        s_fGlibcFootprint = GlibcFootprint() - fBefore;
}

void GlibcFreeAll(std::vector<void*>& slots)
{
    for (void*& p : slots) {
        std::free(p);
        p = nullptr;
    }
}

void BM_cDynamicMemAllocator_Churn(benchmark::State& state)
{
    constexpr unsigned int kArena = 48u << 20;
    bool const bWrite = state.range(0) != 0;
    // One arena for every repetition, touched once, as glibc's heap stays
    // mapped between repetitions: first-touch page faults are no part of it.
    static std::vector<uint8_t> s_memory(size_t(kArena) * 11 / 10, 0);
    cDynamicMemPool pool("bench", kArena, 0, s_memory.data());
    auto& alloc = static_cast<cDynamicMemAllocator&>(*pool.GetAllocator());
    Churn const& churn = TheChurn();
    std::vector<void*> slots(churn.nSlots, nullptr);
    std::vector<uint32_t> sizes(churn.nSlots, 0);
    cDynamicMemAllocator::Census census{};
    double fLive = 0;
    int nFailed = 0;
    double fSeconds = 1e9;
    double fGlibc = 1e9;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        for (Op const& op : churn.ops) {
            if (op.nSize != 0) {
                slots[op.nSlot] = alloc.Malloc(op.nSize, 4, nullptr, 0);
                sizes[op.nSlot] = op.nSize;
                nFailed += slots[op.nSlot] == nullptr;
                WriteOnce(slots[op.nSlot], op.nSize, bWrite);
            } else if (slots[op.nSlot] != nullptr) {
                alloc.Free(slots[op.nSlot]);
                slots[op.nSlot] = nullptr;
            }
        }
        fSeconds = std::min(fSeconds, Seconds(t0));
        state.PauseTiming();
        census = alloc.Validate();
        fLive = LiveBytes(slots, sizes);
        for (void*& p : slots) {
            if (p != nullptr)
                alloc.Free(p);
            p = nullptr;
        }
        // The baseline, run by turns with the dynamic one so that both see
        // the same load of a shared machine.
        auto const t1 = std::chrono::steady_clock::now();
        GlibcReplay(churn, slots, sizes, bWrite);
        fGlibc = std::min(fGlibc, Seconds(t1));
        GlibcFreeAll(slots);
        state.ResumeTiming();
    }
    double const fFootprint = double(alloc.GetCapacity() - 8) - census.m_nTailFree;
    Report(state, fLive, fFootprint);
    unsigned int const nInside = census.m_nFreeChunks - (census.m_nTailFree != 0 ? 1 : 0);
    unsigned int const nInsideBytes = census.m_nFreeBytes - census.m_nTailFree;
    state.counters["free_chunks"] = nInside;
    state.counters["frag"] = census.m_nFreeBytes != 0 ? 1.0 - double(census.m_nLargestFree) / census.m_nFreeBytes : 0;
    state.counters["free_inside_MiB"] = double(nInsideBytes) / (1 << 20);
    state.counters["failed"] = nFailed;
    state.counters["speed_vs_glibc"] = fGlibc / fSeconds;
    if (census.m_pError != nullptr)
        state.SkipWithError(census.m_pError);
}
BENCHMARK(BM_cDynamicMemAllocator_Churn)->Arg(0)->Arg(1)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);

void BM_glibc_malloc_Churn(benchmark::State& state)
{
    bool const bWrite = state.range(0) != 0;
    Churn const& churn = TheChurn();
    std::vector<void*> slots(churn.nSlots, nullptr);
    std::vector<uint32_t> sizes(churn.nSlots, 0);
    double fLive = 0;
    for (auto _ : state) {
        GlibcReplay(churn, slots, sizes, bWrite);
        state.PauseTiming();
        fLive = LiveBytes(slots, sizes);
        GlibcFreeAll(slots);
        state.ResumeTiming();
    }
    Report(state, fLive, s_fGlibcFootprint);
}
BENCHMARK(BM_glibc_malloc_Churn)->Arg(0)->Arg(1)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);

} // namespace
