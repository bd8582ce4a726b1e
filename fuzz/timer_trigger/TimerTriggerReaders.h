#pragma once
// The readers of the timer and trigger target, picked by the input's first
// byte (modulo their count): 0 the timer, 1 to 10 the typed resource
// references in the order of FuzzReferenceTypes, 11 the trigger, 12 the
// timer statement, 13 the trigger statement.
#include "script/gcDesiredPoint.h"
#include "script/gcDoActivate.h"

#include <array>
#include <cstdint>

inline constexpr uint8_t kFuzzTimerReader = 0;
inline constexpr uint8_t kFuzzTriggerReader = 11;
inline constexpr uint8_t kFuzzTimerStatementReader = 12;
inline constexpr uint8_t kFuzzTriggerStatementReader = 13;

inline std::array<cType const*, 10> FuzzReferenceTypes()
{
    return {gcDesiredPoint::Type(),       gcDesiredPath::Type(),   gcDesiredSprite::Type(),
            gcDesiredSoundData::Type(),   gcDesiredPortal::Type(), gcDesiredTimer::Type(),
            gcDesiredTrigger::Type(),     gcDesiredSkin::Type(),   gcDesiredCustomAnimation::Type(),
            gcDesiredCustomAttack::Type()};
}

// The class that reader nReader reads.
inline cType const* FuzzReaderType(int nReader)
{
    switch (nReader) {
    case kFuzzTimerReader: return gcTimer::Type();
    case kFuzzTriggerReader: return gcTrigger::Type();
    case kFuzzTimerStatementReader: return gcDoTimerActivate::Type();
    case kFuzzTriggerStatementReader: return gcDoTriggerActivate::Type();
    default: return FuzzReferenceTypes()[static_cast<size_t>(nReader - 1)];
    }
}

inline constexpr int kFuzzReaders = 14;
