/*
 * Runs a script function as one statement of another script. Evaluate resolves the function, turns
 * the argument expressions into a fresh stack data through gcEvaluateArguments, then passes it to
 * gcRunWithReference, which picks the event parameters the callee sees. The constructor, Read and
 * AssignCopy each set the argument array to s_nNumArguments positions, because SetChild drops an
 * index outside the array.
 */
#include "script/gcDoFunction.h"

#include "core/cReferenceWalk.h"
#include "script/gcEvent.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 2;

} // namespace

C_TYPE_DEFINE(gcDoFunction, gcAction, .m_nTypeId = 115, .m_nFlags = 0x80);

gcDoFunction::gcDoFunction(cBase* pOwner) : gcAction(pOwner), m_arguments(this), m_pEventParams(this)
{
    m_arguments.SetSize(s_nNumArguments);
}

void gcDoFunction::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_function.Write(block);
        m_arguments.Write(block);
        m_pEventParams.Write(block);
    });
}

bool gcDoFunction::Read(cFile& file, cMemPool* pPool)
{
    bool bMembers = true;
    bool const bRead = gcReadNested<gcAction>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        m_function = cHandleT<gcFunction>();
        m_function.Read(block, gcOwningPool(this));
        bMembers = m_arguments.Read(block);
        // The read stands left of && so that the reference is still taken from the block when the
        // arguments failed.
        bMembers = m_pEventParams.Read(block, gcOwningPool(this)) && bMembers;
    });
    // Runs after a failed read too: two stored arguments gain two more positions, six are cut to
    // four.
    m_arguments.SetSize(s_nNumArguments);
    return bRead && bMembers;
}

void gcDoFunction::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoFunction const*>(pSource);
    gcAction::operator=(*p);
    m_function = p->m_function;
    m_arguments = p->m_arguments;
    m_arguments.SetSize(s_nNumArguments);
    m_pEventParams = p->m_pEventParams;
}

void gcDoFunction::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                   void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_function.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_arguments.GetSize(); ++i)
        cVisitReference(nMask, this, m_arguments[i], pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pEventParams.Get(), pVisitor, pData, nFlags);
}

gcExpression* gcDoFunction::GetChild(int nIndex) const { return gcGetArgument(m_arguments, nIndex); }

void gcDoFunction::SetChild(int nIndex, gcExpression* pChild) { gcSetArgument(m_arguments, nIndex, pChild); }

float gcDoFunction::Evaluate() const
{
    gcFunction const* pFunction = m_function.Get();
    // Tested before the arguments, whose expressions could otherwise have effects for a call that
    // never happens.
    if (!pFunction)
        return 0.0f;
    gcEventStackData data = gcEvaluateArguments(m_arguments);
    return gcRunWithReference(pFunction->GetEvent(), data, m_pEventParams.Get());
}

void gcDoFunction::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "%s( ", m_function.GetName());
    gcDesiredEventParams const* pReference = m_pEventParams.Get();
    if (pReference && pReference->GetText(pBuffer, false))
        AppendText(pBuffer, GetChild(0) ? ", " : " ");
}

gcEventStackData gcEvaluateArguments(cBaseArrayT<gcExpression*> const& arguments)
{
    gcEventStackData data;
    // Values 3, empty, 5, empty become parameters 3, 0, 5, 0. The second bound lets a shorter
    // array through without reading past its end.
    for (int i = 0; i < gcDoFunction::s_nNumArguments && i < arguments.GetSize(); ++i)
        data.m_fParams[i] = arguments[i] ? arguments[i]->Evaluate() : 0.0f;
    return data;
}

float gcRunWithReference(gcEvent const& event, gcEventStackData& data, gcDesiredEventParams const* pReference)
{
    gcEventParams* pCaller = gcEvent::GetCurParams();
    if (!pReference)
        return event.Run(pCaller, data);
    // A copy keeps what the reference fills in away from the caller's parameters; with no caller
    // it starts from defaults.
    gcEventParams params = pCaller ? *pCaller : gcEventParams();
    // Declared at function level so that the buffer outlives Run, should the reference leave
    // params or data pointing into it.
    char16_t text[gcDoFunction::s_nTextCapacity];
    pReference->Get(&params, &data, text, gcDoFunction::s_nTextCapacity);
    float const fResult = event.Run(&params, data);
    if (pCaller)
        pCaller->m_bHandled = params.m_bHandled;
    return fResult;
}

gcExpression* gcGetArgument(cBaseArrayT<gcExpression*> const& arguments, int nIndex)
{
    return nIndex >= 0 && nIndex < arguments.GetSize() ? arguments[nIndex] : nullptr;
}

void gcSetArgument(cBaseArrayT<gcExpression*>& arguments, int nIndex, gcExpression* pChild)
{
    if (nIndex < 0 || nIndex >= arguments.GetSize())
        return;
    // Released before the new child is stored, so the old expression is not deleted; a caller that
    // still needs it must fetch it with gcGetArgument first.
    arguments.Release(nIndex);
    arguments.Set(nIndex, pChild);
}
