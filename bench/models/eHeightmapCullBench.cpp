// Culling a terrain of 256 tiles (16 x 16, spacing 4) by tiles, as a pass
// that replaces the materials does: the tile form maps the box of the view
// volume onto the grid and tests heights only; against the naive cull
// written here, which tests every tile's box against the six planes of the
// frustum (no shortcut) and queues those inside. The camera looks across the
// terrain from above one edge with a 75 degree field of view, so that a
// good part of the grid is in view.
//
// ns per cull of the 256 tiles; the ratio (naive / ours) is reported as a
// counter, with the records each cull queued.
#include "bench/BenchHelpers.h"

#include "core/cManager.h"
#include "core/cMemPool.h"
#include "math/mBox.h"
#include "math/mFrustum.h"
#include "models/eHeightmap.h"
#include "models/eHeightmapData.h"
#include "models/eHeightmapTemplate.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eHeightmapMtl.h"
#include "tests/fixtures/HeightmapTerrain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kTiles = 16;
constexpr float kSpacing = 4.0f;
constexpr int kCullsPerPass = 200;

class BenchHeightmapMtl : public eHeightmapMtl {
public:
    BenchHeightmapMtl() : eHeightmapMtl(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
    void ApplyDynamic(eCamera const&, eWorld const*, mOCS const&, float, float, mVec3 const&, float, int,
                      eTexture const*, unsigned int) const override
    {
    }
};

struct TerrainScene {
    TerrainScene()
    {
        cManager::Add(&material);
        terrain = std::make_unique<HeightmapTerrain>(
            &pool, kTiles, kSpacing, [](float x, float y) { return 6.0f * std::sin(0.05f * x) * std::cos(0.07f * y); });
        eHeightmapTemplate& t = terrain->Template();
        for (int i = 0; i < t.m_tiles.GetSize(); ++i) {
            float const* p = &terrain->Shape().m_heights[25 * i];
            t.m_tiles[i].m_fMinHeight = *std::min_element(p, p + 25);
            t.m_tiles[i].m_fMaxHeight = *std::max_element(p, p + 25);
            t.m_tiles[i].m_material = cHandleT<eHeightmapMtl>(&material);
        }
        heightmap.m_pTemplate = &t;
        heightmap.Reset(&pool, true);
        // The tile form reads only the vertex count of the drawing data.
        heightmap.m_pData = new (&pool) eHeightmapData();
        heightmap.m_pData->m_nPositions = 25 * kTiles * kTiles;
        heightmap.GetLocalToWorld();

        camera.SetFOV(75.0f, 1.0f, 200.0f);
        mOCS pose = mOCS::Identity();
        pose.position = {0.0f, -80.0f, 30.0f};
        pose.forward = mVec3(0.0f, 0.8f, -0.6f);
        pose.up = mVec3(0.0f, 0.6f, 0.8f);
        camera.SetCameraToWorld(pose, true);
        override = cHandleT<eMaterial>(&material);
        pBins = std::make_unique<eCameraBins>(0x0F, nullptr);
    }

    // The naive cull: every tile's box in the heightmap's frame tested
    // against every plane of the frustum carried into that frame.
    void NaiveCull() const
    {
        eHeightmapTemplate const& t = terrain->Template();
        mFrustum local;
        for (int i = 0; i < mFrustum::kPlaneCount; ++i)
            local.planes[i].XformInv(camera.m_worldFrustum.planes[i], heightmap.m_localToWorld);
        for (int nRow = 0; nRow < kTiles; ++nRow)
            for (int nColumn = 0; nColumn < kTiles; ++nColumn) {
                eHeightmapTile const& tile = t.m_tiles[t.GetTileIndex(nColumn, nRow)];
                float const x = 4.0f * kSpacing * float(nColumn - kTiles / 2);
                float const y = 4.0f * kSpacing * float(nRow - kTiles / 2);
                mBox const box{{x, y, tile.m_fMinHeight},
                               {x + 4.0f * kSpacing, y + 4.0f * kSpacing, tile.m_fMaxHeight}};
                if (local.Clip(box, mFrustum::kClipStart) == 0)
                    continue;
                eHeightmapMtl const* pMaterial = tile.m_material.Get();
                pBins->AddDrawInfo(&material, material.m_pVertexShader, pMaterial->m_nBinMask, 0, &camera, &heightmap,
                                   static_cast<unsigned short>((nRow << 4) | nColumn), 0.0f, 1.0f, 1.0f);
            }
    }

    cDynamicMemPool pool{"HeightmapCullBench", 1024 * 1024, 0};
    BenchHeightmapMtl material;
    std::unique_ptr<HeightmapTerrain> terrain;
    eHeightmap heightmap{nullptr};
    eCamera camera;
    cHandleT<eMaterial> override;
    std::unique_ptr<eCameraBins> pBins;
    unsigned int nCullId = 1;
};

TerrainScene& GetScene()
{
    static TerrainScene s_scene;
    return s_scene;
}

void OursOnce(TerrainScene& scene)
{
    scene.pBins->m_nNumDrawInfos = 0;
    scene.heightmap.Cull(scene.nCullId++, scene.camera, scene.camera.m_worldFrustum, scene.pBins.get(), 0x40, 1,
                         &scene.override, 1.0f);
}

void NaiveOnce(TerrainScene& scene)
{
    scene.pBins->m_nNumDrawInfos = 0;
    scene.NaiveCull();
}

void OursPass()
{
    for (int n = 0; n < kCullsPerPass; ++n)
        OursOnce(GetScene());
}

void NaivePass()
{
    for (int n = 0; n < kCullsPerPass; ++n)
        NaiveOnce(GetScene());
}

void BM_HeightmapTileCull(benchmark::State& state)
{
    TerrainScene& scene = GetScene();
    for (auto _ : state) {
        OursOnce(scene);
        benchmark::DoNotOptimize(scene.pBins->m_nNumDrawInfos);
    }
    state.counters["records"] = scene.pBins->GetNumDrawInfos();
    state.counters["vs_naive"] = BenchSpeedVsReference(OursPass, NaivePass, kBenchRuns);
}

void BM_NaiveTileCull(benchmark::State& state)
{
    TerrainScene& scene = GetScene();
    for (auto _ : state) {
        NaiveOnce(scene);
        benchmark::DoNotOptimize(scene.pBins->m_nNumDrawInfos);
    }
    state.counters["records"] = scene.pBins->GetNumDrawInfos();
}

} // namespace

BENCHMARK(BM_HeightmapTileCull)->Apply(MinOfRuns)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_NaiveTileCull)->Apply(MinOfRuns)->Unit(benchmark::kNanosecond);
