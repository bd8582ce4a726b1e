/*
 * Lets expressions read numbers kept elsewhere. The variable, external variable and constant types
 * hold a handle and fetch its object at each access; the event slot type stores just a kind and an
 * index into the running frame. The handle types go through the shared templates below, so they
 * have the same stored layout and the same answer to a handle that finds nothing: a read gives
 * 0.0, a write is dropped.
 */
#include "script/values/gcValVariable.h"

#include "core/cReferenceWalk.h"
#include "net/gcNetGame.h"
#include "script/gcEvent.h"
#include "script/gcStatementBlocks.h"

C_TYPE_DEFINE(gcValVariable, gcLValue, .m_nTypeId = 157);
C_TYPE_DEFINE(gcValExternalVariable, gcLValue, .m_nTypeId = 358);
C_TYPE_DEFINE(gcValConstant, gcValue, .m_nTypeId = 158);
C_TYPE_DEFINE(gcValEventVar, gcLValue, .m_nTypeId = 159);

namespace {

// Shared by the writers and readers of all four types, so a layout change in one type needs a
// version constant of its own.
constexpr unsigned int kVersion = 1;

// The handle of a version-1 block after the base block: read into a
// cleared handle, which takes the object's only when it resolves.
template <class Base, class Holder, class H>
bool ReadHandleValue(Holder& holder, H& handle, cFile& file, cMemPool* pPool)
{
    // Base must be the same class that the matching writer passes, or the nested levels no longer
    // line up.
    return gcReadNested<Base>(holder, file, pPool, kVersion, [&](cReadBlock& block) {
        handle = H();
        handle.Read(block, pPool);
    });
}

// Takes the plain cHandle, since writing needs no object type; the reader needs H to assign a
// fresh handle.
template <class Base, class Holder>
void WriteHandleValue(Holder const& holder, cHandle const& handle, cFile& file)
{
    gcWriteNested<Base>(holder, file, kVersion, [&](cWriteBlock& block) { handle.Write(block); });
}

// The number a handle's object holds, 0.0 when it does not resolve.
template <class H>
float ValueOf(H const& handle)
{
    auto const* pObject = handle.Get();
    return pObject ? pObject->GetValue() : 0.0f;
}

// The handle is const but its object is not: the number changes for every value whose handle leads
// to the same object.
template <class H>
void SetValueOf(H const& handle, float fValue)
{
    if (auto* pObject = handle.Get())
        pObject->SetValue(fValue);
}

} // namespace

// ---------------------------------------------------------------------------
// gcValVariable

void gcValVariable::Write(cFile& file) const { WriteHandleValue<gcLValue>(*this, m_variable, file); }

bool gcValVariable::Read(cFile& file, cMemPool* pPool)
{
    return ReadHandleValue<gcLValue>(*this, m_variable, file, pPool);
}

void gcValVariable::AssignCopy(cBase const* pSource)
{
    // The cast is unchecked, so pSource must be a gcValVariable. The copy names the same variable;
    // it does not get a number of its own.
    m_variable = static_cast<gcValVariable const*>(pSource)->m_variable;
}

void gcValVariable::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The object is reported as referred to by this value; pFrom goes to the base walk alone.
    cVisitReference(nMask, this, m_variable.Get(), pVisitor, pData, nFlags);
}

float gcValVariable::Evaluate() const { return ValueOf(m_variable); }

// The caller gets no sign of a dropped write: on a client, setting 5 over 2 still evaluates to 2
// afterwards.
void gcValVariable::Set(float fValue)
{
    // On a client the server owns the variables.
    if (gcNetGame::s_nFlags & gcNetGame::s_nClient)
        return;
    SetValueOf(m_variable, fValue);
}

void gcValVariable::GetText(char* pBuffer) const { AppendText(pBuffer, m_variable.GetName()); }

// ---------------------------------------------------------------------------
// gcValExternalVariable

void gcValExternalVariable::Write(cFile& file) const { WriteHandleValue<gcLValue>(*this, m_variable, file); }

bool gcValExternalVariable::Read(cFile& file, cMemPool* pPool)
{
    return ReadHandleValue<gcLValue>(*this, m_variable, file, pPool);
}

void gcValExternalVariable::AssignCopy(cBase const* pSource)
{
    m_variable = static_cast<gcValExternalVariable const*>(pSource)->m_variable;
}

void gcValExternalVariable::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                            void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_variable.Get(), pVisitor, pData, nFlags);
}

float gcValExternalVariable::Evaluate() const { return ValueOf(m_variable); }

// Has no client test, so it cannot share gcValVariable::Set.
void gcValExternalVariable::Set(float fValue) { SetValueOf(m_variable, fValue); }

void gcValExternalVariable::GetText(char* pBuffer) const { AppendText(pBuffer, m_variable.GetName()); }

// ---------------------------------------------------------------------------
// gcValConstant

void gcValConstant::Write(cFile& file) const { WriteHandleValue<gcValue>(*this, m_constant, file); }

// The base is gcValue here, as a constant has no Set and its writer stores no settable-value
// level.
bool gcValConstant::Read(cFile& file, cMemPool* pPool)
{
    return ReadHandleValue<gcValue>(*this, m_constant, file, pPool);
}

void gcValConstant::AssignCopy(cBase const* pSource)
{
    m_constant = static_cast<gcValConstant const*>(pSource)->m_constant;
}

void gcValConstant::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_constant.Get(), pVisitor, pData, nFlags);
}

float gcValConstant::Evaluate() const { return ValueOf(m_constant); }

void gcValConstant::GetText(char* pBuffer) const { AppendText(pBuffer, m_constant.GetName()); }

// ---------------------------------------------------------------------------
// gcValEventVar

void gcValEventVar::Write(cFile& file) const
{
    gcWriteNested<gcLValue>(*this, file, kVersion, [&](cWriteBlock& block) {
        block.Write(m_nSlotKind);
        block.Write(m_nSlotIndex);
    });
}

bool gcValEventVar::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcLValue>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        // Neither number is range checked: a temp index of 7 loads as it stands, and GetSlot then
        // answers null for it.
        block.Read(m_nSlotKind);
        block.Read(m_nSlotIndex);
    });
}

// Copies which slot is named, not the number in it.
void gcValEventVar::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcValEventVar const*>(pSource);
    m_nSlotKind = p->m_nSlotKind;
    m_nSlotIndex = p->m_nSlotIndex;
}

void gcValEventVar::GetText(char* pBuffer) const
{
    switch (m_nSlotKind) {
    // Indexes count from 0 in the data and from 1 in the text, so index 0 shows as [Param1]. The
    // 1LL makes the sum 64 bits wide, which matches %lld and keeps the largest int from
    // overflowing.
    case SLOT_PARAM: AppendTextF(pBuffer, "[Param%lld]", m_nSlotIndex + 1LL); break;
    case SLOT_TEMP: AppendTextF(pBuffer, "[Temp%lld]", m_nSlotIndex + 1LL); break;
    case SLOT_HANDLED: AppendText(pBuffer, "[EventHandled]"); break;
    // An unknown kind appends nothing.
    default: break;
    }
}
