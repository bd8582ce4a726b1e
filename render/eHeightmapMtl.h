#pragma once
// The abstract base of the heightmap materials: a geometry material with a
// material colour that the terrain's tiles and batches are drawn with. Only
// its type and colour are here so far; the concrete materials, their blocks
// and their per-draw set-up come with the material family.
#include "platform/eColor.h"
#include "render/eGeomMtl.h"

class eHeightmapMtl : public eGeomMtl {
    // Type id 81, parent eGeomMtl, abstract; folder, extension and flags are
    // the parent's.
    C_ABSTRACT_TYPE(eHeightmapMtl)

public:
    explicit eHeightmapMtl(cBase* pOwner) : eGeomMtl(pOwner) {}

    // Alpha in the high byte, then red, green, blue; opaque white.
    eColor m_color{eColor::s_nWhite};
};
