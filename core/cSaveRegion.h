#pragma once
// The 128 bytes handed on from one run of the program to the next: the
// console keeps them in its main memory at 0x80700000 over a restart, which
// the host kit stands in for with a block of its own. No part of the system
// reads or changes the content; it is only carried across.
#include <cstdint>

class cSaveRegion {
public:
    static constexpr unsigned int s_nSize = 128;

    // What the previous run handed on, restored at program start.
    static uint8_t s_resetSaveRegion[s_nSize];

    // Copies the kept memory into s_resetSaveRegion. The heap set-up runs it
    // right after OSInit, before any heap covers that memory on the console.
    static void HandleRestoreSaveRegion();
};
