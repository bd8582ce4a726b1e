#pragma once
// A placed, movable box of fluid: dynamic geometry that owns a fluid volume
// whose BSP tree is the box in the geometry's own frame; it is never drawn.
// Rooms find fluid boxes among their linked geometry by exact type.
//
// Only what rooms read of it is here: the class (for the exact type test)
// and its fluid volume. Building the box from its template, its update and
// its block come with the fluid box's template; until then no fluid box is
// created by type id.
#include "models/eDynamicGeom.h"

class eFluidVolume;

class eDynamicFluid : public eDynamicGeom {
    // Type id 601, parent eDynamicGeom.
    C_ABSTRACT_TYPE(eDynamicFluid)

public:
    explicit eDynamicFluid(cBase* pOwner);
    // Deletes the fluid volume.
    ~eDynamicFluid() override;

    // Owned; null until the box is built.
    eFluidVolume* m_pFluidVolume = nullptr;
};
