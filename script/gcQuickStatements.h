#pragma once
// The commonest statements' bodies (assignment, if, while), inline where
// statement lists run them without a virtual call and where each class's
// Evaluate runs them: both give exactly the same. pData is the running
// frame's stack data (script/values/gcQuickEvaluate.h).
#include "script/gcDoEvaluation.h"
#include "script/gcDoSetValue.h"
#include "script/gcEvent.h"
#include "script/values/gcQuickEvaluate.h"

inline float gcDoSetValue::EvaluateQuick(gcEventStackData* pData) const
{
    gcLValue* pTarget = m_target.Get();
    gcExpression const* pValue = m_value.Get();
    if (!pTarget || !pValue)
        return 0.0f;
    if (m_nOp == OP_SET) {
        float const v = gcQuickEvaluateTop(*pValue, pData);
        gcQuickSet(*pTarget, v, pData);
        return v;
    }
    float const t = gcQuickEvaluate(*pTarget, pData);
    float const v = gcQuickEvaluate(*pValue, pData);
    switch (m_nOp) {
    case OP_ADD: gcQuickSet(*pTarget, t + v, pData); break;
    case OP_SUBTRACT: gcQuickSet(*pTarget, t - v, pData); break;
    case OP_MULTIPLY: gcQuickSet(*pTarget, t * v, pData); break;
    case OP_DIVIDE:
        if (v != 0.0f)
            gcQuickSet(*pTarget, t / v, pData);
        break;
    default: break;
    }
    return v;
}

inline float gcDoEvaluation::EvaluateQuick(gcEventStackData* pData) const
{
    if (!pData)
        return 0.0f;
    if (gcExpression const* pCondition = m_condition.Get())
        (gcQuickEvaluateTop(*pCondition, pData) != 0.0f ? m_then : m_else).Evaluate();
    return pData->m_fResult;
}

inline float gcDoWhile::EvaluateQuick(gcEventStackData* pData) const
{
    gcExpression const* pCondition = m_condition.Get();
    if (!pCondition || !pData)
        return 0.0f;
    gcEvent::gcLoop loop;
    float fResult = 0.0f;
    for (int nPasses = 0; nPasses < s_nMaxPasses && gcQuickEvaluateTop(*pCondition, pData) != 0.0f; ++nPasses) {
        if (!gcEvent::SpendStatement())
            break;
        pData->m_pIterator = nullptr;
        fResult = m_body.Evaluate();
        if (pData->m_nFlags & (gcEventStackData::s_nReturn | gcEventStackData::s_nBreak))
            break;
        // A loop that goes on runs its further passes compiled.
        if (nPasses == 0 && RunCompiled(*pData, fResult))
            break;
    }
    // The loop object restores the iterator and clears break as it ends.
    return fResult;
}

// Runs a statement of a list in the frame whose stack data is pData: the
// commonest without a virtual call.
inline void gcQuickRunStatement(gcExpression const& statement, gcEventStackData* pData)
{
    switch (statement.GetQuickKind()) {
    case gcExpression::QUICK_SET_VALUE: static_cast<gcDoSetValue const&>(statement).EvaluateQuick(pData); break;
    case gcExpression::QUICK_IF: static_cast<gcDoEvaluation const&>(statement).EvaluateQuick(pData); break;
    case gcExpression::QUICK_WHILE: static_cast<gcDoWhile const&>(statement).EvaluateQuick(pData); break;
    default: statement.Evaluate(); break;
    }
}
