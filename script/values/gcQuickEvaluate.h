#pragma once
// The interpreter's evaluation of the commonest values without a virtual
// call: a number, a slot of the running frame and a binary operator (whose
// own operands go the same way); every other value through its Evaluate.
// Each gives exactly what Evaluate gives, and sets what Set sets.
//
// pData is the running frame's stack data (by default found at the call),
// null when no script runs: the interpreter finds it once per list and hands
// it down, where Evaluate finds it at every slot. Both are the same, since a
// nested run restores the frame before it returns.
#include "script/gcLValue.h"
#include "script/values/gcValUnaryOp.h"
#include "script/values/gcValVariable.h"

inline float gcQuickEvaluate(gcExpression const& value, gcEventStackData* pData = gcEvent::GetCurStackData())
{
    switch (value.GetQuickKind()) {
    case gcExpression::QUICK_NUMBER: return static_cast<gcValNumber const&>(value).GetValue();
    case gcExpression::QUICK_EVENT_VAR: return static_cast<gcValEventVar const&>(value).EvaluateIn(pData);
    // A direct call: the operator's own body is the next function's.
    case gcExpression::QUICK_BINARY_OP: return static_cast<gcValBinaryOp const&>(value).EvaluateIn(pData);
    default: return value.Evaluate();
    }
}

inline void gcQuickSet(gcLValue& target, float fValue, gcEventStackData* pData = gcEvent::GetCurStackData())
{
    if (target.GetQuickKind() == gcExpression::QUICK_EVENT_VAR)
        static_cast<gcValEventVar&>(target).SetIn(pData, fValue);
    else
        target.Set(fValue);
}

// gcValBinaryOp::Evaluate, inlined where a statement reads its value:
// operand 0 first; operand 1 only when the operation needs it (and (0) when
// operand 0 is not 0.0, or (1) when it is, any operation from 2 to 16).
[[gnu::always_inline]] inline float gcQuickBinaryOp(gcValBinaryOp const& op, gcEventStackData* pData)
{
    auto value = [pData](gcExpression const* pOperand) { return pOperand ? gcQuickEvaluate(*pOperand, pData) : 0.0f; };
    float const a = value(op.GetOperand(0));
    int const nOperation = op.GetOperation();
    return gcValBinaryOp::Apply(nOperation, a,
                                gcValBinaryOp::NeedsOperand1(nOperation, a) ? value(op.GetOperand(1)) : 0.0f);
}

// gcQuickEvaluate with a binary operator's body inlined: for the value a
// statement reads (an assignment's, a condition).
[[gnu::always_inline]] inline float gcQuickEvaluateTop(gcExpression const& value,
                                                       gcEventStackData* pData = gcEvent::GetCurStackData())
{
    if (value.GetQuickKind() == gcExpression::QUICK_BINARY_OP)
        return gcQuickBinaryOp(static_cast<gcValBinaryOp const&>(value), pData);
    return gcQuickEvaluate(value, pData);
}
