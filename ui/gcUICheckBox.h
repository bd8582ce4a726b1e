#pragma once
// A text control with a checked state: while checked it shows its checked
// sprites (normal, disabled, focused; the focused one is also the sprite of
// its focus overlay), and a change of state is told to its message handlers
// as system message 30 with parameter 0 1.0 (checked) or 0.0. It changes
// only through Check.
//
// Check box block, version 3 (the only one read): the text control block, a
// sprite count s32 (written as 3) and that many handles, checked sprites 0
// to 2. Handles past the three slots are read and dropped; a negative count
// fails the read. The checked state is not stored: a loaded box is
// unchecked.
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "effects/eSprite.h"
#include "ui/gcUITextControl.h"

#include <cstdint>

class gcUICheckBox : public gcUITextControl {
    // Type id 127, parent gcUITextControl.
    C_TYPE(gcUICheckBox)

public:
    // Bit of m_nCheckState.
    static constexpr uint32_t s_nChecked = 0x1;
    static constexpr unsigned int s_nVersion = 3;

    // Unchecked, no checked sprites.
    explicit gcUICheckBox(cBase* pOwner) : gcUITextControl(pOwner) {}

    // The text control part, the state word and the checked sprites.
    gcUICheckBox& operator=(gcUICheckBox const& source);
    // As operator=, from another check box only.
    void AssignCopy(cBase const* pSource) override;
    void Write(cFile& file) const override;
    // Another version or a failing text control block: false, past the
    // block. The box loads unchecked.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The text control's references and the checked sprites.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Checked: the checked sprite of the control's state index, else the
    // first checked sprite that resolves; unchecked, or with none
    // resolving, the control's choice.
    eSprite const* GetSpriteToDraw(unsigned int nDrawFlags) const override;
    // Checked sprite 2 when it resolves, else state sprite 2.
    eSprite const* GetFocusedSpriteToDraw() const override;

    // Sets the state; a change marks the size dirty and sends message 30
    // (the box the initiator, the dialog's participants 1 and 2) with
    // parameter 0 1.0 when now checked, else 0.0.
    void Check(bool bChecked);
    bool IsChecked() const { return (m_nCheckState & s_nChecked) != 0; }

    uint32_t m_nCheckState = 0;
    cHandleT<eSprite> m_checkedSprites[SPRITE_COUNT];
};
