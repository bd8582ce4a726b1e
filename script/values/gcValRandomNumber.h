#pragma once
// A number drawn from the program-wide random source (cRand) at each
// evaluation: from a range between two values or a tolerance around a
// centre, real or whole.
#include "script/gcLValue.h"
#include "script/values/gcValue.h"

class gcValRandomNumber : public gcValue {
    C_TYPE(gcValRandomNumber)

public:
    enum gcMode : int {
        MODE_RANGE = 1,     // first: lower bound, second: upper bound
        MODE_TOLERANCE = 2, // first: centre, second: tolerance
        // any other mode yields 0.0 and draws nothing
    };

    // Range mode, empty parameters, not whole.
    explicit gcValRandomNumber(cBase* pOwner);

    // Version 1: value block, mode, whole, first, second.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Evaluates both parameters (first, then second) whatever the mode,
    // then draws one number for modes 1 and 2.
    float Evaluate() const override;
    // "RandomNumber Range( a, b )" or "RandomNumber Tol( a, b )".
    void GetText(char* pBuffer) const override;

    int GetMode() const { return m_nMode; }
    void SetMode(int nMode) { m_nMode = nMode; }
    bool IsWhole() const { return m_bWhole; }
    void SetWhole(bool bWhole) { m_bWhole = bWhole; }
    gcDesiredValue& GetFirst() { return m_first; }
    gcDesiredValue& GetSecond() { return m_second; }

private:
    int m_nMode;
    gcDesiredValue m_first;
    gcDesiredValue m_second;
    bool m_bWhole;
};
