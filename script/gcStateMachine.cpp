/*
 * Implements the static side of the script state machines: loading and saving them, resolving
 * states by sub-handle, building the slot table that redirects a base machine's states to their
 * overrides, and offering messages to handlers. Reading a machine restores its states, base link
 * and handlers and then builds the table, base machines first. A message offered to a state or a
 * machine runs at most one handler, which first moves a place forward. Setting a base link bumps
 * one shared counter, which tells state instances that a cached walk is out of date. Chain walks
 * are bounded by a precomputed length, so cyclic data cannot hang them.
 */
#include "script/gcStateMachine.h"

#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"
#include "script/gcStateHandler.h"
#include "script/gcStateInfo.h"
#include "script/gcStatementBlocks.h"

#include <cstdio>

C_TYPE_DEFINE(gcState, cNamed, .m_nTypeId = 181);
// Constant-initialized, so a state or machine constructed during static initialization already
// finds a valid counter. Relaxed increments are enough because the counter only marks cached walks
// as stale and does not publish other data between threads.
constinit std::atomic<uint32_t> gcStateMachine::s_nChainChanges{0};

C_TYPE_DEFINE(gcStateMachine, cObject, .m_nTypeId = 182, .m_pDataDir = "StateMachines", .m_pFileExt = "sm",
              .m_nFlags = 5);

namespace {

constexpr unsigned int kMachineVersion = 4;
// Machines of this version lack the state header list; the rest of the block is read the same way.
constexpr unsigned int kOldMachineVersion = 3;
constexpr unsigned int kStateVersion = 1;
// A header entry takes at least its presence byte.
constexpr unsigned int kHeaderEntryMinBytes = 1;

// The number of distinct elements of the chain that starts at pFirst and
// follows next until null; a chain that comes back on itself counts up to
// its first repeat. Floyd's walk: no memory, linear in the chain.
template <class T, class Next>
int ChainLength(T* pFirst, Next next)
{
    // n counts the steps of the fast pointer, which equals the number of elements once it reaches
    // null: for A, B, C it steps to B, C and null and returns 3. A null pFirst gives 0.
    int n = 0;
    T* pSlow = pFirst;
    T* pFast = pFirst;
    while (pFast) {
        pFast = next(pFast);
        ++n;
        if (!pFast)
            return n;
        pFast = next(pFast);
        ++n;
        if (!pFast)
            return n;
        pSlow = next(pSlow);
        if (pSlow != pFast)
            continue;
        // A ring: mu elements lead into it, lambda lie on it.
        int nMu = 0;
        // From the meeting point, the way on to the ring's entry equals the lead-in length modulo
        // the ring length, so two pointers stepping together from the start and the meeting point
        // first meet at the entry. For A, B, C with C leading back to B, the fast and slow
        // pointers meet at C, one step brings both to B (nMu 1), the ring counts 2, and the result
        // is 3.
        T* p = pFirst;
        T* q = pFast;
        while (p != q) {
            p = next(p);
            q = next(q);
            ++nMu;
        }
        int nLambda = 1;
        for (q = next(p); q != p; q = next(q))
            ++nLambda;
        return nMu + nLambda;
    }
    return n;
}

gcStateMachine* NextMachine(gcStateMachine const* pMachine) { return pMachine->GetBase(); }
gcState* NextState(gcState const* pState) { return pState->GetBaseState(); }

// The machine nSteps places up the base chain from pMachine.
gcStateMachine* Ancestor(gcStateMachine* pMachine, int nSteps)
{
    for (int i = 0; i < nSteps && pMachine; ++i)
        pMachine = pMachine->GetBase();
    return pMachine;
}

// Calls visit with state and then with the base state of every state the
// chain reaches, until visit returns true (true) or the chain ends (false).
template <class F>
bool WalkBaseStates(gcStatePair const& state, F&& visit)
{
    // The starting pair is visited before it is resolved, so a pair that names no existing state
    // can still match. Likewise the last base pair is visited although it may resolve to nothing,
    // such as a machine with sub-handle 0.
    if (visit(state))
        return true;
    gcState const* pState = state.GetSubObject(0);
    // The length is fixed before the walk, so visit must not change base states while it runs.
    int const nStates = ChainLength(pState, NextState);
    for (int i = 0; i < nStates; ++i) {
        if (visit(pState->GetBaseStatePair()))
            return true;
        pState = pState->GetBaseState();
    }
    return false;
}

// The pair text of a machine's element: the machine part, and when it
// resolves "." and the element's part.
template <class S, class NameOf>
void AppendPairText(char* pBuffer, cHandlePairT<gcStateMachine, S> const& pair, NameOf nameOf)
{
    gcExpression::AppendText(pBuffer, gcStateMachineName(pair.m_handle));
    gcStateMachine const* pMachine = pair.Get();
    if (!pMachine)
        return;
    gcExpression::AppendText(pBuffer, ".");
    uint32_t const nWord = pair.m_subHandle.m_nSubHandle;
    if (nWord == 0) {
        gcExpression::AppendText(pBuffer, "<none>");
    } else if (auto const* pElement = pMachine->GetSubObject(pair.m_subHandle, 0)) {
        // The element is looked up by its full id first. A function pair whose id no longer
        // matches still falls through to the index form: sub-handle 0x00010003, in a machine with
        // five functions and another id in slot 3, gives "<3>".
        nameOf(pElement);
    } else if (pMachine->IsValid(pair.m_subHandle, 0)) {
        gcExpression::AppendTextF(pBuffer, "<%i>", static_cast<int>(nWord & 0xFFFFu));
    } else {
        gcExpression::AppendText(pBuffer, "???");
    }
}

// Slot i of an array of elements with ids when its element has exactly
// that id (the index taken from the id), with nOffset; else null.
template <class T>
T* SubObject(cBaseArrayT<T*> const& elements, uint32_t nWord, int nOffset)
{
    if (nWord == 0)
        return nullptr;
    // The low 16 bits are the slot and the whole word is the identity, so a sub-handle kept from
    // an element since replaced at that slot is refused when the ids differ. The sum with nOffset
    // is made in 64 bits so that it cannot overflow before the range check.
    int const nIndex = static_cast<int>(nWord & 0xFFFFu);
    int64_t const nTarget = int64_t{nIndex} + nOffset;
    int const nCount = elements.GetSize();
    if (nIndex >= nCount || nTarget < 0 || nTarget >= nCount)
        return nullptr;
    T const* pAtIndex = elements[nIndex];
    if (!pAtIndex || pAtIndex->m_nId != nWord)
        return nullptr;
    // Only the element at the index has its id checked; the one nOffset places away is returned as
    // it is and may be null.
    return elements[static_cast<int>(nTarget)];
}

} // namespace

char const* gcStateMachineName(cHandleT<gcStateMachine> const& handle)
{
    // A nonzero handle that resolves to nothing is caught here, so that it reads differently from
    // the null handle.
    if (handle.m_nHandle != 0 && !handle.Get())
        return "[???]";
    return handle.GetName();
}

void gcAppendStatePairText(char* pBuffer, gcStatePair const& pair)
{
    AppendPairText(pBuffer, pair, [&](gcState const* pState) { gcExpression::AppendText(pBuffer, pState->GetName()); });
}

void gcAppendFunctionPairText(char* pBuffer, gcStateFunctionPair const& pair)
{
    AppendPairText(pBuffer, pair,
                   [&](gcStateFunction const* pFunction) { gcExpression::AppendText(pBuffer, pFunction->GetName()); });
}

template <class S>
void gcCopyMachinePair(cHandlePairT<gcStateMachine, S>& destination, cHandlePairT<gcStateMachine, S> const& source,
                       cBase const* pSource, cBase const* pDestination)
{
    // The plain copy stands for pairs that name some other machine, such as a base machine; only a
    // reference to the source's own machine is redirected. The sub-handle is kept in both cases,
    // so it resolves in the destination only if the matching element there has the same id.
    destination = source;
    auto const* pSourceMachine = static_cast<cObject const*>(pSource->GetFirstOwner(gcStateMachine::Type()));
    if (!pSourceMachine || source.m_handle.m_nHandle != pSourceMachine->GetHandle())
        return;
    auto const* pMachine = static_cast<gcStateMachine const*>(pDestination->GetFirstOwner(gcStateMachine::Type()));
    destination.m_handle = cHandleT<gcStateMachine>(pMachine);
}

// The template is defined in this source file, so the two pair types that other files can use are
// instantiated here; another pair type needs its own line.
template void gcCopyMachinePair(gcStatePair&, gcStatePair const&, cBase const*, cBase const*);
template void gcCopyMachinePair(gcStateFunctionPair&, gcStateFunctionPair const&, cBase const*, cBase const*);

bool gcStateDerivesFrom(gcStatePair const& state, gcStatePair const& e)
{
    return WalkBaseStates(state, [&](gcStatePair const& s) { return s == e; });
}

void gcMoveHandlerForward(cBaseArray& handlers, int i)
{
    if (i <= 0)
        return;
    // Both slots are released before either is set, so neither Set meets an element still in its
    // slot. With A, B, C and i = 2 the result is A, C, B; handlers that match often drift to the
    // front and are found sooner.
    cBase* pFront = handlers.Release(i - 1);
    cBase* pMoved = handlers.Release(i);
    handlers.Set(i - 1, pMoved);
    handlers.Set(i, pFront);
}

// ---------------------------------------------------------------------------
// gcStateVTableEntry

void gcStateVTableEntry::Get(gcStatePair* pPair) const
{
    if (m_pMachine)
        m_pMachine->GetState(m_nIndex, pPair);
    else
        *pPair = gcStatePair();
}

void gcStateVTableEntry::Set(gcStatePair const& pair)
{
    m_pMachine = pair.Get();
    // The entry keeps the index and not the id, so Get reads whatever id the slot's state has at
    // that time.
    m_nIndex = m_pMachine ? static_cast<int>(pair.m_subHandle.m_nSubHandle & 0xFFFFu) : -1;
}

// ---------------------------------------------------------------------------
// gcState

gcState::gcState(cBase* pOwner) : cNamed(pOwner)
{
    // A state made outside a machine keeps the empty base pair; one made inside starts as a state
    // of its own, with the base machine named and sub-handle 0.
    if (auto const* pMachine = dcast<gcStateMachine const*>(pOwner))
        m_baseState.m_handle = pMachine->GetBaseHandle();
    gcStateMachine::NoteChainChange();
}

// State instances keep raw state pointers in their flattened walks; counting the deletion makes
// them drop those walks before using a pointer to this state again.
gcState::~gcState() { gcStateMachine::NoteChainChange(); }

void gcState::SetBaseState(gcStatePair const& baseState)
{
    m_baseState = baseState;
    gcStateMachine::NoteChainChange();
}

void gcState::Write(cFile& file) const
{
    eWriteNestedBlock(file, kStateVersion, [&](cWriteBlock& block) {
        cNamed::Write(file);
        // The order of the fields here must match Read exactly, and a change to it needs a new
        // kStateVersion.
        block.Write(static_cast<unsigned int>(m_nId));
        m_baseState.Write(block);
        m_handlers.Write(block);
    });
}

bool gcState::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kStateVersion, [&](cReadBlock& block) {
        if (!cNamed::Read(file, pPool))
            return false;
        unsigned int nId = 0;
        block.Read(nId);
        m_nId = nId;
        m_baseState.Read(block, gcOwningPool(this));
        // The base state was read straight into the member, bypassing SetBaseState, so the change
        // has to be counted here.
        gcStateMachine::NoteChainChange();
        return m_handlers.Read(block);
    });
}

char const* gcState::GetName() const
{
    gcState const* pState = this;
    // The length includes this state, so the loop takes one step fewer and stops on the last
    // distinct state, even when the chain comes back on itself. A state without a base state gives
    // its own name.
    int const nStates = ChainLength(pState, NextState);
    for (int i = 1; i < nStates; ++i)
        pState = pState->GetBaseState();
    return pState->cNamed::GetName();
}

// The buffer must have room for cName::s_nMaxLength + 1 characters; a longer name is cut to fit.
void gcState::GetName(char* pBuffer) const { std::snprintf(pBuffer, cName::s_nMaxLength + 1, "%s", GetName()); }

gcState* gcState::GetBaseState() const { return m_baseState.GetSubObject(0); }

gcState* gcState::GetBaseStateQuick() const
{
    gcStateMachine const* pMachine = m_baseMachine.Get(m_baseState.m_handle);
    return pMachine ? SubObject(pMachine->m_states, m_baseState.m_subHandle.m_nSubHandle, 0) : nullptr;
}

gcStateMachine* gcState::GetMachine() const { return dcast<gcStateMachine*>(GetOwner()); }

void gcState::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                              unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_baseState.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_handlers.GetSize(); ++i)
        cVisitReference(nMask, this, m_handlers[i], pVisitor, pData, nFlags);
}

void gcState::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcState const*>(pSource);
    if (!p)
        return;
    cNamed::operator=(*p);
    // The id is copied too, so sub-handles that name the source state also match the copy when it
    // sits at the same index.
    m_nId = p->m_nId;
    SetBaseState(p->m_baseState);
    m_handlers = p->m_handlers;
}

bool gcState::ProcessMessage(gcEnumerationKey const& key, gcStateInfo* pInfo, gcEventParams& params,
                             gcEventStackData& stackData, float* pfResult, bool* pbFound)
{
    // The flag is set even when no handler matches, so it means nothing alone: the caller needs
    // *pbFound as well, which is only ever set to true here and must be cleared beforehand.
    params.m_bHandled = true;
    for (int i = 0; i < m_handlers.GetSize(); ++i) {
        gcStateHandlerBase* pHandler = m_handlers[i];
        if (!pHandler || !(pHandler->m_key == key))
            continue;
        // The move comes before Process because a nested delivery may reorder the array, after
        // which i could name another handler. The handler stepped over has a different key or is
        // an empty slot, so handlers sharing a key keep their relative order.
        gcMoveHandlerForward(m_handlers, i);
        *pbFound = true;
        return pHandler->Process(pInfo, params, stackData, pfResult);
    }
    return false;
}

// ---------------------------------------------------------------------------
// gcStateMachine

gcStateMachine::gcStateMachine(cBase* pOwner) : cObject(pOwner) { NoteChainChange(); }

gcStateMachine::~gcStateMachine() { NoteChainChange(); }

void gcStateMachine::SetBase(cHandleT<gcStateMachine> const& base)
{
    m_base = base;
    NoteChainChange();
}

void gcStateMachine::Write(cFile& file) const
{
    eWriteNestedBlock(file, kMachineVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        int const nStates = m_states.GetSize();
        block.Write(nStates);
        for (int i = 0; i < nStates; ++i) {
            gcState const* pState = m_states[i];
            // Empty slots are written as well, since a state's position must stay equal to the low
            // 16 bits of its id.
            block.Write(pState != nullptr);
            if (!pState)
                continue;
            block.Write(static_cast<unsigned int>(pState->m_nId));
            pState->GetBaseStatePair().Write(block);
        }
        m_base.Write(block);
        m_initialState.Write(block);
        m_states.Write(block);
        m_functions.Write(block);
        m_defaultHandlers.Write(block);
    });
}

bool gcStateMachine::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kMachineVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the object record is not touched in a block of an unknown
    // layout.
    if ((nVersion != kMachineVersion && nVersion != kOldMachineVersion) || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Failures are detected by comparing against this count, which covers the reads below that
    // return no result of their own.
    uint32_t const nFailures = file.GetFailureCount();
    cMemPool* const pOwnPool = gcOwningPool(this);
    if (nVersion == kMachineVersion) {
        // The header list creates the states, so that the handle records
        // read later can name them before their own blocks are read.
        int nStates = 0;
        // The count is capped at 0xFFFF because a sub-handle has 16 bits for the index, and it is
        // checked against the bytes available so that a corrupt count does not cause a huge
        // allocation.
        if (!cArrayReadCount(block, kHeaderEntryMinBytes, 0xFFFF, &nStates) || !m_states.SetSize(nStates)) {
            block.Skip();
            return false;
        }
        for (int i = 0; i < nStates && file.GetFailureCount() == nFailures; ++i) {
            bool bPresent = false;
            block.Read(bPresent);
            if (!bPresent) {
                m_states.Set(i, nullptr);
                continue;
            }
            // A state already in the slot is kept and overwritten, so pointers to it stay good at
            // this step; only an empty slot gets a new state.
            if (!m_states[i])
                m_states.Set(i, gcState::New(pPool, this));
            gcState* pState = m_states[i];
            unsigned int nId = 0;
            block.Read(nId);
            gcStatePair base;
            base.Read(block, pOwnPool);
            // The id and base pair are read before this test, so a failed allocation leaves the
            // stream at the next entry. SetBaseState also replaces the base handle that the
            // constructor took from the machine, whose own base has not been read yet.
            if (pState) {
                pState->m_nId = nId;
                pState->SetBaseState(base);
            }
        }
    }
    m_base = cHandleT<gcStateMachine>();
    m_base.Read(block, pOwnPool);
    m_initialState.Read(block, pOwnPool);
    bool bRead = m_states.Read(block);
    // The read stands on the left of && so that each array is consumed even after an earlier one
    // failed, which keeps the later ones aligned in the block.
    bRead = m_functions.Read(block) && bRead;
    bRead = m_defaultHandlers.Read(block) && bRead;
    // m_base was read directly and not through SetBase. The change is counted before the failure
    // test because the links may have changed even when the read fails.
    NoteChainChange();
    if (file.GetFailureCount() != nFailures)
        return false;
    BuildVTable();
    return bRead;
}

void gcStateMachine::Reset(cMemPool*, bool)
{
    gcStateMachine const* pBase = GetBase();
    for (int i = 0; i < m_states.GetSize(); ++i) {
        gcState* pState = m_states[i];
        if (!pState)
            continue;
        if (!pBase) {
            pState->SetBaseState(gcStatePair());
            continue;
        }
        // The search starts at the base machine: if it overrides state S of its own base with S2,
        // a state here that named S now names S2. A pair with sub-handle 0 finds nothing and
        // becomes the empty pair, which the next step repairs.
        if (pState->GetBaseStatePair().Get())
            pState->SetBaseState(pBase->FindDerivedState(pState->GetBaseStatePair()));
        // This restores a state of its own to the base machine with sub-handle 0. A pair whose
        // machine did not resolve skipped the search, so it keeps its sub-handle and only its
        // machine is replaced.
        if (!pState->GetBaseStatePair().Get()) {
            gcStatePair baseState = pState->GetBaseStatePair();
            baseState.m_handle = m_base;
            pState->SetBaseState(baseState);
        }
    }
}

void gcStateMachine::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcStateMachine const*>(pSource);
    if (!p)
        return;
    cObject::operator=(*p);
    // The base goes through SetBase so that the change is counted.
    SetBase(p->m_base);
    m_initialState = p->m_initialState;
    m_states = p->m_states;
    m_functions = p->m_functions;
    m_defaultHandlers = p->m_defaultHandlers;
    m_vtable = p->m_vtable;
}

void gcStateMachine::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_base.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_initialState.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_states.GetSize(); ++i)
        cVisitReference(nMask, this, m_states[i], pVisitor, pData, nFlags);
    for (int i = 0; i < m_functions.GetSize(); ++i)
        cVisitReference(nMask, this, m_functions[i], pVisitor, pData, nFlags);
    for (int i = 0; i < m_defaultHandlers.GetSize(); ++i)
        cVisitReference(nMask, this, m_defaultHandlers[i], pVisitor, pData, nFlags);
}

int gcStateMachine::GetChainLength() const { return ChainLength(this, NextMachine); }

void gcStateMachine::BuildVTable()
{
    // Each level builds on its base's table, so the farthest ancestor goes
    // first; a level whose base is not loaded yet, and every level above
    // it, stays as it is. The chain's last distinct machine counts as the
    // root even when its base leads back into the chain.
    int const nLength = GetChainLength();
    int nTop = nLength - 1;
    // Looks for the nearest ancestor that is not loaded. If that is the direct base, nTop becomes
    // -1 and nothing is built; if it is the base's base, nTop becomes 0 and only this machine's
    // level is built.
    for (int k = 0; k + 1 < nLength; ++k) {
        gcStateMachine const* pBase = Ancestor(this, k + 1);
        if (!(pBase->GetFlags() & FLAG_LOADED)) {
            nTop = k - 1;
            break;
        }
    }
    // Runs from the farthest level down, because each level copies the finished entries of the one
    // above it. Only the last distinct machine gets a null base.
    for (int k = nTop; k >= 0; --k)
        Ancestor(this, k)->BuildOwnVTable(k + 1 < nLength ? Ancestor(this, k + 1) : nullptr);
}

void gcStateMachine::BuildOwnVTable(gcStateMachine const* pBase)
{
    int const nBase = pBase ? pBase->GetVTableSize() : 0;
    int const nSize = m_states.GetSize() + nBase;
    // A failed allocation keeps the table as it was.
    if (nSize != m_vtable.GetSize() && !m_vtable.SetSize(nSize, gcStateVTableEntry()) && nSize > 0)
        return;
    // A set first entry marks a table that was already built, which keeps repeated calls cheap;
    // entries are then left alone even if the length was just adjusted.
    if (m_vtable.GetSize() == 0 || m_vtable[0].IsSet())
        return;
    int const nInherited = nBase < m_vtable.GetSize() ? nBase : m_vtable.GetSize();
    for (int i = 0; i < nInherited; ++i) {
        gcStateVTableEntry const& inherited = pBase->m_vtable[i];
        m_vtable[i] = inherited;
        // An override is recognized by naming exactly the state that the base machine's table
        // gives for this slot. If the base machine has itself overridden a state, a state here has
        // to name that override and not the older one.
        gcStatePair named;
        inherited.Get(&named);
        for (int j = 0; j < m_states.GetSize(); ++j) {
            gcState const* pState = m_states[j];
            if (pState && pState->GetBaseStatePair() == named) {
                gcStatePair own;
                GetState(j, &own);
                // Take base B with states 0 and 1, and this machine D with state 0 overriding B's
                // state 1 and a new state 1. The table becomes B/0, D/0, D/0, D/1: the override
                // fills both the inherited slot and its own slot. With several overrides of one
                // state, the lowest slot wins.
                m_vtable[i].Set(own);
                break;
            }
        }
    }
    // Own slots follow the inherited ones, so state i - nInherited lands in slot i; an empty state
    // slot still takes up an entry, which keeps the layout fixed for derived machines.
    for (int i = nInherited; i < m_vtable.GetSize(); ++i) {
        gcState const* pState = m_states[i - nInherited];
        m_vtable[i] =
            pState ? gcStateVTableEntry{this, static_cast<int>(pState->m_nId & 0xFFFFu)} : gcStateVTableEntry();
    }
}

gcState* gcStateMachine::GetSubObject(cSubHandleT<gcState> subHandle, int nOffset) const
{
    return SubObject(m_states, subHandle.m_nSubHandle, nOffset);
}

bool gcStateMachine::IsValid(cSubHandleT<gcState> subHandle, int nOffset) const
{
    return GetSubObject(subHandle, nOffset) != nullptr;
}

gcStateFunction* gcStateMachine::GetSubObject(cSubHandleT<gcStateFunction> subHandle, int nOffset) const
{
    return SubObject(m_functions, subHandle.m_nSubHandle, nOffset);
}

bool gcStateMachine::IsValid(cSubHandleT<gcStateFunction> subHandle, int nOffset) const
{
    // Unlike the check for states, this one looks at neither the id nor whether the slot is
    // filled, so a true result does not promise that GetSubObject finds a function.
    int64_t const nIndex = int64_t{subHandle.m_nSubHandle & 0xFFFFu} + nOffset;
    return subHandle.m_nSubHandle != 0 && nIndex >= 0 && nIndex < m_functions.GetSize();
}

void gcStateMachine::GetState(int nIndex, gcStatePair* pPair) const
{
    gcState const* pState = nIndex >= 0 && nIndex < m_states.GetSize() ? m_states[nIndex] : nullptr;
    if (!pState) {
        *pPair = gcStatePair();
        return;
    }
    pPair->m_handle = cHandleT<gcStateMachine>(this);
    pPair->m_subHandle.m_nSubHandle = pState->m_nId;
}

gcStatePair gcStateMachine::FindDerivedState(gcStatePair const& state) const
{
    if (!state.GetSubObject(0))
        return gcStatePair();
    gcStateMachine const* pMachine = this;
    int const nMachines = GetChainLength();
    // The nearest machine is searched first, so the most derived match wins, and within one
    // machine the lowest slot. The match may be the given state itself when nothing overrides it.
    for (int k = 0; k < nMachines; ++k, pMachine = pMachine->GetBase()) {
        for (int j = 0; j < pMachine->m_states.GetSize(); ++j) {
            gcStatePair own;
            pMachine->GetState(j, &own);
            if (own.m_handle.m_nHandle == 0)
                continue;
            if (WalkBaseStates(own, [&](gcStatePair const& s) { return s == state; }))
                return own;
        }
    }
    return gcStatePair();
}

bool gcStateMachine::ProcessMessage(gcEnumerationKey const& key, gcStateInfo* pInfo, gcEventParams& params,
                                    gcEventStackData& stackData, float* pfResult, bool* pbFound)
{
    params.m_bHandled = true;
    for (int i = 0; i < m_defaultHandlers.GetSize(); ++i) {
        gcStateDefaultHandler* pHandler = m_defaultHandlers[i];
        // The key is compared first, so AppliesIn is asked only for handlers of this message. It
        // tests the instance's current state, not the state being offered the message, and pInfo
        // must not be null.
        if (!pHandler || !(pHandler->m_key == key) || !pHandler->AppliesIn(pInfo->m_currentState))
            continue;
        // As for a state's handlers, the move precedes Process. Here the handler stepped over may
        // have the same key but not apply in the current state, so handlers of one key can change
        // places.
        gcMoveHandlerForward(m_defaultHandlers, i);
        *pbFound = true;
        return pHandler->Process(pInfo, params, stackData, pfResult);
    }
    return false;
}
