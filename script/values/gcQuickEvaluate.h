#pragma once
// The interpreter's evaluation of the commonest values without a virtual
// call: a number, a slot of the running frame and a binary operator (whose
// own operands go the same way); every other value through its Evaluate.
// Each gives exactly what Evaluate gives, and sets what Set sets.
#include "script/gcLValue.h"
#include "script/values/gcValUnaryOp.h"
#include "script/values/gcValVariable.h"

inline float gcQuickEvaluate(gcExpression const& value)
{
    switch (value.GetQuickKind()) {
    case gcExpression::QUICK_NUMBER: return static_cast<gcValNumber const&>(value).GetValue();
    case gcExpression::QUICK_EVENT_VAR: return static_cast<gcValEventVar const&>(value).gcValEventVar::Evaluate();
    // A direct call: the operator's own body is the next function's.
    case gcExpression::QUICK_BINARY_OP: return static_cast<gcValBinaryOp const&>(value).gcValBinaryOp::Evaluate();
    default: return value.Evaluate();
    }
}

inline void gcQuickSet(gcLValue& target, float fValue)
{
    if (target.GetQuickKind() == gcExpression::QUICK_EVENT_VAR)
        static_cast<gcValEventVar&>(target).gcValEventVar::Set(fValue);
    else
        target.Set(fValue);
}

// gcValBinaryOp::Evaluate, inlined where a statement reads its value:
// operand 0 first; and (0) and or (1) evaluate
// operand 1 only when operand 0 does not decide; an operation outside 0 to
// 16 gives 0.0 without evaluating operand 1.
[[gnu::always_inline]] inline float gcQuickBinaryOp(gcValBinaryOp const& op)
{
    auto value = [](gcExpression const* pOperand) { return pOperand ? gcQuickEvaluate(*pOperand) : 0.0f; };
    float const a = value(op.GetOperand(0));
    int const nOperation = op.GetOperation();
    if (nOperation == 0)
        return a == 0.0f ? 0.0f : (value(op.GetOperand(1)) != 0.0f ? 1.0f : 0.0f);
    if (nOperation == 1)
        return a != 0.0f ? 1.0f : (value(op.GetOperand(1)) != 0.0f ? 1.0f : 0.0f);
    if (nOperation < 0 || nOperation > 16)
        return 0.0f;
    return gcValBinaryOp::Apply(nOperation, a, value(op.GetOperand(1)));
}

// gcQuickEvaluate with a binary operator's body inlined: for the value a
// statement reads (an assignment's, a condition).
[[gnu::always_inline]] inline float gcQuickEvaluateTop(gcExpression const& value)
{
    if (value.GetQuickKind() == gcExpression::QUICK_BINARY_OP)
        return gcQuickBinaryOp(static_cast<gcValBinaryOp const&>(value));
    return gcQuickEvaluate(value);
}
