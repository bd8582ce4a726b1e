/*
 * Keeps a camera's pose, viewport and frustum in step and derives from them the matrices that take
 * world points to the screen. Lens changes go through SetFrustum and pose changes through
 * SetCameraToWorld; both refresh the world-space planes at once but only mark the matrices stale.
 * UpdateWorldToProj must then run before the matrices are used. Vectors are rows, so products
 * apply from left to right and translations sit in row 3. Separate static builders make matrices
 * for projected textures.
 */
#include "render/eCamera.h"

#include "math/mMath.h"
#include "platform/eConfigBase.h"
#include "platform/eVideo.h"
#include "world/eWorld.h"

#include <cmath>
#include <cstdlib>

namespace {

// Camera axes into the pipeline's: X stays X, forward (Y) becomes -Z, up
// (Z) becomes Y.
constexpr mOCS s_cameraToAPI = {{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}}, {0.0f, 0.0f, 0.0f}};

// What the camera takes without an engine configuration.
constexpr float kDefaultFieldOfView = 75.0f;
constexpr float kDefaultNearPlane = 0.05f;
constexpr float kDefaultFarPlane = 600.0f;
constexpr float kDefaultProjectionFar = 2048.0f;

constexpr uint32_t kDefaultRenderFlags = 0xFFFF1FFF;

// Smoothing weights of the motion record, per pose change.
constexpr float kMotionKeep = 0.8f;
constexpr float kMotionTake = 0.2f;
constexpr float kTurnKeep = 0.25f;
constexpr float kTurnTake = 0.75f;

float TanHalfDegrees(float fDegrees) { return std::tan(0.5f * fDegrees * mDEG_TO_RAD); }

float TwiceAtanDegrees(float x) { return 2.0f * std::atan(x) * mRAD_TO_DEG; }

// The viewing direction of a heading and pitch.
mVec3 Direction(float fHeading, float fPitch)
{
    float const h = fHeading * mDEG_TO_RAD;
    float const p = fPitch * mDEG_TO_RAD;
    // Heading 0 looks along +Y, heading 90 along -X and pitch 90 along +Z. The length is 1, as the
    // angle in SetCameraToWorld requires.
    return mVec3(-mCos(p) * mSin(h), mCos(p) * mCos(h), mSin(p));
}

// The inverse of a rigid frame: the transposed basis and the position
// carried back through it.
mOCS InverseFrame(mOCS const& frame)
{
    mOCS inverse;
    inverse.right.Set(frame.right.x, frame.forward.x, frame.up.x);
    inverse.forward.Set(frame.right.y, frame.forward.y, frame.up.y);
    inverse.up.Set(frame.right.z, frame.forward.z, frame.up.z);
    mVec3 const& p = frame.position;
    // Holds only for unit axes at right angles. An unturned frame at (0, 10, 0) gives (0, -10, 0).
    inverse.position.Set(-p.Dot(frame.right), -p.Dot(frame.forward), -p.Dot(frame.up));
    return inverse;
}

void ZeroMatrix(mMatrix4* pMatrix)
{
    for (auto& row : pMatrix->m)
        for (float& f : row)
            f = 0.0f;
}

struct Extents {
    float n, f, l, r, t, b;
};

// Orthographic box or near-plane window, whichever the frustum is.
Extents GetExtents(mFrustum const& frustum)
{
    Extents e;
    if (eCamera::IsOrtho(frustum))
        frustum.GetOrtho(&e.n, &e.f, &e.l, &e.r, &e.t, &e.b);
    else
        frustum.GetPerspective(&e.n, &e.f, &e.l, &e.r, &e.t, &e.b);
    return e;
}

} // namespace

constinit uint32_t eCamera::s_nRenderFlags = kDefaultRenderFlags;

eCamera::eCamera()
    : m_nFlags(FLAG_STALE), m_cameraToWorld(mOCS::Identity()), m_fProjectionFar(kDefaultProjectionFar),
      m_fFOVScale(1.0f), m_fogColor(eColor::s_nWhite), m_fFogStart(0.0f), m_fFogEnd(1000.0f), m_fWeatherScale(1.0f),
      m_prevPosition(0.0f, 0.0f, 0.0f), m_smoothedMotion(0.0f, 0.0f, 0.0f), m_prevHPR(0.0f, 0.0f, 0.0f),
      m_fSmoothedTurn(0.0f), m_nMaterialOverride(0), m_ambientAdd(0.0f, 0.0f, 0.0f), m_pWorld(nullptr), m_pRoom(nullptr)
{
    Reset();
}

void eCamera::Reset()
{
    eConfigBase const* pConfig = eConfigBase::s_pInstance;
    m_nFlags = FLAG_STALE;
    m_fProjectionFar = pConfig ? pConfig->m_fProjectionFar : kDefaultProjectionFar;
    m_fFOVScale = 1.0f;
    m_fogColor = eColor(eColor::s_nWhite);
    m_fFogStart = 0.0f;
    m_fFogEnd = 1000.0f;
    m_fWeatherScale = 1.0f;
    m_fSmoothedTurn = 0.0f;
    m_nMaterialOverride = -1;
    m_pWorld = nullptr;
    m_pRoom = nullptr;
    m_ambientAdd.Set(0.0f, 0.0f, 0.0f);
    m_smoothedMotion.Set(0.0f, 0.0f, 0.0f);
    // The viewport comes before SetFOV, which needs its aspect. No adjustment is asked for, as a
    // new camera has no frustum yet to adjust.
    SetViewport(nullptr, false);
    if (pConfig)
        SetFOV(pConfig->m_fFieldOfView, pConfig->m_fNearPlane, pConfig->m_fFarPlane);
    else
        SetFOV(kDefaultFieldOfView, kDefaultNearPlane, kDefaultFarPlane);
    // The teleport leaves FLAG_MOTION_RESET set until the next Update. The world is already null,
    // so no room is looked up.
    SetCameraToWorld(mOCS::Identity(), true);
    m_effectMgr.Reset();
}

void eCamera::SetViewport(eViewport const* pViewport, bool bAdjust)
{
    if (pViewport) {
        m_viewport = *pViewport;
    } else {
        int nWidth, nHeight;
        eVideo::GetMaxWidthHeight(nWidth, nHeight);
        m_viewport = eViewport(0, 0, nWidth, nHeight);
    }
    if (bAdjust)
        AdjustFrustum();
}

void eCamera::SetFrustum(mFrustum const& frustum)
{
    m_localFrustum = frustum;
    for (int i = 0; i < mFrustum::kPlaneCount; ++i)
        m_worldFrustum.planes[i].Xform(m_localFrustum.planes[i], m_cameraToWorld);
    m_nFlags |= FLAG_STALE;
    UpdateFOVScalar();
}

void eCamera::SetFOV(float fFov, float fNear, float fFar)
{
    float fHorizontal, fVertical;
    GetAdjustedFOV(fFov, &fHorizontal, &fVertical, fNear);
    mFrustum frustum;
    frustum.SetFOV(fHorizontal, fVertical, fNear, fFar);
    SetFrustum(frustum);
}

// fZoom is the length of the view's longer side. A zoom of 100 at 640 x 480 gives a = 1.333, so
// 100 units across and 75 up; at 240 x 480, a = 0.5 gives 50 by 100. FLAG_PIXEL_ORTHO ignores the
// zoom and makes one unit one pixel.
void eCamera::SetOrtho(float fZoom)
{
    float fNear, fFar, fLeft, fRight, fTop, fBottom;
    m_localFrustum.GetOrtho(&fNear, &fFar, &fLeft, &fRight, &fTop, &fBottom);
    float const w = static_cast<float>(m_viewport.width);
    float const h = static_cast<float>(m_viewport.height);
    if (m_nFlags & FLAG_PIXEL_ORTHO) {
        fLeft = -w / 2.0f;
        fRight = w / 2.0f;
        fTop = h / 2.0f;
        fBottom = -h / 2.0f;
    } else if (float const a = w / h; a > 1.0f) {
        fLeft = -fZoom / 2.0f;
        fRight = fZoom / 2.0f;
        fTop = fZoom / (2.0f * a);
        fBottom = -fZoom / (2.0f * a);
    } else {
        fLeft = -a * fZoom / 2.0f;
        fRight = a * fZoom / 2.0f;
        fTop = fZoom / 2.0f;
        fBottom = -fZoom / 2.0f;
    }
    mFrustum frustum;
    frustum.SetOrtho(fNear, fFar, fLeft, fRight, fTop, fBottom);
    SetFrustum(frustum);
}

// Makes a flat view centred on the origin, one unit to a pixel or virtual pixel: 640 x 480 spans
// -320 to 320 and -240 to 240. A null source converts this camera in place; another camera is
// copied first, so the viewport and flags read below are the source's.
void eCamera::MakeOrtho(eCamera const* pSource, bool)
{
    if (pSource && pSource != this)
        *this = *pSource;
    int w = m_viewport.width;
    int h = m_viewport.height;
    eConfigBase const* pConfig = eConfigBase::s_pInstance;
    if (!(m_nFlags & FLAG_PIXEL_ORTHO) && pConfig && pConfig->m_bUseVirtualSize) {
        w = pConfig->m_nVirtualWidth;
        h = pConfig->m_nVirtualHeight;
        if (pConfig->m_bFitVirtualAspect) {
            // The virtual size grown to the viewport's aspect.
            int nWidth = m_viewport.width, nHeight = m_viewport.height;
            eVideo::GetAspectWidthHeight(w, h, nWidth, nHeight);
            w = nWidth;
            h = nHeight;
        }
    }
    float const fw = static_cast<float>(w);
    float const fh = static_cast<float>(h);
    mFrustum frustum;
    frustum.SetOrtho(0.0f, 1.0f, -fw / 2.0f, fw / 2.0f, fh / 2.0f, -fh / 2.0f);
    SetFrustum(frustum);
    SetCameraToWorld(mOCS::Identity(), true);
    m_nFlags &= ~FLAG_FOG;
}

void eCamera::SetCameraToWorld(mOCS const& cameraToWorld, bool bTeleport)
{
    m_cameraToWorld.GetHPR(&m_prevHPR.x, &m_prevHPR.y, &m_prevHPR.z);
    m_prevPosition = m_cameraToWorld.position;

    m_cameraToWorld = cameraToWorld;
    for (int i = 0; i < mFrustum::kPlaneCount; ++i)
        m_worldFrustum.planes[i].Xform(m_localFrustum.planes[i], m_cameraToWorld);

    // The flag outlives this call until Update clears it, so an ordinary move made after a
    // teleport but before Update also counts as a jump.
    if (bTeleport || (m_nFlags & FLAG_MOTION_RESET)) {
        m_nFlags |= FLAG_MOTION_RESET;
        m_smoothedMotion.Set(0.0f, 0.0f, 0.0f);
        m_fSmoothedTurn = 0.0f;
    } else {
        mVec3 d;
        d.Sub(m_cameraToWorld.position, m_prevPosition);
        // From rest, moves of 1 unit along X give 0.2, then 0.36, and approach 1.
        m_smoothedMotion.Set(kMotionKeep * m_smoothedMotion.x + kMotionTake * d.x,
                             kMotionKeep * m_smoothedMotion.y + kMotionTake * d.y,
                             kMotionKeep * m_smoothedMotion.z + kMotionTake * d.z);
        float fHeading, fPitch, fRoll;
        m_cameraToWorld.GetHPR(&fHeading, &fPitch, &fRoll);
        // Rounding can push the product of two unit vectors just past 1, where the arc cosine is
        // undefined, hence the clamp. From rest, two turns of 10 degrees give 7.5, then 9.375.
        float const k =
            mClamp<float>(Direction(m_prevHPR.x, m_prevHPR.y).Dot(Direction(fHeading, fPitch)), -1.0f, 1.0f);
        m_fSmoothedTurn = kTurnKeep * m_fSmoothedTurn + kTurnTake * (mAcos(k) * mRAD_TO_DEG);
    }
    if (m_pWorld)
        m_pRoom = m_pWorld->GetRoomFromPos(m_pRoom, m_cameraToWorld.position);
    m_nFlags |= FLAG_STALE;
}

void eCamera::Update(cTimeValue) { m_nFlags &= ~FLAG_MOTION_RESET; }

void eCamera::UpdateWorldToProj()
{
    // Works on a copy, so that the projection's own depth range does not move the far plane of the
    // stored frustum.
    mFrustum frustum = m_localFrustum;
    if (!IsOrtho(frustum))
        frustum.planes[mFrustum::kFar].dist = -m_fProjectionFar;
    GetProjection(frustum, &m_projection);
    CalculateWorldToCamera(m_cameraToWorld, m_projection, &m_worldToProj, &m_worldToCamera);
    m_nFlags &= ~FLAG_STALE;
}

// The given field belongs to the viewport's longer side. The shorter follows through the tangent
// of the half angle, to which lengths on the near plane are proportional. For 75 degrees at 640 x
// 480, tan 37.5 = 0.767 divided by 1.333 is 0.575, about 59.8 degrees vertically.
void eCamera::GetAdjustedFOV(float fFov, float* pfHorizontal, float* pfVertical, float) const
{
    float const a = static_cast<float>(m_viewport.width) / static_cast<float>(m_viewport.height);
    if (a > 1.0f) {
        *pfHorizontal = fFov;
        *pfVertical = TwiceAtanDegrees(TanHalfDegrees(fFov) / a);
    } else {
        *pfVertical = fFov;
        *pfHorizontal = TwiceAtanDegrees(TanHalfDegrees(fFov) * a);
    }
}

float eCamera::GetOrthoZoom() const
{
    float n, f, l, r, t, b;
    m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
    return r - l > t - b ? r - l : t - b;
}

void eCamera::GetOrthoRect(eRect* pRect) const
{
    float w, h;
    eConfigBase const* pConfig = eConfigBase::s_pInstance;
    if (pConfig && pConfig->m_bUseVirtualSize && pConfig->m_bFitVirtualAspect && pConfig->m_bVirtualOrthoRect) {
        w = static_cast<float>(pConfig->m_nVirtualWidth);
        h = static_cast<float>(pConfig->m_nVirtualHeight);
    } else {
        float n, f, l, r, t, b;
        m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
        w = std::fabs(r - l);
        h = std::fabs(t - b);
    }
    *pRect = eRect(-w / 2.0f, -h / 2.0f, w, h);
}

// Gives pixels from the screen's centre, Y up, with depth left undivided. Clip coordinates (2, 1,
// z, 4) at 640 x 480 become x = 320 * 0.5 = 160 and y = 240 * 0.25 = 60. pScreen is written even
// when the result is false.
bool eCamera::XformWorldToScreen(mVec3 const& point, mVec3* pScreen, int nWidth, int nHeight) const
{
    // Rebuilding the matrices changes nothing a caller can see but the stale
    // flag.
    if (m_nFlags & FLAG_STALE)
        const_cast<eCamera*>(this)->UpdateWorldToProj();
    mMatrix4 const& m = m_worldToProj;
    float h[4];
    for (int c = 0; c < 4; ++c)
        h[c] = point.x * m.m[0][c] + point.y * m.m[1][c] + point.z * m.m[2][c] + m.m[3][c];

    float fWidth = static_cast<float>(nWidth);
    float fHeight = static_cast<float>(nHeight);
    // One negative size replaces both: a temporary copy supplies the size MakeOrtho would use, and
    // this camera's frustum stays as it is.
    if (nWidth < 0 || nHeight < 0) {
        eCamera screen;
        screen.MakeOrtho(this, false);
        float n, f, l, r, t, b;
        screen.m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
        fWidth = std::fabs(r - l);
        fHeight = std::fabs(t - b);
    }
    float const fInvW = 1.0f / h[3];
    pScreen->x = (fWidth / 2.0f) * (h[0] * fInvW);
    pScreen->y = (fHeight / 2.0f) * (h[1] * fInvW);
    pScreen->z = h[2];
    return fInvW >= 0.0f && -fWidth / 2.0f <= pScreen->x && pScreen->x <= fWidth / 2.0f &&
        -fHeight / 2.0f <= pScreen->y && pScreen->y <= fHeight / 2.0f;
}

// Takes viewport pixels from the centre, Y up, to a point on the near plane. At 640 wide, x = 320
// lands on the right edge of a window centred on the view axis.
void eCamera::XformScreenToWorld(mVec2 const& screen, mVec3* pWorld) const
{
    Extents const e = GetExtents(m_localFrustum);
    float fAcross, fUp;
    if (IsOrtho()) {
        fAcross = (e.r - e.l) * screen.x / static_cast<float>(m_viewport.width);
        fUp = (e.t - e.b) * screen.y / static_cast<float>(m_viewport.height);
    } else {
        // The halved viewport sizes are integers, as the cursor code uses.
        fAcross = ((e.r - e.l) / 2.0f) * screen.x / static_cast<float>(m_viewport.width / 2);
        fUp = ((e.t - e.b) / 2.0f) * screen.y / static_cast<float>(m_viewport.height / 2);
    }
    mOCS const& pose = m_cameraToWorld;
    mVec3 out = pose.position;
    out.AddScaled(out, pose.right, fAcross);
    out.AddScaled(out, pose.up, fUp);
    out.AddScaled(out, pose.forward, e.n);
    *pWorld = out;
}

bool eCamera::IsOrtho(mFrustum const& frustum)
{
    // The side planes of a box are parallel, so their normals are opposite and the product is -1;
    // a horizontal field of 75 degrees gives -cos 75 = -0.26. A field below about a quarter of a
    // degree also passes as orthographic.
    float const fDot = frustum.planes[mFrustum::kLeft].normal.Dot(frustum.planes[mFrustum::kRight].normal);
    return std::fabs(-1.0f - fDot) <= 0.00001f;
}

// Looks along -Z and maps depth to 0 at the near plane and 1 at the far one. In perspective, z =
// -f gives f * f / (f - n) - n * f / (f - n) = f, and w is f too.
void eCamera::GetProjection(mFrustum const& frustum, mMatrix4* pProjection)
{
    mMatrix4& m = *pProjection;
    ZeroMatrix(&m);
    Extents const e = GetExtents(frustum);
    float const n = e.n, f = e.f, l = e.l, r = e.r, t = e.t, b = e.b;
    if (IsOrtho(frustum)) {
        m.m[0][0] = 2.0f / (r - l);
        m.m[1][1] = 2.0f / (t - b);
        m.m[2][2] = -1.0f / (f - n);
        m.m[3][0] = -(r + l) / (r - l);
        m.m[3][1] = -(t + b) / (t - b);
        m.m[3][2] = -n / (f - n);
        m.m[3][3] = 1.0f;
    } else {
        m.m[0][0] = 2.0f * n / (r - l);
        m.m[1][1] = 2.0f * n / (t - b);
        m.m[2][0] = (r + l) / (r - l);
        m.m[2][1] = (t + b) / (t - b);
        m.m[2][2] = -f / (f - n);
        m.m[2][3] = -1.0f;
        m.m[3][2] = -n * f / (f - n);
    }
}

void eCamera::CalculateWorldToCamera(mOCS const& cameraToWorld, mMatrix4 const& projection, mMatrix4* pWorldToProj,
                                     mMatrix4* pWorldToCamera)
{
    mOCS view;
    // World to camera first, then the change of axes: for an unturned camera at the origin, (0, 5,
    // 0) ahead of it becomes (0, 0, -5).
    view.Xform(InverseFrame(cameraToWorld), s_cameraToAPI);
    pWorldToCamera->SetFrame(view);
    pWorldToProj->Xform(*pWorldToCamera, projection);
}

void eCamera::MakeTextureProjectionMatrix(mMatrix4* pTexture, mMatrix4* pProjection, mOCS const&, mOCS const& projector,
                                          mFrustum const& frustum, bool bOrtho)
{
    mOCS axes;
    axes.SetHP(0.0f, -90.0f);
    axes.position.Set(0.0f, 0.0f, 0.0f);
    mOCS viewFrame;
    viewFrame.Xform(InverseFrame(projector), axes);
    mMatrix4 view;
    view.SetFrame(viewFrame);

    mMatrix4& proj = *pProjection;
    ZeroMatrix(&proj);
    Extents const e = GetExtents(frustum);
    if (bOrtho) {
        proj.m[0][0] = 2.0f / (e.r - e.l);
        proj.m[1][1] = 2.0f / (e.t - e.b);
        proj.m[2][2] = -1.0f;
        proj.m[3][3] = 1.0f;
    } else {
        proj.m[0][0] = 2.0f * e.n / (e.r - e.l);
        proj.m[1][1] = 2.0f * e.n / (e.t - e.b);
        // The third coordinate equals w, the distance ahead of the projector, so it can serve as
        // the divisor of the first two.
        proj.m[2][2] = -1.0f;
        proj.m[2][3] = -1.0f;
    }

    mMatrix4 bias;
    ZeroMatrix(&bias);
    // Takes -1..1 to 0..1 with the second axis turned over: y = 1 gives 0 and y = -1 gives 1. The
    // halves in row 3 are multiplied by w and so survive the divide.
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    bias.m[2][2] = 1.0f;
    bias.m[3][3] = 1.0f;
    bias.m[3][0] = 0.5f;
    bias.m[3][1] = 0.5f;

    mMatrix4 viewProj;
    viewProj.Xform(view, proj);
    pTexture->Xform(viewProj, bias);
    // A parallel projection needs no divide, so the third coordinate is fixed at 1.
    if (bOrtho)
        for (int r = 0; r < 4; ++r)
            pTexture->m[r][2] = r == 3 ? 1.0f : 0.0f;
}

// Turns depth into a ramp in the second coordinate. With the near plane's normal along the
// projector's forward axis, depth fB lands at 1/32 and fA at 1 / 1.0666667 + 1/32 = 0.9375 +
// 0.03125 = 31/32. fA and fB must differ, as their difference is a divisor.
void eCamera::MakeClipMatrix(mMatrix4* pClip, mOCS const&, mOCS const& projector, mFrustum const& frustum, float fA,
                             float fB)
{
    mOCS f1 = InverseFrame(projector);
    f1.position.AddScaled(f1.position, frustum.planes[mFrustum::kNear].normal, -fB);
    mOCS ramp;
    ramp.right.Set(1.0f, 0.0f, 0.0f);
    ramp.forward.Set(0.0f, 1.0f / (1.0666667f * (fA - fB)), 0.0f);
    ramp.up.Set(0.0f, 0.0f, 1.0f);
    ramp.position.Set(0.0f, 1.0f / 32.0f, 0.0f);
    mOCS f2;
    f2.Xform(f1, ramp);
    pClip->SetFrame(f2);
    for (int r = 0; r < 4; ++r)
        pClip->m[r][2] = r == 3 ? 1.0f : 0.0f;
}

// Refits the frustum to the viewport's shape, keeping near, far and the larger field or longer
// side. A view of 75 by 59.8 degrees at 640 x 480 becomes 59.8 by 75 at 480 x 640.
void eCamera::AdjustFrustum()
{
    if (IsOrtho()) {
        SetOrtho(GetOrthoZoom());
        return;
    }
    float fHorizontal, fVertical;
    m_localFrustum.GetFOV(&fHorizontal, &fVertical);
    Extents const e = GetExtents(m_localFrustum);
    float x, y;
    GetAdjustedFOV(fHorizontal > fVertical ? fHorizontal : fVertical, &x, &y, e.n);
    mFrustum frustum;
    frustum.SetFOV(x, y, e.n, e.f);
    SetFrustum(frustum);
}

// The horizontal field relative to the configured one: 37.5 degrees against 75 gives 0.5.
// SetFrustum calls this, so the scale follows each new frustum.
void eCamera::UpdateFOVScalar()
{
    eConfigBase const* pConfig = eConfigBase::s_pInstance;
    if (IsOrtho() || !pConfig) {
        m_fFOVScale = 1.0f;
        return;
    }
    float fHorizontal, fVertical;
    m_localFrustum.GetFOV(&fHorizontal, &fVertical);
    m_fFOVScale = fHorizontal / pConfig->m_fFieldOfView;
}
