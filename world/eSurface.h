#pragma once
// What a piece of geometry is made of: the categories a collision query's
// mask is matched against, the surface flags the collision and character
// code read, the property table and property that the rigid-body solver
// takes contact coefficients from, four parameters of the collision and game
// layers, and a display colour. The game derives its own surface classes
// from this one.
//
// File block, version 14: the cObject block; collision mask (u32); flags
// (u32); colour (u32); property table (handle form); property index (u32);
// parameters 1 to 4 (floats). Versions 6 to 14 are read, in this order:
// mask and flags; version 6 only, four words that are dropped; the colour;
// versions 10 and 11, three words that are dropped; from version 12 the
// table and the index; from version 11 the four parameters; version 13
// only, the legacy byte, which when non-zero adds FLAG_LEGACY. What a
// version does not store keeps its value. Another version, or an object
// block that fails, skips the block and fails.
#include "core/cBitmask.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"

#include <cstdint>

class eSurfacePropertyTable;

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
        // Set when a version 13 file's legacy byte is set; later files
        // store it in the flags themselves.
        FLAG_LEGACY = 0x20,
    };

    // Collision mask 1, flags 0, no table, index 0, parameters 1, 5, 0, 0,
    // opaque grey.
    explicit eSurface(cBase* pOwner) : cObject(pOwner) {}

    // The object part, then every field in order (the table as the same
    // handle); for the derived surfaces' copies.
    eSurface& operator=(eSurface const& source);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object's walk, then the property table.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // A query takes part when its mask shares a bit with this one.
    cBitmask m_collisionMask = 1;
    uint32_t m_nFlags = 0;
    // The table that contacts involving this surface take their pair from,
    // and this surface's property in it (the low 16 bits are used).
    cHandleT<eSurfacePropertyTable> m_propertyTable;
    uint32_t m_nPropertyIndex = 0;
    // Parameters 1 and 2 (the slide's gravity factor and minimum fall, as
    // the character code reads them).
    float m_fSlideGravity = 1.0f;
    float m_fSlideMinFall = 5.0f;
    // Read from version 13 files only; nothing reads it.
    uint8_t m_nLegacyFlag = 0;
    // Parameters 3 and 4 (a conveyor's heading, degrees, and speed).
    float m_fConveyorHeading = 0.0f;
    float m_fConveyorSpeed = 0.0f;
    // 0xAARRGGBB.
    uint32_t m_nColor = 0xFFA0A0A0;
};

// The group of surfaces in a factory.
using eSurfaceGroup = cTypedGroup<58>;
