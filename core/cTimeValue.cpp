#include "core/cTimeValue.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"

cTimeValue& cTimeValue::operator+=(cTimeValue other)
{
    // Unsigned arithmetic: the wrap is defined there and gives the same bits.
    m_nTicks = static_cast<int32_t>(static_cast<uint32_t>(m_nTicks) + static_cast<uint32_t>(other.m_nTicks));
    return *this;
}

float cTimeValue::GetSeconds() const { return static_cast<float>(m_nTicks) * SECONDS_PER_TICK; }

void cTimeValue::Write(cOutStream& out) const { out.Write(static_cast<int>(m_nTicks), 32, true); }

void cTimeValue::Read(cInStream& in)
{
    int nTicks = 0;
    in.Read(nTicks, 32, true);
    m_nTicks = nTicks;
}
