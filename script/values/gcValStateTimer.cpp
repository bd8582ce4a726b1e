/*
 * Lets a script read and set the timer of the current state, in seconds. It stores nothing of its
 * own: both accessors go through gcStateInfo::s_pCurStateInfo, and when that is null reading gives
 * 0.0 and setting does nothing.
 */
#include "script/values/gcValStateTimer.h"

#include "core/cSaturate.h"
#include "core/cTimeValue.h"
#include "script/gcStateInfo.h"
#include "script/gcStatementBlocks.h"

C_TYPE_DEFINE(gcValStateTimer, gcLValue, .m_nTypeId = 279);

namespace {

constexpr unsigned int kVersion = 1;

} // namespace

void gcValStateTimer::Write(cFile& file) const
{
    gcWriteNested<gcLValue>(*this, file, kVersion, [](cWriteBlock&) {});
}

bool gcValStateTimer::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcLValue>(*this, file, pPool, kVersion, [](cReadBlock&) {});
}

float gcValStateTimer::Evaluate() const
{
    gcStateInfo const* pInfo = gcStateInfo::s_pCurStateInfo;
    return pInfo ? pInfo->m_stateTimer.GetSeconds() : 0.0f;
}

void gcValStateTimer::Set(float fValue)
{
    gcStateInfo* pInfo = gcStateInfo::s_pCurStateInfo;
    if (!pInfo)
        return;
    int const nTicks = cTruncSat<int>(fValue * static_cast<float>(cTimeValue::TICKS_PER_SECOND));
    // A time that comes to 0 ticks is stored as 1, so Set(0.0) leaves the timer at one tick, not
    // zero.
    pInfo->m_stateTimer = nTicks == 0 ? 1 : nTicks;
}

void gcValStateTimer::GetText(char* pBuffer) const { AppendText(pBuffer, "[StateTimer]"); }
