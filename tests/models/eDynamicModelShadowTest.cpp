#include "models/eDynamicModel.h"

#include "models/eDynamicModelTemplate.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "render/eMaterialSet.h"
#include "tests/fixtures/models/DynamicDrawFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace dynamic_draw_fixture;
using namespace dynamic_mesh_file;

// The positions of a chunk of the current display list, decoded from its
// bytes (big-endian floats, 24 bytes a vertex after a 4-byte header).
std::vector<mVec3> ChunkPositions(eDynamicChunkHandle const& handle)
{
    uint8_t const* p = eDisplayList::s_pCurDisplayList->m_pStart + handle.m_nOffset * 32u + 4;
    auto f = [](uint8_t const* q) {
        uint32_t const n = uint32_t{q[0]} << 24 | uint32_t{q[1]} << 16 | uint32_t{q[2]} << 8 | q[3];
        return std::bit_cast<float>(n);
    };
    std::vector<mVec3> positions;
    for (int i = 0; i < handle.m_nVertexCount; ++i, p += 24)
        positions.emplace_back(f(p), f(p + 4), f(p + 8));
    return positions;
}

bool Near(mVec3 const& a, mVec3 const& b) { return a.Distance(b) < 1e-4f; }

int CornerOf(mVec3 const& p)
{
    for (int i = 0; i < 8; ++i)
        if (Near(p, CubeCorners()[i]))
            return i;
    return -1;
}

// The light in the model's space for a model turned about z.
mVec3 ModelLight(float fDegrees)
{
    mVec3 const world(-0.235702f, 0.235702f, -0.942809f);
    mOCS const frame = TurnedAboutZ(fDegrees);
    return mVec3(world.Dot(frame.right), world.Dot(frame.forward), world.Dot(frame.up));
}

class DynamicShadowTest : public testing::Test {
protected:
    explicit DynamicShadowTest(Mesh const& mesh = DrawMesh()) : m(mesh) {}

    eDynamicModel& Model() { return *m.m_pModel; }
    void Turn(float fDegrees)
    {
        Model().m_localFrame = TurnedAboutZ(fDegrees, mVec3(0, 10, 0));
        Model().SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
        Model().Update(cTimeValue(0));
    }
    void Extrude() { Model().ExtrudeShadowVolume(nullptr, m.m_scene.m_pMesh); }
    bool Built() { return eDynamicVertChunk::IsHandleValid(Model().m_shadowChunk); }
    // The silhouette edges of the volume as corner pairs (a, b) in the order
    // the sides run, from the side quads after nCaps cap triangles.
    std::vector<std::pair<int, int>> SideEdges(std::vector<mVec3> const& v, int nCaps)
    {
        std::vector<std::pair<int, int>> edges;
        for (size_t i = 6 * static_cast<size_t>(nCaps); i + 6 <= v.size(); i += 6)
            edges.emplace_back(CornerOf(v[i]), CornerOf(v[i + 1]));
        return edges;
    }

    DrawScene m;
};

TEST_F(DynamicShadowTest, UnturnedCubeHasSixUnlitTrianglesAndSixSilhouetteEdges)
{
    Turn(0);
    Extrude();
    ASSERT_TRUE(Built());
    std::vector<mVec3> const v = ChunkPositions(Model().m_shadowChunk);
    ASSERT_EQ(v.size(), 24u * 3u) << "2 x (6 unlit triangles + 6 silhouette edges)";
    mVec3 const light = ModelLight(0);
    mVec3 d = light;
    d.Scale(m.m_scene.m_pTemplate->m_fShadowLength);

    // Caps: the unlit triangles in stored order, the near cap reversed and
    // the far cap pushed along the light. Unlit faces are -x, +y and -z.
    Shadow const shell = CubeShell();
    std::vector<int> unlit;
    for (size_t t = 0; t < shell.triangles.size(); ++t) {
        mVec3 ab, ac, n;
        ab.Sub(CubeCorners()[shell.triangles[t][1]], CubeCorners()[shell.triangles[t][0]]);
        ac.Sub(CubeCorners()[shell.triangles[t][2]], CubeCorners()[shell.triangles[t][0]]);
        n.Cross(ab, ac);
        if (n.Dot(light) >= 0.0f)
            unlit.push_back(static_cast<int>(t));
    }
    ASSERT_EQ(unlit.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        auto const& t = shell.triangles[unlit[i]];
        mVec3 const& a = CubeCorners()[t[0]];
        mVec3 const& b = CubeCorners()[t[1]];
        mVec3 const& c = CubeCorners()[t[2]];
        // The triangle lies on one of the three faces turned from the light.
        float const fX = a.x + b.x + c.x, fY = a.y + b.y + c.y, fZ = a.z + b.z + c.z;
        EXPECT_TRUE(fX == -3.0f || fY == 3.0f || fZ == -3.0f) << i;
        EXPECT_TRUE(Near(v[6 * i + 0], c));
        EXPECT_TRUE(Near(v[6 * i + 1], b));
        EXPECT_TRUE(Near(v[6 * i + 2], a));
        mVec3 ad, bd, cd;
        ad.AddScaled(a, d, 1.0f);
        bd.AddScaled(b, d, 1.0f);
        cd.AddScaled(c, d, 1.0f);
        EXPECT_TRUE(Near(v[6 * i + 3], ad));
        EXPECT_TRUE(Near(v[6 * i + 4], bd));
        EXPECT_TRUE(Near(v[6 * i + 5], cd));
    }

    // Sides: each edge between a lit and an unlit face, in edge order,
    // running as its unlit triangle has it, as (a, b, b + D), (a, b + D,
    // a + D).
    std::vector<std::pair<int, int>> expected;
    for (auto const& e : shell.edges) {
        bool const bUnlit0 = std::find(unlit.begin(), unlit.end(), e[2]) != unlit.end();
        bool const bUnlit1 = std::find(unlit.begin(), unlit.end(), e[3]) != unlit.end();
        if (bUnlit0 != bUnlit1)
            expected.emplace_back(bUnlit0 ? e[0] : e[1], bUnlit0 ? e[1] : e[0]);
    }
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(SideEdges(v, 6), expected);
    for (int i = 0; i < 6; ++i) {
        mVec3 const& a = v[36 + 6 * i];
        mVec3 const& b = v[36 + 6 * i + 1];
        mVec3 ad, bd;
        ad.AddScaled(a, d, 1.0f);
        bd.AddScaled(b, d, 1.0f);
        EXPECT_TRUE(Near(v[36 + 6 * i + 2], bd));
        EXPECT_TRUE(Near(v[36 + 6 * i + 3], a));
        EXPECT_TRUE(Near(v[36 + 6 * i + 4], bd));
        EXPECT_TRUE(Near(v[36 + 6 * i + 5], ad));
    }
}

TEST_F(DynamicShadowTest, TurningTheModelMovesTheSilhouette)
{
    Turn(0);
    Extrude();
    ASSERT_TRUE(Built());
    auto const unturned = SideEdges(ChunkPositions(Model().m_shadowChunk), 6);
    std::set<std::pair<int, int>> const before(unturned.begin(), unturned.end());

    eVideo::s_nCurFrame++;
    eDisplayList::Flip();
    Turn(90);
    Extrude();
    ASSERT_TRUE(Built());
    std::vector<mVec3> const v = ChunkPositions(Model().m_shadowChunk);
    ASSERT_EQ(v.size(), 72u);
    auto const turned = SideEdges(v, 6);
    std::set<std::pair<int, int>> const after(turned.begin(), turned.end());
    EXPECT_NE(before, after);
    // The light now comes from -x in the model's space: the +x face is
    // turned away, the -x face lit.
    int nOnPlusX = 0;
    for (int i = 0; i < 6; ++i)
        if (v[6 * i].x == 1.0f && v[6 * i + 1].x == 1.0f && v[6 * i + 2].x == 1.0f)
            ++nOnPlusX;
    EXPECT_EQ(nOnPlusX, 2);
}

// A shell of three node-bound vertices and the given triangles and edges:
// triangle (0, 1, 2) faces up (lit), (0, 2, 1) down (unlit); triangles over
// one corner are degenerate (unlit).
Mesh ShellMesh(std::vector<std::array<uint16_t, 3>> const& triangles, std::vector<std::array<int, 4>> const& edges)
{
    Mesh mesh = DrawMesh();
    Shadow sh;
    sh.nNode = 3;
    sh.nSlot = kShadowSlot;
    sh.vertices = {{{0, 0, 0, 3}}, {{0, 0, 0, 0}}, {{0, 0, 0, 0}}};
    sh.triangles = triangles;
    sh.edges = edges;
    mesh.shadow = sh;
    return mesh;
}

class ShadowLimitTest : public testing::Test {
protected:
    // Builds a volume over the shell; its triangle count, -1 for none.
    int Volume(Mesh const& mesh)
    {
        DrawScene scene(mesh);
        eDynamicMeshShadowVertex* pVertices = scene.ShadowVertices();
        if (!pVertices)
            return -2;
        pVertices[0].m_position.Set(0, 0, 0);
        pVertices[1].m_position.Set(1, 0, 0);
        pVertices[2].m_position.Set(0, 1, 0);
        scene.m_pModel->ExtrudeShadowVolume(nullptr, scene.m_scene.m_pMesh);
        if (!eDynamicVertChunk::IsHandleValid(scene.m_pModel->m_shadowChunk))
            return -1;
        return scene.m_pModel->m_shadowChunk.m_nVertexCount / 3;
    }
};

TEST_F(ShadowLimitTest, WorkingArraysHoldAThousandUnlitTrianglesAndEdges)
{
    std::array<uint16_t, 3> const degenerate{0, 0, 0};
    std::vector<std::array<uint16_t, 3>> const full(1000, degenerate);
    std::vector<std::array<uint16_t, 3>> const over(1001, degenerate);
    EXPECT_EQ(Volume(ShellMesh(full, {})), 2000);
    EXPECT_EQ(Volume(ShellMesh(over, {})), -1) << "a pose past the arrays builds nothing";

    std::vector<std::array<uint16_t, 3>> const pair{{0, 1, 2}, {0, 2, 1}};
    std::array<int, 4> const silhouette{0, 1, 0, 1};
    std::array<int, 4> const open{0, 1, 0, -1};
    EXPECT_EQ(Volume(ShellMesh(pair, std::vector<std::array<int, 4>>(1000, silhouette))), 2 * (1 + 1000));
    EXPECT_EQ(Volume(ShellMesh(pair, std::vector<std::array<int, 4>>(1001, silhouette))), -1);
    // An open edge bounds no silhouette.
    EXPECT_EQ(Volume(ShellMesh(pair, {open, silhouette})), 2 * (1 + 1));
    // A lit shell gives sides only.
    EXPECT_EQ(Volume(ShellMesh({{0, 1, 2}}, {})), 0);
}

TEST_F(DynamicShadowTest, ExhaustedChunkMemoryBuildsNoVolume)
{
    eDisplayList& list = *eDisplayList::s_pCurDisplayList;
    list.m_pCursor = list.m_pStart + list.m_nSize - 64;
    Extrude();
    EXPECT_FALSE(Built());
}

TEST_F(DynamicShadowTest, BoneBoundShellNeedsMatricesWhichACullWithoutSkinningBuilds)
{
    // Half the cube follows bone 0.
    eDynamicMeshShadowVertex* pVertices = m.ShadowVertices();
    eDynamicMeshExtrudedShadow& shadow =
        const_cast<eDynamicMeshExtrudedShadow&>(*m.m_scene.m_pMesh->GetExtrudedShadow());
    shadow.m_nNumNodeVertices = 4;
    shadow.m_nNumSingleVertices = 4;
    pVertices[0].m_nByte3 = 4;
    pVertices[4].m_nIndex0 = 0;
    pVertices[4].m_nByte2 = 0;
    pVertices[4].m_nByte3 = 4;
    Extrude();
    EXPECT_FALSE(Built()) << "no matrices for the bone group";

    // No slot is drawn, so the cull skins nothing; it builds the matrices
    // for the shadow.
    for (int s = 0; s < kDrawSlots; ++s)
        m.m_sets[0]->m_materials[s] = cHandleT<eMaterial>();
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    EXPECT_EQ(pBins->GetNumDrawInfos(), 0);
    EXPECT_EQ(Model().m_skinningStamps[0], 0u);
    EXPECT_TRUE(Built());
}

} // namespace
