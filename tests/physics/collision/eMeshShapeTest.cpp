/*
 * Checks a triangle-mesh collision shape, from its big-endian block on disk to its geometric
 * queries. The file tests build a shape with BuildMesh, copy its arrays into plain lists, change
 * those lists, and write them out again by hand as bytes, so the reader and writer are compared
 * with a layout spelled out independently of them. Damaged lists take the same path and must leave
 * an empty shape. The remaining tests skip the file and query built shapes directly: supports,
 * rays, swept and embedded spheres, bounds and copying. Those queries name one triangle list
 * through the element number of an eCollisionInfo, so a hit or miss also depends on which list is
 * asked.
 */
#include "physics/collision/eMeshShape.h"

#include "core/cFile.h"
#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eContactCollector.h"
#include "physics/eCollisionInfo.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/CollisionDoubles.h"
#include "tests/physics/collision/ConvexFixtures.h"
#include "tests/physics/collision/MeshFixtures.h"
#include "tests/physics/collision/ShapeBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// The fields of a mesh shape as plain lists, for spelling out its block.
struct MeshFields {
    // Opaque to these tests: the value must survive reading, writing and copying unchanged.
    uint16_t reserved = 0;
    // The bounds as stored in the file, kept apart from boxes[0], which is the root box that the
    // radius and the world bounds are taken from.
    mBox bounds{};
    std::vector<mVec3> vertices;
    std::vector<mPlane> planes;
    std::vector<eMeshShapeTriangle> triangles;
    std::vector<mBox> boxes;
    std::vector<eMeshShapeNode> nodes;
    // A leaf node names the first list of a run, and the run goes on until a list whose
    // countAndLast has 0x80 set. 0x82 is therefore a last list of two triangles.
    std::vector<eMeshShapeTriList> lists;
};

// Copies element by element into independent vectors, so a test can damage or resize the result
// without touching the shape it came from.
MeshFields FieldsOf(eMeshShape const& shape)
{
    MeshFields f;
    f.reserved = shape.m_nReserved;
    f.bounds = shape.m_storedBounds;
    for (int i = 0; i < shape.m_vertices.GetSize(); ++i)
        f.vertices.push_back(shape.m_vertices[i]);
    for (int i = 0; i < shape.m_planes.GetSize(); ++i)
        f.planes.push_back(shape.m_planes[i]);
    for (int i = 0; i < shape.m_triangles.GetSize(); ++i)
        f.triangles.push_back(shape.m_triangles[i]);
    for (int i = 0; i < shape.m_boxes.GetSize(); ++i)
        f.boxes.push_back(shape.m_boxes[i]);
    for (int i = 0; i < shape.m_nodes.GetSize(); ++i)
        f.nodes.push_back(shape.m_nodes[i]);
    for (int i = 0; i < shape.m_triLists.GetSize(); ++i)
        f.lists.push_back(shape.m_triLists[i]);
    return f;
}

// Writes the raw bits of each float, so the comparison with the shape's own output is exact to the
// bit. Returns the writer so that calls can be chained, as for a plane's normal and distance.
BigEndianBytes& Vec(BigEndianBytes& b, mVec3 const& v) { return b.U32(Bits(v.x)).U32(Bits(v.y)).U32(Bits(v.z)); }

// The mesh shape's block at nStart, field by field, with its own counts
// unless nVertexCount overrides the stored vertex count.
void MeshBlock(BigEndianBytes& b, uint32_t nStart, MeshFields const& f, uint32_t nVersion = 4,
               int64_t nVertexCount = -1)
{
    // The counts are 32-bit on disk, while size() is wider.
    auto count = [](auto const& v) { return static_cast<uint32_t>(v.size()); };
    // The content size has to be known before anything is written, because the block header comes
    // first and holds the end offset. The terms follow the writing order below: 2 for the reserved
    // word, 24 for the bounds, then a 4-byte count before each array. A field added below needs
    // its bytes added here too. The real vertex count is used even when the stored one is
    // overridden, so an overridden count disagrees with the bytes that follow it.
    uint32_t const nContent = kShapeBlockSize + 2 + 24 + 4 + 12 * count(f.vertices) + 4 + 16 * count(f.planes) + 4 +
        10 * count(f.triangles) + 4 + 24 * count(f.boxes) + 4 + 4 * count(f.nodes) + 4 + 6 * count(f.lists);
    // The 12 skips the block header, and the content is rounded up to a multiple of 4, so 233
    // bytes become 236. Pad4 at the end writes the matching filler.
    b.BlockBegin(nStart + 12 + ((nContent + 3) & ~3u), nVersion);
    ShapeBlock(b, nStart + 12);
    b.U16(f.reserved);
    Vec(b, f.bounds.min);
    Vec(b, f.bounds.max);
    // The override is a signed 64-bit value so that -1 can mean none while 0xFFFFFFFF remains
    // usable as a stored count.
    b.U32(nVertexCount >= 0 ? static_cast<uint32_t>(nVertexCount) : count(f.vertices));
    for (mVec3 const& v : f.vertices)
        Vec(b, v);
    b.U32(count(f.planes));
    for (mPlane const& p : f.planes)
        Vec(b, p.normal).U32(Bits(p.dist));
    b.U32(count(f.triangles));
    for (eMeshShapeTriangle const& t : f.triangles)
        b.U16(t.vertex[0]).U16(t.vertex[1]).U16(t.vertex[2]).U16(t.plane).U16(t.flags);
    b.U32(count(f.boxes));
    for (mBox const& x : f.boxes)
        Vec(Vec(b, x.min), x.max);
    b.U32(count(f.nodes));
    for (eMeshShapeNode const& n : f.nodes)
        b.U16(n.code).U16(n.box);
    b.U32(count(f.lists));
    // On disk: count and last-flag, first triangle, surface, box.
    for (eMeshShapeTriList const& l : f.lists)
        b.U8(l.countAndLast).U16(l.firstTriangle).U8(l.surface).U16(l.box);
    b.Pad4().BlockEnd();
}

// A whole file with the mesh as its single block. The file header takes the first 8 bytes, which
// is why the block starts at 8 and the file's size is also the block's end.
std::vector<uint8_t> FileOf(MeshFields const& f, uint32_t nVersion = 4, int64_t nVertexCount = -1)
{
    BigEndianBytes b;
    b.FileHeader();
    MeshBlock(b, 8, f, nVersion, nVertexCount);
    return b.Get();
}

// One triangle list of two floor triangles under a leaf root.
MeshFields TwoTriangles()
{
    // The triangles do not share vertices, so the two of them use indices 0 to 5. Box 0 belongs to
    // the root and box 1 to the list.
    eMeshShape shape(nullptr);
    BuildMesh(shape, Floor(-1, -1, 1, 1), {0x3F, 0x05});
    MeshFields f = FieldsOf(shape);
    f.reserved = 0xBEEF;
    // Deliberately unlike the geometry, which spans -1 to 1, so that a radius or box taken from
    // the stored bounds by mistake would show.
    f.bounds = mBox{{-9, -8, -7}, {7, 8, 9}};
    return f;
}

// A tree whose walk needs nNeeded pending entries: a spine of interior
// nodes (spine node L at index 3L), each with three children of which the
// last, pushed last and so walked first, continues the spine (the walk
// holds two more entries per level); the other children are leaves on list
// 0. An even count ends the spine in a node of two leaf children.
MeshFields DeepTree(int nNeeded)
{
    MeshFields f = TwoTriangles();
    // The peak is 2 * nLevels + 1 entries for an odd count: each level leaves two siblings
    // waiting, and the last one pushes three. For 33 that gives 16 levels. An even count gains its
    // last two entries from the two-leaf node, so 32 gives 15 levels, 30 waiting entries and 2
    // more.
    int const nLevels = nNeeded % 2 ? (nNeeded - 1) / 2 : (nNeeded - 2) / 2;
    // Code 0 is a leaf on list 0, so nodes not overwritten below are already valid leaves.
    f.nodes.assign(3 * nLevels + 1, eMeshShapeNode{0, 0});
    // The low bits hold the first child's index and the children are consecutive. Level 0 gets
    // 0xE001 for nodes 1, 2 and 3, and node 3 is the next spine node.
    for (int level = 0; level < nLevels; ++level)
        f.nodes[3 * level].code = static_cast<uint16_t>(0xE000 | (3 * level + 1));
    if (nNeeded % 2 == 0) {
        // The end of the spine becomes a node with two children, which the resize appends directly
        // behind it. The index must be taken before the resize: for 32 it is 46, in an array that
        // grows from 46 to 48 nodes.
        f.nodes.back().code = static_cast<uint16_t>(0xC000 | (3 * nLevels + 1));
        f.nodes.resize(f.nodes.size() + 2, eMeshShapeNode{0, 0});
    }
    return f;
}

// The element number selects the triangle list to test. The sub-object 7 is an arbitrary mark that
// must come back as the subIndex of a contact.
eCollisionInfo ListInfo(int list, eGeom const* pGeom = nullptr)
{
    eCollisionInfo info;
    info.m_pGeom = pGeom;
    info.m_nElement = static_cast<uint16_t>(list);
    info.m_nSubObject = 7;
    return info;
}

class eMeshShapeFileTest : public ShapeFileTest {};

// Writes a shape and compares it with the hand-built bytes, then reads those same bytes into
// another shape.
TEST_F(eMeshShapeFileTest, BlockLayoutAndRoundTrip)
{
    MeshFields const f = TwoTriangles();
    eMeshShape shape(nullptr);
    BuildMesh(shape, Floor(-1, -1, 1, 1), {0x3F, 0x05});
    // Both values have to match the lists by hand, because FieldsOf read them before TwoTriangles
    // replaced them.
    shape.m_nReserved = f.reserved;
    shape.m_storedBounds = f.bounds;
    PlaceAsShapeBlock(shape);
    BigEndianBytes expected;
    expected.FileHeader();
    MeshBlock(expected, 8, f);
    EXPECT_TRUE(WritesAs(shape, expected));

    eMeshShape again(nullptr);
    // Starts from a larger mesh, so the sizes checked below also prove that reading replaces the
    // old arrays instead of adding to them.
    BuildMesh(again, FloorGrid(3, 3, 1.0f));
    ASSERT_TRUE(ReadFrom(again, expected));
    MeshFields const g = FieldsOf(again);
    EXPECT_EQ(g.reserved, 0xBEEF);
    EXPECT_TRUE(VecNear(g.bounds.max, mVec3(7, 8, 9)));
    ASSERT_EQ(g.triangles.size(), 2u);
    EXPECT_EQ(g.triangles[1].flags, 0x05);
    EXPECT_EQ(g.triangles[1].vertex[2], 5);
    ASSERT_EQ(g.lists.size(), 1u);
    EXPECT_EQ(g.lists[0].countAndLast, 0x82);
    EXPECT_EQ(g.lists[0].box, 1);
    // Not a mesh field: it arrives with the base shape block that precedes the mesh content.
    EXPECT_EQ(again.m_nSurfaceIndex, 3);
    // The radius comes from the root box (-1..1, -1..1, 0), not the stored
    // bounds.
    EXPECT_NEAR(again.GetRadius(), std::sqrt(2.0f), 1e-6f);
}

// The version-3 reader rotates triangles into the order that rebuilds the
// centroid best; the flags follow their edges and vertices, and a triangle
// that every order rebuilds equally well keeps its order and its word.
TEST_F(eMeshShapeFileTest, VersionThreeRotationKeepsFlagsOnTheirFeatures)
{
    // A fixed seed repeats the same triangles on every run with a given standard library.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1, 1);
    // First a triangle without area: no order rebuilds its centroid, all
    // equally badly.
    std::vector<MeshTri> tris = {MeshTri{mVec3(0, 0, 0), mVec3(1, 0, 0), mVec3(2, 0, 0)}};
    for (int i = 0; i < 400; ++i) {
        // Long thin triangles far from the origin round differently per order.
        mVec3 const base(1000 + 100 * unit(rng), 500 * unit(rng), 300 * unit(rng));
        mVec3 const a(base.x + 50 * unit(rng), base.y + 0.01f * unit(rng), base.z + 0.01f * unit(rng));
        mVec3 const c(base.x + 0.3f * unit(rng), base.y + 7 * unit(rng), base.z + 0.2f * unit(rng));
        tris.push_back(MeshTri{base, a, c});
    }
    std::vector<uint16_t> flags;
    // The index modulo 64 runs through every combination of the three edge bits (0 to 2) and the
    // three vertex bits (3 to 5). The 0xA400 above them must stay put.
    for (size_t i = 0; i < tris.size(); ++i)
        flags.push_back(static_cast<uint16_t>(0xA400 | (i % 64)));
    // The low six bits, 101011, look different after either rotation, so a needless turn of the
    // triangle without area would show in its flags.
    flags[0] = 0xFF2B;
    eMeshShape source(nullptr);
    // Up to 100 triangles go into a list. The count shares a byte with the last flag 0x80, so it
    // could not exceed 127.
    BuildMesh(source, tris, flags, 100);
    MeshFields const stored = FieldsOf(source);

    eMeshShape shape(nullptr);
    ASSERT_TRUE(ReadFrom(shape, FileOf(stored, 3)));
    MeshFields const read = FieldsOf(shape);
    EXPECT_EQ(read.triangles[0].vertex[0], stored.triangles[0].vertex[0]);
    EXPECT_EQ(read.triangles[0].vertex[1], stored.triangles[0].vertex[1]);
    EXPECT_EQ(read.triangles[0].vertex[2], stored.triangles[0].vertex[2]);
    EXPECT_EQ(read.triangles[0].flags, 0xFF2B);

    int nRotated = 0;
    for (size_t i = 0; i < tris.size(); ++i) {
        eMeshShapeTriangle const& s = stored.triangles[i];
        eMeshShapeTriangle const& t = read.triangles[i];
        // Finds how far the vertices moved round. The three indices of a triangle differ, so at
        // most one r matches, and a swapped winding matches none and stays at -1.
        int shift = -1;
        for (int r = 0; r < 3; ++r)
            if (t.vertex[0] == s.vertex[r] && t.vertex[1] == s.vertex[(r + 1) % 3] &&
                t.vertex[2] == s.vertex[(r + 2) % 3])
                shift = r;
        ASSERT_GE(shift, 0) << "triangle " << i << " is not a rotation of the stored one";
        nRotated += shift != 0;
        // The ten bits above the edge and vertex flags do not belong to a corner, so they must not
        // turn with the triangle.
        EXPECT_EQ(t.flags & 0xFFC0, s.flags & 0xFFC0);
        for (int k = 0; k < 3; ++k) {
            // With shift 1 the triangle read is (s1, s2, s0): its edge bit 0 must equal stored bit
            // 1, and its vertex bit 3 must equal stored bit 4.
            int const from = (k + shift) % 3;
            EXPECT_EQ((t.flags >> k) & 1, (s.flags >> from) & 1) << "edge flag of triangle " << i;
            EXPECT_EQ((t.flags >> (3 + k)) & 1, (s.flags >> (3 + from)) & 1) << "vertex flag of triangle " << i;
        }
    }
    // Guards against an empty success: if the reader turned no triangle, every check above would
    // pass with shift 0.
    EXPECT_GT(nRotated, 0);
}

// Mesh blocks are outside input: each damaged one fails the read, leaves
// the shape empty and the file at the block's end.
TEST_F(eMeshShapeFileTest, DamagedBlocksFailCleanly)
{
    // One kind of damage. It is done to the lists where possible, and through the version or the
    // stored vertex count where the lists cannot express it.
    struct Case {
        char const* name;
        std::function<void(MeshFields&)> damage;
        uint32_t nVersion = 4;
        int64_t nVertexCount = -1;
    };
    // Most index cases sit just past the end: vertex 6 of 6, or a list of two triangles starting
    // at 1 when there are only two. Clearing 0x80 makes the leaf's run continue past the single
    // list. The cycle has nodes 0 and 1 naming each other, and the shared child has node 2 reached
    // from both 0 and 1. In the radius case each coordinate fits a float, but the length, about
    // 4.2e38, does not.
    Case const cases[] = {
        {"triangle vertex", [](MeshFields& f) { f.triangles[1].vertex[2] = 6; }},
        {"triangle plane", [](MeshFields& f) { f.triangles[0].plane = 2; }},
        {"list box", [](MeshFields& f) { f.lists[0].box = 2; }},
        {"node box", [](MeshFields& f) { f.nodes[0].box = 9; }},
        {"list past the triangles", [](MeshFields& f) { f.lists[0].firstTriangle = 1; }},
        {"leaf run without a last list", [](MeshFields& f) { f.lists[0].countAndLast = 2; }},
        {"leaf past the lists", [](MeshFields& f) { f.nodes[0].code = 1; }},
        {"children past the nodes", [](MeshFields& f) { f.nodes[0].code = 0xC001; }},
        {"no node", [](MeshFields& f) { f.nodes.clear(); }},
        {"cycle",
         [](MeshFields& f) {
             f.nodes = {{0x2001, 0}, {0x2000, 0}};
         }},
        {"shared child",
         [](MeshFields& f) {
             f.nodes = {{0x6001, 0}, {0x2002, 0}, {0, 0}};
         }},
        {"tree needing 33 entries", [](MeshFields& f) { f = DeepTree(33); }},
        {"root box not finite", [](MeshFields& f) { f.boxes[0].max.x = std::numeric_limits<float>::infinity(); }},
        {"root box radius past a float", [](MeshFields& f) { f.boxes[0].max = mVec3(3e38f, 3e38f, 0); }},
        {"version 5", [](MeshFields&) {}, 5},
        {"version 2", [](MeshFields&) {}, 2},
        {"vertex count past the block", [](MeshFields&) {}, 4, 0x10000000},
        {"negative vertex count", [](MeshFields&) {}, 4, 0xFFFFFFFF},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        MeshFields f = TwoTriangles();
        c.damage(f);
        std::vector<uint8_t> bytes = FileOf(f, c.nVersion, c.nVertexCount);
        uint32_t const nEnd = static_cast<uint32_t>(bytes.size());
        eMeshShape shape(nullptr);
        // Filled beforehand, so the empty arrays checked below are the work of the failed read and
        // not the state of a new shape.
        BuildMesh(shape, Floor(0, 0, 1, 1));
        uint32_t nPos = 0;
        EXPECT_FALSE(ReadFrom(shape, bytes, TestRecordPool(), &nPos));
        // The position must be the block's end even though reading stopped early, so that whatever
        // follows in a file can still be read.
        EXPECT_EQ(nPos, nEnd);
        EXPECT_EQ(shape.m_triangles.GetSize(), 0);
        EXPECT_EQ(shape.m_nodes.GetSize(), 0);
        mVec3 point, normal;
        float distance = 0;
        // The ray is aimed at the floor the shape held before. A shape emptied by a failed read
        // must still answer a query, with a miss.
        EXPECT_FALSE(
            shape.CastRay(mRay{mVec3(0.5f, 0.5f, 1), mVec3(0, 0, -1), 5}, ListInfo(0), &point, &normal, &distance));
    }
    // A sound tree that needs exactly the 32 entries reads.
    eMeshShape deep(nullptr);
    EXPECT_TRUE(ReadFrom(deep, FileOf(DeepTree(32))));
    EXPECT_EQ(deep.m_nodes.GetSize(), static_cast<int>(DeepTree(32).nodes.size()));
    // A cut-off file fails too.
    std::vector<uint8_t> cut = FileOf(TwoTriangles());
    // The lists, the node and their counts take 18 bytes and the padding at most 3, so cutting 30
    // ends the file inside the boxes while the block header still promises the full length.
    cut.resize(cut.size() - 30);
    eMeshShape shape(nullptr);
    EXPECT_FALSE(ReadFrom(shape, cut));
    EXPECT_EQ(shape.m_triangles.GetSize(), 0);
}

// The direction decides the kind of support, tried in this order: the whole triangle if it runs
// along the normal either way, an edge if it is perpendicular to that edge, and otherwise the
// vertex with the smallest dot product.
TEST(eMeshShapeTest, LocalSupportTriangleThenEdgeThenLowestVertex)
{
    eMeshShape shape(nullptr);
    mVec3 const v[3] = {mVec3(0, 0, 0), mVec3(2, 0, 0), mVec3(0, 2, 0)};
    mVec3 edges[3];
    for (int i = 0; i < 3; ++i) {
        // Each unit edge points from vertex i + 1 back to vertex i, and an edge support lists its
        // indices in that same order, so edge 1 gives {2, 1}.
        edges[i].Sub(v[i], v[(i + 1) % 3]);
        edges[i].Normalize();
    }
    mVec3 const normal(0, 0, 1);
    // Edge 1 runs from (0, 2) to (2, 0): (1, 1) is perpendicular to it.
    mVec3 perpendicularToEdge1(1, 1, 0.3f);
    perpendicularToEdge1.Normalize();
    mVec3 tilted(-0.3f, 0.1f, -1);
    tilted.Normalize();
    struct Case {
        mVec3 dir;
        int kind;
        std::vector<int> indices;
        uint32_t mask;
    };
    // The third direction is tilted by about 0.01 and still counts as along the normal. The flags
    // 0x2B are 101011, so the triangle gets edge mask 3, edge 1 gets 2 and edge 2 gets 0. For the
    // tilted direction the dot products before normalizing are 0, -0.6 and 0.2, so vertex 1 is
    // lowest. Edge 1 wins by being perpendicular, although vertex 0 lies lower along that
    // direction.
    Case const cases[] = {
        {mVec3(0, 0, 1), eCollisionSupport::kTriangle, {0, 1, 2}, 0x2B & 7},
        {mVec3(0, 0, -1), eCollisionSupport::kTriangle, {0, 1, 2}, 0x2B & 7},
        {mVec3(0, 0.00999f, 0.99995f), eCollisionSupport::kTriangle, {0, 1, 2}, 0x2B & 7},
        {perpendicularToEdge1, eCollisionSupport::kEdge, {2, 1}, 0x2B & 2},
        {mVec3(1, 0, 0), eCollisionSupport::kEdge, {0, 2}, 0x2B & 4},
        {tilted, eCollisionSupport::kPoint, {1}, 0x1234},
    };
    for (Case const& c : cases) {
        eCollisionSupport support;
        support.Begin();
        // A marker value: a point support has no edge and must leave the mask as it was, while the
        // other kinds must overwrite it.
        support.edgeMask = 0x1234;
        mVec3 dir = c.dir;
        dir.Normalize();
        shape.GetLocalSupport(v, edges, normal, 0x2B, dir, &support);
        EXPECT_EQ(support.kind, c.kind);
        ASSERT_EQ(support.numIndices, static_cast<int>(c.indices.size()));
        for (size_t k = 0; k < c.indices.size(); ++k)
            EXPECT_EQ(support.indices[k], c.indices[k]);
        EXPECT_EQ(support.edgeMask, c.mask);
        // All three corners are handed over whatever the kind, and the indices choose among them.
        EXPECT_EQ(support.numPoints, 3);
        EXPECT_TRUE(VecNear(support.points[2], v[2]));
    }
}

TEST(eMeshShapeTest, RayHitsTheNearerFrontFaceInAnyOrder)
{
    // Both orders are tried because a search that stopped at its first hit would pass in one of
    // them. The face at height 2 is 3 below the ray's start, the one at 0 is 5 below.
    for (bool bNearFirst : {true, false}) {
        std::vector<MeshTri> tris = {Floor(-1, -1, 1, 1, 0.0f)[0], Floor(-1, -1, 1, 1, 2.0f)[0]};
        if (!bNearFirst)
            std::swap(tris[0], tris[1]);
        eMeshShape shape(nullptr);
        BuildMesh(shape, tris);
        mVec3 point, normal;
        float distance = 0;
        mRay const down{mVec3(0.5f, -0.5f, 5), mVec3(0, 0, -1), 10};
        ASSERT_TRUE(shape.CastRay(down, ListInfo(0), &point, &normal, &distance));
        EXPECT_NEAR(distance, 3.0f, 1e-5f);
        EXPECT_TRUE(VecNear(point, mVec3(0.5f, -0.5f, 2)));
        EXPECT_TRUE(VecNear(normal, mVec3(0, 0, 1)));
        // From below the ray meets only back faces.
        mRay const up{mVec3(0.5f, -0.5f, -1), mVec3(0, 0, 1), 10};
        EXPECT_FALSE(shape.CastRay(up, ListInfo(0), &point, &normal, &distance));
        // A miss also resets the distance, so the 3 from the hit before must not remain.
        EXPECT_EQ(distance, FLT_MAX);
        // No such list.
        EXPECT_FALSE(shape.CastRay(down, ListInfo(1), &point, &normal, &distance));
    }
    eMeshShape empty(nullptr);
    BuildMesh(empty, {});
    mVec3 point, normal;
    float distance = 0;
    EXPECT_FALSE(empty.CastRay(mRay{mVec3(0, 0, 1), mVec3(0, 0, -1), 5}, ListInfo(0), &point, &normal, &distance));
}

TEST(eMeshShapeTest, SweptAndEmbeddedSpheresMeetTheListsTriangles)
{
    eMeshShape shape(nullptr);
    // The grid is centred on the origin with cells 2 wide. Four triangles to a list split its
    // eight into list 0 for the row y < 0 and list 1 for y > 0.
    BuildMesh(shape, FloorGrid(2, 2, 2.0f), {}, 4);
    TestSurface surface(0);
    TestGeom geom(nullptr);
    geom.m_pSurface = &surface;

    // Over the inside of one triangle of list 0 (the row y < 0).
    mSphere const ball(mVec3(-1.2f, -0.6f, 2), 0.5f);
    // Start, end, direction and length describe the same motion and must agree: from height 2 to
    // -1 is a length of 3.
    mCollideInfo const fall = {{-1.2f, -0.6f, 2}, {-1.2f, -0.6f, -1}, {0, 0, -1}, 3};
    mVec3 position, normal;
    float t = 0;
    ASSERT_TRUE(shape.CastSphere(ball, fall, ListInfo(0), &position, &normal, &t));
    // The centre starts at 2 and touches at its radius 0.5, so it travels 1.5. The position
    // returned is the centre at that moment, not the point on the floor.
    EXPECT_NEAR(t, 1.5f, 1e-4f);
    EXPECT_TRUE(VecNear(position, mVec3(-1.2f, -0.6f, 0.5f), 1e-4f));
    EXPECT_TRUE(VecNear(normal, mVec3(0, 0, 1), 1e-4f));
    // List 1 holds the row y > 0, out of the ball's reach.
    EXPECT_FALSE(shape.CastSphere(ball, fall, ListInfo(1), &position, &normal, &t));
    EXPECT_EQ(t, FLT_MAX);

    auto pCollector = std::make_unique<eContactCollector>();
    eContactCollector& collector = *pCollector;
    // Clear comes before the frame, direction and length of the sweep are set, and runs again
    // before each later query so that the counts start from zero.
    collector.Clear();
    collector.toWorld = mOCS::Identity();
    collector.dir = fall.dir;
    collector.length = fall.length;
    ASSERT_TRUE(shape.GetSweptContacts(1, &ball, &fall, ListInfo(0, &geom), &collector));
    ASSERT_GE(collector.count[eContactCollector::kSwept], 1);
    eContact const& c = collector.contacts[eContactCollector::kSwept][0];
    // The contact's surface is the one held by the geom in the query info, and the geom and
    // sub-object are passed through as well.
    EXPECT_EQ(c.surface, &surface);
    EXPECT_EQ(c.geom, &geom);
    EXPECT_EQ(c.subIndex, 7);
    EXPECT_NEAR(c.distance, 1.5f, 1e-4f);

    mSphere const sunk(mVec3(-1.2f, -0.6f, 0.2f), 0.5f);
    collector.Clear();
    ASSERT_TRUE(shape.GetEmbedContacts(1, &sunk, ListInfo(0, &geom), &collector));
    // The face under the centre, 0.3 deep (the neighbour's diagonal edge
    // is reached too).
    float deepest = 0;
    for (int i = 0; i < collector.count[eContactCollector::kEmbedded]; ++i)
        deepest = std::max(deepest, collector.contacts[eContactCollector::kEmbedded][i].distance);
    EXPECT_NEAR(deepest, 0.3f, 1e-4f);
    collector.Clear();
    // The sphere reaches no further than y = -0.6 + 0.5 = -0.1, so it cannot touch the row y > 0.
    EXPECT_FALSE(shape.GetEmbedContacts(1, &sunk, ListInfo(1, &geom), &collector));
}

TEST(eMeshShapeTest, BoundsComeFromTheRootBox)
{
    eMeshShape shape(nullptr);
    BuildMesh(shape, {MeshTri{mVec3(1, 2, 3), mVec3(3, 2, 3), mVec3(3, 6, 4)}});
    // The turn maps y 2..6 to x -6..-2, and the shift by 10 makes that 4..8. The old x 1..3
    // becomes y, which is also the projection onto the Y axis below.
    mOCS const frame = Turned(mVec3(0, 0, 1), 90, mVec3(10, 0, 0));
    mBox box;
    shape.GetAABB(&box, frame);
    // Root box (1..3, 2..6, 3..4) turned a quarter about Z: x' = -y, y' = x.
    EXPECT_TRUE(VecNear(box.min, mVec3(4, 1, 3), 1e-5f));
    EXPECT_TRUE(VecNear(box.max, mVec3(8, 3, 4), 1e-5f));
    float lo = 0, hi = 0;
    shape.GetProjectedMinMax(mVec3(0, 1, 0), frame, &lo, &hi);
    EXPECT_NEAR(lo, 1, 1e-5f);
    EXPECT_NEAR(hi, 3, 1e-5f);
    // Starts non-zero so that the zero tensor must have been written. A mesh is a bare surface
    // here, without volume or inertia whatever its mass.
    mVec3 inertia(1, 1, 1);
    shape.GetInertialTensor(5.0f, &inertia);
    EXPECT_TRUE(VecNear(inertia, mVec3(0, 0, 0)));
    EXPECT_EQ(shape.GetVolume(), 0.0f);
}

// The two floors coincide, yet the pair reports no contact and leaves the caller's record
// untouched, including its separating axis.
TEST(eMeshShapeTest, SoupsDoNotCollideWithEachOther)
{
    eMeshShape a(nullptr), b(nullptr);
    BuildMesh(a, Floor(-1, -1, 1, 1));
    BuildMesh(b, Floor(-1, -1, 1, 1));
    eCollisionContactInfo info{};
    info.separatingAxis = mVec3(1, 2, 3);
    EXPECT_FALSE(a.Collide(&b, 0, 0, mOCS::Identity(), mOCS::Identity(), &info));
    EXPECT_EQ(info.count, 0);
    EXPECT_FALSE(info.separated);
    EXPECT_TRUE(VecNear(info.separatingAxis, mVec3(1, 2, 3)));
}

TEST(eMeshShapeTest, CopyIsDeep)
{
    eMeshShape source(nullptr);
    BuildMesh(source, FloorGrid(2, 2, 1.0f), {}, 3);
    source.m_nReserved = 9;
    // Not the radius of this mesh, so finding 4 in the copy shows that the value was copied and
    // not worked out again.
    source.m_fRadius = 4;
    eMeshShape copy(nullptr);
    copy.AssignCopy(&source);
    // Changing a vertex and then emptying the source would both show in a copy that shared its
    // arrays.
    source.m_vertices[0] = mVec3(99, 99, 99);
    BuildMesh(source, {});
    EXPECT_EQ(copy.m_triangles.GetSize(), 8);
    // Eight triangles at three to a list make lists of 3, 3 and 2.
    EXPECT_EQ(copy.m_triLists.GetSize(), 3);
    EXPECT_EQ(copy.m_nReserved, 9);
    EXPECT_EQ(copy.GetRadius(), 4);
    EXPECT_TRUE(VecNear(copy.m_vertices[0], mVec3(-1, -1, 0)));
    // Not a mesh shape: nothing copied.
    Sphere sphere(1);
    copy.AssignCopy(&sphere);
    EXPECT_EQ(copy.m_triangles.GetSize(), 8);
}

} // namespace
