// The kit's mixer playing sample data it is handed: ADPCM frames (or 16-bit
// PCM) whose headers, coefficients and history come from outside, with
// addresses, loop and rate taken from the input, as sound and stream files
// hand them to the voices.
//
// Input: 40 bytes of ADPCM parameters (big-endian 16-bit words, as stored in
// sound files); a flags byte (bit 0 loop, bit 1 PCM16, bit 2 converter off,
// bit 3 routed to remote 0, bit 4 two frames to mix instead of one); the rate
// as 16.16 (big-endian 32 bits, taken modulo 4.0 + 1/65536, the range of the
// engine's pitches: a higher rate only steps the same code more often); the
// current, loop and end offsets (big-endian 16 bits each, taken modulo the
// data's length in nibbles, or samples, plus one); then the sample data. The
// data lies in an arena block of its own size, so the address sanitizer sees
// any read past it. The same input mixed twice must give the same samples,
// and the voice's address must stay inside the data.
#include "fuzz/support/FuzzMixer.h"
#include "fuzz/support/FuzzSupport.h"

#include "sdk/ax.h"
#include "sdk/mix.h"

#include <vector>

namespace {

constexpr size_t kHeaderBytes = 51;

uint16_t Be16(uint8_t const* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(uint8_t const* p) { return static_cast<uint32_t>(Be16(p)) << 16 | Be16(p + 2); }

std::vector<int16_t> Play(uint8_t const* pInput, uint8_t* pBlock, size_t nData)
{
    std::vector<int16_t> out;
    AXHostReset();
    MIXInit();
    AXInit();
    AXHostSetOutputSink(FuzzCaptureOutput, &out);

    uint8_t const nFlags = pInput[40];
    bool const bPcm = (nFlags & 2) != 0;
    AXPBADPCM adpcm{};
    uint16_t words[20];
    for (int i = 0; i < 20; ++i)
        words[i] = Be16(pInput + 2 * i);
    for (int i = 0; i < 8; ++i) {
        adpcm.a[i][0] = words[2 * i];
        adpcm.a[i][1] = words[2 * i + 1];
    }
    adpcm.gain = words[16];
    adpcm.predScale = words[17];
    adpcm.yn1 = words[18];
    adpcm.yn2 = words[19];

    uint32_t const nPhysical = OSCachedToPhysical(pBlock);
    uint32_t const nStart = bPcm ? nPhysical / 2 : nPhysical * 2;
    uint32_t const nUnits = static_cast<uint32_t>(bPcm ? nData / 2 : nData * 2) + 1;
    AXPBADDR addr{};
    addr.loopFlag = (nFlags & 1) ? AXPBADDR_LOOP_ON : AXPBADDR_LOOP_OFF;
    addr.format = bPcm ? AX_PB_FORMAT_PCM16 : AX_PB_FORMAT_ADPCM;
    addr.currentAddress = nStart + Be16(pInput + 45) % nUnits;
    addr.loopAddress = nStart + Be16(pInput + 47) % nUnits;
    addr.endAddress = nStart + Be16(pInput + 49) % nUnits;

    AXVPB* pVoice = AXAcquireVoice(1, nullptr, 0);
    AXSetVoiceAdpcm(pVoice, &adpcm);
    AXSetVoiceAddr(pVoice, &addr);
    AXSetVoiceSrcType(pVoice, (nFlags & 4) ? AX_SRC_TYPE_NONE : AX_SRC_TYPE_LINEAR);
    uint32_t const nRatio = Be32(pInput + 41) % ((4u << 16) + 1);
    AXPBSRC src{static_cast<uint16_t>(nRatio >> 16), static_cast<uint16_t>(nRatio), 0, {}};
    AXSetVoiceSrc(pVoice, &src);
    MIXInitChannel(pVoice, 0, 0, -960, -960, -960, 64, 127, 0);
    AXRegisterCallback(MIXUpdateSettings);
    if (nFlags & 8) {
        AXSetVoiceRmtOn(pVoice, AX_PB_REMOTE_ON);
        AXPBRMTMIX rmt{};
        rmt.vMain[0] = AX_GAIN_UNITY;
        AXSetVoiceRmtMix(pVoice, &rmt);
    }
    AXSetVoiceState(pVoice, AX_PB_STATE_RUN);
    AXHostMixFrames(1 + ((nFlags >> 4) & 1));

    uint32_t const nCurrent = AXGetVoiceCurrentAddr(pVoice);
    uint32_t const nLow = addr.currentAddress < addr.loopAddress ? addr.currentAddress : addr.loopAddress;
    uint32_t const nHigh = addr.currentAddress > addr.endAddress ? addr.currentAddress : addr.endAddress;
    FuzzCheck(nCurrent >= nLow && nCurrent <= nHigh, "the voice's address left its data");
    int16_t remote[40];
    AXRmtGetSamples(0, remote, 40);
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
    std::vector<int16_t> const first = Play(pData, pBlock, nData);
    std::vector<int16_t> const second = Play(pData, pBlock, nData);
    FuzzCheck(first == second, "the same input mixed to other samples");
    return 0;
}
