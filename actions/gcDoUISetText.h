#pragma once
// The widget text actions, each on a text control named through a widget
// reference (0.0 and no change when it names none):
// - gcDoUISetText gives the control's main text, or one indexed text
//   entry, a text from a string-table entry and an offset, a string value,
//   or a string table and an index;
// - gcDoUISetTextColor sets one of the control's four colours;
// - gcDoUISetFont gives the control another font;
// - gcDoUISetTextSprite sets one entry of the control's inline sprites
//   (the list never grows).
//
// Blocks, each read at its own version only: the text version 6 (the
// source, the target entry, the reference, the entry key, the string value
// as a bare polymorphic member, the number, the string-table reference as
// a bare polymorphic member, the entry index); the colour, font and text
// sprite version 1 (the reference, then the slot and colour, the font, or
// the index and the sprite).
#include "actions/gcActionPattern.h"
#include "effects/eFont.h"
#include "script/gcDesiredPoint.h"
#include "script/gcDesiredStringTable.h"
#include "script/gcLValue.h"

#include <cstdint>

class gcDoUISetText : public gcActionT<gcDoUISetText> {
    // Type id 253, parent gcAction, created by New.
    C_TYPE(gcDoUISetText)

public:
    // Values of m_nSource; any other sets nothing and gives 1.0.
    enum : int32_t {
        SourceEntry = 0,
        SourceStringValue = 1,
        SourceTable = 2,
    };
    // The value of m_nTargetEntry that fills the indexed entry m_nEntryIndex.
    static constexpr int32_t s_nTargetIndexedEntry = 1;

    explicit gcDoUISetText(cBase* pOwner)
        : gcActionT(pOwner), m_pStringValue(this), m_pStringTable(this), m_number(this)
    {
    }

    // 1.0 when the control was found, except for a table source that names
    // no string (0.0, nothing set).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUISetText> const s_form;

    int32_t m_nSource = SourceEntry;
    int32_t m_nTargetEntry = 0;
    gcDesiredUIWidgetHelper m_target;
    // Source 0: the string.
    gcStringKey m_entry;
    // Source 1: the text.
    cBasePtrT<gcStringValue> m_pStringValue;
    // Source 2: the table.
    cBasePtrT<gcDesiredStringTable> m_pStringTable;
    // Source 0: the offset in entries; source 2: the string's index.
    gcDesiredValue m_number;
    int32_t m_nEntryIndex = 0;
};

class gcDoUISetTextColor : public gcActionT<gcDoUISetTextColor> {
    // Type id 506, parent gcAction, created by New.
    C_TYPE(gcDoUISetTextColor)

public:
    explicit gcDoUISetTextColor(cBase* pOwner) : gcActionT(pOwner) {}

    // 1.0 when the control was found, whatever the slot.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUISetTextColor> const s_form;

    gcDesiredUIWidgetHelper m_target;
    // 0 normal, 1 highlighted, 2 disabled, 3 shadow; others set nothing.
    int32_t m_nSlot = 0;
    uint32_t m_nColor = 0xFFFFFFFFu;
};

class gcDoUISetFont : public gcActionT<gcDoUISetFont> {
    // Type id 236, parent gcAction, created by New.
    C_TYPE(gcDoUISetFont)

public:
    explicit gcDoUISetFont(cBase* pOwner) : gcActionT(pOwner) {}

    // 1.0 when the control was found; a new handle (compared as a word)
    // refreshes its size.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUISetFont> const s_form;

    gcDesiredUIWidgetHelper m_target;
    cHandleT<eFont> m_font;
};

class gcDoUISetTextSprite : public gcActionT<gcDoUISetTextSprite> {
    // Type id 336, parent gcAction, created by New.
    C_TYPE(gcDoUISetTextSprite)

public:
    explicit gcDoUISetTextSprite(cBase* pOwner) : gcActionT(pOwner), m_index(this), m_sprite(this) {}

    // 1.0 when the control was found, whatever the index.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUISetTextSprite> const s_form;

    gcDesiredUIWidgetHelper m_target;
    gcDesiredValue m_index;
    // Names no sprite when new: the entry is cleared.
    gcDesiredSprite m_sprite;
};

// The handle of the sprite that reference resolves to (as an eSprite),
// the null handle for none.
cHandleT<eSprite> gcSpriteHandle(gcDesiredSprite const& reference, bool bValidate);
