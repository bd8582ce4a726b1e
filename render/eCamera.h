#pragma once
// The view through which the world is culled and drawn: a viewport on the
// screen, a frustum in camera space and in world space, a pose, the
// projection and view matrices derived from them, fog, a few per-camera
// drawing parameters, a record of recent motion, the room holding the eye
// and the camera's effects.
//
// Camera space has X right, Y forward and Z up; the graphics pipeline's
// view space has X right, Y up and looks down -Z. Matrices are row-vector
// (p' = p * M, translation in row 3). Angles are in degrees.
//
// A camera is set up (viewport, frustum, pose); whenever FLAG_STALE is set,
// UpdateWorldToProj runs before the matrices are read (SetCamera of the video
// service and XformWorldToScreen do it themselves); Update runs once a frame.
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mFrustum.h"
#include "math/mMatrix4.h"
#include "math/mOCS.h"
#include "platform/eColor.h"
#include "render/eCameraEffectMgr.h"

#include <cstdint>

class eRenderTarget;
class eRoom;
class eWorld;

class eCamera {
public:
    enum : uint32_t {
        // The orthographic box is the viewport's size in pixels; zoom and
        // the virtual screen are ignored.
        FLAG_PIXEL_ORTHO = 0x1,
        FLAG_FOG = 0x2,
        // The projection, world-to-projection and world-to-camera matrices
        // must be rebuilt.
        FLAG_STALE = 0x4,
        // The pose was set with a teleport during this update.
        FLAG_MOTION_RESET = 0x8,
        // Models, static models and particle systems near the camera are
        // drawn without their near fade.
        FLAG_NO_NEAR_FADE = 0x10,
    };

    // Switches for categories of drawing, read by the culling code: 0x800
    // camera effects, 0x20 dynamic lights, 0x10 projectors, 0x08 shadows,
    // 0x2000 tested by room and world culling. Starts 0xFFFF1FFF.
    static uint32_t s_nRenderFlags;

    // The defaults (pose identity, effect slots empty, no render target),
    // then Reset.
    eCamera();

    // Flags 0x4, the parameters' defaults, the whole screen, the configured
    // field of view (75 degrees, 0.05 to 600 without a configuration), an
    // identity pose set as a teleport and the effects switched off. The
    // render target is kept.
    void Reset();
    // Copies the viewport, or x = y = 0 and the largest screen size for
    // null; with bAdjust, fits the frustum to the new aspect.
    void SetViewport(eViewport const* pViewport, bool bAdjust);
    // Stores the local frustum, transforms it by the pose into the world
    // frustum, marks the matrices stale and recomputes the field-of-view
    // scale.
    void SetFrustum(mFrustum const& frustum);
    // A perspective frustum whose given angle spans the viewport's longer
    // side, near and far distances in world units.
    void SetFOV(float fFov, float fNear, float fFar);
    // An orthographic box of the given zoom (the longer side's extent) with
    // the current near and far distances.
    void SetOrtho(float fZoom);
    // Turns the camera into a screen camera: a copy of pSource (when given)
    // with an orthographic frustum over the viewport or the virtual screen,
    // near 0, far 1, an identity pose and fog off. The bool is not used.
    void MakeOrtho(eCamera const* pSource, bool bUnused);
    // Sets the pose; without a teleport the motion record is smoothed.
    void SetCameraToWorld(mOCS const& cameraToWorld, bool bTeleport);
    // Once a frame: clears FLAG_MOTION_RESET.
    void Update(cTimeValue time);
    // Rebuilds the three matrices and clears FLAG_STALE.
    void UpdateWorldToProj();

    // Splits fFov into horizontal and vertical angles for the viewport's
    // aspect: the given angle spans the longer side (vertical when square).
    void GetAdjustedFOV(float fFov, float* pfHorizontal, float* pfVertical, float fNear) const;
    // The larger of the orthographic box's width and height.
    float GetOrthoZoom() const;
    // A rectangle centred on the origin of the box's (or the configured
    // virtual screen's) size.
    void GetOrthoRect(eRect* pRect) const;
    int GetMaterialOverride() const { return m_nMaterialOverride; }
    // Projects a world point to screen coordinates measured from the
    // screen's centre, y up; z is the undivided clip depth. A negative size
    // measures the screen from a screen copy of this camera. False when the
    // point lies behind the camera or off the screen (the output is still
    // written).
    bool XformWorldToScreen(mVec3 const& point, mVec3* pScreen, int nWidth, int nHeight) const;
    // The point on the near plane under a screen point (pixels of the
    // viewport from its centre, y up).
    void XformScreenToWorld(mVec2 const& screen, mVec3* pWorld) const;
    // Whether the frustum's left and right normals are opposite.
    bool IsOrtho() const { return IsOrtho(m_localFrustum); }

    // The projection of a frustum: depth 0 at near, 1 at far.
    static void GetProjection(mFrustum const& frustum, mMatrix4* pProjection);
    // The world-to-camera matrix of a pose in the pipeline's axes and its
    // product with the projection.
    static void CalculateWorldToCamera(mOCS const& cameraToWorld, mMatrix4 const& projection, mMatrix4* pWorldToProj,
                                       mMatrix4* pWorldToCamera);
    // A matrix that maps a world point to projective texture coordinates
    // (s, t, q) of a projector: s/q and t/q run 0 to 1 across its frustum,
    // t downward. The viewer frame is not used.
    static void MakeTextureProjectionMatrix(mMatrix4* pTexture, mMatrix4* pProjection, mOCS const& viewer,
                                            mOCS const& projector, mFrustum const& frustum, bool bOrtho);
    // A matrix whose second output ramps along the projector's axis: depth
    // fB maps to 1/32 and fA to 31/32. The viewer frame is not used.
    static void MakeClipMatrix(mMatrix4* pClip, mOCS const& viewer, mOCS const& projector, mFrustum const& frustum,
                               float fA, float fB);
    // |-1 - L.R| <= 0.00001 for the left and right plane normals.
    static bool IsOrtho(mFrustum const& frustum);

    uint32_t m_nFlags;
    // Pixels of the full-screen space.
    eViewport m_viewport;
    mFrustum m_localFrustum;
    mFrustum m_worldFrustum;
    mOCS m_cameraToWorld;
    mMatrix4 m_projection;
    mMatrix4 m_worldToProj;
    mMatrix4 m_worldToCamera;
    // The far distance of the perspective projection; culling keeps the
    // frustum's own far plane.
    float m_fProjectionFar;
    // Horizontal field of view over the configured one; 1 when orthographic.
    float m_fFOVScale;
    // Linear fog from the start distance (none) to the end (full).
    eColor m_fogColor;
    float m_fFogStart;
    float m_fFogEnd;
    // Multiplies weather effects seen through this camera (0 hides them).
    float m_fWeatherScale;
    mVec3 m_prevPosition;
    // Smoothed displacement per pose change.
    mVec3 m_smoothedMotion;
    // Heading, pitch and roll before the last pose change, degrees.
    mVec3 m_prevHPR;
    // Smoothed angle between successive viewing directions, degrees.
    float m_fSmoothedTurn;
    // The override material that geometry materials use; -1 none.
    int m_nMaterialOverride;
    // Red, green and blue added to the ambient light by heightmap materials.
    mVec3 m_ambientAdd;
    // When it resolves, the draw queue draws this camera into the target.
    cHandleT<eRenderTarget> m_renderTarget;
    eWorld const* m_pWorld;
    eRoom const* m_pRoom;
    eCameraEffectMgr m_effectMgr;

private:
    void AdjustFrustum();
    void UpdateFOVScalar();
};
