/*
 * Checks the navigation mesh from decoding packed vertices up to reading damaged files. The first
 * fixture builds two strips joined by portals, and the tests change their public arrays directly
 * before calling an operation, so each expected number follows from the strip's layout. Placing,
 * moving and the active table build on one another: a point is put on a triangle, carried across
 * edges, and handed to the next mesh through a portal. The active table is static and shared by
 * all tests, so it must be emptied between them. The file tests compose the stored bytes by hand,
 * which lets writer and reader be checked separately.
 */
#include "world/eNavMesh.h"

#include "core/cFile.h"
#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/world/eNavMeshTestMeshes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kNavMeshGroup = 197;

// Two meshes registered in a factory: A, a strip of 4 cells (8 triangles)
// of 2 units at height 0 from the world origin, and B, a strip of 2 cells
// (4 triangles) whose origin is A's far end (x 8), so that B's first cell
// continues A. A's last lower triangle (6) leaves through its side edge
// (edge 2) into B's upper triangle 1, and B's triangle 1 leaves through its
// side edge (edge 3) back into A's triangle 6.
class NavMeshTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The result is discarded; the call is made before the factory for the group is created.
        eNavMeshGroup::Type();
        m_pFactory.reset(TestFactory::Create(&m_pool, {kNavMeshGroup}));
        m_pA = Make(1);
        m_pB = Make(2);
        MakeStrip(*m_pA, 4, 2.0f, 0.0f, {0.0f, 0.0f, 0.0f});
        MakeStrip(*m_pB, 2, 2.0f, 0.0f, {8.0f, 0.0f, 0.0f});
        // Linking comes after both strips are built, because Link sets a flag in a triangle that
        // must already exist.
        Link(*m_pA, 6, eNavMesh::NAV_EDGE_2, *m_pB, 1);
        Link(*m_pB, 1, eNavMesh::NAV_EDGE_3, *m_pA, 6);
    }
    void TearDown() override
    {
        // The table is static and outlives the fixture. A mesh left in it would break the next
        // test that expects nothing active, so the slots and their count are cleared together,
        // before the factory goes.
        for (eNavMesh*& pSlot : eNavMesh::s_pActiveNavMeshes)
            pSlot = nullptr;
        eNavMesh::s_nActiveNavMeshes = 0;
        m_pFactory.reset();
    }

    // The fixture takes the numbers 1 and 2 for A and B; a test that needs another mesh passes a
    // different one (3, 5, 7 or 9) to keep the GUIDs distinct.
    eNavMesh* Make(unsigned int nGuid)
    {
        return static_cast<eNavMesh*>(m_pFactory->CreateObject(eNavMesh::Type(), cGUID(0x4E41, nGuid), false, 0, true));
    }
    // A portal from triangle of mesh through edge into target's triangle;
    // the triangle's link bit for that edge is set.
    static void Link(eNavMesh& mesh, int nTriangle, eNavMesh::eNavEdge edge, eNavMesh const& target, int nTarget)
    {
        // The old size is the index of the new portal once the array has grown by one.
        int const n = mesh.m_portals.GetSize();
        mesh.m_portals.SetSize(n + 1, eNavPortal());
        mesh.m_portals[n] = {cHandleT<eNavMesh>(&target), static_cast<unsigned char>(edge),
                             static_cast<unsigned char>(nTriangle), static_cast<unsigned char>(nTarget)};
        // Edges 1, 2 and 3 shift the first link bit by 0, 1 and 2. NAV_EDGE_NONE must not be
        // passed here, as the shift would be negative.
        mesh.m_triangles[nTriangle].m_nFlags |= static_cast<unsigned char>(eNavTri::s_nLinkedEdge1 << (edge - 1));
    }
    // Nothing is checked, so tests can build bad positions on purpose: triangle 255 stands for no
    // triangle, and the mesh may be null where ClampPoint is to fill it in.
    static eNavMeshPos At(eNavMesh const* pMesh, mVec3 const& p, int nTriangle)
    {
        eNavMeshPos pos;
        pos.m_mesh = cHandleT<eNavMesh>(pMesh);
        pos.m_position = p;
        pos.m_nTriangle = static_cast<unsigned char>(nTriangle);
        return pos;
    }

    TestDisc m_disc;
    // Declared before the factory and therefore destroyed after it, since the factory is created
    // on this pool.
    cDynamicMemPool m_pool{"NavMeshTest", 1024 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    eNavMesh* m_pA = nullptr;
    // A test that deletes B sets this to null afterwards, so that no dangling pointer stays in the
    // fixture.
    eNavMesh* m_pB = nullptr;
};

// A tolerance of 0 turns this into an exact comparison, used where a value must come through
// untouched.
void ExpectVec(mVec3 const& v, float x, float y, float z, float fTol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, fTol);
    EXPECT_NEAR(v.y, y, fTol);
    EXPECT_NEAR(v.z, z, fTol);
}

// ---------------------------------------------------------------------------
// Decoding and the edge queries

TEST_F(NavMeshTest, VerticesDecodeIn128thsAndEdgesKeepTheirOrder)
{
    eNavMesh& mesh = *m_pA;
    // Stored units are 1/128: -128, 256 and 64 decode to -1, 2 and 0.5, the first row of the table
    // of local corners below.
    mesh.m_vertices[0] = {-128, 256, 64};
    mesh.m_vertices[1] = {384, 0, 64};
    mesh.m_vertices[2] = {0, 384, 64};
    // Three corner indices, three neighbours (255 for none), the flags and a reserved byte. The
    // low three flag bits mark corners 0 to 2 as solid.
    mesh.m_triangles[0] = eNavTri{{0, 1, 2}, {255, 255, 255}, 0x05, 0};
    struct Case {
        eNavMesh::eNavEdge edge;
        // Edge k starts at corner k - 1 and ends at the next one; edge 3 closes the loop from
        // corner 2 back to corner 0.
        int nFirst, nSecond;
    } const cases[] = {{eNavMesh::NAV_EDGE_1, 0, 1}, {eNavMesh::NAV_EDGE_2, 1, 2}, {eNavMesh::NAV_EDGE_3, 2, 0}};
    mVec3 const local[3] = {{-1.0f, 2.0f, 0.5f}, {3.0f, 0.0f, 0.5f}, {0.0f, 3.0f, 0.5f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.edge);
        mVec3 verts[2];
        // Neither -7 nor any other negative number is a valid index, so an output left unwritten
        // shows up.
        int indices[2] = {-7, -7};
        mesh.GetEdgeVerts(0, c.edge, verts, indices);
        EXPECT_EQ(indices[0], c.nFirst);
        EXPECT_EQ(indices[1], c.nSecond);
        ExpectVec(verts[0], local[c.nFirst].x, local[c.nFirst].y, local[c.nFirst].z, 0.0f);
        ExpectVec(verts[1], local[c.nSecond].x, local[c.nSecond].y, local[c.nSecond].z, 0.0f);
    }
    // Vertices 0 and 2 are solid (flags 0x05).
    int solid[2];
    // The two results keep the order of the edge's ends, and -1 marks an end that is not solid.
    // Edge 1 runs from 0 to 1 and corner 1 is not solid, hence 0 and -1.
    EXPECT_TRUE(mesh.GetSolidVerts(0, eNavMesh::NAV_EDGE_1, solid));
    EXPECT_EQ(solid[0], 0);
    EXPECT_EQ(solid[1], -1);
    EXPECT_TRUE(mesh.GetSolidVerts(0, eNavMesh::NAV_EDGE_3, solid));
    EXPECT_EQ(solid[0], 2);
    EXPECT_EQ(solid[1], 0);
    // Now corner 1 alone is solid. Edge 3 joins corners 2 and 0, so neither end counts and the
    // call returns false.
    mesh.m_triangles[0].m_nFlags = 0x02;
    EXPECT_FALSE(mesh.GetSolidVerts(0, eNavMesh::NAV_EDGE_3, solid));
    EXPECT_EQ(solid[0], -1);
    EXPECT_FALSE(mesh.GetSolidVerts(0, eNavMesh::NAV_EDGE_NONE, solid)) << "no edge";
    EXPECT_FALSE(mesh.GetSolidVerts(200, eNavMesh::NAV_EDGE_1, solid)) << "no triangle";
}

TEST_F(NavMeshTest, TheNextHopIsTwoBitsLowFirst)
{
    eNavMesh& mesh = *m_pA;
    mesh.m_triangles.SetSize(6, eNavTri());
    // Six triangles give 6 * 6 = 36 entries of two bits, which fill exactly 9 bytes.
    mesh.m_nextHops.SetSize(9, 0);
    // s = 2, d = 5, N = 6: k = 17, byte 4, shift 2.
    mesh.m_nextHops[4] = 0x0B; // entry 16 = 3, entry 17 = 2
    EXPECT_EQ(mesh.GetNextHop(2, 5), 2);
    EXPECT_EQ(mesh.GetNextHop(2, 4), 3);
    // Without the range check, d = 6 would give entry 2 * 6 + 6 = 18, which belongs to the pair
    // (3, 0): inside the table, but the wrong route.
    EXPECT_EQ(mesh.GetNextHop(2, 6), 0) << "d not below N";
    EXPECT_EQ(mesh.GetNextHop(6, 0), 0) << "s not below N";
    EXPECT_EQ(mesh.GetNextHop(-1, 0), 0);
    // Four bytes hold entries 0 to 15, so entry 17 lies past the end although both triangles
    // exist.
    mesh.m_nextHops.SetSize(4, 0);
    EXPECT_EQ(mesh.GetNextHop(2, 5), 0) << "an entry past a short table is no route";
}

// The outward normal lies in the plane, is perpendicular to the edge and
// points away from the opposite corner.
TEST_F(NavMeshTest, EdgeNormalsPointOut)
{
    mVec3 n;
    // Triangle 0 is the lower half of cell 0: edge 1 is its bottom at y 0 and edge 2 its side at x
    // 2. Triangle 1 is the upper half, with edge 3 as the side at x 0.
    m_pA->GetEdgeNormal(0, eNavMesh::NAV_EDGE_1, n);
    ExpectVec(n, 0.0f, -1.0f, 0.0f);
    m_pA->GetEdgeNormal(0, eNavMesh::NAV_EDGE_2, n);
    ExpectVec(n, 1.0f, 0.0f, 0.0f);
    m_pA->GetEdgeNormal(1, eNavMesh::NAV_EDGE_3, n);
    ExpectVec(n, -1.0f, 0.0f, 0.0f);
}

TEST_F(NavMeshTest, LinkedTrianglesFindTheirPortal)
{
    // Without an edge, one link bit of the triangle is enough; with an edge, the bit of that very
    // edge must be set.
    EXPECT_EQ(m_pA->IsLinkedTri(6, eNavMesh::NAV_EDGE_NONE), &m_pA->m_portals[0]);
    EXPECT_EQ(m_pA->IsLinkedTri(6, eNavMesh::NAV_EDGE_2), &m_pA->m_portals[0]);
    EXPECT_EQ(m_pA->IsLinkedTri(6, eNavMesh::NAV_EDGE_1), nullptr) << "that edge's bit is clear";
    EXPECT_EQ(m_pA->IsLinkedTri(4, eNavMesh::NAV_EDGE_NONE), nullptr);
    // Bit 7 alone links the triangle as a whole.
    m_pA->m_triangles[6].m_nFlags = 0x80;
    // The portal still names edge 2, whose bit is now clear. Asking for no particular edge finds
    // it all the same.
    EXPECT_EQ(m_pA->IsLinkedTri(6, eNavMesh::NAV_EDGE_NONE), &m_pA->m_portals[0]);
    // A link bit by itself is not enough: a portal must name the triangle too, and A's single
    // portal names triangle 6.
    m_pA->m_triangles[2].m_nFlags = 0x10;
    EXPECT_EQ(m_pA->IsLinkedTri(2, eNavMesh::NAV_EDGE_NONE), nullptr) << "no portal names triangle 2";
    EXPECT_EQ(m_pA->IsLinkedTri(255, eNavMesh::NAV_EDGE_NONE), nullptr);
}

// ---------------------------------------------------------------------------
// Containment

TEST_F(NavMeshTest, APointOnASharedEdgeIsInBothTrianglesButNotContained)
{
    // The diagonal of cell 0 runs from (0, 0) to (2, 2).
    mVec3 const onDiagonal{1.0f, 1.0f, 0.5f};
    EXPECT_TRUE(m_pA->ContainsPointAtTri(onDiagonal, 0));
    EXPECT_TRUE(m_pA->ContainsPointAtTri(onDiagonal, 1));
    EXPECT_FALSE(m_pA->ContainsPointAtTri(onDiagonal, 2));
    float fHeight = 5.0f;
    // Starts as a valid index, so the 255 expected after the failed call must have been written by
    // it.
    unsigned char nTriangle = 7;
    // ContainsPointAtTri counts a triangle's edges as part of it, while the full test wants the
    // point strictly inside one. A point on the diagonal therefore belongs to two triangles and is
    // still not contained.
    EXPECT_FALSE(m_pA->Contains(onDiagonal, fHeight, nTriangle, false));
    EXPECT_EQ(nTriangle, 255);

    mVec3 const inside{1.5f, 0.5f, 0.75f};
    ASSERT_TRUE(m_pA->Contains(inside, fHeight, nTriangle, false));
    EXPECT_EQ(nTriangle, 0);
    // The surface is at height 0, so the reported height equals the point's z.
    EXPECT_FLOAT_EQ(fHeight, 0.75f);
    // This is the point refused above. The quick form does not look at triangles and reports
    // height 0.
    EXPECT_TRUE(m_pA->Contains(mVec3{1.0f, 1.0f, 0.5f}, fHeight, nTriangle, true)) << "quick: the box alone";
    EXPECT_EQ(fHeight, 0.0f);
}

TEST_F(NavMeshTest, HeightDecidesContainment)
{
    // The two tests differ at both ends of the height range. ContainsPointAtTri allows 1e-5 below
    // the surface and accepts even 10001 above it; Contains refuses a point slightly below as well
    // as one over the ceiling, which lies between 9999 and 10001 here.
    struct Case {
        char const* pName;
        float z;
        bool bAtTri;
        bool bContains;
    } const cases[] = {
        {"on the surface", 0.0f, true, true},
        {"within the tolerance below", -0.5e-5f, true, false},
        {"more than 1e-5 below", -2e-5f, false, false},
        {"high above", 9999.0f, true, true},
        {"above the box's ceiling", 10001.0f, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        mVec3 const p{1.5f, 0.5f, c.z};
        EXPECT_EQ(m_pA->ContainsPointAtTri(p, 0), c.bAtTri);
        float fHeight;
        unsigned char nTriangle;
        EXPECT_EQ(m_pA->Contains(p, fHeight, nTriangle, false), c.bContains);
    }
    // A has triangles 0 to 7, so 8 is the first index out of range.
    EXPECT_FALSE(m_pA->ContainsPointAtTri(mVec3{1.5f, 0.5f, 0.0f}, 8)) << "no triangle 8";
}

TEST_F(NavMeshTest, TheMeshUnderAPointIsTheNearestBelow)
{
    eNavMeshPos probe;
    EXPECT_FALSE(eNavMesh::FindNavMeshFromPoint(&probe)) << "nothing active";
    m_pA->Activate(true);
    m_pB->Activate(true);
    // A second mesh over A's cell 1, one unit higher.
    eNavMesh* pHigh = Make(3);
    MakeStrip(*pHigh, 1, 2.0f, 1.0f, {2.0f, 0.0f, 0.0f});
    pHigh->Activate(true);
    eNavMeshPos pos;
    // The point is 0.5 above the high mesh and 1.5 above A, so the high mesh wins. Within the cell
    // it lies at (1.5, 0.5), the lower half: triangle 0 of the high mesh.
    pos.m_position = {3.5f, 0.5f, 1.5f};
    ASSERT_TRUE(eNavMesh::FindNavMeshFromPoint(&pos));
    EXPECT_EQ(pos.m_mesh.Get(), pHigh);
    EXPECT_EQ(pos.m_nTriangle, 0);
    // Now the point is under the high mesh, which therefore drops out although its surface is as
    // close as A's. Cell 1 of A starts with triangle 2.
    pos.m_position = {3.5f, 0.5f, 0.5f};
    ASSERT_TRUE(eNavMesh::FindNavMeshFromPoint(&pos));
    EXPECT_EQ(pos.m_mesh.Get(), m_pA);
    EXPECT_EQ(pos.m_nTriangle, 2);
    // B's origin is at x 8, so locally the point is (1.5, 0.5) in B's first cell.
    pos.m_position = {9.5f, 0.5f, 0.5f};
    ASSERT_TRUE(eNavMesh::FindNavMeshFromPoint(&pos));
    EXPECT_EQ(pos.m_mesh.Get(), m_pB);
    EXPECT_EQ(pos.m_nTriangle, 0);
    // The strips end at x 12; there is no surface below this point.
    pos.m_position = {30.0f, 0.5f, 0.5f};
    EXPECT_FALSE(eNavMesh::FindNavMeshFromPoint(&pos));
}

// ---------------------------------------------------------------------------
// Placing points

TEST_F(NavMeshTest, PlacingKeepsAnInsidePointExactly)
{
    eNavMeshPos pos;
    // Cell 2 spans x 4 to 6, so the point is (1.3, 1.7) within it, above the diagonal: triangle 2
    // * 2 + 1 = 5. Without projection its z of 0.25 stays as given.
    pos.m_position = {5.3f, 1.7f, 0.25f};
    bool bInside = false;
    ASSERT_TRUE(m_pA->ClampPoint(&pos, false, &bInside));
    EXPECT_TRUE(bInside);
    EXPECT_EQ(pos.m_mesh.Get(), m_pA);
    EXPECT_EQ(pos.m_nTriangle, 5);
    EXPECT_EQ(pos.m_position.x, 5.3f);
    EXPECT_EQ(pos.m_position.y, 1.7f);
    EXPECT_EQ(pos.m_position.z, 0.25f);

    // The quick check: a neighbour of the held triangle takes over.
    pos.m_nTriangle = 4;
    ASSERT_TRUE(m_pA->ClampPoint(&pos, false, &bInside));
    EXPECT_TRUE(bInside);
    EXPECT_EQ(pos.m_nTriangle, 5);
}

TEST_F(NavMeshTest, ProjectionPicksTheNearerOfStackedSurfaces)
{
    eNavMesh& mesh = *m_pA;
    MakeStrip(mesh, 1, 2.0f, 0.0f, {0.0f, 0.0f, 0.0f});
    // Triangle 2 repeats triangle 0 two units up, triangle 3 one unit up.
    mesh.m_vertices.SetSize(8, eNavVert());
    // The copies share x and y with corners 0 to 3; a stored z of 256 puts them at height 256 /
    // 128 = 2.
    for (int i = 0; i < 4; ++i) {
        mesh.m_vertices[4 + i] = mesh.m_vertices[i];
        mesh.m_vertices[4 + i].z = 256;
    }
    mesh.m_triangles.SetSize(4, eNavTri());
    mesh.m_triangles[2] = eNavTri{{4, 6, 7}, {255, 255, 255}, 0, 0};
    mesh.m_triangles[3] = eNavTri{{0, 2, 3}, {255, 255, 255}, 0, 0};
    for (int v : {0, 2, 3})
        mesh.m_vertices[v].z = 128;
    mesh.m_vertices[1].z = 0;
    // Triangle 0 is now (0, 2, 3) at height 1 too, as triangle 3 is.
    mesh.m_bounds.max.z = 2.0f;
    struct Case {
        float z;
        int nTriangle;
        float surface;
    } const cases[] = {{2.4f, 2, 2.0f}, {1.2f, 0, 1.0f}};
    // From z 2.4 the surfaces at 2 and 1 are 0.4 and 1.4 away, so triangle 2 is chosen. From 1.2
    // the surface at 1 is nearer, 0.2 against 0.8; triangles 0 and 3 tie there and index 0 wins.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.z);
        eNavMeshPos pos;
        pos.m_position = {1.5f, 0.5f, c.z};
        bool bInside = false;
        ASSERT_TRUE(mesh.ClampPoint(&pos, true, &bInside));
        EXPECT_TRUE(bInside);
        EXPECT_EQ(pos.m_nTriangle, c.nTriangle) << "the nearer surface, the lower index on a tie";
        EXPECT_NEAR(pos.m_position.z, c.surface, 1e-5f);
    }
}

TEST_F(NavMeshTest, APointOffTheMeshMovesOntoTheNearestWall)
{
    eNavMeshPos pos;
    pos.m_position = {3.0f, -1.0f, 0.0f};
    // Starts as true so that the false expected below has to be written by the call.
    bool bInside = true;
    ASSERT_TRUE(m_pA->ClampPoint(&pos, false, &bInside));
    EXPECT_FALSE(bInside);
    // The point is beyond the bottom wall of cell 1, whose lower triangle is 2; its foot on that
    // wall is (3, 0).
    EXPECT_EQ(pos.m_nTriangle, 2);
    ExpectVec(pos.m_position, 3.0f, 0.0f, 0.0f);
    // Beyond the strip's end corner: inset 0.02 along the wall.
    pos = eNavMeshPos();
    pos.m_position = {-1.0f, -1.0f, 0.0f};
    ASSERT_TRUE(m_pA->ClampPoint(&pos, false, &bInside));
    EXPECT_FALSE(bInside);
    mVec3 const& p = pos.m_position;
    // Comparing the squared distance from the corner accepts either of the two walls that meet
    // there.
    EXPECT_NEAR(p.x * p.x + p.y * p.y, 0.02f * 0.02f, 1e-6f) << "0.02 from corner (0, 0)";

    // A point below every corner finds nothing and keeps its position.
    pos = eNavMeshPos();
    pos.m_position = {1.5f, 0.5f, -3.0f};
    // Placing does not lift a point from under the mesh: at z -3 it is below the surface at 0,
    // even though its x and y lie within triangle 0.
    EXPECT_FALSE(m_pA->ClampPoint(&pos, false, &bInside));
    ExpectVec(pos.m_position, 1.5f, 0.5f, -3.0f, 0.0f);
}

// Points across the diagonal of A's first cell (triangles 0 and 1) and
// around its corners, placed with and without a triangle to start from: a
// point beyond a triangle's inner diagonal is in its neighbour; a point
// beyond the cell's walls or corners goes onto the wall the nearer crossing
// names, 0.02 in from a wall's end.
TEST_F(NavMeshTest, PointsAcrossTheDiagonalAndAroundTheCornersOfACell)
{
    struct Case {
        char const* pName;
        mVec3 point;
        // The triangle the position holds before the call; 255 leaves ClampPoint without a start.
        int nStart;
        bool bInside;
        int nTriangle;
        // The wall is found by going from the triangle's centroid to the point. For triangle 1,
        // (2/3, 4/3) to (-1, 3.5) meets the top wall at x 0.15 before it reaches x 0, so the point
        // goes to (0.02, 2). Toward (-1, -0.3) it meets the side wall at y 0.68 instead, which
        // gives (0, 0.02).
        mVec3 placed;
    } const cases[] = {
        {"in the lower triangle", {1.5f, 0.5f, 0.0f}, 255, true, 0, {1.5f, 0.5f, 0.0f}},
        {"beyond the lower's diagonal", {0.5f, 1.5f, 0.0f}, 255, true, 1, {0.5f, 1.5f, 0.0f}},
        {"beyond the lower's diagonal, from the lower", {0.5f, 1.5f, 0.0f}, 0, true, 1, {0.5f, 1.5f, 0.0f}},
        {"beyond the upper's diagonal, from the upper", {1.5f, 0.5f, 0.0f}, 1, true, 0, {1.5f, 0.5f, 0.0f}},
        {"below the bottom wall", {1.0f, -1.0f, 0.0f}, 255, false, 0, {1.0f, 0.0f, 0.0f}},
        {"above the top wall", {1.0f, 3.0f, 0.0f}, 255, false, 1, {1.0f, 2.0f, 0.0f}},
        {"beyond the start wall", {-1.0f, 1.0f, 0.0f}, 255, false, 1, {0.0f, 1.0f, 0.0f}},
        {"beyond the start wall, from the lower", {-1.0f, 1.0f, 0.0f}, 0, false, 1, {0.0f, 1.0f, 0.0f}},
        {"beyond the bottom corner", {-1.0f, -0.3f, 0.0f}, 255, false, 1, {0.0f, 0.02f, 0.0f}},
        {"beyond the top corner", {-1.0f, 3.5f, 0.0f}, 255, false, 1, {0.02f, 2.0f, 0.0f}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eNavMeshPos pos = At(nullptr, c.point, c.nStart);
        // Set to the opposite of what is expected, so a call that leaves the flag alone fails the
        // case.
        bool bInside = !c.bInside;
        ASSERT_TRUE(m_pA->ClampPoint(&pos, false, &bInside));
        EXPECT_EQ(bInside, c.bInside);
        EXPECT_EQ(pos.m_nTriangle, c.nTriangle);
        ExpectVec(pos.m_position, c.placed.x, c.placed.y, c.placed.z, 1e-4f);
    }
}

// A position from outside naming a triangle past A's 8, below every
// corner: placing finds nothing and leaves the triangle as given, and every
// operation refuses the position instead of reading that triangle.
TEST_F(NavMeshTest, ATriangleTheMeshLacksIsRefusedAsGiven)
{
    eNavMeshPos pos;
    pos.m_position = {7.0f, 1.5f, -3.0f};
    pos.m_nTriangle = 200;
    bool bInside = true;
    EXPECT_FALSE(m_pA->ClampPoint(&pos, false, &bInside));
    EXPECT_FALSE(bInside);
    // The mesh is filled in even when placing fails; triangle and position stay as they were.
    EXPECT_EQ(pos.m_mesh.Get(), m_pA);
    EXPECT_EQ(pos.m_nTriangle, 200);
    ExpectVec(pos.m_position, 7.0f, 1.5f, -3.0f, 0.0f);

    mVec3 const target{1.0f, 1.0f, 0.0f};
    // The two return values mean different things. ClampLocalMovement returns true when a portal
    // handed the position to another mesh, ClampMovement when the target was not reached.
    EXPECT_FALSE(m_pA->ClampLocalMovement(&pos, &target, true));
    EXPECT_TRUE(m_pA->ClampMovement(&pos, &target, true)) << "the target was not reached";
    ExpectVec(pos.m_position, 7.0f, 1.5f, -3.0f, 0.0f);
    EXPECT_EQ(pos.m_nTriangle, 200);
    mVec3 direction{0.0f, 0.0f, 0.0f};
    // This end is valid, so each of the two searches below can fail on the bad position alone,
    // once as the start and once as the goal.
    eNavMeshPos const goal = At(m_pA, {1.5f, 0.5f, 0.0f}, 0);
    EXPECT_FALSE(eNavMesh::FindPath(&direction, &pos, &goal, 16, 0.25f));
    EXPECT_FALSE(eNavMesh::FindPath(&direction, &goal, &pos, 16, 0.25f));
    EXPECT_FALSE(m_pA->FindRandomPos(&pos, 3.0f, nullptr, true));
    EXPECT_EQ(pos.m_nTriangle, 200);
}

TEST_F(NavMeshTest, ClampToClosestPrefersAMeshItLandsInside)
{
    eNavMeshPos pos;
    EXPECT_FALSE(eNavMesh::ClampToClosest(&pos)) << "nothing active";
    m_pA->Activate(true);
    m_pB->Activate(true);
    // Over B's second cell, 3 units up. B takes the point at its own x and y and drops it to the
    // surface, whereas A would have to move it to a wall at x 8.
    pos.m_position = {11.5f, 0.8f, 3.0f};
    ASSERT_TRUE(eNavMesh::ClampToClosest(&pos));
    EXPECT_EQ(pos.m_mesh.Get(), m_pB);
    ExpectVec(pos.m_position, 11.5f, 0.8f, 0.0f);
    // Off both meshes, beside A's cell 1.
    pos = eNavMeshPos();
    // Half a unit beyond A's top wall at y 2; B begins 5 units further along x.
    pos.m_position = {3.0f, 2.5f, 0.0f};
    ASSERT_TRUE(eNavMesh::ClampToClosest(&pos));
    EXPECT_EQ(pos.m_mesh.Get(), m_pA);
    ExpectVec(pos.m_position, 3.0f, 2.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Movement

TEST_F(NavMeshTest, MovementStopsAtAWallWithoutSliding)
{
    // The path falls 2 over a length of 4, so from y 0.5 it reaches the wall after 1 unit, at x 2.
    // A sliding move would go on along the wall toward x 5.
    eNavMeshPos pos = At(m_pA, {1.0f, 0.5f, 0.0f}, 0);
    mVec3 const target{5.0f, -1.5f, 0.0f};
    EXPECT_FALSE(m_pA->ClampLocalMovement(&pos, &target, false));
    // The segment leaves the bottom wall (y 0) at x 2.
    ExpectVec(pos.m_position, 2.0f, 0.0f, 0.0f);
    pos = At(m_pA, {1.0f, 0.5f, 0.0f}, 0);
    // The same move as above, this time reporting that it fell short.
    EXPECT_TRUE(m_pA->ClampMovement(&pos, &target, false)) << "the target was not reached";
}

TEST_F(NavMeshTest, MovementReachesTargetsOnTheMesh)
{
    eNavMeshPos pos = At(m_pA, {1.5f, 0.5f, 0.0f}, 0);
    mVec3 target{1.8f, 0.2f, 0.0f};
    EXPECT_FALSE(m_pA->ClampMovement(&pos, &target, false)) << "inside the start triangle";
    ExpectVec(pos.m_position, 1.8f, 0.2f, 0.0f, 0.0f);
    // This path leaves the start triangle and crosses cell sides and diagonals up to cell 2, all
    // through neighbours within the mesh.
    target = {5.5f, 1.0f, 0.0f};
    EXPECT_FALSE(m_pA->ClampMovement(&pos, &target, false));
    ExpectVec(pos.m_position, 5.5f, 1.0f, 0.0f);
    // Checks that the held triangle was updated along with the position, without fixing which
    // index it is.
    EXPECT_TRUE(m_pA->ContainsPointAtTri(pos.m_position, pos.m_nTriangle));
    eNavMeshPos none = At(m_pA, {1.5f, 0.5f, 0.0f}, 255);
    // False does not prove arrival: a position without a triangle also returns it, with nothing
    // moved.
    EXPECT_FALSE(m_pA->ClampMovement(&none, &target, false)) << "no triangle: nothing to move";
    ExpectVec(none.m_position, 1.5f, 0.5f, 0.0f, 0.0f);
}

TEST_F(NavMeshTest, ATargetOnlyHigherOrLowerKeepsTheHeight)
{
    // Triangle 0 at the position, triangle 1 across the diagonal: the target
    // straight above lies in triangle 0, so start at the diagonal's side
    // seen from triangle 1.
    eNavMeshPos pos = At(m_pA, {1.5f, 0.5f, -1.0f}, 1);
    mVec3 const target{1.5f, 0.5f, 4.0f};
    // Start and target share x and y, so there is no direction to walk in. With the last argument
    // false, even the height under the surface stays.
    EXPECT_FALSE(m_pA->ClampLocalMovement(&pos, &target, false));
    ExpectVec(pos.m_position, 1.5f, 0.5f, -1.0f, 0.0f);
    // With the last argument true, a position below the surface is raised to 0.01 above it. The
    // target's own z of 4 is not taken over.
    EXPECT_FALSE(m_pA->ClampLocalMovement(&pos, &target, true));
    ExpectVec(pos.m_position, 1.5f, 0.5f, 0.01f);
    pos.m_position.z = 3.0f;
    EXPECT_FALSE(m_pA->ClampLocalMovement(&pos, &target, true));
    EXPECT_EQ(pos.m_position.z, 3.0f) << "above the surface: kept";
}

TEST_F(NavMeshTest, APortalHandsThePositionOn)
{
    eNavMeshPos pos = At(m_pA, {7.0f, 0.5f, 0.0f}, 6);
    mVec3 const target{11.0f, 0.5f, 0.0f};
    // One local step ends at the handover, not at the target. A's edge at x 8 is crossed and the
    // position put 0.01 beyond it, in the triangle the portal names.
    EXPECT_TRUE(m_pA->ClampLocalMovement(&pos, &target, false));
    EXPECT_EQ(pos.m_mesh.Get(), m_pB);
    EXPECT_EQ(pos.m_nTriangle, 1);
    ExpectVec(pos.m_position, 8.01f, 0.5f, 0.0f);

    pos = At(m_pA, {7.0f, 0.5f, 0.0f}, 6);
    // The full move repeats the local step in the mesh it was handed to, so it goes on through B
    // and reaches x 11.
    EXPECT_FALSE(m_pA->ClampMovement(&pos, &target, false));
    EXPECT_EQ(pos.m_mesh.Get(), m_pB);
    ExpectVec(pos.m_position, 11.0f, 0.5f, 0.0f);
}

TEST_F(NavMeshTest, APortalIntoAMissingMeshOrTriangleEndsAtTheEdge)
{
    mVec3 const target{11.0f, 0.5f, 0.0f};
    // B's triangles are 0 to 3, so 4 is one past the end. The portal is then not taken and the
    // position stops on the edge, without the extra 0.01.
    m_pA->m_portals[0].m_nTargetTriangle = 4; // B has 4 triangles
    eNavMeshPos pos = At(m_pA, {7.0f, 0.5f, 0.0f}, 6);
    EXPECT_FALSE(m_pA->ClampLocalMovement(&pos, &target, false));
    EXPECT_EQ(pos.m_mesh.Get(), m_pA);
    ExpectVec(pos.m_position, 8.0f, 0.5f, 0.0f);

    m_pA->m_portals[0].m_nTargetTriangle = 1;
    // With its mesh deleted, the portal leads nowhere and the linked edge acts as a wall.
    delete m_pB;
    m_pB = nullptr;
    pos = At(m_pA, {7.0f, 0.5f, 0.0f}, 6);
    EXPECT_TRUE(m_pA->ClampMovement(&pos, &target, false));
    EXPECT_EQ(pos.m_mesh.Get(), m_pA);
    ExpectVec(pos.m_position, 8.0f, 0.5f, 0.0f);
}

// Two portals that pass a position back and forth around a target in
// neither mesh: A ends at x 8, B starts at x 8.008 and the target lies in
// the gap. Each handover steps 0.01 on, past the target, and the way back
// crosses the other mesh's linked edge: the handovers are bounded and the
// target counts as missed.
TEST_F(NavMeshTest, HandoversBetweenMeshesAreBounded)
{
    m_pB->m_origin.x = 8.008f;
    // Crossing x 8 puts the position at 8.01, past the target at 8.005. Going back crosses B's
    // edge at 8.008 and lands at 7.998 in A, from where it would begin again.
    eNavMeshPos pos = At(m_pA, {7.9f, 1.5f, 0.0f}, 6);
    mVec3 const target{8.005f, 1.5f, 0.0f};
    EXPECT_TRUE(m_pA->ClampMovement(&pos, &target, false));
    // Which mesh holds the position at the end depends on the number of handovers allowed, so both
    // are accepted.
    EXPECT_TRUE(pos.m_mesh.Get() == m_pA || pos.m_mesh.Get() == m_pB);
}

// ---------------------------------------------------------------------------
// The active table

TEST_F(NavMeshTest, SixtyFourSlotsAndTwoActivationsTakeTwo)
{
    m_pA->Activate(true);
    m_pA->Activate(true);
    // Activation does not look for an existing entry, so the mesh now holds slots 0 and 1.
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, 2);
    EXPECT_EQ(eNavMesh::s_pActiveNavMeshes[1], m_pA);
    m_pA->Activate(false);
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, 1);
    EXPECT_EQ(eNavMesh::s_pActiveNavMeshes[0], nullptr) << "the first slot goes";
    // The table is not compacted, so code that walks it must expect null slots between used ones.
    EXPECT_EQ(eNavMesh::s_pActiveNavMeshes[1], m_pA);
    // A flag and not a count of slots: it is 0 after one deactivation even though slot 1 still
    // holds A.
    EXPECT_EQ(m_pA->m_nActive, 0);
    m_pB->Activate(false);
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, 1) << "not in the table";
    // One slot is still A's, so 63 more fill the table: B takes the freed slot 0 and slots 2 to
    // 63.
    for (int i = 0; i < 63; ++i)
        m_pB->Activate(true);
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, 64);
    eNavMesh* pLate = Make(9);
    pLate->Activate(true);
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, 64);
    EXPECT_EQ(pLate->m_nActive, 0) << "the 65th is ignored";
    // A mesh destroyed while active leaves every slot it held.
    delete m_pB;
    m_pB = nullptr;
    // Deleting B gives back its 63 slots. The loop starts at 2 because slot 1 is still A's.
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, 1);
    for (int i = 2; i < 64; ++i)
        EXPECT_EQ(eNavMesh::s_pActiveNavMeshes[i], nullptr) << i;
}

// ---------------------------------------------------------------------------
// Stream form

TEST_F(NavMeshTest, APositionStreamsOneBitWithoutATriangle)
{
    m_pA->SetFlags(cObject::FLAG_LOADED);
    unsigned char buffer[64] = {};
    cOutStream out(buffer, sizeof(buffer));
    eNavMeshPos none;
    none.m_position = {1.0f, 2.0f, 3.0f};
    none.Write(out);
    // Without a triangle a single 0 bit is written; mesh and position are left out.
    EXPECT_EQ(out.m_nBitPos, 1);
    // The coordinates are exact in binary (123.4375 is 123 and 7/16), so the check after reading
    // can ask for equality.
    eNavMeshPos on = At(m_pA, {0.0f, 1.0f, -123.4375f}, 5);
    on.Write(out);

    cInStream in(buffer, sizeof(buffer));
    // Filled with other values beforehand, to show what a 0 bit changes: the triangle becomes 255,
    // while mesh and position keep their old values.
    eNavMeshPos read = At(m_pB, {7.0f, 8.0f, 9.0f}, 2);
    read.Read(in);
    EXPECT_EQ(read.m_nTriangle, 255);
    EXPECT_EQ(read.m_mesh.Get(), m_pB) << "a 0 bit keeps the other fields";
    ExpectVec(read.m_position, 7.0f, 8.0f, 9.0f, 0.0f);
    read.Read(in);
    EXPECT_FALSE(in.m_bOverflow);
    EXPECT_EQ(read.m_nTriangle, 5);
    EXPECT_EQ(read.m_mesh.Get(), m_pA);
    ExpectVec(read.m_position, 0.0f, 1.0f, -123.4375f, 0.0f);
}

// ---------------------------------------------------------------------------
// Copies and walks

using Edges = std::vector<std::pair<cBase*, cBase*>>;
// The callback for VisitReferences; pData is the Edges list that the caller passes along with it.
void Record(cBase* pFrom, cBase* pTo, void* pData) { static_cast<Edges*>(pData)->push_back({pFrom, pTo}); }

TEST_F(NavMeshTest, CopiesAndWalks)
{
    eNavMesh* pCopy = Make(5);
    // Gives the copy as many portals as A has, so that the assignment can keep the array it
    // already holds.
    pCopy->m_portals.SetSize(1, eNavPortal());
    eNavPortal const* pStorage = pCopy->m_portals.GetData();
    pCopy->AssignCopy(m_pA);
    EXPECT_EQ(pCopy->m_portals.GetData(), pStorage) << "same count: the storage is reused";
    EXPECT_EQ(pCopy->m_portals[0].m_mesh.Get(), m_pB);
    EXPECT_EQ(pCopy->m_triangles.GetSize(), 8);
    // The triangles are copied into storage of their own, so a later change to one mesh does not
    // reach the other.
    EXPECT_NE(pCopy->m_triangles.GetData(), m_pA->m_triangles.GetData());
    EXPECT_EQ(pCopy->GetNextHop(0, 7), m_pA->GetNextHop(0, 7));

    Edges edges;
    m_pA->VisitReferences(0x0200, nullptr, Record, &edges, 0);
    // The root is reported with no source, then each portal's target. A and B refer to each other,
    // so the walk must not enter A a second time or it would not end.
    EXPECT_EQ(edges, (Edges{{nullptr, m_pA}, {m_pA, m_pB}, {m_pB, m_pA}}));
}

// ---------------------------------------------------------------------------
// The block

class NavMeshFileTest : public NavMeshTest {
protected:
    bool Read(eNavMesh& mesh, char const* pPath) { return ReadMarkedFile(mesh, pPath, &m_pool); }
};

// The bit pattern of the float, so that it can be stored as a big-endian integer.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The object block of an unnamed object without stored flags: 64 bytes.
void ObjectBlock(BigEndianBytes& b)
{
    // BlockBegin takes the absolute offset at which its block's end mark goes. The inner block
    // starts at 12, has a 12-byte head and 4 + 24 bytes of content, so it ends at 52. Its 4-byte
    // mark, two bytes and the padding lead to 60, and the outer mark makes 64.
    uint32_t const nAt = static_cast<uint32_t>(b.Size());
    b.BlockBegin(nAt + 60, 2).BlockBegin(nAt + 52, 1).U32(20);
    for (int i = 0; i < 24; ++i)
        b.U8(0);
    b.BlockEnd().U16(0).Pad4().BlockEnd();
}

// A one-triangle mesh as stored, with edits applied to its fields.
struct StoredMesh {
    uint32_t nVersion = 3;
    int32_t nTriangles = 1;
    // Corners, neighbours, flags and the reserved byte, repeated for each stored triangle. An edit
    // to one entry therefore changes all of them.
    std::vector<uint8_t> triangle = {0, 1, 2, 255, 255, 255, 0x15, 0x7E};
    int32_t nVertices = 3;
    // Two bits for each pair of triangles, rounded up to whole bytes: one triangle has one pair
    // and needs 1 byte.
    int32_t nHopBytes = 1;
    uint8_t nPortalEdge = 2;
    uint8_t nPortalTriangle = 0;

    BigEndianBytes Bytes() const
    {
        BigEndianBytes body;
        body.U32(static_cast<uint32_t>(nTriangles));
        for (int i = 0; i < nTriangles; ++i)
            for (uint8_t n : triangle)
                body.U8(n);
        body.U32(static_cast<uint32_t>(nVertices));
        short const v[3][3] = {{-128, 256, 64}, {384, 0, 64}, {0, 384, 64}};
        // Larger counts repeat the three corners, so a mesh of any size can be written without
        // more data.
        for (int i = 0; i < nVertices; ++i)
            for (short n : v[i % 3])
                body.U16(static_cast<uint16_t>(n));
        body.U32(static_cast<uint32_t>(nHopBytes));
        for (int i = 0; i < nHopBytes; ++i)
            body.U8(0);
        // The box's minimum and maximum corners, then the origin.
        for (float f : {-1.0f, 0.0f, 0.5f, 3.0f, 3.0f, 0.5f, 10.0f, 20.0f, 30.0f})
            body.U32(Bits(f));
        // One portal: its count, the stored form of an empty handle, the edge, its own triangle
        // and the target triangle.
        body.U32(1).U32(0xFFFFFFFF).U8(nPortalEdge).U8(nPortalTriangle).U8(0);
        // The body is padded on its own, which works because it starts at offset 84, a multiple of
        // 4. By default it has 86 bytes here and 88 after padding.
        body.Pad4();
        BigEndianBytes b;
        // The end offset counts the 8-byte file header, this block's 12-byte head, the 64-byte
        // object block and the body.
        b.FileHeader().BlockBegin(static_cast<uint32_t>(8 + 12 + 64 + body.Size()), nVersion);
        ObjectBlock(b);
        std::vector<uint8_t> out = b.Get();
        out.insert(out.end(), body.Get().begin(), body.Get().end());
        BigEndianBytes all;
        for (uint8_t n : out)
            all.U8(n);
        return all.BlockEnd();
    }
};

void PutMarked(TestDisc const& disc, char const* pPath, BigEndianBytes bytes)
{
    uint32_t const nAt = static_cast<uint32_t>(bytes.Size());
    // An empty marker block: its end mark follows directly after the 12-byte head. The bytes are
    // taken by value because this appends to them.
    disc.PutFile(pPath, bytes.BlockBegin(nAt + 12, kMarkerBlockVersion).BlockEnd().FileTrailer());
}

TEST_F(NavMeshFileTest, AMeshInBytes)
{
    eNavMesh mesh(nullptr);
    mesh.m_triangles.SetSize(1, eNavTri{{0, 1, 2}, {255, 255, 255}, 0x15, 0x7E});
    mesh.m_vertices.SetSize(3, eNavVert());
    mesh.m_vertices[0] = {-128, 256, 64};
    mesh.m_vertices[1] = {384, 0, 64};
    mesh.m_vertices[2] = {0, 384, 64};
    mesh.m_nextHops.SetSize(1, 0);
    mesh.m_bounds = {{-1.0f, 0.0f, 0.5f}, {3.0f, 3.0f, 0.5f}};
    mesh.m_origin = {10.0f, 20.0f, 30.0f};
    mesh.m_portals.SetSize(1, eNavPortal{cHandleT<eNavMesh>(), 2, 0, 0});
    WriteMarkedFile("m.nav", [&](cFile& file) { mesh.Write(file); });
    BigEndianBytes const expected = StoredMesh().Bytes();
    std::vector<uint8_t> const written = m_disc.GetFile("m.nav");
    // The written file goes on with the marker and trailer, so just the first part is compared.
    // The size must be checked first, or the range below could run past the end.
    ASSERT_GE(written.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(expected.Size())),
              expected.Get());

    // Reads the bytes composed by hand and not the writer's output, so a mistake made alike in
    // writer and reader does not cancel out.
    PutMarked(m_disc, "in.nav", expected);
    eNavMesh read(nullptr);
    ASSERT_TRUE(Read(read, "in.nav"));
    ASSERT_EQ(read.m_triangles.GetSize(), 1);
    EXPECT_EQ(read.m_triangles[0].m_nFlags, 0x15);
    EXPECT_EQ(read.m_triangles[0].m_nReserved, 0x7E);
    EXPECT_EQ(read.m_vertices[0].x, -128);
    EXPECT_EQ(read.m_vertices[1].x, 384);
    ExpectVec(read.m_origin, 10.0f, 20.0f, 30.0f, 0.0f);
    EXPECT_EQ(read.m_bounds.max.y, 3.0f);
    ASSERT_EQ(read.m_portals.GetSize(), 1);
    EXPECT_EQ(read.m_portals[0].m_nEdge, 2);
    // Local (0.5, 2, 0.5) lies inside; the origin is added.
    EXPECT_TRUE(read.ContainsPointAtTri(mVec3{10.5f, 22.0f, 30.5f}, 0));
    EXPECT_FALSE(read.ContainsPointAtTri(mVec3{0.5f, 2.0f, 0.5f}, 0));
}

TEST_F(NavMeshFileTest, DamagedMeshesAreRefused)
{
    struct Case {
        char const* pName;
        // Spoils one thing in an otherwise valid mesh, so a refusal can be put down to that one
        // field.
        std::function<void(StoredMesh&)> edit;
    } const cases[] = {
        {"version 2", [](StoredMesh& m) { m.nVersion = 2; }},
        {"256 triangles",
         [](StoredMesh& m) {
             m.nTriangles = 256;
             // 256 * 256 / 4 bytes, the right size for 256 triangles, so the count alone is at
             // fault.
             m.nHopBytes = 16384;
         }},
        {"257 vertices", [](StoredMesh& m) { m.nVertices = 257; }},
        {"a vertex index at the count", [](StoredMesh& m) { m.triangle[2] = 3; }},
        {"a neighbour at the count", [](StoredMesh& m) { m.triangle[4] = 1; }},
        {"a portal edge above 3", [](StoredMesh& m) { m.nPortalEdge = 4; }},
        {"a portal's own triangle at the count", [](StoredMesh& m) { m.nPortalTriangle = 1; }},
        {"a short route table", [](StoredMesh& m) { m.nHopBytes = 0; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        StoredMesh stored;
        c.edit(stored);
        PutMarked(m_disc, "bad.nav", stored.Bytes());
        eNavMesh read(nullptr);
        EXPECT_FALSE(Read(read, "bad.nav"));
        // Triangles and vertices are stored ahead of the portals, so for a bad portal they have to
        // be empty even though they come first in the file.
        EXPECT_EQ(read.m_triangles.GetSize(), 0) << "a refused mesh holds nothing";
        EXPECT_EQ(read.m_vertices.GetSize(), 0);
        EXPECT_EQ(read.m_portals.GetSize(), 0);
    }
    // The limits themselves are accepted: 255 triangles and 256 vertices.
    StoredMesh big;
    big.nTriangles = 255;
    // 255 * 255 = 65025 entries, rounded up to 16257 bytes. With 255 triangles the highest index
    // is 254, which leaves 255 free to mean none; 256 vertices use the whole range of a byte.
    big.nHopBytes = (255 * 255 + 3) / 4;
    big.nVertices = 256;
    PutMarked(m_disc, "big.nav", big.Bytes());
    eNavMesh read(nullptr);
    EXPECT_TRUE(Read(read, "big.nav"));
    EXPECT_EQ(read.m_triangles.GetSize(), 255);
}

// Written by the system's writer, read back and written again: the same
// bytes, handles included.
TEST_F(NavMeshFileTest, TheStripsReadBackAsWritten)
{
    WriteMarkedFile("a.nav", [&](cFile& file) { m_pA->Write(file); });
    eNavMesh* pBack = Make(7);
    ASSERT_TRUE(Read(*pBack, "a.nav"));
    // The handle read from the file leads back to the same live object, B, which the fixture's
    // factory created.
    EXPECT_EQ(pBack->m_portals[0].m_mesh.Get(), m_pB);
    WriteMarkedFile("b.nav", [&](cFile& file) { pBack->Write(file); });
    EXPECT_EQ(m_disc.GetFile("a.nav"), m_disc.GetFile("b.nav"));
}

} // namespace

namespace {

// Placing points around one triangle (0, 0), (4, 0), (0, 4) at height 0:
// edge 1 along y = 0, edge 2 the diagonal x + y = 4, edge 3 along x = 0, all
// walls; the mesh's origin away from the world's. An inside point stays
// (dropped onto the surface with projection); a point outside, or on an
// edge, goes to the closest point of the wall its centroid segment crosses,
// 0.02 in from the wall's ends.
TEST(NavMeshPlacing, PointsAroundATriangleAndItsCornersGoToTheWallTheyLieBeyond)
{
    mVec3 const origin{10.0f, -20.0f, 5.0f};
    eNavMesh mesh(nullptr);
    MakeMesh(mesh, {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f}}, {{0, 1, 2}}, {});
    // The corners stay local; moving the origin alone shifts the mesh in the world, and the cases
    // below add it to both points.
    mesh.m_origin = origin;
    // 0.02 along the diagonal, split evenly between x and y: about 0.0141 each.
    float const fInset = 0.02f / std::sqrt(2.0f);
    struct Case {
        char const* pName;
        mVec3 point;
        bool bInside;
        // Expected without projection and, in the next field, with it. The two differ for the
        // inside point alone, because a point moved to a wall takes the wall's height in both
        // modes.
        mVec3 placed;
        mVec3 projected;
    } const cases[] = {
        {"inside", {1.0f, 1.0f, 0.5f}, true, {1.0f, 1.0f, 0.5f}, {1.0f, 1.0f, 0.0f}},
        {"on the diagonal", {2.0f, 2.0f, 0.0f}, false, {2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}},
        {"beyond edge 1", {2.0f, -1.0f, 0.0f}, false, {2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}},
        {"beyond edge 3", {-1.0f, 2.0f, 0.0f}, false, {0.0f, 2.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
        {"beyond the diagonal's middle", {3.0f, 3.0f, 0.0f}, false, {2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}},
        {"beyond the diagonal, off its middle", {4.0f, 2.0f, 0.0f}, false, {3.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.0f}},
        {"beyond the diagonal, far out", {5.0f, 3.0f, 0.0f}, false, {3.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.0f}},
        {"beyond the diagonal near corner 1",
         {5.0f, 1.0f, 0.0f},
         false,
         {4.0f - fInset, fInset, 0.0f},
         {4.0f - fInset, fInset, 0.0f}},
        {"beyond the diagonal near corner 2",
         {1.0f, 5.0f, 0.0f},
         false,
         {fInset, 4.0f - fInset, 0.0f},
         {fInset, 4.0f - fInset, 0.0f}},
        {"beyond the diagonal past corner 1",
         {7.0f, -1.0f, 0.0f},
         false,
         {4.0f - fInset, fInset, 0.0f},
         {4.0f - fInset, fInset, 0.0f}},
        {"beyond corner 0", {-1.0f, -0.5f, 0.0f}, false, {0.0f, 0.02f, 0.0f}, {0.0f, 0.02f, 0.0f}},
        {"beyond corner 1 along edge 1", {5.0f, -1.0f, 0.0f}, false, {3.98f, 0.0f, 0.0f}, {3.98f, 0.0f, 0.0f}},
        {"beyond corner 2 along edge 3", {-1.0f, 5.0f, 0.0f}, false, {0.0f, 3.98f, 0.0f}, {0.0f, 3.98f, 0.0f}},
        {"above and beyond the diagonal", {3.0f, 3.0f, 2.0f}, false, {2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}},
    };
    for (bool bProject : {false, true}) {
        // The foot of (4, 2) on x + y = 4 is (3, 1). For the corners the wall crossed first
        // decides: from the centroid (4/3, 4/3), the way to (5, -1) meets y = 0 at x 3.43 and
        // gives (3.98, 0), while the way to (7, -1) meets the diagonal first and ends inset along
        // it.
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.pName) + (bProject ? ", projected" : ""));
            eNavMeshPos pos;
            pos.m_position.AddScaled(c.point, origin, 1.0f);
            // The opposite of the expected flag, so that the call has to write it.
            bool bInside = !c.bInside;
            ASSERT_TRUE(mesh.ClampPoint(&pos, bProject, &bInside));
            EXPECT_EQ(bInside, c.bInside);
            EXPECT_EQ(pos.m_nTriangle, 0);
            mVec3 expected;
            expected.AddScaled(bProject ? c.projected : c.placed, origin, 1.0f);
            // The tolerance is far smaller than the inset, so a point left exactly on a corner
            // would fail.
            ExpectVec(pos.m_position, expected.x, expected.y, expected.z, 1e-4f);
        }
    }
}

} // namespace
