#include "ui/gcUITextControl.h"

#include "core/cStr.h"
#include "effects/eFont.h"
#include "script/gcStringTable.h"

C_TYPE_DEFINE(gcUITextControl, gcUIControl, .m_nTypeId = 512);

namespace {

// A string's text; a string without one reads as the empty text.
char16_t const* TextOf(gcString const& string)
{
    char16_t const* pText = string.GetText();
    return pText ? pText : u"";
}

} // namespace

gcUITextControl::gcUITextControl(cBase* pOwner) : gcUIControl(pOwner) { m_controlSize = mVec2{32.0f, 4.0f}; }

char16_t const* gcUITextControl::GetText() const
{
    if (gcStringTable const* pTable = m_textSource.Get()) {
        gcString const* pString = pTable->GetSubObject(m_textSource.m_subHandle, 0);
        return pString ? TextOf(*pString) : u"???";
    }
    return m_text.GetSize() > 0 ? m_text.GetData() : nullptr;
}

void gcUITextControl::SetText(char16_t const* pText, int nIndex)
{
    cArray<char16_t>* pTarget = nullptr;
    if (nIndex < 0)
        pTarget = &m_text;
    else if (nIndex < m_entries.GetSize())
        pTarget = &m_entries[nIndex];
    if (!pTarget || pTarget->GetSize() == 0)
        return;
    char16_t const* pNew = pText ? pText : u"";
    if (cStrCompare(pTarget->GetData(), pNew, false) == 0)
        return;
    cStrCopy(pTarget->GetData(), pNew, pTarget->GetSize());
    OnTextChanged();
}

void gcUITextControl::SetText(gcStringKey const& entry, int nOffset, int nIndex)
{
    gcStringTable const* pTable = entry.Get();
    gcString const* pFound = pTable ? pTable->GetSubObject(entry.m_subHandle, nOffset) : nullptr;
    if (m_text.GetSize() > 0) {
        SetText(pFound ? TextOf(*pFound) : nullptr, nIndex);
        return;
    }
    if (nIndex >= 0) {
        if (pFound)
            SetText(TextOf(*pFound), nIndex);
        return;
    }
    gcStringKey const source = pTable ? pTable->GetSubObjectHandle(entry.m_subHandle, nOffset) : gcStringKey{};
    if (source == m_textSource)
        return;
    m_textSource = source;
    OnTextChanged();
}

void gcUITextControl::SetText(gcStringValue const* pValue, int nIndex)
{
    if (nIndex < 0) {
        gcStringKey key;
        if (pValue)
            pValue->Get(&key);
        if (key.GetSubObject(0) || m_text.GetSize() == 0) {
            SetText(key, 0, -1);
            return;
        }
        WriteValue(pValue, m_text);
        OnTextChanged();
        return;
    }
    if (nIndex >= m_entries.GetSize() || m_entries[nIndex].GetSize() == 0)
        return;
    WriteValue(pValue, m_entries[nIndex]);
    OnTextChanged();
}

void gcUITextControl::OnTextChanged()
{
    if (eFont::HasTags(GetText()))
        m_nTextFlags |= s_nHasTags;
    else
        m_nTextFlags &= static_cast<uint16_t>(~s_nHasTags);
    SetSizeDirty();
}

void gcUITextControl::WriteValue(gcStringValue const* pValue, cArray<char16_t>& target)
{
    if (pValue)
        pValue->Get(target.GetData(), target.GetSize());
    else
        target[0] = u'\0';
}
