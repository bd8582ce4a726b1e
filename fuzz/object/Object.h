#pragma once
// What the object target and its seed writer share: the objects it loads
// and the byte that chooses them.
#include "core/cGUID.h"

#include <cstdint>

// The GUID of every object the target loads.
inline constexpr cGUID kFuzzObjectGuid{0x0B1EC7, 0x5EED};

// The choice byte (the input's second part): bits 0-1 the class (0 a file
// object on its own, 1 a texture and 2 an entity of a factory's groups),
// bit 2 the platform folder, bit 3 the language folder, bits 4-7 the text
// language (12 and up name none: the folder "???").
inline constexpr uint8_t kFuzzObjectFileObject = 0;
inline constexpr uint8_t kFuzzObjectTexture = 1;
inline constexpr uint8_t kFuzzObjectEntity = 2;
inline constexpr uint8_t kFuzzObjectPlatform = 0x04;
inline constexpr uint8_t kFuzzObjectLanguage = 0x08;
