#pragma once
// The readers of the timer and trigger target, picked by the input's first
// byte (modulo their count): 0 the timer, 1 to 10 the typed resource
// references in the order of FuzzReferenceTypes.
#include "script/gcDesiredPoint.h"

#include <array>
#include <cstdint>

inline constexpr uint8_t kFuzzTimerReader = 0;

inline std::array<cType const*, 10> FuzzReferenceTypes()
{
    return {gcDesiredPoint::Type(),       gcDesiredPath::Type(),   gcDesiredSprite::Type(),
            gcDesiredSoundData::Type(),   gcDesiredPortal::Type(), gcDesiredTimer::Type(),
            gcDesiredTrigger::Type(),     gcDesiredSkin::Type(),   gcDesiredCustomAnimation::Type(),
            gcDesiredCustomAttack::Type()};
}

inline constexpr int kFuzzReaders = 11;
