/*
 * Scrolls text wider than its control to the left in a loop and rests at the start of each round.
 * UpdateUI advances the elapsed time and the scroll offset; OnDraw adds the offset to the text's x
 * position and clips to the content rectangle, which does not move. A changed text starts the
 * cycle over.
 */
#include "ui/gcUIMarqueeControl.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "platform/eColor.h"
#include "platform/eVideo.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

C_TYPE_DEFINE(gcUIMarqueeControl, gcUITextControl, .m_nTypeId = 191);

gcUIMarqueeControl& gcUIMarqueeControl::operator=(gcUIMarqueeControl const& source)
{
    gcUITextControl::operator=(source);
    m_nMarqueeFlags = source.m_nMarqueeFlags;
    m_nPauseTime = source.m_nPauseTime;
    m_nElapsedTime = source.m_nElapsedTime;
    m_nScrollSpeed = source.m_nScrollSpeed;
    m_fScrollOffset = source.m_fScrollOffset;
    return *this;
}

void gcUIMarqueeControl::AssignCopy(cBase const* pSource)
{
    if (auto const* pMarquee = dcast<gcUIMarqueeControl const*>(pSource); pMarquee && pMarquee != this)
        operator=(*pMarquee);
}

void gcUIMarqueeControl::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    gcUITextControl::Write(file);
    // The elapsed time and the scroll offset are running state and are not written, though
    // operator= copies them.
    block.Write(static_cast<unsigned int>(m_nMarqueeFlags));
    block.Write(static_cast<int>(m_nPauseTime));
    block.Write(static_cast<int>(m_nScrollSpeed));
    block.End();
}

bool gcUIMarqueeControl::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    if (block.GetVersion() != s_nVersion || !gcUITextControl::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    unsigned int nFlags = 0;
    block.Read(nFlags);
    m_nMarqueeFlags = nFlags;
    int nValue = 0;
    block.Read(nValue);
    m_nPauseTime = nValue;
    block.Read(nValue);
    m_nScrollSpeed = nValue;
    return !file.HasFailed();
}

void gcUIMarqueeControl::UpdateUI(cTimeValue dt, gcEventStackData const& stackData)
{
    gcUITextControl::UpdateUI(dt, stackData);
    if (dt == 0)
        return;
    // Text that fits stays at offset 0 and does not use up its pause, because the elapsed time is
    // advanced only below.
    if (!(m_textSize.x > m_controlSize.x)) {
        m_fScrollOffset = 0.0f;
        return;
    }
    m_nElapsedTime += static_cast<int32_t>(dt);
    if (m_nElapsedTime <= m_nPauseTime)
        return;
    // A positive speed moves the text left: speed 60 with a dt of 20 lowers the offset by 60 * 20
    // / 600 = 2.
    float const fNew =
        m_fScrollOffset - static_cast<float>(m_nScrollSpeed) * static_cast<float>(static_cast<int>(dt)) / 600.0f;
    // Only an offset above 0 can arrive at the start, so the first step away from 0 is not taken
    // for an arrival. Text 300 wide in a control 200 wide runs from 0 to -300, jumps to 200 and
    // comes down to 0.
    if (m_fScrollOffset > 0.0f && fNew <= 0.0f) {
        // Back at the start: rest again.
        m_fScrollOffset = 0.0f;
        // Restarts the pause. The jump to the right edge does not do this, so the text rests once
        // a round.
        m_nElapsedTime = 0;
    } else if (m_fScrollOffset < 0.0f && fNew < -m_textSize.x) {
        // Gone past the left edge: re-enter from the right.
        m_fScrollOffset = m_controlSize.x;
    } else {
        m_fScrollOffset = fNew;
    }
}

bool gcUIMarqueeControl::IsUpdateEmpty(bool bUI, bool bOwnHandlers) const
{
    // UI updates always count as needed, because UpdateUI drives the scroll; for other updates the
    // text control decides.
    return !bUI && gcUITextControl::IsUpdateEmpty(bUI, bOwnHandlers);
}

void gcUIMarqueeControl::GetAdditionalDrawSize(mVec2* pSize, unsigned int nDrawFlags) const
{
    gcUITextControl::GetAdditionalDrawSize(pSize, nDrawFlags);
    // Text that is too wide is scrolled and clipped, so it asks for no extra width. The height
    // from the text control stays.
    pSize->x = 0.0f;
}

void gcUIMarqueeControl::OnDraw(eCamera const& camera, mOCS const& frame, mVec2 const& contentPos,
                                mVec2 const& contentSize, float fOpacity, float fScale, float fAngle,
                                unsigned int nDrawFlags)
{
    // A layer in the world clips through its frame.
    gcUI const* pUI = m_pParentDialog ? m_pParentDialog->GetUI() : nullptr;
    bool const bWorld = pUI && (pUI->GetFlags() & gcUI::s_nWorldLayer);
    eRect screen;
    GetScissor(camera, eRect(contentPos.x, contentPos.y, contentSize.x, contentSize.y), &screen,
               bWorld ? &frame : nullptr);
    eViewport const scissor(cFloatToInt(screen.x), cFloatToInt(screen.y), cFloatToInt(screen.width),
                            cFloatToInt(screen.height));
    eViewport saved;
    // The scissor is global video state: it is saved here and put back after the text is drawn, or
    // later drawing would be clipped to this control.
    eVideo::GetScissor(&saved);
    eVideo::SetScissor(&scissor);
    gcUITextControl::OnDraw(camera, frame, mVec2(contentPos.x + m_fScrollOffset, contentPos.y), contentSize, fOpacity,
                            fScale, fAngle, nDrawFlags);
    eVideo::SetScissor(&saved);
}

void gcUIMarqueeControl::OnTextChanged()
{
    gcUITextControl::OnTextChanged();
    m_fScrollOffset = 0.0f;
    m_nElapsedTime = 0;
}
