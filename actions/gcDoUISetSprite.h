#pragma once
// How a widget looks and where it stands, each through a widget reference:
// - gcDoUISetSprite puts a sprite into one of a control's three sprite
//   slots;
// - gcDoUISetOrigin sets the anchor code of a widget or of the dialog the
//   reference names (1.0 also when it finds neither);
// - gcDoUISetState sets the properties its mask selects, in bit order:
//   position X and Y, control width and height, opacity, shown, enabled and
//   a sprite slot. A bit that needs a control on a widget that is none
//   refuses the whole action before anything changes.
// A sprite slot outside 0 to 2 changes nothing (a control has three).
//
// Blocks, each version 1 (read: exactly 1): the reference, then the slot
// and the sprite; the origin and the whole-dialog byte; the mask, the seven
// values, the slot and the sprite.
#include "actions/gcActionPattern.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcDoUISetSprite : public gcActionT<gcDoUISetSprite> {
    // Type id 367, parent gcAction, created by New.
    C_TYPE(gcDoUISetSprite)

public:
    explicit gcDoUISetSprite(cBase* pOwner) : gcActionT(pOwner), m_sprite(this) {}

    // 1.0 when the control was found; a changed slot refreshes its size.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUISetSprite> const s_form;

    gcDesiredUIWidgetHelper m_target;
    // 0 normal, 1 disabled, 2 highlighted.
    int32_t m_nSlot = 0;
    // Names no sprite when new: the slot is cleared.
    gcDesiredSprite m_sprite;
};

class gcDoUISetOrigin : public gcActionT<gcDoUISetOrigin> {
    // Type id 230, parent gcAction, created by New.
    C_TYPE(gcDoUISetOrigin)

public:
    explicit gcDoUISetOrigin(cBase* pOwner) : gcActionT(pOwner) {}

    // Always 1.0; the code is stored as it stands.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUISetOrigin> const s_form;

    gcDesiredUIWidgetHelper m_target;
    // An eSprite::eOrigin code.
    int32_t m_nOrigin = eSprite::ORIGIN_CENTRE;
    // The dialog the reference names, not a widget.
    bool m_bWholeDialog = false;
};

class gcDoUISetState : public gcActionT<gcDoUISetState> {
    // Type id 445, parent gcAction, created by New.
    C_TYPE(gcDoUISetState)

public:
    // Bits of m_nMask, applied in this order; higher bits do nothing.
    static constexpr uint32_t s_nX = 0x01;
    static constexpr uint32_t s_nY = 0x02;
    static constexpr uint32_t s_nWidth = 0x04;
    static constexpr uint32_t s_nHeight = 0x08;
    static constexpr uint32_t s_nOpacity = 0x10;
    static constexpr uint32_t s_nShown = 0x20;
    static constexpr uint32_t s_nEnabled = 0x40;
    static constexpr uint32_t s_nSprite = 0x80;
    // The bits that need a control.
    static constexpr uint32_t s_nControlOnly = s_nWidth | s_nHeight | s_nSprite;

    explicit gcDoUISetState(cBase* pOwner)
        : gcActionT(pOwner), m_x(this), m_y(this), m_width(this), m_height(this), m_opacity(this), m_shown(this),
          m_enabled(this), m_sprite(this)
    {
    }

    // 1.0 when the widget was found and is a control where the mask needs
    // one; each selected value is evaluated once, at its own step.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUISetState> const s_form;

    gcDesiredUIWidgetHelper m_target;
    uint32_t m_nMask = 0;
    gcDesiredValue m_x;
    gcDesiredValue m_y;
    gcDesiredValue m_width;
    gcDesiredValue m_height;
    // 0.0 to 1.0.
    gcDesiredValue m_opacity;
    // Non-zero shows (or enables), zero hides (or disables).
    gcDesiredValue m_shown;
    gcDesiredValue m_enabled;
    int32_t m_nSlot = 0;
    gcDesiredSprite m_sprite;
};
