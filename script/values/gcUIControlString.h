#pragma once
// A settable script text that is the text of a text control in a dialog:
// its own text, or one of its text entries.
//
// The control is the widget the reference names (a frame slot, the focused
// control or the one under the pointer, or a fixed widget of a dialog, in
// a shared dialog's live copy), when it is a text control.
//
// Block, version 2 (read: exactly 2): the string l-value block; the widget
// block (version 1, its version not examined); the text source (s32); the
// entry index (s32).
#include "core/cTypeRegistration.h"
#include "script/gcLValue.h"
#include "ui/gcDesiredUIWidget.h"

#include <cstdint>

class gcUITextControl;

class gcUIControlString : public gcStringLValue {
    // Type id 378, parent gcStringLValue, created by New.
    C_TYPE(gcUIControlString)

public:
    using gcStringLValue::Get;

    // m_nTextSource: this value works on the text entry m_nEntry; any other
    // number: on the control's own text.
    static constexpr int32_t s_nSourceEntry = 1;

    explicit gcUIControlString(cBase* pOwner) : gcStringLValue(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The value, then the fixed dialog when it resolves.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Replaces the buffer's text with "<widget>.Text", then "[entry]" for a
    // text entry.
    void GetName(char* pBuffer) const override;

    // The entry's text (none for an index outside the entries), or the text
    // the control shows; the empty text without a control or a text.
    void Get(char16_t* pBuffer, int nCapacity) const override;
    // The control's string-table entry when it is live; else the empty key.
    void Get(gcStringKey* pEntry) const override;
    // Hands the text, or the value, to the control's SetText at the entry
    // index (the own text when the source is not an entry); nothing without
    // a control.
    void Set(char16_t const* pText) const override;
    void Set(gcStringValue const* pSource) const override;

    gcDesiredUIWidgetHelper m_widget;
    int32_t m_nTextSource = 0;
    int32_t m_nEntry = 0;

private:
    // The named widget when it is a text control, else null.
    gcUITextControl* FindControl() const;
    // The index SetText takes: the entry's, or -1 for the own text.
    int SetIndex() const { return m_nTextSource == s_nSourceEntry ? m_nEntry : -1; }
};
