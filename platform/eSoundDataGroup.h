#pragma once
// The group of sound data in a factory: the sounds a game, map or region
// loads, by handle.
#include "core/cTypedGroup.h"

using eSoundDataGroup = cTypedGroup<39>;
