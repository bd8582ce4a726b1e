#pragma once
// A state-machine instance: the run-time state of one machine running for
// one controlled object (current state, pending change, state timer). It
// delivers messages to the current state and its ancestors (Send), records
// the changes handlers and statements request (ChangeState) and applies
// them, with leave and enter messages, when the outermost delivery returns.
//
// The walk up the machine chain from a start state is flattened per
// instance: its first levels (machine, state, whether the state is offered
// there) are kept as the general walk finds them, and reused while the
// instance's machine, the start state and the chain changes count
// (gcStateMachine::GetChainChanges) stay the same. A handler that changes
// the chain during a delivery sends the rest of that walk the general way.
//
// Deliveries nest (a handler sends to its own entity); each saves and
// restores the three class-wide statics, so every level sees its own. The
// depth is 8 bits: deliveries nest at most s_nMaxDepth deep, and one beyond
// returns 0.0 and changes nothing, so an inner delivery never takes itself
// for the outermost.
//
// Bit-stream form (nothing for an instance without a machine): a bit set
// when the current state is the machine's initial state, else clear and
// the current state (machine key, sub-handle 32 bits); the pending state
// (machine key, sub-handle 32 bits); for the state timer and then the
// pending timer, a bit set for -1, else clear and the time value.
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mOCS.h"
#include "script/gcEnumeration.h"
#include "script/gcEvent.h"
#include "script/gcStateMachine.h"

#include <cstdint>

class cInStream;
class cOutStream;

class gcStateInfo {
public:
    // Flag bit 0: a delivery of the update message (system message 2) found
    // no handler; controllers then stop sending it.
    static constexpr uint8_t s_nNoUpdateHandler = 0x01;
    // The most deliveries running on one instance at once.
    static constexpr int s_nMaxDepth = 254;
    // The most state changes one outermost delivery applies: enter and leave
    // handlers that request changes in a ring stop there, the last change
    // requested staying pending for the next delivery.
    static constexpr int s_nMaxChanges = 64;

    // The parameters the leave and enter messages of a change carry; it
    // lives in the storage of the outermost delivery.
    struct gcChangeContext {
        gcEventParams m_params;
        gcEventStackData m_stackData;
        // The requested location, copied: the requester's frame may be gone
        // when the change is applied.
        mOCS m_location;
    };

    gcStateInfo() = default;
    gcStateInfo(gcStateInfo const&) = delete;
    gcStateInfo& operator=(gcStateInfo const&) = delete;

    // Delivers key to the current state: 0.0 when events are off, there is
    // no machine, the key is not valid, or there is no current state and the
    // key is not system message 4. Else the second form's value.
    float Send(gcEnumerationKey const& key, gcEventParams const& params, gcEventStackData const& stackData);
    // Delivers key starting at pState (may be null), level by level up the
    // machine chain: at each level the state's handlers (a state of that
    // level's machine) and then the machine's default handlers (never for
    // system messages 0 and 1), until one reports the message handled. The
    // caller's parameters and stack data are not changed. The outermost
    // delivery then applies the pending change. The value of the last
    // handler that ran, 0.0 when none did.
    float Send(gcState* pState, gcEnumerationKey const& key, gcEventParams const& params,
               gcEventStackData const& stackData);
    // Requests a change to state, mapped through the machine's table (an
    // override of it becomes pending), with the parameters and stack data
    // that the leave and enter messages will carry and the new state's
    // timer; an unforced change to the current state is ignored. The last
    // request of a delivery wins.
    void ChangeState(gcStatePair const& state, gcEventParams const& params, gcEventStackData const& stackData,
                     cTimeValue timer, bool bForced);
    // The bit-stream form (see the top of this file).
    void Write(cOutStream& stream) const;
    // Reads the form into the states and timers and clears flag bit 0;
    // sends nothing. A key that names no machine gives the empty pair.
    void Read(cInStream& stream);

    // The key of system message nIndex: entry nIndex of the game globals'
    // "Events" enumeration, the empty key without globals.
    static gcEnumerationKey GetSystemMessage(int nIndex);

    gcStateMachine* m_pMachine = nullptr;
    uint8_t m_nFlags = 0;
    // The deliveries running on this instance.
    uint8_t m_nDepth = 0;
    gcStatePair m_currentState;
    gcStatePair m_pendingState;
    // Ticks; -1 when off.
    cTimeValue m_stateTimer{-1};
    // What the state timer becomes when the pending state is entered.
    cTimeValue m_pendingTimer{-1};
    // The outermost delivery's context while it runs, else null.
    gcChangeContext* m_pChangeContext = nullptr;

    // The instance whose delivery is running, or null.
    static gcStateInfo* s_pCurStateInfo;
    // The state being offered the message at the current level, or null.
    static gcState* s_pCurState;
    // The key of the message being delivered.
    static gcEnumerationKey s_hCurMessage;

private:
    // One level of the walk: its machine, the state carried to it (offered
    // when it is that machine's own).
    struct gcWalkLevel {
        gcStateMachine* m_pMachine;
        gcState* m_pState;
        bool m_bOffered;
    };
    // The levels a flattened walk keeps; a longer chain goes on the general
    // way after them.
    static constexpr int s_nWalkLevels = 8;

    // Whether a level reports the message handled: the level's state's
    // handlers when it is offered, then, unless bStateOnly, the machine's
    // default handlers. An offer to no handlers is not made and leaves the
    // handled flag clear.
    bool OfferLevel(gcWalkLevel const& level, bool bStateOnly, gcEnumerationKey const& key, gcEventParams& params,
                    gcEventStackData& stackData, float* pfResult, bool* pbFound);
    // Flattens the walk from pStart through m_pMachine at the current chain
    // changes count.
    void FlattenWalk(gcState* pStart);
    // Applies pending changes at the end of the outermost delivery, whose
    // change context carries the messages' parameters (the delivery's
    // initiator unless a request gave its own): leave (to a current state),
    // apply (timer set, flag bit 0 cleared), enter; again while a change is
    // pending, at most s_nMaxChanges times. The leave and enter deliveries
    // are nested, so a change they request waits for this loop.
    void HandleChangeState();

    // The flattened walk (see the top of this file): m_nWalkLevels levels,
    // then either the end of the chain (m_bWalkEnds) or the machine and
    // state of the next level.
    gcWalkLevel m_walk[s_nWalkLevels] = {};
    int m_nWalkLevels = 0;
    bool m_bWalkEnds = false;
    gcStateMachine* m_pWalkNextMachine = nullptr;
    gcState* m_pWalkNextState = nullptr;
    // What the walk was flattened for; none while m_pWalkMachine is null.
    gcStateMachine* m_pWalkMachine = nullptr;
    gcState* m_pWalkStart = nullptr;
    uint32_t m_nWalkChanges = 0;
    // Counts flattenings, so that a delivery sees one made by a nested
    // delivery under it.
    uint32_t m_nWalkFlattenings = 0;
};
