/*
 * Tracks whether a pointer is holding the button down and swaps in the pressed artwork while it
 * does. UpdateUI derives the pressed bit afresh from the live input state and the parent dialog's
 * press records; GetSpriteToDraw only reads that bit when the control is measured or drawn.
 * Copying, storing and reference visiting run the text control's version first and then add the
 * button's own members.
 */
#include "ui/gcUIButton.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputMouse.h"
#include "ui/gcUIDialog.h"

C_TYPE_DEFINE(gcUIButton, gcUITextControl, .m_nTypeId = 517);

gcUIButton& gcUIButton::operator=(gcUIButton const& source)
{
    gcUITextControl::operator=(source);
    m_nButtonState = source.m_nButtonState;
    m_pressedSprite = source.m_pressedSprite;
    m_pressedFocusedSprite = source.m_pressedFocusedSprite;
    return *this;
}

void gcUIButton::AssignCopy(cBase const* pSource)
{
    if (auto const* pButton = dcast<gcUIButton const*>(pSource); pButton && pButton != this)
        operator=(*pButton);
}

void gcUIButton::Write(cFile& file) const
{
    // The button's block is opened before the text control writes, so the parent's data lies
    // inside it and Skip in Read can pass both at once.
    cWriteBlock block(file, s_nVersion);
    gcUITextControl::Write(file);
    cHandleT<eSprite> const sprites[s_nNumSprites] = {m_pressedSprite, m_pressedFocusedSprite};
    WriteSprites(block, sprites, s_nNumSprites);
    block.End();
}

bool gcUIButton::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    if (block.GetVersion() != s_nVersion || !gcUITextControl::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // ReadSprites empties the array before filling it, so a list with one handle leaves the second
    // sprite empty and a failed count clears both.
    cHandleT<eSprite> sprites[s_nNumSprites];
    bool const bRead = ReadSprites(block, cMemPool::GetPoolFromPtrOrFallback(this), sprites, s_nNumSprites);
    m_pressedSprite = sprites[0];
    m_pressedFocusedSprite = sprites[1];
    return bRead && !file.HasFailed();
}

void gcUIButton::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                 unsigned int nFlags)
{
    gcUITextControl::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pressedSprite.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pressedFocusedSprite.Get(), pVisitor, pData, nFlags);
}

eSprite const* gcUIButton::GetSpriteToDraw(unsigned int nDrawFlags) const
{
    // With s_nFocusOverlay set the base stays the plain pressed sprite, because gcUIControl::Draw
    // then adds the focused look on top.
    if (IsEnabledFor(nDrawFlags) && IsPressed()) {
        if (!(m_nControlFlags & s_nFocusOverlay) && InFocusedLook())
            if (eSprite const* p = m_pressedFocusedSprite.Get())
                return p;
        if (eSprite const* p = m_pressedSprite.Get())
            return p;
    }
    return gcUITextControl::GetSpriteToDraw(nDrawFlags);
}

eSprite const* gcUIButton::GetFocusedSpriteToDraw() const
{
    eSprite const* p = m_pressedFocusedSprite.Get();
    return p ? p : gcUITextControl::GetFocusedSpriteToDraw();
}

void gcUIButton::UpdateUI(cTimeValue dt, gcEventStackData const& stackData)
{
    gcUITextControl::UpdateUI(dt, stackData);
    // The dialog test also guards the lambda below, which dereferences m_pParentDialog only when
    // bArmed is true.
    bool const bArmed = GetWidgetFlag(s_nPointerOver) && GetWidgetFlag(s_nFocusable) && m_pParentDialog;
    auto const setPressed = [&](int nPointer, eInput::eButtonState const& primary) {
        bool const bPressed =
            bArmed && primary.m_nRaw != 0 && m_pParentDialog->GetPointerRecord(nPointer).m_pPressed == this;
        if (bPressed)
            m_nButtonState |= s_nPressed;
        else
            m_nButtonState &= ~s_nPressed;
    };
    setPressed(-1, eInputMouse::s_state.m_buttons[0]);
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
        eInputJoystick::eInputState const& remote = eInputJoystick::s_state[i];
        if (remote.m_bPresent && remote.m_bPointerEnabled)
            setPressed(i, remote.m_buttons[eInputJoystick::BUTTON_A]);
    }
}

bool gcUIButton::IsUpdateEmpty(bool bUI, bool bOwnHandlers) const
{
    // UpdateUI is where the pressed bit is set and cleared, so skipping it for a focusable button
    // could leave a stale look after a press or release.
    if (bUI && GetWidgetFlag(s_nFocusable))
        return false;
    return gcUITextControl::IsUpdateEmpty(bUI, bOwnHandlers);
}
