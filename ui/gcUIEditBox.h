#pragma once
// A text control whose own text buffer is edited at a cursor: text is
// inserted and deleted there, the cursor blinks as a sprite drawn by the
// font printer, and while the box is focused it takes the keyboard and the
// dialog's left and right navigation. The buffer's capacity, stored with the
// text control, is the edit limit (capacity - 1 characters).
//
// Edit box block, version 4 (the only one read): the text control block,
// the edit flags u32, the blink period s32 (ticks), a sprite count s32
// (written as 1) and that many handles, the cursor sprite first; the rest
// are read and dropped, a negative count fails the read. The cursor and
// its blink are not stored: a loaded box has an empty text, cursor at 0.
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "effects/eSprite.h"
#include "ui/gcUITextControl.h"

#include <cstdint>

class gcUIEditBox : public gcUITextControl {
    // Type id 371, parent gcUITextControl.
    C_TYPE(gcUIEditBox)

public:
    // Bit of m_nEditFlags: the cursor is in its visible blink phase. Bit
    // 0x1 is stored and has no effect.
    static constexpr uint32_t s_nCursorVisible = 0x80000000u;
    static constexpr uint32_t s_nDefaultEditFlags = 0x80000001u;
    static constexpr unsigned int s_nVersion = 4;

    // Cursor visible at 0, no cursor sprite, blink period 600 ticks.
    explicit gcUIEditBox(cBase* pOwner) : gcUITextControl(pOwner) {}

    // The text control part and the five edit fields.
    gcUIEditBox& operator=(gcUIEditBox const& source);
    // As operator=, from another edit box only.
    void AssignCopy(cBase const* pSource) override;
    void Write(cFile& file) const override;
    // Another version or a failing text control block: false, past the
    // block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The text control's references and the cursor sprite.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // The widget's update; while focused, the dialog's navigation (left and
    // right move the cursor, up and down the focus), then the keyboard.
    void Update(cTimeValue dt, gcEventStackData const& stackData) override;
    // The widget's UI update, then the blink.
    void UpdateUI(cTimeValue dt, gcEventStackData const& stackData) override;
    // The widget's focus, then captures the focus while focused.
    void Focus(bool bOn, bool bNotify) override;
    // Not empty for UI updates while the blink period is above 0, nor for
    // updates while a keyboard is present.
    bool IsUpdateEmpty(bool bUI, bool bOwnHandlers) const override;
    // The text control's, then the cursor to the end of the text: a text
    // set from outside puts the cursor at its end.
    void OnTextChanged() override;
    // In the visible blink phase the cursor position and sprite, else -1
    // and none.
    int GetCursor(cHandleT<eSprite>* pSprite) const override;

    // Inserts pText at nPos (-1: the cursor) when all of it fits, else
    // nothing; the cursor moves along when nPos is at or before it.
    void InsertString(char16_t const* pText, int nPos);
    // Deletes up to nCount characters from nPos (-1: the cursor); the
    // cursor moves back by those deleted before it. An explicit nPos at or
    // past the end deletes nothing.
    void DeleteString(int nCount, int nPos);
    // Moves the cursor, clamped to the text; a move shows the cursor,
    // marks the size dirty and restarts the blink.
    void SetCursorPos(int nPos);
    void DeltaCursorPos(int nDelta) { SetCursorPos(m_nCursorPos + nDelta); }
    int GetCursorPos() const { return m_nCursorPos; }

    uint32_t m_nEditFlags = s_nDefaultEditFlags;
    cHandleT<eSprite> m_cursorSprite;
    // Ticks the cursor stays visible, then hidden; 0 or less stops it.
    int32_t m_nBlinkPeriod = 600;
    // 0 to the text's length.
    int32_t m_nCursorPos = 0;
    // Ticks left in the current blink phase.
    int32_t m_nBlinkCountdown = 0;

private:
    // The length of the text in the own buffer; 0 without one.
    int BufferLength() const;
    void HandleKeyboard();
    void HandleBlink(cTimeValue dt);
};
