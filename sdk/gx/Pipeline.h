#pragma once
// The drawing side of the host's graphics pipeline: what the command calls
// of sdk/gx.cpp hand to it once a primitive's vertices are decoded.
//
// Internal to the graphics stand-in; the public face stays sdk/gx.h.
#include "sdk/gx.h"

#include <cstdint>

namespace gx {

// Transforms, lights, clips and rasterises one primitive (GX_QUADS ...
// GX_POINTS) of nCount decoded vertices into the frame buffer with the
// pipeline state s. Lines are one pixel wide and points one pixel square; a
// primitive with too few vertices draws what its complete parts make.
void DrawPrimitive(GXHostState const& s, uint8_t nPrimitive, GXHostVertex const* pVertices, uint32_t nCount);

// Draws are shaded later than they are submitted (sdk/gx/Raster.cpp): this
// shades every draw still waiting. GetFrameBuffer calls it, so that every
// access to the pixels from outside the rasteriser sees every draw before
// it; so do the draw-done calls.
void FlushDraws();

// Turns the fast paths back on and zeroes their counts (GXHostReset).
void ResetRasterPaths();

} // namespace gx
