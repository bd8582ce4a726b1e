/*
 * Measures and draws a widget that shows one sprite chosen by its state, with an optional frame
 * and focus overlay. OnGetSize and Draw both ask the virtual GetSpriteToDraw and
 * GetAdditionalDrawSize, so a subclass changes look and size through those hooks and adds its own
 * content in OnDraw. Draw combines the parent's opacity, scale and angle with the control's own,
 * then draws frame, sprite, overlay and content in that order. ReadSprites and WriteSprites store
 * a sprite list and also serve subclasses.
 */
#include "ui/gcUIControl.h"

#include "core/cArray.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "math/mOCS.h"
#include "platform/eColor.h"

#include <algorithm>

C_TYPE_DEFINE(gcUIControl, gcUIWidget, .m_nTypeId = 513);

gcUIControl& gcUIControl::operator=(gcUIControl const& source)
{
    gcUIWidget::operator=(source);
    m_nControlFlags = source.m_nControlFlags;
    for (int i = 0; i < SPRITE_COUNT; ++i)
        m_stateSprites[i] = source.m_stateSprites[i];
    m_controlSize = source.m_controlSize;
    return *this;
}

void gcUIControl::AssignCopy(cBase const* pSource)
{
    if (auto const* pControl = dcast<gcUIControl const*>(pSource); pControl && pControl != this)
        operator=(*pControl);
}

void gcUIControl::Write(cFile& file) const
{
    // Read takes the fields in exactly this order and accepts only s_nVersion, so a change of
    // layout needs changes in both methods and a new version number.
    cWriteBlock block(file, s_nVersion);
    gcUIWidget::Write(file);
    block.Write(static_cast<unsigned int>(m_nControlFlags));
    block.Write(static_cast<unsigned char>(m_nOpacity));
    block.Write(m_controlSize.x);
    block.Write(m_controlSize.y);
    WriteSprites(block, m_stateSprites, SPRITE_COUNT);
    block.End();
}

bool gcUIControl::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    if (block.GetVersion() != s_nVersion || !gcUIWidget::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    unsigned int nFlags = 0;
    block.Read(nFlags);
    m_nControlFlags = nFlags;
    unsigned char nOpacity = 255;
    block.Read(nOpacity);
    m_nOpacity = nOpacity;
    block.Read(m_controlSize.x);
    block.Read(m_controlSize.y);
    return ReadSprites(block, cMemPool::GetPoolFromPtrOrFallback(this), m_stateSprites, SPRITE_COUNT) &&
        !file.HasFailed();
}

bool gcUIControl::ReadSprites(cReadBlock& block, cMemPool* pPool, cHandleT<eSprite>* pSlots, int nSlots)
{
    // Emptied first so that old sprites do not survive a short or failed list: a count of 1 for
    // three slots leaves slots 1 and 2 empty.
    for (int i = 0; i < nSlots; ++i)
        pSlots[i] = cHandleT<eSprite>();
    int nCount = 0;
    if (!cArrayReadCount(block, sizeof(uint32_t), INT32_MAX, &nCount))
        return false;
    // The writer stores exactly the slots; a longer list keeps the block in
    // step and drops the surplus.
    for (int i = 0; i < nCount; ++i) {
        // With a count of 5 and three slots, handles 0 to 2 are kept and 3 and 4 are skipped.
        if (i < nSlots)
            pSlots[i].Read(block, pPool);
        else
            cHandle().SkipRead(block, pPool);
    }
    return true;
}

void gcUIControl::WriteSprites(cWriteBlock& block, cHandleT<eSprite> const* pSlots, int nSlots) const
{
    block.Write(nSlots);
    for (int i = 0; i < nSlots; ++i)
        pSlots[i].Write(block, this);
}

void gcUIControl::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                  void* pData, unsigned int nFlags)
{
    gcUIWidget::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (cHandleT<eSprite> const& sprite : m_stateSprites)
        cVisitReference(nMask, this, sprite.Get(), pVisitor, pData, nFlags);
}

bool gcUIControl::IsEnabledFor(unsigned int nDrawFlags) const
{
    // s_nDrawAsShown makes the widget's own enabled flag decide instead of the effective one;
    // OnGetSize and Draw use the same bit to bypass the effectively-shown test.
    return GetWidgetFlag((nDrawFlags & s_nDrawAsShown) ? s_nEnabled : s_nEffectivelyEnabled);
}

bool gcUIControl::InFocusedLook() const
{
    // Focus or a hovering pointer gives the same look, but s_nIgnoresPointer cancels only the
    // pointer's part.
    return GetWidgetFlag(s_nFocusable) &&
        (GetWidgetFlag(s_nFocused) || (GetWidgetFlag(s_nPointerOver) && !GetWidgetFlag(s_nIgnoresPointer)));
}

int gcUIControl::GetStateIndex(unsigned int nDrawFlags) const
{
    if (!IsEnabledFor(nDrawFlags))
        return SPRITE_DISABLED;
    // The base sprite stays normal here because Draw shows the focus as a separate overlay;
    // disabled has already won above.
    if (m_nControlFlags & s_nFocusOverlay)
        return SPRITE_NORMAL;
    return InFocusedLook() ? SPRITE_FOCUSED : SPRITE_NORMAL;
}

eSprite const* gcUIControl::FirstSprite(cHandleT<eSprite> const* pSlots, int nIndex)
{
    // pSlots must hold SPRITE_COUNT entries and nIndex must lie within them, as neither is
    // checked. If slot 2 is asked for and only slot 1 resolves, the loop returns slot 1.
    if (eSprite const* p = pSlots[nIndex].Get())
        return p;
    for (int i = 0; i < SPRITE_COUNT; ++i)
        if (eSprite const* p = pSlots[i].Get())
            return p;
    return nullptr;
}

eSprite const* gcUIControl::GetSpriteToDraw(unsigned int nDrawFlags) const
{
    return FirstSprite(m_stateSprites, GetStateIndex(nDrawFlags));
}

eSprite const* gcUIControl::GetFocusedSpriteToDraw() const { return m_stateSprites[SPRITE_FOCUSED].Get(); }

// Zero leaves the base size unchanged, since callers take the larger value on each axis.
void gcUIControl::GetAdditionalDrawSize(mVec2* pSize, unsigned int) const { *pSize = mVec2(0.0f, 0.0f); }

void gcUIControl::OnDraw(eCamera const&, mOCS const&, mVec2 const&, mVec2 const&, float, float, float, unsigned int) {}

void gcUIControl::SetStateSprite(int nIndex, cHandleT<eSprite> sprite)
{
    // An equal handle returns early, which avoids marking the size dirty for nothing.
    if (nIndex < 0 || nIndex >= SPRITE_COUNT || m_stateSprites[nIndex] == sprite)
        return;
    m_stateSprites[nIndex] = sprite;
    SetSizeDirty();
}

void gcUIControl::OnGetSize(mVec2* pSize, mVec2* pContentSize, unsigned int nDrawFlags) const
{
    // The sizes are running sums, so returning without touching them makes a hidden control take
    // no room unless KeepsVisibleSize holds.
    if (!(nDrawFlags & s_nDrawAsShown) && !GetWidgetFlag(s_nEffectivelyShown) && !KeepsVisibleSize())
        return;
    eSprite const* pSprite = GetSpriteToDraw(nDrawFlags);
    // A 64 by 32 sprite with an additional size of 80 by 20 measures 80 by 32. Without a resolving
    // sprite the control size is the base even when s_nSpriteSize is set.
    mVec2 base = pSprite && (m_nControlFlags & s_nSpriteSize) ? pSprite->m_size : m_controlSize;
    mVec2 extra;
    GetAdditionalDrawSize(&extra, nDrawFlags);
    base.x = std::max(base.x, extra.x);
    base.y = std::max(base.y, extra.y);
    pSize->x += base.x;
    pSize->y += base.y;
    pContentSize->x += base.x;
    pContentSize->y += base.y;
}

void gcUIControl::Draw(eCamera const& camera, mOCS const& frame, eRect const& area, eRect const&, float fOpacity,
                       float fScale, float fAngle, unsigned int nDrawFlags)
{
    if ((!(nDrawFlags & s_nDrawAsShown) && !GetWidgetFlag(s_nEffectivelyShown)) || !m_pParentDialog)
        return;
    // Factors multiply: a parent opacity of 1.0, m_nOpacity 128 and m_nEffectOpacity 255 give
    // about 0.5. A zero result returns before MouseOver, so an invisible control does not report
    // its rectangle.
    float const fOwnOpacity =
        fOpacity * (static_cast<float>(m_nOpacity) / 255.0f) * (static_cast<float>(m_nEffectOpacity) / 255.0f);
    if (fOwnOpacity == 0.0f)
        return;
    // s_nScaleOne stands for 1.0. With m_nScale at half of it and a parent scale of 2.0 the result
    // is 1.0, or 0.5 when the parent's scale is ignored.
    float const fOwnScale =
        (GetWidgetFlag(s_nIgnoresParentScale) ? 1.0f : fScale) * (static_cast<float>(m_nScale) / s_nScaleOne);
    if (fOwnScale == 0.0f)
        return;
    mVec2 pos, size, contentPos, contentSize;
    GetScreenPos(&camera, area, nDrawFlags, &pos, &size, &contentPos, &contentSize);
    MouseOver(eRect(pos.x, pos.y, size.x, size.y));

    eSprite const* pSprite = GetSpriteToDraw(nDrawFlags);
    // In sprite-size mode the sprite is drawn at its own size even if OnGetSize reserved more for
    // the additional size; otherwise the control size is stretched to cover it.
    mVec2 drawSize = m_controlSize;
    if (pSprite && (m_nControlFlags & s_nSpriteSize)) {
        drawSize = pSprite->m_size;
    } else if (!(m_nControlFlags & s_nSpriteSize)) {
        mVec2 extra;
        GetAdditionalDrawSize(&extra, nDrawFlags);
        drawSize.x = std::max(drawSize.x, extra.x);
        drawSize.y = std::max(drawSize.y, extra.y);
    }
    // One correction keeps the sum within -180 to 180 as long as both angles are: 170 plus 30
    // gives 200, which becomes -160.
    float fOwnAngle = fAngle + m_fAngle;
    if (fOwnAngle > 180.0f)
        fOwnAngle -= 360.0f;
    else if (fOwnAngle < -180.0f)
        fOwnAngle += 360.0f;
    // Position units are divided by 32 with the sign turned, so m_nPosX of -16 gives 0.5.
    mVec2 const pivot(-static_cast<float>(m_nPosX) / 32.0f, -static_cast<float>(m_nPosY) / 32.0f);

    if (GetWidgetFlag(s_nResizableFrame)) {
        bool const bFocusedOnly = GetWidgetFlag(s_nFrameWhenFocused);
        bool const bPointerOnly = GetWidgetFlag(s_nFrameUnderPointer);
        // With neither condition flag the frame is drawn regardless of state; with both, focus or
        // the pointer is enough.
        bool const bFramed = (GetWidgetFlag(s_nFocused) && bFocusedOnly) ||
            (GetWidgetFlag(s_nPointerOver) && bPointerOnly) || (!bFocusedOnly && !bPointerOnly);
        cArray<cHandleT<eSprite>> const* pSprites = GetResizableSprites();
        if (bFramed && pSprites)
            DrawResizable(camera, frame, eRect(pos.x, pos.y, size.x, size.y),
                          eRect(contentPos.x, contentPos.y, contentSize.x, contentSize.y), *pSprites, fOwnOpacity,
                          fOwnScale, fOwnAngle, GetWidgetFlag(s_nTiledFrame));
    }

    if (pSprite) {
        mOCS local;
        // The pivot matters only for a turned or scaled control, so null is passed for the plain
        // case.
        bool const bPivot = fOwnAngle != 0.0f || fOwnScale != 1.0f;
        eSprite::CalcPivotTransform(contentPos, contentSize, fOwnAngle, fOwnScale, bPivot ? &pivot : nullptr, local);
        mOCS world;
        world.Xform(local, frame);
        auto const drawSprite = [&](eSprite const& sprite) {
            // Tiling takes precedence when both s_nTiled and s_nShadowed are set.
            if (m_nControlFlags & s_nTiled)
                sprite.DrawTiled(camera, world, &drawSize, nullptr, fOwnOpacity);
            else if (m_nControlFlags & s_nShadowed)
                sprite.DrawShadowed(camera, world, &drawSize, nullptr, fOwnOpacity);
            else
                sprite.Draw(camera, world, &drawSize, nullptr, fOwnOpacity);
        };
        drawSprite(*pSprite);
        // The overlay shares the base sprite's transform and size. It is left out when it is the
        // same sprite, which would otherwise be blended twice.
        if ((m_nControlFlags & s_nFocusOverlay) && IsEnabledFor(nDrawFlags) && InFocusedLook()) {
            eSprite const* pOverlay = GetFocusedSpriteToDraw();
            if (pOverlay && pOverlay != pSprite)
                drawSprite(*pOverlay);
        }
    }
    // Called even when no sprite resolved, so a subclass's content does not depend on there being
    // a background.
    OnDraw(camera, frame, contentPos, contentSize, fOwnOpacity, fOwnScale, fOwnAngle, nDrawFlags);
}
