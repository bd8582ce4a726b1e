#pragma once
// The show-dialog action: opens a dialog on a UI layer, hides it, or hides
// every dialog of a layer, with the transition the dialog comes and goes
// with and two events the dialog runs when it has been shown and hidden.
//
// Only the settings that a dialog reads from the action that opens or
// closes it are here so far; the camera and dialog references, the
// parameters, the objects, the result slot, the stored form and the
// evaluation come with the action's own code.
#include "core/cBasePtr.h"
#include "core/cHandle.h"
#include "math/mVec3.h"
#include "script/gcEvent.h"
#include "script/gcExpression.h"
#include "script/gcLValue.h"

#include <cstdint>

class eMaterial;

class gcDoUIShowDialog : public gcAction {
public:
    // Bits of m_nFlags.
    static constexpr uint32_t s_nShow = 0x1;
    static constexpr uint32_t s_nEased = 0x4;
    static constexpr uint32_t s_nWithoutFocus = 0x8;
    static constexpr uint32_t s_nFocusFirstControl = 0x10;
    static constexpr uint32_t s_nOwnTransition = 0x100;
    static constexpr uint32_t s_nKeepValues = 0x200;
    // Show, focus the first control, current layer.
    static constexpr uint32_t s_nDefaultFlags = 0x51;

    explicit gcDoUIShowDialog(cBase* pOwner)
        : gcAction(pOwner), m_transitionTime(this), m_pOnShown(this), m_pOnHidden(this)
    {
    }

    uint32_t m_nFlags = s_nDefaultFlags;
    // 0 none, 1 screen fade, 2 opacity, 3 scale, 4 slide.
    int32_t m_nTransitionKind = 0;
    // Seconds.
    gcDesiredValue m_transitionTime;
    cHandleT<eMaterial> m_transitionMaterial;
    mVec2 m_slideStart{0.0f, 0.0f};
    mVec2 m_slideEnd{0.0f, 0.0f};
    // "OnShown" and "OnHidden"; none when absent.
    cBasePtrT<gcEvent> m_pOnShown;
    cBasePtrT<gcEvent> m_pOnHidden;
};
