#pragma once
// A placed piece of a sky (a moon, distant mountains): a geometry template
// with its own position, heading, pitch and scale, or, when not placed, one
// more layer drawn without a frame of its own. Stored inside its sky.
//
// Block, version 1: the template handle; placed (bool); position (three
// floats); heading; pitch; scale (floats, degrees for the angles). Only
// version 1 is read.
#include "core/cBase.h"
#include "core/cHandle.h"
#include "math/mVec3.h"

class eGeomTemplate;

class eSkyGeomTemplate : public cBase {
    // Type id 443, parent cBase, created by New; stored inside its owner.
    C_TYPE(eSkyGeomTemplate)

public:
    // No template, not placed, at the origin, no heading or pitch, scale 1.
    explicit eSkyGeomTemplate(cBase* pOwner);
    ~eSkyGeomTemplate() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a block too
    // short for its fields; the fields are then as they were.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field; the source is of this class (asserted).
    void AssignCopy(cBase const* pSource) override;
    // Reports itself, then walks the template.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cHandleT<eGeomTemplate> m_template;
    bool m_bPlaced = false;
    mVec3 m_position{0.0f, 0.0f, 0.0f};
    // Degrees.
    float m_fHeading = 0.0f;
    float m_fPitch = 0.0f;
    float m_fScale = 1.0f;
};
