/*
 * Keeps localised texts as gcString objects in the slots of a gcStringTable and finds them again
 * by sub-handle. A lookup takes the slot index from the word's low 16 bits, and Target accepts it
 * only if the string in that slot carries the very same word, so the slot and the stored word must
 * agree. Set keeps that agreement for new strings, and reading restores the words from the file.
 * Both Read methods accept a range of versions, skip the block on failure and compare the file's
 * failure count from before and after their fields.
 */
#include "script/gcStringTable.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "script/gcStatementBlocks.h"

#include <cstdint>

namespace {
constexpr unsigned int kStringVersion = 5;
constexpr unsigned int kTableVersion = 2;
// The longest name GetName gives, terminator excluded.
constexpr int kNameLength = 79;

// The count includes the terminator, as ReadText expects: "Hi" is written as 3 and then three
// characters, and an empty array as 0.
void WriteText(cWriteBlock& block, cArray<char16_t> const& text)
{
    block.Write(text.GetSize());
    block.Write(text.GetSize(), text.GetData());
}

// Reads a text of the stored length into text: nBytesEach bytes a character
// (1: a byte widened, 2: a big-endian 16-bit character). A length the block
// cannot hold fails before anything is allocated; a length of 0 or less
// leaves no array; a last character that is not 0 becomes 0.
bool ReadText(cReadBlock& block, cFile& file, int nBytesEach, cArray<char16_t>& text)
{
    int nLength = 0;
    block.Read(nLength);
    unsigned int const nPos = file.GetCurrentPos();
    // A position at or past the block's end counts as 0 bytes left; a plain unsigned subtraction
    // would wrap to a huge number and let any length through.
    unsigned int const nLeft = block.GetEndOffset() > nPos ? block.GetEndOffset() - nPos : 0;
    // Dividing the bytes left avoids the overflow that multiplying the length could cause. With 10
    // bytes left and 2 bytes a character, 5 characters pass and 6 fail. A negative length is not a
    // failure here; it becomes an empty text below.
    if (nLength > 0 && static_cast<unsigned int>(nLength) > nLeft / static_cast<unsigned int>(nBytesEach))
        return false;
    if (nLength <= 0) {
        text.RemoveAll();
        return true;
    }
    if (!text.SetSize(nLength, u'\0'))
        return false;
    // Version 3 characters are half as wide in the file as in memory, so they cannot be read
    // straight into the array.
    if (nBytesEach == 1) {
        for (int i = 0; i < nLength; ++i) {
            char c = 0;
            block.Read(c);
            text[i] = cWiden(c);
        }
    } else {
        block.Read(nLength, text.GetData());
    }
    // A stored "abc" of length 3 without a terminator becomes "ab", so code that scans for the 0
    // stops inside the array.
    text[nLength - 1] = u'\0';
    return true;
}

// Where subHandle resolves with nOffset in strings: the target index, or -1.
int Target(cBaseArrayT<gcString*> const& strings, uint32_t nSubHandle, int nOffset)
{
    int const nSize = strings.GetSize();
    int const nBase = static_cast<int>(nSubHandle & 0xFFFFu);
    // The sum is taken in 64 bits, so an offset near the limits of int cannot overflow before the
    // range test. The word 0x00030002 with offset 1 has base 2 and target 3.
    int64_t const nTarget = int64_t{nBase} + nOffset;
    // The base is tested as well as the target because it is dereferenced next: in a table of 5,
    // base 7 with offset -3 gives the valid target 4, yet there is no string 7 to check the word
    // against.
    if (nTarget < 0 || nTarget >= nSize || nBase >= nSize)
        return -1;
    gcString const* pBase = strings[nBase];
    // The whole word is compared, not just the index, so a handle to a string since replaced by
    // one with another magic no longer resolves. The target slot itself may still be empty;
    // callers deal with that.
    if (!pBase || pBase->m_subHandle.m_nSubHandle != nSubHandle)
        return -1;
    return static_cast<int>(nTarget);
}
} // namespace

C_TYPE_DEFINE(gcString, cBase, .m_nTypeId = 135);
C_TYPE_DEFINE(gcStringTable, cObject, .m_nTypeId = 284, .m_pDataDir = "StringTables", .m_pFileExt = "stb",
              .m_nFlags = 5);

// ---------------------------------------------------------------------------
// Strings

void gcString::Write(cFile& file) const
{
    // The order of the fields is the file format and has to match Read, which takes the last four
    // only from version 5 on.
    eWriteNestedBlock(file, kStringVersion, [&](cWriteBlock& block) {
        WriteText(block, m_text);
        block.Write(static_cast<unsigned int>(m_subHandle.m_nSubHandle));
        m_link.Write(block);
        m_secondLinkObject.Write(block);
        block.Write(static_cast<unsigned int>(m_nSecondLinkWord));
        WriteText(block, m_secondText);
    });
}

bool gcString::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kStringVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < 3 || nVersion > kStringVersion) {
        block.Skip();
        return false;
    }
    // The results of the single reads below are not looked at; a changed failure count at the end
    // reveals that one of them failed.
    uint32_t const nFailures = file.GetFailureCount();
    bool bRead = ReadText(block, file, nVersion == 3 ? 1 : 2, m_text);
    if (bRead) {
        unsigned int nSubHandle = 0;
        block.Read(nSubHandle);
        m_subHandle.m_nSubHandle = nSubHandle;
    }
    // Versions 3 and 4 end after the sub-handle, and the links and the second text then keep the
    // values they had.
    if (bRead && nVersion >= 5) {
        m_link.Read(block, pPool);
        m_secondLinkObject = cHandle();
        m_secondLinkObject.Read(block, pPool);
        unsigned int nWord = 0;
        block.Read(nWord);
        m_nSecondLinkWord = nWord;
        bRead = ReadText(block, file, 2, m_secondText);
    }
    if (!bRead || file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    return true;
}

// The caller's buffer needs room for 80 characters, the terminator included.
void gcString::GetName(char* pBuffer) const { cStrCopy(pBuffer, GetText(), kNameLength + 1); }

// A source that is not a gcString, or is this object itself, changes nothing. Since the sub-handle
// is copied too, a copy placed at the same index of another table answers to the same word there.
void gcString::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcString const*>(pSource);
    if (!p || p == this)
        return;
    m_link = p->m_link;
    m_secondLinkObject = p->m_secondLinkObject;
    m_nSecondLinkWord = p->m_nSecondLinkWord;
    m_text = p->m_text;
    m_secondText = p->m_secondText;
    m_subHandle = p->m_subHandle;
}

// The base gets the caller's pFrom, while both links are reported with this string as their
// holder.
void gcString::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                               unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_link.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_secondLinkObject.Get(), pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// Tables

gcStringTable::gcStringTable(cBase* pOwner) : cObject(pOwner), m_strings(this) { SetFlags(GetFlags() | FLAG_LANGUAGE); }

void gcStringTable::Write(cFile& file) const
{
    eWriteNestedBlock(file, kTableVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_strings.Write(block);
        block.Write(static_cast<unsigned char>(m_bTableFlag ? 1 : 0));
    });
}

bool gcStringTable::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTableVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // An unsupported version is refused before the object record is touched, since the test stops
    // at its first true condition.
    if (nVersion < 1 || nVersion > kTableVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    bool const bStrings = m_strings.Read(block);
    // The flag is read into a local that starts with the present value, so version 1 keeps it and
    // a failed read does not alter the member.
    bool bFlag = m_bTableFlag;
    if (nVersion >= 2)
        block.Read(bFlag);
    if (!bStrings || file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_bTableFlag = bFlag;
    return true;
}

// The handles' words stay usable in the copy only because each string keeps its position, which
// Target derives from the word.
void gcStringTable::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcStringTable const*>(pSource);
    if (!p || p == this)
        return;
    cObject::operator=(*p);
    m_strings = p->m_strings;
    m_bTableFlag = p->m_bTableFlag;
}

void gcStringTable::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The table is the holder passed for each string; an empty slot is passed on as null.
    for (int i = 0; i < m_strings.GetSize(); ++i)
        cVisitReference(nMask, this, m_strings[i], pVisitor, pData, nFlags);
}

gcString* gcStringTable::GetSubObject(cSubHandleT<gcString> subHandle, int nOffset) const
{
    // Without this test the word 0 would mean slot 0 and would match a string there that never got
    // a sub-handle, as a newly built gcString has the word 0.
    if (subHandle.m_nSubHandle == 0)
        return nullptr;
    int const nTarget = Target(m_strings, subHandle.m_nSubHandle, nOffset);
    return nTarget < 0 ? nullptr : m_strings[nTarget];
}

bool gcStringTable::IsValid(cSubHandleT<gcString> subHandle, int nOffset) const
{
    return GetSubObject(subHandle, nOffset) != nullptr;
}

gcStringKey gcStringTable::GetSubObjectHandle(cSubHandleT<gcString> subHandle, int nOffset) const
{
    // The key names this table from the start, so an unresolved lookup still returns the table's
    // handle, with the word 0.
    gcStringKey key{cHandleT<gcStringTable>(this), cSubHandleT<gcString>{}};
    int const nTarget = Target(m_strings, subHandle.m_nSubHandle, nOffset);
    if (nTarget >= 0 && m_strings[nTarget])
        key.m_subHandle = m_strings[nTarget]->m_subHandle;
    return key;
}

void gcStringTable::Set(int nIndex, char16_t const* pText)
{
    int const nLength = pText ? cStrLength(pText) : 0;
    // The slot is read without a range test, so callers must check nIndex first, as
    // gcTableColumnStringTable::Set does.
    gcString* pString = m_strings[nIndex];
    if (nLength == 0) {
        m_strings.Set(nIndex, nullptr);
        return;
    }
    if (!pString) {
        pString = new (gcOwningPool(this)) gcString(this);
        if (!pString)
            return;
        // The word is made from nIndex before the string enters that slot, because Target later
        // goes from the word's index bits back to the slot.
        pString->m_subHandle.Create(nIndex, false);
        m_strings.Set(nIndex, pString);
    }
    // The extra character is for the terminator: "Hi" needs 3. If the array cannot be sized,
    // nothing is copied.
    if (pString->m_text.SetSize(nLength + 1, u'\0'))
        cStrCopy(pString->m_text.GetData(), pText);
}
