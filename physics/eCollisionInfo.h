#pragma once
// One collision candidate: a piece of a geometry's collision data, as the
// cull bins store it and as casts and contact queries receive it.
#include <cstdint>

class eGeom;
class eShape;

class eCollisionInfo {
public:
    // The model or heightmap that owns the shape.
    eGeom const* m_pGeom = nullptr;
    // The mesh shape, heightmap shape or collider shape.
    eShape const* m_pShape = nullptr;
    // Triangle-list index of a mesh shape, tile of a heightmap, else 0.
    uint16_t m_nElement = 0;
    // Collider index within an animated model, passed on with contacts.
    uint16_t m_nSubObject = 0;
    // Handed to the geometry's surface lookup.
    uint16_t m_nSurface = 0;
};
