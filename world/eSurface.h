#pragma once
// What a piece of geometry is made of, as the collision code reads it: the
// categories a query's mask is matched against and the surface flags. The
// game derives its own surface classes from this one.
#include "core/cBitmask.h"
#include "core/cObject.h"

#include <cstdint>

class eSurface : public cObject {
    // Type id 57, parent cObject, folder "Surfaces", extension "srf", flags 5;
    // abstract.
    C_ABSTRACT_TYPE(eSurface)

public:
    enum : uint32_t {
        // Contacts against the surface never block: they are collected as
        // pass-through contacts whatever kind the shape asked for.
        FLAG_PASS_THROUGH = 0x01,
        // Slope clamping leaves contacts against the surface alone.
        FLAG_NO_CLAMP = 0x02,
    };

    // Collision mask 1, flags 0.
    explicit eSurface(cBase* pOwner) : cObject(pOwner) {}

    // A query takes part when its mask shares a bit with this one.
    cBitmask m_collisionMask = 1;
    uint32_t m_nFlags = 0;
};
