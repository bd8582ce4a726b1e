// Seeds of the heightmap target, each a file of a template block, a shape
// block and a block of drawing data: templates written by their own Write with
// the defaults, with flat collision data, and with tiles, a raw file name and
// sloped heights on a grid of 2 and of 3 tiles; a shape of its own; drawing
// data written field by field with the block writer (the authoring tools
// make it, the system has no writer of its own) for no tiles and for one
// batch of one tile.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "models/eHeightmapTemplate.h"
#include "physics/collision/eHeightmapShape.h"

#include <vector>

namespace {

// nTiles tiles of 25 vertices; one batch per tile with two entries and a
// display list of a few bytes.
void WriteData(cFile& file, int nTiles)
{
    {
        cWriteBlock block(file, 1);
        unsigned int const nVerts = 25u * static_cast<unsigned int>(nTiles);
        block.Write(nVerts);
        std::vector<short> positions(nVerts * 3), texCoords(nVerts * 2);
        std::vector<unsigned char> normals(nVerts);
        std::vector<unsigned short> colors(nVerts);
        for (unsigned int i = 0; i < nVerts; ++i) {
            positions[3 * i] = static_cast<short>(128 * (i % 5));
            positions[3 * i + 1] = static_cast<short>(128 * (i / 5));
            positions[3 * i + 2] = static_cast<short>(i * 7);
            normals[i] = static_cast<unsigned char>(i % 252);
            colors[i] = static_cast<unsigned short>(0xF800 | i);
            texCoords[2 * i] = static_cast<short>(i << 4);
            texCoords[2 * i + 1] = static_cast<short>(-static_cast<int>(i));
        }
        block.Write(static_cast<int>(positions.size()), positions.data());
        block.Write(static_cast<int>(normals.size()), normals.data());
        block.Write(static_cast<int>(colors.size()), colors.data());
        block.Write(static_cast<int>(texCoords.size()), texCoords.data());
        block.Write(static_cast<unsigned int>(nTiles));
        for (int t = 0; t < nTiles; ++t) {
            block.Write(2u);
            unsigned short const entries[] = {static_cast<unsigned short>(t), 0x8001};
            block.Write(2, entries);
            for (float f : {0.0f, 0.0f, -1.0f, 4.0f, 4.0f, 3.0f})
                block.Write(f);
            cHandle().Write(block);
            unsigned char const list[] = {0x98, 0x00, 0x0A, 0x00, 0x05, 0x00, 0x00};
            block.Write(static_cast<unsigned int>(sizeof list));
            block.Write(static_cast<int>(sizeof list), list);
        }
        block.End();
    }
}

FuzzBytes Input(eHeightmapTemplate const& heightmap, eHeightmapShape const& shape, int nTiles)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        heightmap.Write(file);
        shape.Write(file);
        WriteData(file, nTiles);
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz heightmap seeds", 256 * 1024, 0);
    auto* pDefaults = new (&pool) eHeightmapTemplate(nullptr);
    eHeightmapShape lone(nullptr);
    lone.m_heights.SetSize(50, 0.5f);
    seeds.Add("defaults", Input(*pDefaults, lone, 0));
    pDefaults->CreateColData();
    seeds.Add("flat", Input(*pDefaults, lone, 1));
    delete pDefaults;

    for (int nTiles : {2, 3}) {
        auto* pTemplate = new (&pool) eHeightmapTemplate(nullptr);
        pTemplate->m_rawName.Set("hills%d", nTiles);
        pTemplate->m_nTilesPerSide = nTiles;
        pTemplate->m_nVertsPerSide = 4 * nTiles + 1;
        pTemplate->m_fSpacing = 1.5f;
        pTemplate->m_fMinHeight = -2.0f;
        pTemplate->m_fMaxHeight = 6.0f;
        eHeightmapTile tile;
        tile.m_fMinHeight = -2.0f;
        tile.m_fMaxHeight = 6.0f;
        tile.m_nTileWord = 0x11;
        pTemplate->m_tiles.SetSize(nTiles * nTiles, tile);
        pTemplate->CreateColData();
        eHeightmapShape* pShape = pTemplate->GetShape();
        pShape->m_nSurfaceIndex = 1;
        for (int i = 0; i < pShape->m_heights.GetSize(); ++i)
            pShape->m_heights[i] = static_cast<float>(i % 25) * 0.25f - 2.0f;
        seeds.Add(nTiles == 2 ? "two-tiles" : "three-tiles", Input(*pTemplate, *pShape, nTiles * nTiles));
        delete pTemplate;
    }
}
