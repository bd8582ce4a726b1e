#pragma once
// Named numbers and named subroutines that scripts share: constants (read
// only), variables and external variables (read and set through the values
// of script/values/gcValVariable.h), and functions (a named event that the
// call statement and message handlers run). All four are cObjects kept in
// typed groups of a factory and reached by handle.
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "script/gcEvent.h"

// What the three named-number classes share: the value and its block
// (version 1, the cObject record, the value as a float). Self is the class.
template <class Self>
class gcNamedNumberT : public cObject {
public:
    explicit gcNamedNumberT(cBase* pOwner) : cObject(pOwner), m_fValue(0.0f) {}
    void Write(cFile& file) const override;
    // Accepts exactly version 1 with a sound cObject record; otherwise skips
    // the block and keeps the value: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The cObject part and the value, from an object of the same class.
    void AssignCopy(cBase const* pSource) override;

    float GetValue() const { return m_fValue; }
    void SetValue(float fValue) { m_fValue = fValue; }

private:
    float m_fValue;
};

// A named number the data defines and scripts only read.
class gcConstant : public gcNamedNumberT<gcConstant> {
    C_TYPE(gcConstant)

public:
    explicit gcConstant(cBase* pOwner) : gcNamedNumberT(pOwner) {}
};

// A named number that scripts read and set; the server owns it in a network
// game.
class gcVariable : public gcNamedNumberT<gcVariable> {
    C_TYPE(gcVariable)

public:
    explicit gcVariable(cBase* pOwner) : gcNamedNumberT(pOwner) {}
};

// A named number that scripts read and set on every console.
class gcExternalVariable : public gcNamedNumberT<gcExternalVariable> {
    C_TYPE(gcExternalVariable)

public:
    explicit gcExternalVariable(cBase* pOwner) : gcNamedNumberT(pOwner) {}
};

// Block: version 1, the cObject record, the event block.
class gcFunction : public cObject {
    C_TYPE(gcFunction)

public:
    // An empty event owned by the function, without a name.
    explicit gcFunction(cBase* pOwner) : cObject(pOwner), m_event(this) {}
    // The statements go before the object part.
    ~gcFunction() override { m_event.GetActions().DeleteExpressions(); }
    void Write(cFile& file) const override;
    // Accepts exactly version 1 with a sound cObject record (otherwise
    // skips: false); true whatever the event's own read gave.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part, then the event's statements (its GUID stays).
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then the event's.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    gcEvent& GetEvent() { return m_event; }
    gcEvent const& GetEvent() const { return m_event; }

private:
    gcEvent m_event;
};
