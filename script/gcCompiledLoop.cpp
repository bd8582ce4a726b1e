#include "script/gcCompiledLoop.h"

#include "script/gcQuickStatements.h"

namespace {

constexpr uint32_t kStopBits = gcEventStackData::s_nReturn | gcEventStackData::s_nBreak;
// The jump of a statement whose list has not ended yet.
constexpr uint16_t kOpenJump = 0xFFFF;
// The cell of an empty operand and of a slot outside the slots.
constexpr float kZero = 0.0f;

// What an operation does.
// Budget and stop check of a list's statement: on to m_nJump (the list's
// end) when return or break is set or the budget is spent, else the
// statement m_pNode becomes the frame's current one.
constexpr uint8_t CODE_STATEMENT = 0;
// Runs the statement m_pNode as a list runs it.
constexpr uint8_t CODE_RUN = 1;
// m_pDestination = the value m_pNode.
constexpr uint8_t CODE_EVALUATE = 2;
// m_pDestination = m_pA.
constexpr uint8_t CODE_COPY = 3;
// The assignment m_nSetOp of m_pB onto m_pDestination, whose value before
// is in m_pA.
constexpr uint8_t CODE_COMBINE = 4;
constexpr uint8_t CODE_JUMP = 5;
// On to m_nJump when m_pA is 0.0.
constexpr uint8_t CODE_JUMP_IF_ZERO = 6;
// The end of a branch: m_pNode is the frame's current statement again.
constexpr uint8_t CODE_LIST_END = 7;
// m_pDestination = 0.0, for a binary operation outside 0 to 16.
constexpr uint8_t CODE_ZERO = 8;
// m_pDestination = binary operation n (0 to 16) of m_pA and m_pB: code
// CODE_OPERATION + n.
constexpr uint8_t CODE_OPERATION = 9;

// An operand with a cell of its own, which reading has no effect beyond:
// empty, a number, a frame slot other than the handled one.
bool IsCell(gcExpression const* pValue)
{
    if (!pValue)
        return true;
    switch (pValue->GetQuickKind()) {
    case gcExpression::QUICK_NUMBER: return true;
    case gcExpression::QUICK_EVENT_VAR:
        return static_cast<gcValEventVar const*>(pValue)->m_nSlotKind != gcValEventVar::SLOT_HANDLED;
    default: return false;
    }
}

} // namespace

bool gcCompiledLoop::Compile(gcDoWhile const& loop, gcEvent::gcStack& item, gcEventStackData& data)
{
    m_pItem = &item;
    m_pData = &data;
    m_pCondition = CompileValue(loop.GetChild(0));
    m_nBodyBegin = m_nOps;
    CompileList(loop.GetBranch(0), nullptr);
    return !m_bFull;
}

gcCompiledLoop::gcOp* gcCompiledLoop::Emit(uint8_t nCode)
{
    if (m_nOps == s_nMaxOps) {
        m_bFull = true;
        --m_nOps;
    }
    gcOp* pOp = &m_ops[m_nOps++];
    *pOp = gcOp{nCode, 0, 0, {nullptr}, nullptr, nullptr};
    return pOp;
}

float* gcCompiledLoop::NewCell()
{
    if (m_nCells == s_nMaxCells) {
        m_bFull = true;
        return &m_fCells[0];
    }
    return &m_fCells[m_nCells++];
}

float const* gcCompiledLoop::SlotToRead(gcExpression const& slot)
{
    auto const& var = static_cast<gcValEventVar const&>(slot);
    if (var.m_nSlotKind == gcValEventVar::SLOT_HANDLED)
        return nullptr;
    float const* pSlot = var.GetSlot(m_pData);
    return pSlot ? pSlot : &kZero;
}

float const* gcCompiledLoop::CompileValue(gcExpression const* pValue)
{
    if (!pValue)
        return &kZero;
    switch (pValue->GetQuickKind()) {
    case gcExpression::QUICK_NUMBER: return static_cast<gcValNumber const*>(pValue)->GetValueAddress();
    case gcExpression::QUICK_EVENT_VAR:
        if (float const* pSlot = SlotToRead(*pValue))
            return pSlot;
        break;
    default: break;
    }
    float* pCell = NewCell();
    CompileValueInto(pValue, pCell);
    return pCell;
}

void gcCompiledLoop::CompileValueInto(gcExpression const* pValue, float* pDestination)
{
    if (IsCell(pValue)) {
        gcOp* pOp = Emit(CODE_COPY);
        pOp->m_pA = CompileValue(pValue);
        pOp->m_pDestination = pDestination;
        return;
    }
    auto const* pOperator =
        pValue->GetQuickKind() == gcExpression::QUICK_BINARY_OP ? static_cast<gcValBinaryOp const*>(pValue) : nullptr;
    // And and or read operand 1 only as operand 0 decides: lowered only when
    // reading it has no effect.
    int const nOperation = pOperator ? pOperator->GetOperation() : -1;
    bool const bOperand1Always = nOperation >= 2 && nOperation <= 16;
    if (!pOperator || (nOperation >= 0 && !bOperand1Always && !IsCell(pOperator->GetOperand(1)))) {
        gcOp* pOp = Emit(CODE_EVALUATE);
        pOp->m_pNode = pValue;
        pOp->m_pDestination = pDestination;
        return;
    }
    float const* pA = CompileValue(pOperator->GetOperand(0));
    bool const bKnown = nOperation >= 0 && nOperation <= 16;
    float const* pB = bKnown ? CompileValue(pOperator->GetOperand(1)) : &kZero;
    gcOp* pOp = Emit(bKnown ? static_cast<uint8_t>(CODE_OPERATION + nOperation) : CODE_ZERO);
    pOp->m_pA = pA;
    pOp->m_pB = pB;
    pOp->m_pDestination = pDestination;
}

void gcCompiledLoop::CompileList(gcExpression const* pFirst, gcExpression const* pOwner)
{
    int const nBegin = m_nOps;
    for (auto const* pStatement = static_cast<gcAction const*>(pFirst); pStatement;
         pStatement = static_cast<gcAction const*>(pStatement->GetNext()))
        if (!pStatement->IsDisabled())
            CompileStatement(*pStatement);
    if (m_nOps == nBegin)
        return;
    int const nEnd = m_nOps;
    if (pOwner)
        Emit(CODE_LIST_END)->m_pNode = pOwner;
    // The statements of this list (those of inner lists have their jumps).
    for (int i = nBegin; i < nEnd; ++i)
        if (m_ops[i].m_nCode == CODE_STATEMENT && m_ops[i].m_nJump == kOpenJump)
            m_ops[i].m_nJump = static_cast<uint16_t>(nEnd);
}

void gcCompiledLoop::CompileStatement(gcExpression const& statement)
{
    gcOp* pHeader = Emit(CODE_STATEMENT);
    pHeader->m_pNode = &statement;
    pHeader->m_nJump = kOpenJump;
    switch (statement.GetQuickKind()) {
    case gcExpression::QUICK_SET_VALUE: {
        auto const& assignment = static_cast<gcDoSetValue const&>(statement);
        gcExpression const* pTarget = assignment.GetChild(0);
        gcExpression const* pValue = assignment.GetChild(1);
        if (!pTarget || !pValue)
            return;
        float const* pRead = pTarget->GetQuickKind() == gcExpression::QUICK_EVENT_VAR ? SlotToRead(*pTarget) : nullptr;
        if (!pRead)
            break;
        // A slot outside the slots takes the write in a cell of its own.
        float* pWrite = static_cast<gcValEventVar const*>(pTarget)->GetSlot(m_pData);
        if (!pWrite)
            pWrite = NewCell();
        if (assignment.GetOp() == gcDoSetValue::OP_SET) {
            CompileValueInto(pValue, pWrite);
            return;
        }
        // The target is read before the value is evaluated.
        float* pBefore = NewCell();
        gcOp* pCopy = Emit(CODE_COPY);
        pCopy->m_pA = pRead;
        pCopy->m_pDestination = pBefore;
        float const* pOperand = CompileValue(pValue);
        gcOp* pCombine = Emit(CODE_COMBINE);
        // Operators outside the five set nothing.
        int const nOp = assignment.GetOp();
        pCombine->m_nSetOp = static_cast<uint8_t>(nOp > 0 && nOp <= gcDoSetValue::OP_DIVIDE ? nOp : 0xFF);
        pCombine->m_pA = pBefore;
        pCombine->m_pB = pOperand;
        pCombine->m_pDestination = pWrite;
        return;
    }
    case gcExpression::QUICK_IF: {
        gcExpression const* pCondition = statement.GetChild(0);
        if (!pCondition)
            return;
        float const* pTruth = CompileValue(pCondition);
        Emit(CODE_JUMP_IF_ZERO)->m_pA = pTruth;
        int const nTestAt = m_nOps - 1;
        CompileList(statement.GetBranch(0), &statement);
        gcExpression const* pElse = statement.GetBranch(1);
        if (!pElse) {
            m_ops[nTestAt].m_nJump = static_cast<uint16_t>(m_nOps);
            return;
        }
        Emit(CODE_JUMP);
        int const nJumpAt = m_nOps - 1;
        m_ops[nTestAt].m_nJump = static_cast<uint16_t>(m_nOps);
        CompileList(pElse, &statement);
        m_ops[nJumpAt].m_nJump = static_cast<uint16_t>(m_nOps);
        return;
    }
    default: break;
    }
    Emit(CODE_RUN)->m_pNode = &statement;
}

void gcCompiledLoop::RunOps(int nBegin, int nEnd)
{
    gcEventStackData& data = *m_pData;
    int i = nBegin;
    while (i < nEnd) {
        gcOp const& op = m_ops[i];
        switch (op.m_nCode) {
        case CODE_STATEMENT:
            if ((data.m_nFlags & kStopBits) || !gcEvent::SpendStatement()) {
                i = op.m_nJump;
                continue;
            }
            m_pItem->m_pCurrent = op.m_pNode;
            break;
        case CODE_RUN: gcQuickRunStatement(*op.m_pNode, &data); break;
        case CODE_EVALUATE: *op.m_pDestination = gcQuickEvaluate(*op.m_pNode, &data); break;
        case CODE_COPY: *op.m_pDestination = *op.m_pA; break;
        case CODE_COMBINE: {
            float const t = *op.m_pA;
            float const v = *op.m_pB;
            switch (op.m_nSetOp) {
            case gcDoSetValue::OP_ADD: *op.m_pDestination = t + v; break;
            case gcDoSetValue::OP_SUBTRACT: *op.m_pDestination = t - v; break;
            case gcDoSetValue::OP_MULTIPLY: *op.m_pDestination = t * v; break;
            case gcDoSetValue::OP_DIVIDE:
                if (v != 0.0f)
                    *op.m_pDestination = t / v;
                break;
            default: break;
            }
            break;
        }
        case CODE_JUMP: i = op.m_nJump; continue;
        case CODE_JUMP_IF_ZERO:
            if (*op.m_pA == 0.0f) {
                i = op.m_nJump;
                continue;
            }
            break;
        case CODE_LIST_END: m_pItem->m_pCurrent = op.m_pNode; break;
        case CODE_ZERO: *op.m_pDestination = 0.0f; break;
#define GC_OPERATION(n)                                                                                                \
    case CODE_OPERATION + n: *op.m_pDestination = gcValBinaryOp::Apply(n, *op.m_pA, *op.m_pB); break;
            GC_OPERATION(0)
            GC_OPERATION(1)
            GC_OPERATION(2)
            GC_OPERATION(3)
            GC_OPERATION(4)
            GC_OPERATION(5)
            GC_OPERATION(6)
            GC_OPERATION(7)
            GC_OPERATION(8)
            GC_OPERATION(9)
            GC_OPERATION(10)
            GC_OPERATION(11)
            GC_OPERATION(12)
            GC_OPERATION(13)
            GC_OPERATION(14)
            GC_OPERATION(15)
            GC_OPERATION(16)
#undef GC_OPERATION
        default: break;
        }
        ++i;
    }
}

float gcCompiledLoop::Run(int nFirstPass, float fResult)
{
    gcEventStackData& data = *m_pData;
    for (int nPasses = nFirstPass; nPasses < gcDoWhile::s_nMaxPasses; ++nPasses) {
        RunOps(0, m_nBodyBegin);
        if (*m_pCondition == 0.0f || !gcEvent::SpendStatement())
            break;
        data.m_pIterator = nullptr;
        // The body runs as a list: the current statement is restored after.
        gcExpression const* pSaved = m_pItem->m_pCurrent;
        RunOps(m_nBodyBegin, m_nOps);
        m_pItem->m_pCurrent = pSaved;
        fResult = data.m_fResult;
        if (data.m_nFlags & kStopBits)
            break;
    }
    return fResult;
}

bool gcDoWhile::RunCompiled(gcEventStackData& data, float& rfResult) const
{
    gcCompiledLoop compiled;
    if (!compiled.Compile(*this, *gcEvent::gcStack::s_pCurStackItem, data))
        return false;
    rfResult = compiled.Run(1, rfResult);
    return true;
}
