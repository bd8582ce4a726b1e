/*
 * Keeps a checked bit that selects a second set of sprites and reports its changes. Check is the
 * route that sends the message; assignment and loading write the state word directly and stay
 * silent. Drawing falls back to the text control's sprite when no checked sprite resolves.
 */
#include "ui/gcUICheckBox.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "game/gcStateMessages.h"
#include "script/gcEvent.h"
#include "script/gcStateInfo.h"
#include "ui/gcUIDialog.h"

C_TYPE_DEFINE(gcUICheckBox, gcUITextControl, .m_nTypeId = 127);

gcUICheckBox& gcUICheckBox::operator=(gcUICheckBox const& source)
{
    gcUITextControl::operator=(source);
    m_nCheckState = source.m_nCheckState;
    for (int i = 0; i < SPRITE_COUNT; ++i)
        m_checkedSprites[i] = source.m_checkedSprites[i];
    return *this;
}

void gcUICheckBox::AssignCopy(cBase const* pSource)
{
    if (auto const* pBox = dcast<gcUICheckBox const*>(pSource); pBox && pBox != this)
        operator=(*pBox);
}

void gcUICheckBox::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    gcUITextControl::Write(file);
    WriteSprites(block, m_checkedSprites, SPRITE_COUNT);
    block.End();
}

bool gcUICheckBox::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    if (block.GetVersion() != s_nVersion || !gcUITextControl::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Cleared before the sprites are read, so the box ends unchecked even when the sprite list
    // fails; a rejected version returns earlier and leaves the state as it was.
    m_nCheckState = 0;
    return ReadSprites(block, cMemPool::GetPoolFromPtrOrFallback(this), m_checkedSprites, SPRITE_COUNT) &&
        !file.HasFailed();
}

void gcUICheckBox::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                   void* pData, unsigned int nFlags)
{
    gcUITextControl::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (cHandleT<eSprite> const& sprite : m_checkedSprites)
        cVisitReference(nMask, this, sprite.Get(), pVisitor, pData, nFlags);
}

eSprite const* gcUICheckBox::GetSpriteToDraw(unsigned int nDrawFlags) const
{
    // A disabled checked box asks for slot 1; if just slot 0 resolves, FirstSprite returns that
    // one and the unchecked artwork is not used.
    if (IsChecked())
        if (eSprite const* p = FirstSprite(m_checkedSprites, GetStateIndex(nDrawFlags)))
            return p;
    return gcUITextControl::GetSpriteToDraw(nDrawFlags);
}

eSprite const* gcUICheckBox::GetFocusedSpriteToDraw() const
{
    eSprite const* p = m_checkedSprites[SPRITE_FOCUSED].Get();
    return p ? p : gcUITextControl::GetFocusedSpriteToDraw();
}

void gcUICheckBox::Check(bool bChecked)
{
    // The state changes before Send, so a handler that calls Check with the new value returns here
    // instead of sending again.
    if (IsChecked() == bChecked)
        return;
    if (bChecked)
        m_nCheckState |= s_nChecked;
    else
        m_nCheckState &= ~s_nChecked;
    // With s_nSpriteSize the control measures the sprite it draws, and checked and unchecked
    // sprites may differ in size.
    SetSizeDirty();
    gcEventParams params;
    if (m_pParentDialog)
        params = m_pParentDialog->MakeEventParams();
    params.m_bHandled = true;
    // Set after MakeEventParams, whose result would otherwise replace it.
    params.m_pInitiator = this;
    gcEventStackData stackData;
    stackData.m_fParams[0] = bChecked ? 1.0f : 0.0f;
    Send(gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_UICheckBoxChanged), params, stackData);
}
