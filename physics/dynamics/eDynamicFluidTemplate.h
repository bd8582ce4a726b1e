#pragma once
// The template of a fluid box: the box's size and the fluid's two
// parameters. Its instances are eDynamicFluid geometries, which build their
// fluid volume from it at Reset.
//
// File block, version 1: the eDynamicGeomTemplate block (version 2); size
// along x, along y, along z, density, added drag (floats). The sizes are
// stored x, y, z but held x, z, y: the order of the fields below.
#include "models/eDynamicGeomTemplate.h"

class eDynamicFluidTemplate : public eDynamicGeomTemplate {
    // Type id 600, parent eDynamicGeomTemplate, created by New.
    C_TYPE(eDynamicFluidTemplate)

public:
    // Fade distance 50; a box 4 along x and y, 3 along z; density 1, no
    // added drag.
    explicit eDynamicFluidTemplate(cBase* pOwner);
    ~eDynamicFluidTemplate() override;

    void Write(cFile& file) const override;
    // False, at the block's end with the sizes and parameters kept, for a
    // version other than 1, an inner block that fails or a block too short
    // for the five values.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a fluid box template: the object part, the fade
    // distance, the sizes and both parameters.
    void AssignCopy(cBase const* pSource) override;

    // eDynamicFluid.
    cType const* GetInstanceType() const override;

    // The box's full sizes, world units.
    float m_fSizeX = 4.0f;
    float m_fSizeZ = 3.0f;
    float m_fSizeY = 4.0f;
    // Handed to the fluid volume of each instance.
    float m_fDensity = 1.0f;
    float m_fAddedDrag = 0.0f;
};
