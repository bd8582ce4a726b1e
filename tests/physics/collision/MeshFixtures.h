#pragma once
// Mesh shapes built in a few lines for the tests and benchmarks of the mesh
// shape and of the shapes against triangle soups.
#include "math/mBox.h"
#include "physics/collision/eMeshShape.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <vector>

using MeshTri = std::array<mVec3, 3>;

// All edge and vertex flags set.
inline constexpr uint16_t kAllFeatures = 0x3F;

// Fills shape with the triangles (each with its own three vertices and its
// own plane, counter-clockwise seen from the front) in runs of perList
// under one leaf root: node 0 is a leaf on list 0, box 0 bounds everything
// and box 1 + i bounds list i, the last list carries the last-flag.
// flags[i] is triangle i's flag word (kAllFeatures when flags is short).
inline void BuildMesh(eMeshShape& shape, std::vector<MeshTri> const& tris, std::vector<uint16_t> const& flags = {},
                      int perList = 127)
{
    int const n = static_cast<int>(tris.size());
    int const nLists = n == 0 ? 1 : (n + perList - 1) / perList;
    shape.m_vertices.SetSize(3 * n, mVec3(0, 0, 0));
    shape.m_planes.SetSize(n, mPlane{});
    shape.m_triangles.SetSize(n, eMeshShapeTriangle{});
    shape.m_boxes.SetSize(1 + nLists, mBox{});
    shape.m_nodes.SetSize(1, eMeshShapeNode{0, 0});
    shape.m_triLists.SetSize(nLists, eMeshShapeTriList{});
    auto grow = [](mBox& box, mVec3 const& p) {
        for (int k = 0; k < 3; ++k) {
            box.min[k] = std::min(box.min[k], p[k]);
            box.max[k] = std::max(box.max[k], p[k]);
        }
    };
    mBox const empty{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    for (int b = 0; b <= nLists; ++b)
        shape.m_boxes[b] = n == 0 ? mBox{} : empty;
    for (int i = 0; i < n; ++i) {
        MeshTri const& t = tris[i];
        int const list = i / perList;
        mVec3 normal;
        normal.MakeNormal(t[0], t[1], t[2]);
        shape.m_planes[i] = mPlane{normal, normal.Dot(t[0])};
        eMeshShapeTriangle& tri = shape.m_triangles[i];
        for (int k = 0; k < 3; ++k) {
            shape.m_vertices[3 * i + k] = t[k];
            tri.vertex[k] = static_cast<uint16_t>(3 * i + k);
            grow(shape.m_boxes[0], t[k]);
            grow(shape.m_boxes[1 + list], t[k]);
        }
        tri.plane = static_cast<uint16_t>(i);
        tri.flags = i < static_cast<int>(flags.size()) ? flags[i] : kAllFeatures;
    }
    for (int l = 0; l < nLists; ++l) {
        int const first = l * perList;
        int const count = std::min(perList, n - first);
        shape.m_triLists[l] =
            eMeshShapeTriList{static_cast<uint8_t>((count > 0 ? count : 0) | (l == nLists - 1 ? 0x80 : 0)),
                              static_cast<uint8_t>(l), static_cast<uint16_t>(first), static_cast<uint16_t>(1 + l)};
    }
}

// The square [x0, x1] x [y0, y1] at height z as two triangles facing +Z.
inline std::vector<MeshTri> Floor(float x0, float y0, float x1, float y1, float z = 0.0f)
{
    return {MeshTri{mVec3(x0, y0, z), mVec3(x1, y0, z), mVec3(x1, y1, z)},
            MeshTri{mVec3(x0, y0, z), mVec3(x1, y1, z), mVec3(x0, y1, z)}};
}

// A rows x cols grid of cells of the size at height z, two triangles per
// cell facing +Z, row by row: 2 * rows * cols triangles.
inline std::vector<MeshTri> FloorGrid(int rows, int cols, float size, float z = 0.0f)
{
    std::vector<MeshTri> tris;
    float const x0 = -0.5f * cols * size, y0 = -0.5f * rows * size;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            for (MeshTri const& t : Floor(x0 + c * size, y0 + r * size, x0 + (c + 1) * size, y0 + (r + 1) * size, z))
                tris.push_back(t);
    return tris;
}
