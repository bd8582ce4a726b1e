#pragma once
// What the effect-pass target and its seeds share: the classes the input's
// last byte chooses among (the light, projector and shadow templates and the
// dynamic point light), and the factory they read in (texture, material,
// geometry-template and static-light groups, so that handle records resolve
// there or become placeholders).
#include "effects/eDynamicLight.h"
#include "effects/eDynamicPointLight.h"
#include "effects/eProjector.h"
#include "effects/eShadow.h"
#include "tests/fixtures/TestFactory.h"

#include <cstdint>
#include <initializer_list>

inline constexpr std::initializer_list<unsigned int> kFuzzEffectGroups = {11, 17, 31, 80};

// The creation functions of the kinds, by the value of the last byte
// (modulo their count).
inline constexpr cNewFunc s_fuzzEffectKinds[] = {eDynamicLightTemplate::New, eProjectorTemplate::New,
                                                 eShadowTemplate::New, eDynamicPointLight::New};
inline constexpr uint8_t kFuzzEffectKinds = sizeof(s_fuzzEffectKinds) / sizeof(s_fuzzEffectKinds[0]);
