#pragma once
// The drawable leaf widget of a dialog: one sprite chosen by its state
// (normal, disabled, focused), an optional focus sprite over it, and the
// content its subclasses draw. The text control and the buttons, boxes and
// marquees derive from it.
//
// Only the fields and construction are here so far: drawing, measuring and
// the control's block are not, so the class is not created by type id yet
// (its record has no creation function).
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "effects/eSprite.h"
#include "math/mVec3.h"
#include "ui/gcUIWidget.h"

#include <cstdint>

class gcUIControl : public gcUIWidget {
    // Type id 513, parent gcUIWidget.
    C_ABSTRACT_TYPE(gcUIControl)

public:
    // Bits of m_nControlFlags; the others are stored and have no effect.
    static constexpr uint32_t s_nTiled = 0x1;
    static constexpr uint32_t s_nFocusOverlay = 0x2;
    static constexpr uint32_t s_nSpriteSize = 0x4;
    static constexpr uint32_t s_nShadowed = 0x40;

    // The state sprites by index.
    enum : int {
        SPRITE_NORMAL = 0,
        SPRITE_DISABLED = 1,
        SPRITE_FOCUSED = 2,
        SPRITE_COUNT = 3,
    };

    explicit gcUIControl(cBase* pOwner) : gcUIWidget(pOwner) {}

    uint32_t m_nControlFlags = s_nSpriteSize;
    cHandleT<eSprite> m_stateSprites[SPRITE_COUNT];
    // The control's own size in UI units, when not its sprite's.
    mVec2 m_controlSize{32.0f, 32.0f};
};
