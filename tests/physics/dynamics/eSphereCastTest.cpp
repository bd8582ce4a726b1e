#include "physics/dynamics/eSphereCast.h"

#include "physics/collision/eContactCollector.h"
#include "physics/dynamics/eSphereCollisionIterator.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

eStaticModel* Static(CollisionGeomBuilder& b, mVec3 const& p, std::vector<MeshTri> const& tris, float fRadius)
{
    eMeshShape shape(nullptr);
    BuildMesh(shape, Around(tris, p));
    return b.AddStaticModel(p, b.ReadStaticMesh(shape), fRadius);
}

eSphereCast Sphere(mVec3 const& start, mVec3 const& end, float fRadius, int nSlides = 0)
{
    eSphereCast cast;
    cast.m_nCollisionMask = 1;
    cast.m_nSlides = nSlides;
    cast.m_fRadius = fRadius;
    cast.m_sweepStart = start;
    cast.m_sweepEnd = end;
    cast.m_sweepDir.Sub(end, start);
    cast.m_fSweepLength = cast.m_sweepDir.Normalize();
    return cast;
}

bool IsFresh(eRayHit const& hit)
{
    return hit.m_fDistance == mFLOAT_MAX && hit.m_point.x == 0 && hit.m_point.y == 0 && hit.m_point.z == 0 &&
        hit.m_normal.z == 1 && hit.m_nElement == -1 && hit.m_nSubObject == -1 && !hit.m_pGeom && !hit.m_surface.Get();
}

} // namespace

// A radius or sweep length of exactly 0 is false, in either mode, even
// across a wall, and leaves the record as it was.
TEST(SphereCastTest, ZeroRadiusOrLengthIsFalse)
{
    CollisionWalkScene scene;
    Static(scene, {5, 5, 4}, Floor(2, 2, 8, 8, 4), 5.0f);
    for (int nSlides : {0, 1}) {
        eSphereCast flat = Sphere({5, 5, 8}, {5, 5, 0}, 0.0f, nSlides);
        EXPECT_FALSE(flat.Intersect(&scene.World(), nullptr));
        EXPECT_TRUE(IsFresh(flat.m_hit));
        eSphereCast still = Sphere({5, 5, 8}, {5, 5, 8}, 0.5f, nSlides);
        EXPECT_FALSE(still.Intersect(&scene.World(), nullptr));
        EXPECT_TRUE(IsFresh(still.m_hit));
    }
}

// A plain cast reports where the sphere first touches: the nearer of two
// floors whichever is visited first (it never stops at the first hit).
TEST(SphereCastTest, ThePlainCastKeepsTheNearestTouch)
{
    for (bool bUpperFirst : {true, false}) {
        CollisionWalkScene scene;
        eStaticModel* pUpper = nullptr;
        for (int i = 0; i < 2; ++i) {
            if ((i == 0) == bUpperFirst)
                pUpper = Static(scene, {5, 5, 4}, Floor(2, 2, 8, 8, 4), 5.0f);
            else
                Static(scene, {5, 5, 2}, Floor(2, 2, 8, 8, 2), 5.0f);
        }
        eSphereCast cast = Sphere({5, 5, 8}, {5, 5, 0}, 0.5f);
        ASSERT_TRUE(cast.Intersect(&scene.World(), nullptr));
        EXPECT_EQ(cast.m_hit.m_pGeom, pUpper);
        EXPECT_NEAR(cast.m_hit.m_fDistance, 3.5f, 1e-4f);
        EXPECT_NEAR(cast.m_hit.m_normal.z, 1.0f, 1e-4f);
        EXPECT_EQ(cast.m_hit.m_nElement, 0);
        EXPECT_NE(cast.m_hit.m_surface.Get(), nullptr);
    }
}

// The swept sphere reaches through a portal the path passes only with its
// radius, and the room behind it.
TEST(SphereCastTest, ThePathGrownByTheRadiusPassesPortals)
{
    CollisionWalkScene scene;
    // In B only (clear of the portal by more than the world's placing
    // margin), facing A.
    eStaticModel* pWall = Static(scene, {14, 7, 3}, WallX(14, 6, 8, 2, 4, false), 1.5f);
    ASSERT_EQ(pWall->m_pRoomLinks, pWall->m_pRoomLinks->m_pObjectNext);
    // The centre passes 0.3 beside the portal's edge at y = 7 and meets the
    // wall behind it with either radius.
    for (float fRadius : {0.2f, 0.5f}) {
        eSphereCast cast = Sphere({5, 7.3f, 3}, {16, 7.3f, 3}, fRadius);
        bool const bHit = cast.Intersect(&scene.World(), nullptr);
        EXPECT_EQ(bHit, fRadius > 0.3f) << fRadius;
        if (bHit) {
            EXPECT_EQ(cast.m_hit.m_pGeom, pWall);
        }
    }
}

// Slide mode: the sphere moves along the sweep and slides along what it
// meets; the point is where its centre ended, the rest of the record from
// the contact.
TEST(SphereCastTest, ASlidingCastReportsWhereTheSlideEnded)
{
    CollisionWalkScene scene;
    eStaticModel* pWall = Static(scene, {2, 5, 5}, WallX(2, 0, 10, 0, 10), 6.0f);
    // Shallow: 1 across for 4 along the wall.
    eSphereCast cast = Sphere({3, 4, 5}, {2, 8, 5}, 0.5f, 1);
    ASSERT_TRUE(cast.Intersect(&scene.World(), nullptr));
    eRayHit const& hit = cast.m_hit;
    EXPECT_NEAR(hit.m_point.x, 2.5f, 1e-3f) << "against the wall";
    // The first contact was at y = 6; the slide carried the centre on by
    // the sweep's rest along the wall.
    EXPECT_NEAR(hit.m_point.y, 8.0f, 1e-2f);
    EXPECT_NEAR(hit.m_point.z, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.m_normal.x, 1.0f, 1e-3f);
    EXPECT_EQ(hit.m_nElement, 0);
    EXPECT_EQ(hit.m_nSubObject, 0);
    EXPECT_EQ(hit.m_pGeom, pWall) << "the geometry touched";
    EXPECT_NE(hit.m_surface.Get(), nullptr);

    // Nothing in the way: false, the point is the sweep's end.
    eSphereCast free = Sphere({5, 2, 5}, {7, 6, 6}, 0.5f, 1);
    EXPECT_FALSE(free.Intersect(&scene.World(), nullptr));
    EXPECT_NEAR(free.m_hit.m_point.x, 7.0f, 1e-4f);
    EXPECT_NEAR(free.m_hit.m_point.y, 6.0f, 1e-4f);
    EXPECT_NEAR(free.m_hit.m_point.z, 6.0f, 1e-4f);
    EXPECT_EQ(free.m_hit.m_pGeom, nullptr);
    EXPECT_EQ(scene.World().GetLockCount(), 0);
}

// An ignored model is left out of the slide's candidates too.
TEST(SphereCastTest, IgnoredModelsAreNotSlidAgainst)
{
    CollisionWalkScene scene;
    eDynamicModel* pBall = scene.AddDynamicModel({5, 7, 5}, {scene.NewSphere(1.0f)}, 1.0f);
    for (bool bIgnore : {false, true}) {
        for (int nSlides : {0, 1}) {
            eSphereCast cast = Sphere({5, 2, 5}, {5, 9, 5}, 0.5f, nSlides);
            if (bIgnore)
                cast.AddIgnoreGeom(pBall);
            EXPECT_EQ(cast.Intersect(&scene.World(), nullptr), !bIgnore) << nSlides;
            if (!bIgnore) {
                EXPECT_EQ(cast.m_hit.m_pGeom, pBall);
            }
        }
    }
}

// The callback copies the first contact only, keeping the surface when the
// contact has none.
TEST(SphereCastTest, TheContactCallbackTakesTheFirstContact)
{
    CollisionWalkScene scene;
    WalkSurface& surface = *scene.AddSurface();
    eContact contacts[2] = {};
    contacts[0].position = {1, 2, 3};
    contacts[0].normal = {0, 1, 0};
    contacts[0].distance = 0.25f;
    contacts[0].subIndex = 4;
    contacts[1].position = {9, 9, 9};
    eRayHit hit;
    hit.m_surface = cHandleT<eSurface>(&surface);
    eSphereCastContactCallback(nullptr, &hit, contacts, 0);
    EXPECT_EQ(hit.m_fDistance, mFLOAT_MAX) << "no contacts, nothing written";
    eSphereCastContactCallback(nullptr, &hit, contacts, 2);
    EXPECT_EQ(hit.m_point.y, 2.0f);
    EXPECT_EQ(hit.m_normal.y, 1.0f);
    EXPECT_EQ(hit.m_fDistance, 0.25f);
    EXPECT_EQ(hit.m_nElement, 0);
    EXPECT_EQ(hit.m_nSubObject, 4);
    EXPECT_EQ(hit.m_surface.Get(), &surface);
}

// The sphere kind's tests grow boxes and spheres by its radius.
TEST(SphereCastTest, TheSphereKindGrowsWhatItTests)
{
    eRayHit hit;
    eSphereCollisionIterator sphere(nullptr, nullptr, 1, 0, {{0, 0, 0}, {1, 0, 0}, 5.0f}, 0.5f, &hit);
    EXPECT_EQ(sphere.ContainsWorldBox({{1, 0.4f, -1}, {2, 1, 1}}), mVolume::kOverlapping);
    EXPECT_EQ(sphere.ContainsWorldBox({{1, 0.6f, -1}, {2, 1, 1}}), mVolume::kOutside);
    EXPECT_EQ(sphere.ContainsWorldSphere(mSphere({3, 1.4f, 0}, 1.0f)), mVolume::kOverlapping);
    EXPECT_EQ(sphere.ContainsWorldSphere(mSphere({3, 1.6f, 0}, 1.0f)), mVolume::kOutside);
    sphere.SetLocalToWorld(mOCS::Identity());
    EXPECT_EQ(sphere.ContainsLocalBox({{5.4f, -1, -1}, {6, 1, 1}}), mVolume::kOverlapping);
}
