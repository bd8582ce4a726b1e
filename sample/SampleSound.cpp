/*
 * Synthesises the walker's footsteps as 16-bit samples, makes them a map sound, and ties it to the
 * walk clip and a channel on the walker's template. The sound comes first, as the clip takes a
 * handle to it.
 */
#include "sample/SampleSound.h"

#include "sample/SampleGame.h"
#include "sample/SampleParts.h"

#include "core/cMemPool.h"
#include "entity/gcEntityAnimationConfig.h"
#include "entity/gcEntityCustomAnimation.h"
#include "entity/gcEntitySoundConfig.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "platform/eSoundData.h"

#include <cmath>
#include <limits>

namespace sample_game {

std::vector<int16_t> StepSamples()
{
    auto const nStep = static_cast<size_t>(std::lround(kStepSeconds * kChimeRate));
    std::vector<int16_t> samples(nStep * kStepCount);
    for (size_t i = 0; i < samples.size(); ++i) {
        double const t = static_cast<double>(i % nStep) / kChimeRate;
        // The rest of the step keeps the zeros the vector was filled with: silence until the next
        // thud.
        if (t >= kStepThudSeconds)
            continue;
        // Squared below for a quick decay: at 0.04 s fall is 0.5, so the amplitude is 14000 * 0.25
        // = 3500.
        double const fall = 1.0 - t / kStepThudSeconds;
        samples[i] = static_cast<int16_t>(std::lround(kStepPeak * fall * fall * std::sin(2.0 * M_PI * kStepHertz * t)));
    }
    return samples;
}

bool AddWalkerSteps(gcMap& map, cMemPool& pool, gcEntityCustomAnimation& walk, gcEntityTemplate& walker)
{
    std::vector<int16_t> const samples = StepSamples();
    auto const nTicks = static_cast<int>(samples.size() * cTimeValue::TICKS_PER_SECOND / kChimeRate);
    eSoundDataMap* pSteps = BuildSound(map, kSteps, "Steps", samples, nTicks);
    if (!pSteps || !walk.m_pConfig || !walk.m_pConfig->m_sounds.SetSize(1, cHandleT<eSoundData>(pSteps)) ||
        !walk.Save())
        return false;
    auto* pChannel = static_cast<gcEntitySoundConfig*>(gcEntitySoundConfig::New(&pool, &walker));
    if (!pChannel)
        return false;
    // Played by the walk alone: the channel never starts by itself.
    pChannel->m_nStartTime = std::numeric_limits<int32_t>::max();
    // Unlike the clip, the walker's template is not saved here; that is left to the caller.
    return walker.m_soundConfigs.Add(pChannel);
}

} // namespace sample_game
