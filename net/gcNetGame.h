#pragma once
// The game's side of the network. Only the network game flags are here so
// far: the whole framework tests them to decide who simulates what.
#include <cstdint>

class gcNetGame {
public:
    // Bits of s_nFlags.
    static constexpr uint32_t s_nRunning = 0x1;     // a network game runs
    static constexpr uint32_t s_nClient = 0x2;      // this console is a client
    static constexpr uint32_t s_nServer = 0x4;      // this console is the server
    static constexpr uint32_t s_nStartState = 0x8;  // copy of the configuration's start-state flag
    static constexpr uint32_t s_nSeedShared = 0x10; // the random seed was shared with the joined peers

    // The network game flags; 0 offline.
    static uint32_t s_nFlags;
};
