// Full-frame passes of the borrowed frame buffer: one stencil pass (the
// frame saved and cleared, the counts copied out, the saved frame drawn
// back) and the Select and Unselect of a 256 x 256 render target (depth and
// colour of the corner saved, the corner copied into the target, the saved
// corner drawn back), in ms, each against memcpy of the bytes those copies
// and restores move, timed in the same binary: memcpy_ratio is memcpy's time
// over ours (1.0 would be as fast as copying the bytes in memory alone).
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchHelpers.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eRenderTarget.h"
#include "sdk/gx.h"
#include "sdk/vi.h"

namespace {

using P = eVideoPlatform;

constexpr int kRatioPasses = 10;
constexpr size_t kFrameRGBA8 = 640 * 456 * 4;
constexpr size_t kFrameRGB565 = 640 * 456 * 2;
constexpr size_t kTarget = 256 * 256 * 4;

// Video brought up as start-up does, a 256 x 256 target read from its file,
// and memory for the baseline's copies.
struct Scene {
    cDynamicMemPool loading{"BenchTargetLoad", 64 * 1024, 0};
    cDynamicMemPool video{"BenchTargetVideo", 64 * 1024, 0};
    eRenderTarget target{nullptr};
    std::vector<uint8_t> from = std::vector<uint8_t>(kFrameRGBA8, 7), to = std::vector<uint8_t>(kFrameRGBA8);

    Scene()
    {
        VIHostSetVirtualRetrace(true);
        GXHostSetRecording(false);
        P::Preinitialize();
        eDisplayList::Initialize();
        P::ResetState();
        eVideo::SetViewport(nullptr);
        loading.SetValue(cMemPool::s_videoPoolKey, &video);
        BenchDisc();
        eRenderTarget written(nullptr);
        written.m_nWidth = written.m_nHeight = 256;
        {
            cFile file;
            file.Create("target.txr");
            written.Write(file);
            file.Close(true);
        }
        cFile file;
        file.Open("target.txr");
        target.Read(file, &loading);
        file.Close(false);
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

void StencilPass()
{
    eDisplayList::Flip();
    P::s_nCurStencilState = 0;
    P::EnableStencil(true);
    P::ApplyStencilTexture(0);
}

// Frame to copy, frame to stencil image, copy back to the frame.
void StencilBytes(Scene& scene)
{
    std::memcpy(scene.to.data(), scene.from.data(), kFrameRGBA8);
    std::memcpy(scene.from.data(), scene.to.data(), kFrameRGB565);
    std::memcpy(scene.to.data(), scene.from.data(), kFrameRGBA8);
    benchmark::ClobberMemory();
}

void SelectUnselect(Scene& scene)
{
    eDisplayList::Flip();
    scene.target.Select(cHandleT<eTexture>(), false, false, 0xFF000000u, nullptr);
    scene.target.Unselect();
}

// Depth and colour saved, the corner into the target, colour and depth back.
void SelectBytes(Scene& scene)
{
    for (int i = 0; i < 5; ++i)
        std::memcpy(scene.to.data() + (i % 2) * kTarget, scene.from.data() + ((i + 1) % 2) * kTarget, kTarget);
    benchmark::ClobberMemory();
}

void BM_StencilPass(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        StencilPass();
    state.counters["memcpy_ratio"] =
        BenchSpeedVsReference([] { StencilPass(); }, [&] { StencilBytes(scene); }, kRatioPasses);
    P::s_nCurStencilState = 0;
}
BENCHMARK(BM_StencilPass)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);

void BM_SelectUnselect256(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        SelectUnselect(scene);
    state.counters["memcpy_ratio"] =
        BenchSpeedVsReference([&] { SelectUnselect(scene); }, [&] { SelectBytes(scene); }, kRatioPasses);
}
BENCHMARK(BM_SelectUnselect256)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);

} // namespace
