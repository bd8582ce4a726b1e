/*
 * Runs script control flow by signalling through the running frame: break and return set a bit in
 * the frame's stack data, and whatever runs the statements tests it. If and while pass their
 * Evaluate on to EvaluateQuick with that stack data. Switch evaluates its condition once into a
 * static, which each case compares with its values, and a non-zero result from a case ends the
 * search. One version number serves all the stored layouts, and each Read takes its fields in the
 * order of the matching Write.
 */
#include "script/gcDoEvaluation.h"

#include "script/gcEvent.h"
#include "script/gcStatementBlocks.h"
#include "script/gcQuickStatements.h"

C_TYPE_DEFINE(gcDoEvaluation, gcAction, .m_nTypeId = 118);
C_TYPE_DEFINE(gcDoWhile, gcAction, .m_nTypeId = 465);
C_TYPE_DEFINE(gcDoSwitch, gcAction, .m_nTypeId = 214);
C_TYPE_DEFINE(gcDoSwitchCase, gcAction, .m_nTypeId = 215);
C_TYPE_DEFINE(gcDoBreak, gcAction, .m_nTypeId = 245);
C_TYPE_DEFINE(gcDoReturn, gcAction, .m_nTypeId = 119);

// Written by gcDoSwitch::Evaluate and not restored afterwards. A nested switch in a matching body
// overwrites it, but by then the outer switch compares nothing more, since the match ends its
// loop.
float gcDoSwitch::s_fCurCondition = 0.0f;

namespace {

// Shared by all six types here, so a layout change to one of them needs a constant of its own, or
// the other five change version with it.
constexpr unsigned int kVersion = 1;
constexpr uint32_t kStopBits = gcEventStackData::s_nReturn | gcEventStackData::s_nBreak;

} // namespace

// ---------------------------------------------------------------------------
// gcDoEvaluation

gcDoEvaluation::gcDoEvaluation(cBase* pOwner) : gcAction(pOwner), m_condition(this), m_then(this), m_else(this)
{
    // Lets statement lists pick this type's inline EvaluateQuick; the kind has to match the class,
    // as QUICK_WHILE does for gcDoWhile.
    SetQuickKind(QUICK_IF);
}

void gcDoEvaluation::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_condition.Write(block);
        m_then.Write(block);
        m_else.Write(block);
    });
}

bool gcDoEvaluation::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcAction>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        m_condition.Read(block, gcOwningPool(this));
        m_then.Read(block);
        m_else.Read(block);
    });
}

void gcDoEvaluation::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoEvaluation const*>(pSource);
    gcAction::operator=(*p);
    m_condition = p->m_condition;
    m_then = p->m_then;
    m_else = p->m_else;
}

void gcDoEvaluation::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    gcVisitChild(m_condition.Get(), nMask, this, pVisitor, pData, nFlags);
    m_then.VisitReferences(nMask, this, pVisitor, pData, nFlags);
    m_else.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

// The stack data is null outside a running script and is passed on untested, so that case belongs
// to EvaluateQuick.
float gcDoEvaluation::Evaluate() const { return EvaluateQuick(gcEvent::GetCurStackData()); }

gcExpression* gcDoEvaluation::GetBranch(int nIndex) const
{
    return nIndex == 0 ? m_then.GetFirst() : nIndex == 1 ? m_else.GetFirst() : nullptr;
}

void gcDoEvaluation::SetBranch(int nIndex, gcExpression* pFirst)
{
    if (nIndex == 0)
        m_then.SetFirst(pFirst);
    else if (nIndex == 1)
        m_else.SetFirst(pFirst);
}

void gcDoEvaluation::GetText(char* pBuffer) const
{
    // An if-else chain is stored as ifs each alone in the previous one's
    // else list.
    auto const* pOwner = dcast<gcDoEvaluation const*>(GetOwner());
    // For if A, else { if B }, B is the sole entry of A's else list and shows as "else if".
    // Followed by a second statement, or placed in A's then list, B shows as "if".
    bool const bElseIf = pOwner && pOwner->m_else.GetFirst() == this && !GetNext();
    AppendText(pBuffer, bElseIf ? "else if" : "if");
}

// ---------------------------------------------------------------------------
// gcDoWhile

gcDoWhile::gcDoWhile(cBase* pOwner) : gcAction(pOwner), m_condition(this), m_body(this) { SetQuickKind(QUICK_WHILE); }

void gcDoWhile::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_condition.Write(block);
        m_body.Write(block);
    });
}

bool gcDoWhile::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcAction>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        m_condition.Read(block, gcOwningPool(this));
        m_body.Read(block);
    });
}

void gcDoWhile::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoWhile const*>(pSource);
    gcAction::operator=(*p);
    m_condition = p->m_condition;
    m_body = p->m_body;
}

void gcDoWhile::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    gcVisitChild(m_condition.Get(), nMask, this, pVisitor, pData, nFlags);
    m_body.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

// Testing the condition, limiting the passes and consuming break are left to EvaluateQuick, so a
// loop run from here and one run inline by a list behave alike.
float gcDoWhile::Evaluate() const { return EvaluateQuick(gcEvent::GetCurStackData()); }

void gcDoWhile::GetText(char* pBuffer) const { AppendText(pBuffer, "while"); }

// ---------------------------------------------------------------------------
// gcDoSwitch

gcDoSwitch::gcDoSwitch(cBase* pOwner) : gcAction(pOwner), m_condition(this), m_cases(this), m_default(this) {}

void gcDoSwitch::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_condition.Write(block);
        m_cases.Write(block);
        m_default.Write(block);
    });
}

bool gcDoSwitch::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcAction>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        m_condition.Read(block, gcOwningPool(this));
        m_cases.Read(block);
        m_default.Read(block);
    });
}

void gcDoSwitch::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoSwitch const*>(pSource);
    gcAction::operator=(*p);
    m_condition = p->m_condition;
    m_cases = p->m_cases;
    m_default = p->m_default;
}

void gcDoSwitch::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                 unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    gcVisitChild(m_condition.Get(), nMask, this, pVisitor, pData, nFlags);
    m_cases.VisitReferences(nMask, this, pVisitor, pData, nFlags);
    m_default.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcDoSwitch::Evaluate() const
{
    gcEvent::gcStack* pItem = gcEvent::gcStack::s_pCurStackItem;
    gcExpression const* pCondition = m_condition.Get();
    if (!pItem || !pCondition)
        return 0.0f;
    gcEventStackData* pData = pItem->m_pStackData;
    s_fCurCondition = pCondition->Evaluate();
    gcExpression const* pSaved = pItem->m_pCurrent;
    float fResult = 0.0f;
    gcExpression const* pCase = m_cases.GetFirst();
    for (; pCase; pCase = pCase->GetNext()) {
        // Catches an entry that set a stop bit yet returned 0.0, such as a return of 0.0 placed
        // among the cases. pCase stays non-null on this exit, so default is skipped.
        if (pData->m_nFlags & kStopBits) {
            fResult = 1.0f;
            break;
        }
        pItem->m_pCurrent = pCase;
        // A disabled entry is passed over without being evaluated. The cast is unchecked, so only
        // gcAction objects may be put in the case list.
        if (!static_cast<gcAction const*>(pCase)->IsDisabled() && pCase->Evaluate() != 0.0f) {
            fResult = 1.0f;
            break;
        }
    }
    // pCase is null only when the walk ran off the end, which includes an empty list; both breaks
    // leave it set. The result stays 0.0 here, whatever default yields.
    if (!pCase)
        m_default.Evaluate();
    pItem->m_pCurrent = pSaved;
    // Only the break bit is cleared: a break in a case ends this switch and no enclosing loop,
    // while a return bit stays set and stops the enclosing lists too.
    pData->m_nFlags &= ~gcEventStackData::s_nBreak;
    return fResult;
}

gcExpression* gcDoSwitch::GetBranch(int nIndex) const
{
    return nIndex == 0 ? m_cases.GetFirst() : nIndex == 1 ? m_default.GetFirst() : nullptr;
}

void gcDoSwitch::SetBranch(int nIndex, gcExpression* pFirst)
{
    if (nIndex == 0)
        m_cases.SetFirst(pFirst);
    else if (nIndex == 1)
        m_default.SetFirst(pFirst);
}

void gcDoSwitch::GetText(char* pBuffer) const { AppendText(pBuffer, "switch"); }

// ---------------------------------------------------------------------------
// gcDoSwitchCase

gcDoSwitchCase::gcDoSwitchCase(cBase* pOwner) : gcAction(pOwner), m_values(this), m_body(this) {}

void gcDoSwitchCase::Write(cFile& file) const
{
    // The body goes ahead of the values, the reverse of their order in the constructor; the stored
    // layout depends on it, and Read does the same.
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_body.Write(block);
        m_values.Write(block);
    });
}

bool gcDoSwitchCase::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcAction>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        m_body.Read(block);
        m_values.Read(block, pPool);
    });
}

void gcDoSwitchCase::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoSwitchCase const*>(pSource);
    gcAction::operator=(*p);
    m_values = p->m_values;
    m_body = p->m_body;
}

void gcDoSwitchCase::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_values.VisitReferences(nMask, this, pVisitor, pData, nFlags);
    m_body.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcDoSwitchCase::Evaluate() const
{
    // With a switch value of 3.0 and the values 1.0, 3.0 and 5.0, the second matches, the body
    // runs and the third is not evaluated.
    for (int i = 0; i < s_nNumValues; ++i) {
        gcExpression const* pValue = m_values.Get(i);
        // The positions after the first empty one are not compared.
        if (!pValue)
            return 0.0f;
        // Exact float comparison: 2.0 matches 2.0, but a value that computes to slightly more or
        // less does not, and NaN matches nothing.
        if (pValue->Evaluate() == gcDoSwitch::s_fCurCondition) {
            // The body's result is dropped: returning it would let a body that yields 0.0 make the
            // switch go on to later cases or default.
            m_body.Evaluate();
            return 1.0f;
        }
    }
    return 0.0f;
}

void gcDoSwitchCase::SetBranch(int nIndex, gcExpression* pFirst)
{
    if (nIndex == 0)
        m_body.SetFirst(pFirst);
}

void gcDoSwitchCase::GetText(char* pBuffer) const { AppendText(pBuffer, "case"); }

void gcDoSwitchCase::GetTextRecursive(char* pBuffer) const
{
    // The prefix has to come first to comment out the whole rendering, and the colon last, after
    // the values.
    AppendDisabledPrefix(pBuffer);
    RenderRecursive(pBuffer);
    AppendText(pBuffer, ":");
}

// ---------------------------------------------------------------------------
// gcDoBreak

void gcDoBreak::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [](cWriteBlock&) {});
}

bool gcDoBreak::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcAction>(*this, file, pPool, kVersion, [](cReadBlock&) {});
}

void gcDoBreak::AssignCopy(cBase const* pSource) { gcAction::operator=(*static_cast<gcDoBreak const*>(pSource)); }

float gcDoBreak::Evaluate() const
{
    gcEventStackData* pData = gcEvent::GetCurStackData();
    if (!pData)
        return 0.0f;
    // Nothing stops at this point; the bit takes effect when the list, loop or switch running the
    // statement tests it. Or-ing keeps a return bit that is already set.
    pData->m_nFlags |= gcEventStackData::s_nBreak;
    return 1.0f;
}

void gcDoBreak::GetText(char* pBuffer) const { AppendText(pBuffer, "break"); }

// ---------------------------------------------------------------------------
// gcDoReturn

void gcDoReturn::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) { m_value.Write(block); });
}

bool gcDoReturn::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcAction>(*this, file, pPool, kVersion,
                                  [&](cReadBlock& block) { m_value.Read(block, gcOwningPool(this)); });
}

void gcDoReturn::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoReturn const*>(pSource);
    gcAction::operator=(*p);
    m_value = p->m_value;
}

void gcDoReturn::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                 unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    gcVisitChild(m_value.Get(), nMask, this, pVisitor, pData, nFlags);
}

float gcDoReturn::Evaluate() const
{
    gcEventStackData* pData = gcEvent::GetCurStackData();
    if (!pData)
        return 0.0f;
    // Evaluated before the return bit is set, so statements the expression runs in this frame do
    // not find it already returning. An empty value counts as 0.0 and overwrites any earlier
    // result.
    float const fValue = m_value.Get() ? m_value->Evaluate() : 0.0f;
    pData->m_fResult = fValue;
    pData->m_nFlags |= gcEventStackData::s_nReturn;
    return fValue;
}

void gcDoReturn::GetText(char* pBuffer) const { AppendText(pBuffer, "return"); }
