#pragma once
// How cameras and viewports draw:
// - gcDoCameraOp applies one of fourteen operations to a game camera:
//   blends its ambient colour, field of view or orthographic zoom, sets its
//   far distance, material override, collision masks or camera entity,
//   switches a camera effect or the near fade, and sets or clears its
//   alternate-control flag. It passes the start of the camera-mode actions:
//   a camera, and an override field equal to that flag.
// - gcDoViewportSetConfig applies one of eight operations to the
//   split-screen viewports: a layout, full screen and back, the fifth
//   view's render target, the world shown or hidden, orthographic or
//   perspective projection.
// Render targets and camera effects of another class count as none.
//
// Blocks: the camera operation version 2 (read: 1 and 2; 1 lacks the
// entity): the camera reference, the operation, the override byte, the
// value, the blend time, the mask, the colour, the camera effect, the
// entity reference. The viewport operation version 3 (read: exactly 3): the
// operation, the layout, the render target, the viewport.
#include "actions/gcActionPattern.h"
#include "camera/gcDesiredCamera.h"
#include "camera/gcViewport.h"
#include "render/eCameraEffect.h"
#include "render/eRenderTarget.h"
#include "script/gcDesiredEntity.h"

#include <cstdint>

class gcCamera;

// The switches between the projections, which keep the field of view and
// the zoom: the alternate flag changes, and the frustum is rebuilt when it
// is not of the new kind yet (perspective with the configured near and far
// distances).
void gcSetCameraOrtho(gcCamera& camera);
void gcSetCameraPerspective(gcCamera& camera);

class gcDoCameraOp : public gcActionT<gcDoCameraOp> {
    // Type id 589, parent gcAction, created by New.
    C_TYPE(gcDoCameraOp)

public:
    // Values of m_nOperation; any other does nothing.
    enum : int32_t {
        OperationAmbientColor = 0,
        OperationFieldOfView = 1,
        OperationOrthoZoom = 2,
        OperationFarDistance = 3,
        OperationMaterialOverride = 4,
        OperationCollisionMask = 5,
        OperationOverrideOn = 6,
        OperationOverrideOff = 7,
        OperationEffectOn = 8,
        OperationEffectOff = 9,
        OperationAvoidanceMask = 10,
        OperationCameraEntity = 11,
        OperationNearFadeOn = 12,
        OperationNearFadeOff = 13,
    };

    explicit gcDoCameraOp(cBase* pOwner) : gcActionT(pOwner), m_value(this), m_blendTime(this) {}

    // 1.0 when the camera passed the start.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoCameraOp> const s_form;

    gcDesiredCamera m_camera{this};
    int32_t m_nOperation = OperationAmbientColor;
    bool m_bOverride = false;
    // A field of view, zoom, far distance, material index or effect slot.
    gcDesiredValue m_value;
    // Seconds.
    gcDesiredValue m_blendTime;
    uint32_t m_nMask = 0xFFFFFFFFu;
    // Red in bits 16 to 23, green 8 to 15, blue 0 to 7; the top byte unused.
    uint32_t m_nColor = 0;
    cHandleT<eCameraEffect> m_effect;
    gcDesiredEntity m_entity{this};
};

class gcDoViewportSetConfig : public gcActionT<gcDoViewportSetConfig> {
    // Type id 169, parent gcAction, created by New.
    C_TYPE(gcDoViewportSetConfig)

public:
    // Values of m_nOperation; any other does nothing.
    enum : int32_t {
        OperationSetConfiguration = 0,
        OperationFullScreen = 1,
        OperationRestoreConfiguration = 2,
        OperationRenderTarget = 3,
        OperationShowWorld = 4,
        OperationHideWorld = 5,
        OperationOrtho = 6,
        OperationPerspective = 7,
    };

    explicit gcDoViewportSetConfig(cBase* pOwner) : gcActionT(pOwner), m_viewport(this) {}

    // Always 1.0. The viewport operations leave an index outside 0 to 4
    // alone.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoViewportSetConfig> const s_form;

    int32_t m_nOperation = OperationSetConfiguration;
    // A gcViewport::gcConfig.
    int32_t m_nConfiguration = gcViewport::ConfigFull;
    cHandleT<eRenderTarget> m_renderTarget;
    // Empty: viewport 0.
    gcDesiredValue m_viewport;
};
