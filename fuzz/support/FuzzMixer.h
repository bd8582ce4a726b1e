#pragma once
// What the mixer targets share: the samples a voice plays, placed in an
// arena block of exactly their size (the rest of the block poisoned, so the
// address sanitizer sees any read past them), and the mixer's output
// captured.
#include "core/cPlatformMalloc.h"
#include "fuzz/support/FuzzSupport.h"
#include "sdk/ax.h"
#include "sdk/mem.h"

#include <cstring>
#include <vector>

// The largest samples a mixer target places.
inline constexpr size_t kFuzzMaxSamples = 8192;

// Readies the mixer to be driven by the target (no mixer thread) and places
// the samples of an input, the bytes after its nHeader header bytes, in the
// arena block; null when the input is shorter than its header or its
// samples are more than kFuzzMaxSamples. One block for every input: freeing
// a block re-poisons the heap's whole free space, which would cost more than
// the mix.
inline uint8_t* FuzzPlaceSamples(uint8_t const* pData, size_t nSize, size_t nHeader)
{
    if (nSize < nHeader || nSize - nHeader > kFuzzMaxSamples)
        return nullptr;
    AXHostSetMixerThread(false);
    static auto* const s_pBlock = static_cast<uint8_t*>(cPlatformMalloc(kFuzzMaxSamples, false));
    FuzzCheck(s_pBlock != nullptr, "no arena block for the data");
    MEMUnpoisonRange(s_pBlock, kFuzzMaxSamples);
    std::memcpy(s_pBlock, pData + nHeader, nSize - nHeader);
    MEMPoisonRange(s_pBlock + (nSize - nHeader), kFuzzMaxSamples - (nSize - nHeader));
    return s_pBlock;
}

// An output sink (AXHostSetOutputSink) appending to the std::vector<int16_t>
// pUser names.
inline void FuzzCaptureOutput(int16_t const* pStereo, uint32_t nSamples, void* pUser)
{
    auto* pOut = static_cast<std::vector<int16_t>*>(pUser);
    pOut->insert(pOut->end(), pStereo, pStereo + 2 * nSamples);
}
