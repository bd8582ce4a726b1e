#pragma once
// The state statements, with which a state machine's actions steer it:
// - gcDoChangeState requests a change of state for the instance whose
//   message is being delivered;
// - gcDoStateFunction runs a machine's state function (in any script);
// - gcDoStateParentHandler passes the message being delivered on to the
//   base state of the state handling it.
// Each has four argument positions that become the parameters of the stack
// data the called code sees, and an optional event-parameter reference that
// fills the objects and keys passed on.
//
// Blocks (big-endian), each version the only one read, the statement block
// first; four positions after any read:
// - gcDoChangeState, version 4: the target pair (reference record,
//   sub-handle u32), the time in its value-slot form, the arguments (s32
//   count, a polymorphic member per position), the reference as a
//   polymorphic member, the forced byte.
// - gcDoStateFunction, version 2: the function pair, the arguments, the
//   reference.
// - gcDoStateParentHandler, version 1: the arguments, the reference.
#include "core/cBaseArray.h"
#include "core/cBasePtr.h"
#include "script/gcDesiredEventParams.h"
#include "script/gcExpression.h"
#include "script/gcLValue.h"
#include "script/gcStateMachine.h"

class gcDoChangeState : public gcAction {
    // Type id 194, parent gcAction, created by New.
    C_TYPE(gcDoChangeState)

public:
    static constexpr int s_nNumArguments = 4;

    // No target, no time, four empty positions, no reference, not forced.
    explicit gcDoChangeState(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // A target naming the source's machine names this statement's machine.
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Outside a delivery 0.0, doing nothing. Else requests the change of the
    // running instance with the delay (seconds x 600 truncated, -1 without a
    // time), the running parameters (or their copy filled by the reference)
    // and a fresh stack data holding the arguments: 1.0.
    float Evaluate() const override;
    int GetMaxChildren() const override { return s_nNumArguments; }
    gcExpression* GetChild(int nIndex) const override;
    void SetChild(int nIndex, gcExpression* pChild) override;
    unsigned int GetExprFlags() const override { return s_nCallForm | s_nCloseParen; }
    // "[Force]ChangeState( target", ", nextTimer=time", the reference's text.
    void GetText(char* pBuffer) const override;

    gcStatePair m_target;
    // Seconds; the entered state's timer.
    gcDesiredValue m_time;
    cBaseArrayT<gcExpression*> m_arguments;
    cBasePtrT<gcDesiredEventParams> m_pEventParams;
    // Also changes to the current state.
    bool m_bForced = false;
};

class gcDoStateFunction : public gcAction {
    // Type id 201, parent gcAction, flags 0x80, created by New.
    C_TYPE(gcDoStateFunction)

public:
    static constexpr int s_nNumArguments = 4;

    explicit gcDoStateFunction(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // A function naming the source's machine names this statement's machine.
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Runs the function with a fresh stack data holding the arguments and
    // the running parameters (or their copy filled by the reference, whose
    // handled flag is copied back): its result; 0.0 when the pair names no
    // function, events are off or it has no statements.
    float Evaluate() const override;
    int GetMaxChildren() const override { return s_nNumArguments; }
    gcExpression* GetChild(int nIndex) const override;
    void SetChild(int nIndex, gcExpression* pChild) override;
    unsigned int GetExprFlags() const override { return s_nCallForm | s_nCloseParen; }
    // "function( ", then the reference's text.
    void GetText(char* pBuffer) const override;

    gcStateFunctionPair m_function;
    cBaseArrayT<gcExpression*> m_arguments;
    cBasePtrT<gcDesiredEventParams> m_pEventParams;
};

class gcDoStateParentHandler : public gcAction {
    // Type id 694, parent gcAction, flags 0x80, created by New.
    C_TYPE(gcDoStateParentHandler)

public:
    static constexpr int s_nNumArguments = 4;

    explicit gcDoStateParentHandler(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Outside a delivery, or when the state offered the message has no base
    // state, 0.0. Else delivers the running message from that base state
    // (a nested delivery) with a copy of the running stack data whose
    // parameters the present arguments replace: its value.
    float Evaluate() const override;
    int GetMaxChildren() const override { return s_nNumArguments; }
    gcExpression* GetChild(int nIndex) const override;
    void SetChild(int nIndex, gcExpression* pChild) override;
    unsigned int GetExprFlags() const override { return s_nCallForm | s_nCloseParen; }
    // "ParentHandler( ", then the reference's text.
    void GetText(char* pBuffer) const override;

    cBaseArrayT<gcExpression*> m_arguments;
    cBasePtrT<gcDesiredEventParams> m_pEventParams;
};
