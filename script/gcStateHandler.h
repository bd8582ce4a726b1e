#pragma once
// What a state machine does with one message: state handlers (owned by a
// state), default handlers (owned by the machine, limited to states by an
// include or an exclude list) and state functions (named action lists of a
// machine that handlers and the state-function statement run).
//
// Handler kinds: 0 run the state function, 1 run the handler's own actions,
// 2 request a change to the target state, 3 the same forced (also to the
// current state), 4 only mark the message handled. The time (seconds), when
// set, is the new state's timer for kinds 2 and 3, and restarts the
// instance's timer at once for kinds 0, 1 and 4.
//
// File blocks (big-endian):
// - gcStateHandlerBase, version 5: the key (reference record, entry word
//   u32), the kind u32, the function pair, the actions as a polymorphic
//   member (none when there are no actions or the list is empty), the target
//   pair, the time in its value-slot form. An entry word of an indexed
//   enumeration is read with tag 1, keeping the top bit.
// - gcStateHandler, version 1 holding the base block.
// - gcStateDefaultHandler, version 2: the base block, then the include and
//   the exclude list (s32 count, then each pair).
// - gcStateFunction, version 1: the named record, the id u32, the event.
// Only these versions are read; another skips the block: false.
#include "core/cArray.h"
#include "core/cBasePtr.h"
#include "core/cNamed.h"
#include "core/cTypeRegistration.h"
#include "script/gcEvent.h"
#include "script/gcLValue.h"
#include "script/gcStateMachine.h"

#include <cstdint>

class gcStateHandlerBase : public cBase {
    // Type id 217, parent cBase, created by New.
    C_TYPE(gcStateHandlerBase)

public:
    enum gcKind : uint32_t {
        KIND_FUNCTION = 0,
        KIND_ACTIONS = 1,
        KIND_CHANGE_STATE = 2,
        KIND_FORCE_CHANGE_STATE = 3,
        KIND_HANDLED = 4,
    };

    // Empty key, kind 4, no function, actions, target or time.
    explicit gcStateHandlerBase(cBase* pOwner);
    // Copies the key and kind, deep-copies the actions and time into this
    // handler's pool and copies both pairs, re-pointed from the source's
    // machine to this handler's.
    gcStateHandlerBase& operator=(gcStateHandlerBase const& source);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The text of the message key.
    void GetName(char* pBuffer) const override;
    // The key's enumeration, the pairs' machines, the actions and the time.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    void AssignCopy(cBase const* pSource) override;

    // Reacts to a message whose key matched, for the running instance: the
    // value produced goes to *pfResult; true when the message counts as
    // handled. The time value is evaluated in a frame of the running event
    // with these parameters and stack data (seconds x 600, truncated).
    bool Process(gcStateInfo* pInfo, gcEventParams& params, gcEventStackData& stackData, float* pfResult) const;

    gcEnumerationKey m_key;
    uint32_t m_nKind = KIND_HANDLED;
    gcStateFunctionPair m_function;
    cBasePtrT<gcEvent> m_pActions;
    gcStatePair m_target;
    gcDesiredValue m_time;
};

class gcStateHandler : public gcStateHandlerBase {
    // Type id 209, parent gcStateHandlerBase, created by New.
    C_TYPE(gcStateHandler)

public:
    explicit gcStateHandler(cBase* pOwner) : gcStateHandlerBase(pOwner) {}
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
};

class gcStateDefaultHandler : public gcStateHandlerBase {
    // Type id 218, parent gcStateHandlerBase, created by New.
    C_TYPE(gcStateDefaultHandler)

public:
    explicit gcStateDefaultHandler(cBase* pOwner) : gcStateHandlerBase(pOwner) {}
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The base walk, then the lists' machines.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    void AssignCopy(cBase const* pSource) override;

    // Whether the handler applies in state: with an include list only in
    // its states and states derived from them; else not in the states of
    // the exclude list and those derived from them; else in every state.
    bool AppliesIn(gcStatePair const& state) const;

    cArray<gcStatePair> m_include;
    cArray<gcStatePair> m_exclude;
};

class gcStateFunction : public cNamed {
    // Type id 200, parent cNamed, created by New.
    C_TYPE(gcStateFunction)

public:
    explicit gcStateFunction(cBase* pOwner) : cNamed(pOwner), m_event(this) {}
    // The statements go before the named part.
    ~gcStateFunction() override { m_event.GetActions().DeleteExpressions(); }
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The event's statements.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Name, id and a copy of the statements.
    void AssignCopy(cBase const* pSource) override;

    gcEvent m_event;
    // Its own sub-handle in its machine's function array.
    uint32_t m_nId = 0;
};

// Runs event with params and a copy of stackData (the caller's frame data
// stays as it is): its result, 0.0 when it runs nothing.
float gcRunOnCopy(gcEvent const& event, gcEventParams& params, gcEventStackData const& stackData);
// Reads a message key whose enumeration may be indexed: an indexed
// enumeration hands out its entries with tag 1, so a stored word of any tag
// becomes that form (the top bit kept).
void gcReadMessageKey(cReadBlock& block, gcEnumerationKey& key, cMemPool* pPool);
// Writes an owned event as a polymorphic member, none when it has no
// statements.
void gcWriteActions(cWriteBlock& block, cBasePtrT<gcEvent> const& actions);
