/*
 * Reads and writes script texts that are stored outside the script values themselves, in player
 * profiles and in statistics documents. A value holds just a selector and the means to find its
 * target, so Get and Set look the target up again on each call and keep no pointer to it. For a
 * profile, the selector first decides between loaded profiles and stored headers, then which text
 * is copied. For a statistics record, the path value is evaluated and narrowed first, then used to
 * address an element in the record's document. Failed lookups end quietly, without an error to the
 * caller.
 */
#include "script/values/gcProfileString.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "core/cXML.h"
#include "game/gcGameSettings.h"
#include "game/gcProfile.h"
#include "net/gcNetGame.h"
#include "net/nwStatsTracking.h"
#include "script/gcStatementBlocks.h"

#include <algorithm>

namespace {

// Shared by both classes: raising it changes the block version of both, and blocks already saved
// with the old number no longer read.
constexpr unsigned int kVersion = 1;
// Profile names hold at most 8 characters and a terminator.
constexpr int kNameCapacity = 9;
// The path and the stored text are narrowed into this many bytes.
constexpr int kNarrowCapacity = 1024;
// The wide text a path value writes.
constexpr int kPathCapacity = 4096;

// Copies a narrow name of at most 8 characters into pBuffer, widened.
void WidenName(char const* pName, char16_t* pBuffer, int nCapacity)
{
    // The detour through nine bytes caps the result at 8 characters even when nCapacity is larger:
    // "ABCDEFGHIJ" comes out as "ABCDEFGH".
    char name[kNameCapacity];
    cStrCopy(name, pName, kNameCapacity);
    cStrCopy(pBuffer, name, nCapacity);
}

// The path's text, narrowed into kNarrowCapacity bytes.
void NarrowPath(gcStringValue const& path, char* pNarrow)
{
    // Cleared first because a string value's Get may return without touching its buffer, as
    // gcStatsTrackingStrings::Get does; the path is then empty instead of indeterminate.
    char16_t wide[kPathCapacity] = {};
    path.Get(wide, kPathCapacity);
    cStrCopy(pNarrow, wide, kNarrowCapacity);
}

} // namespace

C_TYPE_DEFINE(gcProfileString, gcStringLValue, .m_nTypeId = 494);
C_TYPE_DEFINE(gcStatsTrackingStrings, gcStringLValue, .m_nTypeId = 233);

// ---------------------------------------------------------------------------
// Profile texts

void gcProfileString::Write(cFile& file) const
{
    // The order number, selector, key is the stored format and must stay the same as in Read.
    gcWriteNested<gcStringLValue>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_number.Write(block);
        block.Write(static_cast<int>(m_nSelector));
        m_key.Write(file);
    });
}

bool gcProfileString::Read(cFile& file, cMemPool* pPool)
{
    // Taken before the block opens, so the comparison at the end also catches failures counted
    // while the block closes. A false result does not restore fields already overwritten.
    uint32_t const nFailures = file.GetFailureCount();
    bool bKey = true;
    bool const bRead = gcReadNested<gcStringLValue>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        m_number.Read(block);
        int nSelector = 0;
        block.Read(nSelector);
        // The selector is stored without a range check; Get and Set reject unknown ones on use. A
        // stored 9, for instance, loads, and Get then gives the empty text.
        m_nSelector = nSelector;
        bKey = m_key.Read(block);
    });
    return bRead && bKey && file.GetFailureCount() == nFailures;
}

void gcProfileString::AssignCopy(cBase const* pSource)
{
    // A null source or one of another class changes nothing, and neither does copying onto itself.
    auto const* p = dcast<gcProfileString const*>(pSource);
    if (!p || p == this)
        return;
    m_number = p->m_number;
    m_nSelector = p->m_nSelector;
    m_key = p->m_key;
}

void gcProfileString::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    gcStringLValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The object's own members are reported with this object as the one referring to them, while
    // the base call passes pFrom on.
    cVisitReference(nMask, this, m_number.Get(), pVisitor, pData, nFlags);
    m_key.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

void gcProfileString::GetName(char* pBuffer) const
{
    // Needed because the pieces that follow are appended. Selectors other than SELECT_STRING share
    // one name, so the text does not tell them apart.
    pBuffer[0] = '\0';
    gcExpression::AppendText(pBuffer, "Profile[");
    m_number.GetText(pBuffer);
    gcExpression::AppendTextF(pBuffer, "].%s", "???");
    if (m_nSelector == SELECT_STRING) {
        gcExpression::AppendText(pBuffer, ".String[");
        m_key.GetText(pBuffer, false);
        gcExpression::AppendText(pBuffer, "]");
    }
}

gcProfile* gcProfileString::FindProfile() const
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    if (!pSettings)
        return nullptr;
    // A network game always works on the current profile.
    if (!m_number.Get() || (gcNetGame::s_nFlags & gcNetGame::s_nRunning))
        return pSettings->GetCurrentProfile();
    int const nIndex = cTruncSatNaNMin<int>(m_number.Evaluate());
    return nIndex >= 0 && nIndex < pSettings->m_profiles.GetSize() ? pSettings->m_profiles[nIndex] : nullptr;
}

gcProfileHeader const* gcProfileString::FindStoredProfile() const
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    if (!pSettings)
        return nullptr;
    // There is no fallback to the current profile here, and a running network game makes no
    // difference: the number is evaluated even when it is empty.
    int const nIndex = cTruncSatNaNMin<int>(m_number.Evaluate());
    // The index must lie within both the count and the array: with a count of 5 but 3 headers,
    // only 0 to 2 are accepted.
    int const nCount = std::min(pSettings->m_nProfileCount, pSettings->m_profileHeaders.GetSize());
    return nIndex >= 0 && nIndex < nCount ? &pSettings->m_profileHeaders[nIndex] : nullptr;
}

void gcProfileString::Get(char16_t* pBuffer, int nCapacity) const
{
    if (nCapacity <= 0)
        return;
    // Emptied before any lookup, so every later early return yields the empty text. The capacity
    // test has to come first, as the terminator itself needs one character.
    pBuffer[0] = u'\0';
    // Handled ahead of FindProfile, which searches the loaded profiles; a stored name must be
    // found even when no profile is loaded.
    if (m_nSelector == SELECT_STORED_NAME) {
        if (gcProfileHeader const* pStored = FindStoredProfile())
            WidenName(pStored->m_szName, pBuffer, nCapacity);
        return;
    }
    if (m_nSelector < SELECT_NAME || m_nSelector > SELECT_DISPLAY_TEXT)
        return;
    gcProfile const* pProfile = FindProfile();
    if (!pProfile)
        return;
    switch (m_nSelector) {
    case SELECT_NAME: cStrCopy(pBuffer, pProfile->GetName(), nCapacity); break;
    case SELECT_STRING: {
        gcEnumerationKey key;
        m_key.Get(&key);
        pProfile->GetString(key, pBuffer, nCapacity);
        break;
    }
    case SELECT_PENDING_NAME: WidenName(pProfile->m_szNewName, pBuffer, nCapacity); break;
    case SELECT_DISPLAY_NAME:
        // The smaller limit wins: a capacity of 64 gives at most 63 characters, one of 1,000 at
        // most 127.
        cStrCopy(pBuffer, pProfile->m_displayName, std::min(nCapacity, gcProfile::s_nTextLength));
        break;
    case SELECT_DISPLAY_TEXT:
        cStrCopy(pBuffer, pProfile->m_displayText, std::min(nCapacity, gcProfile::s_nTextLength));
        break;
    default: break;
    }
}

void gcProfileString::Set(char16_t const* pText) const
{
    // Stored names are read-only here, so they are turned away together with unknown selectors
    // before any profile is looked up.
    if (m_nSelector == SELECT_STORED_NAME || m_nSelector < SELECT_NAME || m_nSelector > SELECT_DISPLAY_TEXT)
        return;
    gcProfile* pProfile = FindProfile();
    if (!pProfile)
        return;
    switch (m_nSelector) {
    case SELECT_NAME: {
        char name[kNameCapacity];
        cStrCopy(name, pText, kNameCapacity);
        cName record;
        // The name is kept as typed: a "%" in it is not a format.
        record.Set("%s", name);
        pProfile->SetName(record);
        break;
    }
    case SELECT_STRING: {
        gcEnumerationKey key;
        m_key.Get(&key);
        pProfile->SetString(key, pText);
        break;
    }
    // Written straight into the field, without SetName, so kNameCapacity must not exceed the
    // field's size.
    case SELECT_PENDING_NAME: cStrCopy(pProfile->m_szNewName, pText, kNameCapacity); break;
    case SELECT_DISPLAY_NAME: cStrCopy(pProfile->m_displayName, pText, gcProfile::s_nTextLength); break;
    case SELECT_DISPLAY_TEXT: cStrCopy(pProfile->m_displayText, pText, gcProfile::s_nTextLength); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Statistics texts

void gcStatsTrackingStrings::Write(cFile& file) const
{
    // Here the selector comes before the record, unlike in the profile block; Read depends on this
    // order.
    gcWriteNested<gcStringLValue>(*this, file, kVersion, [&](cWriteBlock& block) {
        block.Write(static_cast<int>(m_nSelector));
        m_record.Write(block);
        m_pPath.Write(block);
    });
}

bool gcStatsTrackingStrings::Read(cFile& file, cMemPool* pPool)
{
    uint32_t const nFailures = file.GetFailureCount();
    bool const bRead = gcReadNested<gcStringLValue>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        int nSelector = 0;
        block.Read(nSelector);
        m_nSelector = nSelector;
        m_record.Read(block);
        // A member of another class leaves the path empty.
        m_pPath.Read(block, gcOwningPool(this));
    });
    return bRead && file.GetFailureCount() == nFailures;
}

void gcStatsTrackingStrings::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcStatsTrackingStrings const*>(pSource);
    if (!p || p == this)
        return;
    m_nSelector = p->m_nSelector;
    m_record = p->m_record;
    m_pPath = p->m_pPath;
}

void gcStatsTrackingStrings::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                             void* pData, unsigned int nFlags)
{
    gcStringLValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_record.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pPath.Get(), pVisitor, pData, nFlags);
}

void gcStatsTrackingStrings::GetName(char* pBuffer) const
{
    // The buffer is not emptied first, unlike in gcProfileString::GetName, so it must already hold
    // a terminated text.
    gcExpression::AppendTextF(pBuffer, "StatsTracking.%s", "???");
    if (gcStringValue const* pPath = m_pPath.Get()) {
        gcExpression::AppendText(pBuffer, "[");
        pPath->GetName(pBuffer);
        gcExpression::AppendText(pBuffer, "]");
    }
}

void gcStatsTrackingStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    nwStatsTracking* pService = nwStatsTracking::Get();
    gcStringValue const* pPath = m_pPath.Get();
    // An empty record value is not taken as record 0. The selector must be checked here, because
    // the choice of document below treats anything but SELECT_RECORD as the other kind.
    if (!pService || nCapacity <= 0 || !m_record.Get() || !pPath ||
        (m_nSelector != SELECT_RECORD && m_nSelector != SELECT_OTHER_RECORD))
        return;
    int const nRecord = cTruncSatNaNMin<int>(m_record.Evaluate());
    char path[kNarrowCapacity];
    NarrowPath(*pPath, path);
    cXML const* pDocument =
        m_nSelector == SELECT_RECORD ? pService->GetRecord(nRecord) : pService->GetOtherRecord(nRecord);
    // A missing document or element leaves pBuffer as it was, so a caller that needs a defined
    // result must initialise it.
    if (char const* pText = pDocument ? pDocument->GetText(path) : nullptr)
        cStrCopy(pBuffer, pText, nCapacity);
}

void gcStatsTrackingStrings::Set(char16_t const* pText) const
{
    nwStatsTracking* pService = nwStatsTracking::Get();
    gcStringValue const* pPath = m_pPath.Get();
    if (!pService || m_nSelector != SELECT_RECORD || !m_record.Get() || !pPath)
        return;
    int const nRecord = cTruncSatNaNMin<int>(m_record.Evaluate());
    char path[kNarrowCapacity];
    NarrowPath(*pPath, path);
    // Asks for the writable record, not the one Get reads through GetRecord; when there is none,
    // the text is dropped.
    if (cXML* pDocument = pService->GetWritableRecord(nRecord)) {
        char text[kNarrowCapacity];
        // Longer text is cut: of 1,500 characters the first 1,023 are stored.
        cStrCopy(text, pText, kNarrowCapacity);
        pDocument->SetText(path, text, true);
    }
}
