// A state machine loaded through cObject::Load from its own file (its
// states, handlers, state functions and default handlers read through the
// registry) in a factory holding a base machine and a message enumeration
// that its handle records may name, so that base chains, base states and
// pairs can come back on themselves or name objects of other classes.
//
// What read is exercised: the table built again and rebuilt after Reset,
// every state's name and derived state, every pair's text, a copy, the
// reference walk, and the machine written and read back as the same bytes;
// then an instance started and sent every message of the enumeration and
// the system messages, with changes to every state, forced and not. Every
// walk must end, the depth and change context must be back at rest, and
// the pool must be as it was.
#include "fuzz/support/FuzzStateMachines.h"

#include "core/cStr.h"
#include "game/gcStateMessages.h"
#include "script/gcExpression.h"
#include "script/gcStateInfo.h"

#include <cstring>

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz state machines", 1u << 20, 0);
    return s_pool;
}

void ClearMarks(cObject* pObject)
{
    pObject->SetFlags(static_cast<uint16_t>(pObject->GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));
}

void ExerciseMachine(FuzzStateMachines& objects, bool bLoaded, cMemPool& pool)
{
    gcStateMachine& machine = *objects.m_pMachine;
    if (bLoaded)
        FuzzCheckReadsBackAsNew(machine, &pool);
    machine.BuildVTable();
    machine.Reset(&pool, true);
    machine.BuildVTable();
    FuzzCheck(machine.GetChainLength() >= 1, "a machine's chain does not hold it");
    for (int i = 0; i < machine.GetVTableSize(); ++i) {
        gcStatePair pair;
        machine.GetVTableEntry(i).Get(&pair);
        // An id whose index is not its slot's makes an entry name another
        // slot, or nothing; never an object that is no machine.
        FuzzCheck(pair == gcStatePair() || pair.Get(), "a table entry names no machine");
    }
    char text[gcExpression::s_nTextCapacity];
    for (int i = 0; i < machine.m_states.GetSize(); ++i) {
        gcState const* pState = machine.m_states[i];
        if (!pState)
            continue;
        FuzzCheck(std::strlen(pState->GetName()) <= cName::s_nMaxLength, "a name runs past a name");
        gcStatePair own;
        machine.GetState(i, &own);
        machine.FindDerivedState(own);
        machine.FindDerivedState(pState->GetBaseStatePair());
        text[0] = '\0';
        gcAppendStatePairText(text, pState->GetBaseStatePair());
        for (int j = 0; j < pState->m_handlers.GetSize(); ++j)
            if (gcStateHandlerBase const* pHandler = pState->m_handlers[j])
                pHandler->GetName(text);
    }
    for (int i = 0; i < machine.m_functions.GetSize(); ++i) {
        gcStateFunctionPair pair{cHandleT<gcStateMachine>(&machine), {}};
        if (machine.m_functions[i])
            pair.m_subHandle.m_nSubHandle = machine.m_functions[i]->m_nId;
        text[0] = '\0';
        gcAppendFunctionPairText(text, pair);
    }

    ClearMarks(&machine);
    ClearMarks(objects.m_pBase);
    ClearMarks(objects.m_pMessages);
    int nVisits = 0;
    machine.VisitReferences(
        0x0200, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
    ClearMarks(&machine);
    ClearMarks(objects.m_pBase);
    ClearMarks(objects.m_pMessages);

    auto* pCopy = static_cast<gcStateMachine*>(gcStateMachine::New(&pool, nullptr));
    FuzzCheck(pCopy != nullptr, "the copy cannot be made");
    pCopy->AssignCopy(&machine);
    FuzzCheck(pCopy->m_states.GetSize() == machine.m_states.GetSize(), "a copy holds other states");
    delete pCopy;
}

void ExerciseInstance(FuzzStateMachines& objects)
{
    gcStateMachine& machine = *objects.m_pMachine;
    gcStateInfo info;
    info.m_pMachine = &machine;
    info.m_pendingState = machine.m_initialState;
    gcEventParams params;
    gcEventStackData data;
    auto rest = [&] {
        FuzzCheck(info.m_nDepth == 0, "a delivery left its depth");
        FuzzCheck(info.m_pChangeContext == nullptr, "a delivery left its change context");
        FuzzCheck(gcStateInfo::s_pCurStateInfo == nullptr, "a delivery left the running instance");
    };
    info.Send(gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_Start), params, data);
    rest();
    for (int nRound = 0; nRound < 2; ++nRound) {
        for (int i = 0; i <= gcStateMessages::gcSystemMessage_Start; ++i) {
            info.Send(gcStateInfo::GetSystemMessage(i), params, data);
            rest();
        }
        for (int i = 0; i < kFuzzMessageCount; ++i) {
            info.Send(objects.m_pMessages->Get(i), params, data);
            rest();
        }
        for (int i = 0; i < machine.m_states.GetSize(); ++i) {
            gcStatePair target;
            machine.GetState(i, &target);
            info.ChangeState(target, params, data, 10, nRound == 1);
            info.Send(gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_Update), params, data);
            rest();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    cStr path;
    {
        FuzzPoolCheck globalsCheck(FuzzGlobalsPool());
        FuzzPoolCheck check(pool);
        FuzzCheck(gcGameGlobals::New(&FuzzGlobalsPool(), nullptr) != nullptr, "the globals cannot be made");
        FuzzStateMachines objects;
        FuzzCheck(objects.Create(&pool), "the factory cannot be made");
        objects.m_pMachine->GetFilename(&path);
        FuzzDisc::Put(path.Get(), pData, nSize);
        bool const bLoaded = objects.m_pMachine->Load();
        ExerciseMachine(objects, bLoaded, pool);
        ExerciseInstance(objects);
        objects.Destroy();
        delete gcGameGlobals::s_pInstance;
    }
    FuzzDisc::Remove(path.Get());
    return 0;
}
