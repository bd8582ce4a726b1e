#pragma once
// The projected shadow under the sample's figures (see SampleGame.h for the
// rest of the sample). The map holds:
//   the shadow's picture: a 16 x 16 texture of a soft dark disc, clamped,
//     its outer ring empty, so that nothing shows beyond the disc; and its
//     clip ramp, a 16 x 16 texture dark over the first half of the
//     projection's depth and bright over the rest, so that the shadow falls
//     on what lies near the feet (the floor) and not on the legs above;
//   the receivers' material "ShadowDisc" (eProjectedModelMtl of the two,
//     subtractive, writing no depth): the floor and the figure's own feet
//     are drawn a second time with the disc taken away from them;
//   the shadow template "FigureShadow" (eShadowTemplate, a fixed texture,
//     near kShadowNear, far kShadowFar, the square's half-size
//     kShadowSizeFactor of the caster's radius).
// The floor's material lets them fall on it (ReceiveShadows).
// AddShadow gives an entity template a shadow configuration (gcShadowConfig,
// controllable: a gcShadowController fades it) of that template on the
// model's root, kShadowHeight over the feet, looking straight down: the
// entity makes the shadow and attaches it to its model, which the shadow
// follows without turning.
#include "core/cGUID.h"

#include <filesystem>

class cMemPool;
class eGeomMtl;
class eShadowTemplate;
class gcEntityTemplate;
class gcMap;

namespace sample_game {

inline constexpr cGUIDT<eShadowTemplate> kFigureShadow{0x5A4D0000, 0xC05};

// The shadow's place over the feet and its projection's depth (metres).
inline constexpr float kShadowHeight = 0.5f;
inline constexpr float kShadowNear = 0.1f;
inline constexpr float kShadowFar = 1.0f;
inline constexpr float kShadowSizeFactor = 0.4f;

// The frame of the run in which the character stands in North, the shadow
// under it: the golden frame "sample-shadow".
inline constexpr int kShadowFrame = 160;

// Writes the shadow's textures, material and template into the map's files
// (once: a second call finds them). False when one could not be made or
// written.
bool AddShadowToMap(gcMap& map, cMemPool& pool, std::filesystem::path const& folder);
// Lets the shadows fall on what is drawn with the material (the floor's):
// its bins take the shadow's receivers. False when it could not be saved.
bool ReceiveShadows(eGeomMtl& material);
// Gives the entity template the shadow's configuration. False when it could
// not be made.
bool AddShadow(gcMap& map, cMemPool& pool, gcEntityTemplate& figure);

} // namespace sample_game
