#pragma once
// The console drawing data of one heightmap instance, read from the
// instance's platform block into its video pool: the vertex arrays laid out
// tile by tile (the 25 vertices of tile t are records 25t to 25t + 24, row
// by row) and the batches of tiles that share a material, each with a
// prebuilt display list.
//
// Layout (big-endian, read per element):
//   vertex count (u32); positions (count x three s16, 1/128 units); normal
//   indices (count bytes, into the shared normal table); colours (count x
//   u16, RGB565); texture coordinates (count x two s16, 10 fraction bits);
//   batch count (u32); per batch: entry count (u32), the entries (u16 each),
//   bounds minimum and maximum (three floats each), material (handle),
//   display-list size (u32), the display-list bytes.
// Every count is checked against the bytes left in the block before
// anything is taken for it: a count the block cannot hold fails the read,
// which leaves no drawing data and fails nothing else of the file.
#include "core/cHandle.h"
#include "core/cPoolObject.h"
#include "math/mBox.h"
#include "render/eHeightmapMtl.h"

#include <cstdint>

class cMemPool;
class cReadBlock;

// One batch of tiles drawn together with one material.
struct eHeightmapTriList {
    eHeightmapTriList() = default;
    eHeightmapTriList(eHeightmapTriList const&) = delete;
    eHeightmapTriList& operator=(eHeightmapTriList const&) = delete;

    uint32_t m_nEntries = 0;
    // m_nEntries values; the drawing does not read them.
    uint16_t* m_pEntries = nullptr;
    // Local box of the batch's tiles.
    mBox m_bounds{};
    cHandleT<eHeightmapMtl> m_material;
    uint32_t m_nDisplayListSize = 0;
    // 32-byte aligned; commands over the vertex arrays (vertex format 1).
    uint8_t* m_pDisplayList = nullptr;
    // m_nEntries x 40, added to the rendered-triangle count when drawn.
    uint32_t m_nStatistic = 0;
};

class eHeightmapData : public cPoolObject {
public:
    static constexpr unsigned int kDisplayListAlignment = 32;

    eHeightmapData() = default;
    // Returns every block to the pool that owns it (or the platform heap).
    ~eHeightmapData();
    eHeightmapData(eHeightmapData const&) = delete;
    eHeightmapData& operator=(eHeightmapData const&) = delete;

    // Reads the layout above, taking every block from pPool (a video pool),
    // and writes the arrays and display lists out of the data cache. False,
    // with nothing held, when a count exceeds what the block holds, a block
    // cannot be had or the block is damaged.
    bool Read(cReadBlock& block, cMemPool* pPool);
    // Returns everything held.
    void Clear();

    uint32_t m_nBatches = 0;
    eHeightmapTriList* m_pBatches = nullptr;
    uint32_t m_nPositions = 0;
    // Three per vertex.
    int16_t* m_pPositions = nullptr;
    uint8_t* m_pNormals = nullptr;
    uint16_t* m_pColors = nullptr;
    // Two per vertex.
    int16_t* m_pTexCoords = nullptr;
};
