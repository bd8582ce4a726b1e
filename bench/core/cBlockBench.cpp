// Block write and read throughput for a file of 100,000 small nested
// records, against a plain fwrite and fread of the same bytes: the ratios
// (x_fwrite, x_fread: our time over theirs) are what the block layer costs
// over the bytes themselves.
//
// A record: a version-1 block holding a u32, a float and a nested version-1
// block of a short, a bool and a GUID (52 bytes with headers and padding).
#include "bench/BenchHelpers.h"
#include "core/cFile.h"
#include "core/cGUID.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr char const* kFileName = "records.bin";

void WriteRecords()
{
    cFile file;
    file.Create(kFileName);
    for (int i = 0; i < kRecords; ++i) {
        cWriteBlock record(file, 1);
        record.Write(static_cast<unsigned int>(i));
        record.Write(static_cast<float>(i) * 0.5f);
        cWriteBlock inner(file, 1);
        inner.Write(static_cast<short>(i));
        inner.Write((i & 1) != 0);
        inner.Write(cGUID(static_cast<uint32_t>(i), ~static_cast<uint32_t>(i)));
    }
    file.Close(false);
}

// Returns a sum of what was read, so that nothing is optimised away; 0 when
// the file does not open or does not read whole (the benchmark then fails).
uint64_t ReadRecords()
{
    cFile file;
    if (!file.Open(kFileName))
        return 0;
    uint64_t nSum = 0;
    for (int i = 0; i < kRecords; ++i) {
        cReadBlock record(file, 1, true);
        unsigned int nId;
        float f;
        record.Read(nId);
        record.Read(f);
        cReadBlock inner(file, 1, true);
        short s;
        bool b;
        cGUID guid;
        inner.Read(s);
        inner.Read(b);
        inner.Read(guid);
        nSum += nId + static_cast<uint64_t>(f) + static_cast<uint16_t>(s) + b + guid.m_nSecond;
    }
    bool const bSound = !file.HasFailed();
    file.Close(true);
    return bSound ? nSum : 0;
}

// The baseline: the same bytes with fread, 32 KiB at a time.
uint64_t FreadRecords()
{
    std::FILE* p = std::fopen((BenchDisc().Path() / kFileName).c_str(), "rb");
    std::vector<unsigned char> buffer(0x8000);
    uint64_t nSum = 0;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
        nSum += buffer[n - 1];
    std::fclose(p);
    return nSum;
}

// The other baseline: the same bytes, already in memory, written with
// fwrite 32 KiB at a time to a file of their own.
void FwriteRecords(std::vector<char> const& bytes)
{
    std::FILE* p = std::fopen((BenchDisc().Path() / "fwrite.bin").c_str(), "wb");
    for (size_t nAt = 0; nAt < bytes.size(); nAt += 0x8000)
        std::fwrite(bytes.data() + nAt, 1, std::min<size_t>(0x8000, bytes.size() - nAt), p);
    std::fclose(p);
}

std::vector<char> RecordBytes()
{
    std::ifstream in(BenchDisc().Path() / kFileName, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t FileBytes() { return std::filesystem::file_size(BenchDisc().Path() / kFileName); }

double FreadSeconds()
{
    return BenchFastestSeconds([] { benchmark::DoNotOptimize(FreadRecords()); });
}

double FwriteSeconds()
{
    std::vector<char> const bytes = RecordBytes();
    return BenchFastestSeconds([&] { FwriteRecords(bytes); });
}

void BM_BlockWrite(benchmark::State& state)
{
    BenchDisc();
    double seconds = 1e9;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        WriteRecords();
        seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["x_fwrite"] = seconds / FwriteSeconds();
}

void BM_BlockRead(benchmark::State& state)
{
    BenchDisc();
    WriteRecords();
    double seconds = 1e9;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        uint64_t const nSum = ReadRecords();
        benchmark::DoNotOptimize(nSum);
        if (nSum == 0) {
            state.SkipWithError("the record file did not read whole");
            break;
        }
        seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["x_fread"] = seconds / FreadSeconds();
}

void BM_PlainFread(benchmark::State& state)
{
    BenchDisc();
    WriteRecords();
    for (auto _ : state)
        benchmark::DoNotOptimize(FreadRecords());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

void BM_PlainFwrite(benchmark::State& state)
{
    BenchDisc();
    WriteRecords();
    std::vector<char> const bytes = RecordBytes();
    for (auto _ : state)
        FwriteRecords(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

} // namespace

BENCHMARK(BM_BlockWrite)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockRead)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFread)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFwrite)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
