#pragma once
// The operator values: unary, binary and trinary operations selected by an
// operation number stored in the data, and the case range of the switch
// statement. Arithmetic is single precision unless an operation says
// double; integers come from truncation toward zero, saturating, NaN giving
// the minimum. Every test yields exactly 1.0 or 0.0; an unknown operation
// yields 0.0. An empty operand counts as 0.0 (the data always fills the
// operands of the binary and trinary operators and of the case range).
#include "core/cBasePtr.h"
#include "script/gcChildSlots.h"
#include "script/values/gcValue.h"

struct gcEventStackData;

class gcValUnaryOp : public gcValue {
    C_TYPE(gcValUnaryOp)

public:
    // 0 not, 1 abs, 2 floor, 3 ceiling, 4 round, 5 sqrt, 6 sin, 7 cos
    // (degrees), 8 increment, 9 decrement, 10 negate, 11 wrap angle, 12 hours,
    // 13 minutes, 14 seconds, 15 is even, 16 asin, 17 acos (degrees), 18
    // square, 19 cube, 20 sign.
    explicit gcValUnaryOp(cBase* pOwner) : gcValue(pOwner), m_nOperation(0), m_operand(this) {}

    // Version 1: value block, operation, operand.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    float Evaluate() const override;
    int GetMaxChildren() const override { return 1; }
    gcExpression* GetChild(int nIndex) const override { return nIndex == 0 ? m_operand.Get() : nullptr; }
    // Releases the operand and holds pChild.
    void SetChild(int, gcExpression* pChild) override { ReplaceChild(m_operand, pChild); }
    unsigned int GetExprFlags() const override;
    void GetText(char* pBuffer) const override;

    int GetOperation() const { return m_nOperation; }
    void SetOperation(int nOperation) { m_nOperation = nOperation; }

private:
    int m_nOperation;
    cBasePtrT<gcExpression> m_operand;
};

class gcValBinaryOp : public gcValue {
    C_TYPE(gcValBinaryOp)

public:
    // 0 and, 1 or (both short-cut), 2 <, 3 <=, 4 ==, 5 >=, 6 >, 7 !=, 8 +,
    // 9 -, 10 *, 11 / (0.0 by 0.0), 12 min, 13 max, 14 pow, 15 remainder
    // (0.0 by 0.0), 16 angle difference.
    explicit gcValBinaryOp(cBase* pOwner) : gcValue(pOwner), m_nOperation(0), m_operands(this)
    {
        SetQuickKind(QUICK_BINARY_OP);
    }

    // Version 1: value block, operation, the two operands.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    float Evaluate() const override;
    // Evaluate on the running frame's stack data pData
    // (script/values/gcQuickEvaluate.h).
    float EvaluateIn(gcEventStackData* pData) const;
    int GetMaxChildren() const override { return 2; }
    gcExpression* GetChild(int nIndex) const override { return m_operands.Get(nIndex); }
    void SetChild(int nIndex, gcExpression* pChild) override { m_operands.Replace(nIndex, pChild); }
    unsigned int GetExprFlags() const override;
    void GetText(char* pBuffer) const override;

    int GetOperation() const { return m_nOperation; }
    void SetOperation(int nOperation) { m_nOperation = nOperation; }
    // Operand 0 or 1, null when empty.
    gcExpression const* GetOperand(int nIndex) const { return m_operands.Get(nIndex); }

    // Whether the operation reads operand 1 once operand 0 gave a.
    static bool NeedsOperand1(int nOperation, float a)
    {
        if (nOperation == 0)
            return a != 0.0f;
        if (nOperation == 1)
            return a == 0.0f;
        return nOperation >= 2 && nOperation <= 16;
    }
    // The result of an operation on evaluated operands (0.0 for one outside
    // 0 to 16).
    static float Apply(int nOperation, float a, float b)
    {
        switch (nOperation) {
        case 0: return a != 0.0f && b != 0.0f ? 1.0f : 0.0f;
        case 1: return a != 0.0f || b != 0.0f ? 1.0f : 0.0f;
        case 2: return a < b ? 1.0f : 0.0f;
        case 3: return a <= b ? 1.0f : 0.0f;
        case 4: return a == b ? 1.0f : 0.0f;
        case 5: return a >= b ? 1.0f : 0.0f;
        case 6: return a > b ? 1.0f : 0.0f;
        case 7: return a != b ? 1.0f : 0.0f;
        case 8: return a + b;
        case 9: return a - b;
        case 10: return a * b;
        case 11: return b == 0.0f ? 0.0f : a / b;
        case 12: return a >= b ? b : a;
        case 13: return a <= b ? b : a;
        default: return ApplyRare(nOperation, a, b);
        }
    }

private:
    // Operations 14 to 16; 0.0 for one outside 0 to 16.
    static float ApplyRare(int nOperation, float a, float b);

    int m_nOperation;
    gcChildSlots<gcExpression, 2> m_operands;
};

class gcValTrinaryOp : public gcValue {
    C_TYPE(gcValTrinaryOp)

public:
    // Bound flags of operation 2.
    static constexpr uint32_t s_nLowerExclusive = 1;
    static constexpr uint32_t s_nUpperExclusive = 2;

    // 0 clamp, 1 interpolate, 2 in range, 3 angle within, 4 cycle, 5 blend,
    // 6 fraction, 7 angle blend, 8 choose (x ? y : z), 9 smooth step,
    // 10 smooth interpolate.
    explicit gcValTrinaryOp(cBase* pOwner) : gcValue(pOwner), m_nBoundFlags(0), m_nOperation(0), m_operands(this) {}

    // Version 1: value block, bound flags, operation, the three operands.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    float Evaluate() const override;
    int GetMaxChildren() const override { return 3; }
    gcExpression* GetChild(int nIndex) const override { return m_operands.Get(nIndex); }
    void SetChild(int nIndex, gcExpression* pChild) override { m_operands.Replace(nIndex, pChild); }
    unsigned int GetExprFlags() const override;
    // Choose renders as "x ??? y : z".
    char const* GetTextSeparator(int nIndex) const override;
    void GetText(char* pBuffer) const override;

    int GetOperation() const { return m_nOperation; }
    void SetOperation(int nOperation) { m_nOperation = nOperation; }
    uint32_t GetBoundFlags() const { return m_nBoundFlags; }
    void SetBoundFlags(uint32_t nFlags) { m_nBoundFlags = nFlags; }

private:
    uint32_t m_nBoundFlags;
    int m_nOperation;
    gcChildSlots<gcExpression, 3> m_operands;
};

// The value of a switch case that matches a range: the switch's condition
// when it lies in [lower, upper], otherwise a bound, which differs from it.
class gcValCaseRange : public gcValue {
    C_TYPE(gcValCaseRange)

public:
    explicit gcValCaseRange(cBase* pOwner) : gcValue(pOwner), m_bounds(this) {}

    // Version 1: value block, lower bound, upper bound.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    float Evaluate() const override;
    // Evaluate on the running frame's stack data pData
    // (script/values/gcQuickEvaluate.h).
    float EvaluateIn(gcEventStackData* pData) const;
    int GetMaxChildren() const override { return 2; }
    gcExpression* GetChild(int nIndex) const override { return m_bounds.Get(nIndex); }
    void SetChild(int nIndex, gcExpression* pChild) override { m_bounds.Replace(nIndex, pChild); }
    unsigned int GetExprFlags() const override { return s_nOpenParen | s_nCloseParen; }
    void GetText(char* pBuffer) const override;
    uint32_t GetTextColor() const override { return 0xFF808000; }

private:
    gcChildSlots<gcExpression, 2> m_bounds;
};
