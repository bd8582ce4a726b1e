#pragma once
// The group of textures in a factory: texture maps, render targets and
// draw-time textures, by handle.
#include "core/cTypedGroup.h"

using eTextureGroup = cTypedGroup<11>;
