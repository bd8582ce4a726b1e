#pragma once
// The bases of settable numbers and of texts, and the owned slot of an
// optional numeric argument:
// - gcLValue, a value that can also be set;
// - gcStringValue, an object that produces a wide text, and gcStringLValue,
//   a text that can also be set;
// - gcDesiredValue, one word holding an owned gcValue or, when empty, its
//   owner.
#include "core/cBasePtr.h"
#include "core/cHandle.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "script/values/gcValue.h"

class gcString;
class gcStringTable;

// The key of a text: a string table and a string's sub-handle.
using gcStringKey = cHandlePairT<gcStringTable, cSubHandleT<gcString>>;

class gcLValue : public gcValue {
    C_ABSTRACT_TYPE(gcLValue)

public:
    explicit gcLValue(cBase* pOwner) : gcValue(pOwner) {}
    gcLValue& operator=(gcLValue const&) { return *this; }

    // Version 1 holding the value block.
    void Write(cFile& file) const override;
    // Accepts exactly version 1 at every level; otherwise skips: false.
    bool Read(cFile& file, cMemPool* pPool) override;

    // Stores fValue into what the class stands for; most classes do nothing
    // when that cannot be found.
    virtual void Set(float fValue) = 0;
};

class gcStringValue : public cBase {
    C_ABSTRACT_TYPE(gcStringValue)

public:
    // The buffer the base Set of gcStringLValue gets a text into.
    static constexpr int s_nSetCapacity = 4096;

    explicit gcStringValue(cBase* pOwner) : cBase(pOwner) {}
    gcStringValue& operator=(gcStringValue const&) { return *this; }

    // Version 1, no fields.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;

    // Writes the text into pBuffer: at most nCapacity - 1 characters and a
    // terminator.
    virtual void Get(char16_t* pBuffer, int nCapacity) const = 0;
    // The string-table entry the text stands for: the empty pair unless the
    // class stands for one.
    virtual void Get(gcStringKey* pEntry) const;
};

class gcStringLValue : public gcStringValue {
    C_ABSTRACT_TYPE(gcStringLValue)

public:
    explicit gcStringLValue(cBase* pOwner) : gcStringValue(pOwner) {}
    gcStringLValue& operator=(gcStringLValue const&) { return *this; }

    // Version 1 holding the gcStringValue block.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;

    // Stores the text into what the class stands for (const: it changes
    // that state, not the expression).
    virtual void Set(char16_t const* pText) const = 0;
    // Gets pSource's text (s_nSetCapacity characters at most, terminator
    // included) and passes it to the first Set.
    virtual void Set(gcStringValue const* pSource) const;
};

class gcDesiredValue {
public:
    // An empty slot of pOwner.
    explicit gcDesiredValue(cBase* pOwner) : m_value(pOwner) {}
    gcDesiredValue(gcDesiredValue const&) = delete;
    // Deep copy into the pool that owns this slot, owned by this slot's owner.
    gcDesiredValue& operator=(gcDesiredValue const& source)
    {
        m_value = source.m_value;
        return *this;
    }

    // The child's number, 0.0 when empty.
    float Evaluate() const { return m_value ? m_value->Evaluate() : 0.0f; }
    // Appends the child's text, "0" when empty.
    void GetText(char* pBuffer) const;

    // The slot's block: version 1, one polymorphic member.
    void Write(cWriteBlock& outer) const;
    // Opens the block without testing its version and reads the member with
    // the child as candidate, in the pool that owns this slot; a member that
    // is not a value is deleted and leaves the slot empty.
    void Read(cReadBlock& outer);

    gcValue* Get() const { return m_value.Get(); }
    // Holds pValue from now on (the old child is deleted); null empties.
    void Set(gcValue* pValue) { m_value.Set(pValue); }
    // Gives up the child without deleting it.
    gcValue* Release() { return static_cast<gcValue*>(m_value.Release()); }
    cBase* GetOwner() const { return m_value.GetOwner(); }

private:
    cBasePtrT<gcValue> m_value;
};

template <>
void cWriteBlock::Write<gcDesiredValue>(gcDesiredValue const& value);
template <>
void cReadBlock::Read<gcDesiredValue>(gcDesiredValue& value);
