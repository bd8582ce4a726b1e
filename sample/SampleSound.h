#pragma once
// The walker's steps, a sound placed in the world (see SampleGame.h for the
// rest of the sample). The map holds the sound "Steps" (eSoundDataMap, ADPCM
// of our own encoder, not looping): kStepCount thuds kStepSeconds apart, each
// a kStepHertz tone falling off over kStepThudSeconds from kStepPeak. The
// walker's clip "WalkerWalk" (its custom animation's configuration) names it
// among its sounds, so that the walk's start plays it on the walker's sound
// channel: the walker's template has one channel (gcEntitySoundConfig) on
// its model's root that never starts by itself. The channel follows the
// walker and the world mixes it for the listeners (the views' cameras) by
// where it is: louder on the side of the listener it stands on, and fading
// with distance beyond the data's minimum distance.
#include "core/cGUID.h"

#include <cstdint>
#include <vector>

class cMemPool;
class eSoundDataMap;
class gcEntityCustomAnimation;
class gcEntityTemplate;
class gcMap;

namespace sample_game {

inline constexpr cGUIDT<eSoundDataMap> kSteps{0x5A4D0000, 0xC11};

inline constexpr int kStepCount = 6;
inline constexpr double kStepSeconds = 0.5;
inline constexpr double kStepThudSeconds = 0.08;
inline constexpr double kStepHertz = 180.0;
inline constexpr double kStepPeak = 14000.0;

// The steps' samples as written, at the mixer's rate (kChimeRate), before
// their ADPCM encoding.
std::vector<int16_t> StepSamples();

// Writes the sound "Steps", has the walk's clip play it and gives the
// walker's template the channel it plays on. False when one could not be
// made or written.
bool AddWalkerSteps(gcMap& map, cMemPool& pool, gcEntityCustomAnimation& walk, gcEntityTemplate& walker);

} // namespace sample_game
