/*
 * Supplies the texts that a script can take from the running game: the current event's text, the
 * clock, the build stamps, and the names of languages, users and players. Get evaluates the number
 * slot, where a class has one, and fetches the text anew at each call. Shared helpers keep Write
 * and Read of the language, user and player classes in step, and a player's name can also be
 * changed, through Set. A Get whose selector or player matches nothing leaves the buffer as it
 * was, so the caller must hand in an ended text.
 */
#include "script/values/gcGameStrings.h"

#include "core/cBuildInfo.h"
#include "core/cLanguage.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "game/gcPlayer.h"
#include "platform/eUser.h"
#include "script/gcEvent.h"
#include "script/gcStatementBlocks.h"
#include "sdk/os.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned int kPlainVersion = 1;
constexpr unsigned int kUserVersion = 2;
constexpr unsigned int kPlayerVersion = 2;

int Truncate(gcDesiredValue const& value) { return cTruncSatNaNMin<int>(value.Evaluate()); }

// Appends "pPrefix[", the value's text (or "0"), then "].???".
void AppendIndexedName(char* pBuffer, char const* pPrefix, gcDesiredValue const& value)
{
    gcExpression::AppendText(pBuffer, pPrefix);
    gcExpression::AppendText(pBuffer, "[");
    value.GetText(pBuffer);
    gcExpression::AppendTextF(pBuffer, "].%s", "???");
}

// The player record a number of 1 to 8 names, or null.
gcPlayer* PlayerOf(gcDesiredValue const& value)
{
    // Scripts count players from 1 and the records count from 0: 1 gives record 0, 8 gives record
    // 7, while 0 and 9 give null. Truncation comes first, so 8.9 still names player 8 and 0.9
    // names none.
    int const nPlayer = Truncate(value);
    return nPlayer >= 1 && nPlayer <= gcPlayer::s_nNumPlayers ? gcPlayer::Get(nPlayer - 1) : nullptr;
}

// The block of a value whose base block is Base's and whose fields are a
// number slot and, when pSelector is given, a selector.
template <class Base, class Value>
void WriteNumberAndSelector(Value const& object, cFile& file, unsigned int nVersion, gcDesiredValue const& number,
                            int32_t const* pSelector)
{
    // Base names the parent class whose block comes first. The number precedes the selector, an
    // order shared with ReadNumberAndSelector; changing one of the two alone would misread stored
    // blocks.
    gcWriteNested<Base>(object, file, nVersion, [&](cWriteBlock& block) {
        number.Write(block);
        if (pSelector)
            block.Write(static_cast<int>(*pSelector));
    });
}

template <class Base, class Value>
bool ReadNumberAndSelector(Value& object, cFile& file, cMemPool* pPool, unsigned int nVersion, gcDesiredValue& number,
                           int32_t* pSelector)
{
    return gcReadNested<Base>(object, file, pPool, nVersion, [&](cReadBlock& block) {
        number.Read(block);
        // pSelector must be null here exactly when the matching Write passes null, or the read
        // would take a field that was not stored or leave out one that was.
        if (pSelector) {
            int nSelector = 0;
            block.Read(nSelector);
            *pSelector = nSelector;
        }
    });
}

} // namespace

C_TYPE_DEFINE(gcEventString, gcStringValue, .m_nTypeId = 587);
C_TYPE_DEFINE(gcDateTimeString, gcStringValue, .m_nTypeId = 620);
C_TYPE_DEFINE(gcGameStrings, gcStringValue, .m_nTypeId = 460);
C_TYPE_DEFINE(gcLanguageStrings, gcStringValue, .m_nTypeId = 425);
C_TYPE_DEFINE(gcUserStrings, gcStringValue, .m_nTypeId = 163);
// The parent is gcStringLValue, as this class can also be assigned to. Write, Read and
// VisitReferences name the same parent, so all of them have to change together.
C_TYPE_DEFINE(gcPlayerStrings, gcStringLValue, .m_nTypeId = 481);

// ---------------------------------------------------------------------------
// Event text

void gcEventString::Write(cFile& file) const
{
    // The class has no field to store: the block holds just the parent's part, but still carries a
    // version.
    gcWriteNested<gcStringValue>(*this, file, kPlainVersion, [](cWriteBlock&) {});
}

bool gcEventString::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcStringValue>(*this, file, pPool, kPlainVersion, [](cReadBlock&) {});
}

void gcEventString::GetName(char* pBuffer) const { gcExpression::AppendText(pBuffer, "EventString"); }

void gcEventString::Get(char16_t* pBuffer, int nCapacity) const
{
    if (nCapacity <= 0)
        return;
    // The text belongs to the parameters current at the moment of the call, so the same value can
    // give another text in the next event.
    gcEventParams const* pParams = gcEvent::GetCurParams();
    cStrCopy(pBuffer, pParams ? pParams->m_pText : nullptr, nCapacity);
}

// ---------------------------------------------------------------------------
// Date and time

void gcDateTimeString::Write(cFile& file) const
{
    gcWriteNested<gcStringValue>(*this, file, kPlainVersion, [](cWriteBlock&) {});
}

bool gcDateTimeString::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcStringValue>(*this, file, pPool, kPlainVersion, [](cReadBlock&) {});
}

void gcDateTimeString::GetName(char* pBuffer) const { gcExpression::AppendText(pBuffer, "CurrentDateTime"); }

void gcDateTimeString::Get(char16_t* pBuffer, int nCapacity) const
{
    if (nCapacity <= 0)
        return;
    OSCalendarTime time{};
    OSTicksToCalendarTime(OSGetTime(), &time);
    // Five ints of at most 11 characters, four separators and the terminator need 60 bytes, so 64
    // is enough for all field values. Nothing is padded with zeros: mon 0, mday 5, year 2010, hour
    // 9 and min 7 give "1/5/2010 9:7".
    char text[64];
    // The calendar counts months from 0.
    std::snprintf(text, sizeof text, "%i/%i/%i %i:%i", static_cast<int>(time.mon + 1), static_cast<int>(time.mday),
                  static_cast<int>(time.year), static_cast<int>(time.hour), static_cast<int>(time.min));
    cStrCopy(pBuffer, text, nCapacity);
}

// ---------------------------------------------------------------------------
// Build stamps

void gcGameStrings::Write(cFile& file) const
{
    gcWriteNested<gcStringValue>(*this, file, kPlainVersion,
                                 [&](cWriteBlock& block) { block.Write(static_cast<int>(m_nSelector)); });
}

bool gcGameStrings::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcStringValue>(*this, file, pPool, kPlainVersion, [&](cReadBlock& block) {
        int nSelector = 0;
        block.Read(nSelector);
        m_nSelector = nSelector;
    });
}

void gcGameStrings::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcGameStrings const*>(pSource))
        m_nSelector = p->m_nSelector;
}

void gcGameStrings::GetName(char* pBuffer) const { gcExpression::AppendTextF(pBuffer, "Game.%s", "???"); }

void gcGameStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    if (nCapacity <= 0)
        return;
    // A selector that is neither of the two writes nothing; gcFormatString::Get, which ends its
    // text beforehand, then inserts nothing.
    if (m_nSelector == SELECT_BUILD_DATE_TIME)
        cStrCopy(pBuffer, cGetBuildDateTime(), nCapacity);
    else if (m_nSelector == SELECT_BUILD_INFO)
        cStrCopy(pBuffer, cGetBuildInfo(), nCapacity);
}

// ---------------------------------------------------------------------------
// Language names

void gcLanguageStrings::Write(cFile& file) const
{
    WriteNumberAndSelector<gcStringValue>(*this, file, kPlainVersion, m_language, nullptr);
}

bool gcLanguageStrings::Read(cFile& file, cMemPool* pPool)
{
    return ReadNumberAndSelector<gcStringValue>(*this, file, pPool, kPlainVersion, m_language, nullptr);
}

void gcLanguageStrings::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcLanguageStrings const*>(pSource))
        m_language = p->m_language;
}

void gcLanguageStrings::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                        void* pData, unsigned int nFlags)
{
    gcStringValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_language.Get(), pVisitor, pData, nFlags);
}

void gcLanguageStrings::GetName(char* pBuffer) const
{
    // Clears the buffer first, so this name replaces earlier text, where the other GetName methods
    // here append to it. A value whose text is Score gives "LanguageName( Score )".
    pBuffer[0] = '\0';
    gcExpression::AppendText(pBuffer, "LanguageName( ");
    m_language.GetText(pBuffer);
    gcExpression::AppendText(pBuffer, " )");
}

void gcLanguageStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    if (nCapacity <= 0)
        return;
    // The truncated number is taken as the enumeration's own value, without the shift by one that
    // PlayerOf makes.
    auto const language = static_cast<cLanguage::cLanguages>(Truncate(m_language));
    cStrCopy(pBuffer, cLanguage::GetLanguageNameLocalized(language), nCapacity);
}

// ---------------------------------------------------------------------------
// User names

void gcUserStrings::Write(cFile& file) const
{
    WriteNumberAndSelector<gcStringValue>(*this, file, kUserVersion, m_user, &m_nSelector);
}

bool gcUserStrings::Read(cFile& file, cMemPool* pPool)
{
    return ReadNumberAndSelector<gcStringValue>(*this, file, pPool, kUserVersion, m_user, &m_nSelector);
}

void gcUserStrings::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcUserStrings const*>(pSource)) {
        m_user = p->m_user;
        m_nSelector = p->m_nSelector;
    }
}

void gcUserStrings::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    gcStringValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The number slot is the one field here that can lead to another object; the selector is a
    // plain number.
    cVisitReference(nMask, this, m_user.Get(), pVisitor, pData, nFlags);
}

void gcUserStrings::GetName(char* pBuffer) const { AppendIndexedName(pBuffer, "User", m_user); }

void gcUserStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    if (nCapacity <= 0 || m_nSelector != SELECT_NAME)
        return;
    // A user who is not signed in has no name: the empty text, never what
    // the lookup left unwritten.
    char name[eUser::s_nNameSize] = "";
    // The number is used as it stands, not counted from 1. The cast keeps its low 16 bits, so -1
    // asks for user 65535.
    if (!eUser::GetUserName(static_cast<unsigned short>(Truncate(m_user)), name))
        name[0] = '\0';
    name[eUser::s_nNameSize - 1] = '\0';
    // The smaller limit keeps the copy within both arrays, the caller's and the local one.
    cStrCopy(pBuffer, name, std::min(nCapacity, eUser::s_nNameSize));
}

// ---------------------------------------------------------------------------
// Player names

void gcPlayerStrings::Write(cFile& file) const
{
    WriteNumberAndSelector<gcStringLValue>(*this, file, kPlayerVersion, m_player, &m_nSelector);
}

bool gcPlayerStrings::Read(cFile& file, cMemPool* pPool)
{
    return ReadNumberAndSelector<gcStringLValue>(*this, file, pPool, kPlayerVersion, m_player, &m_nSelector);
}

void gcPlayerStrings::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcPlayerStrings const*>(pSource)) {
        m_player = p->m_player;
        m_nSelector = p->m_nSelector;
    }
}

void gcPlayerStrings::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    gcStringLValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_player.Get(), pVisitor, pData, nFlags);
}

void gcPlayerStrings::GetName(char* pBuffer) const { AppendIndexedName(pBuffer, "Player", m_player); }

void gcPlayerStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    if (nCapacity <= 0 || m_nSelector != SELECT_NAME)
        return;
    if (gcPlayer const* pPlayer = PlayerOf(m_player)) {
        char name[gcPlayer::s_nNameSize];
        pPlayer->GetName(name);
        // GetName is given no size, so the last element is set here in case the name fills the
        // array.
        name[gcPlayer::s_nNameSize - 1] = '\0';
        cStrCopy(pBuffer, name, nCapacity);
    }
}

// Const, because it changes the player's record and not this value. The number is evaluated at the
// call, so the text goes to whichever player it names then; with another selector or no such
// player the text is dropped without notice.
void gcPlayerStrings::Set(char16_t const* pText) const
{
    if (m_nSelector != SELECT_NAME)
        return;
    if (gcPlayer* pPlayer = PlayerOf(m_player))
        cStrCopy(pPlayer->m_sName, pText, gcPlayer::s_nNameSize);
}
