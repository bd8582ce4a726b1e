#include "core/cRand.h"

#include "core/cDateTime.h"

#include <ctime>
#include <thread>

std::atomic<uint32_t> nIRandSeed{0};
std::atomic<uint32_t> nIRandCounter{0};

uint32_t s_nRandSeed = static_cast<uint32_t>(std::time(nullptr));
uint32_t s_nRandCounter = 0;

namespace {

// The draw number nIndex of the source with seed nSeed. All arithmetic wraps
// at 32 bits. The constants are 790,753 and 1,376,317,711 (0x5208F10F); the
// divisor of the last term is never 0 since bit 0 is set.
uint32_t Noise(uint32_t nSeed, uint32_t nIndex)
{
    uint32_t x = nSeed + 59u * (nIndex + nSeed);
    x ^= x << 13;
    uint32_t const nDivisor = ((nIndex + 1u) & 0xFFFFFu) | 1u;
    return x * (x * x * 15731u + 790753u) + 1376317711u / nDivisor;
}

// cIRand's first-draw guard: unseeded, being seeded by one thread, seeded.
enum : int { kUnseeded, kSeeding, kSeeded };
std::atomic<int> s_nIRandSeedState{kUnseeded};

void EnsureIRandSeeded()
{
    if (s_nIRandSeedState.load(std::memory_order_acquire) == kSeeded) {
        return;
    }
    int nExpected = kUnseeded;
    if (s_nIRandSeedState.compare_exchange_strong(nExpected, kSeeding)) {
        nIRandSeed.store(cDateTime::Now(), std::memory_order_relaxed);
        s_nIRandSeedState.store(kSeeded, std::memory_order_release);
        return;
    }
    // Another thread is taking the seed: no draw may use it before it is set.
    while (s_nIRandSeedState.load(std::memory_order_acquire) != kSeeded) {
        std::this_thread::yield();
    }
}

} // namespace

uint32_t cIRand()
{
    EnsureIRandSeeded();
    uint32_t const nIndex = nIRandCounter.fetch_add(1, std::memory_order_relaxed);
    return Noise(nIRandSeed.load(std::memory_order_relaxed), nIndex);
}

uint32_t cRand() { return Noise(s_nRandSeed, s_nRandCounter++); }

void cGetRandomSeed(unsigned int* pSeed, unsigned int* pCounter)
{
    *pSeed = s_nRandSeed;
    *pCounter = s_nRandCounter;
}

void cSetRandomSeed(unsigned int nSeed, unsigned int nCounter)
{
    s_nRandSeed = nSeed;
    s_nRandCounter = nCounter;
}

void cHostSetIRandSeed(unsigned int nSeed, unsigned int nCounter)
{
    nIRandSeed.store(nSeed, std::memory_order_relaxed);
    nIRandCounter.store(nCounter, std::memory_order_relaxed);
    s_nIRandSeedState.store(kSeeded, std::memory_order_release);
}
