#pragma once
// The numeric script values of texts: the comparison of two string values
// (gcValStringCompare) and the position of a string in its table
// (gcValStringIndex).
//
// Blocks:
// - gcValStringCompare, version 2 (read: 1 and 2): the value block; the
//   first and the second operand (polymorphic members, string values only);
//   ignore case (u8); since version 2 the equality test (u8). Version 1
//   leaves the equality test on.
// - gcValStringIndex, version 1 (read: exactly 1): the value block, the
//   table's reference record, the string's sub-handle (u32).
#include "core/cBasePtr.h"
#include "core/cTypeRegistration.h"
#include "script/gcLValue.h"
#include "script/values/gcValue.h"

class gcValStringCompare : public gcValue {
    // Type id 492, parent gcValue, created by New.
    C_TYPE(gcValStringCompare)

public:
    // No operands; ignore case and the equality test on.
    explicit gcValStringCompare(cBase* pOwner) : gcValue(pOwner), m_pFirst(this), m_pSecond(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The flags, and copies of the operands owned by this value.
    void AssignCopy(cBase const* pSource) override;
    // The value, then the operands.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Both texts (empty for an absent operand) narrowed to their low bytes,
    // at most 255 characters, then compared as cStrCompare does: with the
    // equality test 1.0 when equal, else 0.0; without it the comparison's
    // result (-1, 0 or 1 respecting case, the folded difference ignoring
    // it).
    float Evaluate() const override;
    // "first == second" with the equality test, else
    // "StringCompare( first, second )"; "<none>" for an absent operand.
    void GetText(char* pBuffer) const override;

    cBasePtrT<gcStringValue> m_pFirst;
    cBasePtrT<gcStringValue> m_pSecond;
    bool m_bIgnoreCase = true;
    bool m_bEqualityTest = true;
};

class gcValStringIndex : public gcValue {
    // Type id 527, parent gcValue, created by New.
    C_TYPE(gcValStringIndex)

public:
    explicit gcValStringIndex(cBase* pOwner) : gcValue(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The value, then the key's table.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The low 16 bits of the key's sub-handle while its table resolves
    // (whether a string carries it is not asked); else 0.0.
    float Evaluate() const override;
    // "[", the key's name, "]".
    void GetText(char* pBuffer) const override;

    gcStringKey m_key;
};
