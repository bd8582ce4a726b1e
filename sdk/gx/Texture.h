#pragma once
// The texture unit of the host's graphics pipeline: decodes the console's
// big-endian tiled texture layouts and samples a texture object with its wrap
// modes, filters and mip levels.
//
// Internal to the graphics stand-in; the public face stays sdk/gx.h.
#include "sdk/gx.h"

#include <cstdint>

// Samples texture object `obj` at normalised coordinates (s, t) (0 to 1 span
// the base level once) at level of detail `lod` (log2 of texels per pixel at
// the base level, before the object's bias and range are applied).
//
// - Wrap: each coordinate wraps by the object's mode (clamp to the edge
//   texel, repeat, mirror) at every level.
// - Filters: the magnifying filter when the biased, clamped level of detail
//   is 0 or less, else the minifying one; near takes the texel whose area
//   holds the point, linear blends the four nearest texel centres; between
//   mip levels, mip-near takes the nearest level, mip-linear blends the two
//   levels around it.
// - Rounding: texels decode to 8-bit channels (5- and 6-bit fields and
//   4-bit fields widen by bit replication, 3-bit alpha likewise); filter
//   weights are 1/256 steps of the fraction and each blended channel rounds
//   to nearest, so the result of a bilinear tap is exact on the decoded
//   8-bit values.
// - A null image, a zero size or an unknown format sample as opaque black.
GXColor GXHostSampleTexture(GXTexObj const& obj, float s, float t, float lod);
