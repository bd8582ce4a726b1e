#pragma once
// State machines: the static data that says how a controlled object reacts
// to messages. A machine owns its states (each with its own handlers), its
// state functions and its default handlers, and may derive from a base
// machine: it inherits every state of the base, may override some with
// states of its own (a state whose base state names the inherited one) and
// may add new ones. The state table maps every state slot of the machine
// and its ancestors to the state that implements it here, so that a change
// that names a base machine's state lands on the override.
//
// State slots: with B the size of the base machine's table (0 without a
// base) and N the length of the state array, the table has B + N entries;
// 0 to B-1 follow the base's layout (the inherited slots) and B + i is
// state slot i (its own slots). A slot number computed against any ancestor
// is therefore valid in a derived machine's table.
//
// Chains come from data: a base-machine chain or a base-state chain that
// comes back on itself ends before its first repeat, so every walk ends.
//
// File blocks (big-endian):
// - gcStateMachine, version 4 (3 and 4 read): the object record; version 4
//   only, the state header list (s32 count, then per slot a presence byte
//   and, when present, the id u32, the base state's machine reference record
//   and its sub-handle u32); the base machine's reference record; the
//   initial state (reference record, sub-handle u32); the states, the state
//   functions and the default handlers as object arrays.
// - gcState, version 1: the named record, the id u32, the base state
//   (reference record, sub-handle u32), the handlers as an object array.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cNamed.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "script/gcEnumeration.h"

#include <atomic>
#include <cstdint>

class gcState;
class gcStateDefaultHandler;
class gcStateFunction;
class gcStateHandlerBase;
class gcStateInfo;
class gcStateMachine;
struct gcEventParams;
struct gcEventStackData;

// A state: its machine and its sub-handle. {0, 0} names nothing.
using gcStatePair = cHandlePairT<gcStateMachine, cSubHandleT<gcState>>;
// A state function: its machine and its sub-handle.
using gcStateFunctionPair = cHandlePairT<gcStateMachine, cSubHandleT<gcStateFunction>>;

// One entry of a machine's state table: the machine that owns the state
// implementing the slot and the state's index there; (null, -1) when empty.
struct gcStateVTableEntry {
    gcStateMachine* m_pMachine = nullptr;
    int m_nIndex = -1;

    // The state the entry names (its machine's handle and the state's id);
    // the empty pair when the index is outside the machine's states or the
    // slot is empty.
    void Get(gcStatePair* pPair) const;
    // (the pair's machine, low 16 bits of its sub-handle), or empty when
    // the machine does not resolve.
    void Set(gcStatePair const& pair);
    bool IsSet() const { return m_pMachine != nullptr && m_nIndex >= 0; }
};

// The machine's name as its handle gives it: the name, "( Unnamed )",
// "<none>" for the null handle, "[???]" for a handle that names no machine.
char const* gcStateMachineName(cHandleT<gcStateMachine> const& handle);
// Appends the text of a state pair: the machine's name, and when it
// resolves "." and then "<none>" for sub-handle 0, the state's name, "<%i>"
// with the index of a valid index without a state, or "???".
void gcAppendStatePairText(char* pBuffer, gcStatePair const& pair);
// The same for a function pair, with the function's name.
void gcAppendFunctionPairText(char* pBuffer, gcStateFunctionPair const& pair);
// Copies a pair from an object owned by pSource's machine into one owned by
// pDestination's: a pair naming the source's machine (its nearest owner
// that is a machine) names the destination's (0 when it has none).
template <class S>
void gcCopyMachinePair(cHandlePairT<gcStateMachine, S>& destination, cHandlePairT<gcStateMachine, S> const& source,
                       cBase const* pSource, cBase const* pDestination);

// A handle's resolution to a T, remembered for the delivery walk (main
// thread only): Get answers what handle.Get() answers, without the class
// check while the handle gives the object it gave last, of the same class.
template <class T>
class gcRememberedHandle {
public:
    T* Get(cHandleT<T> const& handle) const
    {
        cObject* const pObject = static_cast<cHandle const&>(handle).Get();
        if (!pObject || pObject != m_pObject || pObject->GetType() != m_pType) {
            m_pObject = pObject;
            m_pType = pObject ? pObject->GetType() : nullptr;
            m_pAsT = dcast<T*>(pObject);
        }
        return m_pAsT;
    }

private:
    mutable cObject* m_pObject = nullptr;
    mutable cType const* m_pType = nullptr;
    mutable T* m_pAsT = nullptr;
};

class gcState : public cNamed {
    // Type id 181, parent cNamed, created by New.
    C_TYPE(gcState)

public:
    // Id 0, no handlers; the base state names the owning machine's base
    // machine (sub-handle 0).
    explicit gcState(cBase* pOwner);
    ~gcState() override;

    void Write(cFile& file) const override;
    // Exactly version 1; otherwise skips the block: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The name of the root of the base chain (GetName()).
    void GetName(char* pBuffer) const override;
    // The base state's machine, then the handlers.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Name, id, base state and copies of the handlers.
    void AssignCopy(cBase const* pSource) override;

    // The name of the last state reached by following base states, so an
    // override shows the name of the state it overrides.
    char const* GetName() const;
    // The pair of the state this one derives from ({machine, 0} for a
    // state of its own).
    gcStatePair const& GetBaseStatePair() const { return m_baseState; }
    // Sets the base state (a change of the chain: see GetChainChanges).
    void SetBaseState(gcStatePair const& baseState);
    // The state the base state names, or null.
    gcState* GetBaseState() const;
    // GetBaseState for the delivery walk (main thread only): its machine's
    // resolution remembered, the state checked at its index.
    gcState* GetBaseStateQuick() const;
    // The machine that owns the state (its owner), or null.
    gcStateMachine* GetMachine() const;
    // Offers message key to the handlers: the handled flag set first; the
    // first handler whose key matches moves one place forward, sets *pbFound
    // and answers with its Process; false when none matches.
    bool ProcessMessage(gcEnumerationKey const& key, gcStateInfo* pInfo, gcEventParams& params,
                        gcEventStackData& stackData, float* pfResult, bool* pbFound);

    // The state's own sub-handle in its machine; set before the state is
    // stored in its machine's array.
    uint32_t m_nId = 0;
    // gcStateHandler or gcStateDefaultHandler objects, in the order tried.
    cBaseArrayT<gcStateHandlerBase*> m_handlers{this};

private:
    gcStatePair m_baseState;
    gcRememberedHandle<gcStateMachine> m_baseMachine;
};

class gcStateMachine : public cObject {
    // Type id 182, parent cObject, "StateMachines", "sm", flags 5.
    C_TYPE(gcStateMachine)

public:
    // No base, no initial state, empty arrays, no table.
    explicit gcStateMachine(cBase* pOwner);
    ~gcStateMachine() override;

    // Always version 4, with the header list.
    void Write(cFile& file) const override;
    // Versions 3 and 4 (see the top of this file), then BuildVTable; another
    // version, a failed object record or a count beyond the block skips the
    // block: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Rebinds the base states of the states to the most derived state of
    // the base machine's ancestry; the table and the initial state stay.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, the base, the initial state, copies of the arrays and
    // the table.
    void AssignCopy(cBase const* pSource) override;
    // The object, the base and initial state's machines, then the owned
    // states, functions and default handlers.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Builds the state table once (entry 0 set), the base machines' first;
    // not while the base machine is not loaded. Later calls only adjust the
    // table's length.
    void BuildVTable();
    // The state in slot i + nOffset (i the low 16 bits of subHandle) when
    // slot i holds a state whose id is exactly subHandle; else null.
    gcState* GetSubObject(cSubHandleT<gcState> subHandle, int nOffset) const;
    // Whether GetSubObject gives a state.
    bool IsValid(cSubHandleT<gcState> subHandle, int nOffset) const;
    // The same rule on the state functions.
    gcStateFunction* GetSubObject(cSubHandleT<gcStateFunction> subHandle, int nOffset) const;
    // Whether the index of subHandle lies below the state functions' count.
    bool IsValid(cSubHandleT<gcStateFunction> subHandle, int nOffset) const;
    // (this machine, the id of the state in slot nIndex), or the empty pair.
    void GetState(int nIndex, gcStatePair* pPair) const;
    // The state of this machine, or failing that of its ancestors, that is
    // state or derives from it; the empty pair when state names none.
    gcStatePair FindDerivedState(gcStatePair const& state) const;
    // Offers message key to the default handlers that apply in the
    // instance's current state (see gcStateDefaultHandler): the handled
    // flag set first; the first that applies moves one place forward, sets
    // *pbFound and answers with its Process; false when none applies.
    bool ProcessMessage(gcEnumerationKey const& key, gcStateInfo* pInfo, gcEventParams& params,
                        gcEventStackData& stackData, float* pfResult, bool* pbFound);

    // The base machine, or null.
    gcStateMachine* GetBase() const { return m_base.Get(); }
    // The handle of the base machine, as stored.
    cHandleT<gcStateMachine> const& GetBaseHandle() const { return m_base; }
    // Sets the base machine (a change of the chain: see GetChainChanges).
    void SetBase(cHandleT<gcStateMachine> const& base);
    // GetBase for the delivery walk (main thread only), its resolution
    // remembered.
    gcStateMachine* GetBaseQuick() const { return m_baseMachine.Get(m_base); }
    int GetVTableSize() const { return m_vtable.GetSize(); }
    gcStateVTableEntry const& GetVTableEntry(int i) const { return m_vtable[i]; }
    // The number of distinct machines from this one up the base chain
    // (this one included): a chain that comes back ends before the repeat.
    int GetChainLength() const;

    // The count of changes that can move a delivery's walk up the machine
    // chain: a machine's base or a state's base state set, a machine or
    // state read, copied or reset, a state or machine made or deleted (on
    // any thread). A walk flattened at one count holds while it stays.
    static uint32_t GetChainChanges() { return s_nChainChanges.load(std::memory_order_relaxed); }
    // Counts one such change.
    static void NoteChainChange() { s_nChainChanges.fetch_add(1, std::memory_order_relaxed); }

    gcStatePair m_initialState;
    // Filled while the machine is built or read: a delivery's flattened
    // walk (gcStateInfo) takes a state at its index as it was when a state
    // was last made or deleted.
    cBaseArrayT<gcState*> m_states{this};
    cBaseArrayT<gcStateFunction*> m_functions{this};
    // In the order tried, which changes at run time.
    cBaseArrayT<gcStateDefaultHandler*> m_defaultHandlers{this};

private:
    // This level of BuildVTable with pBase as the base machine (null for
    // none).
    void BuildOwnVTable(gcStateMachine const* pBase);

    cHandleT<gcStateMachine> m_base;
    cArray<gcStateVTableEntry> m_vtable;
    static std::atomic<uint32_t> s_nChainChanges;
    gcRememberedHandle<gcStateMachine> m_baseMachine;
};

// Whether state is e or derives from it: following base states from state
// reaches a pair equal to e (a chain that comes back ends the walk).
bool gcStateDerivesFrom(gcStatePair const& state, gcStatePair const& e);
// Moves slot i of an array of handlers one place towards the front.
void gcMoveHandlerForward(cBaseArray& handlers, int i);
