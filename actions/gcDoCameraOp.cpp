/*
 * Two script actions change how cameras and split-screen viewports draw; each runs the one
 * operation its number picks and can print itself as script text. The camera action gets its
 * camera from gcStartCameraAction, then either writes a setting straight to it or its render
 * camera, or gives a motion a target and a speed for a blend that goes on after the call. The
 * viewport action works on the static state of gcViewport and gcUI. Both change projection through
 * gcSetCameraOrtho and gcSetCameraPerspective, which keep the game camera's flag and the render
 * camera's frustum in step.
 */
#include "actions/gcDoCameraOp.h"

#include "actions/gcDoCameraMode.h"
#include "camera/gcCamera.h"
#include "entity/gcEntity.h"
#include "platform/eConfigBase.h"
#include "ui/gcUI.h"

#include <cmath>

C_TYPE_DEFINE(gcDoCameraOp, gcAction, .m_nTypeId = 589);
C_TYPE_DEFINE(gcDoViewportSetConfig, gcAction, .m_nTypeId = 169);

namespace {

using CameraOp = gcDoCameraOp;
using ViewportOp = gcDoViewportSetConfig;

// The entries stand in the order of the stored block, so moving one changes which member receives
// which data. The 2 on m_entity is the first version that holds it; a version 1 block ends before
// it.
constexpr gcActionField<CameraOp> s_cameraFields[] = {
    gcField<&CameraOp::m_camera>(), gcField<&CameraOp::m_nOperation>(), gcField<&CameraOp::m_bOverride>(),
    gcField<&CameraOp::m_value>(),  gcField<&CameraOp::m_blendTime>(),  gcField<&CameraOp::m_nMask>(),
    gcField<&CameraOp::m_nColor>(), gcField<&CameraOp::m_effect>(),     gcField<&CameraOp::m_entity>(2),
};
constexpr gcActionField<ViewportOp> s_viewportFields[] = {
    gcField<&ViewportOp::m_nOperation>(),
    gcField<&ViewportOp::m_nConfiguration>(),
    gcField<&ViewportOp::m_renderTarget>(),
    gcField<&ViewportOp::m_viewport>(),
};

// A colour byte in 0..1.
constexpr float kByteScale = 0.0039215689f;

// The configured near and far distances of a perspective view; without a
// configuration, the frustum's own.
void DefaultNearFar(eCamera const& render, float* pfNear, float* pfFar)
{
    // The far plane keeps its distance negated, so a frustum that ends at 500 holds -500 there and
    // the fallback turns the sign back.
    if (eConfigBase const* const pConfig = eConfigBase::s_pInstance) {
        *pfNear = pConfig->m_fNearPlane;
        *pfFar = pConfig->m_fFarPlane;
    } else {
        *pfNear = render.m_localFrustum.planes[mFrustum::kNear].dist;
        *pfFar = -render.m_localFrustum.planes[mFrustum::kFar].dist;
    }
}

// Starts a blend of the motion to fTarget over the ticks: at once for 0
// ticks or less, else at the speed that covers the distance in that time.
void BlendTo(gcCamera::gcScalarMotion& motion, float fTarget, cTimeValue ticks)
{
    motion.m_fTarget = fTarget;
    // A jump also clears the velocity, so no speed from an earlier blend carries the value past
    // its target.
    if (ticks <= 0) {
        motion.m_fValue = fTarget;
        motion.m_fVelocity = 0.0f;
    } else {
        // There are 600 ticks in a second and the limit is in units per second: going from 60 to
        // 45 over 300 ticks gives 15 / 0.5 = 30. The branch keeps ticks above 0, so the division
        // is never by zero.
        motion.m_fSpeedLimit = std::fabs(fTarget - motion.m_fValue) / (static_cast<float>(ticks) / 600.0f);
    }
}

// The object of a handle used as its class: null for another class.
template <class T>
bool IsOtherClass(cHandleT<T> const& handle)
{
    // The untyped Get finds an object of whatever class and the typed one only a T, so an empty
    // handle gives false, not true.
    return handle.cHandle::Get() && !handle.Get();
}

} // namespace

gcActionForm<CameraOp> const gcDoCameraOp::s_form{2, 1, 2, s_cameraFields};
gcActionForm<ViewportOp> const gcDoViewportSetConfig::s_form{3, 3, 3, s_viewportFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<CameraOp>("gcDoCameraOp"),
    gcActionClassOf<ViewportOp>("gcDoViewportSetConfig"),
};
// Objects of one source file are initialised in the order they are defined, so s_classes has to
// stay above the registrar that receives it.
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

void gcSetCameraOrtho(gcCamera& camera)
{
    if (camera.m_bOrtho)
        return;
    camera.m_bOrtho = true;
    // The render camera may already be orthographic while the flag was not set; its frustum is
    // then left as it is.
    if (!camera.m_renderCamera.IsOrtho())
        camera.m_renderCamera.SetOrtho(camera.m_zoomMotion.m_fValue);
}

void gcSetCameraPerspective(gcCamera& camera)
{
    if (!camera.m_bOrtho)
        return;
    camera.m_bOrtho = false;
    if (camera.m_renderCamera.IsOrtho()) {
        // The distances have to be read before SetFOV replaces the frustum, because without a
        // configuration they come from that same frustum.
        float fNear = 0.0f;
        float fFar = 0.0f;
        DefaultNearFar(camera.m_renderCamera, &fNear, &fFar);
        camera.m_renderCamera.SetFOV(camera.m_fovMotion.m_fValue, fNear, fFar);
    }
}

// ---------------------------------------------------------------------------
// Camera operations

float gcDoCameraOp::Evaluate() const
{
    // Null means there is no camera or m_bOverride differs from the camera's alternate-control
    // flag; nothing is changed then and the action gives 0.0.
    gcCamera* const pCamera = gcStartCameraAction(m_camera, m_bOverride);
    if (!pCamera)
        return 0.0f;
    gcCamera& camera = *pCamera;
    eCamera& render = camera.m_renderCamera;
    switch (m_nOperation) {
    case OperationAmbientColor: {
        cTimeValue const ticks = gcBlendTicks(m_blendTime);
        // For 0x00FF8000 the bytes are 255, 128 and 0, which gives about (1.0, 0.5, 0.0).
        mVec3 const target(static_cast<float>((m_nColor >> 16) & 0xFF) * kByteScale,
                           static_cast<float>((m_nColor >> 8) & 0xFF) * kByteScale,
                           static_cast<float>(m_nColor & 0xFF) * kByteScale);
        gcCamera::gcXYZMotion& motion = camera.m_ambientColorMotion;
        motion.m_target = target;
        if (ticks <= 0) {
            motion.m_value = target;
            motion.m_velocity = mVec3(0.0f, 0.0f, 0.0f);
        } else {
            // One limit serves the whole colour vector, so the three channels share the
            // straight-line distance: black to pure red over 1200 ticks is 1.0 / 2 s = 0.5 per
            // second.
            motion.m_fSpeedLimit = motion.m_value.Distance(target) / (static_cast<float>(ticks) / 600.0f);
        }
        break;
    }
    case OperationFieldOfView: {
        cTimeValue const ticks = gcBlendTicks(m_blendTime);
        float const fValue = m_value.Evaluate();
        // The projection changes before the blend is set up, so a rebuilt frustum starts from the
        // field of view in force until now, not from the new target.
        gcSetCameraPerspective(camera);
        gcCamera::gcScalarMotion& motion = camera.m_fovMotion;
        BlendTo(motion, fValue, ticks);
        // A movement the other way stops before the blend.
        if ((motion.m_fVelocity >= 0.0f) != (motion.m_fTarget - motion.m_fValue >= 0.0f))
            motion.m_fVelocity = 0.0f;
        break;
    }
    case OperationOrthoZoom: {
        cTimeValue const ticks = gcBlendTicks(m_blendTime);
        float const fValue = m_value.Evaluate();
        gcSetCameraOrtho(camera);
        BlendTo(camera.m_zoomMotion, fValue, ticks);
        break;
    }
    case OperationFarDistance: {
        // The change is made on a copy and handed back through SetFrustum, so the render camera
        // takes the frustum as a whole. The minus sign matches the negated far distance that
        // DefaultNearFar reads.
        mFrustum frustum = render.m_localFrustum;
        frustum.planes[mFrustum::kFar].dist = -m_value.Evaluate();
        render.SetFrustum(frustum);
        break;
    }
    case OperationMaterialOverride: render.m_nMaterialOverride = gcValueToInt(m_value); break;
    case OperationCollisionMask: camera.m_nCollisionMask = m_nMask; break;
    case OperationAvoidanceMask: camera.m_nAvoidanceMask = m_nMask; break;
    // The start compares m_bOverride with this flag, so the action that sets it runs with
    // m_bOverride false, and the one that clears it needs m_bOverride true. Later camera actions
    // are let through or held back by the new value.
    case OperationOverrideOn: camera.m_bAlternateControl = true; break;
    case OperationOverrideOff: camera.m_bAlternateControl = false; break;
    case OperationEffectOn:
    case OperationEffectOff: {
        cTimeValue const ticks = gcBlendTicks(m_blendTime);
        int const nSlot = gcValueToInt(m_value);
        // A handle to an object of another class is replaced by an empty one, so the effect
        // manager is not given an object that is no eCameraEffect.
        render.m_effectMgr.EnableEffect(nSlot, m_nOperation == OperationEffectOn, ticks,
                                        IsOtherClass(m_effect) ? cHandleT<eCameraEffect>() : m_effect);
        break;
    }
    case OperationCameraEntity: camera.m_overrideEntity = cHandleT<gcEntity>(m_entity.Get(true)); break;
    // The bit means "no near fade", so switching the fade on clears it and switching it off sets
    // it.
    case OperationNearFadeOn: render.m_nFlags &= ~eCamera::FLAG_NO_NEAR_FADE; break;
    case OperationNearFadeOff: render.m_nFlags |= eCamera::FLAG_NO_NEAR_FADE; break;
    default: break;
    }
    return 1.0f;
}

void gcDoCameraOp::GetText(char* pBuffer) const
{
    gcAppendCameraText(pBuffer, m_camera);
    AppendTextF(pBuffer, ".%s\?\?\?( ",
                m_nOperation >= OperationAmbientColor && m_nOperation <= OperationCollisionMask ? "Set" : "");
    switch (m_nOperation) {
    case OperationAmbientColor:
        // All eight digits are printed, including the top byte that Evaluate ignores.
        AppendTextF(pBuffer, "0x%08x, ", m_nColor);
        gcAppendValueText(pBuffer, m_blendTime);
        break;
    case OperationFieldOfView:
    case OperationOrthoZoom:
        gcAppendValueText(pBuffer, m_value);
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_blendTime);
        break;
    case OperationFarDistance:
    case OperationMaterialOverride: gcAppendValueText(pBuffer, m_value); break;
    case OperationCollisionMask:
    case OperationAvoidanceMask: gcAppendMaskText(pBuffer, m_nMask); break;
    case OperationEffectOn:
    case OperationEffectOff:
        gcAppendValueText(pBuffer, m_value);
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_blendTime);
        AppendTextF(pBuffer, ", %s", m_effect.Get() ? m_effect.GetName() : "none");
        break;
    case OperationCameraEntity: gcAppendReferenceText(pBuffer, m_entity); break;
    default: break;
    }
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Viewport configuration

float gcDoViewportSetConfig::Evaluate() const
{
    switch (m_nOperation) {
    case OperationSetConfiguration:
        gcViewport::SetConfiguration(static_cast<gcViewport::gcConfig>(m_nConfiguration));
        break;
    case OperationFullScreen:
        // The layout is saved before SetConfiguration replaces it; OperationRestoreConfiguration
        // reads it back from s_prevConfig.
        gcViewport::s_prevConfig = gcViewport::s_curConfig;
        gcViewport::SetConfiguration(gcViewport::ConfigFull);
        gcUI::s_fullscreenUI.GetLetterboxFader().Reset();
        gcUI::s_fullscreenUI.GetScreenFader().Reset();
        gcViewport::s_bFullscreen = true;
        break;
    case OperationRestoreConfiguration:
        gcViewport::SetConfiguration(gcViewport::s_prevConfig);
        gcViewport::s_bFullscreen = false;
        break;
    case OperationRenderTarget:
        if (gcViewport::s_viewports) {
            gcViewport& viewport = *gcViewport::Get(gcViewport::s_nRenderTargetViewport);
            viewport.m_camera.m_renderCamera.m_renderTarget = m_renderTarget;
            // The view is active only while the handle leads to a real render target, so an empty
            // handle or one of another class turns it off.
            viewport.m_bActive = m_renderTarget.Get() != nullptr;
        }
        break;
    case OperationShowWorld:
    case OperationHideWorld:
    case OperationOrtho:
    case OperationPerspective: {
        int const nIndex = gcValueToInt(m_viewport);
        // The index comes from a script value, so it is checked before Get. With no viewports or
        // an index out of range nothing happens, yet the action still gives 1.0.
        if (!gcViewport::s_viewports || nIndex < 0 || nIndex >= gcViewport::s_nNumViewports)
            break;
        gcViewport& viewport = *gcViewport::Get(nIndex);
        if (m_nOperation == OperationShowWorld || m_nOperation == OperationHideWorld)
            viewport.m_bWorldView = m_nOperation == OperationShowWorld;
        else if (m_nOperation == OperationOrtho)
            gcSetCameraOrtho(viewport.m_camera);
        else
            gcSetCameraPerspective(viewport.m_camera);
        break;
    }
    default: break;
    }
    return 1.0f;
}

void gcDoViewportSetConfig::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "\?\?\?( ");
    switch (m_nOperation) {
    case OperationSetConfiguration:
    case OperationFullScreen:
    case OperationRestoreConfiguration: AppendText(pBuffer, "\?\?\?"); break;
    case OperationRenderTarget:
        AppendText(pBuffer,
                   m_renderTarget.m_nHandle == 0 ? "<none>"
                       : m_renderTarget.Get()    ? m_renderTarget.GetName()
                                                 : "[???]");
        break;
    case OperationShowWorld:
    case OperationHideWorld:
    case OperationOrtho:
    case OperationPerspective: gcAppendValueText(pBuffer, m_viewport); break;
    default: break;
    }
    AppendText(pBuffer, " )");
}
