#pragma once
// What the navigation mesh target and its seeds share: the factory the
// target reads the mesh into, and the GUID of that mesh (a seed whose mesh
// links to itself is made under it, so that its links find the mesh).
#include "core/cGUID.h"

inline constexpr unsigned int kFuzzNavMeshGroup = 197;
inline constexpr cGUID kFuzzNavMeshGuid{0x4E41, 1};
