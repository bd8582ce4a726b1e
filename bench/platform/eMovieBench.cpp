// One 640 x 480 movie frame as the movie loop plays it: read from the disc,
// decoded into the tiled I8 planes, converted and drawn over the frame
// buffer by the software pipeline, presented. Reported in milliseconds per
// frame, against the 33.3 ms a frame of a 30 Hz movie may take (x_frame), and
// against the baseline measured in the same run: libjpeg-turbo decoding the
// same pictures to packed RGB (x_baseline).
#include "bench/BenchHelpers.h"
#include "platform/eMovie.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "sdk/os.h"
#include "sdk/thp.h"
#include "sdk/vi.h"
#include "tests/fixtures/TestMovie.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <vector>

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int kFrames = 12;

THPHostMovie const& Movie()
{
    static THPHostMovie const s_movie = MakeTestMovie(kWidth, kHeight, kFrames, 32000, 2, true, 85);
    return s_movie;
}

// Video up once for the binary, on the kit's virtual retrace so that the
// frame cap waits for nothing, the movie on the benchmark disc.
bool SetUpVideo()
{
    static bool const s_bReady = [] {
        BenchDisc().PutFile("Movies/bench.thp", THPHostWriteMovie(Movie()));
        VIHostSetVirtualRetrace(true);
        THPHostSetPacing(false);
        return eVideoPlatform::Preinitialize() && eVideoPlatform::Initialize();
    }();
    return s_bReady;
}

// libjpeg-turbo alone: every picture of the movie decoded to RGB once.
double BaselineSecondsPerFrame()
{
    tjhandle handle = tjInitDecompress();
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    double const fSeconds = BenchFastestSeconds([&] {
        for (THPHostMovie::Frame const& f : Movie().frames)
            tjDecompress2(handle, f.picture.data(), f.picture.size(), rgb.data(), int(kWidth), 0, int(kHeight),
                          TJPF_RGB, 0);
    });
    tjDestroy(handle);
    return fSeconds / kFrames;
}

void BM_MovieFrame(benchmark::State& state)
{
    if (!SetUpVideo()) {
        state.SkipWithError("video did not come up");
        return;
    }
    eMovie movie;
    if (!movie.Open("bench")) {
        state.SkipWithError("the movie did not open");
        return;
    }
    double fSeconds = 0.0;
    int64_t nShown = 0;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        bool const bMore = movie.Update(nullptr);
        fSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++nShown;
        if (!bMore) {
            state.PauseTiming();
            movie.Close();
            movie.Open("bench");
            state.ResumeTiming();
        }
    }
    movie.Close();
    double const fPerFrame = fSeconds / double(nShown);
    state.counters["ms_per_frame"] = fPerFrame * 1000.0;
    state.counters["x_frame"] = fPerFrame / (1.0 / 30.0);
    state.counters["x_baseline"] = fPerFrame / BaselineSecondsPerFrame();
}

} // namespace

BENCHMARK(BM_MovieFrame)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond)->Iterations(48);

namespace {

// The kit's part alone: each frame read from the disc and decoded into the
// tiled planes, nothing drawn.
void BM_MovieDecode(benchmark::State& state)
{
    if (!SetUpVideo() || !THPSimpleInit(THP_AUDIO_SYSTEM_NONE, nullptr)) {
        state.SkipWithError("the player did not come up");
        return;
    }
    std::vector<uint8_t> work;
    auto const prepare = [&] {
        THPSimpleOpen("Movies/bench.thp");
        work.assign(THPSimpleCalcNeedMemory() + 32, 0);
        THPSimpleSetBuffer(reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(work.data()) + 31) & ~uintptr_t(31)));
        THPSimplePreLoad(true);
    };
    prepare();
    double fSeconds = 0.0;
    int64_t nDecoded = 0;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        int32_t const nResult = THPSimpleDecode(0);
        fSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++nDecoded;
        if (nResult != 0) {
            state.SkipWithError("a frame did not decode");
            break;
        }
    }
    THPSimpleQuit();
    double const fPerFrame = fSeconds / double(nDecoded);
    state.counters["ms_per_frame"] = fPerFrame * 1000.0;
    state.counters["x_frame"] = fPerFrame / (1.0 / 30.0);
    state.counters["x_baseline"] = fPerFrame / BaselineSecondsPerFrame();
}

} // namespace

BENCHMARK(BM_MovieDecode)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond)->Iterations(48);
