#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cRand.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/world/eNavMeshTestMeshes.h"
#include "world/eNavMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned int kNavMeshGroup = 197;

// Meshes in a factory. Chain(n) makes n strips of 4 cells of 2 units, mesh
// k from x = 8k, each joined to the next: triangle 6 leaves through its
// side (edge 2) into the next one's triangle 1, and triangle 1 through its
// side (edge 3) back into the previous one's triangle 6.
class FindPathTest : public testing::Test {
protected:
    void SetUp() override
    {
        eNavMeshGroup::Type();
        m_pFactory.reset(TestFactory::Create(&m_pool, {kNavMeshGroup}));
    }
    void TearDown() override { m_pFactory.reset(); }

    eNavMesh* Make()
    {
        return static_cast<eNavMesh*>(
            m_pFactory->CreateObject(eNavMesh::Type(), cGUID(0x4E50, ++m_nGuid), false, 0, true));
    }
    static void Link(eNavMesh& mesh, int nTriangle, eNavMesh::eNavEdge edge, eNavMesh const& target, int nTarget)
    {
        int const n = mesh.m_portals.GetSize();
        mesh.m_portals.SetSize(n + 1, eNavPortal());
        mesh.m_portals[n] = {cHandleT<eNavMesh>(&target), static_cast<unsigned char>(edge),
                             static_cast<unsigned char>(nTriangle), static_cast<unsigned char>(nTarget)};
        mesh.m_triangles[nTriangle].m_nFlags |= static_cast<unsigned char>(eNavTri::s_nLinkedEdge1 << (edge - 1));
    }
    std::vector<eNavMesh*> Chain(int n)
    {
        std::vector<eNavMesh*> meshes;
        for (int k = 0; k < n; ++k) {
            meshes.push_back(Make());
            MakeStrip(*meshes.back(), 4, 2.0f, 0.0f, {8.0f * static_cast<float>(k), 0.0f, 0.0f});
        }
        for (int k = 0; k + 1 < n; ++k) {
            Link(*meshes[static_cast<size_t>(k)], 6, eNavMesh::NAV_EDGE_2, *meshes[static_cast<size_t>(k + 1)], 1);
            Link(*meshes[static_cast<size_t>(k + 1)], 1, eNavMesh::NAV_EDGE_3, *meshes[static_cast<size_t>(k)], 6);
        }
        return meshes;
    }
    // A link of a whole triangle (edge 0), which aims at its centroid.
    static void LinkTriangle(eNavMesh& mesh, int nTriangle, eNavMesh const& target, int nTarget)
    {
        int const n = mesh.m_portals.GetSize();
        mesh.m_portals.SetSize(n + 1, eNavPortal());
        mesh.m_portals[n] = {cHandleT<eNavMesh>(&target), static_cast<unsigned char>(eNavMesh::NAV_EDGE_NONE),
                             static_cast<unsigned char>(nTriangle), static_cast<unsigned char>(nTarget)};
    }
    static eNavMeshPos At(eNavMesh const* pMesh, mVec3 const& p, int nTriangle)
    {
        eNavMeshPos pos;
        pos.m_mesh = cHandleT<eNavMesh>(pMesh);
        pos.m_position = p;
        pos.m_nTriangle = static_cast<unsigned char>(nTriangle);
        return pos;
    }

    // Writes every mesh with its writer and reads it back in place, so the
    // meshes are what files give.
    void RoundTrip(std::vector<eNavMesh*> const& meshes)
    {
        for (size_t i = 0; i < meshes.size(); ++i) {
            std::string const name = "mesh" + std::to_string(i) + ".nav";
            cFile out;
            ASSERT_TRUE(out.Create(name.c_str()));
            meshes[i]->Write(out);
            out.Close(false);
            cFile in;
            ASSERT_TRUE(in.Open(name.c_str()));
            ASSERT_TRUE(meshes[i]->Read(in, &m_pool));
            in.Close(false);
        }
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"FindPathTest", 1024 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    unsigned int m_nGuid = 0;
};

void ExpectDirection(mVec3 const& d, float x, float y)
{
    float const l = std::sqrt(x * x + y * y);
    EXPECT_NEAR(d.x, x / l, 1e-4f);
    EXPECT_NEAR(d.y, y / l, 1e-4f);
    EXPECT_EQ(d.z, 0.0f);
}

// An L of three cells: C0 [0, 2] x [0, 2], C1 [2, 4] x [0, 2] and C2 above
// C1, [2, 4] x [2, 4]; every vertex lies on the boundary and is solid. The
// inner corner is vertex 4 at (2, 2).
void MakeL(eNavMesh& mesh)
{
    MakeMesh(mesh, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {0, 2, 0}, {2, 2, 0}, {4, 2, 0}, {2, 4, 0}, {4, 4, 0}},
             {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {4, 5, 7}, {4, 7, 6}}, {0, 1, 2, 3, 4, 5, 6, 7});
}

TEST_F(FindPathTest, InTheSameTriangleTheWalkerHeadsStraightForTheGoal)
{
    eNavMesh* pMesh = Make();
    MakeStrip(*pMesh, 1, 2.0f, 0.0f, {0.0f, 0.0f, 0.0f});
    eNavMeshPos const from = At(pMesh, {1.5f, 0.2f, 0.0f}, 0);
    eNavMeshPos const to = At(pMesh, {1.8f, 0.6f, 5.0f}, 0);
    mVec3 d;
    ASSERT_TRUE(eNavMesh::FindPath(&d, &from, &to, 10, 0.0f));
    ExpectDirection(d, 0.3f, 0.4f);
}

TEST_F(FindPathTest, WithoutSolidCornersTheGoalStaysInSight)
{
    eNavMesh* pMesh = Make();
    MakeStrip(*pMesh, 4, 2.0f, 0.0f, {0.0f, 0.0f, 0.0f});
    eNavMeshPos const from = At(pMesh, {0.5f, 1.5f, 0.0f}, 1);
    eNavMeshPos const to = At(pMesh, {7.5f, 0.5f, 0.0f}, 6);
    mVec3 d;
    ASSERT_TRUE(eNavMesh::FindPath(&d, &from, &to, 20, 0.3f));
    ExpectDirection(d, 7.0f, -1.0f);
}

// From (0.5, 1) in C0 toward (3, 3.5) in C2 the straight line passes left
// of the inner corner: the walker heads for the corner, kept width (0.25)
// from it along the first portal edge (x = 2), that is for (2, 1.75).
TEST_F(FindPathTest, BehindACornerTheWalkerHeadsForTheCornerKeptWidthAway)
{
    eNavMesh* pMesh = Make();
    MakeL(*pMesh);
    eNavMeshPos const from = At(pMesh, {0.5f, 1.0f, 0.0f}, 1);
    eNavMeshPos const to = At(pMesh, {3.0f, 3.5f, 0.0f}, 5);
    for (int nSteps : {10, 1, 0, -3}) {
        SCOPED_TRACE(nSteps);
        mVec3 d;
        ASSERT_TRUE(pMesh->FindLocalPath(&d, &from, &to, nSteps, 0.25f));
        ExpectDirection(d, 1.5f, 0.75f);
    }
    // Without width the corner itself.
    mVec3 d;
    ASSERT_TRUE(pMesh->FindLocalPath(&d, &from, &to, 10, 0.0f));
    ExpectDirection(d, 1.5f, 1.0f);
    // A goal in sight past the corner is walked at directly.
    eNavMeshPos const seen = At(pMesh, {3.5f, 1.0f, 0.0f}, 2);
    ASSERT_TRUE(pMesh->FindLocalPath(&d, &from, &seen, 10, 0.25f));
    ExpectDirection(d, 3.0f, 0.0f);
}

TEST_F(FindPathTest, TheConeOperationsNeedASolidEnd)
{
    eNavMesh* pMesh = Make();
    MakeL(*pMesh);
    mVec3 bisector, rays[2];
    float fCosHalf = 0.0f;
    // Edge 2 of triangle 0 runs from (2, 0) to (2, 2), both solid.
    ASSERT_TRUE(pMesh->InitializeTestRays(0, eNavMesh::NAV_EDGE_2, {0.0f, 1.0f, 7.0f}, bisector, fCosHalf, rays, 0.0f));
    ExpectDirection(rays[0], 2.0f, -1.0f);
    ExpectDirection(rays[1], 2.0f, 1.0f);
    ExpectDirection(bisector, 1.0f, 0.0f);
    EXPECT_NEAR(fCosHalf, 2.0f / std::sqrt(5.0f), 1e-5f);
    // Only (2, 2) solid: the other ray is its opposite, and ray 1 gains 0.1
    // of the way to the edge's midpoint, (2, 0).
    pMesh->m_triangles[0].m_nFlags = 0x04;
    ASSERT_TRUE(pMesh->InitializeTestRays(0, eNavMesh::NAV_EDGE_2, {0.0f, 1.0f, 0.0f}, bisector, fCosHalf, rays, 0.0f));
    ExpectDirection(rays[0], -2.0f, -1.0f);
    ExpectDirection(rays[1], 2.0f / std::sqrt(5.0f) + 0.2f, 1.0f / std::sqrt(5.0f));
    pMesh->m_triangles[0].m_nFlags = 0;
    EXPECT_FALSE(
        pMesh->InitializeTestRays(0, eNavMesh::NAV_EDGE_2, {0.0f, 1.0f, 0.0f}, bisector, fCosHalf, rays, 0.0f));
    EXPECT_FALSE(pMesh->ConstrainTestRays(0, eNavMesh::NAV_EDGE_2, {0.0f, 1.0f, 0.0f}, bisector, fCosHalf, rays, 0.0f));
}

TEST_F(FindPathTest, IslandsHaveNoRoute)
{
    eNavMesh* pMesh = Make();
    MakeMesh(*pMesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}, {3, 4, 5}}, {});
    eNavMeshPos const from = At(pMesh, {0.2f, 0.2f, 0.0f}, 0);
    eNavMeshPos const to = At(pMesh, {5.2f, 0.2f, 0.0f}, 1);
    mVec3 d;
    EXPECT_FALSE(pMesh->FindLocalPath(&d, &from, &to, 10, 0.0f));
    EXPECT_FALSE(eNavMesh::FindPath(&d, &from, &to, 10, 0.0f));
    eNavMeshPos const outside = At(pMesh, {5.2f, 0.2f, 0.0f}, 2);
    EXPECT_FALSE(eNavMesh::FindPath(&d, &from, &outside, 10, 0.0f)) << "triangle 2 does not exist";
    eNavMeshPos const none = At(pMesh, {5.2f, 0.2f, 0.0f}, 255);
    EXPECT_FALSE(eNavMesh::FindPath(&d, &from, &none, 10, 0.0f));
}

// Mesh 0 to mesh 2 heads for mesh 0's portal edge (x = 8) at its
// midpoint; mesh 6 lies five meshes in between away, mesh 7 six.
TEST_F(FindPathTest, BetweenMeshesTheFirstHopsPortalLeads)
{
    std::vector<eNavMesh*> const meshes = Chain(8);
    eNavMeshPos const from = At(meshes[0], {1.0f, 1.5f, 0.0f}, 1);
    mVec3 d;
    for (int nGoal : {1, 2, 6}) {
        SCOPED_TRACE(nGoal);
        eNavMeshPos const to = At(meshes[static_cast<size_t>(nGoal)], {8.0f * nGoal + 1.0f, 1.5f, 0.0f}, 1);
        ASSERT_TRUE(eNavMesh::FindPath(&d, &from, &to, 20, 0.0f));
        ExpectDirection(d, 7.0f, -0.5f);
    }
    eNavMeshPos const far = At(meshes[7], {57.0f, 1.5f, 0.0f}, 1);
    EXPECT_FALSE(eNavMesh::FindPath(&d, &from, &far, 20, 0.0f));
    float fCost = 0.0f;
    // The centroid of triangle 1, (2/3, 4/3), to (8, 1) and on to (16, 1).
    EXPECT_EQ(meshes[0]->FindBestPortal({0.0f, 1.0f, 0.0f}, meshes[2], 5, &fCost, 255), &meshes[0]->m_portals[0]);
    EXPECT_NEAR(fCost, 64.0f + 256.0f, 1e-3f);
    EXPECT_EQ(meshes[0]->FindBestPortal({0.0f, 1.0f, 0.0f}, meshes[2], 0, &fCost, 255), nullptr) << "no depth";
}

TEST_F(FindPathTest, InThePortalTriangleTheWalkerStepsStraightThrough)
{
    std::vector<eNavMesh*> const meshes = Chain(2);
    eNavMeshPos const to = At(meshes[1], {9.0f, 1.5f, 0.0f}, 1);
    mVec3 d;
    eNavMeshPos const between = At(meshes[0], {7.5f, 0.5f, 0.0f}, 6);
    ASSERT_TRUE(eNavMesh::FindPath(&d, &between, &to, 20, 0.0f));
    ExpectDirection(d, 1.0f, 0.0f);
    // A portal to a mesh that is gone leaves no way.
    delete meshes[1];
    EXPECT_FALSE(eNavMesh::FindPath(&d, &between, &to, 20, 0.0f));
}

TEST_F(FindPathTest, RandomPositionsLandInsideTriangles)
{
    cSetRandomSeed(1234, 0);
    std::vector<eNavMesh*> const meshes = Chain(2);
    for (int i = 0; i < 20; ++i) {
        eNavMeshPos pos = At(meshes[0], {3.5f, 0.5f, 0.0f}, 2);
        ASSERT_TRUE(meshes[0]->FindRandomPos(&pos, 0.0f, nullptr, false));
        EXPECT_EQ(pos.m_mesh.Get(), meshes[0]);
        EXPECT_EQ(pos.m_nTriangle, 2);
        EXPECT_TRUE(meshes[0]->ContainsPointAtTri(pos.m_position, 2));
        EXPECT_EQ(pos.m_position.z, 0.0f);
    }
    eNavMeshPos pos = At(meshes[0], {1.5f, 0.5f, 0.0f}, 0);
    mVec3 along{1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(meshes[0]->FindRandomPos(&pos, 4.0f, &along, false));
    EXPECT_EQ(pos.m_nTriangle, 4);

    // Following the link of triangle 6 into the next mesh.
    pos = At(meshes[0], {7.5f, 0.5f, 0.0f}, 6);
    ASSERT_TRUE(meshes[0]->FindRandomPos(&pos, 0.0f, nullptr, true));
    EXPECT_EQ(pos.m_mesh.Get(), meshes[1]);
    EXPECT_EQ(pos.m_nTriangle, 1);
    EXPECT_TRUE(meshes[1]->ContainsPointAtTri(pos.m_position, 1));
    // A portal to a triangle the next mesh lacks.
    meshes[0]->m_portals[0].m_nTargetTriangle = 8;
    pos = At(meshes[0], {7.5f, 0.5f, 0.0f}, 6);
    EXPECT_FALSE(meshes[0]->FindRandomPos(&pos, 0.0f, nullptr, true));
    // An empty mesh and an invalid position.
    eNavMesh* pEmpty = Make();
    pos = At(pEmpty, {0.0f, 0.0f, 0.0f}, 0);
    EXPECT_FALSE(pEmpty->FindRandomPos(&pos, 1.0f, nullptr, false));
    pos = At(meshes[0], {1.0f, 1.0f, 0.0f}, 255);
    EXPECT_FALSE(meshes[0]->FindRandomPos(&pos, 1.0f, nullptr, false));
}

// Two meshes joined by 16 links each way, the goal on a third mesh neither
// reaches: the search tries every route of five meshes between them, 16^5
// of them, but remembers each mesh's answer per depth, so it examines each
// portal a few times per depth.
TEST_F(FindPathTest, TheSearchBetweenMeshesIsLinearInTheirPortals)
{
    std::vector<eNavMesh*> meshes = Chain(2);
    meshes.push_back(Make());
    MakeStrip(*meshes[2], 4, 2.0f, 0.0f, {100.0f, 0.0f, 0.0f});
    for (int k = 0; k < 15; ++k) {
        LinkTriangle(*meshes[0], k % 8, *meshes[1], (k + 3) % 8);
        LinkTriangle(*meshes[1], k % 8, *meshes[0], (k + 5) % 8);
    }
    RoundTrip(meshes);
    ASSERT_EQ(meshes[0]->m_portals.GetSize(), 16);
    ASSERT_EQ(meshes[1]->m_portals.GetSize(), 16);
    eNavMeshPos const from = At(meshes[0], {1.0f, 1.5f, 0.0f}, 1);
    eNavMeshPos const to = At(meshes[2], {101.0f, 1.5f, 0.0f}, 1);
    mVec3 d;
    uint32_t const nBefore = eNavMesh::s_nPortalsSearched;
    EXPECT_FALSE(eNavMesh::FindPath(&d, &from, &to, 20, 0.0f));
    // Each of the 2 meshes at each of the 6 depths: 16 direct links, then
    // two passes over its 16 portals.
    EXPECT_LE(eNavMesh::s_nPortalsSearched - nBefore, 2u * 6u * 16u * 3u);

    // One link on to the goal's mesh from the far end of mesh 1: every
    // route now ends there, and the answer is the link of mesh 0 whose aim
    // plus that last hop is nearest, as the full search gives.
    LinkTriangle(*meshes[1], 7, *meshes[2], 0);
    uint32_t const nFound = eNavMesh::s_nPortalsSearched;
    EXPECT_TRUE(eNavMesh::FindPath(&d, &from, &to, 20, 0.0f));
    EXPECT_LE(eNavMesh::s_nPortalsSearched - nFound, 2u * 6u * 17u * 3u);
}

// The remembered search gives the answers of the search as the steps
// describe it (this reference, without memory), whatever the excluded
// triangle, on random graphs of meshes with many parallel links.
eNavPortal const* ReferenceSearch(eNavMesh const& mesh, mVec3 const& p, eNavMesh const* pTarget, int nDepth,
                                  float* pCost, unsigned char nExcluded)
{
    auto aimOf = [](eNavMesh const& m, eNavPortal const& portal) {
        mVec3 k[3];
        EXPECT_TRUE(m.Corners(portal.m_nTriangle, k));
        mVec3 aim{(k[0].x + k[1].x + k[2].x) * 0.3333333f, (k[0].y + k[1].y + k[2].y) * 0.3333333f,
                  (k[0].z + k[1].z + k[2].z) * 0.3333333f};
        aim.AddScaled(m.m_origin, 1.0f);
        return aim;
    };
    auto dist = [&](mVec3 const& aim) {
        mVec3 d;
        d.Sub(p, aim);
        return d.Dot(d);
    };
    eNavPortal const* pBest = nullptr;
    float fBest = 0.0f;
    for (int i = 0; i < mesh.m_portals.GetSize(); ++i) {
        eNavPortal const& portal = mesh.m_portals[i];
        float const f = dist(aimOf(mesh, portal));
        if (pTarget && portal.m_mesh.Get() == pTarget && (!pBest || f < fBest)) {
            pBest = &portal;
            fBest = f;
        }
    }
    if (!pBest && nDepth > 0) {
        for (int i = 0; i < mesh.m_portals.GetSize(); ++i) {
            eNavPortal const& portal = mesh.m_portals[i];
            eNavMesh const* pNext = portal.m_mesh.Get();
            float fSub = 0.0f;
            if (!pNext || portal.m_nTargetTriangle == nExcluded ||
                !ReferenceSearch(*pNext, p, pTarget, nDepth - 1, &fSub, portal.m_nTriangle))
                continue;
            float const f = fSub + dist(aimOf(mesh, portal));
            if (!pBest || f < fBest) {
                pBest = &portal;
                fBest = f;
            }
        }
    }
    if (pBest && pCost)
        *pCost = fBest;
    return pBest;
}

TEST_F(FindPathTest, TheRememberedSearchAnswersAsTheFullSearch)
{
    std::mt19937 rng(46);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned int>(n)); };
    for (int nGraph = 0; nGraph < 40; ++nGraph) {
        SCOPED_TRACE(nGraph);
        std::vector<eNavMesh*> meshes;
        for (int k = 0; k < 5; ++k) {
            meshes.push_back(Make());
            MakeStrip(*meshes.back(), 4, 2.0f, 0.0f, {8.0f * static_cast<float>(pick(6)), 4.0f * pick(3), 0.0f});
        }
        // Few target triangles, so that exclusions often bite.
        for (eNavMesh* pMesh : meshes)
            for (int n = pick(5); n > 0; --n)
                LinkTriangle(*pMesh, pick(3), *meshes[static_cast<size_t>(pick(5))], pick(3));
        for (eNavMesh const* pFrom : meshes) {
            for (eNavMesh const* pTarget : meshes) {
                for (int nDepth = 0; nDepth <= eNavMesh::s_nPortalSearchDepth + 1; ++nDepth) {
                    for (unsigned char nExcluded : {0, 1, 2, 255}) {
                        mVec3 const p{1.0f, 1.0f, 0.0f};
                        float fCost = -1.0f, fExpected = -1.0f;
                        eNavPortal const* pExpected =
                            ReferenceSearch(*pFrom, p, pTarget, nDepth, &fExpected, nExcluded);
                        ASSERT_EQ(pFrom->FindBestPortal(p, pTarget, nDepth, &fCost, nExcluded), pExpected);
                        ASSERT_EQ(fCost, fExpected);
                    }
                }
            }
        }
    }
}

} // namespace
