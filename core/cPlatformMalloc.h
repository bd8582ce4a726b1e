#pragma once
// The console heaps: the first heap use (in practice the global pool's
// creation) brings up the kit, restores the save region and turns the two OS
// arenas into one expanded heap each, MEM1 and MEM2. Files that need only
// heap memory include this header, not the pools.

// Creates the MEM1 and MEM2 heaps once: OSInit, the save region's restore,
// then each heap over its whole arena. Later calls do nothing.
void cHandleMemInit();

// nSize bytes from the MEM1 heap (bMEM1) or the MEM2 heap, aligned for any
// type; null for 0 bytes or when the heap is exhausted.
void* cPlatformMalloc(unsigned long nSize, bool bMEM1);

// Returns memory to the MEM1 heap (bMEM1) or the MEM2 heap; null is ignored.
void cPlatformFree(void* pMemory, bool bMEM1);

// n rounded up to a multiple of 16.
constexpr unsigned int cAlign16(unsigned int n) { return (n + 15) & ~15u; }
