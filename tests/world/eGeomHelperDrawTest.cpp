#include "world/eGeomHelper.h"

#include "core/cMemPool.h"
#include "physics/collision/eMeshShape.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/platform/VideoFixture.h"
#include "tests/world/eNavMeshTestMeshes.h"
#include "world/eBspTree.h"
#include "world/ePath.h"
#include "world/eSurface.h"
#include "world/eSurfaceSet.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

mVec3 Pos(GXHostVertex const& v) { return {v.pos[0], v.pos[1], v.pos[2]}; }
// The vertex colour as 0xAARRGGBB.
uint32_t Color(GXHostVertex const& v)
{
    return uint32_t{v.clr[3]} << 24 | uint32_t{v.clr[0]} << 16 | uint32_t{v.clr[1]} << 8 | v.clr[2];
}
mVec3 Minus(mVec3 const& a, mVec3 const& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Length(mVec3 const& v) { return std::sqrt(v.Dot(v)); }
mVec3 Normal(mVec3 const& a, mVec3 const& b, mVec3 const& c)
{
    mVec3 n;
    n.Cross(Minus(b, a), Minus(c, a));
    return n;
}
mVec3 Mean(std::vector<mVec3> const& points)
{
    mVec3 m(0.0f, 0.0f, 0.0f);
    for (mVec3 const& p : points)
        m.AddScaled(p, 1.0f / static_cast<float>(points.size()));
    return m;
}
// Distance from p to the segment a-b.
float SegmentDistance(mVec3 const& p, mVec3 const& a, mVec3 const& b)
{
    mVec3 const ab = Minus(b, a);
    float t = Minus(p, a).Dot(ab) / ab.Dot(ab);
    t = std::clamp(t, 0.0f, 1.0f);
    mVec3 q = a;
    q.AddScaled(ab, t);
    return Length(Minus(p, q));
}

// The display lists up and the kit's recorder on, so that a helper's
// batches come back as recorded draws. The light direction is put back
// after each test.
class GeomHelperDrawTest : public StateCacheTest {
protected:
    void SetUp() override
    {
        StateCacheTest::SetUp();
        ASSERT_TRUE(eDisplayList::Initialize());
        m_savedLight = eGeomHelper::s_lightDir;
    }
    void TearDown() override
    {
        eGeomHelper::s_lightDir = m_savedLight;
        eDisplayList::Uninitialize();
        StateCacheTest::TearDown();
    }

    // The draws the helper made.
    std::vector<GXHostDraw> Draw(eGeomHelper& helper)
    {
        GXHostClearRecord();
        helper.DrawHelper(m_camera);
        return GXHostGetDraws();
    }
    // The helper's one draw, which must be of the primitive.
    GXHostDraw DrawOne(eGeomHelper& helper, int nPrimitive)
    {
        std::vector<GXHostDraw> const draws = Draw(helper);
        EXPECT_EQ(draws.size(), 1u);
        if (draws.size() != 1)
            return {};
        EXPECT_EQ(draws[0].primitive, nPrimitive);
        EXPECT_EQ(draws[0].vtxFmt, 2);
        EXPECT_EQ(draws[0].vertices.size(), draws[0].vertexCount);
        return draws[0];
    }
    static size_t ListUsed()
    {
        eDisplayList const& list = *eDisplayList::s_pCurDisplayList;
        return static_cast<size_t>(list.m_pCursor - list.m_pStart);
    }

    // Every triangle of a drawn list faces away from the inside point.
    static void ExpectOutward(GXHostDraw const& draw, mVec3 const& inside)
    {
        for (size_t i = 0; i + 2 < draw.vertices.size(); i += 3) {
            mVec3 const a = Pos(draw.vertices[i]), b = Pos(draw.vertices[i + 1]), c = Pos(draw.vertices[i + 2]);
            EXPECT_GT(Normal(a, b, c).Dot(Minus(Mean({a, b, c}), inside)), 0.0f) << "triangle " << i / 3;
        }
    }

    eCamera m_camera;
    mVec3 m_savedLight;
};

} // namespace

// b = 255 x 0.25 x (3 + n . l) scales red, green and blue; alpha stays.
// The light is taken into the helper's frame; without the shading flag, or
// with the wireframe flag, the face keeps the helper's colour.
TEST_F(GeomHelperDrawTest, FacesAreShadedByTheirAngleToTheLight)
{
    // Local frame whose z axis is world x: right y, forward z, up x.
    mOCS turned;
    turned.right.Set(0.0f, 1.0f, 0.0f);
    turned.forward.Set(0.0f, 0.0f, 1.0f);
    turned.up.Set(1.0f, 0.0f, 0.0f);
    turned.position.Set(10.0f, 0.0f, 0.0f);
    struct Case {
        char const* pWhat;
        mVec3 light;
        uint32_t nFlags;
        mOCS frame;
        uint32_t nColor;
    } const cases[] = {
        {"lit head-on: full colour", {0, 0, 1}, 0x10, mOCS::Identity(), 0x80C8A040},
        {"turned away: half", {0, 0, -1}, 0x10, mOCS::Identity(), 0x80645020},
        {"edge-on: three quarters", {1, 0, 0}, 0x10, mOCS::Identity(), 0x80967830},
        {"no shading flag", {0, 0, -1}, 0x00, mOCS::Identity(), 0x80C8A040},
        {"wireframe flag", {0, 0, -1}, 0x11, mOCS::Identity(), 0x80C8A040},
        {"light in the helper's frame: head-on", {1, 0, 0}, 0x10, turned, 0x80C8A040},
        {"light in the helper's frame: edge-on", {0, 0, 1}, 0x10, turned, 0x80967830},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        eGeomHelper::s_lightDir = c.light;
        eTriangleHelper triangle;
        triangle.m_triangle.v[0].Set(0.0f, 0.0f, 0.0f);
        triangle.m_triangle.v[1].Set(1.0f, 0.0f, 0.0f);
        triangle.m_triangle.v[2].Set(0.0f, 1.0f, 0.0f);
        triangle.m_color = eColor(0x80C8A040);
        triangle.m_nFlags = c.nFlags;
        triangle.m_frame = c.frame;
        GXHostDraw const draw = DrawOne(triangle, GX_TRIANGLES);
        ASSERT_EQ(draw.vertices.size(), 3u);
        for (GXHostVertex const& v : draw.vertices)
            EXPECT_EQ(Color(v), c.nColor);
        // The local corner (1, 0, 0) lands on the frame's right axis.
        mVec3 corner;
        corner.Xform(mVec3(1.0f, 0.0f, 0.0f), c.frame);
        EXPECT_EQ(Pos(draw.vertices[1]).x, corner.x);
        EXPECT_EQ(Pos(draw.vertices[1]).y, corner.y);
        EXPECT_EQ(Pos(draw.vertices[1]).z, corner.z);
    }
}

TEST_F(GeomHelperDrawTest, BoxDrawsItsEdgesOrItsShadedFaces)
{
    eGeomHelper::s_lightDir.Set(0.0f, 0.0f, 1.0f);
    eBoxHelper box;
    box.m_box = {{-1.0f, -2.0f, -3.0f}, {1.0f, 2.0f, 3.0f}};
    box.m_color = eColor(0xFF808080);
    box.m_nFlags = eGeomHelper::FLAG_WIREFRAME;

    // 12 distinct lines, each along one axis between two corners.
    GXHostDraw const lines = DrawOne(box, GX_LINES);
    ASSERT_EQ(lines.vertices.size(), 24u);
    std::set<std::pair<std::vector<float>, std::vector<float>>> edges;
    for (size_t i = 0; i < 24; i += 2) {
        mVec3 const a = Pos(lines.vertices[i]), b = Pos(lines.vertices[i + 1]);
        for (mVec3 const& p : {a, b})
            EXPECT_TRUE(std::fabs(p.x) == 1 && std::fabs(p.y) == 2 && std::fabs(p.z) == 3);
        int nDiffer = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
        EXPECT_EQ(nDiffer, 1);
        edges.insert({{a.x, a.y, a.z}, {b.x, b.y, b.z}});
    }
    EXPECT_EQ(edges.size(), 12u);

    // 6 quads facing out; the top at full colour, the bottom at half, the
    // sides at three quarters.
    box.m_nFlags = eGeomHelper::FLAG_SHADED;
    GXHostDraw const quads = DrawOne(box, GX_QUADS);
    ASSERT_EQ(quads.vertices.size(), 24u);
    std::map<int, uint32_t> colorByFacing;
    for (size_t q = 0; q < 24; q += 4) {
        mVec3 const a = Pos(quads.vertices[q]), b = Pos(quads.vertices[q + 1]), c = Pos(quads.vertices[q + 2]),
                    d = Pos(quads.vertices[q + 3]);
        mVec3 const n = Normal(a, b, c);
        EXPECT_GT(n.Dot(Mean({a, b, c, d})), 0.0f) << "quad " << q / 4 << " faces in";
        EXPECT_EQ(Normal(a, c, d).Dot(n) > 0.0f, true) << "quad " << q / 4 << " is not planar and convex";
        int const nFacing = n.z > 0 ? 1 : n.z < 0 ? -1 : 0;
        if (nFacing != 0)
            colorByFacing[nFacing] = Color(quads.vertices[q]);
        else
            EXPECT_EQ(Color(quads.vertices[q]), 0xFF606060u);
    }
    EXPECT_EQ(colorByFacing[1], 0xFF808080u);
    EXPECT_EQ(colorByFacing[-1], 0xFF404040u);

    // The empty box of a helper never given one draws nothing, in both forms.
    eBoxHelper empty;
    EXPECT_TRUE(Draw(empty).empty());
    empty.m_nFlags = eGeomHelper::FLAG_WIREFRAME;
    EXPECT_TRUE(Draw(empty).empty());
}

TEST_F(GeomHelperDrawTest, FrustumDrawsBetweenItsCorners)
{
    eFrustumHelper frustum;
    frustum.m_frame.position.Set(0.0f, 0.0f, 1.0f);
    mVec3 corners[8];
    frustum.m_frustum.GetCorners(corners);
    std::vector<mVec3> placed;
    for (mVec3 const& c : corners)
        placed.push_back(mVec3(c.x, c.y, c.z + 1.0f));
    auto isCorner = [&](mVec3 const& p) {
        return std::any_of(placed.begin(), placed.end(), [&](mVec3 const& c) { return Length(Minus(c, p)) < 1e-3f; });
    };
    // Far corners at 100 of a 90 by 90 degree view: x and z reach 100.
    EXPECT_NEAR(corners[7].x, 100.0f, 1e-2f);
    EXPECT_NEAR(corners[7].z, 100.0f, 1e-2f);

    frustum.m_nFlags = eGeomHelper::FLAG_WIREFRAME;
    GXHostDraw const lines = DrawOne(frustum, GX_LINES);
    ASSERT_EQ(lines.vertices.size(), 24u);
    for (GXHostVertex const& v : lines.vertices)
        EXPECT_TRUE(isCorner(Pos(v)));

    frustum.m_nFlags = eGeomHelper::FLAG_SHADED;
    GXHostDraw const quads = DrawOne(frustum, GX_QUADS);
    ASSERT_EQ(quads.vertices.size(), 24u);
    mVec3 const inside = Mean(placed);
    for (size_t q = 0; q < 24; q += 4) {
        mVec3 const a = Pos(quads.vertices[q]), b = Pos(quads.vertices[q + 1]), c = Pos(quads.vertices[q + 2]);
        EXPECT_GT(Normal(a, b, c).Dot(Minus(Mean({a, b, c}), inside)), 0.0f) << "quad " << q / 4;
        EXPECT_EQ(Color(quads.vertices[q]), 0xFFFFFFFFu) << "frustum faces are not shaded";
    }
}

// The round shapes: their triangle counts, every vertex on the surface and
// every face outward; a negative radius draws nothing.
TEST_F(GeomHelperDrawTest, RoundShapesAreClosedOutwardSurfaces)
{
    eSphereHelper sphere;
    sphere.m_sphere = mSphere(mVec3(1.0f, 2.0f, 3.0f), 2.0f);
    eCylinderHelper cylinder;
    cylinder.m_a.Set(1.0f, 1.0f, 1.0f);
    cylinder.m_b.Set(3.0f, 1.0f, 1.0f);
    cylinder.m_fRadius = 0.5f;
    eCapsuleHelper capsule;
    capsule.m_a.Set(0.0f, 0.0f, 0.0f);
    capsule.m_b.Set(0.0f, 3.0f, 1.0f);
    capsule.m_fRadius = 1.0f;
    struct Case {
        char const* pWhat;
        eGeomHelper* pHelper;
        size_t nTriangles;
        mVec3 inside;
        std::function<float(mVec3 const&)> surfaceError;
    } const cases[] = {
        {"sphere",
         &sphere,
         180,
         {1, 2, 3},
         [](mVec3 const& p) {
             return Length(Minus(p, {1, 2, 3})) - 2.0f;
         }},
        {"cylinder",
         &cylinder,
         64,
         {2, 1, 1},
         [](mVec3 const& p) {
             // On a rim, or on an end cap's disc.
             float const r = std::hypot(p.y - 1.0f, p.z - 1.0f);
             bool const bEnd = std::fabs(p.x - 1.0f) < 1e-5f || std::fabs(p.x - 3.0f) < 1e-5f;
             return bEnd && r <= 0.5f + 1e-5f ? 0.0f : r - 0.5f;
         }},
        {"capsule",
         &capsule,
         256,
         {0, 1.5f, 0.5f},
         [](mVec3 const& p) {
             return SegmentDistance(p, {0, 0, 0}, {0, 3, 1}) - 1.0f;
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        GXHostDraw const draw = DrawOne(*c.pHelper, GX_TRIANGLES);
        ASSERT_EQ(draw.vertices.size(), 3 * c.nTriangles);
        for (GXHostVertex const& v : draw.vertices)
            ASSERT_NEAR(c.surfaceError(Pos(v)), 0.0f, 1e-4f);
        ExpectOutward(draw, c.inside);
    }

    // A per-axis scale stretches the sphere.
    sphere.m_scale.Set(2.0f, 1.0f, 0.5f);
    GXHostDraw const stretched = DrawOne(sphere, GX_TRIANGLES);
    float fMaxX = 0, fMaxY = 0, fMaxZ = 0;
    for (GXHostVertex const& v : stretched.vertices) {
        fMaxX = std::max(fMaxX, std::fabs(v.pos[0] - 1.0f));
        fMaxY = std::max(fMaxY, std::fabs(v.pos[1] - 2.0f));
        fMaxZ = std::max(fMaxZ, std::fabs(v.pos[2] - 3.0f));
    }
    EXPECT_NEAR(fMaxX, 4.0f, 1e-4f);
    EXPECT_NEAR(fMaxY, 2.0f, 0.1f);
    EXPECT_NEAR(fMaxZ, 1.0f, 1e-4f);

    eSphereHelper unsetSphere;
    eCylinderHelper unsetCylinder;
    eCapsuleHelper unsetCapsule;
    for (eGeomHelper* pUnset : std::initializer_list<eGeomHelper*>{&unsetSphere, &unsetCylinder, &unsetCapsule})
        EXPECT_TRUE(Draw(*pUnset).empty());
}

TEST_F(GeomHelperDrawTest, CircleLineAndRay)
{
    eCircleHelper circle;
    circle.m_fRadius = 2.0f;
    circle.m_nFlags = eGeomHelper::FLAG_WIREFRAME;
    GXHostDraw const rim = DrawOne(circle, GX_LINES);
    ASSERT_EQ(rim.vertices.size(), 64u);
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(Length(Pos(rim.vertices[i])), 2.0f, 1e-5f);
        EXPECT_EQ(rim.vertices[i].pos[2], 0.0f);
    }
    // Consecutive segments of 11.25 degrees, the last closing on the first.
    for (size_t i = 1; i + 1 < 64; i += 2)
        EXPECT_NEAR(Length(Minus(Pos(rim.vertices[i]), Pos(rim.vertices[i + 1]))), 0.0f, 1e-5f);
    EXPECT_NEAR(Length(Minus(Pos(rim.vertices[63]), Pos(rim.vertices[0]))), 0.0f, 1e-5f);
    EXPECT_NEAR(Length(Minus(Pos(rim.vertices[1]), Pos(rim.vertices[0]))),
                2.0f * 2.0f * std::sin(11.25f * 3.14159265f / 360.0f), 1e-5f);

    circle.m_nFlags = 0;
    GXHostDraw const fan = DrawOne(circle, GX_TRIANGLEFAN);
    ASSERT_EQ(fan.vertices.size(), 34u) << "32 triangles";
    EXPECT_EQ(Length(Pos(fan.vertices[0])), 0.0f);
    EXPECT_NEAR(Length(Minus(Pos(fan.vertices[33]), Pos(fan.vertices[1]))), 0.0f, 1e-5f);

    eLineHelper line;
    line.m_start.Set(1.0f, 2.0f, 3.0f);
    line.m_end.Set(-1.0f, 0.0f, 5.0f);
    line.m_color = eColor(0xFF102030);
    GXHostDraw const one = DrawOne(line, GX_LINES);
    ASSERT_EQ(one.vertices.size(), 2u);
    EXPECT_EQ(one.vertices[1].pos[2], 5.0f);
    EXPECT_EQ(Color(one.vertices[0]), 0xFF102030u);

    // A ray: its segment (the direction need not be of unit length), then
    // four barbs 0.1 back from the tip and 0.1 to the side, in the second
    // colour.
    eRayHelper ray;
    ray.m_ray = {{1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 3.0f};
    ray.m_color = eColor(0xFF0000FF);
    ray.m_headColor = eColor(0xFFFF0000);
    GXHostDraw const arrow = DrawOne(ray, GX_LINES);
    ASSERT_EQ(arrow.vertices.size(), 10u);
    EXPECT_EQ(Pos(arrow.vertices[0]).x, 1.0f);
    EXPECT_NEAR(Length(Minus(Pos(arrow.vertices[1]), {1.0f, 3.0f, 0.0f})), 0.0f, 1e-6f);
    EXPECT_EQ(Color(arrow.vertices[0]), 0xFF0000FFu);
    for (size_t i = 2; i < 10; i += 2) {
        mVec3 const tip = Pos(arrow.vertices[i]), barb = Pos(arrow.vertices[i + 1]);
        EXPECT_NEAR(Length(Minus(tip, {1.0f, 3.0f, 0.0f})), 0.0f, 1e-6f);
        EXPECT_NEAR(barb.y, 2.9f, 1e-5f);
        EXPECT_NEAR(std::hypot(barb.x - 1.0f, barb.z), 0.1f, 1e-5f);
        EXPECT_EQ(Color(arrow.vertices[i]), 0xFFFF0000u);
    }
}

// Lines across x, then across y; emphasised lines by the period counted
// from the start counters, the axis lines at the offsets.
TEST_F(GeomHelperDrawTest, GridLinesAndTheirColours)
{
    eGridHelper grid;
    GXHostDraw const standard = DrawOne(grid, GX_LINES);
    EXPECT_EQ(standard.vertices.size(), 2u * (17 + 17));
    EXPECT_EQ(standard.vertices[0].pos[0], -4.0f);
    EXPECT_EQ(standard.vertices[0].pos[1], -4.0f);
    EXPECT_EQ(standard.vertices[1].pos[1], 4.0f);

    constexpr uint32_t kBase = 0xFF101010, kMajor = 0xFF202020, kAxis = 0xFF303030;
    struct Case {
        char const* pWhat;
        int nCellsX, nCellsY;
        bool bAxes;
        std::vector<uint32_t> colors;
    } const cases[] = {
        // Across x: i = 0, 1, 2 (period 2 from 0); across y: j = 0, 1 (from 1).
        {"axes on", 2, 1, true, {kMajor, kAxis, kMajor, kBase, kAxis}},
        {"axes off", 2, 1, false, {kMajor, kBase, kMajor, kBase, kMajor}},
        {"no cells across y", 2, -1, false, {kMajor, kBase, kMajor}},
        {"no lines at all", -1, -1, true, {}},
        {"more lines than a batch holds", 40000, 0, false, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        grid.m_color = eColor(kBase);
        grid.m_majorColor = eColor(kMajor);
        grid.m_axisColor = eColor(kAxis);
        grid.m_fCellSize = 1.0f;
        grid.m_nCellsX = c.nCellsX;
        grid.m_nCellsY = c.nCellsY;
        grid.m_nMajorPeriod = 2;
        grid.m_nStartX = 0;
        grid.m_nStartY = 1;
        grid.m_bDrawAxes = c.bAxes;
        grid.m_fAxisOffsetX = 0.0f;
        grid.m_fAxisOffsetY = 0.5f;
        std::vector<GXHostDraw> const draws = Draw(grid);
        if (c.colors.empty()) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0].vertices.size(), 2 * c.colors.size());
        for (size_t i = 0; i < c.colors.size(); ++i)
            EXPECT_EQ(Color(draws[0].vertices[2 * i]), c.colors[i]) << "line " << i;
        EXPECT_EQ(draws[0].vertices[2].pos[0], 0.0f) << "centred on the origin";
        EXPECT_EQ(draws[0].vertices[2].pos[1], c.nCellsY >= 0 ? -0.5f * c.nCellsY : 0.0f);
    }
}

// The mesh helper reads positions at its stride and offset and skips
// triangles with an index at or past the vertex count.
TEST_F(GeomHelperDrawTest, MeshHelperReadsItsVertexLayout)
{
    struct Vertex {
        float fTag;
        float xyz[3];
    } const vertices[3] = {{9, {0, 0, 0}}, {9, {2, 0, 0}}, {9, {0, 2, 1}}};
    uint16_t const indices[] = {0, 1, 2, 0, 3, 1, 2, 1, 0};
    eMeshHelper mesh;
    mesh.m_pVertices = vertices;
    mesh.m_pIndices = indices;
    mesh.m_nVertexCount = 3;
    mesh.m_nTriangleCount = 3;
    mesh.m_nVertexStride = sizeof(Vertex);
    mesh.m_nPositionOffset = sizeof(float);
    GXHostDraw const draw = DrawOne(mesh, GX_TRIANGLES);
    ASSERT_EQ(draw.vertices.size(), 6u) << "the triangle naming vertex 3 is skipped";
    EXPECT_EQ(draw.vertices[1].pos[0], 2.0f);
    EXPECT_EQ(draw.vertices[2].pos[2], 1.0f);
    EXPECT_EQ(draw.vertices[3].pos[1], 2.0f);

    mesh.m_nVertexCount = 0;
    EXPECT_TRUE(Draw(mesh).empty());
}

namespace {

class ColorSurface : public eSurface {
public:
    ColorSurface() : eSurface(nullptr) {}
    void AssignCopy(cBase const*) override {}
};

} // namespace

// Each triangle of a collision mesh takes its list's surface colour; a
// surface that does not resolve, or no set, leaves the helper's colour.
TEST_F(GeomHelperDrawTest, MeshShapeTrianglesTakeTheirSurfacesColour)
{
    TestDisc disc;
    cDynamicMemPool pool{"GeomHelperDrawTest", 256 * 1024, 0};
    Owned<TestFactory> pFactory(TestFactory::Create(&pool, {58}));
    auto* pSurface = new (&pool) ColorSurface();
    pSurface->m_nColor = 0xFF112233;
    ASSERT_TRUE(pFactory->Group(0)->AddObject(pSurface, cGUID(0x5352, 1), false, false));
    Owned<eSurfaceSet> pSet(static_cast<eSurfaceSet*>(eSurfaceSet::New(&pool, nullptr)));
    pSet->m_surfaces.SetSize(2, cHandleT<eSurface>());
    pSet->m_surfaces[0] = cHandleT<eSurface>(pSurface);

    Owned<eMeshShape> pShape(new (&pool) eMeshShape(nullptr));
    pShape->m_vertices.SetSize(4, mVec3(0.0f, 0.0f, 0.0f));
    pShape->m_vertices[1].Set(1.0f, 0.0f, 0.0f);
    pShape->m_vertices[2].Set(0.0f, 1.0f, 0.0f);
    pShape->m_vertices[3].Set(1.0f, 1.0f, 0.0f);
    pShape->m_triangles.SetSize(3, eMeshShapeTriangle{});
    pShape->m_triangles[0] = {{0, 1, 2}, 0, 0};
    pShape->m_triangles[1] = {{1, 3, 2}, 0, 0};
    pShape->m_triangles[2] = {{1, 9, 2}, 0, 0};
    // Surface 0 for triangle 0; surface 1 (no surface) for triangles 1 and
    // 2, the last of which names a vertex that does not exist; a list
    // reaching past the triangles stops at their end.
    pShape->m_triLists.SetSize(2, eMeshShapeTriList{});
    pShape->m_triLists[0] = {0x81, 0, 0, 0};
    pShape->m_triLists[1] = {0x85, 1, 1, 0};

    eMeshShapeHelper helper;
    helper.m_pMeshShape = pShape.get();
    helper.m_pSurfaces = pSet.get();
    helper.m_color = eColor(0xFFABCDEF);
    helper.m_nFlags = eGeomHelper::FLAG_SHADED;
    GXHostDraw const draw = DrawOne(helper, GX_TRIANGLES);
    ASSERT_EQ(draw.vertices.size(), 6u);
    EXPECT_EQ(Color(draw.vertices[0]), 0xFF112233u) << "the surface's colour, unshaded";
    EXPECT_EQ(Color(draw.vertices[3]), 0xFFABCDEFu);
    EXPECT_EQ(draw.vertices[4].pos[1], 1.0f);

    helper.m_pSurfaces = nullptr;
    GXHostDraw const plain = DrawOne(helper, GX_TRIANGLES);
    ASSERT_EQ(plain.vertices.size(), 6u);
    EXPECT_EQ(Color(plain.vertices[0]), 0xFFABCDEFu);
    pFactory->Clean(false);
}

namespace {

// A strip of 2 cells of 2 units (triangles 0 to 3, x 0 to 4, y 0 to 2) in
// a factory, its last lower triangle (2) linked through its far side (edge
// 2) to a second mesh.
class NavMeshHelperTest : public GeomHelperDrawTest {
protected:
    void SetUp() override
    {
        GeomHelperDrawTest::SetUp();
        eNavMeshGroup::Type();
        m_pFactory.reset(TestFactory::Create(&m_pool, {197}));
        m_pMesh = Make(1);
        m_pOther = Make(2);
        MakeStrip(*m_pMesh, 2, 2.0f, 0.5f, {0.0f, 0.0f, 0.0f});
        MakeStrip(*m_pOther, 1, 2.0f, 0.5f, {4.0f, 0.0f, 0.0f});
        m_pMesh->m_portals.SetSize(1, eNavPortal());
        m_pMesh->m_portals[0] = {cHandleT<eNavMesh>(m_pOther), static_cast<unsigned char>(eNavMesh::NAV_EDGE_2), 2, 1};
        m_pMesh->m_triangles[2].m_nFlags |= eNavTri::s_nLinkedEdge1 << 1;
        m_helper.m_navMesh = cHandleT<eNavMesh>(m_pMesh);
    }
    void TearDown() override
    {
        for (eNavMesh*& pSlot : eNavMesh::s_pActiveNavMeshes)
            pSlot = nullptr;
        eNavMesh::s_nActiveNavMeshes = 0;
        m_pFactory.reset();
        GeomHelperDrawTest::TearDown();
    }
    eNavMesh* Make(unsigned int nGuid)
    {
        return static_cast<eNavMesh*>(m_pFactory->CreateObject(eNavMesh::Type(), cGUID(0x4E48, nGuid), false, 0, true));
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"NavMeshHelperTest", 512 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    eNavMesh* m_pMesh = nullptr;
    eNavMesh* m_pOther = nullptr;
    eNavMeshHelper m_helper;
};

} // namespace

// The default options fill the triangles and draw the edges with their
// ticks; the marker options draw nothing of their own.
TEST_F(NavMeshHelperTest, DefaultsFillTrianglesAndDrawEdges)
{
    m_helper.m_nHighlights = 1;
    m_helper.m_highlights[0].m_nTriangle = 1;
    m_pMesh->m_triangles[3].m_nFlags |= 0x80;
    std::vector<GXHostDraw> const draws = Draw(m_helper);
    ASSERT_EQ(draws.size(), 2u);

    // Triangles 0 to 3: plain, highlighted, linked by an edge, linked whole.
    GXHostDraw const& fill = draws[0];
    EXPECT_EQ(fill.primitive, GX_TRIANGLES);
    ASSERT_EQ(fill.vertices.size(), 12u);
    uint32_t const expected[4] = {0x1A00CC00, 0x1000AA00, 0x1A00CC00 | 0xFFF00000, 0x1A00CC00 | 0xAFF00000};
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(Color(fill.vertices[3 * t]), expected[t]) << "triangle " << t;
    EXPECT_EQ(fill.vertices[0].pos[2], 0.5f) << "at the mesh's height";

    // Edges: 5 boundary walls, the linked side, 3 shared edges once; 5 ticks
    // on each 2-unit wall, every one 0.1 long and pointing out of the strip.
    GXHostDraw const& edges = draws[1];
    EXPECT_EQ(edges.primitive, GX_LINES);
    std::map<uint32_t, int> linesByColor;
    for (size_t i = 0; i < edges.vertices.size(); i += 2) {
        uint32_t const nColor = Color(edges.vertices[i]);
        ++linesByColor[nColor];
        if (nColor != 0x2000FF00)
            continue;
        mVec3 const a = Pos(edges.vertices[i]), b = Pos(edges.vertices[i + 1]);
        EXPECT_NEAR(Length(Minus(b, a)), 0.1f, 1e-5f);
        bool const bOnWall = a.x == 0.0f || a.y == 0.0f || a.y == 2.0f;
        EXPECT_TRUE(bOnWall) << a.x << " " << a.y;
        bool const bOutside = b.x < 0.0f || b.y < 0.0f || b.y > 2.0f;
        EXPECT_TRUE(bOutside) << b.x << " " << b.y;
    }
    EXPECT_EQ(linesByColor[0xF0CCCCCC], 5);
    EXPECT_EQ(linesByColor[0xFFFF0000], 1);
    EXPECT_EQ(linesByColor[0x20FFFFFF], 3);
    EXPECT_EQ(linesByColor[0x2000FF00], 25);
    EXPECT_EQ(edges.vertices.size(), 2u * (5 + 1 + 3 + 25));
}

TEST_F(NavMeshHelperTest, OptionsChooseWhatIsDrawn)
{
    struct Case {
        uint32_t nOptions;
        std::vector<int> primitives;
    } const cases[] = {
        {0x02, {GX_TRIANGLES}}, {0x08, {GX_LINES}}, {0x0A, {GX_TRIANGLES, GX_LINES}}, {0x01 | 0x04 | 0x10, {}}, {0, {}},
    };
    m_helper.m_nAnnotations = 2;
    m_helper.m_annotations[0].m_nTriangle = 3;
    m_helper.m_annotations[1].m_nTriangle = 200;
    for (Case const& c : cases) {
        m_helper.m_nOptions = c.nOptions;
        std::vector<GXHostDraw> const draws = Draw(m_helper);
        ASSERT_EQ(draws.size(), c.primitives.size()) << c.nOptions;
        for (size_t i = 0; i < draws.size(); ++i)
            EXPECT_EQ(draws[i].primitive, c.primitives[i]) << c.nOptions;
    }
    // A mesh that is gone draws nothing; a portal to one that is gone is
    // passed over.
    m_helper.m_nOptions = 0x1F;
    m_helper.m_navMesh = cHandleT<eNavMesh>();
    EXPECT_TRUE(Draw(m_helper).empty());
    m_helper.m_navMesh = cHandleT<eNavMesh>(m_pMesh);
    m_pMesh->m_portals[0].m_mesh = cHandleT<eNavMesh>();
    EXPECT_EQ(Draw(m_helper).size(), 2u);
}

// Path lines join the points; each point's frame shows its orientation;
// the boxes go through DrawImmediate and appear nowhere.
TEST_F(GeomHelperDrawTest, PathHelperJoinsItsPointsAndShowsTheirFrames)
{
    ePath path(nullptr);
    path.m_points.SetSize(3, ePathPoint());
    path.m_points[0].m_position.Set(0.0f, 0.0f, 0.0f);
    path.m_points[1].m_position.Set(0.0f, 2.0f, 0.0f);
    path.m_points[2].m_position.Set(-2.0f, 2.0f, 0.0f);
    ePathHelper helper;
    helper.m_pPath = &path;
    helper.m_nSelected = 2000;
    helper.m_selected[0] = 1;
    helper.m_selected[1] = 99;

    GXHostDraw const draw = DrawOne(helper, GX_LINES);
    ASSERT_EQ(draw.vertices.size(), 2u * (2 + 9));
    EXPECT_EQ(Color(draw.vertices[0]), 0xFF00FF00u);
    EXPECT_EQ(draw.vertices[3].pos[0], -2.0f);
    // Point 0 heads along +y: its forward axis ends 1 unit along y.
    EXPECT_EQ(Color(draw.vertices[4]), 0xFFFFFF00u);
    EXPECT_NEAR(Length(Minus(Pos(draw.vertices[7]), {0.0f, 1.0f, 0.0f})), 0.0f, 1e-5f);
    // Point 1 heads along -x.
    EXPECT_NEAR(Length(Minus(Pos(draw.vertices[13]), {-1.0f, 2.0f, 0.0f})), 0.0f, 1e-5f);

    helper.m_bDrawFrames = 0;
    EXPECT_EQ(DrawOne(helper, GX_LINES).vertices.size(), 4u);
    path.m_points.SetSize(1, ePathPoint());
    EXPECT_TRUE(Draw(helper).empty()) << "one point: no line";
    helper.m_pPath = nullptr;
    EXPECT_TRUE(Draw(helper).empty());
}

// What draws nothing in this system: DrawImmediate on any helper, the frame
// helper (its axes go through DrawImmediate), a BSP hull (this console
// keeps none) and the empty triangle list.
TEST_F(GeomHelperDrawTest, ImmediateAndCompositeDrawingDrawNothing)
{
    eBspTree tree(nullptr);
    eBspTreeHelper bsp;
    bsp.m_pBspTree = &tree;
    eOCSHelper ocs;
    ocs.m_fAxisLength = 5.0f;
    eBoxHelper box;
    box.m_box = {{0, 0, 0}, {1, 1, 1}};
    eTriangleListHelper list;
    eSphereHelper sphere;
    sphere.m_sphere = mSphere(mVec3(0, 0, 0), 1.0f);
    GXHostClearRecord();
    for (eGeomHelper* pHelper : std::initializer_list<eGeomHelper*>{&bsp, &ocs, &box, &list, &sphere})
        pHelper->DrawImmediate(m_camera);
    EXPECT_TRUE(GXHostGetDraws().empty());
    EXPECT_EQ(ListUsed(), 0u);
    for (eGeomHelper* pHelper : std::initializer_list<eGeomHelper*>{&bsp, &ocs, &list}) {
        EXPECT_TRUE(Draw(*pHelper).empty());
        EXPECT_EQ(ListUsed(), 0u);
    }
    // The same triangle list with triangles does draw.
    mTriangle t{};
    t.v[1].Set(1.0f, 0.0f, 0.0f);
    t.v[2].Set(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(list.m_triangles.Add(t));
    ASSERT_TRUE(list.m_triangles.Add(t));
    EXPECT_EQ(DrawOne(list, GX_TRIANGLES).vertices.size(), 6u);
}
