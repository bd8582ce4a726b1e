#pragma once
// The base of the templates of dynamic geometry (models and effects that
// move and update): it adds the fade distance, up to which (plus the
// instance's radius) an instance is fully opaque.
//
// File block, version 2: the eGeomTemplate block, then the fade distance
// (float). Only version 2 is read.
#include "models/eGeomTemplate.h"

class eDynamicGeomTemplate : public eGeomTemplate {
    // Type id 34, parent eGeomTemplate, abstract; folder, extension and
    // flags are the parent's.
    C_ABSTRACT_TYPE(eDynamicGeomTemplate)

public:
    explicit eDynamicGeomTemplate(cBase* pOwner);
    ~eDynamicGeomTemplate() override;

    // The object part (name and the carried flag), then the fade distance.
    eDynamicGeomTemplate& operator=(eDynamicGeomTemplate const& source);

    void Write(cFile& file) const override;
    // False, at the block's end and with the values kept, for a version
    // other than 2 or an inner block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;

    // World units beyond the instance's radius at which fading begins.
    float m_fFadeDistance = 0.0f;
};
