#pragma once
// What the world objects target and its seeds share: the input is a data
// file (part 0) and a choice byte (part 1) whose low two bits name the
// class read from the file.
#include <cstdint>

inline constexpr uint8_t kFuzzWorldRoom = 0;
inline constexpr uint8_t kFuzzWorldPortal = 1;
inline constexpr uint8_t kFuzzWorldBspTree = 2;
inline constexpr uint8_t kFuzzWorldFluid = 3;

// The groups of the factory the target reads into: rooms, portals, geometry
// templates.
inline constexpr unsigned int kFuzzWorldGroups[] = {541, 543, 31};
