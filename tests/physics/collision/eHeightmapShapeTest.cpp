/*
 * Drives a heightmap collision shape through its type registration, tile geometry, ray and sphere
 * queries, triangle support and file format. A query names one tile by its index; the shape takes
 * the grid's size from its template and the vertices from its own height array, 25 heights a tile.
 * The terrain tests therefore build a template and shape together and then alter one side to see
 * the other respond. Support, index table and file tests use a shape with no template at all.
 */
#include "physics/collision/eHeightmapShape.h"

#include "core/cManager.h"
#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eContactCollector.h"
#include "physics/eCollisionInfo.h"
#include "tests/fixtures/HeightmapTerrain.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/physics/collision/CollisionDoubles.h"
#include "tests/physics/collision/ShapeBlocks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// With the default start the ray spans z 50 down to -50, so a hit on terrain of height h is
// reported at distance 50 - h. A caller that wants another direction overwrites dir afterwards.
mRay DownRay(float x, float y, float fromZ = 50.0f)
{
    mRay ray;
    ray.origin.Set(x, y, fromZ);
    ray.dir.Set(0.0f, 0.0f, -1.0f);
    ray.length = 100.0f;
    return ray;
}

// The direction first holds the whole displacement; Normalize then returns its length while
// scaling it to a unit vector, so the subtraction has to come first. From z 6 to z 0 this gives
// direction (0, 0, -1) and length 6.
mCollideInfo Move(mVec3 const& from, mVec3 const& to)
{
    mCollideInfo move;
    move.start = from;
    move.end = to;
    move.dir.Sub(to, from);
    move.length = move.dir.Normalize();
    return move;
}

// The tile index is column + tiles per side * row and travels in a 16-bit element, so an index
// above 65535 would wrap. The info keeps the shape's address, so the shape must outlive it. The
// geometry is left for the caller to set.
eCollisionInfo TileInfo(eHeightmapShape const& shape, int nTile)
{
    eCollisionInfo info;
    info.m_pShape = &shape;
    info.m_nElement = static_cast<uint16_t>(nTile);
    return info;
}

// The marker block of MarkerBlock.h, spelled out after the bytes.
void AppendMarker(BigEndianBytes& b)
{
    // The first argument is the offset where the block ends. The marker has no payload, so that is
    // the present size plus its 12-byte header.
    b.BlockBegin(static_cast<uint32_t>(b.Size() + 12), kMarkerBlockVersion).BlockEnd();
}

class HeightmapShapeTest : public testing::Test {
protected:
    // A fixture member, so it outlives the terrains that the test bodies create on it as locals.
    cDynamicMemPool m_pool{"HeightmapShapeTest", 256 * 1024, 0};
};

TEST_F(HeightmapShapeTest, RegistrationNoMassAndNoBounds)
{
    cType const* pType = eHeightmapShape::Type();
    EXPECT_EQ(pType->GetTypeId(), 743u);
    EXPECT_EQ(pType->GetParentType()->GetTypeId(), 551u);
    EXPECT_EQ(pType->GetDataDir(), nullptr);
    EXPECT_NE(pType->GetNewFunc(), nullptr);

    eHeightmapShape shape(nullptr);
    EXPECT_EQ(shape.m_heights.GetSize(), 0);
    EXPECT_EQ(shape.m_heightmap.m_nHandle, 0u);
    EXPECT_EQ(shape.GetVolume(), 0.0f);
    // Starts non-zero so that the zeros below prove the call wrote them, unlike the bounds calls
    // further down, which must leave their outputs alone.
    mVec3 inertia(1, 2, 3);
    shape.GetInertialTensor(50.0f, &inertia);
    EXPECT_EQ(inertia.x, 0.0f);
    EXPECT_EQ(inertia.y, 0.0f);
    EXPECT_EQ(inertia.z, 0.0f);

    // Bounds come from the template: the outputs keep what the caller put.
    mBox box{{1, 2, 3}, {4, 5, 6}};
    shape.GetAABB(&box, mOCS::Identity());
    EXPECT_EQ(box.min.y, 2.0f);
    EXPECT_EQ(box.max.z, 6.0f);
    float lo = -7.0f, hi = 7.0f;
    shape.GetProjectedMinMax(mVec3(0, 0, 1), mOCS::Identity(), &lo, &hi);
    EXPECT_EQ(lo, -7.0f);
    EXPECT_EQ(hi, 7.0f);
}

// T 3 and spacing 1: tiles are 4 wide, the grid runs from -4 to 8 (T/2 is
// the integer 1), tile index 5 is column 2, row 1.
TEST_F(HeightmapShapeTest, TilesAreLaidOutFromTheIntegerHalfOfTheGrid)
{
    // Nine tiles of 25 samples give 225 heights. Below, each height is set to its own array index,
    // so a vertex's z tells which slot it was read from.
    HeightmapTerrain terrain(&m_pool, 3, 1.0f);
    eHeightmapShape& shape = terrain.Shape();
    for (int i = 0; i < shape.m_heights.GetSize(); ++i)
        shape.m_heights[i] = static_cast<float>(i);

    struct Case {
        int tx, ty;
        float x0, y0;
    };
    // The corner is 4 * (tile - 1) on each axis: tile (2, 1) starts at x = 4 * (2 - 1) = 4 and y =
    // 4 * (1 - 1) = 0.
    Case const cases[] = {{0, 0, -4, -4}, {2, 2, 4, 4}, {2, 1, 4, 0}, {1, 0, 0, -4}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tx << "," << c.ty);
        mVec3 verts[25];
        ASSERT_TRUE(shape.GetTileVerts(verts, c.tx, c.ty));
        // Tiles lie one after another, a row of three at a time: tile (2, 1) is number 5 and its
        // heights begin at 125. Inside a tile, x advances fastest.
        int const nFirst = 25 * (c.tx + 3 * c.ty);
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k) {
                EXPECT_EQ(verts[5 * j + k].x, c.x0 + float(k));
                EXPECT_EQ(verts[5 * j + k].y, c.y0 + float(j));
                EXPECT_EQ(verts[5 * j + k].z, float(nFirst + 5 * j + k));
            }
    }
    // The shared corner is stored twice, each tile with its own height.
    mVec3 a[25], b[25];
    ASSERT_TRUE(shape.GetTileVerts(a, 0, 0));
    ASSERT_TRUE(shape.GetTileVerts(b, 1, 1));
    // Both vertices lie at (0, 0), but one reads slot 24, the last of tile 0, and the other slot
    // 100, the first of tile 4.
    EXPECT_EQ(a[24].x, b[0].x);
    EXPECT_EQ(a[24].y, b[0].y);
    EXPECT_NE(a[24].z, b[0].z);

    mVec3 verts[25];
    unsigned short* pIndices = nullptr;
    // Index 5 splits into column 5 % 3 = 2 and row 5 / 3 = 1. The 4 by 4 cells give 32 triangles,
    // and the index pointer refers to the shape's own table, not to a copy.
    ASSERT_EQ(shape.GetTriangles(5, verts, &pIndices), 32);
    EXPECT_EQ(pIndices, shape.GetTileIndex());
    EXPECT_EQ(verts[0].x, 4.0f);
    EXPECT_EQ(verts[0].y, 0.0f);
    EXPECT_EQ(verts[0].z, 125.0f);
    EXPECT_EQ(shape.GetTileTriCount(), 32);
}

// Cell corner a = 5r + c; (a, a+6, a+5) then (a+6, a, a+1), columns
// fastest, every triangle counter-clockwise from +Z.
TEST_F(HeightmapShapeTest, TheSharedTableCutsEveryCellAlongOneDiagonal)
{
    // No template and no heights are needed: the table depends on the 5 by 5 layout alone.
    eHeightmapShape shape(nullptr);
    unsigned short const* p = shape.GetTileIndex();
    unsigned short const first[] = {0, 6, 5, 6, 0, 1, 1, 7, 6, 7, 1, 2};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(p[i], first[i]) << i;
    // The last cell is row 3, column 3, so its corner is 5 * 3 + 3 = 18 and its six indices start
    // at 15 * 6 = 90.
    unsigned short const last[] = {18, 24, 23, 24, 18, 19};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p[90 + i], last[i]) << i;
    EXPECT_EQ(p[24], 5) << "cell (1, 0) starts at sample 5";
    for (int t = 0; t < 32; ++t) {
        // Turns a sample index back into its grid position: 7 becomes column 2, row 1. The cross
        // product of two edges then has a positive z exactly when the triangle winds
        // counter-clockwise seen from above.
        auto at = [&](int i) { return mVec3(float(p[3 * t + i] % 5), float(p[3 * t + i] / 5), 0.0f); };
        mVec3 e1, e2, n;
        e1.Sub(at(1), at(0));
        e2.Sub(at(2), at(0));
        n.Cross(e1, e2);
        EXPECT_GT(n.z, 0.0f) << t;
    }
}

// Flat terrain at h: a ray straight down hits at h on every tile, with the
// +Z normal; from below it meets only back faces and misses.
TEST_F(HeightmapShapeTest, ARayDownOntoFlatTerrainHitsAtItsHeight)
{
    // Spacing 2 makes tiles 8 wide, so the grid runs from -8 to 16 and tile 4 covers 0 to 8 on
    // both axes.
    HeightmapTerrain terrain(&m_pool, 3, 2.0f, [](float, float) { return 1.25f; });
    eHeightmapShape& shape = terrain.Shape();
    struct Case {
        int nTile;
        float x, y;
    };
    // The last case lies exactly on x = 8, the border between tiles 4 and 5, and must still hit
    // when tile 5 is asked.
    Case const cases[] = {{0, -6.3f, -2.2f}, {4, 0.5f, 7.9f}, {8, 13.0f, 9.0f}, {5, 8.0f, 0.1f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nTile);
        mVec3 point, normal;
        float t = -1.0f;
        ASSERT_TRUE(shape.CastRay(DownRay(c.x, c.y), TileInfo(shape, c.nTile), &point, &normal, &t));
        EXPECT_FLOAT_EQ(point.z, 1.25f);
        EXPECT_FLOAT_EQ(t, 50.0f - 1.25f);
        EXPECT_FLOAT_EQ(normal.z, 1.0f);
    }
    // Starting at z -10 with length 100, the ray reaches the surface after 11.25, so it is the
    // facing of the triangles, not the range, that makes it miss.
    mRay up = DownRay(0.5f, 7.9f, -10.0f);
    up.dir.Set(0, 0, 1);
    mVec3 point(9, 9, 9), normal(9, 9, 9);
    float t = 9.0f;
    EXPECT_FALSE(shape.CastRay(up, TileInfo(shape, 4), &point, &normal, &t));
    EXPECT_EQ(t, 9.0f);
    // A ray over another tile misses this one.
    EXPECT_FALSE(shape.CastRay(DownRay(13.0f, 9.0f), TileInfo(shape, 0), &point, &normal, &t));
}

// The grid, the tile and the arrays come from files: each way a tile lies
// outside what is stored answers as a dead template does, outputs untouched.
TEST_F(HeightmapShapeTest, TilesTheDataDoesNotHoldAnswerAsADeadTemplate)
{
    struct Case {
        char const* pName;
        int nTile;
        int nTiles;
        int nVertsPerSide;
        int nRecords;
        bool bDead;
    };
    // Three tiles a side need 4 * 3 + 1 = 13 vertices a side. Nine vertices make a grid of two
    // tiles a side, with tiles 0 to 3, so tile 4 has no heights. Eight records cover tiles 0 to 7,
    // so tile 8 has none.
    Case const cases[] = {
        {"sound", 4, 3, 13, 9, false},
        {"past the grid", 9, 3, 13, 9, false},
        {"no tiles", 0, 0, 13, 9, false},
        {"negative grid", 0, -3, 13, 9, false},
        {"heights of a smaller grid", 4, 3, 9, 9, false},
        {"too few tile records", 8, 3, 13, 8, false},
        {"template gone", 4, 3, 13, 9, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        HeightmapTerrain terrain(&m_pool, 3, 1.0f);
        eHeightmapTemplate& t = terrain.Template();
        t.m_nVertsPerSide = c.nVertsPerSide;
        // Heights are rebuilt from the altered vertex count before the record count and tiles per
        // side are overwritten, so each of the three can disagree with the others.
        t.CreateColData();
        t.m_tiles.SetSize(c.nRecords, eHeightmapTile());
        t.m_nTilesPerSide = c.nTiles;
        eHeightmapShape& shape = terrain.Shape();
        if (c.bDead)
            cManager::Remove(&t);
        // True for the first case alone; each other case breaks one of these conditions, the short
        // record list by asking for tile 8.
        bool const bAnswers = c.nTile == 4 && c.nTiles == 3 && c.nVertsPerSide == 13 && !c.bDead;

        // The tile at (0.5, 0.5) is 4; the query names c.nTile.
        mVec3 point(7, 7, 7), normal(7, 7, 7);
        float dist = 7.0f;
        EXPECT_EQ(shape.CastRay(DownRay(0.5f, 0.5f), TileInfo(shape, c.nTile), &point, &normal, &dist), bAnswers);
        if (!bAnswers) {
            EXPECT_EQ(point.x, 7.0f);
            EXPECT_EQ(normal.z, 7.0f);
            EXPECT_EQ(dist, 7.0f);
        }
        mSphere sphere(mVec3(0.5f, 0.5f, 3.0f), 0.5f);
        mCollideInfo const move = Move(sphere.GetCenter(), mVec3(0.5f, 0.5f, -3.0f));
        EXPECT_EQ(shape.CastSphere(sphere, move, TileInfo(shape, c.nTile), &point, &normal, &dist), bAnswers);
        // The collector is emptied and given an identity frame before use; the same one then
        // serves both the swept and the embedded query.
        eContactCollector collector;
        collector.Clear();
        collector.toWorld = mOCS::Identity();
        EXPECT_EQ(shape.GetSweptContacts(1, &sphere, &move, TileInfo(shape, c.nTile), &collector), bAnswers);
        mSphere const embedded(mVec3(0.5f, 0.5f, 0.2f), 0.5f);
        EXPECT_EQ(shape.GetEmbedContacts(1, &embedded, TileInfo(shape, c.nTile), &collector), bAnswers);

        mVec3 verts[25];
        verts[0].Set(5, 5, 5);
        unsigned short* pIndices = nullptr;
        // A refusal shows as a count of 0, with the vertex array and the index pointer left as
        // they were.
        EXPECT_EQ(shape.GetTriangles(c.nTile, verts, &pIndices), bAnswers ? 32 : 0);
        if (!bAnswers) {
            EXPECT_EQ(verts[0].x, 5.0f);
            EXPECT_EQ(pIndices, nullptr);
        }
        // Registers the template again before the terrain that owns it is destroyed at the end of
        // the iteration.
        if (c.bDead)
            cManager::Add(&t);
    }
}

// Found by fuzzing: a template read with 0x7FFFFFFF tiles per side made the
// far corner's sample index overflow before the arrays were consulted.
TEST_F(HeightmapShapeTest, TheCornerOfAHugeGridIsNotAskedOfTheArrays)
{
    HeightmapTerrain terrain(&m_pool, 3, 1.0f);
    cFile file;
    TestDisc disc;
    ASSERT_TRUE(file.Create("huge.gt"));
    terrain.Template().Write(file);
    file.Close(false);
    std::vector<uint8_t> bytes = disc.GetFile("huge.gt");
    // The tiles-per-side word follows the parent block, the name and three
    // integers.
    size_t const at =
        (uint32_t{bytes[24]} << 24 | uint32_t{bytes[25]} << 16 | uint32_t{bytes[26]} << 8 | bytes[27]) + 4 + 28 + 12;
    // The word is big-endian, so its last byte holds the 3. This stops the test before the wrong
    // bytes are patched should the layout ahead of it change.
    ASSERT_EQ(bytes[at + 3], 3);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = i == 0 ? 0x7F : 0xFF;
    disc.PutFile("huge.gt", bytes);
    ASSERT_TRUE(file.Open("huge.gt"));
    // Reading accepts the huge count, so the guard being tested is the one in the tile lookup.
    ASSERT_TRUE(terrain.Template().Read(file, &m_pool));
    file.Close(false);
    ASSERT_EQ(terrain.Template().m_nTilesPerSide, 0x7FFFFFFF);

    mVec3 verts[25];
    verts[0].Set(5, 5, 5);
    // The far corner's column, 4 * 0x7FFFFFFF, does not fit in 32 bits, nor does the tile index.
    // In the next call the column is small, but the row times the tiles per side still overflows.
    EXPECT_FALSE(terrain.Shape().GetTileVerts(verts, 0x7FFFFFFE, 0x7FFFFFFE));
    EXPECT_FALSE(terrain.Shape().GetTileVerts(verts, 1, 0x40000000));
    EXPECT_EQ(verts[0].x, 5.0f);
    // In row 0 the tile index is just the column, 4, whose heights 100 to 124 are within the 225
    // stored.
    EXPECT_TRUE(terrain.Shape().GetTileVerts(verts, 4, 0)) << "the first tiles still have their arrays";
}

// A sphere swept down onto flat terrain stops one radius above it; the
// swept and embedded contacts carry the tile's surface, whatever the
// geometry's own surface lookup would say.
TEST_F(HeightmapShapeTest, SphereQueriesAndContactsTakeTheTilesSurface)
{
    // Two tiles of width 4 a side run from -4 to 4, so tile 3 covers 0 to 4 on both axes and holds
    // the spheres placed at (1.5, 2.5).
    HeightmapTerrain terrain(&m_pool, 2, 1.0f, [](float, float) { return 2.0f; });
    eHeightmapShape& shape = terrain.Shape();
    // Two distinct surfaces: one is registered and named by tile 3, the other hangs on the
    // geometry, so the contact's surface shows which source was used.
    TestSurface tileSurface(0), geomSurface(0);
    cManager::Add(&tileSurface);
    terrain.Template().m_tiles[3].m_surface = cHandleT<eSurface>(&tileSurface);
    TestGeom geom(nullptr);
    geom.m_pSurface = &geomSurface;
    eCollisionInfo info = TileInfo(shape, 3);
    info.m_pGeom = &geom;

    mSphere sphere(mVec3(1.5f, 2.5f, 6.0f), 0.5f);
    mCollideInfo const move = Move(sphere.GetCenter(), mVec3(1.5f, 2.5f, 0.0f));
    mVec3 centre, normal;
    float t = -1.0f;
    ASSERT_TRUE(shape.CastSphere(sphere, move, info, &centre, &normal, &t));
    // The point returned is the sphere's centre at the hit, not the place touched: height 2 plus
    // radius 0.5, reached after 6 - 2.5 = 3.5.
    EXPECT_NEAR(centre.z, 2.5f, 1e-5f);
    EXPECT_NEAR(t, 3.5f, 1e-5f);
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);

    eContactCollector collector;
    collector.Clear();
    collector.toWorld = mOCS::Identity();
    // The sweep's direction and length go into the collector as well as into the move passed with
    // the sphere.
    collector.dir = move.dir;
    collector.length = move.length;
    ASSERT_TRUE(shape.GetSweptContacts(1, &sphere, &move, info, &collector));
    ASSERT_GT(collector.count[eContactCollector::kSwept], 0);
    eContact const& swept = collector.contacts[eContactCollector::kSwept][0];
    EXPECT_EQ(swept.surface, &tileSurface);
    EXPECT_EQ(swept.geom, &geom);
    EXPECT_NEAR(swept.distance, 3.5f, 1e-5f);

    // The sphere's lowest point is 2.2 - 0.5 = 1.7, which is 0.3 under the terrain; an embedded
    // contact reports that depth as a positive distance.
    mSphere const embedded(mVec3(1.5f, 2.5f, 2.2f), 0.5f);
    ASSERT_TRUE(shape.GetEmbedContacts(1, &embedded, info, &collector));
    ASSERT_GT(collector.count[eContactCollector::kEmbedded], 0);
    eContact const& deep = collector.contacts[eContactCollector::kEmbedded][0];
    EXPECT_EQ(deep.surface, &tileSurface);
    EXPECT_NEAR(deep.distance, 0.3f, 1e-5f);

    // A surface that no longer resolves gives contacts without one.
    cManager::Remove(&tileSurface);
    // Without clearing, entry 0 would still be the earlier contact with its surface set.
    collector.Clear();
    ASSERT_TRUE(shape.GetEmbedContacts(1, &embedded, info, &collector));
    EXPECT_EQ(collector.contacts[eContactCollector::kEmbedded][0].surface, nullptr);
}

// Along the normal either way: the triangle, its three edge bits; a
// direction perpendicular to edge 1 (corner 1 to 2): that edge as (2, 1)
// with bit 1 alone; otherwise the corner lowest along the direction.
TEST_F(HeightmapShapeTest, LocalSupportOfATriangle)
{
    eHeightmapShape shape(nullptr);
    mVec3 const corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mVec3 edges[3];
    // Edge k runs from corner k to corner k + 1, wrapping at the last, and must be unit length
    // like the directions it is compared with.
    for (int k = 0; k < 3; ++k) {
        edges[k].Sub(corners[(k + 1) % 3], corners[k]);
        edges[k].Normalize();
    }
    mVec3 const n(0, 0, 1);
    float const r = std::sqrt(0.5f);
    struct Case {
        char const* pName;
        mVec3 dir;
        int kind;
        int numIndices;
        int i0, i1;
        uint32_t edgeMask;
    };
    // Perpendicularity is decided before height: along (r, r, 0) corner 0 is lowest, at 0 against
    // 0.71, yet edge 1 is the answer. For a point the lowest dot product wins: (0.6, 0.3, ...)
    // gives 0, 0.6 and 0.3, so corner 0; (-0.8, 0.1, ...) gives 0, -0.8 and 0.1, so corner 1. The
    // square roots make those directions unit length.
    Case const cases[] = {
        {"along the normal", {0, 0, 1}, eCollisionSupport::kTriangle, 3, 0, 1, 0x7},
        {"against the normal", {0, 0, -1}, eCollisionSupport::kTriangle, 3, 0, 1, 0x7},
        {"perpendicular to edge 1", {r, r, 0}, eCollisionSupport::kEdge, 2, 2, 1, 0x2},
        {"perpendicular to edge 0", {0, 0.6f, 0.8f}, eCollisionSupport::kEdge, 2, 1, 0, 0x1},
        {"lowest corner", {0.6f, 0.3f, std::sqrt(1.0f - 0.45f)}, eCollisionSupport::kPoint, 1, 0, -1, 0},
        {"lowest corner 1", {-0.8f, 0.1f, std::sqrt(1.0f - 0.65f)}, eCollisionSupport::kPoint, 1, 1, -1, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eCollisionSupport support;
        support.Begin();
        shape.GetLocalSupport(corners, edges, n, 0xFF, c.dir, &support);
        EXPECT_EQ(support.kind, c.kind);
        EXPECT_EQ(support.numIndices, c.numIndices);
        EXPECT_EQ(support.indices[0], c.i0);
        if (c.i1 >= 0) {
            EXPECT_EQ(support.indices[1], c.i1);
        }
        if (c.kind != eCollisionSupport::kPoint) {
            EXPECT_EQ(support.edgeMask, c.edgeMask);
        }
        // The three corners are handed over whatever the kind; the indices say which of them form
        // the support.
        EXPECT_EQ(support.numPoints, 3);
        EXPECT_EQ(support.points[2].y, 1.0f);
    }
    // The triangle's mask keeps only the three edge bits of the flag word.
    eCollisionSupport support;
    support.Begin();
    // 0xFA ends in the bits 010, so of the three edges just edge 1 stays flagged.
    shape.GetLocalSupport(corners, edges, n, 0xFA, mVec3(0, 0, 1), &support);
    EXPECT_EQ(support.edgeMask, 0x2u);
}

class HeightmapShapeFileTest : public ShapeFileTest {};

// The shape block, the height count, the heights; no template handle.
TEST_F(HeightmapShapeFileTest, BlockLayoutAndRoundTrip)
{
    eHeightmapShape shape(nullptr);
    PlaceAsShapeBlock(shape);
    shape.m_heights.SetSize(2, 0.0f);
    shape.m_heights[0] = 0.5f;
    shape.m_heights[1] = -8.0f;
    // Set so the two ways of copying can be told apart: the handle is lost through the file and
    // comes back as 0, but AssignCopy carries it over.
    shape.m_heightmap.m_nHandle = 0x12345;

    BigEndianBytes expected;
    // The end offset adds the 8-byte file header, this block's 12-byte header, the nested shape
    // block, and 12 bytes for the count and two heights. The nested block therefore starts at 20.
    expected.FileHeader().BlockBegin(8 + 12 + kShapeBlockSize + 12, 1);
    ShapeBlock(expected, 20);
    expected.U32(2).U32(Bits(0.5f)).U32(Bits(-8.0f)).BlockEnd();
    EXPECT_TRUE(WritesAs(shape, expected));

    // Added after the write comparison, since the shape writes no marker itself.
    AppendMarker(expected);
    eHeightmapShape read(nullptr);
    uint32_t nPos = 0;
    ASSERT_TRUE(ReadFrom(read, expected, TestRecordPool(), &nPos));
    ASSERT_EQ(read.m_heights.GetSize(), 2);
    EXPECT_EQ(read.m_heights[1], -8.0f);
    EXPECT_EQ(read.m_nSurfaceIndex, 3);
    EXPECT_EQ(read.m_heightmap.m_nHandle, 0u);

    eHeightmapShape copy(nullptr);
    copy.AssignCopy(&shape);
    ASSERT_EQ(copy.m_heights.GetSize(), 2);
    EXPECT_EQ(copy.m_heights[0], 0.5f);
    EXPECT_EQ(copy.m_heightmap.m_nHandle, 0x12345u);
    EXPECT_EQ(copy.m_nNodeIndex, 2);
}

// Another version, or a height count the block cannot hold, fails with the
// shape as it was and the file at the next block.
TEST_F(HeightmapShapeFileTest, RefusedAndDamagedBlocksLeaveTheShapeAsItWas)
{
    struct Case {
        char const* pName;
        uint32_t nVersion;
        uint32_t nCount;
    };
    // The block has room for one height. A count of 3 would need 12 bytes where 4 remain, and
    // 0xFFFFFFFF is -1 as a signed integer. The version case has a fitting count, so the version
    // alone is what gets it refused.
    Case const cases[] = {{"version 2", 2, 1}, {"count past the block", 1, 3}, {"negative count", 1, 0xFFFFFFFF}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        BigEndianBytes bytes;
        bytes.FileHeader().BlockBegin(8 + 12 + kShapeBlockSize + 8, c.nVersion);
        ShapeBlock(bytes, 20);
        bytes.U32(c.nCount).U32(Bits(1.0f)).BlockEnd();
        AppendMarker(bytes);
        eHeightmapShape shape(nullptr);
        // Differs from the 1.0 in the file, so a height stored before the failure would show.
        shape.m_heights.SetSize(1, 4.0f);
        m_disc.PutFile("bad.bin", bytes);
        cFile file;
        ASSERT_TRUE(file.Open("bad.bin"));
        EXPECT_FALSE(shape.Read(file, TestRecordPool()));
        // Must run while the file is open: it reads the marker from where the failed read left the
        // position.
        ExpectMarkerBlock(file);
        file.Close(false);
        ASSERT_EQ(shape.m_heights.GetSize(), 1);
        EXPECT_EQ(shape.m_heights[0], 4.0f);
        // The nested shape block precedes the count, yet its fields must not reach the shape
        // either when the count is refused.
        EXPECT_EQ(shape.m_nSurfaceIndex, 0);
    }
}

} // namespace
