#include "physics/dynamics/eRayCast.h"

#include "physics/dynamics/eRayCollisionIterator.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// The record's fields as a fresh record holds them.
void ExpectUntouched(eRayHit const& hit, char const* pWhat)
{
    EXPECT_EQ(hit.m_fDistance, mFLOAT_MAX) << pWhat;
    EXPECT_EQ(hit.m_point.x, 0.0f) << pWhat;
    EXPECT_EQ(hit.m_point.y, 0.0f) << pWhat;
    EXPECT_EQ(hit.m_point.z, 0.0f) << pWhat;
    EXPECT_EQ(hit.m_normal.z, 1.0f) << pWhat;
    EXPECT_EQ(hit.m_nElement, -1) << pWhat;
    EXPECT_EQ(hit.m_nSubObject, -1) << pWhat;
    EXPECT_EQ(hit.m_pGeom, nullptr) << pWhat;
    EXPECT_EQ(hit.m_surface.Get(), nullptr) << pWhat;
}

// A static model at p whose mesh is the triangles (world coordinates),
// every tri-list on the surface.
eStaticModel* Static(CollisionGeomBuilder& b, mVec3 const& p, std::vector<MeshTri> const& tris, float fRadius,
                     eSurface* pSurface = nullptr)
{
    eMeshShape shape(nullptr);
    BuildMesh(shape, Around(tris, p));
    return b.AddStaticModel(p, b.ReadStaticMesh(shape), fRadius, pSurface ? b.AddSurfaceSet({pSurface}) : nullptr);
}

eRayCast Ray(mVec3 const& origin, mVec3 const& dir, float fLength, uint32_t nMask = 1)
{
    eRayCast cast;
    cast.m_nCollisionMask = nMask;
    cast.m_ray = {origin, dir, fLength};
    return cast;
}

void ExpectNear(mVec3 const& a, mVec3 const& b, char const* pWhat)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << pWhat;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << pWhat;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << pWhat;
}

} // namespace

TEST(RayCastTest, ARayOfLengthZeroIsFalseAndTouchesNothing)
{
    CollisionWalkScene scene;
    Static(scene, {5, 5, 4}, Floor(2, 2, 8, 8, 4), 5.0f);
    eRayCast cast = Ray({5, 5, 4}, {0, 0, -1}, 0.0f);
    EXPECT_FALSE(cast.Intersect(&scene.World(), nullptr));
    ExpectUntouched(cast.m_hit, "length 0");
    EXPECT_EQ(scene.World().GetLockCount(), 0);
}

// Two floors under the ray: the nearer eligible one is reported whichever
// is visited first; a surface outside the mask, or marked while marked
// surfaces are skipped, is passed through; a hit at distance 0 stays.
TEST(RayCastTest, TheNearestEligibleSurfaceWhateverTheOrder)
{
    struct Case {
        char const* pName;
        float fStartZ;
        uint32_t nUpperMask;
        uint32_t nUpperFlags;
        bool bSkipMarked;
        bool bUpperHit;
    } const cases[] = {
        {"both eligible", 8, 1, 0, false, true},
        {"upper outside the mask", 8, 2, 0, false, false},
        {"upper marked, marked skipped", 8, 1, 1, true, false},
        {"upper marked, marked allowed", 8, 1, 1, false, true},
        {"starting on the upper floor", 4, 1, 0, false, true},
    };
    for (Case const& c : cases) {
        for (bool bUpperFirst : {true, false}) {
            CollisionWalkScene scene;
            WalkSurface* pUpperSurface = scene.AddSurface(c.nUpperMask, c.nUpperFlags);
            eStaticModel* pUpper = nullptr;
            eStaticModel* pLower = nullptr;
            for (int i = 0; i < 2; ++i) {
                if ((i == 0) == bUpperFirst)
                    pUpper = Static(scene, {5, 5, 4}, Floor(2, 2, 8, 8, 4), 5.0f, pUpperSurface);
                else
                    pLower = Static(scene, {5, 5, 2}, Floor(2, 2, 8, 8, 2), 5.0f);
            }
            eRayCast cast = Ray({5, 5, c.fStartZ}, {0, 0, -1}, 10.0f);
            cast.m_bSkipMarkedSurfaces = c.bSkipMarked;
            std::string const what = std::string(c.pName) + (bUpperFirst ? ", upper first" : ", lower first");
            ASSERT_TRUE(cast.Intersect(&scene.World(), nullptr)) << what;
            eRayHit const& hit = cast.m_hit;
            float const fZ = c.bUpperHit ? 4.0f : 2.0f;
            EXPECT_EQ(hit.m_pGeom, c.bUpperHit ? pUpper : pLower) << what;
            EXPECT_NEAR(hit.m_fDistance, c.fStartZ - fZ, 1e-4f) << what;
            ExpectNear(hit.m_point, {5, 5, fZ}, what.c_str());
            ExpectNear(hit.m_normal, {0, 0, 1}, what.c_str());
            EXPECT_EQ(hit.m_nElement, 0) << what;
            EXPECT_EQ(hit.m_nSubObject, 0) << what;
            EXPECT_EQ(hit.m_surface.Get() == pUpperSurface, c.bUpperHit) << what;
        }
    }
}

// Stop-at-first-hit with a hit in the start room ends the walk before the
// world's own geometry ring; without it the ring is still visited.
TEST(RayCastTest, StopAtFirstHitInTheStartRoomSkipsTheWorldRing)
{
    for (bool bStop : {false, true}) {
        CollisionWalkScene scene;
        eStaticModel* pFloor = Static(scene, {5, 5, 2}, Floor(2, 2, 8, 8, 2), 5.0f);
        // Below every room; its bounding sphere reaches up to the floor.
        eDynamicModel* pRing = scene.AddDynamicModel({5, 5, -15}, {scene.NewSphere(0.5f)}, 20.0f);
        ASSERT_EQ(pRing->m_pRoom, nullptr);
        pRing->m_nCullMark = 0;
        eRayCast cast = Ray({5, 5, 5}, {0, 0, -1}, 30.0f);
        cast.m_bStopAtFirstHit = bStop;
        ASSERT_TRUE(cast.Intersect(&scene.World(), nullptr));
        EXPECT_EQ(cast.m_hit.m_pGeom, pFloor);
        EXPECT_NEAR(cast.m_hit.m_fDistance, 3.0f, 1e-4f);
        EXPECT_EQ(pRing->m_nCullMark != 0, !bStop) << (bStop ? "stopped" : "not stopped");
        EXPECT_EQ(scene.World().GetLockCount(), 0);
    }
}

// Portals are entered only from the side the room uses them from, with the
// corner order of that side, and only within the ray's length. A room the
// walk entered carries the walk's id, as its start room does.
TEST(RayCastTest, PortalsAreCrossedOnlyFromTheirFacingSide)
{
    CollisionWalkScene scene;
    ThreeRoomWorld const& r = scene.m_rooms;
    struct Case {
        char const* pName;
        mVec3 origin;
        mVec3 dir;
        float fLength;
        eRoom const* pStart;
        eRoom const* pBehind;
        bool bEntered;
    } const cases[] = {
        {"A into C, A using it reversed", {6, 3, 3}, {-1, 0, 0}, 9, r.m_pA, r.m_pC, true},
        {"A toward C from the portal's back", {1, 3, 3}, {1, 0, 0}, 9, r.m_pA, r.m_pC, false},
        {"A into B", {5, 5, 3}, {1, 0, 0}, 9, r.m_pA, r.m_pB, true},
        {"A, short of B's portal", {5, 5, 3}, {1, 0, 0}, 4, r.m_pA, r.m_pB, false},
        {"A, away from B", {5, 5, 3}, {-1, 0, 0}, 9, r.m_pA, r.m_pB, false},
        {"B into A, B using it reversed", {15, 5, 3}, {-1, 0, 0}, 9, r.m_pB, r.m_pA, true},
    };
    for (Case const& c : cases) {
        eRayCast cast = Ray(c.origin, c.dir, c.fLength);
        EXPECT_FALSE(cast.Intersect(&scene.World(), nullptr)) << c.pName;
        EXPECT_EQ(c.pBehind->m_nVisitId == c.pStart->m_nVisitId, c.bEntered) << c.pName;
        EXPECT_FALSE(c.pStart->IsTraversing()) << c.pName;
    }
}

// A collider of an animated model: its index, element 0, the model's
// surface for the collider's surface index. Ignoring the model's parent
// passes through it and everything attached.
TEST(RayCastTest, CollidersAndIgnoredModels)
{
    CollisionWalkScene scene;
    eStaticModel* pFloor = Static(scene, {5, 5, 1}, Floor(2, 2, 8, 8, 1), 5.0f);
    eDynamicModel* pModel = scene.AddDynamicModel({5, 5, 5}, {scene.NewSphere(0.5f, 2), scene.NewSphere(0.5f, 3)}, 2.5f,
                                                  {{0, 0, 0}, {0, 0, 2}});
    // Its parent stands where it does, with its collider aside.
    eDynamicModel* pParent = scene.AddDynamicModel({5, 5, 5}, {scene.NewSphere(0.2f)}, 0.5f, {{2, 2, 0}});
    pModel->m_localFrame = mOCS::Identity();
    pParent->AddChild(pModel, -1);

    eRayCast cast = Ray({5, 5, 9}, {0, 0, -1}, 10.0f);
    ASSERT_TRUE(cast.Intersect(&scene.World(), nullptr));
    EXPECT_EQ(cast.m_hit.m_pGeom, pModel);
    EXPECT_EQ(cast.m_hit.m_nSubObject, 1);
    EXPECT_EQ(cast.m_hit.m_nElement, 0);
    EXPECT_NEAR(cast.m_hit.m_fDistance, 1.5f, 1e-4f);
    EXPECT_EQ(cast.m_hit.m_surface.Get(), pModel->GetSurface(3));

    eRayCast past = Ray({5, 5, 9}, {0, 0, -1}, 10.0f);
    past.AddIgnoreGeom(pParent);
    ASSERT_TRUE(past.Intersect(&scene.World(), nullptr));
    EXPECT_EQ(past.m_hit.m_pGeom, pFloor) << "through the ignored model";
}

// The cast kind's own tests: boxes and spheres are reached along the ray
// only, in the visited frame with a renormalised direction.
TEST(RayCastTest, TheRayKindsTests)
{
    eRayHit hit;
    eRayCollisionIterator ray(nullptr, nullptr, 1, 0, {{0, 0, 0}, {1, 0, 0}, 5.0f}, &hit);
    mBox const ahead{{3, -1, -1}, {4, 1, 1}};
    mBox const beyond{{6, -1, -1}, {7, 1, 1}};
    EXPECT_EQ(ray.ContainsWorldBox(ahead), mVolume::kOverlapping);
    EXPECT_EQ(ray.ContainsWorldBox(beyond), mVolume::kOutside);
    EXPECT_EQ(ray.ContainsWorldSphere(mSphere({5.5f, 0, 0}, 1.0f)), mVolume::kOverlapping);
    EXPECT_EQ(ray.ContainsWorldSphere(mSphere({5, 3, 0}, 1.0f)), mVolume::kOutside);

    // A frame turned a quarter about z and scaled by 2.
    mOCS frame = mOCS::Identity();
    frame.right.Set(0, 2, 0);
    frame.forward.Set(-2, 0, 0);
    frame.position.Set(1, 0, 0);
    ray.SetLocalToWorld(frame);
    EXPECT_NEAR(ray.m_localRay.dir.Dot(ray.m_localRay.dir), 1.0f, 1e-6f);
    EXPECT_NEAR(ray.m_localRay.dir.y, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ray.m_localRay.length, 5.0f);
    EXPECT_FALSE(ray.IsLOSHit());
}
