#pragma once
// The assignment statements: gcDoSetValue sets or combines a number into a
// settable value, gcDoSetStringValue assigns a text to a settable text.
// What the target is (a variable, a property, a frame slot) is the target
// class's business.
#include "core/cBasePtr.h"
#include "script/gcExpression.h"

struct gcEventStackData;
class gcLValue;
class gcStringLValue;
class gcStringValue;
class gcValue;

class gcDoSetValue : public gcAction {
    C_TYPE(gcDoSetValue)

public:
    // What the statement does to the target t with the operand's value v.
    enum gcOp : int {
        OP_SET = 0,      // v (t is not read)
        OP_ADD = 1,      // t + v
        OP_SUBTRACT = 2, // t - v
        OP_MULTIPLY = 3, // t * v
        OP_DIVIDE = 4,   // t / v; nothing when v is 0.0
        // any other: nothing is set
    };

    explicit gcDoSetValue(cBase* pOwner) : gcAction(pOwner), m_nOp(OP_SET), m_target(this), m_value(this)
    {
        SetQuickKind(QUICK_SET_VALUE);
    }

    // Version 2: statement block, op, target, value.
    void Write(cFile& file) const override;
    // A target that is not a settable value is deleted and leaves the
    // position empty.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Reads the target (unless op is 0), evaluates the operand once, applies
    // the operator; the operand's value. With either position empty the
    // statement does nothing and returns 0.0.
    float Evaluate() const override;
    // Evaluate's body, inline where statement lists run
    // (script/gcQuickStatements.h).
    float EvaluateQuick(gcEventStackData* pData) const;
    int GetMaxChildren() const override { return 2; }
    // 0: the target; any other index: the value.
    gcExpression* GetChild(int nIndex) const override;
    // 0: the target (a settable value, else left empty), 1: the operand;
    // what was there is released, not deleted.
    void SetChild(int nIndex, gcExpression* pChild) override;
    // Infix.
    unsigned int GetExprFlags() const override { return 0; }
    void GetText(char* pBuffer) const override;

    // "???" for every operator: their names are not stored.
    static char const* GetOpText(gcOp nOp);

    int GetOp() const { return m_nOp; }
    void SetOp(int nOp) { m_nOp = nOp; }

private:
    int m_nOp;
    cBasePtrT<gcLValue> m_target;
    // Any expression: a value, or a statement that serves as one.
    cBasePtrT<gcExpression> m_value;
};

class gcDoSetStringValue : public gcAction {
    C_TYPE(gcDoSetStringValue)

public:
    explicit gcDoSetStringValue(cBase* pOwner) : gcAction(pOwner), m_target(this), m_value(this) {}

    // Version 1: statement block, target, value.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // No target: 0.0. No value: the target is emptied. Otherwise the target
    // is set from the value. 1.0.
    float Evaluate() const override;
    // "%s = %s" with the target's and the value's names, "<none>" for a
    // missing one.
    void GetText(char* pBuffer) const override;

    void SetTarget(gcStringLValue* pTarget);
    void SetValue(gcStringValue* pValue);

private:
    cBasePtrT<gcStringLValue> m_target;
    cBasePtrT<gcStringValue> m_value;
};
