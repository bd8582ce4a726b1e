#include "script/values/gcValRandomNumber.h"

#include "core/cRand.h"
#include "core/cSaturate.h"
#include "script/gcStatementBlocks.h"

#include <algorithm>
#include <bit>
#include <cstdint>

C_TYPE_DEFINE(gcValRandomNumber, gcValue, .m_nTypeId = 282);

namespace {

constexpr unsigned int kVersion = 1;
// A little less than 2^-32, so that a draw rounded to single precision
// still scales below 1.
constexpr float kDrawScale = std::bit_cast<float>(0x2F7FFFFDu);

int Truncate(float x) { return cTruncSatNaNMin<int>(x); }

// lo + n, no greater than hi, where n = truncate(count x u): the comparison
// keeps the result inside when rounding pushes n one step too far, and it
// decides the outcome when the bounds are reversed. Worked in 64 bits, so
// that no sum overflows; the result lies between lo and hi.
float WholeDraw(int64_t lo, int64_t hi, float u)
{
    float const fCount = static_cast<float>(hi - lo + 1);
    int64_t const n = Truncate(fCount * u);
    return static_cast<float>(std::min(lo + n, hi));
}

// Halves away from zero through a 32-bit integer.
float RoundWhole(float x) { return static_cast<float>(x >= 0.0f ? Truncate(x + 0.5f) : Truncate(x - 0.5f)); }

} // namespace

gcValRandomNumber::gcValRandomNumber(cBase* pOwner)
    : gcValue(pOwner), m_nMode(MODE_RANGE), m_first(this), m_second(this), m_bWhole(false)
{
}

void gcValRandomNumber::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kVersion, [&](cWriteBlock& block) {
        block.Write(m_nMode);
        block.Write(m_bWhole);
        m_first.Write(block);
        m_second.Write(block);
    });
}

bool gcValRandomNumber::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcValue>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        block.Read(m_nMode);
        block.Read(m_bWhole);
        m_first.Read(block);
        m_second.Read(block);
    });
}

void gcValRandomNumber::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcValRandomNumber const*>(pSource);
    m_nMode = p->m_nMode;
    m_bWhole = p->m_bWhole;
    m_first = p->m_first;
    m_second = p->m_second;
}

void gcValRandomNumber::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                        void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    gcVisitChild(m_first.Get(), nMask, this, pVisitor, pData, nFlags);
    gcVisitChild(m_second.Get(), nMask, this, pVisitor, pData, nFlags);
}

float gcValRandomNumber::Evaluate() const
{
    float const a = m_first.Evaluate();
    float const b = m_second.Evaluate();
    if (m_nMode != MODE_RANGE && m_nMode != MODE_TOLERANCE)
        return 0.0f;
    float const u = static_cast<float>(cRand()) * kDrawScale;
    float fResult;
    if (m_nMode == MODE_RANGE) {
        fResult = m_bWhole ? WholeDraw(Truncate(a), Truncate(b), u) : a + (b - a) * u;
    } else if (m_bWhole) {
        int64_t const m = Truncate(a);
        int64_t const t = Truncate(b);
        fResult = WholeDraw(m - t, m + t, u);
    } else {
        fResult = a + b * (1.0f - 2.0f * u);
    }
    return m_bWhole ? RoundWhole(fResult) : fResult;
}

void gcValRandomNumber::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "RandomNumber ");
    if (m_nMode == MODE_RANGE)
        AppendText(pBuffer, "Range( ");
    else if (m_nMode == MODE_TOLERANCE)
        AppendText(pBuffer, "Tol( ");
    m_first.GetText(pBuffer);
    AppendText(pBuffer, ", ");
    m_second.GetText(pBuffer);
    AppendText(pBuffer, " )");
}
