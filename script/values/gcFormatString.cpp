/*
 * Builds a text by walking a pattern from a string table once, from left to right, copying plain
 * characters and replacing each placeholder with a number or a text from two separate argument
 * arrays. The small parsers move a pointer through the pattern and stop at its terminator, so a
 * broken placeholder cannot carry the walk past the text. Nothing is cached: Get looks up the
 * pattern and evaluates the arguments at each call.
 */
#include "script/values/gcFormatString.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cStringBufferW.h"
#include "core/cWriteBlock.h"
#include "script/gcDesiredString.h"
#include "script/gcStatementBlocks.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr unsigned int kVersion = 1;
// The characters of an argument number that count; the rest are passed
// over.
constexpr int kIndexLength = 7;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

char16_t const* SkipBlanks(char16_t const* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// Past the first character that is one of pStops (or at the terminator).
char16_t const* PassOver(char16_t const* p, char16_t const* pStops, char16_t* pFound)
{
    *pFound = 0;
    for (; *p; ++p) {
        for (char16_t const* pStop = pStops; *pStop; ++pStop) {
            if (*p == *pStop) {
                *pFound = *p;
                return p + 1;
            }
        }
    }
    // *pFound is still 0 here, which lets the caller tell a missing stop from one that was the
    // last character.
    return p;
}

// An optional "-", then digits only; anything else (an empty text too) is 0.
int ParseIndex(char16_t const* pText, int nLength)
{
    int i = 0;
    bool const bNegative = nLength > 0 && pText[0] == u'-';
    if (bNegative)
        ++i;
    int nValue = 0;
    for (; i < nLength; ++i) {
        if (pText[i] < u'0' || pText[i] > u'9')
            return 0;
        // Get passes at most 7 characters, so the value cannot exceed 9999999 and does not
        // overflow. "-12" goes through 1 and 12 and comes back as -12; "1x" gives 0.
        nValue = nValue * 10 + (pText[i] - u'0');
    }
    return bNegative ? -nValue : nValue;
}

void AppendInteger(cStringBufferW& writer, int nValue)
{
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", nValue);
    for (char const* p = digits; *p; ++p)
        writer << static_cast<char16_t>(*p);
}

} // namespace

C_TYPE_DEFINE(gcFormatString, gcStringValue, .m_nTypeId = 234);

void gcFormatString::Write(cFile& file) const
{
    gcWriteNested<gcStringValue>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_patternTable.Write(block);
        block.Write(static_cast<unsigned int>(m_patternEntry.m_nSubHandle));
        m_numbers.Write(block);
        m_texts.Write(block);
    });
}

bool gcFormatString::Read(cFile& file, cMemPool* pPool)
{
    uint32_t const nFailures = file.GetFailureCount();
    bool const bRead = gcReadNested<gcStringValue>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        m_patternTable = cHandleT<gcStringTable>();
        m_patternTable.Read(block, gcOwningPool(this));
        unsigned int nEntry = 0;
        block.Read(nEntry);
        m_patternEntry.m_nSubHandle = nEntry;
        // A member of another class leaves its slot empty; only a damaged
        // file fails the read.
        m_numbers.Read(block);
        m_texts.Read(block);
    });
    // The results of the array reads are not passed on by the lambda, so the failure count,
    // compared with its value at entry, brings their damage into the result.
    return bRead && file.GetFailureCount() == nFailures;
}

void gcFormatString::GetName(char* pBuffer) const
{
    gcAppendStringKeyText(pBuffer, gcStringKey{m_patternTable, m_patternEntry}, true);
}

void gcFormatString::AssignCopy(cBase const* pSource)
{
    // A source of another class leaves this value unchanged, as does copying it onto itself.
    auto const* p = dcast<gcFormatString const*>(pSource);
    if (!p || p == this)
        return;
    m_patternTable = p->m_patternTable;
    m_patternEntry = p->m_patternEntry;
    m_numbers = p->m_numbers;
    m_texts = p->m_texts;
}

void gcFormatString::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    gcStringValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_patternTable.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_numbers.GetSize(); ++i)
        cVisitReference(nMask, this, m_numbers[i], pVisitor, pData, nFlags);
    for (int i = 0; i < m_texts.GetSize(); ++i)
        cVisitReference(nMask, this, m_texts[i], pVisitor, pData, nFlags);
}

void gcFormatString::Get(char16_t* pBuffer, int nCapacity) const
{
    if (nCapacity <= 0)
        return;
    // Done before the lookup so that each early return below leaves an ended text.
    pBuffer[0] = u'\0';
    gcStringTable const* pTable = m_patternTable.Get();
    gcString const* pEntry =
        pTable && m_patternEntry.m_nSubHandle != 0 ? pTable->GetSubObject(m_patternEntry, 0) : nullptr;
    if (!pEntry || !pEntry->GetText())
        return;

    cStringBufferW writer(pBuffer, nCapacity);
    char16_t const* p = pEntry->GetText();
    // With number argument 1 at 3.7 and text argument 0 giving "ten", the pattern "{1:i} of {0:s}"
    // becomes "3 of ten".
    while (*p) {
        if (*p != u'{') {
            writer << *p++;
            continue;
        }
        p = SkipBlanks(p + 1);
        char16_t index[kIndexLength];
        int nIndexLength = 0;
        // Characters past the seventh are dropped but still walked over, so "{00000012:i}" keeps
        // 0000001 and names argument 1.
        for (; *p && *p != u':'; ++p) {
            if (nIndexLength < kIndexLength)
                index[nIndexLength++] = *p;
        }
        char16_t cFound = 0;
        p = PassOver(SkipBlanks(p), u":", &cFound);
        // The pattern ended before a ":" came; what was written so far stands.
        if (!cFound)
            return;
        int const nIndex = ParseIndex(index, nIndexLength);
        // Whichever of "i", "s" and "}" comes first decides. In "{0:x}" that is the "}", so
        // nothing is inserted and p is already behind the placeholder.
        p = PassOver(SkipBlanks(p), u"is}", &cFound);
        if (cFound == u'i') {
            if (nIndex >= 0 && nIndex < m_numbers.GetSize() && m_numbers[nIndex])
                AppendInteger(writer, cTruncSatNaNMin<int>(m_numbers[nIndex]->Evaluate()));
        } else if (cFound == u's') {
            if (nIndex >= 0 && nIndex < m_texts.GetSize() && m_texts[nIndex]) {
                // The argument writes in place into the room left (which
                // starts ended: the buffer was cleared, and the writer ends
                // the text after each append), then the writer moves over
                // what it wrote.
                m_texts[nIndex]->Get(writer.m_pPos, static_cast<int>(writer.m_pEnd - writer.m_pPos));
                writer.SkipToEnd();
            }
        }
        // Only after a kind letter is the closing brace still ahead. Searching again after a "}"
        // would swallow plain text up to the next one.
        if (cFound == u'i' || cFound == u's')
            p = PassOver(p, u"}", &cFound);
    }
}
