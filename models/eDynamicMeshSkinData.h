#pragma once
// What the skinned-vertex cache hands a skinned mesh to write into: where its
// deformed positions and normals go this frame, and the records of one
// cached vertex's position (also the alternate positions) and normal.
#include <cstdint>

// A deformed position: three signed 16-bit values (6 bytes).
struct eDynamicMeshVisPos {
    int16_t x;
    int16_t y;
    int16_t z;
};
static_assert(sizeof(eDynamicMeshVisPos) == 6, "an alternate position is 6 bytes");

// A deformed normal: three signed bytes in units of 1/64 (3 bytes).
struct eDynamicMeshVisNorm {
    int8_t x;
    int8_t y;
    int8_t z;
};
static_assert(sizeof(eDynamicMeshVisNorm) == 3, "a cache normal is 3 bytes");

// The destinations of one locked run of vertices.
struct eDynamicMeshSkinData {
    // Three 16-bit values a vertex.
    int16_t* m_pPositions = nullptr;
    // Three 8-bit values a vertex.
    int8_t* m_pNormals = nullptr;
};
