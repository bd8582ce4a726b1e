/*
 * Stores a text with its markup data, and measures and draws it through the font printer. The text
 * comes from a string-table entry or from the control's own buffer, and GetText decides between
 * them. Changes of text, font, parameters or sprites mark the size dirty; a later layout query
 * measures again and caches the size and the glyph counts, which OnDraw then hands to the printer.
 * Measure and draw build their request through FillRequest, so both see the same text data. Read
 * restores capacities rather than characters, and ends with OnTextChanged.
 */
#include "ui/gcUITextControl.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "effects/eFont.h"
#include "effects/eFontPrinter.h"
#include "math/mOCS.h"
#include "render/eCamera.h"
#include "script/gcStringTable.h"

#include <algorithm>

C_TYPE_DEFINE(gcUITextControl, gcUIControl, .m_nTypeId = 512);

namespace {

// A string's text; a string without one reads as the empty text.
char16_t const* TextOf(gcString const& string)
{
    char16_t const* pText = string.GetText();
    return pText ? pText : u"";
}

// Reads a capacity or count that no bytes stand behind: false, with the file
// failed, when it is negative or above nMax.
bool ReadLimited(cReadBlock& block, int nMax, int* pnValue)
{
    int n = 0;
    block.Read(n);
    // Tested before *pnValue is written, so the caller's value stays as it was on failure.
    if (n < 0 || n > nMax) {
        cArrayFailRead(block);
        return false;
    }
    *pnValue = n;
    return true;
}

// Sizes a text to nCapacity characters, all zero: an empty, terminated text
// whatever it held.
bool LoadEmpty(cArray<char16_t>& text, int nCapacity)
{
    if (!text.SetSize(nCapacity, u'\0'))
        return false;
    // Clears each character itself, so the empty text does not depend on what SetSize does with
    // characters the array already held.
    for (int i = 0; i < nCapacity; ++i)
        text[i] = u'\0';
    return true;
}

// The printer is handed a camera it does not use while measuring.
eCamera const& MeasureCamera()
{
    // Built once, at the first measure, and shared by every text control.
    static eCamera const s_camera;
    return s_camera;
}

} // namespace

gcUITextControl::gcUITextControl(cBase* pOwner) : gcUIControl(pOwner) { m_controlSize = mVec2{32.0f, 4.0f}; }

gcUITextControl& gcUITextControl::operator=(gcUITextControl const& source)
{
    gcUIControl::operator=(source);
    m_textSource = source.m_textSource;
    m_text = source.m_text;
    m_parameters = source.m_parameters;
    m_entries = source.m_entries;
    m_inlineSprites = source.m_inlineSprites;
    m_nTextAnchor = source.m_nTextAnchor;
    m_normalColor = source.m_normalColor;
    m_focusedColor = source.m_focusedColor;
    m_disabledColor = source.m_disabledColor;
    m_shadowColor = source.m_shadowColor;
    m_font = source.m_font;
    m_nWrapWidth = source.m_nWrapWidth;
    m_nTextFlags = source.m_nTextFlags;
    // The cached measure goes along with the text it belongs to; without it the copy would draw
    // the new text with the old text's size and glyph counts.
    m_textSize = source.m_textSize;
    for (int i = 0; i < 4; ++i)
        m_pageCounts[i] = source.m_pageCounts[i];
    return *this;
}

void gcUITextControl::AssignCopy(cBase const* pSource)
{
    // Another type of source gives a null cast and leaves the control unchanged, as does copying
    // from itself.
    if (auto const* pText = dcast<gcUITextControl const*>(pSource); pText && pText != this)
        operator=(*pText);
}

// The order of the fields is the file format and must match Read step by step; a new field needs a
// new version there.
void gcUITextControl::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    gcUIControl::Write(file);
    m_textSource.m_handle.Write(block, this);
    block.Write(static_cast<unsigned int>(m_textSource.m_subHandle.m_nSubHandle));
    // The capacity is written, not the length: a buffer of 64 characters holding "abc" stores 64.
    block.Write(static_cast<int>(m_text.GetSize()));
    m_font.Write(block, this);
    block.Write(static_cast<int>(m_nTextAnchor));
    for (eColor const colour : {m_normalColor, m_focusedColor, m_disabledColor, m_shadowColor})
        block.Write(static_cast<unsigned int>(colour.GetValue()));
    block.Write(static_cast<short>(m_nWrapWidth));
    block.Write(static_cast<unsigned short>(m_nTextFlags));
    block.Write(static_cast<int>(m_parameters.GetSize()));
    block.Write(static_cast<int>(m_entries.GetSize()));
    for (int i = 0; i < m_entries.GetSize(); ++i)
        block.Write(static_cast<int>(m_entries[i].GetSize()));
    block.Write(static_cast<int>(m_inlineSprites.GetSize()));
    for (int i = 0; i < m_inlineSprites.GetSize(); ++i)
        m_inlineSprites[i].Write(block, this);
    block.End();
}

bool gcUITextControl::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the control part is not read from a block of unknown layout.
    // Skip then moves past the block, which lets the caller go on with what follows.
    if (nVersion < s_nOldestVersion || nVersion > s_nVersion || !gcUIControl::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Handles are read with the pool this control lives in, not with the pool passed by the
    // caller.
    cMemPool* const pOwnPool = cMemPool::GetPoolFromPtrOrFallback(this);
    m_textSource.Read(block, pOwnPool);
    int nCapacity = 0;
    // No Skip is needed here, since ReadLimited has already failed the file.
    if (!ReadLimited(block, s_nMaxTextCapacity, &nCapacity))
        return false;
    if (!LoadEmpty(m_text, nCapacity)) {
        cArrayFailRead(block);
        return false;
    }
    // Version 1 has four 16-bit values at this place. They are read and dropped, or the font
    // handle would start eight bytes early.
    if (nVersion == 1) {
        unsigned short nRetired = 0;
        for (int i = 0; i < 4; ++i)
            block.Read(nRetired);
    }
    m_font = cHandleT<eFont>();
    m_font.Read(block, pOwnPool);
    int nAnchor = 0;
    block.Read(nAnchor);
    m_nTextAnchor = static_cast<eSprite::eOrigin>(nAnchor);
    for (eColor* pColour : {&m_normalColor, &m_focusedColor, &m_disabledColor, &m_shadowColor}) {
        unsigned int nValue = 0;
        block.Read(nValue);
        *pColour = eColor(nValue);
    }
    short nWrap = 0;
    block.Read(nWrap);
    m_nWrapWidth = nWrap;
    unsigned short nTextFlags = 0;
    block.Read(nTextFlags);
    m_nTextFlags = nTextFlags;
    int nParameters = 0;
    if (!ReadLimited(block, s_nMaxParameters, &nParameters))
        return false;
    if (!m_parameters.SetSize(nParameters, 0.0f)) {
        cArrayFailRead(block);
        return false;
    }
    // Parameter values are not in the block, so those from before the read are reset too.
    for (int i = 0; i < nParameters; ++i)
        m_parameters[i] = 0.0f;
    int nEntries = 0;
    // Each entry has a 4-byte capacity in the block, so the count can be checked against the bytes
    // that are there. The parameter count has no such bytes and needs a fixed limit instead.
    if (!cArrayReadCount(block, sizeof(int32_t), INT32_MAX, &nEntries))
        return false;
    if (!m_entries.SetSize(nEntries, cArray<char16_t>())) {
        cArrayFailRead(block);
        return false;
    }
    for (int i = 0; i < nEntries; ++i) {
        int nEntryCapacity = 0;
        if (!ReadLimited(block, s_nMaxTextCapacity, &nEntryCapacity))
            return false;
        if (!LoadEmpty(m_entries[i], nEntryCapacity)) {
            cArrayFailRead(block);
            return false;
        }
    }
    // Emptied for both versions, because a version 1 block brings no sprites and a control read
    // again would otherwise keep its old ones.
    m_inlineSprites.SetSize(0, cHandleT<eSprite>());
    if (nVersion >= 2) {
        int nSprites = 0;
        if (!cArrayReadCount(block, sizeof(uint32_t), INT32_MAX, &nSprites))
            return false;
        if (!m_inlineSprites.SetSize(nSprites, cHandleT<eSprite>())) {
            cArrayFailRead(block);
            return false;
        }
        for (int i = 0; i < nSprites; ++i) {
            m_inlineSprites[i] = cHandleT<eSprite>();
            m_inlineSprites[i].Read(block, pOwnPool);
        }
    }
    // The results of the plain reads above are not tested one by one; this check catches a failure
    // in any of them.
    if (file.HasFailed())
        return false;
    // Replaces the stored markup bit with one worked out from the text now shown, and marks the
    // size dirty for the next layout.
    OnTextChanged();
    return true;
}

void gcUITextControl::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    gcUIControl::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_textSource.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_font.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_inlineSprites.GetSize(); ++i)
        cVisitReference(nMask, this, m_inlineSprites[i].Get(), pVisitor, pData, nFlags);
}

// Translates bit by bit, because the text flags are a file format and the printer has its own
// values. Text flags 0x18 give s_nWrap and s_nShadow; a bit without a row in the table is dropped.
uint32_t gcUITextControl::GetPrinterFlags() const
{
    static constexpr struct {
        uint16_t nText;
        uint32_t nPrinter;
    } s_map[] = {{s_nWordWrap, eFontDraw::s_nWrap},
                 {s_nShadow, eFontDraw::s_nShadow},
                 {s_nEllipsis, eFontDraw::s_nEllipsis},
                 {s_nPassword, eFontDraw::s_nPassword},
                 {s_nHasTags, eFontDraw::s_nHasTags}};
    uint32_t nFlags = 0;
    for (auto const& entry : s_map)
        if (m_nTextFlags & entry.nText)
            nFlags |= entry.nPrinter;
    return nFlags;
}

// Needs a live font, which both callers check beforehand. The request points at the control's
// arrays instead of copying them, so it must be printed before the control changes or goes away.
void gcUITextControl::FillRequest(eFontDraw& request, char16_t const* pText) const
{
    request.m_nFlags = GetPrinterFlags();
    request.m_pText = pText;
    request.m_shadowColour = m_shadowColor;
    request.m_fWrapWidth = static_cast<float>(m_nWrapWidth);
    request.m_pNumbers = &m_parameters;
    request.m_pStrings = &m_entries;
    request.m_pPictures = &m_inlineSprites;
    // A virtual call: a derived control that returns an index of 0 or more gets its cursor into
    // both the measure and the draw.
    request.m_nCursorIndex = GetCursor(&request.m_cursor);
    float const fNominal = m_font->m_fNominalSize;
    request.m_scale = mVec2(fNominal, fNominal);
    request.m_nMaskChar = s_nMaskChar;
}

void gcUITextControl::GetAdditionalDrawSize(mVec2* pSize, unsigned int nDrawFlags) const
{
    // With the layout bit alone a clean control returns the cached size; with 0x6 it measures even
    // when clean; without 0x4 it does not measure, however dirty it is. The dirty flag is not
    // cleared here.
    if (!(nDrawFlags & s_nDrawLayout) || !(GetWidgetFlag(s_nSizeDirty) || (nDrawFlags & s_nDrawAsShown))) {
        *pSize = m_textSize;
        return;
    }
    // Zeroed before the early return, so a control without a font or text reports the size (0, 0)
    // and keeps no glyph counts of an earlier text.
    m_textSize = mVec2(0.0f, 0.0f);
    for (uint16_t& nCount : m_pageCounts)
        nCount = 0;
    *pSize = m_textSize;
    eFont const* pFont = m_font.Get();
    char16_t const* pText = GetText();
    if (!pFont || !pText || !pText[0])
        return;
    eFontDraw request;
    FillRequest(request, pText);
    request.m_nFlags |= eFontDraw::s_nMeasure;
    request.m_nOrigin = eSprite::ORIGIN_BOTTOM_LEFT;
    request.m_colour = eColor(0xFFFFFFFFu);
    request.m_shadowColour = eColor(0xFF000000u);
    request.m_rect = eRect(0.0f, 0.0f, 0.0f, 0.0f);
    request.m_fShadowOffset = 1.0f;
    eFont::ePrinter printer;
    printer.Print(MeasureCamera(), *pFont, request);
    // The printer leaves its result in the request's info; a draw passes the same values back in.
    m_textSize = mVec2(request.m_info.m_fWidth, request.m_info.m_fHeight);
    for (int i = 0; i < 4; ++i)
        m_pageCounts[i] = request.m_info.m_nQuads[i];
    *pSize = m_textSize;
}

void gcUITextControl::OnDraw(eCamera const& camera, mOCS const& frame, mVec2 const& contentPos,
                             mVec2 const& contentSize, float fOpacity, float fScale, float fAngle,
                             unsigned int nDrawFlags)
{
    eFont const* pFont = m_font.Get();
    if (!pFont)
        return;
    eFontDraw request;
    char16_t const* pText = GetText();
    FillRequest(request, pText);
    // An empty text is still printed when there is a cursor to show.
    if ((!pText || !pText[0]) && request.m_nCursorIndex < 0)
        return;
    // The box grows with the text but never falls below the control size: a 32 x 4 control with a
    // 50 x 10 text gets a 50 x 10 box, whose rectangle starts at (-25, -5).
    float const fBoxWidth = std::max(m_controlSize.x, m_textSize.x);
    float const fBoxHeight = std::max(m_controlSize.y, m_textSize.y);
    mOCS local;
    local.SetHPR(0.0f, 0.0f, fAngle);
    local.right.Scale(fScale);
    // The text lies in the plane of right and up, so the forward axis is flattened to nothing.
    local.forward.Scale(0.0f);
    local.up.Scale(fScale);
    // The box is centred on its own origin, so moving that origin to the middle of the content
    // places it. Content at (100, 40) with size (60, 20) gives the position (130, 0, 50).
    local.position = mVec3(contentPos.x + contentSize.x / 2.0f, 0.0f, contentPos.y + contentSize.y / 2.0f);
    request.m_transform.Xform(local, frame);
    request.m_nOrigin = m_nTextAnchor;
    // Disabled wins over focused.
    request.m_colour = !IsEnabledFor(nDrawFlags) ? m_disabledColor : InFocusedLook() ? m_focusedColor : m_normalColor;
    request.m_rect = eRect(-fBoxWidth / 2.0f, -fBoxHeight / 2.0f, fBoxWidth, fBoxHeight);
    // This is the size from the last layout measure, so a changed text needs a layout pass before
    // it is drawn.
    request.m_info.m_fWidth = m_textSize.x;
    request.m_info.m_fHeight = m_textSize.y;
    for (int i = 0; i < 4; ++i)
        request.m_info.m_nQuads[i] = m_pageCounts[i];
    request.m_fAlpha = fOpacity;
    request.m_fShadowOffset = 2.0f;
    eFont::ePrinter printer;
    printer.Print(camera, *pFont, request);
}

int gcUITextControl::GetCursor(cHandleT<eSprite>* pSprite) const
{
    *pSprite = cHandleT<eSprite>();
    return -1;
}

// Marks the size dirty even when the flag stays the same. The mask character takes the place of
// the real ones, so the width can change.
void gcUITextControl::SetPassword(bool bOn)
{
    if (bOn)
        m_nTextFlags |= s_nPassword;
    else
        m_nTextFlags &= static_cast<uint16_t>(~s_nPassword);
    SetSizeDirty();
}

// Leaves the size clean, since colours play no part in the measured size.
void gcUITextControl::SetColor(int nIndex, eColor colour)
{
    eColor* const pColours[] = {&m_normalColor, &m_focusedColor, &m_disabledColor, &m_shadowColor};
    if (nIndex >= 0 && nIndex < 4)
        *pColours[nIndex] = colour;
}

void gcUITextControl::SetFont(cHandleT<eFont> font)
{
    if (font == m_font)
        return;
    m_font = font;
    SetSizeDirty();
}

void gcUITextControl::SetInlineSprite(int nIndex, cHandleT<eSprite> sprite)
{
    // The range is tested before the element is read. The array does not grow here; its length
    // comes from Read or from a copy.
    if (nIndex < 0 || nIndex >= m_inlineSprites.GetSize() || m_inlineSprites[nIndex] == sprite)
        return;
    m_inlineSprites[nIndex] = sprite;
    SetSizeDirty();
}

float gcUITextControl::GetParameter(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_parameters.GetSize() ? m_parameters[nIndex] : 0.0f;
}

void gcUITextControl::SetParameter(int nIndex, float fValue)
{
    // An exact comparison, so even a tiny difference leads to a new measure.
    if (nIndex < 0 || nIndex >= m_parameters.GetSize() || m_parameters[nIndex] == fValue)
        return;
    m_parameters[nIndex] = fValue;
    SetSizeDirty();
}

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
    // The full new text is compared with the stored one, which may have been cut. With room for 4
    // characters "abcdef" is kept as "abc", so setting it again counts as a change.
    if (cStrCompare(pTarget->GetData(), pNew, false) == 0)
        return;
    cStrCopy(pTarget->GetData(), pNew, pTarget->GetSize());
    OnTextChanged();
}

void gcUITextControl::SetText(gcStringKey const& entry, int nOffset, int nIndex)
{
    gcStringTable const* pTable = entry.Get();
    gcString const* pFound = pTable ? pTable->GetSubObject(entry.m_subHandle, nOffset) : nullptr;
    // With an own buffer the characters are copied, so the control does not follow the table entry
    // afterwards.
    if (m_text.GetSize() > 0) {
        SetText(pFound ? TextOf(*pFound) : nullptr, nIndex);
        return;
    }
    if (nIndex >= 0) {
        if (pFound)
            SetText(TextOf(*pFound), nIndex);
        return;
    }
    // An unresolved table gives the empty key, which clears the text source.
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
        // A live entry is passed on as a key; in reference mode even an empty key is, because
        // there is no buffer to write a plain text into. Past this point m_text has room, as
        // WriteValue requires.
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

// Looks at the text GetText returns, whichever buffer or entry was changed. Every text setter and
// Read end here, so an override sees their changes.
void gcUITextControl::OnTextChanged()
{
    if (eFont::HasTags(GetText()))
        m_nTextFlags |= s_nHasTags;
    else
        m_nTextFlags &= static_cast<uint16_t>(~s_nHasTags);
    SetSizeDirty();
}

// The target must have room for at least the terminator, because without a value its first
// character is written unchecked. Both callers test this first.
void gcUITextControl::WriteValue(gcStringValue const* pValue, cArray<char16_t>& target)
{
    if (pValue)
        pValue->Get(target.GetData(), target.GetSize());
    else
        target[0] = u'\0';
}
