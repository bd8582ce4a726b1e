#pragma once
// South open to the sky, in the rain (see SampleGame.h for the rest of the
// sample); North stays indoors under its ceiling. The map holds:
//   South's room model "OpenRoom": the room model's floor and walls with
//     the door's opening, without its ceiling (SampleGame.h), colliding on
//     the surface set the caller gives;
//   the sky's layer "SkyBox": a static model template of a static mesh, a
//     box kSkyHalf either side of the camera (it travels with it) and
//     kSkyHalf above it, its faces facing in, on the material set "Sky" of
//     one one-pass material on a texture of an overcast sky, pale grey at
//     the horizon darkening to slate blue overhead; drawn behind
//     everything else;
//   the sky "RainSky" of that one layer;
//   the room environment "Outdoors": the sky, weather shown, a blend of
//     kWeatherBlendTicks as the camera enters or leaves the room;
//   the weather material "Rain" (the standard weather material on a white
//     texture, translucent pale blue) and the weather effect template
//     "Rain": kRainDrops streaked drops falling kRainSpeed m/s in a box of
//     kRainBox m about the camera;
//   the map's weather system, with the rain as its one effect and a light
//     wind that slants it.
// South's room instance names the environment: while viewport 0's camera
// is in South the sky is drawn and the rain falls; in North neither. The
// map's point "RainView" stands low in South's south-east corner, looking
// north-west and up past the character at the door's wall and the sky over
// it; South's timer "RainTimer" (starts with the region, kRainViewTicks)
// has viewport 0's camera look from it: in the scripted run at about
// kRainViewFrame, after the character has walked into South.
#include "core/cGUID.h"
#include "math/mVec3.h"

#include <filesystem>

class cMemPool;
class eRoomEnvironment;
class eStaticModelTemplate;
class eSurfaceSet;
class gcMap;
class gcRegion;
class gcRoomInstance;

namespace sample_game {

inline constexpr cGUIDT<eRoomEnvironment> kOutdoors{0x5A4D0000, 0xD08};

inline constexpr float kSkyHalf = 60.0f;
inline constexpr int kWeatherBlendTicks = 300;
inline constexpr int kRainDrops = 1500;
inline constexpr float kRainSpeed = 9.0f;
inline constexpr float kRainBox = 12.0f;
inline mVec3 const kRainViewEye{8.8f, -9.2f, 1.5f};
inline constexpr float kRainViewHeading = 25.0f;
inline constexpr float kRainViewPitch = 12.0f;
inline constexpr int kRainViewTicks = 5620;
// The frame of the scripted run a moment after the camera has cut to the
// rain view.
inline constexpr int kRainViewFrame = 390;

// The sky, the environment, the rain and the map's weather; then South's
// open room model on surfaces, returned. Null when one of them could not be
// made or written. The room model's material set must be built.
eStaticModelTemplate* AddWeatherToMap(gcMap& map, cMemPool& pool, std::filesystem::path const& folder,
                                      eSurfaceSet& surfaces);

// South's part: its room instance is outdoors, and the rain view's timer.
// False when one of them could not be made.
bool AddWeatherToSouth(gcRegion& south, gcRoomInstance& room, gcMap& map, cMemPool& pool);

} // namespace sample_game
