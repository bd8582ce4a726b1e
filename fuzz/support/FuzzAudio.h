#pragma once
// What the audio targets share: the audio service brought up once as the
// program does, with the kit's mixer and alarms driven by the target, and
// sound data registered under fixed GUIDs for the inputs to name.
#include "platform/eSoundData.h"

// The sound data the targets play: in memory (looping, one-shot with an
// instance limit of 1, a voice-over) and streamed (looping, one-shot).
struct FuzzAudioSounds {
    eSoundDataMap* m_pLoop;
    eSoundDataMap* m_pOneShot;
    eSoundDataMap* m_pVoiceOver;
    eSoundDataMap* m_pStreamLoop;
    eSoundDataMap* m_pStreamOneShot;
};

// Brings the service up on first use; the sounds live until the end.
FuzzAudioSounds const& FuzzAudio();
// A frame of the service without a world, then the stream reader's job to
// its end.
void FuzzAudioFrame(int nTicks);
// Stops everything and runs frames until the stream reader has closed its
// file; false when it did not.
bool FuzzAudioQuiet();
// The disc path of a streamed sound's stream file.
void FuzzAudioStreamPath(eSoundData const* pSound, char* pPath, int nSize);
