#pragma once
// The shape that the script values share, stated once on top of the
// actions' field lists (actions/gcActionPattern.h):
//
// - Each class lists its stored fields in file order (gcActionField), each
//   with the versions that hold it, and its stored form (gcActionForm).
//   gcValueT<V, Base> turns the list into Write, Read, AssignCopy and
//   VisitReferences below the value base Base (gcValue, gcLValue,
//   gcStringValue or gcStringLValue), whose block comes first.
// - Child values (gcDesiredValue) are version-1 blocks of one polymorphic
//   member, all ones when unset; the owned objects stored bare (a string
//   value, an object reference of any class) are cBasePtrT fields, a
//   polymorphic member straight in the class's block.
// - A refused version, or a refused base block, skips to the end of the
//   value's block: Read gives false and the value keeps what it had.
// - Each Part lists its classes (gcValueClass) for the tests and the fuzz
//   target: gcValueClass::All gives every registered class.
#include "actions/gcActionPattern.h"
#include "core/cStr.h"
#include "script/gcLValue.h"
#include "script/values/gcValue.h"

#include <span>

template <class V, class Base = gcValue>
class gcValueT : public Base {
public:
    using Base::Base;

    void Write(cFile& file) const override { gcWriteAction<V, Base>(Self(), file, V::s_form.m_nVersion); }
    bool Read(cFile& file, cMemPool* pPool) override { return gcReadAction<V, Base>(Self(), file, pPool); }
    // Every field; a source of another class changes nothing.
    void AssignCopy(cBase const* pSource) override
    {
        if (pSource && pSource->IsA(V::Type()))
            gcCopyFields(Self(), static_cast<V const&>(*pSource));
    }
    void VisitReferences(unsigned int nMask, cBase* pFrom, gcVisitor pVisitor, void* pData,
                         unsigned int nFlags) override
    {
        gcVisitFields(Self(), nMask, pFrom, pVisitor, pData, nFlags);
    }

private:
    V& Self() { return static_cast<V&>(*this); }
    V const& Self() const { return static_cast<V const&>(*this); }
};

// The list entry of one value class, for the tests and the fuzz target: an
// action class's entry, listed apart.
struct gcValueClass : gcActionClass {
    static constexpr int s_nMaxClasses = 128;
    using gcList = gcClassList<gcValueClass, s_nMaxClasses>;
    // Registers a Part's classes from a static initialiser of its source.
    struct gcRegistrar {
        explicit gcRegistrar(std::span<gcValueClass const> classes) { gcList::Add(classes); }
    };
    // Every class registered, in registration order (at most s_nMaxClasses).
    static std::span<gcValueClass const* const> All() { return gcList::All(); }
};

// The entry of class V below its value base Base.
template <class V, class Base = gcValue>
constexpr gcValueClass gcValueClassOf(char const* pName)
{
    return gcValueClass{{pName, &V::Type, V::s_form.m_nVersion, V::s_form.m_nReadFrom, V::s_form.m_nReadTo,
                         [](cBase const& value, cFile& file, unsigned int nVersion) {
                             gcWriteAction<V, Base>(static_cast<V const&>(value), file, nVersion);
                         }}};
}

// A retired value class V: still registered and read from old data at its
// last version (it stores nothing of its own), it evaluates to 0.0 and
// prints V::s_pRetiredName followed by "(Old)". A settable one's Set does
// nothing (V declares it).
template <class V, class Base = gcValue>
class gcRetiredValueT : public gcValueT<V, Base> {
public:
    using gcValueT<V, Base>::gcValueT;

    float Evaluate() const override { return 0.0f; }
    void GetText(char* pBuffer) const override { gcExpression::AppendTextF(pBuffer, "%s(Old)", V::s_pRetiredName); }
};

// String-value arguments of the online actions and values: the text is
// read into a wide buffer of gcStringValue::s_nSetCapacity characters (an
// empty text without a value) and narrowed, each character to its low
// byte, into pText: at most nSize - 1 characters and a terminator.
inline void gcNarrowText(cBasePtrT<gcStringValue> const& value, char* pText, int nSize)
{
    char16_t wide[gcStringValue::s_nSetCapacity] = {};
    if (gcStringValue const* const pValue = value.Get())
        pValue->Get(wide, gcStringValue::s_nSetCapacity);
    cStrCopy(pText, wide, nSize);
}
// Appends the held object's own text (its GetName: a string value's text),
// or pNone without one.
inline void gcAppendStringName(char* pBuffer, cBasePtr const& value, char const* pNone)
{
    if (cBase const* const pValue = value) {
        char name[gcExpression::s_nTextCapacity] = "";
        pValue->GetName(name);
        gcExpression::AppendText(pBuffer, name);
    } else
        gcExpression::AppendText(pBuffer, pNone);
}

// Appends "pPrefix[", the index's text ("0" when empty), then "].???": the
// text of a value that names a record by an index.
inline void gcAppendIndexedText(char* pBuffer, char const* pPrefix, gcDesiredValue const& index)
{
    gcExpression::AppendText(pBuffer, pPrefix);
    gcExpression::AppendText(pBuffer, "[");
    gcAppendValueText(pBuffer, index);
    gcExpression::AppendTextF(pBuffer, "].%s", "???");
}
