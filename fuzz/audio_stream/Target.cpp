// A stream file played through the stream reader and the mixer, as a
// streamed sound plays it: the reader's jobs fill the halves, the feeder
// starts the voice and refills the halves the voice has left, and the mixer
// decodes what the file held.
//
// Input: an option byte (bit 0: looping; bits 1-3: the start position in
// steps of 100 ticks; bits 4-6 all set: two more frames, the voice moved
// into the second half between them, as 807 audio frames would move it, so
// that the feeder refills the first), then the stream file. Checks: the data ends at the file's
// end, the reader stays inside it, the voice plays inside its buffer, and
// the reader's file is closed when the sound stops.
#include "fuzz/support/FuzzAudio.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cHandle.h"
#include "platform/eAudio.h"
#include "platform/eAudioPlatform.h"
#include "platform/eAudioStreamer.h"
#include "sdk/ax.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzAudioSounds const& sounds = FuzzAudio();
    if (nSize < 1)
        return 0;
    uint8_t const nOptions = pData[0];
    eSoundDataMap const* pSound = (nOptions & 1) ? sounds.m_pStreamLoop : sounds.m_pStreamOneShot;
    char path[64];
    FuzzAudioStreamPath(pSound, path, sizeof path);
    FuzzDisc::Put(path, pData + 1, nSize - 1);
    uint32_t const nFileSize = static_cast<uint32_t>(nSize - 1);

    eAudioStreamer* pStreamer = eAudioStreamer::Get();
    int const nChannel =
        eAudio::PlaySound(cHandleT<eSoundData>(pSound), nullptr, 0, ((nOptions >> 1) & 7) * 100, false, 1.0f, -1);
    FuzzCheck(nChannel >= 0, "the stream channel was refused");
    bool const bLong = (nOptions & 0x70) == 0x70;
    int const nFrames = bLong ? 4 : 2;
    for (int nFrame = 0; nFrame < nFrames; ++nFrame) {
        FuzzAudioFrame(10);
        FuzzCheck(pStreamer->m_nDataSize <= (nFileSize > 44 ? nFileSize - 44 : 0) || !pStreamer->m_pFile,
                  "data past the file's end");
        FuzzCheck(!pStreamer->m_pFile || pStreamer->m_nReadPosition <= pStreamer->m_nDataSize,
                  "a read position past the data");
        int const nVoice = eAudio::s_channels[nChannel].m_nVoice;
        AXVPB* pVoice = nVoice > 0 ? eAudioPlatform::s_channels[nVoice - 1].m_pVoice : nullptr;
        if (pVoice && bLong && nFrame == 1 && AXGetVoiceState(pVoice) == AX_PB_STATE_RUN)
            AXSetVoiceCurrentAddr(pVoice, OSCachedToPhysical(pStreamer->m_pHalves[1]) * 2 + 2);
        AXHostMixFrames(4);
        if (pVoice) {
            if (AXGetVoiceState(pVoice) == AX_PB_STATE_RUN) {
                uint32_t const nAt = AXGetVoiceCurrentAddr(pVoice) / 2;
                uint32_t const nBuffer = OSCachedToPhysical(pStreamer->m_pHalves[0]);
                FuzzCheck(nAt >= nBuffer && nAt <= nBuffer + eAudioStreamer::s_nBufferSize,
                          "the voice left its buffer");
            }
        }
    }
    FuzzCheck(FuzzAudioQuiet(), "the stream file stayed open");
    FuzzDisc::Remove(path);
    return 0;
}
