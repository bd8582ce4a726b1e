#pragma once
// The show-dialog action: opens a dialog on a UI layer, hides it, or hides
// every dialog of a layer, with the transition the dialog comes and goes
// with and two events the dialog runs when it has been shown and hidden.
//
// The dialog keeps pointers to the action that opened or closed it and to
// the action's events; they go with the action's pool, and the layer's
// pool-reset pass makes every dialog forget them first (gcUI and gcUIDialog
// OnMemPoolReset).
//
// Block version 12 (read: 9 to 12): the camera and dialog references, the
// flags, the transition kind, time, material and slide offsets, the three
// parameters, OnShown, OnHidden (none when empty), object 1, object 2
// (version 12), store result and result slot (from version 10).
#include "actions/gcActionPattern.h"
#include "camera/gcDesiredCamera.h"
#include "core/cBasePtr.h"
#include "core/cHandle.h"
#include "math/mVec3.h"
#include "script/gcEvent.h"
#include "script/gcExpression.h"
#include "script/gcLValue.h"
#include "ui/gcDesiredUIDialog.h"

#include <cstdint>

class eMaterial;
class gcUI;

class gcDoUIShowDialog : public gcActionT<gcDoUIShowDialog> {
    // Type id 138, parent gcAction, created by New.
    C_TYPE(gcDoUIShowDialog)

public:
    // Bits of m_nFlags; the others are kept as read.
    static constexpr uint32_t s_nShow = 0x1;
    static constexpr uint32_t s_nEased = 0x4;
    static constexpr uint32_t s_nWithoutFocus = 0x8;
    static constexpr uint32_t s_nFocusFirstControl = 0x10;
    // Show: the full-screen layer; hide all: every layer.
    static constexpr uint32_t s_nFullscreen = 0x20;
    static constexpr uint32_t s_nCurrentLayer = 0x40;
    static constexpr uint32_t s_nHideAll = 0x80;
    static constexpr uint32_t s_nOwnTransition = 0x100;
    static constexpr uint32_t s_nKeepValues = 0x200;
    // Show, focus the first control, current layer.
    static constexpr uint32_t s_nDefaultFlags = 0x51;

    explicit gcDoUIShowDialog(cBase* pOwner);

    // 0.0 without a dialog, or for a screen-fade transition whose material
    // is not loaded; else 1.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;
    // The dialog reference's text.
    void GetName(char* pBuffer) const override;

    static gcActionForm<gcDoUIShowDialog> const s_form;

    // The camera whose layer is meant without flags 0x20 and 0x40.
    gcDesiredCamera m_camera{this};
    gcDesiredUIDialog m_dialog{this};
    uint32_t m_nFlags = s_nDefaultFlags;
    // 0 none, 1 screen fade, 2 opacity, 3 scale, 4 slide.
    int32_t m_nTransitionKind = 0;
    // Seconds.
    gcDesiredValue m_transitionTime;
    cHandleT<eMaterial> m_transitionMaterial;
    mVec2 m_slideStart{0.0f, 0.0f};
    mVec2 m_slideEnd{0.0f, 0.0f};
    // Showing: the dialog's three numbers; hiding: parameter 1 is its
    // return value.
    gcDesiredValue m_param1;
    gcDesiredValue m_param2;
    gcDesiredValue m_param3;
    // The dialog's participants 1 and 2; none when absent.
    cBasePtrT<gcDesiredObject> m_pObject1;
    cBasePtrT<gcDesiredObject> m_pObject2;
    bool m_bStoreResult = false;
    // The temporary object (0 to 4) that receives the opened dialog.
    int32_t m_nResultSlot = 0;
    // "OnShown" and "OnHidden"; none when absent.
    cBasePtrT<gcEvent> m_pOnShown;
    cBasePtrT<gcEvent> m_pOnHidden;

private:
    // The layer shown on and hidden all: 0x40 the current one, else without
    // 0x20 the camera's; the full-screen layer when that gives none.
    gcUI* ChooseLayer() const;
};
