#pragma once
// gcValue, the base of every numeric script value, and gcValNumber, the
// literal number. A value yields a 32-bit float each time it is evaluated
// and caches nothing; truth is any number other than 0.0, and every test
// yields exactly 1.0 or 0.0.
#include "script/gcExpression.h"

class gcValue : public gcExpression {
    C_ABSTRACT_TYPE(gcValue)

public:
    explicit gcValue(cBase* pOwner) : gcExpression(pOwner) {}
    // Copies nothing.
    gcValue& operator=(gcValue const&) { return *this; }

    // The value block: version 1 holding the expression block.
    void Write(cFile& file) const override;
    // Accepts exactly version 1 at both levels; otherwise skips the block:
    // false.
    bool Read(cFile& file, cMemPool* pPool) override;
};

class gcValNumber : public gcValue {
    C_TYPE(gcValNumber)

public:
    explicit gcValNumber(cBase* pOwner) : gcValue(pOwner), m_fValue(0.0f) { SetQuickKind(QUICK_NUMBER); }

    // Version 1: the value block, the number.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    float Evaluate() const override { return m_fValue; }
    // "%.3f".
    void GetText(char* pBuffer) const override;

    float GetValue() const { return m_fValue; }
    void SetValue(float fValue) { m_fValue = fValue; }
    // Where the number is kept, read by a compiled loop at every pass.
    float const* GetValueAddress() const { return &m_fValue; }

private:
    float m_fValue;
};
