#pragma once
// The two random sources. Both draw from the same integer-noise formula of a
// seed and a draw counter, with separate state:
// - cIRand, seeded from the calendar clock on its first draw, for values
//   that may differ from console to console (GUIDs, names, handle tags,
//   particles). It is drawn on the loader thread as well as on the main
//   thread, so its counter and first-draw guard are atomic.
// - cRand, whose seed and counter are read and set, for gameplay values that
//   every console of a network game must agree on (the network game carries
//   its seed and counter). Main thread only.
// Every result covers the whole 32-bit range; users scale it.
#include <atomic>
#include <cstdint>

// cIRand's state: the seed (fixed at the first draw) and the draws so far.
extern std::atomic<uint32_t> nIRandSeed;
extern std::atomic<uint32_t> nIRandCounter;

// cRand's state: the seed (the calendar time at program start, or as set)
// and the draws so far (or as set).
extern uint32_t s_nRandSeed;
extern uint32_t s_nRandCounter;

// One draw of the console-local source.
uint32_t cIRand();

// One draw of the source kept in step between the consoles of a network game.
uint32_t cRand();

// Gives cRand's seed and counter.
void cGetRandomSeed(unsigned int* pSeed, unsigned int* pCounter);

// Sets cRand's seed and counter; the draws that follow repeat those made
// after the same seed and counter before.
void cSetRandomSeed(unsigned int nSeed, unsigned int nCounter);

// Host only: fixes cIRand's seed and counter, as its first draw would
// (the host's deterministic run sets them before any other thread draws).
void cHostSetIRandSeed(unsigned int nSeed, unsigned int nCounter);
