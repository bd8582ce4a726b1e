/*
 * Checks the camera against numbers worked out by hand: defaults, projection and view matrices,
 * screen conversion, orthographic boxes, motion smoothing, and the matrices for projected
 * textures. Most cases follow one path: a viewport is set first, a field of view or orthographic
 * zoom shapes the local frustum from it, a pose is given, and the resulting matrix is tested by
 * sending known points through it. Two far distances run through the tests, one for the culling
 * frustum and one for projection, and they must not be mixed up. The last two tests hand a camera
 * to the video service and read back the graphics state it loaded.
 */
#include "render/eCamera.h"

#include "platform/eConfigBase.h"
#include "platform/eVideo.h"
#include "render/eRenderTarget.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/platform/VideoFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Absolute tolerance for values that pass through trigonometry or several float steps. Checks on
// plain stored values use exact comparison instead, and matrix elements use tighter limits.
constexpr float kTol = 1e-4f;

// p * M for a point (w = 1).
void Transform(mMatrix4 const& m, mVec3 const& p, float out[4])
{
    // Points are row vectors, so the translation sits in row 3 of the matrix. The result is not
    // divided by w; callers divide by out[3], or by out[2] for texture matrices, when the
    // projection needs it.
    for (int c = 0; c < 4; ++c)
        out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
}

// Builds a level pose: the heading is in degrees and the pitch stays 0. At heading 0 the camera
// looks along +Y with +X to the right and +Z up, which the world points in the later tests rely
// on.
mOCS Pose(float fHeading, float x, float y, float z)
{
    mOCS pose;
    pose.SetHP(fHeading, 0.0f);
    pose.position.Set(x, y, z);
    return pose;
}

TEST(Camera, ConstructionAndResetDefaults)
{
    eCamera camera;
    // The motion-reset flag is masked out here because the teleport test checks it. What remains
    // must be exactly the stale flag, so a new camera is known to need its matrices computed.
    EXPECT_EQ(camera.m_nFlags & ~eCamera::FLAG_MOTION_RESET, eCamera::FLAG_STALE);
    EXPECT_EQ(camera.GetMaterialOverride(), -1);
    EXPECT_EQ(camera.m_fProjectionFar, 2048.0f);
    EXPECT_EQ(camera.m_fogColor.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(camera.m_fFogEnd, 1000.0f);
    int w, h;
    eVideo::GetMaxWidthHeight(w, h);
    EXPECT_EQ(camera.m_viewport, eViewport(0, 0, w, h));
    EXPECT_FALSE(camera.IsOrtho());
    float n, f, l, r, t, b;
    // The default culling frustum ends at 600 while the projection reaches 2048, so the two far
    // distances already differ in a new camera.
    camera.m_localFrustum.GetPerspective(&n, &f, &l, &r, &t, &b);
    EXPECT_NEAR(n, 0.05f, 1e-7f);
    EXPECT_NEAR(f, 600.0f, 1e-3f);

    // Reset keeps the render target; everything else returns.
    camera.m_renderTarget.m_nHandle = 0x12345;
    // Each field gets a value unlike its default, so that a field Reset forgot would show up
    // below.
    camera.m_nMaterialOverride = 3;
    camera.m_fWeatherScale = 0.0f;
    camera.m_nFlags |= eCamera::FLAG_FOG;
    camera.Reset();
    EXPECT_EQ(camera.m_renderTarget.m_nHandle, 0x12345u);
    EXPECT_EQ(camera.GetMaterialOverride(), -1);
    EXPECT_EQ(camera.m_fWeatherScale, 1.0f);
    EXPECT_FALSE(camera.m_nFlags & eCamera::FLAG_FOG);
}

TEST(Camera, TheConfigurationGivesFieldOfViewAndProjectionFar)
{
    // The camera is never handed this object, yet must pick up its values. The configuration
    // therefore has to exist, with its fields set, before the camera is constructed.
    eConfigBase config(nullptr);
    config.m_fProjectionFar = 1500.0f;
    config.m_fFieldOfView = 60.0f;
    eCamera camera;
    EXPECT_EQ(camera.m_fProjectionFar, 1500.0f);
    // The scale is the current angle over the configured one: 60 / 60 gives 1 at construction, and
    // 90 / 60 gives 1.5 after SetFOV. An orthographic camera has no angle, so its scale returns to
    // 1.
    EXPECT_NEAR(camera.m_fFOVScale, 1.0f, kTol);
    camera.SetFOV(90.0f, 1.0f, 100.0f);
    EXPECT_NEAR(camera.m_fFOVScale, 1.5f, kTol);
    camera.SetOrtho(10.0f);
    EXPECT_EQ(camera.m_fFOVScale, 1.0f);
}

TEST(Camera, TheGivenAngleSpansTheLongerSide)
{
    struct Case {
        int w, h;
        bool bVerticalGiven;
    } const cases[] = {{200, 100, false}, {100, 100, true}, {100, 200, true}};
    // The 60 degrees go to the longer side, and the shorter side gets an angle through the ratio
    // of tangents, not of angles. For 200 x 100 the horizontal angle is 60 and the vertical one 2
    // * atan(tan(30) * 0.5), about 32.2 degrees rather than 30. A square viewport gives 60 both
    // ways.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.w);
        eCamera camera;
        eViewport const viewport(0, 0, c.w, c.h);
        camera.SetViewport(&viewport, false);
        float x, y;
        camera.GetAdjustedFOV(60.0f, &x, &y, 1.0f);
        float const a = static_cast<float>(c.w) / static_cast<float>(c.h);
        float const fOther =
            2.0f * std::atan(std::tan(30.0f * 0.017453292f) * (c.bVerticalGiven ? a : 1.0f / a)) * 57.29578f;
        EXPECT_NEAR(c.bVerticalGiven ? y : x, 60.0f, kTol);
        EXPECT_NEAR(c.bVerticalGiven ? x : y, fOther, kTol);
    }
}

TEST(Camera, ProjectionElementsAndDepthRange)
{
    mFrustum frustum;
    // The box is off centre on purpose, so the translation row is tested too. Arguments run near,
    // far, left, right, top, bottom: width 8, height 4, depth 8. The X offset is -(6 + -2) / 8 =
    // -4/8 and the Y offset -(3 + -1) / 4 = -2/4. In Z, depth 1 gives 1/8 - 1/8 = 0 and depth 9
    // gives 9/8 - 1/8 = 1.
    frustum.SetOrtho(1.0f, 9.0f, -2.0f, 6.0f, 3.0f, -1.0f);
    ASSERT_TRUE(eCamera::IsOrtho(frustum));
    mMatrix4 m;
    eCamera::GetProjection(frustum, &m);
    float const expectOrtho[4][4] = {{2.0f / 8.0f, 0, 0, 0},
                                     {0, 2.0f / 4.0f, 0, 0},
                                     {0, 0, -1.0f / 8.0f, 0},
                                     {-4.0f / 8.0f, -2.0f / 4.0f, -1.0f / 8.0f, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], expectOrtho[r][c], 1e-6f) << r << c;

    // The same frustum object is reused, so setting a field of view must also turn it back from
    // orthographic to perspective.
    frustum.SetFOV(90.0f, 60.0f, 2.0f, 50.0f);
    ASSERT_FALSE(eCamera::IsOrtho(frustum));
    eCamera::GetProjection(frustum, &m);
    float n, f, l, r, t, b;
    frustum.GetPerspective(&n, &f, &l, &r, &t, &b);
    EXPECT_NEAR(m.m[0][0], 2 * n / (r - l), 1e-6f);
    EXPECT_NEAR(m.m[1][1], 2 * n / (t - b), 1e-6f);
    // With -1 here and 0 in the corner below, w comes out as -z, the distance in front of the eye.
    // That is what makes the later division by w a perspective divide.
    EXPECT_NEAR(m.m[2][3], -1.0f, 0);
    EXPECT_NEAR(m.m[3][3], 0.0f, 0);
    // View space looks down -Z: depth 0 at the near plane, 1 at the far one.
    for (auto [fDepth, fExpect] : {std::pair{2.0f, 0.0f}, std::pair{50.0f, 1.0f}}) {
        float h[4];
        Transform(m, mVec3(0.0f, 0.0f, -fDepth), h);
        EXPECT_NEAR(h[2] / h[3], fExpect, 1e-5f);
    }
}

TEST(Camera, WorldToCameraUsesThePipelineAxes)
{
    mOCS const pose = Pose(90.0f, 5.0f, -3.0f, 2.0f);
    // With an identity projection the combined matrix must equal the view matrix, which the loop
    // at the end compares element by element.
    mMatrix4 identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    mMatrix4 worldToProj, worldToCamera;
    eCamera::CalculateWorldToCamera(pose, identity, &worldToProj, &worldToCamera);
    // A point 4 ahead, 1 right and 2 up of the eye: view (1, 2, -4).
    mVec3 p = pose.position;
    // The point is built from the pose's own axes, so the expected view coordinates hold whatever
    // the heading. Right becomes view X, up becomes view Y, and forward becomes negative view Z.
    p.AddScaled(p, pose.forward, 4.0f);
    p.AddScaled(p, pose.right, 1.0f);
    p.AddScaled(p, pose.up, 2.0f);
    float h[4];
    Transform(worldToCamera, p, h);
    EXPECT_TRUE(VecNear(mVec3(h[0], h[1], h[2]), mVec3(1.0f, 2.0f, -4.0f), kTol));
    EXPECT_EQ(h[3], 1.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(worldToProj.m[r][c], worldToCamera.m[r][c]);
}

TEST(Camera, UpdateWorldToProjUsesTheProjectionFarDistance)
{
    eCamera camera;
    // Far is 100 here, but the projection far distance keeps its default of 2048. The camera still
    // has its default pose at the origin facing +Y, so the point 2048 along Y must land at depth
    // 1.
    camera.SetFOV(60.0f, 1.0f, 100.0f);
    camera.UpdateWorldToProj();
    EXPECT_FALSE(camera.m_nFlags & eCamera::FLAG_STALE);
    float h[4];
    Transform(camera.m_worldToProj, mVec3(0.0f, 2048.0f, 0.0f), h);
    EXPECT_NEAR(h[2] / h[3], 1.0f, 1e-4f);
    // The culling frustum keeps its own far plane.
    EXPECT_NEAR(-camera.m_localFrustum.planes[mFrustum::kFar].dist, 100.0f, 1e-4f);
}

TEST(Camera, WorldToScreenAndBehindTheCamera)
{
    eCamera camera;
    eViewport const viewport(0, 0, 640, 480);
    camera.SetViewport(&viewport, false);
    // The viewport is set before the angle because the frustum depends on its shape. At 640 x 480
    // the 90 degrees span the width, so half the view is as wide as the depth: tan(45) = 1.
    camera.SetFOV(90.0f, 1.0f, 100.0f);
    camera.SetCameraToWorld(Pose(0.0f, 0.0f, 0.0f, 0.0f), true);

    mVec3 screen;
    // Screen coordinates have their origin at the centre, so a point straight ahead gives (0, 0)
    // and the right edge is 640 / 2 = 320.
    EXPECT_TRUE(camera.XformWorldToScreen(mVec3(0.0f, 10.0f, 0.0f), &screen, 640, 480));
    EXPECT_TRUE(VecNear(mVec3(screen.x, screen.y, 0), mVec3(0, 0, 0), kTol));
    // The right edge of a 90 degree view at depth 10 is x = 10.
    EXPECT_TRUE(camera.XformWorldToScreen(mVec3(10.0f, 10.0f, 0.0f), &screen, 640, 480));
    EXPECT_NEAR(screen.x, 320.0f, 1e-2f);
    // At depth 10 the view ends at x = 10, so x = 20 is in front of the camera but off the screen,
    // which also returns false.
    EXPECT_FALSE(camera.XformWorldToScreen(mVec3(20.0f, 10.0f, 0.0f), &screen, 640, 480));

    // Marker values show whether the output is written. It is, even for a point behind the camera,
    // so callers must test the return value before using the result.
    screen = mVec3(7, 7, 7);
    EXPECT_FALSE(camera.XformWorldToScreen(mVec3(1.0f, -10.0f, 0.0f), &screen, 640, 480));
    EXPECT_NE(screen.x, 7.0f) << "written although behind";
    EXPECT_NE(screen.z, 7.0f);
}

TEST(Camera, ScreenToWorldLandsOnTheNearPlane)
{
    eCamera camera;
    // The odd width tells integer halving from float halving. The near plane is 2 away and half
    // its width is 2, so x is 1 + 2 * 100 / 320 = 1.625; dividing by 320.5 would give about
    // 1.6240, outside the tolerance.
    eViewport const viewport(0, 0, 641, 480);
    camera.SetViewport(&viewport, false);
    camera.SetFOV(90.0f, 2.0f, 100.0f);
    camera.SetCameraToWorld(Pose(0.0f, 1.0f, 1.0f, 1.0f), true);
    float n, f, l, r, t, b;
    camera.m_localFrustum.GetPerspective(&n, &f, &l, &r, &t, &b);
    mVec3 world;
    camera.XformScreenToWorld(mVec2{100.0f, -60.0f}, &world);
    // The halved width is 320, not 320.5.
    EXPECT_NEAR(world.x, 1.0f + ((r - l) / 2.0f) * 100.0f / 320.0f, kTol);
    // The camera faces +Y from y = 1, so landing on the near plane puts the point at 1 + 2.
    EXPECT_NEAR(world.y, 1.0f + 2.0f, kTol);
    EXPECT_NEAR(world.z, 1.0f + ((t - b) / 2.0f) * -60.0f / 240.0f, kTol);
}

TEST(Camera, OrthographicBoxes)
{
    eCamera camera;
    eViewport const viewport(0, 0, 400, 200);
    camera.SetViewport(&viewport, false);
    // The zoom is the size of the longer side, as with the angle of a perspective view. At 400 x
    // 200 the box is 50 wide and 25 high; the tall viewport below turns this round to 25 wide and
    // 50 high.
    camera.SetOrtho(50.0f);
    ASSERT_TRUE(camera.IsOrtho());
    EXPECT_NEAR(camera.GetOrthoZoom(), 50.0f, kTol);
    float n, f, l, r, t, b;
    camera.m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
    EXPECT_NEAR(t - b, 25.0f, kTol);
    // A new viewport keeps the camera orthographic at its zoom.
    eViewport const tall(0, 0, 100, 200);
    camera.SetViewport(&tall, true);
    EXPECT_TRUE(camera.IsOrtho());
    EXPECT_NEAR(camera.GetOrthoZoom(), 50.0f, kTol);
    camera.m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
    EXPECT_NEAR(r - l, 25.0f, kTol);

    // Pixel boxes ignore the zoom.
    camera.m_nFlags |= eCamera::FLAG_PIXEL_ORTHO;
    // With pixel boxes the size comes from the viewport, 100 x 200, so zooms of 5 and 500 must
    // give frusta that match byte for byte.
    camera.SetOrtho(5.0f);
    mFrustum const first = camera.m_localFrustum;
    camera.SetOrtho(500.0f);
    camera.m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
    EXPECT_EQ(std::memcmp(&first, &camera.m_localFrustum, sizeof first), 0);
    EXPECT_EQ(r - l, 100.0f);
    EXPECT_EQ(t - b, 200.0f);
}

TEST(Camera, MakeOrthoTakesTheVirtualSize)
{
    eCamera source;
    eViewport const viewport(0, 0, 854, 480);
    source.SetViewport(&viewport, true);
    // Fog is switched on in the source to show that the screen camera copies the fog distance but
    // not the flag. The source pose is moved off the origin for the same reason: it must not be
    // copied.
    source.m_nFlags |= eCamera::FLAG_FOG;
    source.m_fFogEnd = 77.0f;
    source.SetCameraToWorld(Pose(30.0f, 1.0f, 2.0f, 3.0f), true);

    struct Case {
        bool bUse, bFit;
        float w, h;
    } const cases[] = {{false, false, 854, 480}, {true, false, 640, 480}, {true, true, 854, 480}};
    // Without a virtual size the box is the viewport, 854 x 480. With one it is 640 x 480, and
    // fitting widens it to the viewport's shape: 480 * 854 / 480 = 854.
    for (Case const& c : cases) {
        // Adding the flag makes the label 855 in the third case, so it can be told from the first,
        // which has the same width.
        SCOPED_TRACE(c.w + c.bFit);
        eConfigBase config(nullptr);
        config.m_bUseVirtualSize = c.bUse;
        config.m_bFitVirtualAspect = c.bFit;
        eCamera screen;
        screen.MakeOrtho(&source, false);
        float n, f, l, r, t, b;
        screen.m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
        EXPECT_EQ(n, 0.0f);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(l, -c.w / 2);
        EXPECT_EQ(r, c.w / 2);
        EXPECT_EQ(t, c.h / 2);
        EXPECT_EQ(b, -c.h / 2);
        EXPECT_EQ(screen.m_fFogEnd, 77.0f);
        EXPECT_FALSE(screen.m_nFlags & eCamera::FLAG_FOG);
        EXPECT_TRUE(VecNear(screen.m_cameraToWorld.position, mVec3(0, 0, 0), 0));
        EXPECT_EQ(screen.m_viewport, viewport);
    }
}

TEST(Camera, TeleportsAndMotionSmoothing)
{
    eCamera camera;
    EXPECT_TRUE(camera.m_nFlags & eCamera::FLAG_MOTION_RESET) << "the first pose counts as a teleport";
    // Although the last argument is false, the reset flag is still set, so the jump from the
    // origin to x = 10 must not count as motion.
    camera.SetCameraToWorld(Pose(0.0f, 10.0f, 0.0f, 0.0f), false);
    EXPECT_TRUE(VecNear(camera.m_smoothedMotion, mVec3(0, 0, 0), 0)) << "still a teleport before Update";
    // Update ends the teleport by clearing the flag; from the next pose on, motion is measured.
    camera.Update(cTimeValue(0));
    EXPECT_FALSE(camera.m_nFlags & eCamera::FLAG_MOTION_RESET);
    camera.SetCameraToWorld(Pose(90.0f, 15.0f, 0.0f, 0.0f), false);
    // Motion keeps 0.8 of the old value and takes 0.2 of the new step: 0.2 * 5 = 1. The turn keeps
    // 0.25 and takes 0.75, so 90 degrees give 67.5.
    EXPECT_TRUE(VecNear(camera.m_smoothedMotion, mVec3(1.0f, 0, 0), kTol));
    EXPECT_NEAR(camera.m_fSmoothedTurn, 0.75f * 90.0f, 1e-3f);
    EXPECT_NEAR(camera.m_prevPosition.x, 10.0f, 0);
    // The same pose again means a step of zero, so both values only decay: 1 to 0.8, and 67.5 to
    // 16.875.
    camera.SetCameraToWorld(Pose(90.0f, 15.0f, 0.0f, 0.0f), false);
    EXPECT_TRUE(VecNear(camera.m_smoothedMotion, mVec3(0.8f, 0, 0), kTol));
    EXPECT_NEAR(camera.m_fSmoothedTurn, 0.25f * 0.75f * 90.0f, 1e-3f);
    // Passing true marks a teleport, which clears the smoothed values at once instead of letting
    // them decay.
    camera.SetCameraToWorld(Pose(90.0f, 15.0f, 0.0f, 0.0f), true);
    EXPECT_TRUE(VecNear(camera.m_smoothedMotion, mVec3(0, 0, 0), 0));
    EXPECT_EQ(camera.m_fSmoothedTurn, 0.0f);
}

TEST(Camera, ClipMatrixRampsFromBToA)
{
    mOCS const projector = Pose(90.0f, 4.0f, -2.0f, 1.0f);
    mFrustum frustum;
    frustum.SetFOV(60.0f, 60.0f, 0.5f, 50.0f);
    mMatrix4 clip;
    // An identity frame as the third argument lets world points be sent straight through the
    // matrix. The ramp is linear in depth, from 1/32 at 4 to 31/32 at 20, so depth 12 would give
    // 0.5.
    eCamera::MakeClipMatrix(&clip, mOCS::Identity(), projector, frustum, 20.0f, 4.0f);
    for (auto [fDepth, fExpect] : {std::pair{4.0f, 1.0f / 32.0f}, std::pair{20.0f, 31.0f / 32.0f}}) {
        mVec3 p = projector.position;
        p.AddScaled(p, projector.forward, fDepth);
        p.AddScaled(p, projector.right, 3.0f);
        float h[4];
        Transform(clip, p, h);
        EXPECT_NEAR(h[1], fExpect, 1e-5f);
        EXPECT_NEAR(h[0], 3.0f, 1e-4f) << "the first output is the projector's X";
        EXPECT_EQ(h[3], 1.0f);
    }
    // The third output must be 1 for every point, so its column holds only the constant in the
    // translation row.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(clip.m[r][2], r == 3 ? 1.0f : 0.0f);
}

TEST(Camera, TextureProjectionCoversTheFrustumZeroToOne)
{
    mOCS const projector = Pose(-45.0f, 1.0f, 2.0f, 3.0f);
    mFrustum frustum;
    frustum.SetFOV(90.0f, 90.0f, 1.0f, 50.0f);
    mMatrix4 texture, projection;
    eCamera::MakeTextureProjectionMatrix(&texture, &projection, mOCS::Identity(), projector, frustum, false);
    struct Case {
        float fRight, fUp, s, t;
    } const cases[] = {{0, 0, 0.5f, 0.5f}, {10, 0, 1.0f, 0.5f}, {-10, 10, 0.0f, 0.0f}};
    // At depth 10 a 90 degree frustum reaches 10 to each side, so s is 0.5 + 0.5 * right / 10 and
    // t is 0.5 - 0.5 * up / 10. Ten left and ten up therefore give (0, 0).
    for (Case const& c : cases) {
        mVec3 p = projector.position;
        p.AddScaled(p, projector.forward, 10.0f);
        p.AddScaled(p, projector.right, c.fRight);
        p.AddScaled(p, projector.up, c.fUp);
        float h[4];
        Transform(texture, p, h);
        // The divisor is the third output, not the fourth, as for a texture coordinate of three
        // components.
        EXPECT_NEAR(h[0] / h[2], c.s, 1e-5f);
        EXPECT_NEAR(h[1] / h[2], c.t, 1e-5f) << "t grows downward";
    }
    frustum.SetOrtho(0.0f, 10.0f, -4.0f, 4.0f, 2.0f, -2.0f);
    eCamera::MakeTextureProjectionMatrix(&texture, &projection, mOCS::Identity(), projector, frustum, true);
    // The lower right corner of the box maps to (1, 1). The point has no forward offset, and no
    // division is needed because the third output is 1.
    mVec3 p = projector.position;
    p.AddScaled(p, projector.right, 4.0f);
    p.AddScaled(p, projector.up, -2.0f);
    float h[4];
    Transform(texture, p, h);
    EXPECT_NEAR(h[0], 1.0f, 1e-5f);
    EXPECT_NEAR(h[1], 1.0f, 1e-5f);
    EXPECT_EQ(h[2], 1.0f) << "the third output is the constant 1";
}

} // namespace

namespace {

// What the video service loads from a camera.
class CameraVideoTest : public StateCacheTest {};

TEST_F(CameraVideoTest, SetCameraLoadsTheProjectionFarDistance)
{
    eCamera camera;
    camera.SetFOV(90.0f, 1.0f, 100.0f);
    camera.m_fProjectionFar = 2048.0f;
    eVideo::SetCamera(camera);
    GXHostState const& state = GXHostGetState();
    // Element 0 holds the projection type. Elements 5 and 6 are the depth terms -n / (f - n) and
    // -f * n / (f - n); a far distance of 100 would give -1/99 and -100/99 instead.
    EXPECT_EQ(state.projection[0], static_cast<float>(GX_PERSPECTIVE));
    // The depth terms: near 1, far 2048 (not the frustum's 100).
    EXPECT_NEAR(state.projection[5], -1.0f / 2047.0f, 1e-6f);
    EXPECT_NEAR(state.projection[6], -2048.0f / 2047.0f, 1e-5f);
    EXPECT_FALSE(camera.m_nFlags & eCamera::FLAG_STALE);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(eVideoPlatform::s_rstate.viewMatrix.m[r][c], camera.m_worldToCamera.m[r][c]);

    camera.SetOrtho(10.0f);
    eVideo::SetCamera(camera);
    EXPECT_EQ(GXHostGetState().projection[0], static_cast<float>(GX_ORTHOGRAPHIC));
}

TEST_F(CameraVideoTest, SetFogInfoTakesTheCamerasFog)
{
    eCamera camera;
    camera.SetFOV(60.0f, 0.5f, 300.0f);
    camera.m_fFogStart = 10.0f;
    camera.m_fFogEnd = 90.0f;
    camera.m_fogColor = eColor(0x80112233);
    eVideo::SetFogInfo(&camera);
    EXPECT_EQ(GXHostGetState().fogType, static_cast<uint32_t>(GX_FOG_NONE)) << "fog is off for this camera";
    // Clearing the fog camera first means the second call does not start from this same camera
    // with its old flag.
    eVideo::SetFogInfo(nullptr);
    camera.m_nFlags |= eCamera::FLAG_FOG;
    eVideo::SetFogInfo(&camera);
    GXHostState const& state = GXHostGetState();
    EXPECT_EQ(state.fogType, static_cast<uint32_t>(GX_FOG_PERSP_LIN));
    EXPECT_EQ(state.fog[0], 10.0f);
    EXPECT_EQ(state.fog[1], 90.0f);
    // The fog range takes near and far from the local frustum, 0.5 and 300, not from the
    // projection far distance.
    EXPECT_NEAR(state.fog[2], 0.5f, 1e-6f);
    EXPECT_NEAR(state.fog[3], 300.0f, 1e-3f);
    // The packed colour is ordered alpha, red, green, blue from the top byte: 0x80, 0x11, 0x22,
    // 0x33.
    EXPECT_EQ(state.fogColor.r, 0x11);
    EXPECT_EQ(state.fogColor.b, 0x33);
    EXPECT_EQ(state.fogColor.a, 0x80);
}

} // namespace
