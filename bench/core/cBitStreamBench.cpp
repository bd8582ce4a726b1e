// Bit-stream write and read throughput for a mix of widths (1 to 32 bits,
// with and without the shortcut, floats and fixed point) at every alignment.
#include "bench/BenchHelpers.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Times packing and unpacking one fixed pseudo-random sequence of 4096 fields as a bit stream. The
// write benchmark packs the sequence into a shared buffer, starting over on each iteration. The
// read benchmark fills that buffer itself before timing, so it does not depend on the write
// benchmark having run. Both walk the same field list, which gives the reader the widths and
// kinds.
struct Field {
    uint32_t value;
    int width; // 1 to 32
    int kind;  // 0 unsigned, 1 unsigned with shortcut, 2 float, 3 fixed 14+10
};

constexpr int kFields = 4096;

std::vector<Field> const& Fields()
{
    static std::vector<Field> const fields = [] {
        std::vector<Field> f(kFields);
        std::mt19937 rng(2);
        for (Field& x : f) {
            x.width = 1 + static_cast<int>(rng() % 32);
            // Shifting a 32-bit value by 32 is undefined, so full width takes its own mask; width
            // 5 gives (1 << 5) - 1 = 31.
            x.value = static_cast<uint32_t>(rng()) & (x.width == 32 ? ~0u : (1u << x.width) - 1u);
            x.kind = static_cast<int>(rng() % 8);
            // Draws 0 to 4 become kind 0, and 5, 6 and 7 become 1, 2 and 3.
            x.kind = x.kind < 5 ? 0 : x.kind - 4; // mostly plain integers
        }
        return f;
    }();
    return fields;
}

void WriteAll(cOutStream& s)
{
    for (Field const& f : Fields()) {
        switch (f.kind) {
        case 0: s.Write(f.value, f.width, false); break;
        case 1: s.Write(f.value & 3u, f.width, true); break;
        case 2: s.Write(static_cast<float>(f.value), false); break;
        // The mask caps the value at 65535 / 64, just under 1024, in steps of 1/64.
        default: s.Write(static_cast<float>(f.value & 0xFFFFu) / 64.0f, 14, 10, false); break;
        }
    }
}

std::vector<uint8_t>& Buffer()
{
    // Five bytes per field leave 8 bits beyond a full 32-bit value.
    static std::vector<uint8_t> buf(kFields * 5);
    return buf;
}

void BM_cOutStream_MixedWrite(benchmark::State& state)
{
    std::vector<uint8_t>& buf = Buffer();
    int bits = 0;
    for (auto _ : state) {
        cOutStream s(buf.data(), static_cast<int>(buf.size()));
        WriteAll(s);
        bits = s.m_nBitPos;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFields);
    // Rounds up to whole bytes: 13 bits count as 2.
    state.SetBytesProcessed(state.iterations() * ((bits + 7) / 8));
}
BENCHMARK(BM_cOutStream_MixedWrite)->Apply(MinOfRuns);

void BM_cInStream_MixedRead(benchmark::State& state)
{
    std::vector<uint8_t>& buf = Buffer();
    cOutStream out(buf.data(), static_cast<int>(buf.size()));
    WriteAll(out);
    int const size = (out.m_nBitPos + 7) / 8;
    for (auto _ : state) {
        cInStream s(buf.data(), size);
        uint32_t sum = 0;
        for (Field const& f : Fields()) {
            unsigned u;
            float x;
            // Kinds, widths and order must mirror WriteAll, since a field read at another width
            // would shift all those after it.
            switch (f.kind) {
            case 0:
                s.Read(u, f.width, false);
                sum += u;
                break;
            case 1:
                s.Read(u, f.width, true);
                sum += u;
                break;
            case 2:
                s.Read(x, false);
                sum += static_cast<uint32_t>(x);
                break;
            default:
                s.Read(x, 14, 10, false);
                sum += static_cast<uint32_t>(x);
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFields);
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_cInStream_MixedRead)->Apply(MinOfRuns);

} // namespace
