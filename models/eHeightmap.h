#pragma once
// A placed piece of heightmap terrain: an instance of an eHeightmapTemplate
// with its own frame and its own drawing data. Only its type record is here
// so far (a template names it as the class of its instances); reading,
// culling, drawing and the collision forwarding come with the instance
// itself, and until then no instance is created by type id.
#include "world/eStaticGeom.h"

class eHeightmapData;

class eHeightmap : public eStaticGeom {
    // Type id 85, parent eStaticGeom, no folder or extension, flags 0.
    C_ABSTRACT_TYPE(eHeightmap)

public:
    explicit eHeightmap(cBase* pOwner) : eStaticGeom(pOwner) {}

    // Drawing data from the platform block, owned; none when the block has
    // none.
    eHeightmapData* m_pData = nullptr;
};
