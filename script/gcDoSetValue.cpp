/*
 * Implements two assignment statements, one for numbers and one for texts, each holding a target
 * and a value. The numeric one hands the current stack data to EvaluateQuick, which does the
 * assignment; the text one does it in Evaluate itself. In both, Write and Read list the members in
 * the same order and share a version constant, so a change to one has to be made in the other.
 */
#include "script/gcDoSetValue.h"

#include "script/gcLValue.h"
#include "script/gcStatementBlocks.h"
#include "script/gcQuickStatements.h"

C_TYPE_DEFINE(gcDoSetValue, gcAction, .m_nTypeId = 120);
C_TYPE_DEFINE(gcDoSetStringValue, gcAction, .m_nTypeId = 384);

namespace {

constexpr unsigned int kSetValueVersion = 2;
constexpr unsigned int kSetStringVersion = 1;

} // namespace

// ---------------------------------------------------------------------------
// gcDoSetValue

void gcDoSetValue::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kSetValueVersion, [&](cWriteBlock& block) {
        block.Write(m_nOp);
        m_target.Write(block);
        m_value.Write(block);
    });
}

bool gcDoSetValue::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcAction>(*this, file, pPool, kSetValueVersion, [&](cReadBlock& block) {
        block.Read(m_nOp);
        m_target.Read(block, gcOwningPool(this));
        m_value.Read(block, gcOwningPool(this));
    });
}

void gcDoSetValue::AssignCopy(cBase const* pSource)
{
    // Precondition: pSource is a gcDoSetValue and not null, as static_cast checks neither.
    auto const* p = static_cast<gcDoSetValue const*>(pSource);
    gcAction::operator=(*p);
    m_nOp = p->m_nOp;
    m_target = p->m_target;
    m_value = p->m_value;
}

void gcDoSetValue::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                   void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The children are reported as held by this statement, so this takes the place of pFrom, which
    // names the holder of the statement itself.
    gcVisitChild(m_target.Get(), nMask, this, pVisitor, pData, nFlags);
    gcVisitChild(m_value.Get(), nMask, this, pVisitor, pData, nFlags);
}

// The stack data is fetched once here and passed down; a caller that already holds it can call
// EvaluateQuick directly.
float gcDoSetValue::Evaluate() const { return EvaluateQuick(gcEvent::GetCurStackData()); }

gcExpression* gcDoSetValue::GetChild(int nIndex) const { return nIndex == 0 ? m_target.Get() : m_value.Get(); }

void gcDoSetValue::SetChild(int nIndex, gcExpression* pChild)
{
    // The cast decides what the target position accepts, while the value position takes the
    // expression as it is. An index other than 0 or 1 changes nothing here, although GetChild
    // answers the value for it.
    if (nIndex == 0)
        ReplaceChild(m_target, dcast<gcLValue*>(pChild));
    else if (nIndex == 1)
        ReplaceChild(m_value, pChild);
}

// m_nOp is a plain int read from the file and may match no enumerator; that does no harm here,
// since GetOpText ignores its argument.
void gcDoSetValue::GetText(char* pBuffer) const { AppendText(pBuffer, GetOpText(static_cast<gcOp>(m_nOp))); }

char const* gcDoSetValue::GetOpText(gcOp) { return "???"; }

// ---------------------------------------------------------------------------
// gcDoSetStringValue

void gcDoSetStringValue::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kSetStringVersion, [&](cWriteBlock& block) {
        m_target.Write(block);
        m_value.Write(block);
    });
}

bool gcDoSetStringValue::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcAction>(*this, file, pPool, kSetStringVersion, [&](cReadBlock& block) {
        m_target.Read(block, gcOwningPool(this));
        m_value.Read(block, gcOwningPool(this));
    });
}

void gcDoSetStringValue::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoSetStringValue const*>(pSource);
    gcAction::operator=(*p);
    m_target = p->m_target;
    m_value = p->m_value;
}

void gcDoSetStringValue::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    gcVisitChild(m_target.Get(), nMask, this, pVisitor, pData, nFlags);
    gcVisitChild(m_value.Get(), nMask, this, pVisitor, pData, nFlags);
}

float gcDoSetStringValue::Evaluate() const
{
    gcStringLValue const* pTarget = m_target.Get();
    if (!pTarget)
        return 0.0f;
    // A missing value is not a failure: the target is still set and the result is 1.0, unlike the
    // missing target above, which returns 0.0 before the value is looked at.
    if (gcStringValue const* pValue = m_value.Get())
        pTarget->Set(pValue);
    else
        pTarget->Set(u"");
    return 1.0f;
}

void gcDoSetStringValue::GetText(char* pBuffer) const
{
    char target[s_nTextCapacity] = "<none>";
    char value[s_nTextCapacity] = "<none>";
    if (m_target.Get()) {
        target[0] = '\0';
        m_target->GetName(target);
    }
    if (m_value.Get()) {
        value[0] = '\0';
        m_value->GetName(value);
    }
    AppendTextF(pBuffer, "%s = %s", target, value);
}

void gcDoSetStringValue::SetTarget(gcStringLValue* pTarget) { m_target.Set(pTarget); }

void gcDoSetStringValue::SetValue(gcStringValue* pValue) { m_value.Set(pValue); }
