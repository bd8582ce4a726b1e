// Seeds of the snapshot target: snapshots the service writes of its own
// states: nothing playing, sounds playing and suspended in the sound and
// voice-over groups with offsets and faders set, and a full sound group.
#include "fuzz/support/FuzzAudio.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cHandle.h"
#include "core/cOutStream.h"
#include "platform/eAudio.h"

#include <functional>

namespace {

// The audio service is shared by all the seeds, so it is stopped and reset before play runs and
// quieted and reset after the bytes are taken; otherwise one seed's sounds could show up in the
// next.
FuzzBytes Capture(std::function<void(FuzzAudioSounds const&)> const& play)
{
    FuzzAudioSounds const& sounds = FuzzAudio();
    eAudio::StopAllSounds();
    eAudio::Reset();
    play(sounds);
    eAudio::Update(10, 0, nullptr, nullptr);
    FuzzBytes bytes(2048);
    cOutStream out(bytes.data(), static_cast<int>(bytes.size()));
    eAudio::Write(out);
    // The stream counts bits, so the size rounds up to whole bytes: 13 bits give (13 + 7) / 8 = 2.
    bytes.resize(static_cast<size_t>((out.m_nBitPos + 7) / 8));
    FuzzAudioQuiet();
    eAudio::Reset();
    return bytes;
}

int Play(eSoundDataMap const* pSound, int nOffset, float fPitch)
{
    return eAudio::PlaySound(cHandleT<eSoundData>(pSound), nullptr, 0, nOffset, false, fPitch, -1);
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("silent", Capture([](FuzzAudioSounds const&) {}));
    seeds.Add("playing", Capture([](FuzzAudioSounds const& s) {
                  int const n = Play(s.m_pLoop, 250, 1.5f);
                  eAudio::SetSoundFrequencyOffset(n, -0.25f, true);
                  // n indexes the channel table, so the loop must have got a channel. Both offsets
                  // lie inside the ranges the target checks: 0 to 1 for volume, -1 to 1 for
                  // frequency.
                  eAudio::s_channels[n].m_fVolumeOffset = 0.5f;
                  Play(s.m_pOneShot, 20, 1.0f);
                  eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME1, 0.5f, 120);
              }));
    seeds.Add("suspended", Capture([](FuzzAudioSounds const& s) {
                  Play(s.m_pVoiceOver, 0, 1.0f);
                  Play(s.m_pLoop, 0, 0.5f);
                  // This frame comes before the pause; Capture's own frame follows it.
                  eAudio::Update(10, 0, nullptr, nullptr);
                  eAudio::PauseGroup(eAudio::GROUP_VOICEOVER, 0);
                  eAudio::SetGroupVolume(eAudio::GROUP_VOICEOVER, eAudioGroup::FADER_GAME2, 0.0f, 0);
              }));
    seeds.Add("full", Capture([](FuzzAudioSounds const& s) {
                  // Offsets run from 0 to 500 and pitches from 1.0 to 2.25.
                  for (int i = 0; i < 6; ++i)
                      Play(s.m_pLoop, i * 100, 1.0f + 0.25f * static_cast<float>(i));
              }));
}
