#pragma once
// The shared table of unit normals that model vertex data indexes with one
// byte: static, skinned and heightmap models hand it to the graphics pipeline
// as their normal array. The order of the entries is part of the model data
// format.
#include "math/mVec3.h"

class eNormalTable {
public:
    static constexpr int s_nNumNormals = 252;
    // Stride of the normal array in bytes: x, y and z as floats, then a
    // fourth float left 0.
    static constexpr int s_nStride = 16;

    // Entry 0 is (0, 0, 1); every entry's w is 0.
    static mVec4 const s_normalTable[s_nNumNormals];
};
static_assert(sizeof(mVec4) == eNormalTable::s_nStride, "one normal is 16 bytes");
