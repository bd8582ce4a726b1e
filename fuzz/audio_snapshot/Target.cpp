// A snapshot of the audio service restored as a saved game restores it
// (eAudio::Read), over sound data the service knows.
//
// Input: the snapshot's bytes. Checks: every restored channel plays sound
// data that resolves, with offsets in range; the restored state, written and
// read again, writes the same bytes (unless it holds streams: restoring two
// streams starts them in turn on the two stream channels, the earlier one
// fading out, so which channel holds which may change); frames then run and
// everything stops.
#include "fuzz/support/FuzzAudio.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "platform/eAudio.h"

#include <cstring>

namespace {

constexpr int kSnapshotBytes = 2048;

void CheckChannels()
{
    for (int i = 0; i < eAudio::s_nChannels; ++i) {
        eAudioChannel const& channel = eAudio::s_channels[i];
        if (!channel.IsOccupied())
            continue;
        FuzzCheck(channel.m_soundData.Get() != nullptr, "a channel plays data that does not resolve");
        FuzzCheck(channel.m_fVolumeOffset >= 0.0f && channel.m_fVolumeOffset <= 1.0f, "a volume offset out of range");
        FuzzCheck(channel.m_fFrequencyOffset >= -1.0f && channel.m_fFrequencyOffset <= 1.0f,
                  "a frequency offset out of range");
        FuzzCheck(channel.m_pSound == nullptr && !(channel.m_nFlags & eAudioChannel::CHANNEL_POSITIONAL),
                  "a snapshot restored a world sound");
    }
}

// The state as a snapshot, after the frame that completes restored pauses.
int Snapshot(uint8_t* pBuffer)
{
    eAudio::Update(0, 0, nullptr, nullptr);
    cOutStream out(pBuffer, kSnapshotBytes);
    eAudio::Write(out);
    FuzzCheck(!out.m_bOverflow, "a snapshot of 32 channels overflows");
    return (out.m_nBitPos + 7) / 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzAudio();
    cInStream in(pData, static_cast<int>(nSize > 1u << 20 ? 1u << 20 : nSize));
    eAudio::Read(in);
    CheckChannels();

    static uint8_t s_first[kSnapshotBytes], s_second[kSnapshotBytes];
    std::memset(s_first, 0, sizeof s_first);
    std::memset(s_second, 0, sizeof s_second);
    int const nFirst = Snapshot(s_first);
    eAudioGroup const& streams = eAudio::s_groups[eAudio::GROUP_STREAM];
    bool bStreams = false;
    for (int i = streams.m_nFirstChannel; i <= streams.m_nLastChannel; ++i)
        bStreams |= eAudio::IsPlayingSound(i);
    cInStream again(s_first, nFirst);
    eAudio::Read(again);
    FuzzCheck(!again.m_bOverflow, "a written snapshot reads past its end");
    CheckChannels();
    int const nSecond = Snapshot(s_second);
    FuzzCheck(bStreams || (nFirst == nSecond && std::memcmp(s_first, s_second, static_cast<size_t>(nFirst)) == 0),
              "a restored snapshot writes other bytes");

    for (int nTicks : {10, 300, 0})
        FuzzAudioFrame(nTicks);
    eAudio::ResumeAllSounds();
    eAudio::s_nAllPausedCount = 0;
    FuzzCheck(FuzzAudioQuiet(), "a stream stayed open");
    eAudio::Reset();
    return 0;
}
