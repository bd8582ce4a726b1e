#pragma once
// Shape blocks written out byte by byte for the file tests of the shapes.
#include "tests/fixtures/TestDisc.h"

#include <bit>
#include <cstdint>

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The bytes of the shape block below.
inline constexpr uint32_t kShapeBlockSize = 100;

// The shape block: empty name, surface 3, node 2, frame at (1, 2, 3) with
// the identity rows; it starts at nStart and is kShapeBlockSize long.
inline BigEndianBytes& ShapeBlock(BigEndianBytes& b, uint32_t nStart, uint32_t nVersion = 1)
{
    b.BlockBegin(nStart + 96, nVersion).U32(20);
    for (int i = 0; i < 20; ++i)
        b.U8(0);
    b.U16(0).U16(0).U32(3).U32(2);
    for (float f : {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        b.U32(Bits(f));
    return b.BlockEnd();
}

// A shape class's block starting at nStart whose own fields, after the
// shape block, are the two floats: 120 bytes.
inline BigEndianBytes& TwoFloatBlock(BigEndianBytes& b, uint32_t nStart, float first, float second,
                                     uint32_t nVersion = 1)
{
    b.BlockBegin(nStart + 12 + kShapeBlockSize + 8, nVersion);
    ShapeBlock(b, nStart + 12);
    return b.U32(Bits(first)).U32(Bits(second)).BlockEnd();
}
