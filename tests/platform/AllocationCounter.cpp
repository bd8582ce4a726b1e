/*
 * Counts in the plain operator new, which the array form calls, so one new[] adds one. The deletes
 * leave the count alone, so a test compares two readings.
 */
#include "tests/platform/AllocationCounter.h"

#include <cstdlib>
#include <new>

// GCC, seeing malloc paired with operator delete, would call it a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
thread_local long t_nAllocations = 0;
} // namespace

long AllocationCount() { return t_nAllocations; }

void* operator new(std::size_t nSize)
{
    ++t_nAllocations;
    // malloc(0) may return null, so an empty request asks for one byte.
    if (void* p = std::malloc(nSize ? nSize : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t nSize) { return operator new(nSize); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
