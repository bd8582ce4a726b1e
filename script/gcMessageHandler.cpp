/*
 * Holds one reaction to a message and carries it out. Process chooses by kind between the
 * handler's own event, the event of a referenced function and merely setting the handled flag. The
 * outcome reaches the caller two ways: the return value tells whether the message counts as
 * handled, and *pfResult carries the event's number. Writing, reading and copying go through the
 * same four fields.
 */
#include "script/gcMessageHandler.h"

#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"
#include "script/gcStateHandler.h"
#include "script/gcStatementBlocks.h"

C_TYPE_DEFINE(gcMessageHandler, cBase, .m_nTypeId = 278);

namespace {

constexpr unsigned int kVersion = 2;

} // namespace

void gcMessageHandler::Write(cFile& file) const
{
    // The order of these writes is the format: Read takes the fields back in the same sequence and
    // accepts no other version.
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock& block) {
        m_key.Write(block);
        block.Write(static_cast<unsigned int>(m_nKind));
        m_function.Write(block);
        gcWriteActions(block, m_pActions);
    });
}

bool gcMessageHandler::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        cMemPool* pPool = gcOwningPool(this);
        gcReadMessageKey(block, m_key, pPool);
        unsigned int nKind = 0;
        block.Read(nKind);
        // Stored without a range check: an unknown kind, say 7, survives loading and saving and
        // ends in the default case of Process.
        m_nKind = nKind;
        m_function = cHandleT<gcFunction>();
        m_function.Read(block, pPool);
        return m_pActions.Read(block, pPool);
    });
}

void gcMessageHandler::GetName(char* pBuffer) const
{
    // The key text is appended, so the buffer has to start as an empty string.
    pBuffer[0] = '\0';
    gcAppendKeyText(pBuffer, m_key, "<none>");
}

void gcMessageHandler::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // From here on this handler is the referrer; pFrom matters only to the base call, which
    // reports the handler itself.
    cVisitReference(nMask, this, m_key.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_function.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pActions.Get(), pVisitor, pData, nFlags);
}

void gcMessageHandler::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcMessageHandler const*>(pSource);
    if (!p)
        return;
    m_key = p->m_key;
    m_nKind = p->m_nKind;
    m_function = p->m_function;
    m_pActions = p->m_pActions;
}

bool gcMessageHandler::Process(gcEventParams& params, gcEventStackData const& stackData, float* pfResult) const
{
    if (gcEvent::s_nEnableEvents != 1)
        return false;
    switch (m_nKind) {
    case KIND_FUNCTION: {
        gcFunction const* pFunction = m_function.Get();
        if (!pFunction) {
            *pfResult = 0.0f;
            return false;
        }
        *pfResult = gcRunOnCopy(pFunction->GetEvent(), params, stackData);
        // The flag may already be set on entry: if it arrives true and the event leaves it alone,
        // the answer is true.
        return params.m_bHandled;
    }
    case KIND_ACTIONS:
        // Without actions *pfResult keeps what the caller put there, whereas an unresolved
        // function writes 0.0.
        if (!m_pActions)
            return params.m_bHandled;
        *pfResult = gcRunOnCopy(*m_pActions.Get(), params, stackData);
        return params.m_bHandled;
    case KIND_HANDLED: params.m_bHandled = true; return true;
    default: *pfResult = 0.0f; return false;
    }
}
