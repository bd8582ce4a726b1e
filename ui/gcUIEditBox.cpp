/*
 * Lets the player edit text in a buffer of fixed size, with a blinking cursor. While the box has
 * the focus, Update turns directions and keys into calls that insert, delete or move the cursor,
 * and UpdateUI runs the blink separately. Both paths share the cursor position, its visible flag
 * and the blink countdown, and every cursor move goes through SetCursorPos so that they stay in
 * step. Edits made here notify the base class directly, because the box's own OnTextChanged sends
 * the cursor to the end of the text.
 */
#include "ui/gcUIEditBox.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "platform/eInputKeyboard.h"
#include "ui/gcUIDialog.h"

#include <algorithm>

C_TYPE_DEFINE(gcUIEditBox, gcUITextControl, .m_nTypeId = 371);

namespace {

// Counts UTF-16 units up to the terminator, so a character stored as a surrogate pair counts as
// two. The pointer must not be null.
int Length(char16_t const* pText)
{
    int n = 0;
    while (pText[n])
        ++n;
    return n;
}

} // namespace

gcUIEditBox& gcUIEditBox::operator=(gcUIEditBox const& source)
{
    gcUITextControl::operator=(source);
    m_nEditFlags = source.m_nEditFlags;
    m_cursorSprite = source.m_cursorSprite;
    m_nBlinkPeriod = source.m_nBlinkPeriod;
    m_nCursorPos = source.m_nCursorPos;
    m_nBlinkCountdown = source.m_nBlinkCountdown;
    return *this;
}

void gcUIEditBox::AssignCopy(cBase const* pSource)
{
    if (auto const* pBox = dcast<gcUIEditBox const*>(pSource); pBox && pBox != this)
        operator=(*pBox);
}

void gcUIEditBox::Write(cFile& file) const
{
    // Read must take the fields in this same order. The cursor position and countdown are not
    // stored; Read starts both at zero.
    cWriteBlock block(file, s_nVersion);
    gcUITextControl::Write(file);
    block.Write(static_cast<unsigned int>(m_nEditFlags));
    block.Write(static_cast<int>(m_nBlinkPeriod));
    WriteSprites(block, &m_cursorSprite, 1);
    block.End();
}

bool gcUIEditBox::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    if (block.GetVersion() != s_nVersion || !gcUITextControl::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    unsigned int nFlags = 0;
    block.Read(nFlags);
    m_nEditFlags = nFlags;
    int nPeriod = 0;
    block.Read(nPeriod);
    m_nBlinkPeriod = nPeriod;
    m_nCursorPos = 0;
    m_nBlinkCountdown = 0;
    // The sprite goes to the pool that holds this box, not to the pPool passed in.
    return ReadSprites(block, cMemPool::GetPoolFromPtrOrFallback(this), &m_cursorSprite, 1) && !file.HasFailed();
}

void gcUIEditBox::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                  void* pData, unsigned int nFlags)
{
    gcUITextControl::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_cursorSprite.Get(), pVisitor, pData, nFlags);
}

// The array's size is the capacity; the text itself ends at the terminator.
int gcUIEditBox::BufferLength() const { return m_text.GetSize() > 0 ? Length(m_text.GetData()) : 0; }

void gcUIEditBox::InsertString(char16_t const* pText, int nPos)
{
    if (!pText || !pText[0] || m_text.GetSize() == 0)
        return;
    // Summed in 64 bits below so that the check cannot overflow. In a buffer of 8, a text of 3
    // accepts 4 more, as 3 + 4 + 1 is 8, but refuses 5.
    int const nLength = BufferLength();
    int const nInsert = Length(pText);
    // No partial insert: all of it and the terminator must fit.
    if (int64_t{nLength} + nInsert + 1 > m_text.GetSize())
        return;
    // A negative position stands for the cursor.
    if (nPos < 0)
        nPos = m_nCursorPos;
    char16_t* const pBuffer = m_text.GetData();
    if (nPos >= nLength) {
        cStrCat(pBuffer, pText, m_text.GetSize());
    } else {
        // The tail moves right over itself, terminator included, so it is copied from the back.
        // Inserting XY at 1 into abcd first moves bcd up by two, then fills the gap to give
        // aXYbcd.
        std::copy_backward(pBuffer + nPos, pBuffer + nLength + 1, pBuffer + nLength + 1 + nInsert);
        std::copy(pText, pText + nInsert, pBuffer + nPos);
    }
    // Text inserted at the cursor also pushes it on, so typing continues after the new character.
    // This has to follow the change to the buffer, because SetCursorPos clamps to the current
    // length.
    if (nPos <= m_nCursorPos)
        SetCursorPos(m_nCursorPos + nInsert);
    gcUITextControl::OnTextChanged();
}

void gcUIEditBox::DeleteString(int nCount, int nPos)
{
    if (nCount <= 0 || m_text.GetSize() == 0)
        return;
    int const nLength = BufferLength();
    bool const bAtCursor = nPos < 0;
    if (bAtCursor)
        nPos = m_nCursorPos;
    if (nPos >= nLength) {
        // The cursor at the end deletes nothing but still reports.
        if (bAtCursor)
            gcUITextControl::OnTextChanged();
        return;
    }
    // A count that reaches past the end is cut to what is there. The copy below also moves the
    // terminator, which shortens the text.
    int const nDeleted = std::min(nCount, nLength - nPos);
    char16_t* const pBuffer = m_text.GetData();
    std::copy(pBuffer + nPos + nDeleted, pBuffer + nLength + 1, pBuffer + nPos);
    // Only deleted characters in front of the cursor pull it back. With the cursor at 4, deleting
    // 3 from position 2 moves it by 2, to where the gap was.
    if (nPos < m_nCursorPos)
        SetCursorPos(m_nCursorPos - std::min(nDeleted, m_nCursorPos - nPos));
    gcUITextControl::OnTextChanged();
}

void gcUIEditBox::SetCursorPos(int nPos)
{
    // Clamping here lets callers pass one step beyond either end.
    nPos = std::clamp(nPos, 0, BufferLength());
    if (nPos == m_nCursorPos)
        return;
    m_nCursorPos = nPos;
    // A moved cursor shows at once and gets a full blink period, so it does not vanish while the
    // player is moving it.
    m_nEditFlags |= s_nCursorVisible;
    SetSizeDirty();
    m_nBlinkCountdown = m_nBlinkPeriod;
}

int gcUIEditBox::GetCursor(cHandleT<eSprite>* pSprite) const
{
    // In the hidden half of the blink the caller gets an empty sprite and -1 instead of a
    // position.
    if (!(m_nEditFlags & s_nCursorVisible)) {
        *pSprite = cHandleT<eSprite>();
        return -1;
    }
    *pSprite = m_cursorSprite;
    return m_nCursorPos;
}

void gcUIEditBox::OnTextChanged()
{
    gcUITextControl::OnTextChanged();
    char16_t const* pText = GetText();
    SetCursorPos(pText ? Length(pText) : 0);
}

void gcUIEditBox::Focus(bool bOn, bool bNotify)
{
    gcUITextControl::Focus(bOn, bNotify);
    CaptureFocus(bOn);
}

bool gcUIEditBox::IsUpdateEmpty(bool bUI, bool bOwnHandlers) const
{
    // The UI update is needed for blinking, the ordinary one for reading the keyboard; without
    // either reason the base class decides.
    if (bUI ? m_nBlinkPeriod > 0 : eInputKeyboard::s_state.m_bPresent)
        return false;
    return gcUITextControl::IsUpdateEmpty(bUI, bOwnHandlers);
}

void gcUIEditBox::Update(cTimeValue dt, gcEventStackData const& stackData)
{
    gcUITextControl::Update(dt, stackData);
    if (!GetWidgetFlag(s_nFocused))
        return;
    if (m_pParentDialog) {
        // Left and right stay inside the text, while up and down move the focus on from the
        // dialog's focused control.
        switch (m_pParentDialog->CheckNextNeighbor()) {
        case NEIGHBOR_LEFT: SetCursorPos(m_nCursorPos - 1); break;
        case NEIGHBOR_RIGHT: SetCursorPos(m_nCursorPos + 1); break;
        case NEIGHBOR_UP: m_pParentDialog->FocusNextControl(NEIGHBOR_UP, nullptr); break;
        case NEIGHBOR_DOWN: m_pParentDialog->FocusNextControl(NEIGHBOR_DOWN, nullptr); break;
        default: break;
        }
    }
    HandleKeyboard();
}

void gcUIEditBox::HandleKeyboard()
{
    eInputKeyboard::eInputState const& keyboard = eInputKeyboard::s_state;
    auto const pressed = [&](int nKey) { return keyboard.m_buttons[nKey].m_bPressed; };
    auto const repeated = [&](int nKey) { return keyboard.m_buttons[nKey].m_bRepeat; };
    // One chain, so at most one key acts per update, and the typed character comes last.
    if (pressed(eInputKeyboard::KEY_TAB)) {
        if (m_pParentDialog)
            m_pParentDialog->FocusNextControl(
                keyboard.m_buttons[eInputKeyboard::KEY_SHIFT].m_nRaw != 0 ? NEIGHBOR_LEFT : NEIGHBOR_RIGHT, nullptr);
    } else if (pressed(eInputKeyboard::KEY_BACKSPACE)) {
        // At position 0 the argument would be -1, which DeleteString takes as the cursor, and the
        // character after it would go.
        if (m_nCursorPos > 0)
            DeleteString(1, m_nCursorPos - 1);
    } else if (pressed(eInputKeyboard::KEY_DELETE)) {
        // Passing the position explicitly means that Delete at the end of the text reports no
        // change.
        DeleteString(1, m_nCursorPos);
    } else if (repeated(eInputKeyboard::KEY_LEFT)) {
        SetCursorPos(m_nCursorPos - 1);
    } else if (repeated(eInputKeyboard::KEY_RIGHT)) {
        SetCursorPos(m_nCursorPos + 1);
    } else if (pressed(eInputKeyboard::KEY_HOME)) {
        SetCursorPos(0);
    } else if (pressed(eInputKeyboard::KEY_END)) {
        SetCursorPos(BufferLength());
    } else if (keyboard.m_nChar != 0 && keyboard.m_nChar != 8 && keyboard.m_nChar != 9) {
        // Characters 8 and 9 are backspace and tab, which are handled as keys above and must not
        // enter the text.
        char16_t const typed[2] = {static_cast<char16_t>(keyboard.m_nChar), u'\0'};
        InsertString(typed, -1);
    }
}

void gcUIEditBox::UpdateUI(cTimeValue dt, gcEventStackData const& stackData)
{
    gcUITextControl::UpdateUI(dt, stackData);
    HandleBlink(dt);
}

void gcUIEditBox::HandleBlink(cTimeValue dt)
{
    // With a period of 500 and steps of 200 the countdown goes 300, 100, -100; the third step
    // toggles the cursor and restarts at 500, dropping the overshoot.
    if (m_nBlinkCountdown > 0) {
        m_nBlinkCountdown -= static_cast<int32_t>(dt);
        if (m_nBlinkCountdown <= 0)
            m_nEditFlags ^= s_nCursorVisible;
    }
    // A countdown of zero, as after Read, is only loaded here without a toggle. With a period of
    // zero it never rises, so the cursor does not blink.
    if (m_nBlinkCountdown <= 0)
        m_nBlinkCountdown = m_nBlinkPeriod;
}
