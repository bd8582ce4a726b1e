/*
 * Computes the script operators that take one, two or three operand expressions, and the case
 * range that a switch condition is matched against. A stored operation number picks the formula,
 * so renumbering one changes what saved scripts compute. Unary and trinary formulas are worked out
 * here, with absent operands counting as 0.0. Binary operators hand over to gcQuickBinaryOp, and
 * ApplyRare supplies the formulas for operations 14 to 16. The case range takes its input from the
 * static gcDoSwitch::s_fCurCondition and not from an operand, so its result depends on the
 * condition set at that moment.
 */
#include "script/values/gcValUnaryOp.h"

#include "core/cSaturate.h"
#include "script/gcDoEvaluation.h"
#include "script/gcStatementBlocks.h"
#include "script/values/gcQuickEvaluate.h"

#include <cmath>

C_TYPE_DEFINE(gcValUnaryOp, gcValue, .m_nTypeId = 110);
C_TYPE_DEFINE(gcValBinaryOp, gcValue, .m_nTypeId = 111);
C_TYPE_DEFINE(gcValTrinaryOp, gcValue, .m_nTypeId = 112);
C_TYPE_DEFINE(gcValCaseRange, gcValue, .m_nTypeId = 208);

namespace {

constexpr unsigned int kVersion = 1;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

float Value(gcExpression const* pOperand) { return pOperand ? gcQuickEvaluate(*pOperand) : 0.0f; }

float Truth(bool b) { return b ? 1.0f : 0.0f; }

int Truncate(float x) { return cTruncSatNaNMin<int>(x); }

// An angle difference in degrees wrapped once into [-180, 180].
float WrapOnce(float d)
{
    // At most one turn is removed: 350 becomes -10 and -190 becomes 170, but 730 becomes 370. The
    // result is within the range only for inputs from -540 to 540. Both 180 and -180 are kept as
    // they are.
    if (std::fabs(d) <= 180.0f)
        return d;
    return d >= 0.0f ? d - 360.0f : d + 360.0f;
}

// x clamped to [0, 1], the lower bound tested first (NaN passes through).
float Clamp01(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;
    return x;
}

// x clamped to [-1, 1] for the arc functions.
double ClampUnit(float x)
{
    // asin and acos are undefined outside [-1, 1], so a value that rounding pushed just above 1
    // still gives 90 degrees from asin instead of NaN.
    if (x <= -1.0f)
        return -1.0;
    if (x >= 1.0f)
        return 1.0;
    return x;
}

} // namespace

// ---------------------------------------------------------------------------
// gcValUnaryOp

void gcValUnaryOp::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kVersion, [&](cWriteBlock& block) {
        block.Write(m_nOperation);
        m_operand.Write(block);
    });
}

bool gcValUnaryOp::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcValue>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        block.Read(m_nOperation);
        m_operand.Read(block, gcOwningPool(this));
    });
}

void gcValUnaryOp::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcValUnaryOp const*>(pSource);
    m_nOperation = p->m_nOperation;
    m_operand = p->m_operand;
}

void gcValUnaryOp::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                   void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    gcVisitChild(m_operand.Get(), nMask, this, pVisitor, pData, nFlags);
}

float gcValUnaryOp::Evaluate() const
{
    // Evaluated once, ahead of the switch, so the operand runs even for an unknown operation
    // number.
    float const x = Value(m_operand.Get());
    double const dx = x;
    switch (m_nOperation) {
    // Logical not: 0.0 gives 1.0, and every other value, NaN included, gives 0.0.
    case 0: return Truth(x == 0.0f);
    case 1: return std::fabs(x);
    case 2: return static_cast<float>(std::floor(dx));
    case 3: return static_cast<float>(std::ceil(dx));
    // 2.5 becomes 3.0 and truncates to 3; -2.5 becomes -3.0 and truncates to -3. Passing through
    // int limits the result to the range of int.
    case 4:
        // Halves round away from zero.
        return static_cast<float>(x >= 0.0f ? Truncate(x + 0.5f) : Truncate(x - 0.5f));
    case 5: return static_cast<float>(std::sqrt(dx));
    // The operand is in degrees. The product is formed in float and widened afterwards;
    // multiplying in double would change the last digits of results.
    case 6: return static_cast<float>(std::sin(static_cast<double>(x * kDegreesToRadians)));
    case 7: return static_cast<float>(std::cos(static_cast<double>(x * kDegreesToRadians)));
    case 8: return x + 1.0f;
    case 9: return x - 1.0f;
    case 10: return -x;
    case 11:
        // One turn at most, as in WrapOnce: 190 gives -170, -200 gives 160, and 900 gives 540.
        if (x > 180.0f)
            return x - 360.0f;
        return x < -180.0f ? x + 360.0f : x;
    case 12:
        // Whole hours, not reduced modulo 24.
        return std::floor(x / 3600.0f);
    // Operations 12, 13 and 14 split a number of seconds into hours, minutes and seconds: 7325
    // gives 2, 2 and 5. fmod keeps the sign of its first argument, so -5 seconds gives -5 here
    // under operation 14, not 55.
    case 13: return static_cast<float>(std::floor(std::fmod(static_cast<double>(x / 60.0f), 60.0)));
    case 14: return static_cast<float>(std::floor(std::fmod(dx, 60.0)));
    // The fraction is dropped before the parity test, so 3.9 counts as 3 and gives 0.0. Comparing
    // the remainder with 0 also works for negative numbers, whose odd remainder is -1.
    case 15: return Truth(Truncate(x) % 2 == 0);
    case 16: return static_cast<float>(std::asin(ClampUnit(x)) * kRadiansToDegrees);
    case 17: return static_cast<float>(std::acos(ClampUnit(x)) * kRadiansToDegrees);
    case 18: return x * x;
    case 19: return x * (x * x);
    // Zero counts as positive, so this operation never returns 0.0.
    case 20: return x >= 0.0f ? 1.0f : -1.0f;
    default: return 0.0f;
    }
}

unsigned int gcValUnaryOp::GetExprFlags() const
{
    return m_nOperation == 0 || m_nOperation == 10 ? s_nCallForm : s_nCallForm | s_nOpenParen | s_nCloseParen;
}

void gcValUnaryOp::GetText(char* pBuffer) const { AppendText(pBuffer, "???"); }

// ---------------------------------------------------------------------------
// gcValBinaryOp

void gcValBinaryOp::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kVersion, [&](cWriteBlock& block) {
        block.Write(m_nOperation);
        m_operands.Write(block);
    });
}

bool gcValBinaryOp::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcValue>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        block.Read(m_nOperation);
        m_operands.Read(block, pPool);
    });
}

void gcValBinaryOp::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcValBinaryOp const*>(pSource);
    m_nOperation = p->m_nOperation;
    m_operands = p->m_operands;
}

void gcValBinaryOp::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_operands.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

// Fetches the current event's stack data for callers that lack it; a caller already holding the
// data can use EvaluateIn directly.
float gcValBinaryOp::Evaluate() const { return EvaluateIn(gcEvent::GetCurStackData()); }

float gcValBinaryOp::EvaluateIn(gcEventStackData* pData) const { return gcQuickBinaryOp(*this, pData); }

float gcValBinaryOp::ApplyRare(int nOperation, float a, float b)
{
    switch (nOperation) {
    case 14: return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
    // A zero divisor gives 0.0, where fmod would give NaN. The result takes the sign of a: -7 and
    // 3 give -1.
    case 15: return b == 0.0f ? 0.0f : static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(b)));
    // The signed turn from a to b: from 350 to 10 the difference of -340 wraps to 20.
    case 16: return WrapOnce(b - a);
    default: return 0.0f;
    }
}

unsigned int gcValBinaryOp::GetExprFlags() const
{
    switch (m_nOperation) {
    case 12:
    case 13:
    case 14:
    case 16: return s_nCallForm | s_nOpenParen | s_nCloseParen;
    default: return s_nOpenParen | s_nCloseParen;
    }
}

void gcValBinaryOp::GetText(char* pBuffer) const { AppendText(pBuffer, "???"); }

// ---------------------------------------------------------------------------
// gcValTrinaryOp

namespace {

// These two operations do not always evaluate all three operands, so Evaluate handles them ahead
// of its switch.
constexpr int kChoose = 8;
constexpr int kInRange = 2;

} // namespace

void gcValTrinaryOp::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kVersion, [&](cWriteBlock& block) {
        block.Write(m_nBoundFlags);
        block.Write(m_nOperation);
        m_operands.Write(block);
    });
}

bool gcValTrinaryOp::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcValue>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        block.Read(m_nBoundFlags);
        block.Read(m_nOperation);
        m_operands.Read(block, pPool);
    });
}

void gcValTrinaryOp::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcValTrinaryOp const*>(pSource);
    m_nBoundFlags = p->m_nBoundFlags;
    m_nOperation = p->m_nOperation;
    m_operands = p->m_operands;
}

void gcValTrinaryOp::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_operands.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcValTrinaryOp::Evaluate() const
{
    // Unknown numbers leave before any operand is evaluated. This test also means that the default
    // label of the switch below is reached by operation 10 alone.
    if (m_nOperation < 0 || m_nOperation > 10)
        return 0.0f;
    float const x = Value(m_operands.Get(0));
    // Only the chosen branch is evaluated, so the other one's expression does not run. Any
    // condition that is not equal to 0.0 selects operand 1.
    if (m_nOperation == kChoose)
        return x == 0.0f ? Value(m_operands.Get(2)) : Value(m_operands.Get(1));
    float const y = Value(m_operands.Get(1));
    if (m_nOperation == kInRange) {
        // With bounds 1 and 5 and the lower one exclusive, x = 1 fails here and returns 0.0
        // without evaluating the upper operand. With the upper bound inclusive, x = 5 gives 1.0.
        bool const bLower = (m_nBoundFlags & s_nLowerExclusive) ? x > y : x >= y;
        if (!bLower)
            return 0.0f;
        float const z = Value(m_operands.Get(2));
        return Truth((m_nBoundFlags & s_nUpperExclusive) ? x < z : x <= z);
    }
    float const z = Value(m_operands.Get(2));
    switch (m_nOperation) {
    case 0:
        // The lower bound is tested first, so y wins when y > z.
        if (x <= y)
            return y;
        return x >= z ? z : x;
    // x is not clamped, so it extrapolates: from 10 to 20, 0.5 gives 15 and 2 gives 30.
    case 1: return y + x * (z - y);
    // True when two angles are at most z degrees apart, across the seam as well: 350 and 10 differ
    // by 20, which passes a tolerance of 25.
    case 3: return Truth(std::fabs(WrapOnce(y - x)) <= z);
    // Leaving one end enters at the other, whatever the overshoot: for 0 to 9, -1 gives 9, while
    // 10 and 12 both give 0.
    case 4:
        if (x < y)
            return z;
        return x <= z ? x : y;
    // The weight belongs to y, the reverse of operation 1: x = 1 gives y and x = 0 gives z. With x
    // = 0.25, y = 8 and z = 4 the result is 2 + 3 = 5.
    case 5: {
        float const t = Clamp01(x);
        return t * y + (1.0f - t) * z;
    }
    // For y = 10 and z = 20, x = 15 gives 0.5. When z equals y, x above them gives 1.0, x below
    // gives 0.0, and x equal to both gives NaN, which Clamp01 lets through.
    case 6:
        // No guard against z == y: IEEE division decides.
        return Clamp01((x - y) / (z - y));
    // Blends angles along the shorter way, again with x = 1 giving y. For y = 170, z = -170 and x
    // = 0.25 the difference wraps to 20, r is 170 + 15 = 185, and the final wrap returns -175.
    case 7: {
        float const t = Clamp01(x);
        float const r = y + (1.0f - t) * WrapOnce(z - y);
        if (r > 180.0f)
            return r - 360.0f;
        return r < -180.0f ? r + 360.0f : r;
    }
    // A smooth step from 0 to 1. For ordinary numbers the two early returns leave only y <= x < z,
    // so the divisor is above zero even if a script passes equal bounds. With bounds 0 and 10, x =
    // 2.5 gives t = 0.25 and a result of 0.15625.
    case 9: {
        if (x < y)
            return 0.0f;
        if (x >= z)
            return 1.0f;
        float const t = (x - y) / (z - y);
        return t * t * (3.0f - 2.0f * t);
    }
    // The same cubic applied from y to z with x as the unclamped position: from 10 to 20, x = 0.25
    // gives 11.5625.
    default: return y + (z - y) * x * x * (3.0f - 2.0f * x);
    }
}

unsigned int gcValTrinaryOp::GetExprFlags() const
{
    return m_nOperation == kChoose ? 0 : s_nCallForm | s_nOpenParen | s_nCloseParen;
}

char const* gcValTrinaryOp::GetTextSeparator(int nIndex) const
{
    if (m_nOperation == kChoose)
        return nIndex == 2 ? " : " : "";
    return gcValue::GetTextSeparator(nIndex);
}

void gcValTrinaryOp::GetText(char* pBuffer) const { AppendText(pBuffer, "???"); }

// ---------------------------------------------------------------------------
// gcValCaseRange

void gcValCaseRange::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kVersion, [&](cWriteBlock& block) { m_bounds.Write(block); });
}

bool gcValCaseRange::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcValue>(*this, file, pPool, kVersion, [&](cReadBlock& block) { m_bounds.Read(block, pPool); });
}

void gcValCaseRange::AssignCopy(cBase const* pSource)
{
    m_bounds = static_cast<gcValCaseRange const*>(pSource)->m_bounds;
}

void gcValCaseRange::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_bounds.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcValCaseRange::Evaluate() const
{
    // Inside the range the condition itself is returned, outside it a bound that differs from it,
    // so comparing the result with the condition for equality tells whether the case matches. For
    // 3 to 6, a condition of 4 returns 4, 1 returns 3 and 8 returns 6.
    float const s = gcDoSwitch::s_fCurCondition;
    float const lo = Value(m_bounds.Get(0));
    // Below the range (or NaN): the lower bound, which differs from s.
    if (!(s >= lo))
        return lo;
    // The upper bound is evaluated only once the lower one has passed.
    float const hi = Value(m_bounds.Get(1));
    return s <= hi ? s : hi;
}

void gcValCaseRange::GetText(char* pBuffer) const { AppendText(pBuffer, "-"); }
