#pragma once
// What the static light target and its seeds share: the light kinds the
// input's last byte chooses among, and the factory the lights read in (a
// static-light group, so that the sun's flare record resolves there or
// becomes a placeholder).
#include "tests/fixtures/TestFactory.h"
#include "world/e3WayLight.h"
#include "world/eStaticLight.h"

#include <cstdint>

inline constexpr unsigned int kFuzzLightGroup = 80;

// The creation functions of the kinds, by the value of the last byte
// (modulo their count).
inline constexpr cNewFunc s_fuzzLightKinds[] = {eStaticPointLight::New, eStaticSpotLight::New, eStaticSurfaceLight::New,
                                                eStaticSkyLight::New,   eStaticSunLight::New,  e3WayLight::New};
inline constexpr uint8_t kFuzzLightKinds = sizeof(s_fuzzLightKinds) / sizeof(s_fuzzLightKinds[0]);
