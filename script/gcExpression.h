#pragma once
// Script nodes: gcExpression, the base of every value and statement;
// gcAction, the statement, chained into lists by its next word; and
// gcExpressionList, the owned chain of statements that events run and
// compound statements hold as branches.
//
// Text rendering: GetText and GetTextRecursive append to a caller's narrow
// text buffer. Every append goes through AppendText, which keeps the buffer
// within s_nTextCapacity characters, terminator included, and drops what
// does not fit: a caller's buffer holds at least that many.
#include "core/cBase.h"
#include "core/cBasePtr.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class cMemPool;
class cReadBlock;
class cWriteBlock;

class gcExpression : public cBase {
    C_ABSTRACT_TYPE(gcExpression)

public:
    // The size of every text buffer the rendering appends to, terminator
    // included.
    static constexpr int s_nTextCapacity = 4096;

    // Display flags (GetExprFlags), read only by GetTextRecursive.
    static constexpr unsigned int s_nOpenParen = 0x01;  // "( " before the children
    static constexpr unsigned int s_nCloseParen = 0x02; // " )" after them, ")" when none printed
    static constexpr unsigned int s_nLeaf = 0x04;       // own text only
    static constexpr unsigned int s_nCallForm = 0x08;   // own text first, ", " between children
    static constexpr unsigned int s_nOpenBlank = 0x10;  // " " before the children (without 0x01)

    // The values the interpreter evaluates without a virtual call
    // (script/values/gcQuickEvaluate.h), each set by its class's
    // constructor: a class deriving from one of them that evaluates
    // otherwise sets QUICK_NONE again.
    enum gcQuickKind : uint8_t {
        QUICK_NONE,
        QUICK_NUMBER,    // gcValNumber
        QUICK_EVENT_VAR, // gcValEventVar
        QUICK_BINARY_OP, // gcValBinaryOp
        // The statements a list runs without a virtual call
        // (script/gcQuickStatements.h).
        QUICK_SET_VALUE, // gcDoSetValue
        QUICK_IF,        // gcDoEvaluation
        QUICK_WHILE,     // gcDoWhile
    };

    explicit gcExpression(cBase* pOwner) : cBase(pOwner) {}

    // The expression block: version 1, no fields.
    void Write(cFile& file) const override;
    // Accepts version 1 only; otherwise skips the block and returns false.
    bool Read(cFile& file, cMemPool* pPool) override;

    // The node's number; a condition counts as false only at exactly 0.0.
    virtual float Evaluate() const = 0;
    // Child positions (sub-expressions shown inside the node's text); a
    // position may be empty.
    virtual int GetMaxChildren() const { return 0; }
    // Branches: statement lists that a compound statement runs.
    virtual int GetMaxBranches() const { return 0; }
    virtual void SetChild(int, gcExpression*) {}
    virtual gcExpression* GetChild(int) const { return nullptr; }
    // The first statement of branch i.
    virtual gcExpression* GetBranch(int) const { return nullptr; }
    // Replaces the first statement of branch i, deleting nothing.
    virtual void SetBranch(int, gcExpression*) {}
    // The next statement of the list; values are never chained.
    virtual gcExpression* GetNext() const { return nullptr; }
    virtual void SetNext(gcExpression*) {}
    virtual unsigned int GetExprFlags() const { return 0; }
    // ", " before child i > 0 in the call form, else "".
    virtual char const* GetTextSeparator(int nIndex) const;
    // Appends the node's own text (the display name of its type record: no
    // script class has one, so nothing).
    virtual void GetText(char* pBuffer) const;
    // Appends the node with its children, as the display flags say.
    virtual void GetTextRecursive(char* pBuffer) const;
    // ARGB.
    virtual uint32_t GetTextColor() const { return 0xFF000000; }
    gcQuickKind GetQuickKind() const { return m_eQuickKind; }

    // Appends pText to the terminated text in pBuffer (s_nTextCapacity
    // characters at most, terminator included).
    static void AppendText(char* pBuffer, char const* pText);
    // Appends a printf-formatted text the same way.
    static void AppendTextF(char* pBuffer, char const* pFormat, ...) __attribute__((format(printf, 2, 3)));

protected:
    // The rendering of gcExpression itself, for overrides that add to it.
    void RenderRecursive(char* pBuffer) const;
    // SetChild on an owned slot: the held child is released, not deleted
    // (the caller takes it over), then pChild, when not null, is held.
    static void ReplaceChild(cBasePtr& slot, gcExpression* pChild);
    void SetQuickKind(gcQuickKind eKind) { m_eQuickKind = eKind; }

private:
    gcQuickKind m_eQuickKind = QUICK_NONE;
};

class gcAction : public gcExpression {
    C_ABSTRACT_TYPE(gcAction)

public:
    // Bits of the next word.
    static constexpr uintptr_t s_nDisabled = 1; // kept in the list, skipped by the interpreter
    static constexpr uintptr_t s_nReserved = 2; // kept by SetNext, copied by assignment, else unused
    static constexpr uintptr_t s_nFlagBits = s_nDisabled | s_nReserved;

    // No successor, enabled.
    explicit gcAction(cBase* pOwner) : gcExpression(pOwner), m_nNext(0) {}
    // Copies the two flag bits only; the link stays this statement's own.
    gcAction& operator=(gcAction const& source)
    {
        m_nNext = (m_nNext & ~s_nFlagBits) | (source.m_nNext & s_nFlagBits);
        return *this;
    }

    // The statement block: version 3, the expression block, the disabled
    // byte.
    void Write(cFile& file) const override;
    // Accepts exactly version 3 holding version 1; sets or clears the
    // disabled bit from the byte. Otherwise skips the block: false.
    bool Read(cFile& file, cMemPool* pPool) override;

    // A statement's default result.
    float Evaluate() const override { return 1.0f; }
    gcExpression* GetNext() const final { return reinterpret_cast<gcExpression*>(m_nNext & ~s_nFlagBits); }
    // Links pNext, keeping the flag bits.
    void SetNext(gcExpression* pNext) final { m_nNext = reinterpret_cast<uintptr_t>(pNext) | (m_nNext & s_nFlagBits); }
    // Call form in parentheses.
    unsigned int GetExprFlags() const override { return s_nCallForm | s_nOpenParen | s_nCloseParen; }
    // "// " when disabled, then the gcExpression rendering.
    void GetTextRecursive(char* pBuffer) const override;
    // Grey when disabled.
    uint32_t GetTextColor() const override { return IsDisabled() ? 0xFF808080 : 0xFF000000; }

    bool IsDisabled() const { return (m_nNext & s_nDisabled) != 0; }
    void SetDisabled(bool bDisabled) { m_nNext = bDisabled ? (m_nNext | s_nDisabled) : (m_nNext & ~s_nDisabled); }

protected:
    // "// " when disabled; for overrides of GetTextRecursive.
    void AppendDisabledPrefix(char* pBuffer) const;

private:
    uintptr_t m_nNext;
};

// The owned chain of statements of an event or a compound statement, reached
// through its first statement. Every statement read or copied into the list
// gets the list's owner as parent.
class gcExpressionList {
public:
    explicit gcExpressionList(cBase* pOwner) : m_pFirst(nullptr), m_pOwner(pOwner) {}
    ~gcExpressionList() { DeleteExpressions(); }
    gcExpressionList(gcExpressionList const&) = delete;
    // Deep copy: the source's statements copied in order into the pool that
    // owns this list, disabled flags included.
    gcExpressionList& operator=(gcExpressionList const& source);

    // Runs the chain inside the running interpreter frame (gcEvent): stops
    // before a statement once return or break is set, skips disabled
    // statements. The frame's result; 0.0, running nothing, with no frame.
    float Evaluate() const;

    // The list block: version 1, the count, one polymorphic member per
    // statement.
    void Write(cWriteBlock& outer) const;
    // Replaces the statements with those stored, created in the pool that
    // owns this list; a member that gives nothing or is not a statement is
    // left out and its neighbours linked. A count beyond the block fails the
    // file and reads nothing.
    void Read(cReadBlock& outer);

    // Deletes every statement of the chain.
    void DeleteExpressions();
    // Walks every statement as a child of pFrom (the list's holder).
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) const;

    gcExpression* GetFirst() const { return m_pFirst; }
    // Replaces the first statement, deleting nothing.
    void SetFirst(gcExpression* pFirst) { m_pFirst = pFirst; }
    cBase* GetOwner() const { return m_pOwner; }
    // The number of statements, disabled ones included.
    int GetCount() const;

private:
    gcExpression* m_pFirst;
    cBase* m_pOwner;
};
