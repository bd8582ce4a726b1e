/*
 * Turns script texts into numbers: one value type compares two string operands, the other reports
 * the position held in a string-table key. A comparison fetches the wide text of both operands
 * afresh, narrows it into local buffers and passes these to cStrCompare, so no text is kept
 * between evaluations. Each Read takes its members in the order the matching Write stored them.
 */
#include "script/values/gcValStringCompare.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "script/gcDesiredString.h"
#include "script/gcStatementBlocks.h"
#include "script/gcStringTable.h"

namespace {

constexpr unsigned int kCompareVersion = 2;
constexpr unsigned int kIndexVersion = 1;
// The wide text an operand writes, and the narrow text compared (255
// characters and a terminator: the comparison is 8-bit by design).
constexpr int kWideCapacity = 4096;
constexpr int kNarrowCapacity = 256;

// The wide buffer starts zeroed, so an absent operand is narrowed from an empty text instead of
// leaving pNarrow unset.
void Narrow(gcStringValue const* pOperand, char* pNarrow)
{
    char16_t wide[kWideCapacity] = {};
    if (pOperand)
        pOperand->Get(wide, kWideCapacity);
    cStrCopy(pNarrow, wide, kNarrowCapacity);
}

void OperandName(gcStringValue const* pOperand, char* pName)
{
    // Terminated before the call, so the name is a valid empty string even if GetName stores
    // nothing.
    pName[0] = '\0';
    if (pOperand)
        pOperand->GetName(pName);
    else
        cStrCopy(pName, "<none>");
}

} // namespace

C_TYPE_DEFINE(gcValStringCompare, gcValue, .m_nTypeId = 492);
C_TYPE_DEFINE(gcValStringIndex, gcValue, .m_nTypeId = 527);

// ---------------------------------------------------------------------------
// Comparison

void gcValStringCompare::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kCompareVersion, [&](cWriteBlock& block) {
        m_pFirst.Write(block);
        m_pSecond.Write(block);
        block.Write(static_cast<char>(m_bIgnoreCase));
        block.Write(static_cast<char>(m_bEqualityTest));
    });
}

bool gcValStringCompare::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kCompareVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested before the base class reads anything. On either failure the operands
    // and both flags keep their earlier values.
    if (nVersion < 1 || nVersion > kCompareVersion || !gcValue::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // A member of another class leaves its operand empty (cBasePtr::Read).
    m_pFirst.Read(block, gcOwningPool(this));
    m_pSecond.Read(block, gcOwningPool(this));
    char nFlag = 0;
    block.Read(nFlag);
    m_bIgnoreCase = nFlag != 0;
    // A version 1 block ends before this byte, so m_bEqualityTest keeps its prior value, which is
    // true on a newly constructed object.
    if (nVersion >= 2) {
        // Cleared so that a read storing nothing gives false and does not repeat the ignore-case
        // byte.
        nFlag = 0;
        block.Read(nFlag);
        m_bEqualityTest = nFlag != 0;
    }
    return true;
}

void gcValStringCompare::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcValStringCompare const*>(pSource);
    // Self-assignment leaves here, before the owned operands would be assigned from themselves.
    if (!p || p == this)
        return;
    m_pFirst = p->m_pFirst;
    m_pSecond = p->m_pSecond;
    m_bIgnoreCase = p->m_bIgnoreCase;
    m_bEqualityTest = p->m_bEqualityTest;
}

void gcValStringCompare::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    gcValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pFirst.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pSecond.Get(), pVisitor, pData, nFlags);
}

float gcValStringCompare::Evaluate() const
{
    char first[kNarrowCapacity];
    char second[kNarrowCapacity];
    Narrow(m_pFirst.Get(), first);
    Narrow(m_pSecond.Get(), second);
    int const nResult = cStrCompare(first, second, m_bIgnoreCase);
    // Equality has opposite results in the two modes: "Door" and "door" with case ignored compare
    // as 0, which gives 1.0 with the equality test and 0.0 without it.
    if (m_bEqualityTest)
        return nResult == 0 ? 1.0f : 0.0f;
    return static_cast<float>(nResult);
}

void gcValStringCompare::GetText(char* pBuffer) const
{
    char first[gcExpression::s_nTextCapacity];
    char second[gcExpression::s_nTextCapacity];
    OperandName(m_pFirst.Get(), first);
    OperandName(m_pSecond.Get(), second);
    AppendTextF(pBuffer, m_bEqualityTest ? "%s == %s" : "StringCompare( %s, %s )", first, second);
}

// ---------------------------------------------------------------------------
// Index

void gcValStringIndex::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kIndexVersion, [&](cWriteBlock& block) { m_key.Write(block); });
}

bool gcValStringIndex::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcValue>(*this, file, pPool, kIndexVersion, [&](cReadBlock& block) {
        // Reset first, so no part of an earlier key survives a read that fills in less than the
        // whole key.
        m_key = gcStringKey();
        m_key.Read(block, gcOwningPool(this));
    });
}

void gcValStringIndex::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcValStringIndex const*>(pSource))
        m_key = p->m_key;
}

void gcValStringIndex::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    gcValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_key.Get(), pVisitor, pData, nFlags);
}

float gcValStringIndex::Evaluate() const
{
    // A sub-handle of 0x00030005 gives 5.0. The mask limits the result to 65535, which a float
    // holds exactly. An unresolved table gives the same 0.0 as position 0, so the two cannot be
    // told apart by the result.
    return m_key.Get() ? static_cast<float>(m_key.m_subHandle.m_nSubHandle & 0xFFFFu) : 0.0f;
}

void gcValStringIndex::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "[");
    gcAppendStringKeyText(pBuffer, m_key, true);
    AppendText(pBuffer, "]");
}
