// Seeds of the state-machine target, saved by the machine itself
// (cObject::Save) in the target's factory: a machine deriving from the base
// machine with an override, a new state, an empty slot, handlers of every
// kind with times and actions that hold the state statements, a state
// function and default handlers with include and exclude lists; one whose
// base is itself with states whose base states form a ring; one whose
// enter handlers change state in a ring.
#include "fuzz/support/FuzzStateMachines.h"

#include "game/gcStateMessages.h"
#include "script/gcDoChangeState.h"
#include "script/gcStateInfo.h"
#include "script/values/gcValue.h"

namespace {

// Builds two state machines in memory and saves each as a seed. Small helpers make states,
// handlers and time values in the pool, each with its owner, and add states and handlers to their
// lists; Full and Rings wire them together. States refer to one another by a pair of machine
// handle and state id, not by pointer, which is what lets a ring be described. Each build gets
// fresh factory objects, which are destroyed only after the machine has been saved.
gcState* AddState(gcStateMachine& machine, cMemPool& pool, gcStatePair const& base)
{
    auto* pState = static_cast<gcState*>(gcState::New(&pool, &machine));
    pState->m_nId = static_cast<uint32_t>(machine.m_states.GetSize()) | 0x00090000u;
    pState->SetBaseState(base);
    cName name;
    name.Set("S%d", machine.m_states.GetSize());
    pState->SetName(name);
    machine.m_states.Add(pState);
    return pState;
}

gcStatePair PairOf(gcState const* pState)
{
    gcStatePair pair;
    // The state's owner is cast unchecked, so it must be a machine; AddState ensures this by
    // passing the machine as owner. The id must be set before a pair is taken.
    pair.m_handle = cHandleT<gcStateMachine>(static_cast<gcStateMachine const*>(pState->GetOwner()));
    pair.m_subHandle.m_nSubHandle = pState->m_nId;
    return pair;
}

// H sets which handler type is made, and the typed pointer returned lets the caller fill in fields
// such as the target. The list takes any handler type, so the caller must pair H with the right
// list.
template <class H>
H* AddHandler(cBaseArray& handlers, cBase* pOwner, cMemPool& pool, gcEnumerationKey const& key, uint32_t nKind)
{
    auto* pHandler = static_cast<H*>(H::New(&pool, pOwner));
    pHandler->m_key = key;
    pHandler->m_nKind = nKind;
    handlers.Add(pHandler);
    return pHandler;
}

gcValue* Seconds(cMemPool& pool, cBase* pOwner, float fSeconds)
{
    auto* pValue = static_cast<gcValNumber*>(gcValNumber::New(&pool, pOwner));
    pValue->SetValue(fSeconds);
    return pValue;
}

void Full(FuzzStateMachines& objects, cMemPool& pool)
{
    gcStateMachine& machine = *objects.m_pMachine;
    machine.SetBase(cHandleT<gcStateMachine>(objects.m_pBase));
    gcStatePair baseState;
    objects.m_pBase->GetState(1, &baseState);
    gcState* pOver = AddState(machine, pool, baseState);
    // Grows the list from one entry to two and leaves slot 1 empty. AddState takes its number from
    // the list size, so the next state is S2 with id 0x00090002, after S0 with 0x00090000.
    machine.m_states.SetSize(2);
    gcState* pNew = AddState(machine, pool, gcStatePair());
    machine.m_initialState = PairOf(pNew);

    auto* pFunction = static_cast<gcStateFunction*>(gcStateFunction::New(&pool, &machine));
    pFunction->m_nId = 0x00030000u;
    machine.m_functions.Add(pFunction);

    // The loop number serves as both the kind and the index of the message, so the six handlers
    // differ in key and in kind.
    for (uint32_t nKind = 0; nKind <= 5; ++nKind) {
        auto* pHandler = AddHandler<gcStateHandler>(pOver->m_handlers, pOver, pool,
                                                    objects.m_pMessages->Get(static_cast<int>(nKind)), nKind);
        pHandler->m_target = PairOf(pNew);
        pHandler->m_function.m_handle = cHandleT<gcStateMachine>(&machine);
        pHandler->m_function.m_subHandle.m_nSubHandle = pFunction->m_nId;
        // The times run from -0.5 for kind 0 through 0 for kind 1 up to 2.0 for kind 5, so a
        // negative and a zero time are both saved.
        pHandler->m_time.Set(Seconds(pool, pHandler, 0.5f * static_cast<float>(nKind) - 0.5f));
    }
    // Actions that hold the state statements.
    gcStateHandlerBase* pActions = pOver->m_handlers[1];
    auto* pEvent = static_cast<gcEvent*>(gcEvent::New(&pool, pActions));
    pActions->m_pActions.Set(pEvent);
    auto* pChange = static_cast<gcDoChangeState*>(gcDoChangeState::New(&pool, pEvent));
    pChange->m_target = baseState;
    pChange->m_time.Set(Seconds(pool, pChange, 2.0f));
    auto* pCall = static_cast<gcDoStateFunction*>(gcDoStateFunction::New(&pool, pEvent));
    // Reuses the function pair that the loop stored in this handler, so the statement and its
    // handler name the same function.
    pCall->m_function = pActions->m_function;
    auto* pParent = static_cast<gcDoStateParentHandler*>(gcDoStateParentHandler::New(&pool, pEvent));
    // The three statements are chained by hand in the order change, call, parent; the event is
    // then given just the head, from which the others are reached.
    pChange->SetNext(pCall);
    pCall->SetNext(pParent);
    pEvent->GetActions().SetFirst(pChange);

    AddHandler<gcStateHandler>(pNew->m_handlers, pNew, pool,
                               gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_EnterState),
                               gcStateHandlerBase::KIND_HANDLED);
    auto* pInclude = AddHandler<gcStateDefaultHandler>(machine.m_defaultHandlers, &machine, pool,
                                                       objects.m_pMessages->Get(2), gcStateHandlerBase::KIND_HANDLED);
    // The size and the fill value come together: one entry here, while the exclude list below gets
    // the same base state twice.
    pInclude->m_include.SetSize(1, PairOf(pOver));
    auto* pExclude = AddHandler<gcStateDefaultHandler>(
        machine.m_defaultHandlers, &machine, pool,
        gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_Update), gcStateHandlerBase::KIND_HANDLED);
    pExclude->m_exclude.SetSize(2, baseState);
}

void Rings(FuzzStateMachines& objects, cMemPool& pool)
{
    gcStateMachine& machine = *objects.m_pMachine;
    machine.SetBase(cHandleT<gcStateMachine>(&machine));
    // The first state has to start without a base, since the second does not exist yet; its base
    // is set once the second has been made, which closes the ring.
    gcState* pA = AddState(machine, pool, gcStatePair());
    gcState* pB = AddState(machine, pool, PairOf(pA));
    pA->SetBaseState(PairOf(pB));
    machine.m_initialState = PairOf(pA);
    gcEnumerationKey const enter = gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_EnterState);
    // Entering the first state asks for the second, and entering the second forces the first, so
    // both kinds of change take part in the loop.
    AddHandler<gcStateHandler>(pA->m_handlers, pA, pool, enter, gcStateHandlerBase::KIND_CHANGE_STATE)->m_target =
        PairOf(pB);
    AddHandler<gcStateHandler>(pB->m_handlers, pB, pool, enter, gcStateHandlerBase::KIND_FORCE_CHANGE_STATE)->m_target =
        PairOf(pA);
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz state machine seeds", 1u << 20, 0);
    // The globals are made before the first machine is built and deleted after the last one is
    // destroyed.
    gcGameGlobals::New(&FuzzGlobalsPool(), nullptr);
    for (auto [pName, build] : {std::pair{"full", &Full}, std::pair{"rings", &Rings}}) {
        FuzzStateMachines objects;
        if (!objects.Create(&pool))
            return;
        build(objects, pool);
        seeds.Add(pName, FuzzSeeds::Saved(*objects.m_pMachine));
        objects.Destroy();
    }
    delete gcGameGlobals::s_pInstance;
}
