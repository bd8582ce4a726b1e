#pragma once
// Navigation meshes built in tests: a strip of square cells along +x, each
// cell split into two triangles, with its neighbours and a next-hop table
// of shortest routes.
//
// Cell q spans x in [q, q + 1] times the cell size, y in [0, size]. Its
// lower triangle 2q is (b_q, b_q+1, t_q+1): edge 1 the bottom wall, edge 2
// the side shared with cell q + 1, edge 3 the diagonal. Its upper triangle
// 2q + 1 is (b_q, t_q+1, t_q): edge 1 the diagonal, edge 2 the top wall,
// edge 3 the side shared with cell q - 1. Vertex b_q is 2q, t_q is 2q + 1.
#include "world/eNavMesh.h"

#include <queue>
#include <vector>

// Sets every route of the mesh from its neighbour links (breadth first).
inline void SetShortestRoutes(eNavMesh& mesh)
{
    int const n = mesh.m_triangles.GetSize();
    mesh.m_nextHops.RemoveAll();
    if (n == 0)
        return;
    mesh.m_nextHops.SetSize((n * n + 3) / 4, 0);
    for (int s = 0; s < n; ++s) {
        // The first edge of a shortest route to every triangle.
        std::vector<int> first(static_cast<size_t>(n), 0);
        std::vector<bool> seen(static_cast<size_t>(n), false);
        std::queue<int> open;
        seen[static_cast<size_t>(s)] = true;
        open.push(s);
        while (!open.empty()) {
            int const c = open.front();
            open.pop();
            for (int e = 0; e < 3; ++e) {
                int const m = mesh.m_triangles[c].m_neighbours[e];
                if (m == 255 || seen[static_cast<size_t>(m)])
                    continue;
                seen[static_cast<size_t>(m)] = true;
                first[static_cast<size_t>(m)] = c == s ? e + 1 : first[static_cast<size_t>(c)];
                open.push(m);
            }
        }
        for (int d = 0; d < n; ++d) {
            int const k = s * n + d;
            mesh.m_nextHops[k / 4] =
                static_cast<unsigned char>(mesh.m_nextHops[k / 4] | (first[static_cast<size_t>(d)] << (2 * (k % 4))));
        }
    }
}

// Fills the mesh as a strip of nCells cells of fSize units at height fZ,
// its origin at origin.
inline void MakeStrip(eNavMesh& mesh, int nCells, float fSize, float fZ, mVec3 const& origin)
{
    auto q = [](float f) { return static_cast<short>(f * 128.0f); };
    mesh.m_vertices.SetSize(2 * (nCells + 1), eNavVert());
    for (int c = 0; c <= nCells; ++c) {
        mesh.m_vertices[2 * c] = {q(c * fSize), 0, q(fZ)};
        mesh.m_vertices[2 * c + 1] = {q(c * fSize), q(fSize), q(fZ)};
    }
    mesh.m_triangles.SetSize(2 * nCells, eNavTri());
    for (int c = 0; c < nCells; ++c) {
        auto const b0 = static_cast<unsigned char>(2 * c), t0 = static_cast<unsigned char>(2 * c + 1);
        auto const b1 = static_cast<unsigned char>(2 * c + 2), t1 = static_cast<unsigned char>(2 * c + 3);
        eNavTri& lower = mesh.m_triangles[2 * c];
        lower = eNavTri{{b0, b1, t1}, {255, 255, static_cast<unsigned char>(2 * c + 1)}, 0, 0};
        if (c + 1 < nCells)
            lower.m_neighbours[1] = static_cast<unsigned char>(2 * c + 3);
        eNavTri& upper = mesh.m_triangles[2 * c + 1];
        upper = eNavTri{{b0, t1, t0}, {static_cast<unsigned char>(2 * c), 255, 255}, 0, 0};
        if (c > 0)
            upper.m_neighbours[2] = static_cast<unsigned char>(2 * c - 2);
    }
    mesh.m_bounds = {{0.0f, 0.0f, fZ}, {nCells * fSize, fSize, fZ}};
    mesh.m_origin = origin;
    SetShortestRoutes(mesh);
}

// Fills the mesh with the given vertices (local, in units) and triangles
// (vertex triples), its origin at 0; triangles that share an edge become
// neighbours across it, and vertices listed in solid are solid in every
// triangle that uses them.
inline void MakeMesh(eNavMesh& mesh, std::vector<mVec3> const& vertices, std::vector<std::vector<int>> const& triangles,
                     std::vector<int> const& solid)
{
    auto q = [](float f) { return static_cast<short>(f * 128.0f); };
    mesh.m_vertices.SetSize(static_cast<int>(vertices.size()), eNavVert());
    mesh.m_bounds = {{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (size_t i = 0; i < vertices.size(); ++i) {
        mVec3 const& v = vertices[i];
        mesh.m_vertices[static_cast<int>(i)] = {q(v.x), q(v.y), q(v.z)};
        for (int k = 0; k < 3; ++k) {
            mesh.m_bounds.min[k] = v[k] < mesh.m_bounds.min[k] ? v[k] : mesh.m_bounds.min[k];
            mesh.m_bounds.max[k] = v[k] > mesh.m_bounds.max[k] ? v[k] : mesh.m_bounds.max[k];
        }
    }
    int const n = static_cast<int>(triangles.size());
    mesh.m_triangles.SetSize(n, eNavTri());
    for (int t = 0; t < n; ++t) {
        eNavTri& tri = mesh.m_triangles[t];
        tri = eNavTri();
        for (int k = 0; k < 3; ++k) {
            int const v = triangles[static_cast<size_t>(t)][static_cast<size_t>(k)];
            tri.m_verts[k] = static_cast<unsigned char>(v);
            for (int s : solid)
                if (s == v)
                    tri.m_nFlags = static_cast<unsigned char>(tri.m_nFlags | (1 << k));
        }
    }
    for (int t = 0; t < n; ++t) {
        for (int e = 0; e < 3; ++e) {
            int const a = mesh.m_triangles[t].m_verts[e == 0 ? 0 : e == 1 ? 1 : 2];
            int const b = mesh.m_triangles[t].m_verts[e == 0 ? 1 : e == 1 ? 2 : 0];
            for (int o = 0; o < n; ++o) {
                if (o == t)
                    continue;
                bool bHasA = false, bHasB = false;
                for (unsigned char v : mesh.m_triangles[o].m_verts) {
                    bHasA = bHasA || v == a;
                    bHasB = bHasB || v == b;
                }
                if (bHasA && bHasB)
                    mesh.m_triangles[t].m_neighbours[e] = static_cast<unsigned char>(o);
            }
        }
    }
    mesh.m_origin = {0.0f, 0.0f, 0.0f};
    SetShortestRoutes(mesh);
}
