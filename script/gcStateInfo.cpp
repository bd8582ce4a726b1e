#include "script/gcStateInfo.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcGameGlobals.h"
#include "game/gcStateMessages.h"
#include "script/gcStateHandler.h"

#include <algorithm>

gcStateInfo* gcStateInfo::s_pCurStateInfo = nullptr;
gcState* gcStateInfo::s_pCurState = nullptr;
gcEnumerationKey gcStateInfo::s_hCurMessage;

namespace {

constexpr int kSubHandleBits = 32;

// Saves the class-wide statics and the caller's handled flag for one
// delivery and gives them back when it ends.
class DeliveryScope {
public:
    DeliveryScope(gcStateInfo* pInfo, gcEnumerationKey const& key)
        : m_pInfo(pInfo), m_pSavedInfo(gcStateInfo::s_pCurStateInfo), m_pSavedState(gcStateInfo::s_pCurState),
          m_savedMessage(gcStateInfo::s_hCurMessage)
    {
        gcStateInfo::s_hCurMessage = key;
        gcStateInfo::s_pCurStateInfo = pInfo;
        ++pInfo->m_nDepth;
    }
    ~DeliveryScope()
    {
        gcStateInfo::s_pCurStateInfo = m_pSavedInfo;
        gcStateInfo::s_pCurState = m_pSavedState;
        gcStateInfo::s_hCurMessage = m_savedMessage;
        --m_pInfo->m_nDepth;
    }
    DeliveryScope(DeliveryScope const&) = delete;
    DeliveryScope& operator=(DeliveryScope const&) = delete;

private:
    gcStateInfo* m_pInfo;
    gcStateInfo* m_pSavedInfo;
    gcState* m_pSavedState;
    gcEnumerationKey m_savedMessage;
};

// Makes a context of a call's storage the instance's for the call, when the
// instance has none.
class ContextScope {
public:
    ContextScope(gcStateInfo* pInfo, gcStateInfo::gcChangeContext* pContext)
        : m_pInfo(pInfo), m_bOwn(pInfo->m_pChangeContext == nullptr)
    {
        if (m_bOwn)
            pInfo->m_pChangeContext = pContext;
    }
    ~ContextScope()
    {
        if (m_bOwn)
            m_pInfo->m_pChangeContext = nullptr;
    }
    ContextScope(ContextScope const&) = delete;
    ContextScope& operator=(ContextScope const&) = delete;
    bool IsOwn() const { return m_bOwn; }

private:
    gcStateInfo* m_pInfo;
    bool m_bOwn;
};

void WritePair(cOutStream& stream, gcStatePair const& pair)
{
    pair.m_handle.Write(stream);
    stream.Write(static_cast<unsigned int>(pair.m_subHandle.m_nSubHandle), kSubHandleBits, false);
}

// A key that names no machine (gone, not loaded, or an object of another
// class) gives the empty pair.
gcStatePair ReadPair(cInStream& stream)
{
    gcStatePair pair;
    pair.m_handle.Read(stream);
    unsigned int nSubHandle = 0;
    stream.Read(nSubHandle, kSubHandleBits, false);
    if (!pair.Get())
        return gcStatePair();
    pair.m_subHandle.m_nSubHandle = nSubHandle;
    return pair;
}

void WriteTimer(cOutStream& stream, cTimeValue timer)
{
    stream.Write(timer == -1 ? 1u : 0u, 1, false);
    if (timer != -1)
        timer.Write(stream);
}

cTimeValue ReadTimer(cInStream& stream)
{
    unsigned int nOff = 0;
    stream.Read(nOff, 1, false);
    cTimeValue timer(-1);
    if (!nOff)
        timer.Read(stream);
    return timer;
}

// Whether key is system message nIndex; a key of another enumeration is
// told apart by its handle alone, without resolving anything.
bool IsSystemMessage(gcEnumerationKey const& key, int nIndex)
{
    gcGameGlobals const* pGlobals = gcGameGlobals::s_pInstance;
    return pGlobals && key.m_handle == pGlobals->m_events && key == gcStateInfo::GetSystemMessage(nIndex);
}

} // namespace

gcEnumerationKey gcStateInfo::GetSystemMessage(int nIndex)
{
    gcEnumeration const* pEvents = gcGameGlobals::s_pInstance ? gcGameGlobals::s_pInstance->m_events.Get() : nullptr;
    return pEvents ? pEvents->Get(nIndex) : gcEnumerationKey();
}

// Inline: the flattened walk spends most levels on two size checks.
[[gnu::always_inline]] inline bool gcStateInfo::OfferLevel(gcWalkLevel const& level, bool bStateOnly,
                                                           gcEnumerationKey const& key, gcEventParams& params,
                                                           gcEventStackData& stackData, float* pfResult, bool* pbFound)
{
    s_pCurState = level.m_pState;
    if (level.m_bOffered) {
        gcState* const pState = level.m_pState;
        bool const bHandled =
            pState->m_handlers.GetSize() > 0 && pState->ProcessMessage(key, this, params, stackData, pfResult, pbFound);
        params.m_bHandled = bHandled;
        if (bHandled)
            return true;
    }
    if (bStateOnly)
        return false;
    gcStateMachine* const pMachine = level.m_pMachine;
    bool const bHandled = pMachine->m_defaultHandlers.GetSize() > 0 &&
        pMachine->ProcessMessage(key, this, params, stackData, pfResult, pbFound);
    params.m_bHandled = bHandled;
    return bHandled;
}

float gcStateInfo::Send(gcEnumerationKey const& key, gcEventParams const& params, gcEventStackData const& stackData)
{
    if (gcEvent::s_nEnableEvents != 1 || !m_pMachine || !gcEnumeration::IsValidKey(key))
        return 0.0f;
    gcState* pState = m_currentState.GetSubObject(0);
    if (!pState && !IsSystemMessage(key, gcStateMessages::gcSystemMessage_Start))
        return 0.0f;
    return Send(pState, key, params, stackData);
}

float gcStateInfo::Send(gcState* pState, gcEnumerationKey const& key, gcEventParams const& params,
                        gcEventStackData const& stackData)
{
    if (!m_pMachine || m_nDepth >= s_nMaxDepth)
        return 0.0f;
    bool const bStateOnly = IsSystemMessage(key, gcStateMessages::gcSystemMessage_EnterState) ||
        IsSystemMessage(key, gcStateMessages::gcSystemMessage_LeaveState);
    // The handlers work on the delivery's own parameters and stack data; the
    // caller's stay as they are, its handled flag included.
    gcEventParams deliveryParams = params;
    gcEventStackData deliveryData = stackData;
    gcChangeContext context;
    context.m_params.m_bHandled = true;
    context.m_params.m_pInitiator = params.m_pInitiator;
    ContextScope const contextScope(this, &context);
    DeliveryScope scope(this, key);

    bool bFound = false;
    float fResult = 0.0f;
    // The walk ends with the machine chain (a state left over then is
    // dropped: its machine is no ancestor of the instance's), and a chain
    // that comes back on itself ends before its repeat.
    // The machines walked are remembered while they are few, so that a
    // repeat is found without walking the chain twice; a longer chain is
    // counted once it passes them.
    constexpr int kRemembered = 16;
    static_assert(s_nWalkLevels <= kRemembered);
    gcStateMachine const* walked[kRemembered];
    int nLevel = 0;
    gcStateMachine* pMachine = m_pMachine;
    bool bEnded = false;
    if (m_pWalkMachine != m_pMachine || m_pWalkStart != pState || m_nWalkChanges != gcStateMachine::GetChainChanges())
        FlattenWalk(pState);
    uint32_t const nFlattening = m_nWalkFlattenings;
    uint32_t const nChanges = m_nWalkChanges;
    // The flattened levels, while neither the chain nor the walk changes
    // under a handler.
    bool bFlat = true;
    for (; nLevel < m_nWalkLevels; ++nLevel) {
        gcWalkLevel const level = m_walk[nLevel];
        walked[nLevel] = level.m_pMachine;
        if (OfferLevel(level, bStateOnly, key, deliveryParams, deliveryData, &fResult, &bFound)) {
            bEnded = true;
            break;
        }
        if (m_nWalkFlattenings != nFlattening || gcStateMachine::GetChainChanges() != nChanges) {
            // The rest of the walk follows the chain as the handler left it.
            bFlat = false;
            pMachine = level.m_pMachine->GetBaseQuick();
            pState = level.m_bOffered ? level.m_pState->GetBaseStateQuick() : level.m_pState;
            ++nLevel;
            break;
        }
    }
    if (!bEnded && bFlat) {
        bEnded = m_bWalkEnds;
        pMachine = m_pWalkNextMachine;
        pState = m_pWalkNextState;
    }
    int nLevels = -1;
    for (; !bEnded && pMachine; ++nLevel, pMachine = pMachine->GetBaseQuick()) {
        if (nLevel < kRemembered) {
            if (std::find(walked, walked + nLevel, pMachine) != walked + nLevel)
                break;
            walked[nLevel] = pMachine;
        } else {
            if (nLevels < 0)
                nLevels = m_pMachine->GetChainLength();
            if (nLevel >= nLevels)
                break;
        }
        gcWalkLevel const level{pMachine, pState, pState && pState->GetOwner() == pMachine};
        if (OfferLevel(level, bStateOnly, key, deliveryParams, deliveryData, &fResult, &bFound))
            break;
        if (level.m_bOffered)
            pState = pState->GetBaseStateQuick();
    }

    if (IsSystemMessage(key, gcStateMessages::gcSystemMessage_Update)) {
        if (bFound)
            m_nFlags &= ~s_nNoUpdateHandler;
        else
            m_nFlags |= s_nNoUpdateHandler;
    }
    if (contextScope.IsOwn() && !(m_pendingState == gcStatePair()))
        HandleChangeState();
    return fResult;
}

void gcStateInfo::FlattenWalk(gcState* pStart)
{
    // The count first: a change made while the levels are read leaves the
    // walk flattened at an older count, so the next delivery flattens again.
    m_nWalkChanges = gcStateMachine::GetChainChanges();
    m_pWalkMachine = m_pMachine;
    m_pWalkStart = pStart;
    ++m_nWalkFlattenings;
    gcStateMachine* pMachine = m_pMachine;
    gcState* pState = pStart;
    int nLevels = 0;
    bool bEnds = false;
    for (;; ++nLevels) {
        auto const walked = m_walk + nLevels;
        if (!pMachine ||
            std::find_if(m_walk, walked, [&](gcWalkLevel const& l) { return l.m_pMachine == pMachine; }) != walked) {
            bEnds = true;
            break;
        }
        if (nLevels == s_nWalkLevels)
            break;
        bool const bOffered = pState && pState->GetOwner() == pMachine;
        m_walk[nLevels] = {pMachine, pState, bOffered};
        if (bOffered)
            pState = pState->GetBaseStateQuick();
        pMachine = pMachine->GetBaseQuick();
    }
    m_nWalkLevels = nLevels;
    m_bWalkEnds = bEnds;
    m_pWalkNextMachine = pMachine;
    m_pWalkNextState = pState;
}

void gcStateInfo::ChangeState(gcStatePair const& state, gcEventParams const& params, gcEventStackData const& stackData,
                              cTimeValue timer, bool bForced)
{
    if (!m_pMachine)
        return;
    gcStatePair mapped;
    if (gcStateMachine const* pTarget = state.Get()) {
        gcStateMachine const* pTargetBase = pTarget->GetBase();
        int const nSlot = (pTargetBase ? pTargetBase->GetVTableSize() : 0) +
            static_cast<int>(state.m_subHandle.m_nSubHandle & 0xFFFFu);
        if (nSlot < m_pMachine->GetVTableSize())
            m_pMachine->GetVTableEntry(nSlot).Get(&mapped);
    }
    if (!mapped.GetSubObject(0))
        return;
    if (mapped == m_currentState && !bForced)
        return;
    m_pendingState = mapped;
    m_pendingTimer = timer;
    if (!m_pChangeContext)
        return;
    m_pChangeContext->m_params = params;
    m_pChangeContext->m_stackData = stackData;
    if (params.m_pLocation) {
        m_pChangeContext->m_location = *params.m_pLocation;
        m_pChangeContext->m_params.m_pLocation = &m_pChangeContext->m_location;
    }
}

void gcStateInfo::HandleChangeState()
{
    // Each message carries copies: a request made while it is delivered
    // replaces the context.
    auto deliver = [&](int nMessage) {
        gcEventParams carried = m_pChangeContext->m_params;
        gcEventStackData const data = m_pChangeContext->m_stackData;
        mOCS location;
        if (carried.m_pLocation) {
            location = *carried.m_pLocation;
            carried.m_pLocation = &location;
        }
        Send(GetSystemMessage(nMessage), carried, data);
    };
    for (int nChanges = 0; nChanges < s_nMaxChanges && !(m_pendingState == gcStatePair()); ++nChanges) {
        if (!(m_currentState == gcStatePair()))
            deliver(gcStateMessages::gcSystemMessage_LeaveState);
        m_currentState = m_pendingState;
        m_pendingState = gcStatePair();
        m_stateTimer = m_pendingTimer;
        m_pendingTimer = -1;
        m_nFlags &= ~s_nNoUpdateHandler;
        deliver(gcStateMessages::gcSystemMessage_EnterState);
    }
}

void gcStateInfo::Write(cOutStream& stream) const
{
    if (!m_pMachine)
        return;
    bool const bInitial = m_currentState == m_pMachine->m_initialState;
    stream.Write(bInitial ? 1u : 0u, 1, false);
    if (!bInitial)
        WritePair(stream, m_currentState);
    WritePair(stream, m_pendingState);
    WriteTimer(stream, m_stateTimer);
    WriteTimer(stream, m_pendingTimer);
}

void gcStateInfo::Read(cInStream& stream)
{
    if (!m_pMachine)
        return;
    unsigned int nInitial = 0;
    stream.Read(nInitial, 1, false);
    m_currentState = nInitial ? m_pMachine->m_initialState : ReadPair(stream);
    m_pendingState = ReadPair(stream);
    m_stateTimer = ReadTimer(stream);
    m_pendingTimer = ReadTimer(stream);
    m_nFlags &= ~s_nNoUpdateHandler;
}
