#pragma once
// The kit's audio interface on this host: the output's sample rate. The
// mixer (sdk/ax.h) does the work; the interface only records that it was
// brought up.
#include <cstdint>

constexpr uint32_t AI_SAMPLERATE_32KHZ = 32000;
constexpr uint32_t AI_SAMPLERATE_48KHZ = 48000;

// Brings up the interface; the stack is the console's interrupt stack,
// unused on this host (null is fine). Later calls do nothing.
void AIInit(uint8_t* pStack);
bool AIIsInit();
// The rate the mixer's output runs at: 32,000 samples a second.
uint32_t AIGetDSPSampleRate();

// Test face: back to before AIInit.
void AIHostReset();
