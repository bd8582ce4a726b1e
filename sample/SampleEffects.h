#pragma once
// The sample's effects (see SampleGame.h for the rest of the sample). The
// map holds:
//   the lamp's light "LampLight": a dynamic light template of radius
//     kLampRadius whose one override material (a dynamic light model
//     material, warm white) draws what lies within its cube a second
//     time, lit by the lamp alone;
//   the lamp "Lamp": an entity template of a one-node model, a small box
//     of yellow glass on the wall, with a simple controller; the light
//     hangs from its root kLampReach in front of the wall;
//   the splashes "Splashes": a particle system template of the rain's
//     splashes, drops thrown up from a box of kPuddleSize and falling
//     back under gravity, on the particle material "Splash" (a standard
//     particle material on a round white drop);
//   the puddle "Puddle": an entity template of a one-node model, a flat
//     pool of dark water on the floor, with a simple controller; the
//     splashes rise from its root;
//   the footprints: the particle material "Mud" (a standard particle
//     material on a round dark brown mark) and South's surface "MudFloor"
//     (its floor's and walls'), whose "OnTouched" leaves a decal of that
//     material, kFootprintSize across, where the character touches it (a
//     walk leaves a trail: the biped runs it every frame); the surface
//     set "OpenFloor" of that one surface, on which South's open room
//     collides (SampleWeather.h).
// North holds the entity "Lamp" at kLampPosition, on its south wall beside
// the door: its light falls on the floor before the door, the wall and
// whoever passes. South holds the entity "Puddle" at kPuddlePosition: in
// the rain its splashes never stop. Both are activated when their region
// loads.
#include "core/cGUID.h"
#include "math/mVec3.h"

#include <filesystem>

class cMemPool;
class eSurfaceSet;
class gcEntity;
class gcMap;
class gcRegion;

namespace sample_game {

inline constexpr cGUIDT<gcEntity> kLampEntity{0x5A4D0000, 0xE90};
inline constexpr cGUIDT<gcEntity> kPuddleEntity{0x5A4D0000, 0xE91};

inline constexpr float kLampRadius = 7.0f;
inline mVec3 const kLampPosition{7.6f, 0.12f, 2.2f};
inline constexpr float kLampReach = 0.6f;
inline mVec3 const kPuddlePosition{3.0f, -4.5f, 0.0f};
inline mVec3 const kPuddleSize{2.4f, 1.6f, 0.0f};
inline constexpr int kSplashesPerSecond = 90;
inline constexpr float kFootprintSize = 0.35f;

// The lamp's and the puddle's parts and the footprints' material, surface
// and surface set, each in a file of its own; returns the surface set.
// Null when one of them could not be made or written.
eSurfaceSet* AddEffectsToMap(gcMap& map, cMemPool& pool, std::filesystem::path const& folder);

// The region's entity: North's lamp, South's puddle. False when it could
// not be made.
bool AddEffectsToRegion(gcRegion& region, gcMap& map, cMemPool& pool, bool bSouth);

} // namespace sample_game
