#pragma once
// Named sets: one value per entry of an enumeration (a number, a flag or a
// text key for every variable, setting or string the enumeration names).
// The set follows its enumeration: reset or read, it takes the
// enumeration's current size, keeping the values it has and giving new
// entries the default. An owner of several sets finds a value by an entry
// key: the set of the key's enumeration, then the element at the key's
// index.
//
// File blocks, each of version 1 (another version, or an inner block that
// fails, skips the block and fails the read):
// - gcNamedSet: the enumeration's reference record.
// - a concrete set: the gcNamedSet block, the count (s32), then the
//   elements: gcBoolSet a byte each (any non-zero byte is true),
//   gcFloatSet a float each, gcStringSet a text key each (the string
//   table's reference record, then the string's sub-handle as a u32). A
//   count beyond the block, or one whose storage cannot be had, fails the
//   read.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "script/gcEnumeration.h"
// gcStringKey, the key of a text.
#include "script/gcLValue.h"

class gcNamedSet : public cBase {
    // Type id 173, parent cBase, abstract.
    C_ABSTRACT_TYPE(gcNamedSet)

public:
    // No enumeration.
    explicit gcNamedSet(cBase* pOwner) : cBase(pOwner) {}
    ~gcNamedSet() override = default;

    // The named-set block.
    void Write(cFile& file) const override;
    // Reads the named-set block, the enumeration resolved in the factory of
    // the pool that owns the set (pPool is not used).
    bool Read(cFile& file, cMemPool* pPool) override;
    // Takes the enumeration's size (SetSize) when it resolves and is not
    // flagged cObject::FLAG_NOT_LOADED; else nothing. The arguments are not
    // used.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The enumeration's name as its handle gives it (gcEnumerationName).
    void GetName(char* pBuffer) const override;
    // The visitor call, then the enumeration.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    void AssignCopy(cBase const* pSource) override = 0;
    // Makes the set hold nCount values (none for 0 or less) in the pool that
    // owns it: value i stays below the old size, new ones are the default.
    // Storage that cannot be had leaves the set as it was.
    virtual void SetSize(int nCount) = 0;
    // The number of values.
    virtual int GetSize() const = 0;

    // The enumeration whose entries key the set.
    cHandleT<gcEnumeration> m_enumeration;
};

// The body the three concrete sets share: an owned array of values of T.
template <class T>
class gcNamedSetOf : public gcNamedSet {
public:
    explicit gcNamedSetOf(cBase* pOwner) : gcNamedSet(pOwner) {}

    // The concrete block (see the top of this file).
    void Write(cFile& file) const override;
    // Reads the concrete block, sizes the set to the stored count, reads
    // the values, then Reset gives it the enumeration's size.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The enumeration handle and the values of a set of the same class
    // (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    void SetSize(int nCount) override { m_values.SetSize(nCount, T()); }
    int GetSize() const override { return m_values.GetSize(); }

    cArray<T> m_values;
};

class gcBoolSet : public gcNamedSetOf<bool> {
    // Type id 175, parent gcNamedSet, created by New.
    C_TYPE(gcBoolSet)

public:
    explicit gcBoolSet(cBase* pOwner) : gcNamedSetOf(pOwner) {}
};

class gcFloatSet : public gcNamedSetOf<float> {
    // Type id 174, parent gcNamedSet, created by New.
    C_TYPE(gcFloatSet)

public:
    explicit gcFloatSet(cBase* pOwner) : gcNamedSetOf(pOwner) {}
};

class gcStringSet : public gcNamedSetOf<gcStringKey> {
    // Type id 493, parent gcNamedSet, created by New.
    C_TYPE(gcStringSet)

public:
    explicit gcStringSet(cBase* pOwner) : gcNamedSetOf(pOwner) {}
};
