#pragma once
// The groups of materials and of material sets in a factory.
#include "core/cTypedGroup.h"

using eMaterialGroup = cTypedGroup<17>;
using eMaterialSetGroup = cTypedGroup<40>;
