/*
 * Turns 16-bit samples into 4-bit codes and back, with a step size that grows on loud changes and
 * shrinks on quiet ones. Encoder and decoder take the same path: load the state from the caller's
 * record, run the samples in order through one shared update, and store the state back. Sharing
 * that update keeps the encoder's prediction equal to the decoder's output. Each stream needs a
 * record of its own, and its blocks must be passed in order.
 */
#include "sdk/wenc.h"

#include <cstring>

namespace {

// The 89 steps of the usual 4-bit adaptive coder, about 1.1 apart.
constexpr int32_t kSteps[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int32_t kAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// The coder's state as kept in the caller's record: the prediction as a
// big-endian 16-bit value in bytes 0-1, the step index in byte 2.
struct State {
    int32_t nPredicted;
    int32_t nIndex;
};

State Load(WENCInfo const& info, uint32_t nFlag)
{
    // The record is not read here, so its bytes need not be initialised for a first call.
    if (nFlag & WENC_FLAG_FIRST)
        return {0, 0};
    // The cast through int16_t restores the sign: bytes 0xFF 0x38 join to 65336, which becomes
    // -200.
    int32_t const nPredicted = static_cast<int16_t>(static_cast<uint16_t>(info.data[0] << 8 | info.data[1]));
    // A byte can hold up to 255, so the limit of 88 below keeps the index inside kSteps.
    int32_t nIndex = info.data[2];
    return {nPredicted, nIndex > 88 ? 88 : nIndex};
}

void Store(WENCInfo& info, State const& state)
{
    std::memset(info.data, 0, sizeof(info.data));
    uint16_t const nBits = static_cast<uint16_t>(static_cast<int16_t>(state.nPredicted));
    info.data[0] = static_cast<uint8_t>(nBits >> 8);
    info.data[1] = static_cast<uint8_t>(nBits);
    info.data[2] = static_cast<uint8_t>(state.nIndex);
}

// Applies one nibble to the state, as the encoder and the decoder both do.
void Step(State& state, uint32_t nNibble)
{
    int32_t const nStep = kSteps[state.nIndex];
    uint32_t const nBits = nNibble & 7;
    // The added 1 is half a unit, which puts the result in the middle of the range the bits stand
    // for. At most 15 x 32767 is formed, well within 32 bits.
    int32_t const nDelta = static_cast<int32_t>(2 * nBits + 1) * nStep / 8;
    int32_t nValue = state.nPredicted + ((nNibble & 8) ? -nDelta : nDelta);
    nValue = nValue < -32768 ? -32768 : (nValue > 32767 ? 32767 : nValue);
    state.nPredicted = nValue;
    int32_t nIndex = state.nIndex + kAdjust[nBits];
    state.nIndex = nIndex < 0 ? 0 : (nIndex > 88 ? 88 : nIndex);
}

// From a fresh state a sample of 100 gives 100 x 4 / 7 = 57, limited to 7. Step then adds 15 x 7 /
// 8 = 13 to the prediction and raises the index to 8, so the next sample is measured in steps of
// 16.
uint32_t Encode(State& state, int32_t nSample)
{
    int32_t const nDiff = nSample - state.nPredicted;
    uint32_t const nSign = nDiff < 0 ? 8u : 0u;
    int32_t const nMagnitude = nDiff < 0 ? -nDiff : nDiff;
    int32_t nBits = nMagnitude * 4 / kSteps[state.nIndex];
    nBits = nBits > 7 ? 7 : nBits;
    uint32_t const nNibble = nSign | static_cast<uint32_t>(nBits);
    // The encoder follows the decoder's rounded value, not the true sample, so rounding errors do
    // not pile up.
    Step(state, nNibble);
    return nNibble;
}

} // namespace

int32_t WENCGetEncodeData(WENCInfo* pInfo, uint32_t nFlag, int16_t const* pSamples, int32_t nSamples, uint8_t* pOut)
{
    if (!pInfo || !pSamples || !pOut || nSamples < 0)
        return 0;
    State state = Load(*pInfo, nFlag);
    int32_t nBytes = 0;
    for (int32_t i = 0; i < nSamples; i += 2) {
        uint32_t const nHigh = Encode(state, pSamples[i]);
        // The filler nibble never reaches Step, so a decoder must be given the same odd count to
        // end in the same state.
        uint32_t const nLow = i + 1 < nSamples ? Encode(state, pSamples[i + 1]) : 0;
        pOut[nBytes++] = static_cast<uint8_t>(nHigh << 4 | nLow);
    }
    Store(*pInfo, state);
    return nBytes;
}

int32_t WENCHostDecode(WENCInfo* pInfo, uint32_t nFlag, uint8_t const* pData, int32_t nSamples, int16_t* pOut)
{
    if (!pInfo || !pData || !pOut || nSamples < 0)
        return 0;
    State state = Load(*pInfo, nFlag);
    for (int32_t i = 0; i < nSamples; ++i) {
        uint8_t const nByte = pData[i / 2];
        Step(state, (i & 1) ? (nByte & 0xF) : (nByte >> 4));
        pOut[i] = static_cast<int16_t>(state.nPredicted);
    }
    Store(*pInfo, state);
    return nSamples;
}
