#pragma once
// What the factory target and its seed writer share: the level's factory,
// its region, and the files of a level input.
#include "core/cGUID.h"

#include <string>

// The level (a factory with an external group of textures and an internal
// group of entities, in pool one) and its region (a factory of entities
// owned by the level, in pool two, that may create in its parent).
inline constexpr cGUID kFuzzLevelGuid{0x1E7E1, 0x100};
inline constexpr cGUID kFuzzRegionGuid{0x1E7E2, 0x100};
inline constexpr unsigned int kFuzzTextureGroup = 11;
inline constexpr unsigned int kFuzzEntityGroup = 141;
// Textures that live in files of their own: GUID {kFuzzTextureFirst, i}.
inline constexpr unsigned int kFuzzTextureFirst = 0x7E0;
inline constexpr int kFuzzTextureFiles = 3;

// The parts of an input, in order (FuzzParts): the level's file, its
// localized file, the region's file, then the texture files 0, 1 and 2.
inline constexpr int kFuzzLevelPart = 0;
inline constexpr int kFuzzLocalizedPart = 1;
inline constexpr int kFuzzRegionPart = 2;
inline constexpr int kFuzzFirstTexturePart = 3;
inline constexpr int kFuzzLevelParts = kFuzzFirstTexturePart + kFuzzTextureFiles;
