#pragma once
// The kit's speaker encoder on this host: 16-bit samples to the remote
// speaker's 4-bit format, two samples a byte (the first in the high nibble),
// so 40 samples make 20 bytes.
//
// The coder is our own adaptive one, documented here so that a decoder can
// follow it: a predicted value p (16-bit) and a step index k (0..88) into
// the 89-entry step table of the usual 4-bit adaptive scheme (7, 8, 9, ...
// 32767). For each sample x with step s = table[k]:
//   d = x - p; the nibble's bit 3 is the sign of d; bits 2..0 are |d| in
//   units of s/4, (|d| x 4 / s) limited to 7;
//   p += sign x ((2 x bits + 1) x s / 8), clamped to 16 bits;
//   k += adjust[bits] (-1, -1, -1, -1, 2, 4, 6, 8), limited to 0..88.
// The decoder applies the same update to the nibbles. The state lives in the
// caller's 32-byte record (p, k; the rest zero) and carries across calls, so
// blocks of any size encode like one long block.
#include <cstdint>

// A speaker encoder's state; zero it (or pass WENC_FLAG_FIRST) to start.
struct WENCInfo {
    uint8_t data[32];
};

// Encoding flags: start afresh (the state is reset first), or continue.
constexpr uint32_t WENC_FLAG_FIRST = 0x1;
constexpr uint32_t WENC_FLAG_CONT = 0x0;

// Encodes nSamples samples into pOut ((nSamples + 1) / 2 bytes; an odd last
// sample fills a high nibble, the low one 0). Returns the bytes written; 0
// for a negative count or null pointers.
int32_t WENCGetEncodeData(WENCInfo* pInfo, uint32_t nFlag, int16_t const* pSamples, int32_t nSamples, uint8_t* pOut);

// Host: decodes nSamples samples from pData with a decoder state of the
// same form (WENC_FLAG_FIRST resets it); the speaker's side of the coder.
// Returns the samples written.
int32_t WENCHostDecode(WENCInfo* pInfo, uint32_t nFlag, uint8_t const* pData, int32_t nSamples, int16_t* pOut);
