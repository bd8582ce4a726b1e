#pragma once
// What the cinematic target and its seeds share: a factory in a given pool
// holding the groups the cinematic data names (cinematics, external cinematics,
// string tables, enumerations, sound data, dialogs, custom animations), so
// that handles read resolve or make placeholders there, and the classes an
// input's first byte picks.
#include "core/cMemPool.h"
#include "tests/fixtures/TestFactory.h"

#include <cstdint>

class cType;

inline constexpr int kNumCinematicClasses = 6;

// The class for a first byte (modulo kNumCinematicClasses): cinematic,
// event, external cinematic, voice-over, configuration, configuration group.
cType const* CinematicClass(uint8_t nPick);

class CinematicWorld {
public:
    explicit CinematicWorld(cMemPool& pool);
    ~CinematicWorld();
    CinematicWorld(CinematicWorld const&) = delete;
    CinematicWorld& operator=(CinematicWorld const&) = delete;

    cMemPool& Pool() { return m_pool; }

private:
    cMemPool& m_pool;
    TestFactory* m_pFactory;
};
