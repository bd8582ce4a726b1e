// Seeds of the heightmap target: heightmaps written by their own writer (the
// identity frame and a turned, moved one), and heightmap blocks with the
// drawing data the authoring tools store in the platform block, laid out
// with the block writer: the template's 4 x 4 grid with batches over a few
// tiles, the grid without batches, a grid of fewer tiles than the template's
// (which the tile form does not address), and a version-0 platform block
// that is stepped over.
#include "fuzz/heightmap/HeightmapScene.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "models/eHeightmap.h"
#include "tests/fixtures/models/HeightmapDrawingFile.h"

namespace {

FuzzBytes WithDrawing(mOCS const& frame, HeightmapDrawing const& drawing)
{
    return FuzzSeeds::WriteFile([&](cFile& file) { WriteHeightmapWithDrawing(file, frame, drawing); });
}

mBox Box(float x0, float y0, float z0, float x1, float y1, float z1) { return mBox{{x0, y0, z0}, {x1, y1, z1}}; }

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    HeightmapFuzzScene& scene = GetHeightmapScene();
    constexpr int kTiles = HeightmapFuzzScene::kTiles;
    constexpr float kSpacing = HeightmapFuzzScene::kSpacing;

    mOCS turned = mOCS::Identity();
    turned.right = {0.0f, 1.0f, 0.0f};
    turned.forward = {-1.0f, 0.0f, 0.0f};
    turned.position = {3.0f, -1.0f, 0.5f};
    for (mOCS const* pFrame : {&mOCS::Identity(), static_cast<mOCS const*>(&turned)}) {
        eHeightmap heightmap(nullptr);
        heightmap.m_localToWorld = *pFrame;
        seeds.Add(pFrame == &turned ? "written_turned" : "written",
                  FuzzSeeds::WriteFile([&](cFile& file) { heightmap.Write(file); }));
    }

    auto height = [](float x, float) { return 0.25f * x; };
    HeightmapDrawing grid = HeightmapDrawing::Grid(kTiles, kSpacing, height);
    seeds.Add("grid_no_batches", WithDrawing(turned, grid));
    cHandle const material(&scene.m_material);
    grid.AddStrip(Box(-16, -16, -4, -8, -8, -2), material, 0, 10);
    grid.AddStrip(Box(-8, -8, -2, 0, 0, 0), material, 125, 25);
    grid.AddStrip(Box(0, 0, 0, 8, 8, 2), cHandle(), 250, 4);
    grid.AddStrip(Box(8, 8, 2, 16, 16, 4), material, 396, 4);
    seeds.Add("grid_batches", WithDrawing(mOCS::Identity(), grid));

    // Fewer vertices than the template's 4 x 4 tiles: the tile form
    // queues nothing, the batches draw.
    HeightmapDrawing small = HeightmapDrawing::Grid(2, kSpacing, height);
    small.AddStrip(Box(-8, -8, -4, 8, 8, 4), material, 90, 10);
    seeds.Add("grid_too_small", WithDrawing(mOCS::Identity(), small));

    seeds.Add("platform_version_0", FuzzSeeds::WriteFile([&](cFile& file) {
                  eHeightmap const heightmap(nullptr);
                  cWriteBlock block(file, 1);
                  heightmap.eStaticGeom::Write(file);
                  for (int i = 0; i < 12; ++i)
                      block.Write(i % 4 == 0 ? 1.0f : 0.0f);
                  cWriteBlock platform(file, 0);
                  platform.Write(static_cast<unsigned char>(1));
                  platform.Write(0xFFFFFFFFu);
                  platform.End();
                  block.End();
              }));
}
