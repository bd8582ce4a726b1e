#pragma once
// The engine's time: a signed 32-bit count of ticks of 1/600 second.
#include <cstdint>

class cInStream;
class cOutStream;

class cTimeValue {
public:
    static constexpr int TICKS_PER_SECOND = 600;
    // The float nearest 1/600 (bit pattern 0x3ADA740E).
    static constexpr float SECONDS_PER_TICK = 1.0f / 600.0f;

    int32_t m_nTicks;

    // A time of nTicks ticks.
    constexpr cTimeValue(int nTicks) : m_nTicks(nTicks) {}

    constexpr cTimeValue(cTimeValue const& other) = default;
    cTimeValue& operator=(cTimeValue const& other) = default;
    // Adds the ticks, wrapping as 32-bit integers do.
    cTimeValue& operator+=(cTimeValue other);
    // The ticks.
    operator int() const { return m_nTicks; }

    // The time in seconds: the ticks as a float times SECONDS_PER_TICK.
    float GetSeconds() const;

    // The ticks as a signed 32-bit integer with the two-value shortcut: 0 and
    // 1 take two bits, any other value 33.
    void Write(cOutStream& out) const;
    void Read(cInStream& in);
};
