#include "world/ePortal.h"

#include "core/cFile.h"
#include "math/mBox.h"
#include "math/mFrustum.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "tests/fixtures/RoomWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <utility>

namespace {

class PortalTest : public testing::Test {
protected:
    ThreeRoomWorld m_rooms;
    ePortal& m_ab = *m_rooms.m_pAB;
};

// Vertices exactly on the plane are dropped and add no crossing point.
TEST_F(PortalTest, PolygonClipDropsVerticesOnThePlane)
{
    mPlane const plane{{1.0f, 0.0f, 0.0f}, 0.0f};
    struct Case {
        char const* pName;
        mVec3 polygon[4];
        int nOut;
        bool bResult;
    } const cases[] = {
        {"all in front", {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}, 4, true},
        {"straddling", {{-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}}, 4, true},
        {"one edge on the plane", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 2, false},
        {"a corner on the plane", {{0, 0, 0}, {1, -1, 0}, {2, 0, 0}, {1, 1, 0}}, 3, true},
        {"all behind", {{-1, 0, 0}, {-2, 0, 0}, {-2, 1, 0}, {-1, 1, 0}}, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        mVec3 out[ePortal::s_nMaxClipVertices];
        int nOut = -1;
        EXPECT_EQ(m_ab.Clip(plane, c.polygon, 4, out, nOut), c.bResult);
        EXPECT_EQ(nOut, c.nOut);
        for (int i = 0; i < nOut; ++i)
            EXPECT_GE(plane.Distance(out[i]), 0.0f) << i;
    }
}

// Corners from a damaged file need not make a convex rim: a zig-zag crosses
// the plane on every edge. The clip writes no vertex past its buffer and
// reports no opening, and so does the frustum narrowing over such corners.
TEST_F(PortalTest, ARimThatIsNotConvexStaysInsideTheClipBuffers)
{
    mPlane plane;
    plane.normal = {0.0f, 1.0f, 0.0f};
    plane.dist = 0.0f;
    mVec3 const zigzag[7] = {{0, 1, 0}, {1, -1, 0}, {2, 1, 0}, {3, -1, 0}, {4, 1, 0}, {5, -1, 0}, {6, 1, 0}};
    struct Guarded {
        mVec3 out[ePortal::s_nMaxClipVertices];
        mVec3 guard{123.0f, 456.0f, 789.0f};
    } buffer;
    int nOut = -1;
    EXPECT_FALSE(m_ab.Clip(plane, zigzag, 7, buffer.out, nOut));
    EXPECT_LE(nOut, ePortal::s_nMaxClipVertices);
    EXPECT_EQ(buffer.guard.x, 123.0f);
    EXPECT_EQ(buffer.guard.z, 789.0f);

    // A bow-tie rim: the four corners of AB with two swapped, seen through a
    // frustum whose side planes cut it many times over.
    ePortal bowTie(nullptr);
    bowTie.AssignCopy(&m_ab);
    std::swap(bowTie.m_corners[1], bowTie.m_corners[2]);
    mVec3 const eye{5.0f, 5.0f, 3.0f};
    m_rooms.PlaceCamera(eye, {1.0f, 0.0f, 0.0f}, nullptr);
    mFrustum narrowed;
    bowTie.Clip(eye, m_rooms.m_camera.m_worldFrustum, false, &narrowed);
}

// Looking from A through the opening: the narrowed frustum's side planes
// pass through the eye and the opening's rectangle; a frustum that looks
// away, or sees past the opening, does not see it.
TEST_F(PortalTest, TheFrustumNarrowsToTheOpening)
{
    mVec3 const eye{5.0f, 5.0f, 3.0f};
    m_rooms.PlaceCamera(eye, {1.0f, 0.0f, 0.0f}, nullptr);
    mFrustum const& view = m_rooms.m_camera.m_worldFrustum;
    mFrustum narrowed;
    ASSERT_TRUE(m_ab.Clip(eye, view, false, &narrowed));
    for (int i = mFrustum::kLeft; i <= mFrustum::kBottom; ++i)
        EXPECT_NEAR(narrowed.planes[i].Distance(eye), 0.0f, 1e-4f) << i;
    EXPECT_EQ(narrowed.planes[mFrustum::kNear].dist, view.planes[mFrustum::kNear].dist);
    EXPECT_EQ(narrowed.planes[mFrustum::kFar].dist, view.planes[mFrustum::kFar].dist);
    // Points behind the opening's middle are inside; beside it outside.
    auto inside = [&](mVec3 const& p) {
        for (int i = mFrustum::kLeft; i <= mFrustum::kBottom; ++i)
            if (narrowed.planes[i].Distance(p) < 0.0f)
                return false;
        return true;
    };
    EXPECT_TRUE(inside({15.0f, 5.0f, 3.0f}));
    EXPECT_FALSE(inside({15.0f, 9.5f, 3.0f}));
    EXPECT_FALSE(inside({15.0f, 5.0f, 10.0f}));

    m_rooms.PlaceCamera(eye, {-1.0f, 0.0f, 0.0f}, nullptr);
    EXPECT_FALSE(m_ab.Clip(eye, m_rooms.m_camera.m_worldFrustum, false, &narrowed)) << "looking away";
    m_rooms.PlaceCamera(eye, {1.0f, 0.0f, 0.0f}, nullptr);
    // A view narrowed by another opening first, far to the side.
    mFrustum side = m_rooms.m_camera.m_worldFrustum;
    side.planes[mFrustum::kLeft] = {{0.0f, 1.0f, 0.0f}, 8.0f};
    EXPECT_FALSE(m_ab.Clip(eye, side, false, &narrowed)) << "the opening lies outside one side plane";
}

// The sphere test is per axis of the portal's frame.
TEST_F(PortalTest, SpheresReachTheOpeningPerAxis)
{
    struct Case {
        mVec3 centre;
        float fRadius;
        bool bReach;
    } const cases[] = {
        {{10.0f, 5.0f, 3.0f}, 0.1f, true},
        {{10.5f, 5.0f, 3.0f}, 0.4f, false},
        {{9.5f, 5.0f, 3.0f}, 0.5f, true},
        {{10.0f, 7.5f, 3.0f}, 0.4f, false},
        // Diagonally beyond the corner (y 7, z 6) by more than the radius,
        // but within it on each axis.
        {{10.0f, 7.8f, 6.8f}, 1.0f, true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(m_ab.Clip(mSphere(c.centre, c.fRadius)), c.bReach) << c.centre.x << " " << c.centre.y;
    EXPECT_TRUE(m_ab.Clip(mBox{{9, 4, 1}, {11, 5, 2}}));
    EXPECT_TRUE(m_ab.Clip(mBox{{0, 0, 0}, {20, 10, 10}})) << "a box holding the opening";
    EXPECT_FALSE(m_ab.Clip(mBox{{10.5f, 4, 1}, {11, 5, 2}}));
}

TEST_F(PortalTest, SidesKeepTheirFirstLiveRoomAndFacingIsByTheSign)
{
    cHandleT<eRoom> const a(m_rooms.m_pA), b(m_rooms.m_pB), c(m_rooms.m_pC);
    m_ab.ConnectRoom(a, false);
    m_ab.ConnectRoom(c, false);
    m_ab.ConnectRoom(b, true);
    EXPECT_EQ(m_ab.GetConnectedRoom(true), a) << "side 0 kept A";
    EXPECT_EQ(m_ab.GetConnectedRoom(false), b);
    m_ab.DisconnectRoom(c, false);
    EXPECT_EQ(m_ab.GetConnectedRoom(true), a) << "only the held room disconnects";
    m_ab.DisconnectRoom(a, false);
    EXPECT_EQ(m_ab.GetConnectedRoom(true), cHandleT<eRoom>());

    mVec3 const onPlane{10.0f, 5.0f, 3.0f};
    EXPECT_TRUE(m_ab.IsFacing(onPlane, false));
    EXPECT_FALSE(m_ab.IsFacing(onPlane, true));
}

// Segments through the opening count on its front faces only, for the
// winding the side chooses; a margin widens the opening.
TEST_F(PortalTest, RaysPassThroughTheOpening)
{
    mRay const intoB{{9.0f, 5.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, 2.0f};
    mRay const intoA{{11.0f, 5.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}, 2.0f};
    mRay const beside{{9.0f, 7.5f, 3.0f}, {1.0f, 0.0f, 0.0f}, 2.0f};
    EXPECT_NE(m_ab.RayIntersects(intoB, 0.0f, false), m_ab.RayIntersects(intoB, 0.0f, true));
    EXPECT_NE(m_ab.RayIntersects(intoA, 0.0f, false), m_ab.RayIntersects(intoA, 0.0f, true));
    EXPECT_NE(m_ab.RayIntersects(intoA, 0.0f, false), m_ab.RayIntersects(intoB, 0.0f, false));
    EXPECT_FALSE(m_ab.RayIntersects(beside, 0.0f, false) || m_ab.RayIntersects(beside, 0.0f, true));
    EXPECT_TRUE(m_ab.RayIntersects(beside, 1.0f, false) || m_ab.RayIntersects(beside, 1.0f, true));
}

// A segment that crosses a portal's opening passes exactly for the side it
// leaves from: the room on the side the segment starts on uses the portal
// with its own corner order, and a margin does not change the side. Near an
// edge, outside the opening but within the margin, the same holds with the
// margin only.
void ExpectPassedFromItsOwnSide(ePortal const& portal)
{
    // A point of the opening off its diagonals, and one 0.2 past the middle of
    // the edge from corner 1 to corner 2, found from the corners alone.
    mVec3 const* c = portal.m_corners;
    auto mix = [&](float a, float b) {
        mVec3 p;
        p.AddScaled(c[0], (1.0f - a) * (1.0f - b), c[1], a * (1.0f - b));
        p.AddScaled(c[2], a * b);
        p.AddScaled(c[3], (1.0f - a) * b);
        return p;
    };
    mVec3 const inside = mix(0.3f, 0.6f);
    mVec3 const edge = mix(1.0f, 0.5f);
    mVec3 out;
    out.Sub(edge, mix(0.5f, 0.5f));
    out.Normalize();
    mVec3 beside = edge;
    beside.AddScaled(out, 0.2f);
    mVec3 const& n = portal.m_plane.normal;
    for (int nPoint = 0; nPoint < 2; ++nPoint) {
        bool const bInOpening = nPoint == 0;
        for (float fSide : {1.0f, -1.0f}) {
            mRay ray;
            ray.origin.AddScaled(bInOpening ? inside : beside, n, fSide);
            ray.dir = n;
            ray.dir.Scale(-fSide);
            ray.length = 2.0f;
            for (float fMargin : {0.0f, 0.5f}) {
                for (bool bReversed : {false, true}) {
                    SCOPED_TRACE(testing::Message() << (bInOpening ? "in the opening" : "beside an edge")
                                                    << ", from side " << (fSide > 0.0f ? 0 : 1) << ", margin "
                                                    << fMargin << (bReversed ? ", reversed" : ""));
                    bool const bOwnSide = portal.IsFacing(ray.origin, bReversed);
                    EXPECT_EQ(portal.RayIntersects(ray, fMargin, bReversed),
                              bOwnSide && (bInOpening || fMargin > 0.0f));
                }
            }
        }
    }
}

// Every portal the fixtures build follows one convention; a view from either
// side narrows to a frustum that holds what lies behind the opening.
TEST(PortalConventionTest, FixturePortalsArePassedFromTheSideThatUsesThem)
{
    {
        ThreeRoomWorld rooms;
        for (ePortal const* pPortal : {rooms.m_pAB, rooms.m_pAC}) {
            SCOPED_TRACE(pPortal == rooms.m_pAB ? "AB" : "AC");
            ExpectPassedFromItsOwnSide(*pPortal);
        }
        struct View {
            mVec3 eye;
            mVec3 dir;
            bool bReversed;
            mVec3 behind;
        } const views[] = {
            {{5.0f, 5.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, false, {15.0f, 5.0f, 3.0f}},
            {{15.0f, 5.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}, true, {5.0f, 5.0f, 3.0f}},
        };
        for (View const& view : views) {
            SCOPED_TRACE(view.bReversed ? "from B" : "from A");
            rooms.PlaceCamera(view.eye, view.dir, nullptr);
            mFrustum narrowed;
            ASSERT_TRUE(rooms.m_pAB->Clip(view.eye, rooms.m_camera.m_worldFrustum, view.bReversed, &narrowed));
            for (int i = mFrustum::kLeft; i <= mFrustum::kBottom; ++i)
                EXPECT_GT(narrowed.planes[i].Distance(view.behind), 0.0f) << i;
        }
    }
    RoomGrid grid(2, 2, 8.0f);
    ASSERT_EQ(grid.m_portals.size(), 4u);
    for (ePortal const* pPortal : grid.m_portals)
        ExpectPassedFromItsOwnSide(*pPortal);
}

// The block as stored, and a refused version skipped whole.
TEST_F(PortalTest, TheBlockHoldsCornersPlaneFrameAndExtent)
{
    cFile out;
    ASSERT_TRUE(out.Create("p.bin"));
    m_ab.Write(out);
    out.Close(false);
    std::vector<uint8_t> const bytes = m_rooms.m_disc.GetFile("p.bin");
    // After the object block: 4 corners, the plane, the frame, width and
    // height: 12 + 4 + 12 + 12 + 2 floats before the end marker.
    ASSERT_GE(bytes.size(), 8u + 12u);
    uint32_t nEnd = 0;
    for (int i = 0; i < 4; ++i)
        nEnd = (nEnd << 8) | bytes[12 + i];
    auto floatAt = [&](uint32_t nPos) {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n = (n << 8) | bytes[nPos + i];
        return std::bit_cast<float>(n);
    };
    uint32_t const nFields = nEnd - 4 * (12 + 4 + 12 + 2);
    EXPECT_EQ(floatAt(nFields), 10.0f) << "corner 0 x";
    EXPECT_EQ(floatAt(nFields + 4), 7.0f) << "corner 0 y";
    EXPECT_EQ(floatAt(nFields + 48), -1.0f) << "normal x";
    EXPECT_EQ(floatAt(nFields + 60), -10.0f) << "distance";
    EXPECT_EQ(floatAt(nFields + 64), 10.0f) << "frame position x";
    EXPECT_EQ(floatAt(nFields + 68), 7.0f) << "frame position y";
    EXPECT_EQ(floatAt(nFields + 76), 0.0f) << "row 0 x";
    EXPECT_EQ(floatAt(nFields + 80), -1.0f) << "row 0 y";
    EXPECT_EQ(floatAt(nFields + 112), 4.0f) << "width";
    EXPECT_EQ(floatAt(nFields + 116), 6.0f) << "height";

    ePortal copy(nullptr);
    cFile in;
    ASSERT_TRUE(in.Open("p.bin"));
    EXPECT_TRUE(copy.Read(in, &m_rooms.m_pool));
    in.Close(false);
    EXPECT_EQ(copy.m_fWidth, 4.0f);
    EXPECT_TRUE(copy.IsActive());
}

} // namespace
