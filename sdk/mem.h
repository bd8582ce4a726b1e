#pragma once
// The kit's memory layer on this host: expanded heaps, each managing one
// memory range that the caller hands over (in practice a whole OS arena).
//
// A heap keeps its bookkeeping inside the range: a head at the start, and a
// 32-byte header before every block, used or free. Free blocks are kept in
// address order and merged with their neighbours when a block comes back, so
// a heap whose blocks have all been freed is one free block again. Every
// block is aligned for any type (alignof(std::max_align_t)) or more.
//
// Host differences: every heap takes a host mutex around each call, whatever
// its options say, because host threads run truly in parallel. Freeing an
// address that the heap did not hand out (another heap's, a pool's, one freed
// twice) stops the program with a message, as the console would fault.
//
// In the sanitizer build (ENGINE_SANITIZE) the free space of every heap and
// the bytes of a block past the size asked for are poisoned, so that
// AddressSanitizer reports any access to them. MEMPoisonRange and
// MEMUnpoisonRange are that host face, for the allocators built on a heap.
#include <cstddef>
#include <cstdint>

#if ENGINE_SANITIZE
#include <sanitizer/asan_interface.h>
#endif

struct MEMiHeapHead; // lives at the start of the heap's range; private to the kit
using MEMHeapHandle = MEMiHeapHead*;

constexpr MEMHeapHandle MEM_HEAP_INVALID_HANDLE = nullptr;

// Creates an expanded heap over nSize bytes from pStart. nOptions is
// accepted and carried; no option changes behaviour here. Returns
// MEM_HEAP_INVALID_HANDLE when the range is null or too small for the head
// and one block.
MEMHeapHandle MEMCreateExpHeapEx(void* pStart, uint32_t nSize, uint16_t nOptions);

// Allocates nSize bytes aligned to nAlignment (a power of two; values below
// alignof(std::max_align_t) mean that alignment). Null for size 0, for an
// alignment that is not a positive power of two, and when no free block is
// large enough. The block's content is undefined.
void* MEMAllocFromExpHeapEx(MEMHeapHandle hHeap, uint32_t nSize, int nAlignment);

// Returns a block to the heap that handed it out; null is ignored.
void MEMFreeToExpHeap(MEMHeapHandle hHeap, void* pBlock);

// Test face: the bytes of all free blocks together (headers not counted).
uint32_t MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle hHeap);

// Test face: the size of the largest block the heap could hand out now with
// the given alignment.
uint32_t MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle hHeap, int nAlignment);

// Ends the heap and returns the start of its range, usable again as plain
// memory (unpoisoned). Blocks still in use are abandoned with it.
void* MEMDestroyExpHeap(MEMHeapHandle hHeap);

// Host face: in the sanitizer build, marks nSize bytes from p as not to be
// touched (MEMPoisonRange) or usable again (MEMUnpoisonRange). AddressSanitizer
// tracks 8-byte granules: poisoning never takes bytes outside the range, so
// the bytes of a poisoned range that share a granule with usable bytes after
// it stay usable. Nothing in other builds.
#if ENGINE_SANITIZE
inline void MEMPoisonRange(void const* p, size_t nSize) { ASAN_POISON_MEMORY_REGION(p, nSize); }
inline void MEMUnpoisonRange(void const* p, size_t nSize) { ASAN_UNPOISON_MEMORY_REGION(p, nSize); }
#else
inline void MEMPoisonRange(void const*, size_t) {}
inline void MEMUnpoisonRange(void const*, size_t) {}
#endif
