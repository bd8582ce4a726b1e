#pragma once
// Row passes: the stages of a screen-aligned pass (the movie's planes
// turned to colour, any full-screen pass of several stages) shaded a row at
// a time instead of a pixel at a time, with the general pixel loop's
// arithmetic (sdk/gx/Raster.cpp).
//
// A triangle qualifies when nothing a stage reads changes along a row but
// its texels: no perspective, every coordinate a stage reads from a 2x4
// matrix with s stepping in x alone and t in y alone, no texture whose level
// of detail selects anything, flat rasterised colours, registers programmed
// within the signed registers' -1024..1023 (the stages run in 16-bit
// lanes; the caller leaves out depth compares and fog). Then each column of
// the triangle's box reads the same texel positions (and bilinear weights)
// on every row, and each row the same on every column: they are found once
// per triangle with the sampler's own arithmetic, and a row's samples are
// table look-ups. The stages then run over a block of a row, input by input,
// each the formula of the general loop on whole arrays.
//
// Internal to the graphics stand-in.
#include "sdk/gx/DrawState.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gx {

// A triangle's row pass: its box (inclusive), the rasterised channels' flat
// values, and where its look-ups start in the batch's maps.
struct RowPassJob {
    int x0, x1, y0, y1;
    int ras[2][4];
    size_t nMap;
};

// The planes of a texture coordinate's s and t: a value at the pixel centre
// (fx, fy) is (base + dy x fy) + dx x fx, as the pixel loop takes it.
struct RowPassCoord {
    float s[3], t[3]; // base, dx, dy
};

// Appends the triangle's column and row look-ups to `maps` and sets
// job.nMap; false (`maps` as it was) when the state or the triangle does not
// qualify. job's box and colours (-1 where a channel varies) are set by the
// caller; the state's samplers are built.
bool SetUpRowPass(DrawState const& d, RowPassCoord const (&coords)[GX_MAX_TEXCOORD], bool bPerspective,
                  std::vector<uint16_t>& maps, RowPassJob& job);

// The source colours (R, G, B, A, each 0..255) the stages give the pixels
// xFirst..xLast of row y (within the box, at most kRowPassBlock of them):
// src[channel][i] is pixel xFirst + i's.
constexpr int kRowPassBlock = 64;
void ShadeRowPassStages(DrawState const& d, RowPassJob const& job, uint16_t const* pMaps, int xFirst, int xLast, int y,
                        int32_t (&src)[4][kRowPassBlock]);

} // namespace gx
