#pragma once
// The calendar clock.
#include <cstdint>

class cDateTime {
public:
    // The current calendar time in seconds since 1970-01-01 (the standard
    // library's time), cut to 32 bits.
    static uint32_t Now();
};
