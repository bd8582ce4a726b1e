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
// Only the text and its setting are here so far: measuring, drawing and the
// control's block are not, so the class is not created by type id yet (its
// record has no creation function).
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

class gcUITextControl : public gcUIControl {
    // Type id 512, parent gcUIControl.
    C_ABSTRACT_TYPE(gcUITextControl)

public:
    // Bits of m_nTextFlags; the others are stored and have no effect.
    static constexpr uint16_t s_nWordWrap = 0x8;
    static constexpr uint16_t s_nShadow = 0x10;
    static constexpr uint16_t s_nEllipsis = 0x20;
    static constexpr uint16_t s_nPassword = 0x40;
    // The text holds markup; kept by OnTextChanged.
    static constexpr uint16_t s_nHasTags = 0x8000;

    // No text source, empty arrays, control size (32, 4).
    explicit gcUITextControl(cBase* pOwner);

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

    bool IsPassword() const { return (m_nTextFlags & s_nPassword) != 0; }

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
    // The measured size of the text, cached by the layout.
    mVec2 m_textSize{0.0f, 0.0f};
    // The glyphs per font texture page of the last measure.
    uint16_t m_pageCounts[4] = {};

private:
    // Writes pValue's text into target (the empty text without a value).
    static void WriteValue(gcStringValue const* pValue, cArray<char16_t>& target);
};
