/*
 * Keeps one atomic flag, so threads can set and test it without a lock.
 */
#include "sdk/ai.h"

#include <atomic>

namespace {

std::atomic<bool> s_bInit{false};

} // namespace

void AIInit(uint8_t*) { s_bInit = true; }

bool AIIsInit() { return s_bInit; }

uint32_t AIGetDSPSampleRate() { return AI_SAMPLERATE_32KHZ; }

void AIHostReset() { s_bInit = false; }
