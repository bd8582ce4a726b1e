#pragma once
// The script's comment (kind 0) and print statement (any other kind). The
// system writes no log: running it does nothing; it exists for the script's
// text form, and its data is stored, copied and read like every statement's.
#include "core/cArray.h"
#include "script/gcChildSlots.h"
#include "script/gcExpression.h"

class gcDoLog : public gcAction {
    C_TYPE(gcDoLog)

public:
    static constexpr int s_nNumArguments = 3;

    // Disabled, kind 0, empty text, no arguments.
    explicit gcDoLog(cBase* pOwner);

    // Version 1: statement block, text length and bytes, kind, arguments.
    void Write(cFile& file) const override;
    // A text that is not stored terminated is terminated here; a length
    // beyond the block, or one whose storage cannot be had, fails the read.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Nothing: 0.0.
    float Evaluate() const override { return 0.0f; }
    int GetMaxChildren() const override { return s_nNumArguments; }
    gcExpression* GetChild(int nIndex) const override { return m_arguments.Get(nIndex); }
    // Stores pChild at the position; what was there is released.
    void SetChild(int nIndex, gcExpression* pChild) override { m_arguments.Replace(nIndex, pChild); }
    // Call form, closed when a print statement has argument 0.
    unsigned int GetExprFlags() const override;
    void GetText(char* pBuffer) const override;
    // Green, enabled or not.
    uint32_t GetTextColor() const override { return 0xFF008000; }

    int GetKind() const { return m_nKind; }
    void SetKind(int nKind) { m_nKind = nKind; }
    // The text, "" when empty.
    char const* GetMessage() const { return m_text.GetSize() > 0 ? m_text.GetData() : ""; }
    // Stores pText with its terminator; false when the storage cannot be had.
    bool SetMessage(char const* pText);

private:
    int m_nKind;
    // Empty, or the bytes of a text ending with a zero byte.
    cArray<char> m_text;
    gcChildSlots<gcExpression, s_nNumArguments> m_arguments;
};
