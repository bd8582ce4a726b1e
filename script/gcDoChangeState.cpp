/*
 * Implements three script actions that call into a state machine: requesting a state change,
 * running a state function, and forwarding the message being delivered to a base state. Each
 * Evaluate finds its target or running instance, builds stack data from the argument positions,
 * and hands the call over with event parameters that an optional reference fills. The instance,
 * current state and message come from statics of gcStateInfo, so the outcome depends on what is
 * being delivered at that moment. Construction, loading and copying all bring the argument array
 * to four positions.
 */
#include "script/gcDoChangeState.h"

#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cTimeValue.h"
#include "script/gcDoFunction.h"
#include "script/gcEvent.h"
#include "script/gcStateHandler.h"
#include "script/gcStateInfo.h"
#include "script/gcStatementBlocks.h"

C_TYPE_DEFINE(gcDoChangeState, gcAction, .m_nTypeId = 194);
C_TYPE_DEFINE(gcDoStateFunction, gcAction, .m_nTypeId = 201, .m_nFlags = 0x80);
C_TYPE_DEFINE(gcDoStateParentHandler, gcAction, .m_nTypeId = 694, .m_nFlags = 0x80);

namespace {

constexpr unsigned int kChangeStateVersion = 4;
constexpr unsigned int kStateFunctionVersion = 2;
constexpr unsigned int kParentHandlerVersion = 1;
// The three classes declare the same number as s_nNumArguments and return it from GetMaxChildren;
// change them together, or the child count and the array size disagree.
constexpr int kNumArguments = 4;

// Reads the arguments and the reference; four positions whatever the count.
bool ReadCall(cReadBlock& block, cBaseArrayT<gcExpression*>& arguments, cBasePtrT<gcDesiredEventParams>& reference,
              cMemPool* pPool)
{
    // The arguments' result is kept aside and the reference read stands first in the &&, so failed
    // arguments do not short-circuit it away and the fields that follow in the block are still
    // read after it.
    bool const bArguments = arguments.Read(block);
    return reference.Read(block, pPool) && bArguments;
}

void VisitCall(cBase* pFrom, cBaseArrayT<gcExpression*> const& arguments,
               cBasePtrT<gcDesiredEventParams> const& reference, unsigned int nMask,
               void (*pVisitor)(cBase*, cBase*, void*), void* pData, unsigned int nFlags)
{
    for (int i = 0; i < arguments.GetSize(); ++i)
        cVisitReference(nMask, pFrom, arguments[i], pVisitor, pData, nFlags);
    cVisitReference(nMask, pFrom, reference.Get(), pVisitor, pData, nFlags);
}

// The text after the statement's own: the reference's, then the separator
// before the first argument.
void AppendReferenceText(char* pBuffer, gcDesiredEventParams const* pReference, bool bSeparator, bool bFirstArgument)
{
    if (pReference && pReference->GetText(pBuffer, bSeparator))
        gcExpression::AppendText(pBuffer, bFirstArgument ? ", " : " ");
}

} // namespace

// ---------------------------------------------------------------------------
// gcDoChangeState

gcDoChangeState::gcDoChangeState(cBase* pOwner)
    : gcAction(pOwner), m_time(this), m_arguments(this), m_pEventParams(this)
{
    m_arguments.SetSize(kNumArguments);
}

void gcDoChangeState::Write(cFile& file) const
{
    // The order here is the file layout: Read takes the same five fields in the same sequence, so
    // a change to one must be made in the other and under a new version number.
    gcWriteNested<gcAction>(*this, file, kChangeStateVersion, [&](cWriteBlock& block) {
        m_target.Write(block);
        block.Write(m_time);
        m_arguments.Write(block);
        m_pEventParams.Write(block);
        block.Write(m_bForced);
    });
}

bool gcDoChangeState::Read(cFile& file, cMemPool* pPool)
{
    bool bMembers = true;
    bool const bRead = gcReadNested<gcAction>(*this, file, pPool, kChangeStateVersion, [&](cReadBlock& block) {
        m_target.Read(block, gcOwningPool(this));
        block.Read(m_time);
        bMembers = ReadCall(block, m_arguments, m_pEventParams, gcOwningPool(this));
        block.Read(m_bForced);
    });
    // The block carries its own argument count, so the array is brought back to four positions,
    // after a failed read as well.
    m_arguments.SetSize(kNumArguments);
    return bRead && bMembers;
}

void gcDoChangeState::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoChangeState const*>(pSource);
    gcAction::operator=(*p);
    // The helper gets both statements so that it can redirect a pair naming the source's machine;
    // plain assignment would leave the copy steering by that machine.
    gcCopyMachinePair(m_target, p->m_target, p, this);
    m_time = p->m_time;
    m_arguments = p->m_arguments;
    m_arguments.SetSize(kNumArguments);
    m_pEventParams = p->m_pEventParams;
    m_bForced = p->m_bForced;
}

void gcDoChangeState::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_target.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_time.Get(), pVisitor, pData, nFlags);
    VisitCall(this, m_arguments, m_pEventParams, nMask, pVisitor, pData, nFlags);
}

gcExpression* gcDoChangeState::GetChild(int nIndex) const { return gcGetArgument(m_arguments, nIndex); }

void gcDoChangeState::SetChild(int nIndex, gcExpression* pChild) { gcSetArgument(m_arguments, nIndex, pChild); }

float gcDoChangeState::Evaluate() const
{
    gcStateInfo* pInfo = gcStateInfo::s_pCurStateInfo;
    // Leaves before the time or the arguments are evaluated, so none of their side effects happen
    // without a running instance.
    if (!pInfo)
        return 0.0f;
    // Seconds become ticks with the fraction dropped: at 600 ticks a second, 2.5 gives 1500 and
    // 0.0025 gives 1.5, cut to 1. The -1 marks an absent time and so differs from a time of 0.0,
    // which gives 0.
    int const nDelay =
        m_time.Get() ? cTruncSat<int>(m_time.Evaluate() * static_cast<float>(cTimeValue::TICKS_PER_SECOND)) : -1;
    gcEventStackData data = gcEvaluateArguments(m_arguments);
    gcEventParams* pRunning = gcEvent::GetCurParams();
    // Works on a copy, so what the reference fills in does not alter the parameters of the event
    // now running. The stack data is built first because the reference receives it as well.
    gcEventParams params = pRunning ? *pRunning : gcEventParams();
    if (gcDesiredEventParams const* pReference = m_pEventParams.Get())
        pReference->Get(&params, &data, nullptr, 0);
    pInfo->ChangeState(m_target, params, data, nDelay, m_bForced);
    return 1.0f;
}

void gcDoChangeState::GetText(char* pBuffer) const
{
    // For a forced change to a target shown as T, with a time shown as 2, no reference and an
    // argument in position 0, this builds "ForceChangeState( T, nextTimer=2, ". The closing
    // parenthesis is left to the flags from GetExprFlags.
    AppendTextF(pBuffer, "%sChangeState( ", m_bForced ? "Force" : "");
    gcAppendStatePairText(pBuffer, m_target);
    if (m_time.Get()) {
        AppendText(pBuffer, ", nextTimer=");
        m_time.GetText(pBuffer);
    }
    if (gcDesiredEventParams const* pReference = m_pEventParams.Get())
        pReference->GetText(pBuffer, true);
    AppendText(pBuffer, GetChild(0) ? ", " : " ");
}

// ---------------------------------------------------------------------------
// gcDoStateFunction

gcDoStateFunction::gcDoStateFunction(cBase* pOwner) : gcAction(pOwner), m_arguments(this), m_pEventParams(this)
{
    m_arguments.SetSize(kNumArguments);
}

void gcDoStateFunction::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kStateFunctionVersion, [&](cWriteBlock& block) {
        m_function.Write(block);
        m_arguments.Write(block);
        m_pEventParams.Write(block);
    });
}

bool gcDoStateFunction::Read(cFile& file, cMemPool* pPool)
{
    bool bMembers = true;
    bool const bRead = gcReadNested<gcAction>(*this, file, pPool, kStateFunctionVersion, [&](cReadBlock& block) {
        m_function.Read(block, gcOwningPool(this));
        bMembers = ReadCall(block, m_arguments, m_pEventParams, gcOwningPool(this));
    });
    m_arguments.SetSize(kNumArguments);
    return bRead && bMembers;
}

void gcDoStateFunction::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoStateFunction const*>(pSource);
    gcAction::operator=(*p);
    gcCopyMachinePair(m_function, p->m_function, p, this);
    m_arguments = p->m_arguments;
    m_arguments.SetSize(kNumArguments);
    m_pEventParams = p->m_pEventParams;
}

void gcDoStateFunction::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                        void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_function.Get(), pVisitor, pData, nFlags);
    VisitCall(this, m_arguments, m_pEventParams, nMask, pVisitor, pData, nFlags);
}

gcExpression* gcDoStateFunction::GetChild(int nIndex) const { return gcGetArgument(m_arguments, nIndex); }

void gcDoStateFunction::SetChild(int nIndex, gcExpression* pChild) { gcSetArgument(m_arguments, nIndex, pChild); }

float gcDoStateFunction::Evaluate() const
{
    gcStateFunction const* pFunction = m_function.GetSubObject(0);
    // A pair that gives no function ends here, before the arguments are evaluated.
    if (!pFunction)
        return 0.0f;
    gcEventStackData data = gcEvaluateArguments(m_arguments);
    return gcRunWithReference(pFunction->m_event, data, m_pEventParams.Get());
}

void gcDoStateFunction::GetText(char* pBuffer) const
{
    gcAppendFunctionPairText(pBuffer, m_function);
    AppendText(pBuffer, "( ");
    // With a function shown as f, a reference shown as R and a first argument, this gives "f( R,
    // "; without the reference it stays "f( ".
    AppendReferenceText(pBuffer, m_pEventParams.Get(), false, GetChild(0) != nullptr);
}

// ---------------------------------------------------------------------------
// gcDoStateParentHandler

gcDoStateParentHandler::gcDoStateParentHandler(cBase* pOwner)
    : gcAction(pOwner), m_arguments(this), m_pEventParams(this)
{
    m_arguments.SetSize(kNumArguments);
}

void gcDoStateParentHandler::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kParentHandlerVersion, [&](cWriteBlock& block) {
        m_arguments.Write(block);
        m_pEventParams.Write(block);
    });
}

bool gcDoStateParentHandler::Read(cFile& file, cMemPool* pPool)
{
    bool bMembers = true;
    bool const bRead = gcReadNested<gcAction>(*this, file, pPool, kParentHandlerVersion, [&](cReadBlock& block) {
        bMembers = ReadCall(block, m_arguments, m_pEventParams, gcOwningPool(this));
    });
    m_arguments.SetSize(kNumArguments);
    return bRead && bMembers;
}

void gcDoStateParentHandler::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoStateParentHandler const*>(pSource);
    gcAction::operator=(*p);
    m_arguments = p->m_arguments;
    m_arguments.SetSize(kNumArguments);
    m_pEventParams = p->m_pEventParams;
}

void gcDoStateParentHandler::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                             void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    VisitCall(this, m_arguments, m_pEventParams, nMask, pVisitor, pData, nFlags);
}

gcExpression* gcDoStateParentHandler::GetChild(int nIndex) const { return gcGetArgument(m_arguments, nIndex); }

void gcDoStateParentHandler::SetChild(int nIndex, gcExpression* pChild) { gcSetArgument(m_arguments, nIndex, pChild); }

float gcDoStateParentHandler::Evaluate() const
{
    gcStateInfo* pInfo = gcStateInfo::s_pCurStateInfo;
    if (!pInfo || !gcStateInfo::s_pCurState)
        return 0.0f;
    // The climb starts at the state handling the message, not at a stored target. If C derives
    // from B and B from A, the action in C sends to B, and the same action run while B is
    // s_pCurState sends to A.
    gcState* pBase = gcStateInfo::s_pCurState->GetBaseState();
    if (!pBase)
        return 0.0f;
    gcEventStackData const* pRunningData = gcEvent::GetCurStackData();
    // Unlike the other two actions, this starts from a copy of the running stack data, so
    // positions without an argument keep the incoming value.
    gcEventStackData data = pRunningData ? *pRunningData : gcEventStackData();
    // Running parameters 1, 2, 3, 4 with a single argument of 9 in position 1 become 1, 9, 3, 4.
    // The replacements go into the copy, so later arguments are evaluated with the running data
    // untouched by these writes.
    for (int i = 0; i < kNumArguments && i < m_arguments.GetSize(); ++i)
        if (m_arguments[i])
            data.m_fParams[i] = m_arguments[i]->Evaluate();
    gcEventParams* pRunning = gcEvent::GetCurParams();
    gcEventParams params = pRunning ? *pRunning : gcEventParams();
    gcDesiredEventParams const* pReference = m_pEventParams.Get();
    // Declared in this scope so that anything Get leaves pointing into the buffer stays valid
    // until Send has returned.
    char16_t text[gcDoFunction::s_nTextCapacity];
    if (pReference)
        pReference->Get(&params, &data, text, gcDoFunction::s_nTextCapacity);
    float const fResult = pInfo->Send(pBase, gcStateInfo::s_hCurMessage, params, data);
    // Send was given the copy, so with a reference the handled flag has to be carried back by
    // hand.
    if (pReference && pRunning)
        pRunning->m_bHandled = params.m_bHandled;
    return fResult;
}

void gcDoStateParentHandler::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "ParentHandler( ");
    AppendReferenceText(pBuffer, m_pEventParams.Get(), false, GetChild(0) != nullptr);
}
