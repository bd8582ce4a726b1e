#pragma once
// What the state-machine targets and their seeds share: a factory with
// groups of enumerations, functions and state machines holding, under known
// GUIDs, an indexed message enumeration, a loaded base machine with two
// states (one overriding nothing, one with handlers) and the machine the
// input loads into (not yet loaded); the game globals, whose "Events" give
// the system messages, in a pool of their own.
#include "core/cGUID.h"
#include "core/cMemPool.h"
#include "fuzz/support/FuzzSupport.h"
#include "game/gcGameGlobals.h"
#include "script/gcEnumeration.h"
#include "script/gcStateHandler.h"
#include "script/gcStateMachine.h"
#include "tests/fixtures/TestFactory.h"

inline constexpr cGUID kFuzzMessagesGuid{0x534D4600, 1};
inline constexpr cGUID kFuzzBaseMachineGuid{0x534D4600, 2};
inline constexpr cGUID kFuzzMachineGuid{0x534D4600, 3};
inline constexpr int kFuzzMessageCount = 6;

struct FuzzStateMachines {
    TestFactory* m_pFactory = nullptr;
    gcEnumeration* m_pMessages = nullptr;
    gcStateMachine* m_pBase = nullptr;
    gcStateMachine* m_pMachine = nullptr;

    // The objects in pPool's new factory; false when they cannot be made.
    bool Create(cMemPool* pPool)
    {
        m_pFactory = TestFactory::Create(pPool, {172, 117, 183});
        if (!m_pFactory)
            return false;
        m_pMessages = static_cast<gcEnumeration*>(
            m_pFactory->CreateObject(gcEnumeration::Type(), kFuzzMessagesGuid, false, 0, true));
        m_pBase = static_cast<gcStateMachine*>(
            m_pFactory->CreateObject(gcStateMachine::Type(), kFuzzBaseMachineGuid, false, 0, true));
        m_pMachine = static_cast<gcStateMachine*>(
            m_pFactory->CreateObject(gcStateMachine::Type(), kFuzzMachineGuid, false, 0, true));
        if (!m_pMessages || !m_pBase || !m_pMachine)
            return false;
        m_pMessages->SetLoadResult(true);
        m_pMessages->m_nEnumFlags = gcEnumeration::FLAG_INDEXED;
        m_pMessages->m_nCount = kFuzzMessageCount;
        m_pBase->SetLoadResult(true);
        for (int i = 0; i < 2; ++i) {
            auto* pState = static_cast<gcState*>(gcState::New(pPool, m_pBase));
            if (!pState)
                return false;
            pState->m_nId = static_cast<uint32_t>(i) | 0x00050000u;
            m_pBase->m_states.Add(pState);
        }
        auto* pHandler = static_cast<gcStateHandler*>(gcStateHandler::New(pPool, m_pBase->m_states[1]));
        if (!pHandler)
            return false;
        pHandler->m_key = m_pMessages->Get(1);
        pHandler->m_nKind = gcStateHandlerBase::KIND_CHANGE_STATE;
        m_pBase->GetState(0, &pHandler->m_target);
        m_pBase->m_states[1]->m_handlers.Add(pHandler);
        m_pBase->BuildVTable();
        return true;
    }
    // Cleans and deletes the factory with everything in it.
    void Destroy()
    {
        if (!m_pFactory)
            return;
        m_pFactory->Clean(false);
        delete m_pFactory;
        m_pFactory = nullptr;
    }
};

// The globals' pool, shared by every run.
inline cMemPool& FuzzGlobalsPool()
{
    static cDynamicMemPool s_pool("Fuzz state globals", 64 * 1024, 0);
    return s_pool;
}
