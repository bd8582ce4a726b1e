/*
 * Stores, copies and runs what a state machine does when a message matches. At run time Process is
 * the entry: it evaluates the handler's time first, then either passes a change request to the
 * instance or runs an event through gcRunOnCopy. The handled flag in the parameters carries the
 * statements' answer back, while their stack data is a throwaway copy. Each Write has a Read that
 * takes the same fields in the same order, and the derived handlers nest the base handler's block
 * inside their own.
 */
#include "script/gcStateHandler.h"

#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cTimeValue.h"
#include "render/eNestedBlock.h"
#include "script/gcStateInfo.h"
#include "script/gcStatementBlocks.h"

C_TYPE_DEFINE(gcStateHandlerBase, cBase, .m_nTypeId = 217);
C_TYPE_DEFINE(gcStateHandler, gcStateHandlerBase, .m_nTypeId = 209);
C_TYPE_DEFINE(gcStateDefaultHandler, gcStateHandlerBase, .m_nTypeId = 218);
C_TYPE_DEFINE(gcStateFunction, cNamed, .m_nTypeId = 200);

namespace {

// Each number goes to both the writer and the reader of its block, so raising one makes the class
// refuse data saved under the old number.
constexpr unsigned int kBaseVersion = 5;
constexpr unsigned int kHandlerVersion = 1;
constexpr unsigned int kDefaultHandlerVersion = 2;
constexpr unsigned int kFunctionVersion = 1;

// The delay in ticks of a time value in seconds: evaluated in an item of
// the running event with the handler's parameters and stack data, whose
// return and break bits it clears; 0.0 seconds past the chain's depth bound.
int EvaluateDelay(gcDesiredValue const& time, gcEventParams& params, gcEventStackData& stackData)
{
    gcEvent::gcStack const* pRunning = gcEvent::gcStack::s_pCurStackItem;
    gcEvent::gcScope scope(pRunning ? pRunning->m_pEvent : nullptr, &params, &stackData);
    if (!scope.IsPushed())
        return 0;
    // This is the caller's own stack data, not a copy, so the bits are also clear in the copy that
    // Process later runs its event on. A while statement tests both bits after a pass and would
    // stop early on a leftover one.
    stackData.m_nFlags &= ~(gcEventStackData::s_nReturn | gcEventStackData::s_nBreak);
    // At 600 ticks a second, 1.5 seconds gives 900, and 0.001 seconds gives 0.6, which truncates
    // to 0.
    return cTruncSat<int>(time.Evaluate() * static_cast<float>(cTimeValue::TICKS_PER_SECOND));
}

} // namespace

float gcRunOnCopy(gcEvent const& event, gcEventParams& params, gcEventStackData const& stackData)
{
    // Events run only while the switch is exactly 1. Testing for an empty list here also avoids
    // copying the stack data for nothing.
    if (gcEvent::s_nEnableEvents != 1 || !event.GetActions().GetFirst())
        return 0.0f;
    gcEventStackData copy = stackData;
    // The parameters go in by address, unlike the stack data, so a handled flag set by the
    // statements reaches the caller.
    return event.Run(&params, copy);
}

void gcReadMessageKey(cReadBlock& block, gcEnumerationKey& key, cMemPool* pPool)
{
    key.Read(block, pPool);
    gcEnumeration const* pEnumeration = key.Get();
    // The mask keeps the top bit and the low 16 bits, then tag 1 is put in: 0x80030005 becomes
    // 0x80010005. If the enumeration does not resolve, the word stays as it was stored.
    if (pEnumeration && pEnumeration->IsIndexed())
        key.m_subHandle.m_nSubHandle = (key.m_subHandle.m_nSubHandle & 0x8000FFFFu) | 0x00010000u;
}

void gcWriteActions(cWriteBlock& block, cBasePtrT<gcEvent> const& actions)
{
    if (actions && actions->GetActions().GetFirst())
        actions.Write(block);
    else
        block.WriteBase(nullptr);
}

// ---------------------------------------------------------------------------
// gcStateHandlerBase

gcStateHandlerBase::gcStateHandlerBase(cBase* pOwner) : cBase(pOwner), m_pActions(this), m_time(this) {}

// The cBase part is not assigned, so the handler keeps its own owner.
gcStateHandlerBase& gcStateHandlerBase::operator=(gcStateHandlerBase const& source)
{
    m_key = source.m_key;
    m_nKind = source.m_nKind;
    m_pActions = source.m_pActions;
    m_time = source.m_time;
    gcCopyMachinePair(m_function, source.m_function, &source, this);
    gcCopyMachinePair(m_target, source.m_target, &source, this);
    return *this;
}

void gcStateHandlerBase::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcStateHandlerBase const*>(pSource))
        *this = *p;
}

void gcStateHandlerBase::Write(cFile& file) const
{
    eWriteNestedBlock(file, kBaseVersion, [&](cWriteBlock& block) {
        m_key.Write(block);
        block.Write(static_cast<unsigned int>(m_nKind));
        m_function.Write(block);
        gcWriteActions(block, m_pActions);
        m_target.Write(block);
        block.Write(m_time);
    });
}

bool gcStateHandlerBase::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kBaseVersion, [&](cReadBlock& block) {
        // The pool comes from this handler, not from the caller's argument, which is ignored.
        cMemPool* pPool = gcOwningPool(this);
        gcReadMessageKey(block, m_key, pPool);
        unsigned int nKind = 0;
        block.Read(nKind);
        // The kind is not range-checked here; Process answers an unknown one with 0.0 and false.
        m_nKind = nKind;
        m_function.Read(block, pPool);
        bool const bActions = m_pActions.Read(block, pPool);
        m_target.Read(block, pPool);
        block.Read(m_time);
        // The result of the actions is returned only now, so that the target and time are still
        // read when the actions fail.
        return bActions;
    });
}

void gcStateHandlerBase::GetName(char* pBuffer) const
{
    pBuffer[0] = '\0';
    gcAppendKeyText(pBuffer, m_key, "<none>");
}

void gcStateHandlerBase::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The members are reported with this handler as the referrer; pFrom is used only for the base
    // walk.
    cVisitReference(nMask, this, m_key.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_function.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_target.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pActions.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_time.Get(), pVisitor, pData, nFlags);
}

bool gcStateHandlerBase::Process(gcStateInfo* pInfo, gcEventParams& params, gcEventStackData& stackData,
                                 float* pfResult) const
{
    bool const bTimed = m_time.Get() != nullptr;
    // Evaluated once, before the kind is looked at. Here -1 means that no time is set, which
    // differs from a time that comes to 0 ticks.
    int const nDelay = bTimed ? EvaluateDelay(m_time, params, stackData) : -1;
    switch (m_nKind) {
    case KIND_CHANGE_STATE:
    case KIND_FORCE_CHANGE_STATE:
        // This only files a request: the instance keeps it pending and changes state when its
        // outermost delivery ends. The message counts as handled even if the request is ignored,
        // such as an unforced change to the current state.
        pInfo->ChangeState(m_target, params, stackData, nDelay, m_nKind == KIND_FORCE_CHANGE_STATE);
        *pfResult = 0.0f;
        return true;
    case KIND_FUNCTION:
    case KIND_ACTIONS:
    case KIND_HANDLED:
        // A restarted timer of 0 ticks would never run out: controllers only
        // count positive timers.
        if (bTimed)
            pInfo->m_stateTimer = nDelay == 0 ? 1 : nDelay;
        break;
    default: *pfResult = 0.0f; return false;
    }
    if (m_nKind == KIND_HANDLED) {
        params.m_bHandled = true;
        return true;
    }
    gcEvent const* pEvent = nullptr;
    if (m_nKind == KIND_FUNCTION) {
        gcStateFunction const* pFunction = m_function.GetSubObject(0);
        if (!pFunction) {
            *pfResult = 0.0f;
            return false;
        }
        pEvent = &pFunction->m_event;
    } else {
        pEvent = m_pActions.Get();
        if (!pEvent)
            return params.m_bHandled;
    }
    *pfResult = gcRunOnCopy(*pEvent, params, stackData);
    // The flag is not cleared on entry, so one that was already true counts as handled even if the
    // statements never touch it.
    return params.m_bHandled;
}

// ---------------------------------------------------------------------------
// gcStateHandler

void gcStateHandler::Write(cFile& file) const
{
    gcWriteNested<gcStateHandlerBase>(*this, file, kHandlerVersion, [](cWriteBlock&) {});
}

bool gcStateHandler::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcStateHandlerBase>(*this, file, pPool, kHandlerVersion, [](cReadBlock&) {});
}

void gcStateHandler::AssignCopy(cBase const* pSource) { gcStateHandlerBase::AssignCopy(pSource); }

// ---------------------------------------------------------------------------
// gcStateDefaultHandler

void gcStateDefaultHandler::Write(cFile& file) const
{
    gcWriteNested<gcStateHandlerBase>(*this, file, kDefaultHandlerVersion, [&](cWriteBlock& block) {
        m_include.Write(block);
        m_exclude.Write(block);
    });
}

bool gcStateDefaultHandler::Read(cFile& file, cMemPool* pPool)
{
    // The list reads return nothing that is checked, so a failure in them is found by comparing
    // the file's failure count before and after.
    uint32_t const nFailures = file.GetFailureCount();
    bool const bRead =
        gcReadNested<gcStateHandlerBase>(*this, file, pPool, kDefaultHandlerVersion, [&](cReadBlock& block) {
            m_include.Read(block);
            m_exclude.Read(block);
        });
    return bRead && file.GetFailureCount() == nFailures;
}

void gcStateDefaultHandler::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                            void* pData, unsigned int nFlags)
{
    gcStateHandlerBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (cArray<gcStatePair> const* pList : {&m_include, &m_exclude})
        for (int i = 0; i < pList->GetSize(); ++i)
            cVisitReference(nMask, this, (*pList)[i].Get(), pVisitor, pData, nFlags);
}

void gcStateDefaultHandler::AssignCopy(cBase const* pSource)
{
    // A source that is only a base handler is ignored entirely, whereas gcStateHandler accepts
    // one.
    auto const* p = dcast<gcStateDefaultHandler const*>(pSource);
    if (!p)
        return;
    gcStateHandlerBase::operator=(*p);
    m_include = p->m_include;
    m_exclude = p->m_exclude;
}

bool gcStateDefaultHandler::AppliesIn(gcStatePair const& state) const
{
    auto anyOf = [&](cArray<gcStatePair> const& list) {
        for (int i = 0; i < list.GetSize(); ++i)
            if (gcStateDerivesFrom(state, list[i]))
                return true;
        return false;
    };
    // A non-empty include list decides alone; the exclude list is then not consulted.
    if (m_include.GetSize() > 0)
        return anyOf(m_include);
    // With A excluded and B derived from A, anyOf is true for B and the handler does not apply
    // there.
    return m_exclude.GetSize() == 0 || !anyOf(m_exclude);
}

// ---------------------------------------------------------------------------
// gcStateFunction

void gcStateFunction::Write(cFile& file) const
{
    eWriteNestedBlock(file, kFunctionVersion, [&](cWriteBlock& block) {
        // The name and event go through the file and the id through the block, all inside the same
        // open block, so Read has to alternate in the same order.
        cNamed::Write(file);
        block.Write(static_cast<unsigned int>(m_nId));
        m_event.Write(file);
    });
}

bool gcStateFunction::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kFunctionVersion, [&](cReadBlock& block) {
        // A failed name ends the read at once, leaving the id and event untouched.
        if (!cNamed::Read(file, pPool))
            return false;
        unsigned int nId = 0;
        block.Read(nId);
        m_nId = nId;
        return m_event.Read(file, gcOwningPool(this));
    });
}

void gcStateFunction::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_event.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

void gcStateFunction::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcStateFunction const*>(pSource);
    if (!p)
        return;
    cNamed::operator=(*p);
    // The id is copied unchanged, so it still names the source's slot in its function array.
    m_nId = p->m_nId;
    m_event = p->m_event;
}
