#pragma once
// The shape that every entity and UI action shares, stated once:
//
// - Each class lists its stored fields in file order (gcActionField), each
//   with the versions that hold it, and its stored form (gcActionForm): the
//   version written and the versions read. gcActionT<A> turns that list into
//   the class's Write, Read, AssignCopy and VisitReferences, so a class
//   writes only its Evaluate, its text and what differs.
// - The block: the class's outer block of its version, the statement block
//   (gcAction::Write: version 3 holding the expression block of version 1
//   and the disabled byte) or, below an intermediate action base, that
//   base's complete block, then the fields. Read refuses, skipping the
//   whole block, a version outside the accepted ones and a refused
//   statement block; a refused action keeps the defaults it was made with.
//   A field that the version read lacks keeps its default.
// - Field kinds: embedded references (any gcDesiredObject: their own
//   block), value parameters (gcDesiredValue: a version-1 block of one
//   polymorphic member), owned objects (cBasePtrT: a polymorphic member),
//   action lists (gcExpressionList), argument arrays (gcActionArguments),
//   widget references (gcDesiredUIWidgetHelper: a version-1 block of the
//   mode, the dialog handle and the widget id; the walk follows the
//   dialog), handles, names, 32-bit integers and floats, booleans as one
//   byte (read true when non-zero).
// - Each Part also lists its classes (gcActionClass) for the tests and the
//   fuzz target: gcActionClass::All gives every registered class.
#include "core/cAssert.h"
#include "core/cBaseArray.h"
#include "core/cBasePtr.h"
#include "core/cFile.h"
#include "core/cHandle.h"
#include "core/cName.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "script/gcDesiredEventParams.h"
#include "script/gcDesiredObject.h"
#include "script/gcDoFunction.h"
#include "script/gcEvent.h"
#include "script/gcExpression.h"
#include "script/gcLValue.h"
#include "script/gcStatementBlocks.h"
#include "ui/gcDesiredUIWidget.h"
#include "ui/gcUIDialog.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

using gcVisitor = void (*)(cBase*, cBase*, void*);

class gcDesiredEntity;
class gcEntity;

// One stored field of action class A: the versions m_nFrom to m_nTo hold it.
// A field that stands for another in older versions copies and walks
// nothing (null m_pCopy and m_pVisit).
template <class A>
struct gcActionField {
    unsigned int m_nFrom;
    unsigned int m_nTo;
    void (*m_pWrite)(A const&, cWriteBlock&);
    void (*m_pRead)(A&, cReadBlock&);
    void (*m_pCopy)(A&, A const&);
    void (*m_pVisit)(A&, unsigned int, gcVisitor, void*, unsigned int);
};

// The stored form of action class A.
template <class A>
struct gcActionForm {
    unsigned int m_nVersion;
    unsigned int m_nReadFrom;
    unsigned int m_nReadTo;
    std::span<gcActionField<A> const> m_fields;
};

namespace gcActionDetail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

template <class T>
inline constexpr bool s_bIsBasePtr = std::is_base_of_v<cBasePtr, T>;
template <class T>
inline constexpr bool s_bIsReference = std::is_base_of_v<cBase, T>;
template <class T>
inline constexpr bool s_bIsHandle = std::is_base_of_v<cHandle, T>;
template <class T>
inline constexpr bool s_bIsArray = std::is_base_of_v<cBaseArray, T>;
template <class T>
inline constexpr bool s_bIsWidget = std::is_same_v<T, gcDesiredUIWidgetHelper>;

// The field operations of member M, chosen by its type.
template <auto M>
struct FieldOps {
    using A = typename MemberOf<decltype(M)>::Class;
    using T = typename MemberOf<decltype(M)>::Type;

    static void Write(A const& action, cWriteBlock& block)
    {
        T const& field = action.*M;
        if constexpr (s_bIsReference<T>)
            field.Write(block.GetFile());
        else if constexpr (std::is_same_v<T, gcDesiredValue> || std::is_same_v<T, gcExpressionList> ||
                           std::is_same_v<T, cName> || s_bIsBasePtr<T> || s_bIsHandle<T> || s_bIsArray<T> ||
                           s_bIsWidget<T>)
            field.Write(block);
        else if constexpr (std::is_same_v<T, bool>)
            block.Write(static_cast<unsigned char>(field ? 1 : 0));
        else
            block.Write(field);
    }
    static void Read(A& action, cReadBlock& block)
    {
        T& field = action.*M;
        if constexpr (s_bIsReference<T>)
            // A refused reference skips its own block and keeps its
            // defaults; the action reads on.
            (void)field.Read(block.GetFile(), gcOwningPool(&action));
        else if constexpr (std::is_same_v<T, gcDesiredValue> || std::is_same_v<T, gcExpressionList> ||
                           std::is_same_v<T, cName> || s_bIsArray<T>)
            field.Read(block);
        else if constexpr (s_bIsBasePtr<T>)
            (void)field.Read(block, gcOwningPool(&action));
        else if constexpr (s_bIsWidget<T>)
            field.Read(block, gcOwningPool(&action));
        else if constexpr (s_bIsHandle<T>) {
            field = T();
            field.Read(block, gcOwningPool(&action));
        } else if constexpr (std::is_same_v<T, bool>) {
            unsigned char nByte = 0;
            block.Read(nByte);
            field = nByte != 0;
        } else
            block.Read(field);
    }
    static void Copy(A& action, A const& source) { action.*M = source.*M; }
    static void Visit(A& action, unsigned int nMask, gcVisitor pVisitor, void* pData, unsigned int nFlags)
    {
        T& field = action.*M;
        if constexpr (s_bIsReference<T>)
            cVisitReference(nMask, &action, &field, pVisitor, pData, nFlags);
        else if constexpr (std::is_same_v<T, gcDesiredValue> || s_bIsBasePtr<T> || s_bIsHandle<T>)
            cVisitReference(nMask, &action, field.Get(), pVisitor, pData, nFlags);
        else if constexpr (std::is_same_v<T, gcExpressionList>)
            field.VisitReferences(nMask, &action, pVisitor, pData, nFlags);
        else if constexpr (s_bIsArray<T>)
            for (int i = 0; i < field.GetSize(); ++i)
                cVisitReference(nMask, &action, field[i], pVisitor, pData, nFlags);
        else if constexpr (s_bIsWidget<T>)
            cVisitReference(nMask, &action, field.m_dialog.Get(), pVisitor, pData, nFlags);
    }
};

} // namespace gcActionDetail

// The stored field M, held from version nFrom to nTo.
template <auto M>
constexpr auto gcField(unsigned int nFrom = 0, unsigned int nTo = ~0u)
{
    using Ops = gcActionDetail::FieldOps<M>;
    return gcActionField<typename Ops::A>{nFrom, nTo, &Ops::Write, &Ops::Read, &Ops::Copy, &Ops::Visit};
}

// Writes action's block at nVersion: the base's block (Base::Write), then
// the fields that version holds. The script values share it with Base their
// value base.
template <class A, class Base = typename A::gcActionBase>
void gcWriteAction(A const& action, cFile& file, unsigned int nVersion)
{
    cWriteBlock block(file, nVersion);
    action.Base::Write(file);
    for (gcActionField<A> const& field : A::s_form.m_fields)
        if (nVersion >= field.m_nFrom && nVersion <= field.m_nTo)
            field.m_pWrite(action, block);
}

// Reads action's block: false, past the block, when its version or its
// base's block (Base::Read) is refused.
template <class A, class Base = typename A::gcActionBase>
bool gcReadAction(A& action, cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, A::s_form.m_nVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < A::s_form.m_nReadFrom || nVersion > A::s_form.m_nReadTo || !action.Base::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    for (gcActionField<A> const& field : A::s_form.m_fields)
        if (nVersion >= field.m_nFrom && nVersion <= field.m_nTo)
            field.m_pRead(action, block);
    return true;
}

// Copies every field of source that copies (the stand-ins copy nothing).
template <class A>
void gcCopyFields(A& object, A const& source)
{
    for (gcActionField<A> const& field : A::s_form.m_fields)
        if (field.m_pCopy)
            field.m_pCopy(object, source);
}

// Each owned object and each handle's live object of the object's fields,
// in field order, reached from the object; gcVisitFields visits the object
// itself first.
template <class A>
void gcVisitOwnFields(A& object, unsigned int nMask, gcVisitor pVisitor, void* pData, unsigned int nFlags)
{
    for (gcActionField<A> const& field : A::s_form.m_fields)
        if (field.m_pVisit)
            field.m_pVisit(object, nMask, pVisitor, pData, nFlags);
}
template <class A>
void gcVisitFields(A& object, unsigned int nMask, cBase* pFrom, gcVisitor pVisitor, void* pData, unsigned int nFlags)
{
    object.cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    gcVisitOwnFields(object, nMask, pVisitor, pData, nFlags);
}

// The persistence, copy and walk of action class A from A::s_form; A
// derives from gcActionT<A> (or gcActionT<A, Base> below an intermediate
// base) and declares `static gcActionForm<A> const s_form`.
template <class A, class Base = gcAction>
class gcActionT : public Base {
public:
    using Base::Base;
    // The block that comes first in A's block: the statement block, or the
    // complete block of an intermediate action base.
    using gcActionBase = Base;

    void Write(cFile& file) const override { gcWriteAction(Self(), file, A::s_form.m_nVersion); }
    bool Read(cFile& file, cMemPool* pPool) override { return gcReadAction(Self(), file, pPool); }
    // Copies the flag bits (the copy keeps its own next link), then every
    // field; a source of another class changes nothing.
    void AssignCopy(cBase const* pSource) override
    {
        if (!pSource || !pSource->IsA(A::Type()))
            return;
        auto const& source = static_cast<A const&>(*pSource);
        // Below an intermediate action class of the pattern, that class
        // copies its own part; otherwise the statement's flag bits.
        if constexpr (requires { typename Base::gcActionBase; })
            Base::AssignCopy(pSource);
        else
            gcAction::operator=(source);
        gcCopyFields(Self(), source);
    }
    void VisitReferences(unsigned int nMask, cBase* pFrom, gcVisitor pVisitor, void* pData,
                         unsigned int nFlags) override
    {
        if constexpr (requires { typename Base::gcActionBase; }) {
            Base::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
            gcVisitOwnFields(Self(), nMask, pVisitor, pData, nFlags);
        } else {
            gcVisitFields(Self(), nMask, pFrom, pVisitor, pData, nFlags);
        }
    }

private:
    A& Self() { return static_cast<A&>(*this); }
    A const& Self() const { return static_cast<A const&>(*this); }
};

// The classes of one family (Entry: its list entry) registered so far, in
// registration order, at most nMax.
template <class Entry, int nMax>
class gcClassList {
public:
    static void Add(std::span<Entry const> entries)
    {
        for (Entry const& entry : entries) {
            cAssert(s_nEntries < nMax);
            if (s_nEntries < nMax)
                s_pEntries[s_nEntries++] = &entry;
        }
    }
    static std::span<Entry const* const> All() { return {s_pEntries, static_cast<size_t>(s_nEntries)}; }

private:
    static inline Entry const* s_pEntries[nMax] = {};
    static inline int s_nEntries = 0;
};

// An action whose only branch is its body (A::m_body, a gcExpressionList):
// the loops.
template <class A, class Base = gcAction>
class gcBodyActionT : public gcActionT<A, Base> {
public:
    using gcActionT<A, Base>::gcActionT;

    int GetMaxBranches() const override { return 1; }
    gcExpression* GetBranch(int nIndex) const override
    {
        return nIndex == 0 ? static_cast<A const&>(*this).m_body.GetFirst() : nullptr;
    }
    void SetBranch(int nIndex, gcExpression* pFirst) override
    {
        if (nIndex == 0)
            static_cast<A&>(*this).m_body.SetFirst(pFirst);
    }
};

// The list entry of one action class, for the tests and the fuzz target.
struct gcActionClass {
    char const* m_pName;
    cType const* (*m_pType)();
    unsigned int m_nVersion;
    unsigned int m_nReadFrom;
    unsigned int m_nReadTo;
    // Writes an action of the class at any version, accepted or not.
    void (*m_pWriteAt)(cBase const&, cFile&, unsigned int);

    static constexpr int s_nMaxClasses = 128;
    using gcList = gcClassList<gcActionClass, s_nMaxClasses>;
    // Registers a Part's classes from a static initialiser of its source.
    struct gcRegistrar {
        explicit gcRegistrar(std::span<gcActionClass const> classes) { gcList::Add(classes); }
    };
    // Every class registered, in registration order (at most s_nMaxClasses).
    static std::span<gcActionClass const* const> All() { return gcList::All(); }
};

// The entry of class A.
template <class A>
constexpr gcActionClass gcActionClassOf(char const* pName)
{
    return gcActionClass{pName,
                         &A::Type,
                         A::s_form.m_nVersion,
                         A::s_form.m_nReadFrom,
                         A::s_form.m_nReadTo,
                         [](cBase const& action, cFile& file, unsigned int nVersion) {
                             gcWriteAction(static_cast<A const&>(action), file, nVersion);
                         }};
}

// The argument positions of the actions with child expressions: stored as
// an array of any count, always held as exactly nCount (an empty position
// is null). Children 0 to nCount - 1 of the action.
template <int nCount>
class gcActionArgumentsT : public cBaseArrayT<gcExpression*> {
public:
    static constexpr int s_nCount = nCount;

    explicit gcActionArgumentsT(cBase* pOwner) : cBaseArrayT(pOwner) { SetSize(s_nCount); }
    gcActionArgumentsT& operator=(gcActionArgumentsT const& source)
    {
        cBaseArrayT::operator=(source);
        SetSize(s_nCount);
        return *this;
    }
    // Reads the stored array (members not expressions are left out), then
    // sizes it to nCount.
    void Read(cReadBlock& block)
    {
        cBaseArrayT::Read(block);
        SetSize(s_nCount);
    }
};
// The four arguments of the message and call actions.
using gcActionArguments = gcActionArgumentsT<4>;

// An action whose children are its argument positions (A::m_arguments, a
// gcActionArgumentsT): children 0 to s_nCount - 1, shown as a call.
template <class A>
class gcArgumentActionT : public gcActionT<A> {
public:
    using gcActionT<A>::gcActionT;

    int GetMaxChildren() const override { return static_cast<A const&>(*this).m_arguments.s_nCount; }
    gcExpression* GetChild(int nIndex) const override
    {
        return gcGetArgument(static_cast<A const&>(*this).m_arguments, nIndex);
    }
    // What the position held is released, not deleted.
    void SetChild(int nIndex, gcExpression* pChild) override
    {
        gcSetArgument(static_cast<A&>(*this).m_arguments, nIndex, pChild);
    }
    unsigned int GetExprFlags() const override { return gcExpression::s_nCallForm | gcExpression::s_nCloseParen; }
};

// What the receiver of a message action gets: the children's numbers
// (each evaluated once, now) in a fresh frame, and a copy of the running
// event's parameters (none outside a frame), which the action adjusts and
// then lets its parameter block override.
struct gcReceiverArguments {
    explicit gcReceiverArguments(gcActionArguments const& children);
    gcReceiverArguments(gcReceiverArguments const&) = delete;
    gcReceiverArguments& operator=(gcReceiverArguments const&) = delete;

    // The block's objects, keys and text (into m_text) over what is here;
    // nothing without a block.
    void Override(gcDesiredEventParams const* pBlock);

    gcEventStackData m_data;
    gcEventParams m_params;
    char16_t m_text[gcDoFunction::s_nTextCapacity];
};

// A value parameter used as an index, count or node number: truncated
// toward zero, NaN the most negative integer (the script's rule); 0 when
// empty.
inline int gcValueToInt(gcDesiredValue const& value) { return cTruncSatNaNMin<int>(value.Evaluate()); }

// The entity that target names when this console controls it, else null:
// what an entity action acts on.
gcEntity* gcLocalEntity(gcDesiredEntity const& target);

// Whether an op code is one of ops.
inline bool gcIsOneOf(int32_t nOp, std::initializer_list<int32_t> ops)
{
    return std::find(ops.begin(), ops.end(), nOp) != ops.end();
}

// Stores pObject (null clears) in temporary object nSlot of the running
// frame: nothing outside a frame or for a slot outside 0 to 4.
void gcStoreTempObject(int nSlot, cBase* pObject);

// Seconds to ticks (600 a second), truncated toward zero.
inline int gcSecondsToTicks(float fSeconds) { return cTruncSatNaNMin<int>(fSeconds * 600.0f); }

// The characters of an argument's text, terminator included: a longer text
// is cut.
inline constexpr int s_nActionArgumentText = 256;

// Appends the text of a value argument ("0" when empty), cut to
// s_nActionArgumentText - 1 characters.
void gcAppendValueText(char* pBuffer, gcDesiredValue const& value);
// Appends the numbers of the mask's set bits from 1 (bit 0 is "1"),
// ascending and separated by ", "; "<none>" for an empty mask.
void gcAppendMaskText(char* pBuffer, uint32_t nMask);

// A model node named by a base name and an optional number: the name
// followed by the truncated number ("%s%i") when the number is set.
cName gcNodeName(cName const& name, gcDesiredValue const& index);
// Appends a node's text: "." then the name and the number's own text,
// nothing when both are empty.
void gcAppendNodeText(char* pBuffer, cName const& name, gcDesiredValue const& index);
// Appends a reference's text, cut the same way.
void gcAppendReferenceText(char* pBuffer, gcDesiredObject const& reference);
// Appends a widget reference's target text, cut the same way: the mode's
// text, or for the fixed widget the stored dialog's name ("<none>",
// "[???]", "( Unnamed )") and ".name" of the widget in its live copy,
// ".???" when not found, nothing for id 0.
void gcAppendWidgetText(char* pBuffer, gcDesiredUIWidgetHelper const& widget);
