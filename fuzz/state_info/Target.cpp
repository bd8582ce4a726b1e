// The bit-stream form of a state-machine instance, as network packets and
// saved games carry it (gcStateInfo::Read), for an instance running the
// target factory's base machine; the keys may name that machine, the
// message enumeration (another class) or nothing.
//
// What read names a state of a machine or nothing, flag bit 0 is clear and
// nothing was sent; written again and read back it gives the same fields;
// a delivery afterwards ends at rest.
#include "fuzz/support/FuzzStateMachines.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcStateMessages.h"
#include "script/gcStateInfo.h"

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz state instances", 256 * 1024, 0);
    return s_pool;
}

bool NamesAMachineOrNothing(gcStatePair const& pair) { return pair.Get() != nullptr || pair.m_handle.m_nHandle == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzPoolCheck globalsCheck(FuzzGlobalsPool());
    FuzzPoolCheck check(pool);
    FuzzCheck(gcGameGlobals::New(&FuzzGlobalsPool(), nullptr) != nullptr, "the globals cannot be made");
    FuzzStateMachines objects;
    FuzzCheck(objects.Create(&pool), "the factory cannot be made");
    gcStateMachine* pMachine = objects.m_pBase;
    pMachine->GetState(1, &pMachine->m_initialState);

    gcStateInfo info;
    info.m_pMachine = pMachine;
    info.m_nFlags = gcStateInfo::s_nNoUpdateHandler;
    cInStream in(pData, static_cast<int>(nSize));
    info.Read(in);
    FuzzCheck(info.m_nFlags == 0, "the read left flag bit 0");
    FuzzCheck(NamesAMachineOrNothing(info.m_currentState) && NamesAMachineOrNothing(info.m_pendingState),
              "a state names an object that is no machine");

    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof buffer);
    info.Write(out);
    FuzzCheck(!out.m_bOverflow, "the instance does not fit a message");
    gcStateInfo back;
    back.m_pMachine = pMachine;
    cInStream again(buffer, sizeof buffer);
    back.Read(again);
    FuzzCheck(back.m_currentState == info.m_currentState && back.m_pendingState == info.m_pendingState &&
                  back.m_stateTimer == info.m_stateTimer && back.m_pendingTimer == info.m_pendingTimer,
              "the instance changed on its way");

    gcEventParams params;
    gcEventStackData data;
    info.Send(objects.m_pMessages->Get(1), params, data);
    info.Send(gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_Start), params, data);
    FuzzCheck(info.m_nDepth == 0 && info.m_pChangeContext == nullptr, "a delivery did not end at rest");
    objects.Destroy();
    delete gcGameGlobals::s_pInstance;
    return 0;
}
