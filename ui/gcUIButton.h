#pragma once
// A text control that looks pressed while a pointer holds it down: its
// pressed sprite, or in the focused look its pressed focused sprite, which
// is also the sprite of its focus overlay. Confirmation reaches its message
// handlers as for any widget; the button does nothing of its own.
//
// Button block, version 1 (the only one read): the text control block, a
// sprite count s32 (written as 2) and that many handles: pressed, pressed
// focused. Handles past the two slots are read and dropped; a negative
// count fails the read. The pressed state is not stored.
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "effects/eSprite.h"
#include "ui/gcUITextControl.h"

#include <cstdint>

class gcUIButton : public gcUITextControl {
    // Type id 517, parent gcUITextControl.
    C_TYPE(gcUIButton)

public:
    // Bit of m_nButtonState; kept by UpdateUI.
    static constexpr uint32_t s_nPressed = 0x80000000u;
    static constexpr unsigned int s_nVersion = 1;
    static constexpr int s_nNumSprites = 2;

    // Not pressed, no extra sprites.
    explicit gcUIButton(cBase* pOwner) : gcUITextControl(pOwner) {}

    // The text control part, the state word and the two sprites.
    gcUIButton& operator=(gcUIButton const& source);
    // As operator=, from another button only.
    void AssignCopy(cBase const* pSource) override;
    void Write(cFile& file) const override;
    // Another version or a failing text control block: false, past the
    // block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The text control's references and the two sprites.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Enabled and pressed: the pressed focused sprite in the focused look
    // without the focus overlay, else (or when it does not resolve) the
    // pressed sprite; otherwise, or when neither resolves, the control's
    // choice.
    eSprite const* GetSpriteToDraw(unsigned int nDrawFlags) const override;
    // The pressed focused sprite when it resolves, else state sprite 2.
    eSprite const* GetFocusedSpriteToDraw() const override;
    // The widget's UI update, then the pressed state from the mouse and
    // each present remote with its pointer on, each overwriting it: held
    // down by its primary button over the button, focusable, the press
    // begun on it.
    void UpdateUI(cTimeValue dt, gcEventStackData const& stackData) override;
    // A focusable button always gets its UI update.
    bool IsUpdateEmpty(bool bUI, bool bOwnHandlers) const override;

    bool IsPressed() const { return (m_nButtonState & s_nPressed) != 0; }

    uint32_t m_nButtonState = 0;
    cHandleT<eSprite> m_pressedSprite;
    cHandleT<eSprite> m_pressedFocusedSprite;
};
