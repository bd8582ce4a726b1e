#pragma once
// The call of a script function: up to four arguments evaluated in the
// caller's frame become the callee's Param1 to Param4 in a fresh stack data;
// the callee runs with the caller's own event parameters, or, with an
// event-parameter reference, with a copy of them that the reference fills
// (the callee's handled flag is copied back). The call's value is the
// function's result, so it serves as a statement and as a value.
//
// Block, version 2: the statement block, the function's handle, the
// arguments (s32 count, a polymorphic member per position), the
// event-parameter reference as a polymorphic member. Any stored count reads
// back as exactly four positions.
#include "core/cBaseArray.h"
#include "core/cBasePtr.h"
#include "core/cHandle.h"
#include "script/gcConstant.h"
#include "script/gcDesiredEventParams.h"
#include "script/gcExpression.h"

class gcDoFunction : public gcAction {
    // Type id 115, parent gcAction, created by New.
    C_TYPE(gcDoFunction)

public:
    static constexpr int s_nNumArguments = 4;
    // The wide characters of the callee's text, terminator included.
    static constexpr int s_nTextCapacity = 256;

    // No function, four empty positions, the caller's parameters passed on.
    explicit gcDoFunction(cBase* pOwner);

    void Write(cFile& file) const override;
    // Exactly version 2 holding the statement block; otherwise skips: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The statement, then the function, the arguments and the reference.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The function's result; 0.0, evaluating no argument, when the function
    // does not resolve, and 0.0 when it runs nothing.
    float Evaluate() const override;
    int GetMaxChildren() const override { return s_nNumArguments; }
    gcExpression* GetChild(int nIndex) const override;
    // Stores pChild at the position; what was there is released, not
    // deleted.
    void SetChild(int nIndex, gcExpression* pChild) override;
    // Call form, closed.
    unsigned int GetExprFlags() const override { return s_nCallForm | s_nCloseParen; }
    // "name( ", then the reference's text and a separator when it wrote.
    void GetText(char* pBuffer) const override;

    cHandleT<gcFunction> m_function;
    // Exactly four positions, each possibly empty.
    cBaseArrayT<gcExpression*> m_arguments;
    cBasePtrT<gcDesiredEventParams> m_pEventParams;
};

// What the statements that start a script body with four argument positions
// share (the call, the state statements).

// The stack data of the started body: fresh, its parameters the values of
// the positions evaluated in order in the running frame (0.0 for an empty
// one).
gcEventStackData gcEvaluateArguments(cBaseArrayT<gcExpression*> const& arguments);
// Runs event with the caller's parameters and data; with a reference, with
// a copy of the caller's parameters that the reference fills (and data, and
// a text of gcDoFunction::s_nTextCapacity characters), whose handled flag
// is then copied back. The event's result.
float gcRunWithReference(gcEvent const& event, gcEventStackData& data, gcDesiredEventParams const* pReference);
// Position nIndex of arguments, null outside them.
gcExpression* gcGetArgument(cBaseArrayT<gcExpression*> const& arguments, int nIndex);
// Stores pChild at position nIndex (nothing outside the positions); what was
// there is released, not deleted.
void gcSetArgument(cBaseArrayT<gcExpression*>& arguments, int nIndex, gcExpression* pChild);
