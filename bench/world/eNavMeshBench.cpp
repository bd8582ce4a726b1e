// Path directions and movement on a navigation mesh of 255 triangles,
// against a general navigation library's path search and surface movement
// (Detour's dtNavMeshQuery::findPath and moveAlongSurface) over the same
// triangles. The library is a baseline only: it is linked into this
// benchmark binary and nowhere else.
//
// The mesh is a grid of 9 by 14 cells of one unit, two triangles a cell,
// with three more triangles hung below its first cells: 255 triangles, 153
// vertices. Every query goes from the grid's corner (0.3, 0.2) to points
// across it, toward the far corner.
#include "bench/BenchHelpers.h"

#include "core/cMemPool.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/world/eNavMeshTestMeshes.h"
#include "world/eNavMesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kCellsX = 9;
constexpr int kCellsY = 14;
constexpr int kQueries = 64;
constexpr int kMaxSteps = 255;
// A path that enters each of the 255 triangles at most once fits in this many entries.
constexpr int kMaxPath = 256;

// Holds what both sides of the comparison share: the engine's mesh, the same triangles as one
// Detour tile, and the 64 targets. The constructor's order matters: the vertex and triangle lists
// are filled first, MakeMesh turns them into the mesh, and BuildReference then reads that mesh
// back.
struct NavScene {
    NavScene()
    {
        eNavMeshGroup::Type();
        m_pFactory.reset(TestFactory::Create(&m_pool, {197}));
        m_pMesh = static_cast<eNavMesh*>(m_pFactory->CreateObject(eNavMesh::Type(), cGUID(0x4E42, 1), false, 0, true));
        // Vertices in a row, one more than the cells, so that grid vertex (i, j) has index j * w +
        // i.
        int const w = kCellsX + 1;
        for (int j = 0; j <= kCellsY; ++j)
            for (int i = 0; i <= kCellsX; ++i)
                m_vertices.push_back({static_cast<float>(i), static_cast<float>(j), 0.0f});
        for (int j = 0; j < kCellsY; ++j) {
            for (int i = 0; i < kCellsX; ++i) {
                // The four corners of a cell. Cell i = 2, j = 1 gives b0 = 12, b1 = 13, t0 = 22
                // and t1 = 23, hence the triangles 12, 13, 23 and 12, 23, 22, both
                // counter-clockwise and sharing the diagonal from 12 to 23.
                int const b0 = j * w + i, b1 = b0 + 1, t0 = b0 + w, t1 = t0 + 1;
                m_triangles.push_back({b0, b1, t1});
                m_triangles.push_back({b0, t1, t0});
            }
        }
        // Each extra triangle shares the lower edge of a cell in the first row, and its third
        // corner lies half a unit below. The order i, new vertex, i + 1 keeps it counter-clockwise
        // like the grid's triangles.
        for (int i = 0; i < 3; ++i) {
            m_vertices.push_back({i + 0.5f, -0.5f, 0.0f});
            m_triangles.push_back({i, static_cast<int>(m_vertices.size()) - 1, i + 1});
        }
        MakeMesh(*m_pMesh, m_vertices, m_triangles, {});
        for (int k = 0; k < kQueries; ++k) {
            float const f = static_cast<float>(k) / kQueries;
            // The targets run along a line: k = 0 gives (8.6, 4.7) and k = 63 about (5.65, 13.56),
            // so the queries differ in both length and heading.
            m_targets.push_back({kCellsX - 0.4f - 3.0f * f, kCellsY - 0.3f - 9.0f * (1.0f - f), 0.0f});
        }
        BuildReference();
    }
    ~NavScene()
    {
        // The query object works on the navigation mesh it was initialised with, so it goes first.
        dtFreeNavMeshQuery(m_pQuery);
        dtFreeNavMesh(m_pNavMesh);
    }

    // The same triangles as one tile of the library, its y axis up.
    void BuildReference()
    {
        std::vector<unsigned short> verts;
        for (mVec3 const& v : m_vertices) {
            // Cells of 0.5 units, offset so that the hung triangles stay
            // positive.
            verts.push_back(static_cast<unsigned short>(v.x * 2.0f + 2.0f));
            // The mesh is flat, so the library's height is 0. The offset of 2 cells matches bmin =
            // -1 below: the hung vertex (0.5, -0.5) becomes cells (3, 1), and -1 + 3 * 0.5 gives
            // 0.5 back. Every vertex lies on a multiple of half a unit, so the cast loses nothing.
            verts.push_back(0);
            verts.push_back(static_cast<unsigned short>(v.y * 2.0f + 2.0f));
        }
        std::vector<unsigned short> polys;
        for (int t = 0; t < m_pMesh->GetNumTriangles(); ++t) {
            eNavTri const& tri = m_pMesh->m_triangles[t];
            // Detour expects 2 * nvp entries per polygon: its vertex indices, then the neighbour
            // across each edge, where edge j starts at vertex j. The neighbours are copied in the
            // mesh's own order.
            for (unsigned char v : tri.m_verts)
                polys.push_back(v);
            for (unsigned char n : tri.m_neighbours)
                polys.push_back(n == 255 ? 0xFFFF : n);
        }
        // Flag 1 on each polygon pairs with setIncludeFlags(1) below; a polygon without a flag in
        // common with the filter would be left out of the searches.
        std::vector<unsigned short> flags(static_cast<size_t>(m_pMesh->GetNumTriangles()), 1);
        std::vector<unsigned char> areas(static_cast<size_t>(m_pMesh->GetNumTriangles()), 0);
        dtNavMeshCreateParams params = {};
        params.verts = verts.data();
        params.vertCount = static_cast<int>(m_vertices.size());
        params.polys = polys.data();
        params.polyFlags = flags.data();
        params.polyAreas = areas.data();
        params.polyCount = m_pMesh->GetNumTriangles();
        params.nvp = 3;
        params.walkableHeight = 2.0f;
        params.walkableRadius = 0.0f;
        params.walkableClimb = 0.5f;
        // Bounds in the library's axis order: x, height, then the mesh's y. They leave one unit
        // around the grid, which takes in the triangles hung half a unit below it.
        params.bmin[0] = -1.0f;
        params.bmin[1] = -1.0f;
        params.bmin[2] = -1.0f;
        params.bmax[0] = kCellsX + 1.0f;
        params.bmax[1] = 1.0f;
        params.bmax[2] = kCellsY + 1.0f;
        params.cs = 0.5f;
        params.ch = 0.5f;
        params.buildBvTree = true;
        unsigned char* pData = nullptr;
        int nData = 0;
        m_bReference = dtCreateNavMeshData(&params, &pData, &nData);
        m_pNavMesh = dtAllocNavMesh();
        // With DT_TILE_FREE_DATA the navigation mesh takes over pData once init succeeds and frees
        // it with the tile. After a failure the buffer still belongs to this method, hence the
        // dtFree below.
        m_bReference = m_bReference && dtStatusSucceed(m_pNavMesh->init(pData, nData, DT_TILE_FREE_DATA));
        if (!m_bReference)
            dtFree(pData);
        m_pQuery = dtAllocNavMeshQuery();
        // The node limit of 2048 is far above the 255 polygons a search can open.
        m_bReference = m_bReference && dtStatusSucceed(m_pQuery->init(m_pNavMesh, 2048));
        m_filter.setIncludeFlags(1);
    }
    // Our point in the library's frame.
    static void ToReference(mVec3 const& p, float* pOut)
    {
        // The mesh's y becomes the library's z, and the height is dropped because the mesh lies at
        // 0.
        pOut[0] = p.x;
        pOut[1] = 0.0f;
        pOut[2] = p.y;
    }
    dtPolyRef Nearest(mVec3 const& p, float* pOnMesh) const
    {
        // Search distances along the library's axes, half a unit sideways and one unit in height.
        // If no polygon lies within them, ref stays 0.
        float point[3], extents[3] = {0.5f, 1.0f, 0.5f};
        ToReference(p, point);
        dtPolyRef ref = 0;
        m_pQuery->findNearestPoly(point, extents, &m_filter, &ref, pOnMesh);
        return ref;
    }

    // Declared before the factory so that it is destroyed after it.
    cDynamicMemPool m_pool{"NavMeshBench", 1u << 20, 0};
    Owned<TestFactory> m_pFactory;
    eNavMesh* m_pMesh = nullptr;
    std::vector<mVec3> m_vertices;
    std::vector<std::vector<int>> m_triangles;
    std::vector<mVec3> m_targets;
    // True once the tile data, the navigation mesh and the query object have all been set up. Run
    // tests it before a pass touches m_pQuery.
    bool m_bReference = false;
    dtNavMesh* m_pNavMesh = nullptr;
    dtNavMeshQuery* m_pQuery = nullptr;
    dtQueryFilter m_filter;
};

// Built on the first call and shared by the benchmarks after that, so the set-up falls outside the
// timed loops.
NavScene& Scene()
{
    static NavScene s_scene;
    return s_scene;
}

eNavMeshPos Start(NavScene const& scene)
{
    eNavMeshPos pos;
    pos.m_mesh = cHandleT<eNavMesh>(scene.m_pMesh);
    pos.m_position = {0.3f, 0.2f, 0.0f};
    // The triangle is known without a search: (0.3, 0.2) lies in the first cell below its
    // diagonal, as 0.2 < 0.3, and that half is triangle 0.
    pos.m_nTriangle = 0;
    return pos;
}

// One pass of directions toward every target; the number of answers.
int OurPaths(NavScene const& scene)
{
    eNavMeshPos const from = Start(scene);
    int n = 0;
    for (mVec3 const& target : scene.m_targets) {
        eNavMeshPos to;
        to.m_position = target;
        // The target has a position but no triangle set yet, so it goes through ClampPoint first.
        // That cost is timed, as the Nearest call per target is in ReferencePaths.
        scene.m_pMesh->ClampPoint(&to, false, nullptr);
        mVec3 direction;
        n += eNavMesh::FindPath(&direction, &from, &to, kMaxSteps, 0.1f) ? 1 : 0;
        benchmark::DoNotOptimize(direction);
    }
    return n;
}

int ReferencePaths(NavScene const& scene)
{
    float start[3];
    // The start is looked up once per pass, outside the loop over the targets.
    dtPolyRef const startRef = scene.Nearest({0.3f, 0.2f, 0.0f}, start);
    int n = 0;
    for (mVec3 const& target : scene.m_targets) {
        float end[3];
        dtPolyRef const endRef = scene.Nearest(target, end);
        dtPolyRef path[kMaxPath];
        int nPath = 0;
        scene.m_pQuery->findPath(startRef, endRef, start, end, &scene.m_filter, path, &nPath, kMaxPath);
        n += nPath > 0 ? 1 : 0;
        benchmark::DoNotOptimize(path);
    }
    return n;
}

int OurMoves(NavScene const& scene)
{
    int n = 0;
    for (mVec3 const& target : scene.m_targets) {
        // A fresh start for each target, since ClampMovement changes the position it is given.
        eNavMeshPos pos = Start(scene);
        n += scene.m_pMesh->ClampMovement(&pos, &target, false) ? 0 : 1;
        benchmark::DoNotOptimize(pos);
    }
    return n;
}

int ReferenceMoves(NavScene const& scene)
{
    float start[3];
    dtPolyRef const startRef = scene.Nearest({0.3f, 0.2f, 0.0f}, start);
    int n = 0;
    for (mVec3 const& target : scene.m_targets) {
        float end[3], result[3];
        // The target is converted but not looked up: moveAlongSurface needs a polygon for the
        // start alone.
        NavScene::ToReference(target, end);
        dtPolyRef visited[kMaxPath];
        int nVisited = 0;
        scene.m_pQuery->moveAlongSurface(startRef, start, end, &scene.m_filter, result, visited, &nVisited, kMaxPath);
        n += nVisited > 0 ? 1 : 0;
        benchmark::DoNotOptimize(result);
    }
    return n;
}

template <class F>
void Run(benchmark::State& state, F&& pass)
{
    NavScene const& scene = Scene();
    // Without the reference, m_pQuery may be uninitialised, so both sides are skipped and the
    // error shows in the results.
    if (!scene.m_bReference) {
        state.SkipWithError("the reference mesh was not built");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pass(scene));
    state.SetItemsProcessed(state.iterations() * kQueries);
    // The share of queries answered (a path found, a target reached).
    state.counters["answered"] = static_cast<double>(pass(scene)) / kQueries;
}

void BM_NavFindPath(benchmark::State& state)
{
    Run(state, OurPaths);
    // Run returns normally after SkipWithError, so the reference has to be tested again before its
    // passes are called here.
    if (Scene().m_bReference)
        state.counters["speed_vs_ref"] =
            BenchSpeedVsReference([] { OurPaths(Scene()); }, [] { ReferencePaths(Scene()); }, kBenchRuns);
}
void BM_NavFindPathReference(benchmark::State& state) { Run(state, ReferencePaths); }
void BM_NavClampMovement(benchmark::State& state)
{
    Run(state, OurMoves);
    if (Scene().m_bReference)
        state.counters["speed_vs_ref"] =
            BenchSpeedVsReference([] { OurMoves(Scene()); }, [] { ReferenceMoves(Scene()); }, kBenchRuns);
}
void BM_NavClampMovementReference(benchmark::State& state) { Run(state, ReferenceMoves); }

} // namespace

BENCHMARK(BM_NavFindPath)->Apply(MinOfRuns);
BENCHMARK(BM_NavFindPathReference)->Apply(MinOfRuns);
BENCHMARK(BM_NavClampMovement)->Apply(MinOfRuns);
BENCHMARK(BM_NavClampMovementReference)->Apply(MinOfRuns);
