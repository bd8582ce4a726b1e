#pragma once
// The control that shows text: a string-table entry or text of its own, the
// numbers, sub-texts and sprites its markup shows, a font, four colours, a
// wrap width and text flags.
//
// The text (GetText) is, in this order: the text source's entry when it is
// live in its table; "???" when only the table resolves; the own text
// buffer when it has room; none. A control whose text buffer has no room is
// in reference mode: setting a text from a string table stores the entry
// rather than copying its text.
//
// The text is measured by the font printer only in a layout pass (draw flag
// 0x4) when the size is dirty or 0x2 forces it; every other size query and
// every draw uses the cached size and glyph counts per font page.
//
// Text control block, version 2 (reads 1 and 2): the control block, the text
// source (table handle, entry sub-handle u32), the text capacity s32,
// (version 1 only: four retired 16-bit values), the font handle, the text
// anchor s32, the normal, focused, disabled and shadow colours (4 x u32),
// the wrap width s16, the text flags u16, the parameter count s32, the entry
// count s32 and each entry's capacity s32, then (version 2 only) the inline
// sprite count s32 and that many handles. Texts and parameter values are
// never stored: the buffer and every entry load empty. A capacity or
// parameter count that is negative or above its limit below fails the read.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "effects/eSprite.h"
#include "math/mVec3.h"
#include "platform/eColor.h"
#include "script/gcLValue.h"
#include "ui/gcUIControl.h"

#include <cstdint>

class eFont;
struct eFontDraw;

class gcUITextControl : public gcUIControl {
    // Type id 512, parent gcUIControl.
    C_TYPE(gcUITextControl)

public:
    // Bits of m_nTextFlags; the others are stored and have no effect.
    static constexpr uint16_t s_nWordWrap = 0x8;
    static constexpr uint16_t s_nShadow = 0x10;
    static constexpr uint16_t s_nEllipsis = 0x20;
    static constexpr uint16_t s_nPassword = 0x40;
    // The text holds markup; kept by OnTextChanged.
    static constexpr uint16_t s_nHasTags = 0x8000;
    // Drawn for every character of a password.
    static constexpr char16_t s_nMaskChar = u'*';

    static constexpr unsigned int s_nVersion = 2;
    static constexpr unsigned int s_nOldestVersion = 1;
    // The largest text buffer or entry a block may ask for, in characters
    // with the terminator (the edit box's script buffer).
    static constexpr int s_nMaxTextCapacity = 4096;
    // The most text parameters a block may ask for: no bytes stand behind
    // the count.
    static constexpr int s_nMaxParameters = 1024;

    // No text source, empty arrays, control size (32, 4).
    explicit gcUITextControl(cBase* pOwner);

    // The control part and every field, the arrays with their contents, the
    // cached size and glyph counts too.
    gcUITextControl& operator=(gcUITextControl const& source);
    // As operator=, from another text control only.
    void AssignCopy(cBase const* pSource) override;
    void Write(cFile& file) const override;
    // Another version, a failing control block or a capacity or count out of
    // range: false, past the block. OnTextChanged follows a good read.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The control's references, the text source's table, the font and the
    // inline sprites.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // The text's size: measured again in a layout pass (0x4) when the size
    // is dirty or 0x2 asks, else the cached size.
    void GetAdditionalDrawSize(mVec2* pSize, unsigned int nDrawFlags) const override;
    // Prints the text in a box at least the control size, centred on the
    // content, turned and scaled with the widget.
    void OnDraw(eCamera const& camera, mOCS const& frame, mVec2 const& contentPos, mVec2 const& contentSize,
                float fOpacity, float fScale, float fAngle, unsigned int nDrawFlags) override;

    // The text shown (see the top of this file); null for none.
    char16_t const* GetText() const;

    // Copies pText (null: the empty text) into the own text buffer for
    // nIndex < 0, else into text entry nIndex, cut to the target's room;
    // nothing when the target has no room or already holds that text.
    // OnTextChanged follows a change.
    void SetText(char16_t const* pText, int nIndex);
    // The string nOffset places after entry's (which must itself be live).
    // In reference mode with nIndex < 0 that string's key becomes the text
    // source (the empty key when the table does not resolve); in reference
    // mode with nIndex >= 0 its text is set when it is found. Otherwise its
    // text, or none when it is not found, is set at nIndex.
    void SetText(gcStringKey const& entry, int nOffset, int nIndex);
    // For nIndex < 0: the value's string-table entry when it is live, or
    // always in reference mode, as the string form with offset 0; else the
    // value's text straight into the own text buffer (empty without a
    // value). For nIndex >= 0: the value's text into that entry when it has
    // room. Writing a value's text always counts as a change.
    void SetText(gcStringValue const* pValue, int nIndex);

    // After the text changed: marks whether it holds markup, and the size
    // dirty.
    virtual void OnTextChanged();
    // The cursor's character position, -1 for none, and its sprite in
    // *pSprite; none here.
    virtual int GetCursor(cHandleT<eSprite>* pSprite) const;

    bool IsPassword() const { return (m_nTextFlags & s_nPassword) != 0; }
    // Sets or clears the password flag and marks the size dirty.
    void SetPassword(bool bOn);
    // Colour nIndex: 0 normal, 1 focused, 2 disabled, 3 shadow; others
    // nothing.
    void SetColor(int nIndex, eColor colour);
    // Sets the font, marking the size dirty when it changes.
    void SetFont(cHandleT<eFont> font);
    // Sets inline sprite nIndex when the array holds it, marking the size
    // dirty when it changes.
    void SetInlineSprite(int nIndex, cHandleT<eSprite> sprite);
    // Text parameter nIndex; 0.0 outside the array.
    float GetParameter(int nIndex) const;
    // Sets text parameter nIndex inside the array, marking the size dirty
    // when the value changes.
    void SetParameter(int nIndex, float fValue);
    // The printer flags of the text flags.
    uint32_t GetPrinterFlags() const;

    // The string-table entry shown as the text.
    gcStringKey m_textSource;
    // The own text, zero-terminated; its size counts the terminator.
    cArray<char16_t> m_text;
    // The numbers the markup shows.
    cArray<float> m_parameters;
    // The sub-texts the markup shows, each zero-terminated.
    cArray<cArray<char16_t>> m_entries;
    // The sprites the markup shows.
    cArray<cHandleT<eSprite>> m_inlineSprites;
    eSprite::eOrigin m_nTextAnchor = eSprite::ORIGIN_MIDDLE_LEFT;
    eColor m_normalColor{0xFFFFFFFFu};
    eColor m_focusedColor{0xFFFFFF00u};
    eColor m_disabledColor{0xFF808080u};
    eColor m_shadowColor{0xFF000000u};
    cHandleT<eFont> m_font;
    int16_t m_nWrapWidth = 320;
    uint16_t m_nTextFlags = 0;
    // The measured size of the text, cached by the layout (a size query).
    mutable mVec2 m_textSize{0.0f, 0.0f};
    // The glyphs per font texture page of the last measure.
    mutable uint16_t m_pageCounts[4] = {};

private:
    // The printer request shared by the measure and the draw.
    void FillRequest(eFontDraw& request, char16_t const* pText) const;
    // Writes pValue's text into target (the empty text without a value).
    static void WriteValue(gcStringValue const* pValue, cArray<char16_t>& target);
};
