#include "physics/dynamics/eCollisionIterator.h"

#include "core/cFile.h"
#include "physics/dynamics/eBoxCullCollisionIterator.h"
#include "physics/dynamics/eSphereCullCollisionIterator.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"
#include "world/eRoomSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A probe volume: a sphere with the sphere cull's tests that records every
// candidate and counts its local box tests. As a cast kind would, it
// records a hit on every candidate (of pHitGeom only, when set) while the
// stop-at-first-hit flag is set.
class ProbeKind : public eCollisionIterator<ProbeKind, true> {
public:
    ProbeKind(eWorld const* pWorld, eRoom const* pStart, uint32_t nFlags, mSphere const& sphere, uint32_t nMask = 1)
        : eCollisionIterator(pWorld, pStart, nMask, nFlags), m_world(sphere), m_local(sphere)
    {
    }

    mVec3 const& GetReferencePoint() const { return m_world.GetCenter(); }
    void PreTraverse() {}
    void SetLocalToWorld(mOCS const& frame)
    {
        mVec3 c;
        c.XformInv(m_world.GetCenter(), frame);
        m_local = mSphere(c, m_world.GetRadius());
    }
    mVolume::mContainment ContainsWorldBox(mBox const& box) const
    {
        return eSphereCullCollisionIterator::Contains(m_world, box);
    }
    mVolume::mContainment ContainsLocalBox(mBox const& box)
    {
        ++m_nLocalBoxTests;
        return eSphereCullCollisionIterator::Contains(m_local, box);
    }
    mVolume::mContainment ContainsWorldSphere(mSphere const& s) const { return m_world.Contains(s); }
    bool ContainsPortal(ePortal const& portal, bool) const { return portal.Clip(m_world); }
    void ProcessCollisionInfo(eGeom const* pGeom, eShape const* pShape, unsigned short nSurface,
                              unsigned short nElement, unsigned short nSubObject, bool)
    {
        m_found.push_back({pGeom, pShape, nElement, nSubObject, nSurface});
        if ((m_nFlags & FLAG_STOP_AT_FIRST_HIT) && (!m_pHitGeom || m_pHitGeom == pGeom))
            m_nFlags |= FLAG_HIT_RECORDED;
    }

    // The geometries found, in order, each once.
    std::vector<eGeom const*> Geoms() const
    {
        std::vector<eGeom const*> out;
        for (WalkCandidate const& c : m_found)
            if (std::find(out.begin(), out.end(), c.pGeom) == out.end())
                out.push_back(c.pGeom);
        return out;
    }

    mSphere m_world;
    mSphere m_local;
    int m_nLocalBoxTests = 0;
    eGeom const* m_pHitGeom = nullptr;
    std::vector<WalkCandidate> m_found;
};

std::vector<eGeom const*> Walk(CollisionWalkScene& scene, mVec3 const& centre, float fRadius,
                               eRoom const* pStart = nullptr, uint32_t nFlags = 0)
{
    ProbeKind probe(&scene.World(), pStart, nFlags, mSphere(centre, fRadius));
    probe.PreTraverse();
    probe.TraverseWorld();
    return probe.Geoms();
}

class CollisionIteratorTest : public ::testing::Test {
protected:
    // An animated model with one sphere collider of the radius at p.
    eDynamicModel* Ball(mVec3 const& p, float fRadius = 0.5f)
    {
        return m_scene.AddDynamicModel(p, {m_scene.NewSphere(fRadius)}, fRadius);
    }
    // After a walk: the world unlocked, no room left on a walk's path.
    void ExpectWalkCleared()
    {
        EXPECT_EQ(m_scene.World().GetLockCount(), 0);
        for (eRoom const* pRoom : {m_scene.m_rooms.m_pA, m_scene.m_rooms.m_pB, m_scene.m_rooms.m_pC})
            EXPECT_FALSE(pRoom->IsTraversing());
    }

    CollisionWalkScene m_scene;
};

// A second portal between A and B (x = 10, y 8 to 9.5, z 7 to 9.5), in
// both rooms' lists, so that the rooms see each other twice.
void AddSecondPortal(ThreeRoomWorld& rooms)
{
    auto* pPortal =
        static_cast<ePortal*>(rooms.m_pFactory->CreateObject(ePortal::Type(), cGUID(0x7E57, 99), false, 0, true));
    *pPortal = *rooms.m_pAB;
    ShapePortal(*pPortal, {10.0f, 9.5f, 7.0f}, {0.0f, -1.0f, 0.0f}, 1.5f, {0.0f, 0.0f, 1.0f}, 2.5f);
    for (eRoom* pRoom : {rooms.m_pA, rooms.m_pB}) {
        int const n = pRoom->m_portals.GetSize();
        pRoom->m_portals.SetSize(n + 1, cHandleT<ePortal>(pPortal));
        pRoom->m_portalWords.SetSize(n + 1, static_cast<uint16_t>(pRoom == rooms.m_pB ? 0xFFFF : 0x7FFF));
    }
}

} // namespace

TEST_F(CollisionIteratorTest, TwoPortalsBetweenTwoRoomsVisitEachGeometryOnce)
{
    m_scene.m_rooms.RemoveFromWorld();
    AddSecondPortal(m_scene.m_rooms);
    m_scene.m_rooms.AddToWorld();
    eDynamicModel* pA = Ball({5, 5, 5});
    eDynamicModel* pB = Ball({15, 5, 5});
    // Linked to A and B through the first portal.
    eDynamicModel* pBoth = Ball({10.2f, 5, 3}, 1.0f);
    eDynamicModel* pC = Ball({3, 3, 3});
    ASSERT_NE(pBoth->m_pRoomLinks, pBoth->m_pRoomLinks->m_pObjectNext) << "in two rooms";

    ProbeKind probe(&m_scene.World(), nullptr, 0, mSphere({6, 5, 5}, 30.0f));
    probe.TraverseWorld();
    std::vector<eGeom const*> found;
    for (WalkCandidate const& c : probe.m_found)
        found.push_back(c.pGeom);
    std::sort(found.begin(), found.end());
    std::vector<eGeom const*> expected{pA, pB, pBoth, pC};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << "each geometry once";
    ExpectWalkCleared();

    // A fresh walk finds the same again.
    EXPECT_EQ(Walk(m_scene, {6, 5, 5}, 30.0f).size(), 4u);
    ExpectWalkCleared();
}

// Whether the last walk visited the room: the walk marks the start room
// and every room it enters with its id.
bool Visited(eRoom const* pRoom, eRoom const* pStart) { return pRoom->m_nVisitId == pStart->m_nVisitId; }

// From a point in A that lies behind C's portal (x < 4, A uses the portal
// reversed), C is not entered even though the sphere reaches the opening.
TEST_F(CollisionIteratorTest, APortalFacedFromItsBackIsNotFollowed)
{
    ThreeRoomWorld& r = m_scene.m_rooms;
    struct Case {
        mVec3 centre;
        float fRadius;
        bool bEntered;
    } const cases[] = {
        {{1.0f, 3, 3}, 2.5f, false}, // in A, on the portal's front side
        {{6.0f, 3, 3}, 2.5f, true},  // in A, facing it as A uses it
    };
    for (Case const& c : cases) {
        Walk(m_scene, c.centre, c.fRadius);
        EXPECT_EQ(Visited(r.m_pC, r.m_pA), c.bEntered) << c.centre.x;
        EXPECT_FALSE(Visited(r.m_pB, r.m_pA)) << "the sphere does not reach B's portal";
        ExpectWalkCleared();
    }
}

// A point below A, in no room: A's box meets the volume and A is visited;
// C, which A's portal leads to and whose box the volume meets too, is not
// (it is in no room set's tree); the world's own geometry is.
TEST_F(CollisionIteratorTest, APointInNoRoomWalksTheRoomSetsWithoutPortals)
{
    ThreeRoomWorld& r = m_scene.m_rooms;
    eDynamicModel* pInA = Ball({3.5f, 3, 0.8f}, 0.3f);
    eDynamicModel* pOutside = Ball({3.5f, 3, -2}, 0.5f);
    ASSERT_EQ(pInA->m_pRoom, r.m_pA);
    ASSERT_EQ(pOutside->m_pRoom, nullptr);

    eCollisionCullBins bins;
    mBox const box{{3.0f, 2.5f, -3.0f}, {4.5f, 3.5f, 2.5f}};
    eBoxCullCollisionIterator cull(&m_scene.World(), nullptr, 1, 0, &bins, box);
    cull.TraverseWorld();
    std::vector<eGeom const*> found;
    for (WalkCandidate const& c : DynamicCandidates(bins))
        found.push_back(c.pGeom);
    EXPECT_EQ(found, (std::vector<eGeom const*>{pInA, pOutside}));
    EXPECT_FALSE(Visited(r.m_pC, r.m_pA));
    EXPECT_FALSE(Visited(r.m_pB, r.m_pA));
    ExpectWalkCleared();

    // The same volume moved up into C: the walk starts there and goes out
    // through C's portal into A.
    eCollisionCullBins inC;
    eBoxCullCollisionIterator fromC(&m_scene.World(), nullptr, 1, 0, &inC, {{3.0f, 2.5f, 2.5f}, {4.5f, 3.5f, 3.5f}});
    fromC.TraverseWorld();
    EXPECT_TRUE(Visited(r.m_pA, r.m_pC));
}

// The start room is where the point is, whatever the hint says.
TEST_F(CollisionIteratorTest, AWrongHintIsIgnored)
{
    eDynamicModel* pA = Ball({5, 5, 5});
    eDynamicModel* pB = Ball({15, 5, 5});
    ThreeRoomWorld& r = m_scene.m_rooms;
    for (eRoom const* pHint : {static_cast<eRoom const*>(nullptr), static_cast<eRoom const*>(r.m_pA),
                               static_cast<eRoom const*>(r.m_pB), static_cast<eRoom const*>(r.m_pC)}) {
        std::vector<eGeom const*> const found = Walk(m_scene, {6, 5, 5}, 1.5f, pHint);
        EXPECT_EQ(found, (std::vector<eGeom const*>{pA})) << "hint " << (pHint ? pHint->GetName() : "none");
    }
    (void)pB;
}

TEST_F(CollisionIteratorTest, CollisionFlagAndRoomStaticModel)
{
    eDynamicModel* pOff = Ball({5, 5, 5});
    pOff->SetGeomFlagsOnOff(0, eGeom::FLAG_COLLIDE);
    EXPECT_TRUE(Walk(m_scene, {5, 5, 5}, 2.0f).empty()) << "collision off: never visited";

    // Room B's own model, far from the volume and not collidable: visited
    // with containment 1, so its tree is walked and only the list the
    // sphere meets is reported.
    eMeshShape halves(nullptr);
    std::vector<MeshTri> tris = Floor(-5, -5, 0, 5);
    std::vector<MeshTri> const right = Floor(0, -5, 5, 5);
    tris.insert(tris.end(), right.begin(), right.end());
    BuildMesh(halves, tris, {}, 2);
    eStaticMesh* pMesh = m_scene.ReadStaticMesh(halves);
    ASSERT_NE(pMesh, nullptr);
    ASSERT_NE(pMesh->GetCollisionShape(), nullptr);
    eStaticModel* pRoomModel = m_scene.AddStaticModel({15, 5, 0}, pMesh, 1.0f, nullptr, false);
    ASSERT_EQ(pRoomModel->GetMesh(), pMesh);
    m_scene.m_rooms.m_pB->m_pStaticModel = pRoomModel;

    ProbeKind probe(&m_scene.World(), nullptr, 0, mSphere({17, 5, 1}, 1.5f));
    probe.TraverseWorld();
    ASSERT_EQ(probe.m_found.size(), 1u);
    EXPECT_EQ(probe.m_found[0].pGeom, pRoomModel);
    EXPECT_EQ(probe.m_found[0].nElement, 1) << "the list on +x";
    EXPECT_GT(probe.m_nLocalBoxTests, 0);

    ProbeKind skip(&m_scene.World(), nullptr, ProbeKind::FLAG_SKIP_STATIC, mSphere({17, 5, 1}, 1.5f));
    skip.TraverseWorld();
    EXPECT_TRUE(skip.m_found.empty()) << "skip-static holds for the room's model";
    m_scene.m_rooms.m_pB->m_pStaticModel = nullptr;
}

// A hit in the start room ends the walk: the rest of the room, its own
// model and the world's ring are not visited; the portal loop still runs
// its first recursion, which stops after one more geometry.
TEST_F(CollisionIteratorTest, StopAtFirstHitEndsTheWalkWhereTested)
{
    eDynamicModel* pA1 = Ball({5, 5, 5});
    eDynamicModel* pA2 = Ball({6, 5, 5});
    eDynamicModel* pB1 = Ball({15, 5, 5});
    eDynamicModel* pB2 = Ball({16, 5, 5});
    eDynamicModel* pWorld = Ball({40, 5, 5});
    ASSERT_EQ(pWorld->m_pRoom, nullptr);

    std::vector<eGeom const*> const all = Walk(m_scene, {9, 5, 5}, 40.0f);
    EXPECT_EQ(all.size(), 5u) << "without the flag everything is visited";

    ProbeKind stop(&m_scene.World(), nullptr, ProbeKind::FLAG_STOP_AT_FIRST_HIT, mSphere({9, 5, 5}, 40.0f));
    stop.TraverseWorld();
    EXPECT_EQ(stop.Geoms(), (std::vector<eGeom const*>{pA1, pB1}));
    EXPECT_TRUE(stop.IsLOSHit());
    ExpectWalkCleared();

    // A hit only in the world's ring is still found: the flag stops, it
    // does not skip.
    ProbeKind late(&m_scene.World(), nullptr, ProbeKind::FLAG_STOP_AT_FIRST_HIT, mSphere({9, 5, 5}, 40.0f));
    late.m_pHitGeom = pWorld;
    late.TraverseWorld();
    EXPECT_EQ(late.Geoms().size(), 5u);
    (void)pA2;
    (void)pB2;
}

// The geometry visits: what each source hands over, and in which bin.
TEST_F(CollisionIteratorTest, EachSourceYieldsItsCandidatesInItsBin)
{
    eStaticModel* pStatic = m_scene.AddStaticModel({5, 5, 1}, Floor(-1, -1, 1, 1), 2.0f);
    eSphereShape* pBall = m_scene.NewSphere(0.3f, 2);
    eMeshShape* pShell = m_scene.NewMeshShape(Floor(-1, -1, 1, 1));
    eDynamicModel* pModel = m_scene.AddDynamicModel({6, 5, 3}, {pBall, pShell}, 2.0f);
    eHeightmap* pTerrain = m_scene.AddHeightmap({5, 6, 1}, 2, 0.25f, 1.5f);

    eCollisionCullBins bins;
    eSphereCullCollisionIterator cull(&m_scene.World(), nullptr, 1, 0, &bins, mSphere({5, 5, 2}, 10.0f));
    cull.TraverseWorld();

    std::vector<WalkCandidate> staticFound = StaticCandidates(bins);
    eShape const* pStaticShape = pStatic->GetMesh()->GetCollisionShape();
    eShape const* pTerrainShape = CollisionWalkScene::TemplateOf(pTerrain).GetShape();
    std::vector<WalkCandidate> const expectStatic{
        {pStatic, pStaticShape, 0, 0, 0},   {pTerrain, pTerrainShape, 0, 0, 0}, {pTerrain, pTerrainShape, 2, 0, 2},
        {pTerrain, pTerrainShape, 1, 0, 1}, {pTerrain, pTerrainShape, 3, 0, 3},
    };
    EXPECT_EQ(staticFound, expectStatic) << "tri-lists and tiles (tile order (0,0), (0,1), (1,0), (1,1))";
    EXPECT_EQ(DynamicCandidates(bins),
              (std::vector<WalkCandidate>{{pModel, pBall, 0, 0, 2}, {pModel, pShell, 0, 1, 0}}))
        << "the collider whole with its surface index, the mesh collider's list with its collider index";
}

namespace {

// A mesh tree built by hand: root (box 0, -3..3) with three leaf children
// in bits 15, 14, 13 (nodes 1 to 3), leaf i + 1 holding list i alone, list
// i (surface i) a floor square centred at x = 2 (i - 1), box 1 + i around it.
void BuildThreeLeafTree(eMeshShape& shape)
{
    std::vector<MeshTri> tris;
    for (int i = 0; i < 3; ++i) {
        float const x = 2.0f * static_cast<float>(i - 1);
        std::vector<MeshTri> const square = Floor(x - 0.5f, -0.5f, x + 0.5f, 0.5f);
        tris.insert(tris.end(), square.begin(), square.end());
    }
    BuildMesh(shape, tris, {}, 2);
    shape.m_boxes[0] = mBox{{-3, -3, -3}, {3, 3, 3}};
    for (int i = 0; i < 3; ++i)
        shape.m_triLists[i].countAndLast |= 0x80;
    shape.m_nodes.SetSize(4, eMeshShapeNode{});
    shape.m_nodes[0] = {static_cast<uint16_t>(0xE000 | 1), 0};
    for (int i = 0; i < 3; ++i)
        shape.m_nodes[1 + i] = {static_cast<uint16_t>(i), static_cast<uint16_t>(1 + i)};
}

std::vector<int> Elements(std::vector<WalkCandidate> const& found)
{
    std::vector<int> out;
    for (WalkCandidate const& c : found)
        out.push_back(c.nElement);
    return out;
}

} // namespace

TEST_F(CollisionIteratorTest, AHandBuiltMeshTreeIsWalkedInItsOrder)
{
    auto* pShape = new (&m_scene.m_pool) eMeshShape(nullptr);
    BuildThreeLeafTree(*pShape);
    m_scene.AddDynamicModel({5, 5, 5}, {pShape}, 4.0f);
    struct Case {
        char const* pName;
        mVec3 centre;
        float fRadius;
        std::vector<int> lists;
    } const cases[] = {
        // Children pushed in bit order 15, 14, 13: the last is walked first.
        {"all three leaves", {5, 5, 5.2f}, 3.0f, {2, 1, 0}},
        {"the middle leaf", {5, 5, 5.2f}, 0.6f, {1}},
        {"the right leaf", {7, 5, 5.2f}, 0.6f, {2}},
        {"between the leaves", {6, 5, 5.2f}, 0.3f, {}},
    };
    for (Case const& c : cases) {
        ProbeKind probe(&m_scene.World(), nullptr, 0, mSphere(c.centre, c.fRadius));
        probe.TraverseWorld();
        EXPECT_EQ(Elements(probe.m_found), c.lists) << c.pName;
    }
}

// A model whose bounding sphere lies wholly inside the volume hands over
// every eligible list without a box test; ineligible surfaces never go.
TEST_F(CollisionIteratorTest, AWhollyInsideMeshShapeSkipsItsTree)
{
    auto* pShape = new (&m_scene.m_pool) eMeshShape(nullptr);
    BuildThreeLeafTree(*pShape);
    // List 1's surface is of another collision mask.
    eSurfaceSet* pSurfaces = m_scene.AddSurfaceSet({m_scene.AddSurface(), m_scene.AddSurface(2), m_scene.AddSurface()});
    m_scene.AddDynamicModel({5, 5, 5}, {pShape}, 1.0f, {}, pSurfaces);

    ProbeKind inside(&m_scene.World(), nullptr, 0, mSphere({5, 5, 5}, 3.0f));
    inside.TraverseWorld();
    EXPECT_EQ(Elements(inside.m_found), (std::vector<int>{0, 2})) << "array order, list 1 not eligible";
    EXPECT_EQ(inside.m_nLocalBoxTests, 0);

    // Met only in part: the tree is walked and list 1, though its box is
    // inside the volume, is still not reported, nor its box tested.
    ProbeKind part(&m_scene.World(), nullptr, 0, mSphere({5, 5, 5.2f}, 0.9f));
    part.TraverseWorld();
    EXPECT_TRUE(part.m_found.empty());
    EXPECT_EQ(part.m_nLocalBoxTests, 4) << "the root and three leaves, no list box";
}

TEST_F(CollisionIteratorTest, HeightmapTilesTheirIndexHeightAndSurface)
{
    // 4 x 4 tiles of 1 unit (spacing 0.25) centred at (5, 5, 1): tile (x, y)
    // spans x 3 + x .. 4 + x locally -2 + x .. -1 + x.
    eHeightmap* pTerrain = m_scene.AddHeightmap({5, 5, 1}, 4, 0.25f, 3.0f, 0.0f, 2.0f);
    eHeightmapTemplate& t = CollisionWalkScene::TemplateOf(pTerrain);
    // Tile (2, 1) is low; the volume lies above it, within the column.
    t.m_tiles[t.GetTileIndex(2, 1)].m_fMaxHeight = 0.2f;
    auto tilesAt = [&](mVec3 const& centre, float fRadius, uint32_t nFlags) {
        ProbeKind probe(&m_scene.World(), nullptr, nFlags, mSphere(centre, fRadius));
        probe.TraverseWorld();
        std::vector<int> tiles = Elements(probe.m_found);
        std::sort(tiles.begin(), tiles.end());
        for (WalkCandidate const& c : probe.m_found)
            EXPECT_EQ(c.nSurface, c.nElement);
        return tiles;
    };
    EXPECT_EQ(tilesAt({3.5f, 4.5f, 1.5f}, 0.3f, 0), (std::vector<int>{0 + 1 * 4})) << "tile (0, 1) at x + y n";
    EXPECT_EQ(tilesAt({5.5f, 4.5f, 1.8f}, 0.3f, 0), (std::vector<int>{})) << "above tile (2, 1)";

    // A marked surface goes only without the skip flag.
    auto* pMarked = static_cast<WalkSurface*>(t.m_tiles[5].m_surface.Get());
    pMarked->m_nFlags = 0x01;
    EXPECT_EQ(tilesAt({4.5f, 4.5f, 1.5f}, 0.3f, 0), (std::vector<int>{5}));
    EXPECT_EQ(tilesAt({4.5f, 4.5f, 1.5f}, 0.3f, ProbeKind::FLAG_SKIP_MARKED_SURFACES), (std::vector<int>{}));
}

// Every tile of an n x n grid is reached, with the right box, whether or
// not n is a power of two.
TEST_F(CollisionIteratorTest, EveryTileIsReachedForAnyTileCount)
{
    for (int n : {1, 2, 3, 4, 5, 6, 7, 9}) {
        SCOPED_TRACE(n);
        CollisionWalkScene scene;
        float const s = 0.125f;
        float const w = 4.0f * s;
        eHeightmap* pTerrain = scene.AddHeightmap({5, 5, 1}, n, s, w * n + 1.0f);
        ProbeKind all(&scene.World(), nullptr, 0, mSphere({5, 5, 1}, 2.0f * w * n + 1.0f));
        all.TraverseWorld();
        std::vector<int> tiles = Elements(all.m_found);
        std::sort(tiles.begin(), tiles.end());
        std::vector<int> expected(static_cast<size_t>(n * n));
        for (int i = 0; i < n * n; ++i)
            expected[static_cast<size_t>(i)] = i;
        EXPECT_EQ(tiles, expected);

        // A small sphere at each tile's centre meets that tile alone.
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                mVec3 const centre(5.0f + w * (static_cast<float>(x - n / 2) + 0.5f),
                                   5.0f + w * (static_cast<float>(y - n / 2) + 0.5f), 1.5f);
                ProbeKind one(&scene.World(), nullptr, 0, mSphere(centre, 0.2f * w));
                one.TraverseWorld();
                EXPECT_EQ(Elements(one.m_found), (std::vector<int>{x + y * n})) << x << ", " << y;
            }
        }
        (void)pTerrain;
    }
}

TEST_F(CollisionIteratorTest, IgnoredModelsThroughTheirParentAndByShape)
{
    eSphereShape* pFirst = m_scene.NewSphere(0.2f);
    eSphereShape* pSecond = m_scene.NewSphere(0.2f);
    eDynamicModel* pChild = m_scene.AddDynamicModel({5, 5, 5}, {pFirst, pSecond}, 1.0f, {{0, 0, 0}, {0.5f, 0, 0}});
    eDynamicModel* pParent = m_scene.AddDynamicModel({6, 5, 5}, {m_scene.NewSphere(0.2f)}, 0.5f);
    // Attached where the parent is.
    pChild->m_localFrame = mOCS::Identity();
    pParent->AddChild(pChild, -1);

    auto shapesFound = [&](auto&& fill) {
        ProbeKind probe(&m_scene.World(), nullptr, 0, mSphere({5, 5, 5}, 3.0f));
        fill(probe.m_ignore);
        probe.TraverseWorld();
        std::vector<eShape const*> shapes;
        for (WalkCandidate const& c : probe.m_found)
            if (c.pGeom == pChild)
                shapes.push_back(c.pShape);
        return shapes;
    };
    EXPECT_EQ(shapesFound([](eCollisionIgnore&) {}), (std::vector<eShape const*>{pFirst, pSecond}));
    EXPECT_TRUE(shapesFound([&](eCollisionIgnore& i) { i.Add(pParent); }).empty()) << "through the parent";
    EXPECT_EQ(shapesFound([&](eCollisionIgnore& i) { i.Add(pParent, -1, false); }),
              (std::vector<eShape const*>{pFirst, pSecond}))
        << "without include-attached, only the parent itself";
    EXPECT_EQ(shapesFound([&](eCollisionIgnore& i) { i.Add(pChild, 1); }), (std::vector<eShape const*>{pFirst}))
        << "one collider by its index";
}

// A mesh loaded since the model's reset lists more shapes than the model
// has colliders: only colliders that exist are visited.
TEST_F(CollisionIteratorTest, ShapesBeyondTheModelsCollidersAreNotVisited)
{
    eSphereShape* pKept = m_scene.NewSphere(0.3f);
    eDynamicModel* pModel = m_scene.AddDynamicModel({5, 5, 5}, {pKept}, 1.0f);
    ASSERT_EQ(pModel->m_colliders.GetSize(), 1);
    pModel->GetMesh()->m_shapes.Add(m_scene.NewSphere(0.3f));
    pModel->GetMesh()->m_shapes.Add(m_scene.NewMeshShape(Floor(-1, -1, 1, 1)));

    ProbeKind probe(&m_scene.World(), nullptr, 0, mSphere({5, 5, 5}, 3.0f));
    probe.TraverseWorld();
    ASSERT_EQ(probe.m_found.size(), 1u);
    EXPECT_EQ(probe.m_found[0].pShape, pKept);
}

// Trees from files: a mesh tree whose node points past the node array is
// refused by the shape's reader, so its model offers nothing and the walk
// reads nothing outside; a room tree whose child lies past its nodes is
// refused and its set walks no room; a heightmap whose file holds fewer
// tiles than n x n is not walked.
TEST_F(CollisionIteratorTest, DamagedTreesFromFilesAreNotWalked)
{
    eMeshShape shape(nullptr);
    BuildThreeLeafTree(shape);
    shape.m_nodes[0].code = static_cast<uint16_t>(0xE000 | 2); // children 2, 3, 4 of 4 nodes
    EXPECT_EQ(m_scene.ReadStaticMesh(shape), nullptr);
    eStaticModel* pModel = m_scene.AddStaticModel({5, 5, 5}, static_cast<eStaticMesh*>(nullptr), 3.0f);
    EXPECT_TRUE(Walk(m_scene, {5, 5, 5}, 3.0f).empty());
    (void)pModel;

    eRoomSet* pSet = m_scene.m_rooms.m_pRoomSet;
    eRoomTreeNode nodes[2];
    nodes[0].m_nCountOrChild = eRoomTreeNode::s_nInnerBit | 1; // children 1 and 2 of 2
    nodes[0].m_box = RoomBox(0, 0, 0, 20, 10, 10);
    cHandleT<eRoom> const rooms[1] = {cHandleT<eRoom>(m_scene.m_rooms.m_pA)};
    EXPECT_FALSE(pSet->m_roomTree.Set(2, nodes, 1, rooms));
    EXPECT_TRUE(Walk(m_scene, {5, 5, -2}, 3.0f).empty()) << "no room found from outside";

    // The heightmap template through its own writer and reader.
    HeightmapTerrain terrain(&m_scene.m_pool, 3, 0.25f);
    terrain.Template().m_tiles.SetSize(4, eHeightmapTile());
    {
        cFile out;
        ASSERT_TRUE(out.Create("short.hgt"));
        terrain.Template().Write(out);
        out.Close(true);
    }
    auto* pRead = new (&m_scene.m_pool) eHeightmapTemplate(nullptr);
    std::unique_ptr<eHeightmapTemplate> owned(pRead);
    cFile in;
    ASSERT_TRUE(in.Open("short.hgt"));
    ASSERT_TRUE(pRead->Read(in, &m_scene.m_pool));
    in.Close(false);
    ASSERT_EQ(pRead->m_nTilesPerSide, 3);
    ASSERT_EQ(pRead->m_tiles.GetSize(), 4);
    eHeightmap* pTerrain = m_scene.AddHeightmap({15, 5, 1}, 1, 1.0f, 2.0f);
    pTerrain->m_pTemplate = pRead;
    EXPECT_TRUE(Walk(m_scene, {15, 5, 1}, 3.0f).empty());
    pTerrain->m_pTemplate = nullptr;
}
