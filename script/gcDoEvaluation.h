#pragma once
// The control-flow statements: if with its else branch (gcDoEvaluation), the
// bounded while loop, switch with its cases, break and return. They run
// their lists inside the running frame, so that return and break set by a
// nested statement stop every enclosing list of the frame; loops and
// switches consume break, a return ends the run.
//
// Outside a running script (no frame) these statements run nothing and
// return 0.0. An if or a switch without a condition does nothing: the if
// returns the frame's result, the switch 0.0.
#include "core/cBasePtr.h"
#include "script/gcChildSlots.h"
#include "script/gcExpression.h"

struct gcEventStackData;
class gcDoEvaluation : public gcAction {
    C_TYPE(gcDoEvaluation)

public:
    explicit gcDoEvaluation(cBase* pOwner);
    // Version 1: statement block, condition, then, else.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Runs then when the condition is not 0.0, else otherwise; the frame's
    // result.
    float Evaluate() const override;
    // Evaluate's body, inline where statement lists run
    // (script/gcQuickStatements.h).
    float EvaluateQuick(gcEventStackData* pData) const;
    int GetMaxChildren() const override { return 1; }
    int GetMaxBranches() const override { return 2; }
    gcExpression* GetChild(int nIndex) const override { return nIndex == 0 ? m_condition.Get() : nullptr; }
    void SetChild(int, gcExpression* pChild) override { ReplaceChild(m_condition, pChild); }
    gcExpression* GetBranch(int nIndex) const override;
    void SetBranch(int nIndex, gcExpression* pFirst) override;
    // "else if" when the statement is alone in the else list of the if that
    // owns it, "if" otherwise.
    void GetText(char* pBuffer) const override;

    gcExpressionList& GetThen() { return m_then; }
    gcExpressionList& GetElse() { return m_else; }

private:
    cBasePtrT<gcExpression> m_condition;
    gcExpressionList m_then;
    gcExpressionList m_else;
};

class gcDoWhile : public gcAction {
    C_TYPE(gcDoWhile)

public:
    // The most passes of one loop.
    static constexpr int s_nMaxPasses = 10000;

    explicit gcDoWhile(cBase* pOwner);
    // Version 1: statement block, condition, body.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Runs body while the condition is not 0.0 (tested before every pass),
    // at most s_nMaxPasses times; consumes break. The last pass's result,
    // 0.0 without a pass or a condition.
    float Evaluate() const override;
    // Evaluate's body, inline where statement lists run
    // (script/gcQuickStatements.h).
    float EvaluateQuick(gcEventStackData* pData) const;
    int GetMaxChildren() const override { return 1; }
    int GetMaxBranches() const override { return 1; }
    gcExpression* GetChild(int nIndex) const override { return nIndex == 0 ? m_condition.Get() : nullptr; }
    void SetChild(int, gcExpression* pChild) override { ReplaceChild(m_condition, pChild); }
    gcExpression* GetBranch(int) const override { return m_body.GetFirst(); }
    void SetBranch(int, gcExpression* pFirst) override { m_body.SetFirst(pFirst); }
    void GetText(char* pBuffer) const override;

    gcExpressionList& GetBody() { return m_body; }

private:
    // Passes 2 and on in the compiled form (script/gcCompiledLoop.h) when the
    // loop lowers into it: rfResult then holds the last pass's result.
    bool RunCompiled(gcEventStackData& data, float& rfResult) const;

    cBasePtrT<gcExpression> m_condition;
    gcExpressionList m_body;
};

class gcDoSwitch : public gcAction {
    C_TYPE(gcDoSwitch)

public:
    // The value of the switch whose cases are being compared: one global, so
    // a switch evaluated during another's comparison replaces it.
    static float s_fCurCondition;

    explicit gcDoSwitch(cBase* pOwner);
    // Version 1: statement block, condition, cases, default.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The first enabled case that evaluates to non-zero ends the switch
    // (1.0); none runs default (0.0). Consumes break.
    float Evaluate() const override;
    int GetMaxChildren() const override { return 1; }
    int GetMaxBranches() const override { return 2; }
    gcExpression* GetChild(int nIndex) const override { return nIndex == 0 ? m_condition.Get() : nullptr; }
    void SetChild(int, gcExpression* pChild) override { ReplaceChild(m_condition, pChild); }
    gcExpression* GetBranch(int nIndex) const override;
    void SetBranch(int nIndex, gcExpression* pFirst) override;
    void GetText(char* pBuffer) const override;

    gcExpressionList& GetCases() { return m_cases; }
    gcExpressionList& GetDefault() { return m_default; }

private:
    cBasePtrT<gcExpression> m_condition;
    gcExpressionList m_cases;
    gcExpressionList m_default;
};

class gcDoSwitchCase : public gcAction {
    C_TYPE(gcDoSwitchCase)

public:
    static constexpr int s_nNumValues = 3;

    explicit gcDoSwitchCase(cBase* pOwner);
    // Version 1: statement block, body, the three values.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Compares the values in order with gcDoSwitch::s_fCurCondition, up to
    // the first empty position: on an exact match runs body and returns
    // 1.0; otherwise 0.0.
    float Evaluate() const override;
    int GetMaxChildren() const override { return s_nNumValues; }
    int GetMaxBranches() const override { return 1; }
    gcExpression* GetChild(int nIndex) const override { return m_values.Get(nIndex); }
    // Stores pChild at the position; the one held there is released.
    void SetChild(int nIndex, gcExpression* pChild) override { m_values.Replace(nIndex, pChild); }
    gcExpression* GetBranch(int nIndex) const override { return nIndex == 0 ? m_body.GetFirst() : nullptr; }
    void SetBranch(int nIndex, gcExpression* pFirst) override;
    // Call form opened by a blank.
    unsigned int GetExprFlags() const override { return s_nCallForm | s_nOpenBlank; }
    void GetText(char* pBuffer) const override;
    // "// " when disabled, the rendering, ":".
    void GetTextRecursive(char* pBuffer) const override;
    uint32_t GetTextColor() const override { return 0xFF808000; }

    gcExpressionList& GetBody() { return m_body; }

private:
    gcChildSlots<gcExpression, s_nNumValues> m_values;
    gcExpressionList m_body;
};

class gcDoBreak : public gcAction {
    C_TYPE(gcDoBreak)

public:
    explicit gcDoBreak(cBase* pOwner) : gcAction(pOwner) {}
    // Version 1: the statement block.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    // Sets the frame's break bit; 1.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;
};

class gcDoReturn : public gcAction {
    C_TYPE(gcDoReturn)

public:
    explicit gcDoReturn(cBase* pOwner) : gcAction(pOwner), m_value(this) {}
    // Version 1: statement block, value.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Stores the value (0.0 when empty) as the frame's result and sets the
    // return bit; the value.
    float Evaluate() const override;
    int GetMaxChildren() const override { return 1; }
    gcExpression* GetChild(int nIndex) const override { return nIndex == 0 ? m_value.Get() : nullptr; }
    void SetChild(int, gcExpression* pChild) override { ReplaceChild(m_value, pChild); }
    unsigned int GetExprFlags() const override { return s_nCallForm | s_nOpenBlank; }
    void GetText(char* pBuffer) const override;
    uint32_t GetTextColor() const override { return 0xFF400080; }

private:
    cBasePtrT<gcExpression> m_value;
};
