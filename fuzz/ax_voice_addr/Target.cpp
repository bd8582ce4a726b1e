// The kit's mixer given voice addresses of every width: absolute 32-bit
// addresses (outside the arenas, or past 2^31 where a PCM16 sample address
// doubles past 32 bits), addresses relative to the samples that wrap
// around, and offsets inside them, set through AXSetVoiceAddr or the single
// setters in either order, and a current address set again while the voice
// plays, as the stream feeder sets it.
//
// Input: a flags byte (bit 0 PCM16, bit 1 loop, bits 2-3 the setters
// (modulo 3: AXSetVoiceAddr; end, loop then current; current, loop then
// end), bit 4 converter off, bit 5 a second frame after setting the fourth
// address as the current one); the rate (the byte x 1/64, 0 to 4.0); the
// header byte the voice starts with; the current, loop, end and later
// current address, 5 bytes each: a kind byte (modulo 3: an offset inside
// the samples, modulo their length plus one; an absolute address; the
// samples' first address plus the value, wrapping at 32 bits) and the value
// (big-endian 32 bits); then the samples, in an arena block of their size.
// An input whose voice could read arena bytes other than the samples is
// skipped (those bytes are the allocator's, and the address sanitizer
// guards them). Checks: a voice that can read no arena byte plays silence
// and stops; one that reads the samples ends between its lowest and highest
// address; the same input mixed twice gives the same samples.
#include "fuzz/support/FuzzMixer.h"
#include "fuzz/support/FuzzSupport.h"

#include "sdk/ax.h"
#include "sdk/mix.h"
#include "sdk/os.h"
#include "tests/fixtures/AdpcmEncoder.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kHeaderBytes = 23;

uint32_t Be32(uint8_t const* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
        p[3];
}

struct Voice {
    bool bPcm, bLoop;
    uint32_t address[4]; // current, loop, end, later current
};

// The byte range [first, last) of the arena addresses a voice may read:
// from the frame header before its lowest start to its end.
struct Range {
    uint64_t nFirst, nLast;
};

Range Readable(Voice const& v, bool bSecondFrame)
{
    uint32_t nLow = v.address[0];
    if (v.bLoop)
        nLow = std::min(nLow, v.address[1]);
    if (bSecondFrame)
        nLow = std::min(nLow, v.address[3]);
    uint32_t const nEnd = v.address[2];
    if (v.bPcm)
        return {uint64_t{nLow} * 2, std::max(uint64_t{nLow}, uint64_t{nEnd}) * 2};
    // Nibble n lies in byte n / 2; the last nibble read is the one before
    // the end.
    nLow &= ~15u;
    return {nLow / 2, (uint64_t{std::max(nLow, nEnd)} + 1) / 2};
}

bool Meets(Range const& r, uint64_t nFirst, uint64_t nLast) { return r.nFirst < nLast && nFirst < r.nLast; }

// Whether the range meets an arena byte outside [nSkipFirst, nSkipLast).
bool MeetsArenaBytes(Range const& r, uint64_t nSkipFirst, uint64_t nSkipLast)
{
    OSHostArena const arenas[] = {OSHostGetMEM1Arena(), OSHostGetMEM2Arena()};
    uint64_t const nBases[] = {OS_MEM1_PHYSICAL_BASE, OS_MEM2_PHYSICAL_BASE};
    for (int i = 0; i < 2; ++i) {
        uint64_t const nFirst = nBases[i];
        uint64_t const nLast = nFirst + arenas[i].nSize;
        if (Meets(r, nFirst, std::min(nLast, nSkipFirst)) || Meets(r, std::max(nFirst, nSkipLast), nLast))
            return true;
    }
    return false;
}

std::vector<int16_t> Play(uint8_t const* pInput, Voice const& v, bool bSilent)
{
    std::vector<int16_t> out;
    AXHostReset();
    MIXInit();
    AXInit();
    AXHostSetOutputSink(FuzzCaptureOutput, &out);
    uint8_t const nFlags = pInput[0];
    AXVPB* pVoice = AXAcquireVoice(1, nullptr, 0);
    AXPBADPCM adpcm = AdpcmTestParameters();
    adpcm.predScale = pInput[2];
    AXSetVoiceAdpcm(pVoice, &adpcm);
    AXPBADDR const addr{static_cast<uint16_t>(v.bLoop ? AXPBADDR_LOOP_ON : AXPBADDR_LOOP_OFF),
                        v.bPcm ? AX_PB_FORMAT_PCM16 : AX_PB_FORMAT_ADPCM, v.address[1], v.address[2], v.address[0]};
    // The single setters start from the format and loop flag at addresses
    // the voice never reads.
    AXPBADDR const empty{addr.loopFlag, addr.format, 0, 0, 0};
    switch (((nFlags >> 2) & 3) % 3) {
    case 0: AXSetVoiceAddr(pVoice, &addr); break;
    case 1:
        AXSetVoiceAddr(pVoice, &empty);
        AXSetVoiceEndAddr(pVoice, addr.endAddress);
        AXSetVoiceLoopAddr(pVoice, addr.loopAddress);
        AXSetVoiceCurrentAddr(pVoice, addr.currentAddress);
        break;
    default:
        AXSetVoiceAddr(pVoice, &empty);
        AXSetVoiceCurrentAddr(pVoice, addr.currentAddress);
        AXSetVoiceLoopAddr(pVoice, addr.loopAddress);
        AXSetVoiceEndAddr(pVoice, addr.endAddress);
        break;
    }
    AXSetVoiceSrcType(pVoice, (nFlags & 16) ? AX_SRC_TYPE_NONE : AX_SRC_TYPE_LINEAR);
    uint32_t const nRatio = uint32_t{pInput[1]} << 10;
    AXPBSRC src{static_cast<uint16_t>(nRatio >> 16), static_cast<uint16_t>(nRatio), 0, {}};
    AXSetVoiceSrc(pVoice, &src);
    AXPBMIX mix{};
    mix.vL = mix.vR = AX_GAIN_UNITY;
    AXSetVoiceMix(pVoice, &mix);
    AXSetVoiceState(pVoice, AX_PB_STATE_RUN);
    AXHostMixFrames(1);
    if (nFlags & 32) {
        AXSetVoiceCurrentAddr(pVoice, v.address[3]);
        AXHostMixFrames(1);
    }
    bool const bSecondFrame = (nFlags & 32) != 0;
    if (bSilent) {
        FuzzCheck(std::all_of(out.begin(), out.end(), [](int16_t n) { return n == 0; }),
                  "a voice that can read no arena byte played something");
        FuzzCheck(((nFlags & 16) == 0 && nRatio == 0) || AXGetVoiceState(pVoice) == AX_PB_STATE_STOP,
                  "a voice that can read no arena byte still runs");
    } else {
        uint32_t nLow = v.bLoop ? std::min(v.address[0], v.address[1]) : v.address[0];
        uint32_t nHigh = std::max(v.address[0], v.address[2]);
        if (bSecondFrame) {
            nLow = std::min(nLow, v.address[3]);
            nHigh = std::max(nHigh, v.address[3]);
        }
        uint32_t const nCurrent = AXGetVoiceCurrentAddr(pVoice);
        FuzzCheck(nCurrent >= nLow && nCurrent <= nHigh, "the voice's address left its addresses");
    }
    AXHostReset();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    uint8_t* const pBlock = FuzzPlaceSamples(pData, nSize, kHeaderBytes);
    if (pBlock == nullptr)
        return 0;
    size_t const nData = nSize - kHeaderBytes;

    Voice v{};
    v.bPcm = (pData[0] & 1) != 0;
    v.bLoop = (pData[0] & 2) != 0;
    uint32_t const nPhysical = OSCachedToPhysical(pBlock);
    uint32_t const nStart = v.bPcm ? nPhysical / 2 : nPhysical * 2;
    uint32_t const nUnits = static_cast<uint32_t>(v.bPcm ? nData / 2 : nData * 2) + 1;
    for (int i = 0; i < 4; ++i) {
        uint8_t const* p = pData + 3 + 5 * i;
        uint32_t const nValue = Be32(p + 1);
        switch (p[0] % 3) {
        case 0: v.address[i] = nStart + nValue % nUnits; break;
        case 1: v.address[i] = nValue; break;
        default: v.address[i] = nStart + nValue; break;
        }
    }
    Range const r = Readable(v, (pData[0] & 32) != 0);
    bool const bSilent = !MeetsArenaBytes(r, 0, 0);
    if (MeetsArenaBytes(r, nPhysical, nPhysical + nData))
        return 0;
    std::vector<int16_t> const first = Play(pData, v, bSilent);
    std::vector<int16_t> const second = Play(pData, v, bSilent);
    FuzzCheck(first == second, "the same input mixed to other samples");
    return 0;
}
