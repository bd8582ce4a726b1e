/*
 * Stores the literal number as nested blocks, the expression inside the value inside the number,
 * and reads the levels back in that order.
 */
#include "script/values/gcValue.h"

#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"

C_TYPE_DEFINE(gcValue, gcExpression, .m_nTypeId = 108, .m_nFlags = 0x80);
C_TYPE_DEFINE(gcValNumber, gcValue, .m_nTypeId = 114);

namespace {

constexpr unsigned int kValueVersion = 1;
constexpr unsigned int kNumberVersion = 1;

} // namespace

void gcValue::Write(cFile& file) const
{
    cWriteBlock block(file, kValueVersion);
    gcExpression::Write(file);
}

bool gcValue::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kValueVersion, [&](cReadBlock&) { return gcExpression::Read(file, pPool); });
}

void gcValNumber::Write(cFile& file) const
{
    cWriteBlock block(file, kNumberVersion);
    gcValue::Write(file);
    block.Write(m_fValue);
}

bool gcValNumber::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kNumberVersion, [&](cReadBlock& block) {
        // The base level precedes the float; if it fails, the number keeps its earlier value.
        if (!gcValue::Read(file, pPool))
            return false;
        block.Read(m_fValue);
        return true;
    });
}

void gcValNumber::AssignCopy(cBase const* pSource)
{
    // A source of another type leaves the number unchanged.
    if (auto const* pNumber = dcast<gcValNumber const*>(pSource))
        m_fValue = pNumber->m_fValue;
}

// Rounds for display only: 0.0004 shows as 0.000.
void gcValNumber::GetText(char* pBuffer) const { AppendTextF(pBuffer, "%.3f", m_fValue); }
