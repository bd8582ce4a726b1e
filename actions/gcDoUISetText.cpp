/*
 * These actions change what a text control shows: its text, a colour slot, its font or an inline
 * sprite. Each looks up the control through its stored reference, gives 0.0 if there is none, and
 * otherwise passes the stored or evaluated values to the control's setter. Setting the text is the
 * involved case, as the text can come from a fixed string key, a string value object or a numbered
 * string of a table, and can go to one indexed entry of the control. The sprite helper here also
 * serves the sprite actions.
 */
#include "actions/gcDoUISetText.h"

#include "core/cStr.h"
#include "script/gcDesiredString.h"
#include "ui/gcUITextControl.h"

C_TYPE_DEFINE(gcDoUISetText, gcAction, .m_nTypeId = 253);
C_TYPE_DEFINE(gcDoUISetTextColor, gcAction, .m_nTypeId = 506);
C_TYPE_DEFINE(gcDoUISetFont, gcAction, .m_nTypeId = 236);
C_TYPE_DEFINE(gcDoUISetTextSprite, gcAction, .m_nTypeId = 336);

namespace {

using Text = gcDoUISetText;
using Colour = gcDoUISetTextColor;
using Font = gcDoUISetFont;
using TextSprite = gcDoUISetTextSprite;

// The entry key: the table's handle record, then the string's sub-handle.
// The walk reaches the table through the handle.
constexpr gcActionField<Text> s_entryField{
    0,
    ~0u,
    [](Text const& action, cWriteBlock& block) { action.m_entry.Write(block); },
    [](Text& action, cReadBlock& block) { action.m_entry.Read(block, gcOwningPool(&action)); },
    [](Text& action, Text const& source) { action.m_entry = source.m_entry; },
    [](Text& action, unsigned int nMask, gcVisitor pVisitor, void* pData, unsigned int nFlags) {
        cVisitReference(nMask, &action, action.m_entry.m_handle.Get(), pVisitor, pData, nFlags);
    },
};

// The fields of all three text sources are stored together, whichever one m_nSource selects, so
// changing the source leaves the layout alone.
constexpr gcActionField<Text> s_textFields[] = {
    gcField<&Text::m_nSource>(),      gcField<&Text::m_nTargetEntry>(),
    gcField<&Text::m_target>(),       s_entryField,
    gcField<&Text::m_pStringValue>(), gcField<&Text::m_number>(),
    gcField<&Text::m_pStringTable>(), gcField<&Text::m_nEntryIndex>(),
};
constexpr gcActionField<Colour> s_colourFields[] = {
    gcField<&Colour::m_target>(),
    gcField<&Colour::m_nSlot>(),
    gcField<&Colour::m_nColor>(),
};
constexpr gcActionField<Font> s_fontFields[] = {
    gcField<&Font::m_target>(),
    gcField<&Font::m_font>(),
};
constexpr gcActionField<TextSprite> s_textSpriteFields[] = {
    gcField<&TextSprite::m_target>(),
    gcField<&TextSprite::m_index>(),
    gcField<&TextSprite::m_sprite>(),
};

} // namespace

// The three numbers are the version written and the lowest and highest versions read, so this
// action accepts version 6 alone.
gcActionForm<Text> const gcDoUISetText::s_form{6, 6, 6, s_textFields};
gcActionForm<Colour> const gcDoUISetTextColor::s_form{1, 1, 1, s_colourFields};
gcActionForm<Font> const gcDoUISetFont::s_form{1, 1, 1, s_fontFields};
gcActionForm<TextSprite> const gcDoUISetTextSprite::s_form{1, 1, 1, s_textSpriteFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Text>("gcDoUISetText"),
    gcActionClassOf<Colour>("gcDoUISetTextColor"),
    gcActionClassOf<Font>("gcDoUISetFont"),
    gcActionClassOf<TextSprite>("gcDoUISetTextSprite"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);

// Shared lookup for the four actions. The cast depends on the same type being passed to GetWidget,
// and the callers must test the result for null.
gcUITextControl* TextControl(gcDesiredUIWidgetHelper const& target)
{
    return static_cast<gcUITextControl*>(target.GetWidget(gcUITextControl::Type(), true));
}

} // namespace

// Resolves a sprite reference to the handle that the control setters take. The flag is passed on
// to the reference, so each caller decides whether the lookup validates.
cHandleT<eSprite> gcSpriteHandle(gcDesiredSprite const& reference, bool bValidate)
{
    return cHandleT<eSprite>(reference.Get(bValidate));
}

// ---------------------------------------------------------------------------
// Text

float gcDoUISetText::Evaluate() const
{
    gcUITextControl* const pControl = TextControl(m_target);
    if (!pControl)
        return 0.0f;
    // An index of -1 means that no particular entry is addressed; the stored index counts only in
    // the indexed mode.
    int const nIndex = m_nTargetEntry == s_nTargetIndexedEntry ? m_nEntryIndex : -1;
    // A source code outside these three sets nothing, yet the action still gives 1.0 because the
    // control was found.
    switch (m_nSource) {
    // The number accompanies the key as an integer, and GetText shows it as an addition to the
    // entry.
    case SourceEntry: pControl->SetText(m_entry, gcValueToInt(m_number), nIndex); break;
    case SourceStringValue: pControl->SetText(m_pStringValue.Get(), nIndex); break;
    case SourceTable: {
        gcDesiredStringTable const* const pReference = m_pStringTable.Get();
        gcStringTable const* const pTable = pReference ? pReference->Get(true) : nullptr;
        if (!pTable)
            return 0.0f;
        int const nString = gcValueToInt(m_number);
        // The number must name an existing string, and a slot of the table may also be null. In a
        // table of three strings, 0 to 2 can succeed, while -1 and 3 give 0.0 and leave the
        // control's text as it was.
        if (nString < 0 || nString >= pTable->m_strings.GetSize() || !pTable->m_strings[nString])
            return 0.0f;
        // The number has already picked the string, so 0 is passed in its place; passing it again
        // would count it twice. The key is built from handles to the table and the string, in the
        // same form as the stored entry.
        pControl->SetText(gcStringKey{cHandleT<gcStringTable>(pTable), pTable->m_strings[nString]->GetHandle()}, 0,
                          nIndex);
        break;
    }
    default: break;
    }
    return 1.0f;
}

void gcDoUISetText::GetText(char* pBuffer) const
{
    char target[s_nActionArgumentText] = "";
    gcAppendWidgetText(target, m_target);
    // The index is appended to the target text, so entry 2 shows as the widget's text followed by
    // [2].
    if (m_nTargetEntry == s_nTargetIndexedEntry)
        cStrAppend(target, static_cast<int>(sizeof target), "[%i]", m_nEntryIndex);
    // The source is put together in a buffer of its own because the final format needs it as one
    // finished string between its brackets.
    char source[4096] = "";
    switch (m_nSource) {
    case SourceEntry:
        gcAppendStringKeyText(source, m_entry, true);
        // The number is optional for this source, and without one the plus sign is left out as
        // well.
        if (m_number.Get()) {
            AppendText(source, " + ");
            gcAppendValueText(source, m_number);
        }
        break;
    case SourceStringValue:
        // A missing string value or table reference shows as question marks, so an incomplete
        // action can still be displayed.
        if (gcStringValue const* pValue = m_pStringValue.Get())
            pValue->GetName(source);
        else
            AppendText(source, "???");
        break;
    case SourceTable:
        if (gcDesiredStringTable const* pReference = m_pStringTable.Get()) {
            pReference->GetName(source);
            AppendText(source, "[");
            gcAppendValueText(source, m_number);
            AppendText(source, "]");
        } else {
            AppendText(source, "???");
        }
        break;
    default: break;
    }
    AppendTextF(pBuffer, "%s.SetText( [%s] )", target, source);
}

// ---------------------------------------------------------------------------
// Colour

float gcDoUISetTextColor::Evaluate() const
{
    gcUITextControl* const pControl = TextControl(m_target);
    if (!pControl)
        return 0.0f;
    // The stored number becomes a colour only here; the block and GetText both work with the raw
    // integer.
    pControl->SetColor(m_nSlot, eColor(m_nColor));
    return 1.0f;
}

void gcDoUISetTextColor::GetText(char* pBuffer) const
{
    char target[s_nActionArgumentText] = "";
    gcAppendWidgetText(target, m_target);
    AppendTextF(pBuffer, "%s.SetTextColor( \?\?\?, 0x%8X )", target, m_nColor);
}

// ---------------------------------------------------------------------------
// Font

float gcDoUISetFont::Evaluate() const
{
    gcUITextControl* const pControl = TextControl(m_target);
    if (!pControl)
        return 0.0f;
    // The font member is handed over directly, with no script value to evaluate first.
    pControl->SetFont(m_font);
    return 1.0f;
}

void gcDoUISetFont::GetText(char* pBuffer) const
{
    char target[s_nActionArgumentText] = "";
    gcAppendWidgetText(target, m_target);
    AppendTextF(pBuffer, "%s.SetFont( %s )", target, m_font.GetName());
}

// ---------------------------------------------------------------------------
// Inline sprites

float gcDoUISetTextSprite::Evaluate() const
{
    gcUITextControl* const pControl = TextControl(m_target);
    if (!pControl)
        return 0.0f;
    // The sprite is resolved without validation, as in gcDoUISetSprite, and before the index is
    // evaluated.
    cHandleT<eSprite> const sprite = gcSpriteHandle(m_sprite, false);
    // The index is a script value, evaluated anew on each run and converted to an integer, so one
    // action can address different inline sprites over time.
    pControl->SetInlineSprite(gcValueToInt(m_index), sprite);
    return 1.0f;
}

void gcDoUISetTextSprite::GetText(char* pBuffer) const
{
    char target[s_nActionArgumentText] = "";
    gcAppendWidgetText(target, m_target);
    AppendTextF(pBuffer, "%s.SetTextSprite( ", target);
    gcAppendValueText(pBuffer, m_index);
    AppendText(pBuffer, ", ");
    gcAppendReferenceText(pBuffer, m_sprite);
    AppendText(pBuffer, " )");
}
