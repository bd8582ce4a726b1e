// Seeds of the state-instance target, written by the instance's own
// writer: at the initial state with both timers off; in the other state
// with a change pending and both timers running; a pending state of the
// message enumeration (another class).
#include "fuzz/support/FuzzStateMachines.h"

#include "core/cOutStream.h"
#include "script/gcStateInfo.h"

namespace {

FuzzBytes Stream(gcStateInfo const& info)
{
    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof buffer);
    info.Write(out);
    return FuzzBytes(buffer, buffer + (out.m_nBitPos + 7) / 8);
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz state instance seeds", 256 * 1024, 0);
    FuzzStateMachines objects;
    if (!objects.Create(&pool))
        return;
    gcStateMachine* pMachine = objects.m_pBase;
    pMachine->GetState(1, &pMachine->m_initialState);
    gcStateInfo info;
    info.m_pMachine = pMachine;
    info.m_currentState = pMachine->m_initialState;
    seeds.Add("initial", Stream(info));
    pMachine->GetState(0, &info.m_currentState);
    info.m_pendingState = pMachine->m_initialState;
    info.m_stateTimer = 900;
    info.m_pendingTimer = 1;
    seeds.Add("pending", Stream(info));
    info.m_pendingState.m_handle.m_nHandle = objects.m_pMessages->GetHandle();
    seeds.Add("other_class", Stream(info));
    objects.Destroy();
}
