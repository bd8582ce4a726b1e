/*
 * Checks the sphere, box and triangle shapes: their file blocks, supports, casts and contacts, and
 * how a pair of shapes finds its pair test. The file tests put hand-built or freshly written
 * blocks on a test disc and read them back through cFile. A collision starts with the untyped
 * Collide of one shape, which hands over to the typed half of the other, and that settles the
 * order of the arguments and the sign of the normals. The dispatch tests watch this by swapping
 * entries of the static table eCollision::s_pairTests. The contact tests send three spheres at a
 * shape and count the collector's lists: 0 for swept, 1 for embedded, 2 for pass-through surfaces.
 */
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eSphereShape.h"
#include "physics/collision/eTriangleShape.h"

#include "core/cFile.h"
#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/eCollisionHandler.h"
#include "physics/eCollisionInfo.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/CollisionDoubles.h"
#include "tests/physics/collision/ShapeBlocks.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A sphere block starting at nStart: 120 bytes.
BigEndianBytes& SphereBlock(BigEndianBytes& b, uint32_t nStart, float radius, uint32_t nVersion = 1)
{
    // BlockBegin takes the offset of the block's closing word, not a size. The nested shape block
    // starts after 12 bytes and fills 100, the radius is at nStart + 112 and the closing word at
    // nStart + 116. A block at 8 therefore ends at 128.
    b.BlockBegin(nStart + 116, nVersion);
    ShapeBlock(b, nStart + 12);
    return b.U32(Bits(radius)).BlockEnd();
}

// A box block starting at nStart: 128 bytes.
BigEndianBytes& BoxBlock(BigEndianBytes& b, uint32_t nStart, mVec3 const& h)
{
    // Two more floats than in a sphere block move the closing word from 116 to 124, so a box block
    // at 8 ends at 136.
    b.BlockBegin(nStart + 124, 1);
    ShapeBlock(b, nStart + 12);
    return b.U32(Bits(h.x)).U32(Bits(h.y)).U32(Bits(h.z)).BlockEnd();
}

// Adds nothing to its base, whose m_disc holds the files that these tests open by name.
class eShapeFileTest : public ShapeFileTest {};

TEST_F(eShapeFileTest, SphereBlockLayout)
{
    eSphereShape sphere(nullptr);
    PlaceAsShapeBlock(sphere);
    sphere.SetRadius(1.5f);

    BigEndianBytes expected;
    expected.FileHeader();
    SphereBlock(expected, 8, 1.5f);
    EXPECT_TRUE(WritesAs(sphere, expected));

    m_disc.PutFile("again.bin", expected.Get());
    cFile file;
    ASSERT_TRUE(file.Open("again.bin"));
    eSphereShape again(nullptr);
    EXPECT_TRUE(again.Read(file, TestRecordPool()));
    file.Close(false);
    EXPECT_FLOAT_EQ(again.GetRadius(), 1.5f);
    // The minimum axis is 0.49 times the diameter, which is 3 here.
    EXPECT_FLOAT_EQ(again.GetMinAxis(), 0.49f * 3.0f);
    // The indices and the position come from the nested shape block, so Read has to fill the base
    // fields as well as the radius.
    EXPECT_EQ(again.m_nSurfaceIndex, 3);
    EXPECT_EQ(again.m_nNodeIndex, 2);
    EXPECT_TRUE(VecNear(again.m_localFrame.position, mVec3(1, 2, 3)));
}

// Each file holds a bad block followed by a good one, and one shape reads both in turn.
TEST_F(eShapeFileTest, RefusedBlocksLeaveTheShapeAndTheNextBlockReads)
{
    struct Case {
        char const* name;
        uint32_t nOuterVersion;
        float radius;
    };
    // The first case has a usable radius and fails on its version alone; the others have the
    // accepted version and fail on the radius. NaN < 0 is false, so a check for negative values
    // would not be enough.
    Case const cases[] = {
        {"version 2", 2, 1.0f},
        {"negative radius", 1, -1.0f},
        {"infinite radius", 1, std::numeric_limits<float>::infinity()},
        {"not a number", 1, std::numeric_limits<float>::quiet_NaN()},
    };
    for (Case const& c : cases) {
        BigEndianBytes bytes;
        bytes.FileHeader();
        SphereBlock(bytes, 8, c.radius, c.nOuterVersion);
        SphereBlock(bytes, 128, 2.0f);
        m_disc.PutFile("two.bin", bytes.Get());

        cFile file;
        ASSERT_TRUE(file.Open("two.bin"));
        eSphereShape sphere(nullptr);
        // The starting radius differs from those in both blocks, so it is clear where a later
        // value came from.
        sphere.SetRadius(0.25f);
        EXPECT_FALSE(sphere.Read(file, TestRecordPool())) << c.name;
        EXPECT_FLOAT_EQ(sphere.GetRadius(), 0.25f) << c.name;
        // The nested block is intact, carries surface index 3 and comes before the radius. An
        // index of 0 shows that its fields were not stored ahead of the radius check.
        EXPECT_EQ(sphere.m_nSurfaceIndex, 0) << c.name;
        // Without the move to the end of the refused block, the second Read would start in the
        // middle of the first block.
        EXPECT_EQ(file.GetCurrentPos(), 128u) << c.name;
        EXPECT_TRUE(sphere.Read(file, TestRecordPool())) << c.name;
        EXPECT_FLOAT_EQ(sphere.GetRadius(), 2.0f) << c.name;
        file.Close(false);
    }
}

// Found by the shape block target: finite half extents whose length
// overflowed a float gave a box with an infinite bounding radius.
TEST_F(eShapeFileTest, HugeBoxesKeepAFiniteRadiusOrFail)
{
    struct Case {
        mVec3 h;
        bool bRead;
    };
    // The first extent is 2^118. Its square, 2^236, does not fit a float although the length does,
    // so the radius cannot come from a plain float sum of squares. In the second case the length
    // itself is 4.2e38, above the largest float of about 3.4e38. Minus zero is not less than zero
    // and passes, while -1e-30 is and fails.
    Case const cases[] = {
        {{std::bit_cast<float>(0x7a800000u), 2, 3}, true}, // 3.3e35: its square overflowed
        {{3e38f, 3e38f, 0}, false},                        // no float holds the length
        {{1, -0.0f, 2}, true},
        {{1, -1e-30f, 2}, false},
    };
    for (Case const& c : cases) {
        BigEndianBytes bytes;
        bytes.FileHeader();
        BoxBlock(bytes, 8, c.h);
        m_disc.PutFile("box.bin", bytes.Get());
        cFile file;
        ASSERT_TRUE(file.Open("box.bin"));
        eBoxShape box(nullptr);
        EXPECT_EQ(box.Read(file, TestRecordPool()), c.bRead) << c.h;
        // A box that is read and one that is refused both leave the file at 8 + 128 = 136.
        EXPECT_EQ(file.GetCurrentPos(), 136u) << c.h;
        file.Close(false);
        EXPECT_TRUE(std::isfinite(box.GetRadius())) << c.h;
        if (!c.bRead) {
            // After a refusal the box keeps the -1 it had before any extents were set.
            EXPECT_FLOAT_EQ(box.GetRadius(), -1.0f);
        }
    }
}

TEST_F(eShapeFileTest, BoxAndTriangleRoundTrip)
{
    eBoxShape box(nullptr);
    box.SetHalfExtents(mVec3(1, 2, 3));
    box.m_name.Set("%s", "Crate");
    m_disc.PutFile("box.bin", Written(box));
    cFile file;
    ASSERT_TRUE(file.Open("box.bin"));
    eBoxShape again(nullptr);
    EXPECT_TRUE(again.Read(file, TestRecordPool()));
    file.Close(false);
    EXPECT_TRUE(VecNear(again.m_halfExtents, mVec3(1, 2, 3)));
    // The radius is the length of the half extents, 1 + 4 + 9 = 14 under the root. The minimum
    // axis is 0.98 times the smallest of them.
    EXPECT_FLOAT_EQ(again.GetRadius(), std::sqrt(14.0f));
    EXPECT_FLOAT_EQ(again.GetMinAxis(), 0.98f);
    EXPECT_STREQ(again.GetName().Get(), "Crate");

    eTriangleShape tri(nullptr);
    // The vertices are not part of the block: the written triangle has 7, 7, 7 here, and the
    // reading one keeps its own 1, 2, 3. Code that loads a triangle has to supply its vertices
    // separately.
    tri.m_vertices[0] = mVec3(7, 7, 7);
    m_disc.PutFile("tri.bin", Written(tri));
    ASSERT_TRUE(file.Open("tri.bin"));
    eTriangleShape triAgain(nullptr);
    triAgain.m_vertices[0] = mVec3(1, 2, 3);
    EXPECT_TRUE(triAgain.Read(file, TestRecordPool()));
    file.Close(false);
    EXPECT_TRUE(VecNear(triAgain.m_vertices[0], mVec3(1, 2, 3)));
    EXPECT_FLOAT_EQ(triAgain.GetRadius(), -1.0f);
}

// A source of another class must be ignored, while one of the same class passes on its extents and
// its radius.
TEST(eShapeTest, AssignCopyRefusesAnotherClass)
{
    eBoxShape box(nullptr);
    box.SetHalfExtents(mVec3(1, 1, 1));
    eSphereShape sphere(nullptr);
    sphere.SetRadius(3);
    box.AssignCopy(&sphere);
    // The root of 3 is still the box's own radius for extents 1, 1, 1; the sphere's would be 3.
    EXPECT_FLOAT_EQ(box.GetRadius(), std::sqrt(3.0f));
    eBoxShape copy(nullptr);
    copy.AssignCopy(&box);
    EXPECT_TRUE(VecNear(copy.m_halfExtents, mVec3(1, 1, 1)));
    EXPECT_FLOAT_EQ(copy.GetRadius(), std::sqrt(3.0f));
}

TEST(eShapeTest, MinimumAxis)
{
    eBoxShape flat(nullptr);
    // The extent of 0 makes the smallest axis 0, so a minimum axis of 0 is a legal result that
    // other code has to expect.
    flat.SetHalfExtents(mVec3(1, 0, 2));
    flat.ComputeMinAxis();
    EXPECT_FLOAT_EQ(flat.GetMinAxis(), 0.0f);
    eSphereShape sphere(nullptr);
    sphere.SetRadius(1);
    sphere.ComputeMinAxis();
    EXPECT_FLOAT_EQ(sphere.GetMinAxis(), 0.98f);
}

// ---------------------------------------------------------------------------
// Supports

eCollisionSupport Support(eShape const& shape, mVec3 dir)
{
    // Normalises the by-value copy, so callers can pass directions such as (-1, -1, 0.5) as they
    // are.
    dir.Normalize();
    eCollisionSupport s;
    s.Begin();
    shape.GetSupport(dir, mOCS::Identity(), &s);
    return s;
}

// The kind says which feature was found: 0 a vertex, 1 an edge, 3 a box face. The index lists are
// compared in order, so a change in the winding fails too.
TEST(eBoxShapeTest, FeatureTable)
{
    eBoxShape box(nullptr);
    box.SetHalfExtents(mVec3(1, 2, 3));
    struct Case {
        mVec3 dir;
        int kind;
        std::vector<int> indices;
        int faceIndex;
    };
    // The feature lies against the direction: (0.6, 0.48, 0.64) picks corner 6 at (-1, -2, -3). A
    // zero component leaves its axis open, so (0, 1, 0) finds four corners and (0.7071, 0.7071, 0)
    // finds two. A faceIndex of -1 marks the rows without a face, where it is not compared.
    Case const cases[] = {
        {{0, 1, 0}, 3, {7, 6, 5, 4}, 3},    {{0, -1, 0}, 3, {0, 1, 2, 3}, 2},
        {{0, 0, 1}, 3, {6, 7, 3, 2}, 5},    {{0.7071f, 0.7071f, 0}, 1, {6, 5}, -1},
        {{0.6f, 0.48f, 0.64f}, 0, {6}, -1}, {{-0.6f, 0.48f, -0.64f}, 0, {4}, -1},
    };
    for (Case const& c : cases) {
        eCollisionSupport const s = Support(box, c.dir);
        EXPECT_EQ(s.kind, c.kind) << c.dir;
        ASSERT_EQ(s.numIndices, static_cast<int>(c.indices.size())) << c.dir;
        for (int i = 0; i < s.numIndices; ++i)
            EXPECT_EQ(s.indices[i], c.indices[i]) << c.dir;
        if (c.faceIndex >= 0) {
            EXPECT_EQ(s.faceIndex, c.faceIndex);
        }
        // The points cover the whole box whatever the feature is, and the indices select from
        // them.
        EXPECT_EQ(s.numPoints, 8);
    }
    eCollisionSupport const vertex = Support(box, {0.6f, 0.48f, 0.64f});
    EXPECT_TRUE(VecNear(vertex.points[6], mVec3(-1, -2, -3)));

    mVec3 p;
    // The overload that returns a point works the other way round and goes along the direction.
    // Each half extent takes the sign of its component, so (0.6, -0.48, 0.64) gives (1, -2, 3).
    box.GetSupport(mVec3(0.6f, -0.48f, 0.64f), mOCS::Identity(), &p);
    EXPECT_TRUE(VecNear(p, mVec3(1, -2, 3)));
}

TEST(eTriangleShapeTest, SupportCases)
{
    eTriangleShape tri(nullptr);
    tri.m_vertices[0] = mVec3(0, 0, 0);
    tri.m_vertices[1] = mVec3(1, 0, 0);
    tri.m_vertices[2] = mVec3(0, 1, 0);
    // Sets the flag of each edge, so that the masks below depend on the direction alone.
    tri.m_nEdgeFlags = 0xFF;

    // From either side the three vertices tie and the triangle's own face kind, 2, comes back.
    // Mask 7 has one bit for each of its three edges.
    for (float z : {1.0f, -1.0f}) {
        eCollisionSupport const s = Support(tri, {0, 0, z});
        EXPECT_EQ(s.kind, 2);
        EXPECT_EQ(s.edgeMask, 7u);
    }
    // Before scaling, the vertices project to 0, -1 and -2. The point overload takes the largest,
    // vertex 0, and the feature overload the smallest, vertex 2.
    mVec3 dir(-1, -2, 1);
    dir.Normalize();
    mVec3 p;
    tri.GetSupport(dir, mOCS::Identity(), &p);
    EXPECT_TRUE(VecNear(p, mVec3(0, 0, 0)));
    eCollisionSupport const vertex = Support(tri, {-1, -2, 1});
    EXPECT_EQ(vertex.kind, 0);
    EXPECT_EQ(vertex.indices[0], 2);

    // The projections are 0, -1 and -1, so vertices 1 and 2 tie for the lowest. The edge between
    // them has bit 1, hence mask 2.
    eCollisionSupport const edge = Support(tri, {-1, -1, 0.5f});
    EXPECT_EQ(edge.kind, 1);
    EXPECT_EQ(edge.indices[0], 2);
    EXPECT_EQ(edge.indices[1], 1);
    EXPECT_EQ(edge.edgeMask, 2u);

    // 0x5 is binary 101 and lacks bit 1, so the same direction now yields an empty mask.
    tri.m_nEdgeFlags = 0x5;
    EXPECT_EQ(Support(tri, {-1, -1, 0.5f}).edgeMask, 0u);
}

TEST(eTriangleShapeTest, BoundsCastsAndCollide)
{
    eTriangleShape tri(nullptr);
    tri.m_vertices[0] = mVec3(0, 0, 0);
    tri.m_vertices[1] = mVec3(1, 0, 0);
    tri.m_vertices[2] = mVec3(0, 1, 0);
    mBox box;
    tri.GetAABB(&box, mOCS::Identity());
    EXPECT_TRUE(VecNear(box.max, mVec3(1, 1, 0)));

    eCollisionInfo const info;
    mRay miss{{5, 5, 1}, {0, 0, -1}, 10};
    mVec3 point(9, 9, 9), normal(9, 9, 9);
    float distance = 0;
    EXPECT_FALSE(tri.CastRay(miss, info, &point, &normal, &distance));
    EXPECT_EQ(distance, FLT_MAX);
    // This ray meets the triangle from -Z, the side its winding faces away from, and still hits.
    mRay below{{0.25f, 0.25f, -1}, {0, 0, 1}, 10};
    EXPECT_TRUE(tri.CastRay(below, info, &point, &normal, &distance));
    EXPECT_FLOAT_EQ(distance, 1.0f);

    eSphereShape sphere(nullptr);
    sphere.SetRadius(1);
    eCollisionContactInfo contacts{};
    // The sphere overlaps the triangle, so false does not mean that they are apart: a triangle
    // does not start a collision, though it can be the partner in one. The cast to the base type
    // selects the untyped Collide.
    EXPECT_FALSE(tri.Collide(static_cast<eShape const*>(&sphere), 0, 0, mOCS::Identity(), mOCS::Identity(), &contacts));
    float volume = 7;
    mVec3 centre(1, 1, 1);
    // A triangle leaves both outputs as they were, here 7, so a caller has to initialise them
    // before the call.
    tri.GetVolumeUnderPlane(nullptr, mPlane{{0, 0, 1}, 5}, mOCS::Identity(), &volume, &centre);
    EXPECT_EQ(volume, 7);
}

// ---------------------------------------------------------------------------
// Dispatch

// The entry point of the dispatch, not a typed half.
eShape const* Untyped(eShape const* p) { return p; }

// The pair tests replaced by recorders for as long as the fixture lives.
class eDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the first replacement, or TearDown would put a recorder back into the
        // table.
        m_saved = eCollision::s_pairTests;
        // The recorded values are static and outlive the fixture object, so they are reset for
        // each test.
        s_calls = 0;
        s_pFirst = s_pSecond = nullptr;
        // The lambdas capture nothing, so what they are given goes through Record into static
        // members.
        eCollision::s_pairTests.BoxSphere = [](eBoxShape const* a, eSphereShape const* b, mOCS const& fa, mOCS const&,
                                               eCollisionContactInfo* info) { return Record(a, b, fa, info); };
        eCollision::s_pairTests.GenericConvexCollide = [](eShape const* a, eShape const* b, mOCS const& fa, mOCS const&,
                                                          eCollisionContactInfo* info) {
            return Record(a, b, fa, info);
        };
        m_box.SetHalfExtents(mVec3(1, 1, 1));
        m_sphere.SetRadius(1);
        m_boxFrame = mOCS::Identity();
        m_sphereFrame = mOCS::Identity();
        // The frames differ in position, so the frame that arrives first shows whether shapes and
        // frames were swapped together.
        m_sphereFrame.position = mVec3(0, 0, 1.5f);
        m_info = eCollisionContactInfo{};
    }
    // googletest also runs this after a failed ASSERT in the test body, so the shared table is
    // restored then too.
    void TearDown() override { eCollision::s_pairTests = m_saved; }

    // Stores one contact with the normal +X and which shape came first.
    static bool Record(void const* a, void const* b, mOCS const& frameA, eCollisionContactInfo* info)
    {
        ++s_calls;
        s_pFirst = a;
        s_pSecond = b;
        s_firstFrame = frameA.position;
        // Appends at count, so contacts that were already in the list stay there.
        info->contacts[info->count].normal = mVec3(1, 0, 0);
        info->contacts[info->count].pointA = mVec3(2, 0, 0);
        ++info->count;
        return true;
    }

    static inline int s_calls;
    static inline void const* s_pFirst;
    static inline void const* s_pSecond;
    static inline mVec3 s_firstFrame;

    eCollisionPairTests m_saved;
    eBoxShape m_box{nullptr};
    eSphereShape m_sphere{nullptr};
    mOCS m_boxFrame;
    mOCS m_sphereFrame;
    eCollisionContactInfo m_info;
};

TEST_F(eDispatchTest, BoxAndSphereInBothOrdersReachBoxSphere)
{
    // Untyped gives the argument the static type eShape const*. With a plain &m_sphere, overload
    // resolution could pick a typed half directly and pass over the dispatch under test.
    ASSERT_TRUE(m_box.Collide(Untyped(&m_sphere), 0, 0, m_boxFrame, m_sphereFrame, &m_info));
    EXPECT_EQ(s_pFirst, &m_box);
    EXPECT_EQ(s_pSecond, &m_sphere);
    EXPECT_TRUE(VecNear(s_firstFrame, m_boxFrame.position));
    // The test's normal runs from the box to the sphere: kept.
    EXPECT_TRUE(VecNear(m_info.contacts[0].normal, mVec3(1, 0, 0)));

    m_info = eCollisionContactInfo{};
    // One contact is in the list before the call, to show what happens to results from earlier
    // pairs.
    m_info.count = 1;
    m_info.contacts[0].normal = mVec3(0, 1, 0);
    // The sphere starts, yet BoxSphere wants the box first, so shapes and frames have to change
    // places together.
    ASSERT_TRUE(m_sphere.Collide(Untyped(&m_box), 0, 0, m_sphereFrame, m_boxFrame, &m_info));
    EXPECT_EQ(s_pFirst, &m_box);
    EXPECT_TRUE(VecNear(s_firstFrame, m_boxFrame.position));
    // Started from the sphere: every normal turned, the points kept.
    ASSERT_EQ(m_info.count, 2);
    // The turn runs over the whole list: the contact from before goes from (0, 1, 0) to (0, -1, 0)
    // along with the new one. Code that gathers several pairs in one list has to allow for this.
    EXPECT_TRUE(VecNear(m_info.contacts[0].normal, mVec3(0, -1, 0)));
    EXPECT_TRUE(VecNear(m_info.contacts[1].normal, mVec3(-1, 0, 0)));
    EXPECT_TRUE(VecNear(m_info.contacts[1].pointA, mVec3(2, 0, 0)));
    EXPECT_EQ(s_calls, 2);
}

TEST_F(eDispatchTest, TriangleReceiverGoesToTheGenericTest)
{
    eTriangleShape tri(nullptr);
    // m_sphereFrame serves as the triangle's frame here.
    ASSERT_TRUE(m_box.Collide(Untyped(&tri), 0, 0, m_boxFrame, m_sphereFrame, &m_info));
    // The receiving triangle comes first, the box that started second.
    EXPECT_EQ(s_pFirst, &tri);
    EXPECT_EQ(s_pSecond, &m_box);
    EXPECT_TRUE(VecNear(s_firstFrame, m_sphereFrame.position));
    // The generic test's normal is passed on unchanged, although the shape that started comes
    // second.
    EXPECT_TRUE(VecNear(m_info.contacts[0].normal, mVec3(1, 0, 0)));
}

#if ENGINE_DEBUG
TEST_F(eDispatchTest, TestsNotBuiltAssertAndReportNothing)
{
    // An empty table entry has to be noticed before it is called: one assert, a false result and
    // no contact. TearDown puts the saved entry back.
    eCollision::s_pairTests.SphereSphere = nullptr;
    AssertCatcher asserts;
    EXPECT_FALSE(m_sphere.Collide(Untyped(&m_sphere), 0, 0, m_sphereFrame, m_sphereFrame, &m_info));
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_EQ(m_info.count, 0);
}
#endif

// ---------------------------------------------------------------------------
// Contacts and handlers

class eShapeContactTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_collector.Clear();
        // Direction and length must match the moves that Place builds, -Z over 4.
        m_collector.dir = mVec3(0, 0, -1);
        m_collector.length = 4;
        m_collector.toWorld = mOCS::Identity();
        m_info.m_pGeom = &m_geom;
        m_info.m_nSubObject = 4;
    }

    // Three spheres of radius 0.25 sweeping from z = 3 down by 4 at the
    // given x, y.
    void Place(mVec3 const (&at)[3], float z = 3.0f)
    {
        // Each move states its end point as well as its direction and length, and these have to
        // agree: from z = 3 the end is -1.
        for (int i = 0; i < 3; ++i) {
            m_spheres[i] = mSphere(mVec3(at[i].x, at[i].y, z), 0.25f);
            m_moves[i] = mCollideInfo{m_spheres[i].GetCenter(), mVec3(at[i].x, at[i].y, z - 4), {0, 0, -1}, 4};
        }
    }

    // Only the address counts. It is cast to a cBase pointer and compared with a contact's owner;
    // there is no cBase behind it, so nothing may be called through it.
    int m_owner = 0;
    TestGeom m_geom{reinterpret_cast<cBase*>(&m_owner)};
    eCollisionInfo m_info;
    eContactCollector m_collector;
    mSphere m_spheres[3];
    mCollideInfo m_moves[3];
};

TEST_F(eShapeContactTest, SphereAddsOneContactPerSphere)
{
    TestSurface surface(0);
    m_geom.m_pSurface = &surface;
    eSphereShape sphere(nullptr);
    sphere.SetRadius(1);
    // Around the axis at equal distances, so the collector keeps all three.
    mVec3 const ring[3] = {{0.5f, 0, 0}, {-0.25f, 0.4330127f, 0}, {-0.25f, -0.4330127f, 0}};
    // Each start is 0.5 from the axis, as 0.0625 + 0.1875 = 0.25. Each sphere is therefore stopped
    // at height sqrt(1.25 * 1.25 - 0.25) = 1.146, after about 1.854.
    Place(ring);
    EXPECT_TRUE(sphere.GetSweptContacts(3, m_spheres, m_moves, m_info, &m_collector));
    ASSERT_EQ(m_collector.count[0], 3);
    EXPECT_EQ(m_collector.contacts[0][0].surface, &surface);
    EXPECT_EQ(m_collector.contacts[0][0].subIndex, 4);
    EXPECT_EQ(m_collector.contacts[0][0].geom, &m_geom);
    EXPECT_EQ(m_collector.contacts[0][0].owner, reinterpret_cast<cBase const*>(&m_owner));

    // At height 0.9 the centres are sqrt(0.25 + 0.81) = 1.03 from the ball's centre, less than the
    // 1.25 of both radii, so each one overlaps.
    Place(ring, 0.9f);
    EXPECT_TRUE(sphere.GetEmbedContacts(3, m_spheres, m_info, &m_collector));
    EXPECT_EQ(m_collector.count[1], 3);
}

TEST_F(eShapeContactTest, BoxStopsAtTheFirstSphereThatHits)
{
    eBoxShape box(nullptr);
    box.SetHalfExtents(mVec3(1, 1, 1));
    // The first misses, the second and the third would hit.
    Place({{-3, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}});
    EXPECT_TRUE(box.GetSweptContacts(3, m_spheres, m_moves, m_info, &m_collector));
    ASSERT_EQ(m_collector.count[0], 1);
    // x = 0 identifies the second sphere, since the third would report 0.5. In contrast to the
    // sphere shape, the box ends its loop with the first hit.
    EXPECT_NEAR(m_collector.contacts[0][0].position.x, 0.0f, 1e-4f);

    // The spheres still stand at height 3. A box this large holds all three, yet one contact is
    // added.
    box.SetHalfExtents(mVec3(10, 10, 10));
    EXPECT_TRUE(box.GetEmbedContacts(3, m_spheres, m_info, &m_collector));
    EXPECT_EQ(m_collector.count[1], 1);
}

TEST_F(eShapeContactTest, PassThroughSurfaceGoesToKind2)
{
    TestSurface surface(eSurface::FLAG_PASS_THROUGH);
    m_geom.m_pSurface = &surface;
    eSphereShape sphere(nullptr);
    sphere.SetRadius(1);
    // The outer two pass the ball at a distance of 5, so a single contact is due.
    Place({{0, 0, 0}, {5, 0, 0}, {-5, 0, 0}});
    // The result is true although the contact goes to list 2 and the swept list stays empty.
    EXPECT_TRUE(sphere.GetSweptContacts(3, m_spheres, m_moves, m_info, &m_collector));
    EXPECT_EQ(m_collector.count[0], 0);
    EXPECT_EQ(m_collector.count[2], 1);
}

TEST(eSphereShapeTest, HandlersHoldTheSphere)
{
    eSphereShape sphere(nullptr);
    sphere.SetRadius(0.75f);
    mCollideInfo const move{{1, 2, 3}, {1, 2, 0}, {0, 0, -1}, 3};
    auto* pSwept = static_cast<eSweptSphereCollisionHandler*>(sphere.GetCollisionHandler(move));
    ASSERT_EQ(pSwept, &eSphereShape::SweptHandler());
    // The swept handler's world sphere begins at the start of the move.
    EXPECT_TRUE(VecNear(pSwept->m_worldSphere.GetCenter(), mVec3(1, 2, 3)));
    EXPECT_FLOAT_EQ(pSwept->m_localSphere.GetRadius(), 0.75f);
    auto* pEmbed = static_cast<eEmbedSphereCollisionHandler*>(sphere.GetCollisionHandler(mVec3(4, 5, 6)));
    // The embedding handler keeps the position it was given in its local sphere.
    EXPECT_TRUE(VecNear(pEmbed->m_localSphere.GetCenter(), mVec3(4, 5, 6)));
    eBoxShape box(nullptr);
    // A box has no handler and returns null, in step with CanSweep being false, so callers must be
    // ready for null.
    EXPECT_EQ(box.GetCollisionHandler(mVec3(0, 0, 0)), nullptr);
    EXPECT_TRUE(sphere.CanSweep());
    EXPECT_FALSE(box.CanSweep());
}

TEST(eSphereShapeTest, RayFromInsideMisses)
{
    eSphereShape sphere(nullptr);
    sphere.SetRadius(1);
    eCollisionInfo const info;
    mVec3 point, normal;
    float distance = -1;
    // A start inside the ball counts as a miss, and distance keeps its -1, whereas a miss on the
    // triangle writes FLT_MAX. The return value, not the distance, tells a hit from a miss.
    EXPECT_FALSE(sphere.CastRay(mRay{{0, 0, 0}, {1, 0, 0}, 5}, info, &point, &normal, &distance));
    EXPECT_EQ(distance, -1);
    EXPECT_TRUE(sphere.CastRay(mRay{{-3, 0, 0}, {1, 0, 0}, 5}, info, &point, &normal, &distance));
    // From x = -3 the ray meets the ball's surface at x = -1.
    EXPECT_FLOAT_EQ(distance, 2.0f);
    EXPECT_TRUE(VecNear(normal, mVec3(-1, 0, 0)));
}

} // namespace
